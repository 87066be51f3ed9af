#pragma once

#include <string>
#include <vector>

#include "platform/printers/pdf/line_form.h"

namespace ira::platform::pdf {

struct Paper;

// The font the pages are drawn in; it has every glyph of code page 437.
inline constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// Writes the pages as a PDF document at `path`, one sheet of `paper` per page (one
// blank page when there are none), the font embedded. The document goes to a
// temporary file in the same directory that is renamed over `path` once it is
// whole; on any failure the temporary file is removed and `path` is left as it
// was. Returns 0 on success, else the errno of the failure.
int write_document(const std::string& path, const std::vector<FormPage>& pages, const Paper& paper);

}  // namespace ira::platform::pdf
