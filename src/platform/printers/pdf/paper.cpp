// The system's paper size, read with libpaper, and the form laid out on it.
#include "platform/printers/pdf/paper.h"

#include <paper.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ira::platform::printers::pdf {

namespace {

// A hair of tolerance, so that rounding in a paper size never costs a line or a fit.
constexpr double kSlack = 1e-3;

}  // namespace

Paper system_paper() {
  paperinit();
  Paper result;
  char* name = systempapername();
  const std::string wanted = name != nullptr ? name : defaultpapername();
  std::free(name);
  if (const struct paper* info = paperinfo(wanted.c_str())) {
    result = {papername(info), paperpswidth(info), paperpsheight(info), {}};
  } else {
    const char* variable = std::getenv("PAPERSIZE");
    result = {
        wanted, 0, 0,
        variable != nullptr && *variable != '\0' ? "PAPERSIZE" : "the system's paper setting"};
  }
  paperdone();
  return result;
}

std::string paper_problem(const Paper& paper) {
  if (paper.width <= 0 || paper.height <= 0)
    return "the paper \"" + paper.name + "\" (" + paper.named_by + ") is not one libpaper knows";
  if (paper.width + kSlack < kNarrowestPaperPt) {
    char width[32];
    std::snprintf(width, sizeof width, "%.0f", paper.width);
    return "the paper " + paper.name + " (" + width +
           " pt wide) is narrower than A5, too narrow for the 80 columns";
  }
  return {};
}

double column_pitch(const Paper& paper) {
  return std::min(kWidestColumnPt, (paper.width - 2 * kMarginPt) / kFormColumns);
}

FormGeometry form_geometry(const Paper& paper) {
  const double lines = (paper.height - 2 * kMarginPt) / kLinePitchPt;
  return {std::max(1, static_cast<int>(std::floor(lines + kSlack))), kFormColumns};
}

}  // namespace ira::platform::printers::pdf
