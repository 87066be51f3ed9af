#pragma once

#include <string>

#include "platform/printers/pdf/line_form.h"

namespace ira::platform::printers::pdf {

// The line printer's form and margins, in points.
inline constexpr int kFormColumns = 80;               // the width of every line of a report
inline constexpr double kWidestColumnPt = 72.0 / 10;  // 10 characters per inch where they fit
inline constexpr double kLinePitchPt = 72.0 / 6;      // 6 lines per inch
inline constexpr double kMarginPt = 72.0 / 2;         // on all four sides
// A5's width, the narrowest paper the form is printed on (more than 16.5
// characters per inch would no longer read well).
inline constexpr double kNarrowestPaperPt = 419.528;

// A sheet of paper, in PostScript points (72 to the inch). A paper that libpaper
// does not know has its name and no size.
struct Paper {
  std::string name;
  double width = 0;
  double height = 0;
  std::string named_by;  // where the name came from, to say why it is not known
};

// Letter, libpaper's usual default.
inline const Paper kLetter{"letter", 612, 792, {}};

// The system's paper as libpaper finds it: PAPERSIZE, then the file PAPERCONF
// names, then /etc/papersize, then libpaper's default.
Paper system_paper();

// Why the form cannot be printed on the paper (a name libpaper does not know, a
// sheet narrower than A5); empty when it can.
std::string paper_problem(const Paper& paper);

// The width of one column: 10 per inch when the 80 columns fit between 1/2-inch
// side margins, otherwise the widest pitch that fits.
double column_pitch(const Paper& paper);

// The line printer on a sheet: 80 columns, 6 lines to the inch between 1/2-inch
// top and bottom margins.
FormGeometry form_geometry(const Paper& paper);

}  // namespace ira::platform::printers::pdf
