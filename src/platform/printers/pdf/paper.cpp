// The system's paper size, read with libpaper.
#include "platform/printers/pdf/paper.h"

#include <paper.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ira::platform::pdf {

Paper system_paper() {
  paperinit();
  Paper result = kLetter;
  char* name = systempapername();
  const struct paper* info = paperinfo(name != nullptr ? name : defaultpapername());
  if (info == nullptr) info = paperinfo(defaultpapername());
  if (info != nullptr) result = {papername(info), paperpswidth(info), paperpsheight(info)};
  std::free(name);
  paperdone();
  return result;
}

FormGeometry form_geometry(const Paper& paper) {
  // A hair of tolerance, so that rounding in a paper size never costs a whole line.
  constexpr double kSlack = 1e-6;
  const double lines = (paper.height - 2 * kMarginPt) / kLinePitchPt;
  const double columns = (paper.width - kMarginPt) / kColumnPitchPt;
  return {std::max(1, static_cast<int>(std::floor(lines + kSlack))),
          std::max(1, static_cast<int>(std::floor(columns + kSlack)))};
}

}  // namespace ira::platform::pdf
