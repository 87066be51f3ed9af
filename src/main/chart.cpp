/*
 * Turns the inputs into titles and yearly points, then hands them to a separately loaded chart
 * module. Both draw_chart and chart_layout load the module first and stop with a message if that
 * fails; only then do they build a ChartOf, whose `chart` member is the plain struct passed across
 * the module boundary. The titles and the points come from the same state_for and projection code
 * as the script outputs.
 */
#include "main/chart.h"

#include "console/format.h"
#include "main/amounts.h"
#include "main/projection.h"
#include "main/table.h"
#include "main/texts.h"
#include "platform/printers/module/module_loader.h"

namespace ira::main {

namespace {

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

// What the module is given for the inputs' chart; `chart` points into the rest.
struct ChartOf {
  explicit ChartOf(const Inputs& inputs, const std::string& path = {}, int format = 0)
      : title(chart_title(inputs)), subtitle(chart_subtitle(inputs)) {
    // From the first deposit at the starting age to each year's end, as the
    // report's rows; no points at all when there is no year to project.
    const State s = state_for(inputs);
    const std::vector<YearRow> rows = yearly_rows(inputs);
    if (!rows.empty()) points.push_back({s.AGEBGN, s.BASE, s.BASE});
    for (const YearRow& row : rows)
      points.push_back({static_cast<double>(row.age), row.invested, row.total});
    // Filled in last: c_str() and data() hold only while the strings and the vector stay
    // unchanged, and a later push_back could move the points.
    chart = {path.c_str(), format, title.c_str(), subtitle.c_str(), points.data(), points.size()};
  }
  // A copy's `chart` would still point into the strings and points of the object it was copied
  // from.
  ChartOf(const ChartOf&) = delete;
  ChartOf& operator=(const ChartOf&) = delete;

  std::string title, subtitle;
  std::vector<ira60_chart_point> points;
  ira60_chart chart{};
};

platform::printers::LoadedModule chart_module(const char* entry_point) {
  return platform::printers::load_module(chart::kChartModuleFile, IRA60_CHART_INTERFACE_VERSION,
                                         {entry_point});
}

}  // namespace

std::string chart_title(const Inputs& inputs) {
  // The total as a script reads it, with a comma between each three digits.
  std::string total = amount_text(project(state_for(inputs)).TOTVAL);
  const std::size_t first = total.find_first_of("0123456789");
  // Steps left from the point three places at a time; `first` keeps a comma from landing right
  // after a minus sign. In 1234567.89 the point is at 7, so commas go in at 4 and then 1, giving
  // 1,234,567.89; -123.45 gets none.
  for (std::size_t i = total.find('.'); i != std::string::npos && i > first + 3;)
    total.insert(i -= 3, ",");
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
  const platform::printers::LoadedModule module = chart_module("ira60_draw_chart");
  if (!module.loaded()) return "drawing a chart needs its module: " + module.problem;
  // decltype only names the function's type, so no link-time reference to the module arises; index
  // 0 is the one name asked for.
  const auto draw = reinterpret_cast<decltype(&ira60_draw_chart)>(module.entry_points[0]);
  const ChartOf of(inputs, path, static_cast<int>(format));
  char problem[512] = "";
  if (draw(&of.chart, problem, sizeof problem) == 1) return {};
  return problem;
}

std::vector<ira60_chart_box> chart_layout(const Inputs& inputs, std::string* problem) {
  const platform::printers::LoadedModule module = chart_module("ira60_chart_layout");
  if (!module.loaded()) {
    *problem = "laying out a chart needs its module: " + module.problem;
    return {};
  }
  const auto lay_out = reinterpret_cast<decltype(&ira60_chart_layout)>(module.entry_points[0]);
  const ChartOf of(inputs);
  std::vector<ira60_chart_box> boxes(64);
  // A count above 64 is cut to 64, so resize drops unused boxes but never adds any.
  boxes.resize(std::min(boxes.size(), lay_out(&of.chart, boxes.data(), boxes.size())));
  return boxes;
}

}  // namespace ira::main
