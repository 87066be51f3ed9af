#pragma once

#include <optional>
#include <string>
#include <string_view>

// The values of --table and --chart.
namespace ira::main {

// The forms of the yearly table.
enum class TableFormat { kCsv, kJson };

// The kinds of chart file, chosen by the file's extension.
enum class ChartFormat { kPng, kSvg, kPdf };

// The table form `text` names ("csv", "json"), or the problem with it.
std::string read_table(std::string_view text, TableFormat* format);

// The kind of chart a file of that name is, by its extension (any case);
// std::nullopt for any other extension.
std::optional<ChartFormat> chart_format(std::string_view path);

// The problem with `path` as a chart file; empty when its extension is known.
std::string chart_problem(std::string_view path);

}  // namespace ira::main
