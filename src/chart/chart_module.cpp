// The chart of the projection as a module that the program loads only when a chart
// is drawn, so that it starts without cairo and its dependencies.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <fcntl.h>
#include <ft2build.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chart/chart_abi.h"

namespace {

constexpr double kWidth = IRA60_CHART_WIDTH;
constexpr double kHeight = IRA60_CHART_HEIGHT;
// Nothing is drawn nearer the edge than this.
constexpr double kMargin = 8;
// Amounts whose labels in full would be wider than this are written in short.
constexpr double kWidestFullLabel = 120;
constexpr double kTickLength = 5;
constexpr double kLineWidth = 2.5;

struct Colour {
  double r, g, b;
};
constexpr Colour kValueColour{0.12, 0.35, 0.70};
constexpr Colour kInvestedColour{0.85, 0.45, 0.10};
constexpr Colour kInk{0.1, 0.1, 0.1};
constexpr Colour kGrey{0.3, 0.3, 0.3};
constexpr Colour kAxisInk{0.2, 0.2, 0.2};

// A whole number as digits; formatted by snprintf, as the standard library's
// conversion templates would be exported from the module.
std::string digits_of(long long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", number);
  return text;
}

// Digits with a comma between each group of three: "1200000" -> "1,200,000".
std::string grouped(std::string digits) {
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return digits;
}

// A whole number of dollars in full: "$259,288", "-$1,000".
std::string dollars(double amount) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::fabs(amount));
  const bool negative = amount < 0 && std::string_view(text) != "0";
  return (negative ? "-$" : "$") + grouped(text);
}

