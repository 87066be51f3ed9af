#pragma once

#include <string>
#include <vector>

#include "platform/printers/pdf/line_form.h"

namespace ira::platform::printers::pdf {

struct Paper;

// The font the pages are drawn in; it has every glyph of code page 437.
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The pages as a PDF document, one sheet of `paper` per page (one blank page when
// there are none), the font embedded and each character one column of the
// paper's pitch wide. Its first page is not one of them: it strikes every
// printable ASCII character once, so that the font embedded is the same for any
// pages of those characters; it is left out when the pages are added to a
// document. Empty when the drawing failed. Every font and cache the
// drawing made is released before it returns.
std::string draw_document(const std::vector<FormPage>& pages, const Paper& paper);

// The font the pages are drawn in when kFontFile cannot be opened, in words;
// empty when it can.
std::string font_in_use();

}  // namespace ira::platform::printers::pdf
