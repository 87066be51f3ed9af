// The line printer's pages as a PDF document, drawn with cairo's PDF surface.
#include "platform/printers/pdf/pdf_document.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <ft2build.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/printers/pdf/paper.h"
#include "platform/terminal/cp437.h"

namespace ira::platform::pdf {

namespace {

// The baseline of a line lies this far below the line's top: capitals and
// descenders stay inside its 1/6 inch, and box-drawing glyphs meet those of the
// lines above and below.
constexpr double kBaselinePt = 0.8 * kLinePitchPt;

// The font face, loaded once and kept for the process, as cairo's caches may hold
// on to it after a document is done.
cairo_font_face_t* font_face() {
  static cairo_font_face_t* const face = []() -> cairo_font_face_t* {
    FT_Library library = nullptr;
    FT_Face ft_face = nullptr;
    if (FT_Init_FreeType(&library) == 0 && FT_New_Face(library, kFontFile, 0, &ft_face) == 0) {
      return cairo_ft_font_face_create_for_ft_face(ft_face, 0);
    }
    // Without the font file, fontconfig's monospaced font still gives a document.
    return cairo_toy_font_face_create("monospace", CAIRO_FONT_SLANT_NORMAL,
                                      CAIRO_FONT_WEIGHT_NORMAL);
  }();
  return face;
}

// Lets a write past the process's file-size limit fail with EFBIG, as a full disk
// fails with ENOSPC, instead of ending the program.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &old_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

// Where cairo's output goes: a file descriptor, and the first error writing to it.
struct Sink {
  int fd = -1;
  int error = 0;
};

cairo_status_t write_to_sink(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<Sink*>(closure);
  while (length > 0) {
    const ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->error = n < 0 ? errno : EIO;
      return CAIRO_STATUS_WRITE_ERROR;
    }
    data += n;
    length -= static_cast<unsigned int>(n);
  }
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
      append_utf8(text, terminal::cp437_to_unicode(code));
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
void draw_page(cairo_t* cr, const FormPage& page, Glyphs& glyphs) {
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
      append_utf8(text, terminal::cp437_to_unicode(placed[j].code));
      run.push_back({glyphs(placed[j].code), kMarginPt + placed[j].col * kColumnPitchPt,
                     kMarginPt + placed[j].line * kLinePitchPt + kBaselinePt});
      clusters.push_back({static_cast<int>(text.size() - before), 1});
    }
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), run.data(),
                           static_cast<int>(run.size()), clusters.data(),
                           static_cast<int>(clusters.size()), cairo_text_cluster_flags_t{});
    i = j;
  }
}

// The permissions a new file gets from the process's umask.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

int write_document(const std::string& path, const std::vector<FormPage>& pages,
                   const Paper& paper) {
  const FileSizeSignalIgnored file_size_guard;
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = (dir.ends_with('/') ? dir : dir + "/") + "." + base + ".XXXXXX";
  Sink sink{::mkostemp(temp.data(), O_CLOEXEC)};
  if (sink.fd < 0) return errno;

  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(write_to_sink, &sink, paper.width, paper.height);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, "ira60 report");
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "ira60");
  cairo_t* cr = cairo_create(surface);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_face(cr, font_face());
  // The size at which one character is exactly one column wide.
  cairo_set_font_size(cr, 1);
  cairo_text_extents_t zero{};
  cairo_text_extents(cr, "0", &zero);
  cairo_set_font_size(cr, zero.x_advance > 0 ? kColumnPitchPt / zero.x_advance : 12);
  cairo_set_source_rgb(cr, 0, 0, 0);

  Glyphs glyphs(cairo_get_scaled_font(cr));
  for (const FormPage& page : pages) {
    draw_page(cr, page, glyphs);
    cairo_show_page(cr);
  }
  if (pages.empty()) cairo_show_page(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);

  int error = sink.error;
  if (error == 0 && status != CAIRO_STATUS_SUCCESS) error = EIO;
  if (error == 0 && ::fchmod(sink.fd, new_file_mode()) != 0) error = errno;
  // On disk before it replaces the earlier document, so that a crash leaves one of the two.
  if (error == 0 && ::fsync(sink.fd) != 0) error = errno;
  if (::close(sink.fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace ira::platform::pdf
