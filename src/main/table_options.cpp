/*
 * Turns the values of --table and --chart into formats or into a one-line problem, where an empty
 * problem means the value is accepted.
 */
#include "main/table_options.h"

#include <algorithm>
#include <cctype>

namespace ira::main {

// On a problem the caller's format is left untouched. Case matters here: "CSV" is refused.
std::string read_table(std::string_view text, TableFormat* format) {
  if (text == "csv") {
    *format = TableFormat::kCsv;
  } else if (text == "json") {
    *format = TableFormat::kJson;
  } else {
    return "--table \"" + std::string(text) + "\" is neither csv nor json";
  }
  return {};
}

std::optional<ChartFormat> chart_format(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Only the last path component counts, so "out.png/chart" has no extension.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A name whose only dot comes first, such as ".png", has no extension either.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string extension(name.substr(dot + 1));
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "png") return ChartFormat::kPng;
  if (extension == "svg") return ChartFormat::kSvg;
  if (extension == "pdf") return ChartFormat::kPdf;
  return std::nullopt;
}

// Uses the same test as the format lookup, so an accepted path surely yields a format.
std::string chart_problem(std::string_view path) {
  if (chart_format(path)) return {};
  return "--chart \"" + std::string(path) + "\" does not end in .png, .svg or .pdf";
}

}  // namespace ira::main