// `value` with the fewest decimals (up to three) that write it exactly enough for
// a tick label: 1.2, 800, 1.25.
std::string short_number(double value) {
  char text[32];
  for (int decimals = 0; decimals < 3; ++decimals) {
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    if (std::fabs(std::strtod(text, nullptr) - value) <= 1e-6 * std::max(1.0, std::fabs(value)))
      return text;
  }
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// An amount in short, with a unit: "$1.2B", "$800M", "$25K"; from a thousand
// trillion on, as a power of ten: "$4e33".
std::string short_dollars(double amount) {
  const double size = std::fabs(amount);
  const std::string sign = amount < 0 && size >= 0.5 ? "-$" : "$";
  constexpr struct {
    double unit;
    const char* name;
  } kUnits[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
  if (size >= 1e15) {
    int exponent = static_cast<int>(std::floor(std::log10(size)));
    double mantissa = size / std::pow(10.0, exponent);
    if (std::strtod(short_number(mantissa).c_str(), nullptr) >= 10) mantissa /= 10, ++exponent;
    return sign + short_number(mantissa) + "e" + digits_of(exponent);
  }
  for (const auto& u : kUnits)
    if (size >= u.unit) return sign + short_number(size / u.unit) + u.name;
  return dollars(amount);
}

// A round step (1, 2 or 5 times a power of ten, one dollar at least) that cuts
// `span` into at most `most` parts.
double nice_step(double span, int most) {
  const double rough = span / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  double step = 10 * power;
  for (double factor : {1.0, 2.0, 5.0})
    if (factor * power >= rough) {
      step = factor * power;
      break;
    }
  return std::max(step, 1.0);
}

// The range shown on an axis: from `low` to `high` widened to whole steps.
struct Axis {
  double low, high, step;
  // The number of ticks from low to high.
  int ticks() const { return static_cast<int>(std::llround((high - low) / step)) + 1; }
  double tick(int i) const { return low + i * step; }
};

Axis amount_axis(double low, double high) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  if (high - low < 1) high = low + 1;
  const double step = nice_step(high - low, 6);
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

// The ages' axis runs from the first age to the last; its ticks are at whole
// steps within it.
struct AgeAxis {
  double low, high, first_tick, step;
  int ticks() const { return static_cast<int>(std::floor((high - first_tick) / step + 1e-9)) + 1; }
  double tick(int i) const { return first_tick + i * step; }
};

AgeAxis age_axis(double low, double high) {
  if (high - low < 1) low -= 1, high += 1;
  const double span = high - low;
  const double step = span <= 8 ? 1 : span <= 16 ? 2 : span <= 40 ? 5 : 10;
  return {low, high, std::ceil(low / step) * step, step};
}

void set_colour(cairo_t* cr, Colour c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// DejaVu Sans, or its bold, read from its file once and kept for the process (as
// cairo's caches may hold on to it); the same picture on every machine with
// fonts-dejavu-core, and no font search through the system's configuration.
cairo_font_face_t* face(bool bold) {
  static FT_Library library = nullptr;
  const auto load = [](const char* file, cairo_font_weight_t weight) {
    FT_Face ft_face = nullptr;
    if ((library != nullptr || FT_Init_FreeType(&library) == 0) &&
        FT_New_Face(library, file, 0, &ft_face) == 0)
      return cairo_ft_font_face_create_for_ft_face(ft_face, 0);
    return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, weight);
  };
  static cairo_font_face_t* const regular =
      load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", CAIRO_FONT_WEIGHT_NORMAL);
  static cairo_font_face_t* const heavy =
      load("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", CAIRO_FONT_WEIGHT_BOLD);
  return bold ? heavy : regular;
}

void font(cairo_t* cr, double size, bool bold) {
  cairo_set_font_face(cr, face(bold));
  cairo_set_font_size(cr, size);
}

struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// A text placed on the chart: its pen position on the baseline (for an upright
// text its left end; for a text read upwards its lower end).
struct Text {
  std::string words;
  double size = 12;
  bool bold = false;
  Colour colour = kInk;
  bool upwards = false;
  double x = 0, y = 0;
  double length = 0, ascent = 0, descent = 0;  // measured

  Box box() const {
    if (upwards) return {x - ascent, y - length, ascent + descent, length};
    return {x, y - ascent, length, ascent + descent};
  }
  // Places the text with its box's centre at (cx, cy).
  void centre_at(double cx, double cy) {
    if (upwards) {
      x = cx + (ascent - descent) / 2;
      y = cy + length / 2;
    } else {
      x = cx - length / 2;
      y = cy - (ascent + descent) / 2 + ascent;
    }
  }
};

// A text of that size measured: its length holds its advance and its ink, its
// height the font's ascent and descent, so that no glyph leaves its box.
Text measured(cairo_t* cr, std::string words, double size, bool bold, Colour colour = kInk) {
  Text t;
  t.words = std::move(words);
  t.size = size;
  t.bold = bold;
  t.colour = colour;
  font(cr, size, bold);
  cairo_text_extents_t e;
  cairo_text_extents(cr, t.words.c_str(), &e);
  cairo_font_extents_t f;
  cairo_font_extents(cr, &f);
  const double ink_end = e.x_bearing + e.width;
  t.length = std::max(e.x_advance, ink_end) + std::max(0.0, -e.x_bearing);
  t.ascent = f.ascent;
  t.descent = f.descent;
  return t;
}

// A text at most `room` long: at `size`, or smaller in proportion.
Text fitted(cairo_t* cr, const std::string& words, double size, bool bold, Colour colour,
            double room) {
  Text t = measured(cr, words, size, bold, colour);
  for (int tries = 0; t.length > room && tries < 8; ++tries)
    t = measured(cr, words, std::floor(t.size * room / t.length * 10) / 10, bold, colour);
  return t;
}

struct LegendEntry {
  Colour colour;
  double line_x, line_y;  // the left end of its line
  Text name;
};

// Where everything of a chart goes.
struct Layout {
  Text title, subtitle, message;
  std::vector<LegendEntry> legend;
  bool empty = true;  // nothing to project: the message instead of the plot
  Axis amounts{};
  AgeAxis ages{};
  double left = 0, right = 0, top = 0, bottom = 0;  // the plotting area
  std::vector<Text> amount_labels, age_labels;
  std::vector<double> age_label_x;  // where the ages' ticks are
  Text amount_title, age_title;

  double x_of(double age) const {
    return left + (age - ages.low) / (ages.high - ages.low) * (right - left);
  }
  double y_of(double amount) const {
    return bottom - (amount - amounts.low) / (amounts.high - amounts.low) * (bottom - top);
  }
  // The plot's own box: the plotting area, the lines' width over it, the ticks under it.
  Box plot_box() const {
    const double half = kLineWidth / 2 + 0.5;
    return {left - half, top - half, right - left + 2 * half, bottom + kTickLength - top + half};
  }
};

constexpr const char* kNothingToProject = "Nothing to project: the starting age is 60 or more";

// The title, subtitle and legend rows at the top; returns the height they take.
double lay_out_head(cairo_t* cr, const ira60_chart& chart, Layout& l) {
  const double room = kWidth - 2 * kMargin;
  l.title = fitted(cr, chart.title, 20, true, kInk, room);
  l.title.centre_at(kWidth / 2, kMargin + (l.title.ascent + l.title.descent) / 2);
  double below = l.title.box().y + l.title.box().height + 6;
  l.subtitle = fitted(cr, chart.subtitle, 13, false, kGrey, room);
  l.subtitle.centre_at(kWidth / 2, below + (l.subtitle.ascent + l.subtitle.descent) / 2);
  below = l.subtitle.box().y + l.subtitle.box().height;
  if (l.empty) return below;

  // The legend in a row of its own, apart from the axes and their names.
  const struct {
    const char* name;
    Colour colour;
  } entries[] = {{"Value of the IRA", kValueColour}, {"Amount invested", kInvestedColour}};
  constexpr double kSwatch = 24, kSwatchGap = 6, kEntryGap = 28;
  double total = 0;
  for (const auto& e : entries) {
    l.legend.push_back({e.colour, 0, 0, measured(cr, e.name, 12, false)});
    total += kSwatch + kSwatchGap + l.legend.back().name.length + kEntryGap;
  }
  total -= kEntryGap;
  double x = (kWidth - total) / 2;
  const double middle = below + 10 + (l.legend[0].name.ascent + l.legend[0].name.descent) / 2;
  for (LegendEntry& e : l.legend) {
    e.line_x = x;
    e.line_y = middle;
    e.name.centre_at(x + kSwatch + kSwatchGap + e.name.length / 2, middle);
    x += kSwatch + kSwatchGap + e.name.length + kEntryGap;
  }
  const Box b = l.legend[0].name.box();
  return b.y + b.height;
}

// The tick labels of the amounts: in full while the widest fits its room, else in short.
std::vector<Text> amount_labels(cairo_t* cr, const Axis& axis) {
  std::vector<Text> labels;
  double widest = 0;
  for (int i = 0; i < axis.ticks(); ++i) {
    labels.push_back(measured(cr, dollars(axis.tick(i)), 12, false, kAxisInk));
    widest = std::max(widest, labels.back().length);
  }
  if (widest <= kWidestFullLabel) return labels;
  labels.clear();
  for (int i = 0; i < axis.ticks(); ++i)
    labels.push_back(measured(cr, short_dollars(axis.tick(i)), 12, false, kAxisInk));
  return labels;
}

Layout lay_out(cairo_t* cr, const ira60_chart& chart) {
  Layout l;
  l.empty = chart.count == 0 || chart.points == nullptr;
  const double head = lay_out_head(cr, chart, l);
  if (l.empty) {
    l.message = fitted(cr, kNothingToProject, 16, false, kGrey, kWidth - 2 * kMargin);
    l.message.centre_at(kWidth / 2, (head + kHeight) / 2);
    return l;
  }
  const ira60_chart_point* first = chart.points;
  const ira60_chart_point* last = chart.points + chart.count - 1;
  double low = 0, high = 0;
  for (const ira60_chart_point* p = first; p <= last; ++p) {
    low = std::min({low, p->value, p->invested});
    high = std::max({high, p->value, p->invested});
  }
  l.amounts = amount_axis(low, high);
  l.ages = age_axis(first->age, last->age);
  l.amount_labels = amount_labels(cr, l.amounts);
  for (int i = 0; i < l.ages.ticks(); ++i)
    l.age_labels.push_back(
        measured(cr, digits_of(std::llround(l.ages.tick(i))), 12, false, kAxisInk));
  l.amount_title = measured(cr, "Dollars", 13, false);
  l.amount_title.upwards = true;
  l.age_title = measured(cr, "Age", 13, false);

  double widest = 0;
  for (const Text& t : l.amount_labels) widest = std::max(widest, t.length);
  const double label_height = l.amount_labels[0].ascent + l.amount_labels[0].descent;
  const double title_height = l.age_title.ascent + l.age_title.descent;
  constexpr double kLabelGap = 8, kTitleGap = 8;
  l.left = kMargin + title_height + kTitleGap + widest + kLabelGap;
  l.right = kWidth - kMargin - std::max(l.age_labels.back().length / 2, 12.0);
  l.top = head + 10 + label_height / 2;
  l.bottom = kHeight - kMargin - title_height - 6 - label_height - kTickLength - 4;

  for (int i = 0; i < l.amounts.ticks(); ++i) {
    Text& t = l.amount_labels[static_cast<std::size_t>(i)];
    t.centre_at(l.left - kLabelGap - t.length / 2, std::round(l.y_of(l.amounts.tick(i))) + 0.5);
  }
  for (int i = 0; i < l.ages.ticks(); ++i) {
    l.age_label_x.push_back(std::round(l.x_of(l.ages.tick(i))) + 0.5);
    l.age_labels[static_cast<std::size_t>(i)].centre_at(
        l.age_label_x.back(), l.bottom + kTickLength + 4 + label_height / 2);
  }
  l.age_title.centre_at((l.left + l.right) / 2, kHeight - kMargin - title_height / 2);
  l.amount_title.centre_at(kMargin + title_height / 2, (l.top + l.bottom) / 2);
  return l;
}

// Every box of the layout, each with its kind and words.
std::vector<ira60_chart_box> boxes_of(const Layout& l) {
  std::vector<ira60_chart_box> boxes;
  const auto add = [&](int kind, const Box& b, const std::string& words) {
    ira60_chart_box box{};
    box.kind = kind;
    box.x = b.x, box.y = b.y, box.width = b.width, box.height = b.height;
    std::snprintf(box.text, sizeof box.text, "%s", words.c_str());
    boxes.push_back(box);
  };
  const auto text = [&](int kind, const Text& t) { add(kind, t.box(), t.words); };
  text(IRA60_CHART_TITLE, l.title);
  text(IRA60_CHART_SUBTITLE, l.subtitle);
  if (l.empty) {
    text(IRA60_CHART_MESSAGE, l.message);
    return boxes;
  }
  for (const LegendEntry& e : l.legend) {
    const Box name = e.name.box();
    add(IRA60_CHART_LEGEND, {e.line_x, name.y, name.x + name.width - e.line_x, name.height},
        e.name.words);
  }
  for (const Text& t : l.amount_labels) text(IRA60_CHART_AMOUNT_LABEL, t);
  for (const Text& t : l.age_labels) text(IRA60_CHART_AGE_LABEL, t);
  text(IRA60_CHART_AMOUNT_TITLE, l.amount_title);
  text(IRA60_CHART_AGE_TITLE, l.age_title);
  add(IRA60_CHART_PLOT, l.plot_box(), "");
  return boxes;
}

void show(cairo_t* cr, const Text& t) {
  font(cr, t.size, t.bold);
  set_colour(cr, t.colour);
  cairo_save(cr);
  cairo_translate(cr, t.x, t.y);
  if (t.upwards) cairo_rotate(cr, -M_PI / 2);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, t.words.c_str());
  cairo_restore(cr);
}

void draw_plot(cairo_t* cr, const ira60_chart& chart, const Layout& l) {
  // Grid lines at the amounts' ticks.
  cairo_set_line_width(cr, 1);
  set_colour(cr, {0.88, 0.88, 0.88});
  for (int i = 0; i < l.amounts.ticks(); ++i) {
    const double y = std::round(l.y_of(l.amounts.tick(i))) + 0.5;
    cairo_move_to(cr, l.left, y);
    cairo_line_to(cr, l.right, y);
  }
  cairo_stroke(cr);
  // Axes and the ages' ticks.
  set_colour(cr, kAxisInk);
  for (const double x : l.age_label_x) {
    cairo_move_to(cr, x, l.bottom);
    cairo_line_to(cr, x, l.bottom + kTickLength);
  }
  cairo_move_to(cr, l.left + 0.5, l.top);
  cairo_line_to(cr, l.left + 0.5, l.bottom + 0.5);
  cairo_line_to(cr, l.right, l.bottom + 0.5);
  cairo_stroke(cr);

  // The two lines: invested beneath, the account's value over it.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const auto line = [&](double ira60_chart_point::*amount, Colour colour) {
    for (std::size_t i = 0; i < chart.count; ++i) {
      const double x = l.x_of(chart.points[i].age), y = l.y_of(chart.points[i].*amount);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    set_colour(cr, colour);
    cairo_set_line_width(cr, kLineWidth);
    cairo_stroke(cr);
  };
  line(&ira60_chart_point::invested, kInvestedColour);
  line(&ira60_chart_point::value, kValueColour);
}

// Text measured the same on every surface: unhinted metrics.
void measure_unhinted(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void draw(cairo_t* cr, const ira60_chart& chart) {
  measure_unhinted(cr);
  const Layout l = lay_out(cr, chart);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  show(cr, l.title);
  show(cr, l.subtitle);
  if (l.empty) {
    show(cr, l.message);
    return;
  }
  for (const LegendEntry& e : l.legend) {
    set_colour(cr, e.colour);
    cairo_set_line_width(cr, kLineWidth);
    cairo_move_to(cr, e.line_x + kLineWidth / 2, e.line_y);
    cairo_line_to(cr, e.line_x + 24 - kLineWidth / 2, e.line_y);
    cairo_stroke(cr);
    show(cr, e.name);
  }
  for (const Text& t : l.amount_labels) show(cr, t);
  for (const Text& t : l.age_labels) show(cr, t);
  show(cr, l.amount_title);
  show(cr, l.age_title);
  draw_plot(cr, chart, l);
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::string xml_escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    switch (*c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += *c;
    }
  }
  return out;
}

// The picture's bytes, or an empty string when cairo failed (`problem` says why).
std::string render(const ira60_chart& chart, std::string* problem) {
  std::string bytes;
  cairo_surface_t* surface =
      chart.format == 0   ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight)
      : chart.format == 1 ? cairo_svg_surface_create_for_stream(append, &bytes, kWidth, kHeight)
                          : cairo_pdf_surface_create_for_stream(append, &bytes, kWidth, kHeight);
  if (chart.format == 2) {
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, chart.title);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_SUBJECT, chart.subtitle);
  }
  cairo_t* cr = cairo_create(surface);
  draw(cr, chart);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  if (status == CAIRO_STATUS_SUCCESS && chart.format == 0)
    status = cairo_surface_write_to_png_stream(surface, append, &bytes);
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    *problem = std::string("the chart could not be drawn: ") + cairo_status_to_string(status);
    return {};
  }
  // Cairo draws the texts as shapes; the title and subtitle are given as words too,
  // for readers, search and assistive tools.
  if (chart.format == 1) {
    const std::size_t root = bytes.find("<svg");
    const std::size_t end = root == std::string::npos ? root : bytes.find('>', root);
    if (end != std::string::npos)
      bytes.insert(end + 1, "\n<title>" + xml_escaped(chart.title) + "</title>\n<desc>" +
                                xml_escaped(chart.subtitle) + "</desc>");
  }
  return bytes;
}

