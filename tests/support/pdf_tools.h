#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shell_text.h"

// Reading a PDF back with the real tools: poppler's pdftotext, pdfinfo and
// pdffonts, and qpdf.
namespace ira::testing {

// The first of the tools that is not installed, or empty when all are.
inline std::string missing_pdf_tool() {
  for (const char* tool : {"pdftotext", "pdfinfo", "pdffonts", "qpdf"}) {
    if (run_command(std::string("command -v ") + tool).exit_code != 0) return tool;
  }
  return "";
}

// Skips the test when a tool is missing; in CI (CI=true) that is a failure.
#define IRA60_REQUIRE_PDF_TOOLS()                                                              \
  do {                                                                                         \
    if (const std::string missing = ::ira::testing::missing_pdf_tool(); !missing.empty()) {    \
      const char* ci = std::getenv("CI");                                                      \
      if (ci != nullptr && std::string_view(ci) == "true") FAIL() << missing << " is missing"; \
      GTEST_SKIP() << missing << " is missing (poppler-utils, qpdf)";                          \
    }                                                                                          \
  } while (false)

// The line printer's form in points: 6 lines to the inch from a 1/2-inch top and
// left margin, 80 columns 10 to the inch or as many more as fit in the width less
// 1 inch.
inline constexpr double kMargin = 36, kLine = 12;

// A field of pdfinfo's report ("Pages", "Page size"), or empty.
inline std::string pdf_info(const std::string& path, const std::string& field);

// The width of the document's first page in points, from pdfinfo.
inline double page_width(const std::string& path) {
  return std::atof(pdf_info(path, "Page size").c_str());
}

// The width of a column on a page of that width.
inline double column_for(double width) {
  return std::min(7.2, (width - 2 * kMargin) / 80);
}

// The text of the PDF's pages (all, or `first` to `last`), laid out at the
// printer's pitch from the left margin, one string per line,
// trailing blanks removed; pages are ended by a form feed line "\f".
inline std::vector<std::string> pdf_lines(const std::string& path, int first = 0, int last = 0) {
  std::string command = "pdftotext -layout -fixed " + std::to_string(column_for(page_width(path))) +
                        " -x 36 -y 36 -W 1000 -H 1000";
  if (first > 0) command += " -f " + std::to_string(first);
  if (last > 0) command += " -l " + std::to_string(last);
  const std::string text = run_command(command + " " + quote(path) + " -").output;
  std::vector<std::string> lines(1);
  for (const char c : text) {
    if (c == '\n') {
      lines.emplace_back();
    } else if (c == '\f') {
      if (!lines.back().empty()) lines.emplace_back();
      lines.back() = "\f";
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  for (std::string& line : lines) line.erase(line.find_last_not_of(' ') + 1);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// A word of text on a page of the PDF, placed in the printer's cells.
struct PlacedWord {
  int page = 0;  // from 1
  int line = 0;  // from 0 at the top margin
  int col = 0;   // from 0 at the left margin
  std::string text;
  bool operator==(const PlacedWord&) const = default;
};

inline void PrintTo(const PlacedWord& w, std::ostream* os) {
  *os << "page " << w.page << " line " << w.line << " col " << w.col << " \"" << w.text << "\"";
}

// Every word pdftotext finds, with the printer cell its first character is in.
inline std::vector<PlacedWord> pdf_words(const std::string& path) {
  const std::string out = run_command("pdftotext -bbox " + quote(path) + " -").output;
  std::vector<PlacedWord> words;
  const double column = column_for(page_width(path));
  int page = 0;
  const auto number = [](const std::string& s, std::size_t from, const char* name) {
    const std::size_t at = s.find(std::string(name) + "=\"", from);
    return at == std::string::npos ? 0.0 : std::atof(s.c_str() + at + std::string(name).size() + 2);
  };
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t eol = out.find('\n', at);
    const std::string row = out.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
    at = eol == std::string::npos ? out.size() : eol + 1;
    if (row.find("<page ") != std::string::npos) ++page;
    const std::size_t start = row.find("<word ");
    if (start == std::string::npos) continue;
    const std::size_t text_at = row.find('>', start) + 1;
    std::string text = row.substr(text_at, row.find("</word>") - text_at);
    for (const auto& [entity, ch] : {std::pair{"&lt;", '<'},
                                     {"&gt;", '>'},
                                     {"&quot;", '"'},
                                     {"&apos;", '\''},
                                     {"&amp;", '&'}}) {
      for (std::size_t e = text.find(entity); e != std::string::npos; e = text.find(entity, e + 1))
        text.replace(e, std::string_view(entity).size(), 1, ch);
    }
    const double x = number(row, start, "xMin");
    const double middle = (number(row, start, "yMin") + number(row, start, "yMax")) / 2;
    words.push_back({page, static_cast<int>(std::floor((middle - kMargin) / kLine)),
                     static_cast<int>(std::lround((x - kMargin) / column)), text});
  }
  return words;
}

// The right edge of the rightmost word pdftotext finds on any page, in points.
inline double rightmost_x(const std::string& path) {
  const std::string out = run_command("pdftotext -bbox " + quote(path) + " -").output;
  double right = 0;
  for (std::size_t at = out.find("xMax=\""); at != std::string::npos;
       at = out.find("xMax=\"", at + 1))
    right = std::max(right, std::atof(out.c_str() + at + 6));
  return right;
}

// The rows of pdffonts' table, one for each font object of the document.
inline std::vector<std::string> pdf_fonts(const std::string& path) {
  const std::string out = run_command("pdffonts " + quote(path)).output;
  std::vector<std::string> rows;
  std::size_t at = out.find("\n---");
  if (at == std::string::npos) return rows;
  for (at = out.find('\n', at + 1); at != std::string::npos && at + 1 < out.size();
       at = out.find('\n', at + 1)) {
    std::string row = out.substr(at + 1, out.find('\n', at + 1) - at - 1);
    if (!row.empty()) rows.push_back(std::move(row));
  }
  return rows;
}

// A field of pdfinfo's report ("Pages", "Page size"), or empty.
inline std::string pdf_info(const std::string& path, const std::string& field) {
  const std::string out = run_command("pdfinfo " + quote(path)).output;
  for (std::size_t at = 0; at < out.size();) {
    std::size_t eol = out.find('\n', at);
    if (eol == std::string::npos) eol = out.size();
    const std::string row = out.substr(at, eol - at);
    at = eol + 1;
    if (!row.starts_with(field + ":")) continue;
    const std::size_t value = row.find_first_not_of(' ', field.size() + 1);
    return value == std::string::npos ? "" : row.substr(value);
  }
  return "";
}

}  // namespace ira::testing
