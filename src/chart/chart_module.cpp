// The chart of the projection as a module that the program loads only when a chart
// is drawn, so that it starts without cairo and its dependencies.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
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

constexpr double kWidth = 800;
constexpr double kHeight = 500;
// The plotting area inside the picture.
constexpr double kLeft = 100;
constexpr double kRight = kWidth - 30;
constexpr double kTop = 80;
constexpr double kBottom = kHeight - 70;

struct Colour {
  double r, g, b;
};
constexpr Colour kValueColour{0.12, 0.35, 0.70};
constexpr Colour kInvestedColour{0.85, 0.45, 0.10};

// A whole number as digits; formatted by snprintf, as the standard library's
// conversion templates would be exported from the module.
std::string digits_of(long long number) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld", number);
  return text;
}

// A whole number of dollars with thousands separators: "$259,288". Amounts of a
// trillion and more, which only extreme inputs reach, are written as powers of ten
// ("$1.6e+30") so that they fit beside the axis.
std::string dollars(double amount) {
  const double size = std::fabs(amount);
  const char* sign = amount < 0 && size >= 0.5 ? "-$" : "$";
  if (size >= 1e12) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%.1e", sign, size);
    return text;
  }
  std::string digits = digits_of(std::llround(size));
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
    digits.insert(static_cast<std::size_t>(i), ",");
  return sign + digits;
}

// A round step (1, 2 or 5 times a power of ten) that cuts `span` into at most
// `most` parts.
double nice_step(double span, int most) {
  const double rough = span / most;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * power >= rough) return factor * power;
  return 10 * power;
}

// The range shown on an axis: from `low` to `high` widened to whole steps.
struct Axis {
  double low, high, step;
};

Axis amount_axis(double low, double high) {
  low = std::min(low, 0.0);
  high = std::max(high, 0.0);
  if (high - low < 1) high = low + 1000;
  const double step = nice_step(high - low, 6);
  return {std::floor(low / step) * step, std::ceil(high / step) * step, step};
}

Axis age_axis(double low, double high) {
  if (high - low < 1) low -= 1, high += 1;
  const double span = high - low;
  const double step = span <= 8 ? 1 : span <= 16 ? 2 : span <= 40 ? 5 : 10;
  return {low, high, step};
}