// A file-size limit makes a write fail with EFBIG, as a full disk fails with
// ENOSPC, instead of ending the program by SIGXFSZ.
class FileSizeSignalIgnored {
 public:
  FileSizeSignalIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old_);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &old_, nullptr); }
  FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
  FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

 private:
  struct sigaction old_ {};
};

// What stands at a path that is not a file a chart could replace, in words; empty
// for a regular file or nothing.
std::string not_a_file(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "it is a directory";
  if (S_ISFIFO(st.st_mode)) return "it is a FIFO, not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "it is a device, not a file";
  return "it is not a regular file";
}

// The file a chart at `path` replaces: the path itself, or, where it is a link,
// the file the kernel opens through it (so that its protection of links in
// shared directories holds). Empty with `why` set when the path cannot take a
// chart: a FIFO, a device, a directory, a link the kernel refuses to follow.
std::string target_of(const char* path, int* mode, std::string* why) {
  const int fd = ::open(path, O_PATH | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return path;  // a new file, or a link to nothing, which is replaced
    *why = std::strerror(errno);
    return {};
  }
  struct stat st {};
  std::string target;
  if (::fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
  } else if (*why = not_a_file(st); why->empty()) {
    *mode = static_cast<int>(st.st_mode & 07777);
    char real[4096];
    const std::string link = "/proc/self/fd/" + digits_of(fd);
    const ssize_t n = ::readlink(link.c_str(), real, sizeof real - 1);
    target = n > 0 ? std::string(real, static_cast<std::size_t>(n)) : std::string(path);
  }
  ::close(fd);
  return target;
}

