#pragma once

#include <optional>
#include <string_view>

// What an entry field holds when a value is typed into it, for values given on
// the command line.
namespace ira::main {

// The number an entry field with `picture` holds when `text` is typed into it;
// std::nullopt when the field could not hold it: not a number (an optional sign,
// digits, a point where the picture has one, commas between groups of three
// digits where the picture has a comma, "2,000"), or more places before or after
// the point than the picture has.
std::optional<double> field_value(std::string_view text, std::string_view picture);

}  // namespace ira::main
