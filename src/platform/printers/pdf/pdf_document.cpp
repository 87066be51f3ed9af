// The line printer's pages as a PDF document, drawn with cairo's PDF surface.
#include "platform/printers/pdf/pdf_document.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/printers/pdf/paper.h"

namespace ira::platform::printers::pdf {

namespace {

// The baseline of a line lies this far below the line's top: capitals and
// descenders stay inside its 1/6 inch, and box-drawing glyphs meet those of the
// lines above and below.
constexpr double kBaselinePt = 0.8 * kLinePitchPt;

// The font face of one document: DejaVu Sans Mono from its file, or without it
// fontconfig's monospaced face. Made for each document and released with it, so
// that nothing of the drawing stays after a job.
class FontFace {
 public:
  FontFace() {
    if (FT_Init_FreeType(&library_) == 0 && FT_New_Face(library_, kFontFile, 0, &ft_face_) == 0) {
      face_ = cairo_ft_font_face_create_for_ft_face(ft_face_, 0);
    } else {
      face_ = cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL,
                                         CAIRO_FONT_WEIGHT_NORMAL);
    }
  }
  ~FontFace() {
    cairo_font_face_destroy(face_);
    if (ft_face_ != nullptr) FT_Done_Face(ft_face_);
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  cairo_font_face_t* get() const { return face_; }

 private:
  FT_Library library_ = nullptr;
  FT_Face ft_face_ = nullptr;
  cairo_font_face_t* face_ = nullptr;
};

// Collects cairo's output in memory.
cairo_status_t append_to_string(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The font's glyph of each code page 437 code, looked up on first use.
class Glyphs {
 public:
  explicit Glyphs(cairo_scaled_font_t* font) : font_(font) { index_.fill(kUnknown); }
  unsigned long operator()(std::uint8_t code) {
    if (index_[code] == kUnknown) {
      std::string text;
      append_utf8(text, cp437_to_unicode(code));
      cairo_glyph_t* glyphs = nullptr;
      int count = 0;
      index_[code] = 0;  // the font's missing glyph, should the lookup fail
      if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, text.data(), static_cast<int>(text.size()),
                                           &glyphs, &count, nullptr, nullptr,
                                           nullptr) == CAIRO_STATUS_SUCCESS &&
          count > 0) {
        index_[code] = glyphs[0].index;
      }
      cairo_glyph_free(glyphs);
    }
    return index_[code];
  }

 private:
  static constexpr unsigned long kUnknown = ~0UL;
  cairo_scaled_font_t* font_;
  std::array<unsigned long, 256> index_{};
};

// Draws one page's strikes as runs of text, one run per line and per overstrike:
// a strike on a cell already struck goes into a later run over the first, so that
// both are seen and each run reads back as text.
void draw_page(cairo_t* cr, const FormPage& page, Glyphs& glyphs, double pitch) {
  struct Placed {
    int line;
    int pass;  // how often the cell had been struck before
    int col;
    std::uint8_t code;
  };
  std::vector<Placed> placed;
  placed.reserve(page.strikes.size());
  std::map<std::pair<int, int>, int> struck;
  for (const Strike& s : page.strikes)
    placed.push_back({s.line, struck[{s.line, s.col}]++, s.col, s.code});
  std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
    return std::tie(a.line, a.pass, a.col) < std::tie(b.line, b.pass, b.col);
  });

  std::string text;
  std::vector<cairo_glyph_t> run;
  std::vector<cairo_text_cluster_t> clusters;
  for (std::size_t i = 0; i < placed.size();) {
    text.clear();
    run.clear();
    clusters.clear();
    std::size_t j = i;
    for (;
         j < placed.size() && placed[j].line == placed[i].line && placed[j].pass == placed[i].pass;
         ++j) {
      const std::size_t before = text.size();
      append_utf8(text, cp437_to_unicode(placed[j].code));
      run.push_back({glyphs(placed[j].code), kMarginPt + placed[j].col * pitch,
                     kMarginPt + placed[j].line * kLinePitchPt + kBaselinePt});
      clusters.push_back({static_cast<int>(text.size() - before), 1});
    }
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), run.data(),
                           static_cast<int>(run.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
    i = j;
  }
}

// The page drawn first in every document, never printed: one strike of each
// printable ASCII code, in code order. The font's subset is made of the glyphs in
// the order they are first drawn, so every report of those codes (all of this
// printer's reports) embeds the same font, which the document can then share.
FormPage glyph_page() {
  FormPage page;
  for (int code = 0x21; code <= 0x7E; ++code)
    page.strikes.push_back(
        {(code - 0x21) / 64, (code - 0x21) % 64, static_cast<std::uint8_t>(code)});
  return page;
}

}  // namespace

std::string font_in_use() {
  {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const bool opened =
        FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontFile, 0, &face) == 0;
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    if (opened) return {};
  }
  std::string name = "fontconfig's \"monospace\"";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, "monospace", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_scaled_font_t* font = cairo_get_scaled_font(cr);
  if (cairo_scaled_font_get_type(font) == CAIRO_FONT_TYPE_FT) {
    if (FT_Face face = cairo_ft_scaled_font_lock_face(font)) {
      if (face->family_name != nullptr) name = std::string(face->family_name) + ", " + name;
      cairo_ft_scaled_font_unlock_face(font);
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  cairo_debug_reset_static_data();
  // fontconfig's configuration, read for the name, goes too.
  FcFini();
  return name;
}

std::string draw_document(const std::vector<FormPage>& pages, const Paper& paper) {
  std::string document;
  {
    const FontFace face;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(append_to_string, &document, paper.width, paper.height);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "ira60 report");
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "ira60");
    cairo_t* cr = cairo_create(surface);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_face(cr, face.get());
    // The size at which one character is exactly one column wide.
    const double pitch = column_pitch(paper);
    cairo_set_font_size(cr, 1);
    cairo_text_extents_t zero{};
    cairo_text_extents(cr, "0", &zero);
    cairo_set_font_size(cr, zero.x_advance > 0 ? pitch / zero.x_advance : 12);
    cairo_set_source_rgb(cr, 0, 0, 0);

    Glyphs glyphs(cairo_get_scaled_font(cr));
    draw_page(cr, glyph_page(), glyphs, pitch);
    cairo_show_page(cr);
    for (const FormPage& page : pages) {
      draw_page(cr, page, glyphs, pitch);
      cairo_show_page(cr);
    }
    if (pages.empty()) cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) document.clear();
    cairo_surface_destroy(surface);
  }
  // cairo's caches of fonts and glyphs go with the document.
  cairo_debug_reset_static_data();
  return document;
}

}  // namespace ira::platform::printers::pdf