// A temporary's name beside `target`, from the system's random source.
std::string temporary_beside(const std::string& target) {
  unsigned char random[8] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (std::size_t i = 0; i < sizeof random; ++i)
      random[i] = static_cast<unsigned char>(::getpid() >> (i % 4 * 8));
  }
  std::string name = target;
  const std::size_t slash = name.rfind('/');
  name.insert(slash == std::string::npos ? 0 : slash + 1, ".");
  name += ".ira60-";
  for (const unsigned char c : random) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    name += hex;
  }
  return name;
}

// Writes all of `bytes` to `fd`; the errno of the failure, else 0.
int write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes the chart into a temporary beside the file and renames it over the file:
// the old picture stays whole until the new one is.
bool write_file(const char* path, const std::string& bytes, std::string* problem) {
  const auto failed = [&](const std::string& why) {
    *problem = std::string("the chart could not be written to ") + path + ": " + why;
    return false;
  };
  int mode = -1;
  std::string why;
  const std::string target = target_of(path, &mode, &why);
  if (target.empty()) return failed(why);
  const FileSizeSignalIgnored no_signal;
  std::string temporary;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 8; ++tries) {
    temporary = temporary_beside(target);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return failed(std::strerror(errno));
  int error = write_all(fd, bytes);
  // An existing picture keeps its mode; a new one has the user's default.
  if (error == 0 && mode >= 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0) error = errno;
  if (error == 0) return true;
  ::unlink(temporary.c_str());
  return failed(std::strerror(error));
}

