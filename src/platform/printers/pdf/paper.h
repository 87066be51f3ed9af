#pragma once

#include <string>

#include "platform/printers/pdf/line_form.h"

namespace ira::platform::pdf {

// The line printer's pitch and margins, in points.
inline constexpr double kColumnPitchPt = 72.0 / 10;  // 10 characters per inch
inline constexpr double kLinePitchPt = 72.0 / 6;     // 6 lines per inch
inline constexpr double kMarginPt = 72.0 / 2;        // top, bottom and left

// A sheet of paper, in PostScript points (72 to the inch).
struct Paper {
  std::string name;
  double width = 0;
  double height = 0;
};

// Letter, the paper of a system that names none libpaper knows.
inline const Paper kLetter{"letter", 612, 792};

// The system's paper as libpaper finds it: PAPERSIZE, then the file PAPERCONF
// names, then /etc/papersize, then libpaper's default.
Paper system_paper();

// The line printer on a sheet: 10 characters and 6 lines to the inch, 1/2-inch
// top, bottom and left margins; a line ends at the sheet's right edge.
FormGeometry form_geometry(const Paper& paper);

}  // namespace ira::platform::pdf
