/*
 * Builds the title and subtitle of the projection's chart and has a separately loaded module draw
 * it. Both texts start from the state made from the inputs, and the title also runs the projection
 * for its total. draw_chart loads the module first, so nothing is calculated when that fails, then
 * turns the yearly rows into points and passes plain pointers to the module.
 */
#include "main/chart.h"

#include <vector>

#include "chart/chart_abi.h"
#include "console/format.h"
#include "main/projection.h"
#include "main/table.h"
#include "main/texts.h"
#include "platform/printers/module/module_loader.h"

namespace ira::main {

namespace {

std::string trimmed(std::string text) {
  // For a text of blanks alone the search gives npos, and the erase then empties it.
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

}  // namespace

std::string chart_title(const Inputs& inputs) {
  const State s = project(state_for(inputs));
  std::string total = console::number_with_picture(s.TOTVAL, "***,***,***.**");
  // The screen's field fills with asterisks; a total too large for it stays all asterisks.
  const std::size_t digit = total.find_first_not_of('*');
  // Fill goes only when a digit or sign follows it: "***12,345.67" becomes "12,345.67". In
  // "***,***,***.**" the first other character is a comma, so the text stays whole.
  if (digit != std::string::npos && total[digit] != ',' && total[digit] != '.')
    total.erase(0, digit);
  return "Total Value of IRA at Age 60: $" + total;
}

std::string chart_subtitle(const Inputs& inputs) {
  const State s = state_for(inputs);
  const std::string base = trimmed(console::number_with_picture(s.BASE, kContributionPicture));
  return trimmed(console::number_to_text(s.YEARINT, 4, 1)) + "% yearly interest from age " +
         trimmed(console::number_to_text(s.AGEBGN, 2, 0)) + ", " +
         (s.BYPASS != 0 ? "a single deposit of $" + base
                        : "$" + base + " added at the first of each year") +
         ", compounded monthly";
}

std::string draw_chart(const Inputs& inputs, const std::string& path, ChartFormat format) {
  const platform::printers::LoadedModule module = platform::printers::load_module(
      chart::kChartModuleFile, IRA60_CHART_INTERFACE_VERSION, {"ira60_draw_chart"});
  if (!module.loaded()) return "drawing a chart needs its module: " + module.problem;
  const auto draw = reinterpret_cast<decltype(&ira60_draw_chart)>(module.entry_points[0]);

  // From the first deposit at the starting age to each year's end, as the report's rows.
  const State s = state_for(inputs);
  const std::vector<YearRow> rows = yearly_rows(inputs);
  std::vector<ira60_chart_point> points;
  // The line starts at the first deposit, where invested and total are equal. Without yearly rows
  // this is the only point, at zero.
  points.push_back({s.AGEBGN, rows.empty() ? 0 : s.BASE, rows.empty() ? 0 : s.BASE});
  for (const YearRow& row : rows)
    points.push_back({static_cast<double>(row.age), row.invested, row.total});

  const std::string title = chart_title(inputs);
  const std::string subtitle = chart_subtitle(inputs);
  // The struct only points at path, title, subtitle and points, so these must stay alive and
  // unchanged until draw returns.
  const ira60_chart chart{path.c_str(),  static_cast<int>(format),
                          title.c_str(), subtitle.c_str(),
                          points.data(), points.size()};
  // Starts as an empty string, so the return below reads a terminated text even if the module
  // writes none.
  char problem[512] = "";
  if (draw(&chart, problem, sizeof problem) == 1) return {};
  return problem;
}

}  // namespace ira::main