// Returns the reason of a failure in `problem`, cut to `size`.
void tell(const std::string& why, char* problem, size_t size) {
  if (size == 0) return;
  const std::size_t n = std::min(why.size(), size - 1);
  std::memcpy(problem, why.data(), n);
  problem[n] = '\0';
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int ira60_interface_version() {
  return IRA60_CHART_INTERFACE_VERSION;
}

__attribute__((visibility("default"))) int ira60_draw_chart(const ira60_chart* chart, char* problem,
                                                            size_t size) {
  std::string why;
  try {
    const std::string bytes = render(*chart, &why);
    if (!bytes.empty() && write_file(chart->path, bytes, &why)) return 1;
  } catch (...) {
    why = "the chart could not be drawn";
  }
  tell(why, problem, size);
  return 0;
}

__attribute__((visibility("default"))) size_t ira60_chart_layout(const ira60_chart* chart,
                                                                 ira60_chart_box* boxes,
                                                                 size_t capacity) {
  try {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    measure_unhinted(cr);
    const std::vector<ira60_chart_box> placed = boxes_of(lay_out(cr, *chart));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    std::copy_n(placed.begin(), std::min(placed.size(), capacity), boxes);
    return placed.size();
  } catch (...) {
    return 0;
  }
}

}  // extern "C"
