#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "console/value.h"
#include "platform/api.h"

// The library's eight shared settings, their defaults, and the reader of the
// settings file COLORS.MEM.
IRA60_API_BEGIN
namespace ira::screenlib {

// The settings of one run. A setting is created (exists) holding logical false by
// the first INITSUP; its value may then be of any of the system's types, or none.
struct Settings {
  enum Id { kNormCol, kNormMenu, kPopCol, kPopMenu, kFrame, kShadAtt, kShadPos, kXplode };
  static constexpr int kCount = 8;
  static constexpr std::array<std::string_view, kCount> kNames{
      "C_NORMCOL", "C_NORMMENU", "C_POPCOL",  "C_POPMENU",
      "C_FRAME",   "C_SHADATT",  "C_SHADPOS", "C_XPLODE"};

  console::Value C_NORMCOL;
  console::Value C_NORMMENU;
  console::Value C_POPCOL;
  console::Value C_POPMENU;
  console::Value C_FRAME;
  console::Value C_SHADATT;
  console::Value C_SHADPOS;
  console::Value C_XPLODE;
  std::array<bool, kCount> exists{};

  // The setting with that id.
  console::Value& operator[](Id id);
  const console::Value& operator[](Id id) const;
};

// The settings file's name, in the current directory.
inline constexpr std::string_view kColorsMem = "COLORS.MEM";
// How much of the settings file is read, far above what the settings take; the
// rest of a larger file is ignored as if it were not there.
inline constexpr std::size_t kColorsMemLimit = std::size_t{64} * 1024;

// The setting a record's 11-byte name field names: leading blanks (space, tab,
// line feed) skipped, ended by NUL, space or the field's end, 10 characters
// significant, letter case ignored.
std::optional<Settings::Id> setting_named(std::span<const std::uint8_t> name_field);

// Assigns all eight settings the colour-screen or the monochrome defaults.
void assign_defaults(Settings& settings, bool colour_screen);

// Applies the records of a COLORS.MEM image in file order, so a later record wins.
// Reading ends at a header cut short (a short tail is ignored) and at a record
// whose data is cut short (its value is not applied). A "C" record of data length 0
// is skipped. A "D" record gives its setting a date; a type letter naming no data
// leaves its setting without a value. Never reads outside `bytes`.
void read_colors_mem(std::span<const std::uint8_t> bytes, Settings& settings);

// After a file was read: C_FRAME that is not a text gets the default frame,
// C_SHADATT that is not a number 7, C_SHADPOS that is not a number 1.
void repair_settings(Settings& settings);

}  // namespace ira::screenlib
IRA60_API_END