void set_colour(cairo_t* cr, Colour c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// Writes `text` with its reference point placed by `align_x` (0 left, 0.5 centre,
// 1 right) and `align_y` (0 top, 0.5 middle, 1 baseline) at x, y.
void text_at(cairo_t* cr, const std::string& text, double x, double y, double align_x,
             double align_y) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  cairo_font_extents_t f;
  cairo_font_extents(cr, &f);
  const double above = f.ascent * (1 - align_y);
  cairo_move_to(cr, x - e.x_advance * align_x, y + above);
  cairo_show_text(cr, text.c_str());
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

void font(cairo_t* cr, double size, bool bold = false) {
  cairo_set_font_face(cr, face(bold));
  cairo_set_font_size(cr, size);
}

void draw(cairo_t* cr, const ira60_chart& chart) {
  const std::vector<ira60_chart_point> points(chart.points, chart.points + chart.count);
  double low = 0, high = 0;
  for (const ira60_chart_point& p : points) {
    low = std::min({low, p.value, p.invested});
    high = std::max({high, p.value, p.invested});
  }
  const Axis y_axis = amount_axis(low, high);
  const Axis x_axis = age_axis(points.front().age, points.back().age);
  const auto x_of = [&](double age) {
    return kLeft + (age - x_axis.low) / (x_axis.high - x_axis.low) * (kRight - kLeft);
  };
  const auto y_of = [&](double amount) {
    return kBottom - (amount - y_axis.low) / (y_axis.high - y_axis.low) * (kBottom - kTop);
  };

  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);

  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  font(cr, 20, true);
  text_at(cr, chart.title, kWidth / 2, 18, 0.5, 0);
  font(cr, 13);
  cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
  text_at(cr, chart.subtitle, kWidth / 2, 48, 0.5, 0);

  // Grid and amounts.
  font(cr, 12);
  cairo_set_line_width(cr, 1);
  for (double v = y_axis.low; v <= y_axis.high + y_axis.step / 2; v += y_axis.step) {
    const double y = std::round(y_of(v)) + 0.5;
    cairo_set_source_rgb(cr, 0.88, 0.88, 0.88);
    cairo_move_to(cr, kLeft, y);
    cairo_line_to(cr, kRight, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    text_at(cr, dollars(v), kLeft - 8, y, 1, 0.5);
  }
  // Ages.
  for (double a = std::ceil(x_axis.low / x_axis.step) * x_axis.step; a <= x_axis.high;
       a += x_axis.step) {
    const double x = std::round(x_of(a)) + 0.5;
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, x, kBottom);
    cairo_line_to(cr, x, kBottom + 5);
    cairo_stroke(cr);
    text_at(cr, digits_of(std::llround(a)), x, kBottom + 9, 0.5, 0);
  }
  // Axes and their names.
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_move_to(cr, kLeft + 0.5, kTop);
  cairo_line_to(cr, kLeft + 0.5, kBottom + 0.5);
  cairo_line_to(cr, kRight, kBottom + 0.5);
  cairo_stroke(cr);
  font(cr, 13);
  text_at(cr, "Age", (kLeft + kRight) / 2, kBottom + 32, 0.5, 0);
  cairo_save(cr);
  cairo_translate(cr, 22, (kTop + kBottom) / 2);
  cairo_rotate(cr, -M_PI / 2);
  text_at(cr, "Dollars", 0, 0, 0.5, 0.5);
  cairo_restore(cr);

  // The two lines: invested beneath, the account's value over it.
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const auto line = [&](double ira60_chart_point::*amount, Colour colour) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      const double x = x_of(points[i].age), y = y_of(points[i].*amount);
      if (i == 0)
        cairo_move_to(cr, x, y);
      else
        cairo_line_to(cr, x, y);
    }
    set_colour(cr, colour);
    cairo_set_line_width(cr, 2.5);
    cairo_stroke(cr);
  };
  line(&ira60_chart_point::invested, kInvestedColour);
  line(&ira60_chart_point::value, kValueColour);

  // The legend, right of the ages' name, clear of the lines whatever their course.
  font(cr, 12);
  const struct {
    const char* name;
    Colour colour;
  } legend[] = {{"Value of the IRA", kValueColour}, {"Amount invested", kInvestedColour}};
  double x = kRight - 290;
  const double y = kBottom + 39;
  for (const auto& entry : legend) {
    set_colour(cr, entry.colour);
    cairo_set_line_width(cr, 2.5);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + 24, y);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    text_at(cr, entry.name, x + 30, y, 0, 0.5);
    x += 140;
  }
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

bool write_file(const char* path, const std::string& bytes, std::string* problem) {
  std::FILE* file = std::fopen(path, "wb");
  int error = file == nullptr ? errno : 0;
  if (file != nullptr) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fflush(file) != 0)
      error = errno;
    if (std::fclose(file) != 0 && error == 0) error = errno;
  }
  if (error == 0) return true;
  *problem = std::string("the chart could not be written to ") + path + ": " + std::strerror(error);
  return false;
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
    if (chart->count > 0) {
      const std::string bytes = render(*chart, &why);
      if (!bytes.empty() && write_file(chart->path, bytes, &why)) return 1;
    } else {
      why = "the chart has no points";
    }
  } catch (...) {
    why = "the chart could not be drawn";
  }
  if (size > 0) {
    const std::size_t n = std::min(why.size(), size - 1);
    std::memcpy(problem, why.data(), n);
    problem[n] = '\0';
  }
  return 0;
}

}  // extern "C"
