/*
 * Holds the lookup, defaults and file decoding of the library's shared settings. read_colors_mem
 * walks a byte image record by record, finds the setting with setting_named and stores the decoded
 * value through operator[]. A file may leave a setting with any type, so repair_settings
 * afterwards restores the three whose type must be right.
 */
#include "screenlib/settings.h"

#include <bit>
#include <string>

#include "console/characters.h"
#include "screenlib/frame.h"

namespace ira::screenlib {

namespace {

using console::Number;
using console::Value;

constexpr std::size_t kHeaderSize = 32;
constexpr std::size_t kNameField = 11;
// The name field has 11 bytes but 10 count, which is exactly the length of C_NORMMENU, the longest
// name.
constexpr std::size_t kSignificant = 10;
constexpr std::size_t kTypeAt = 11;
constexpr std::size_t kLengthLowAt = 16;
constexpr std::size_t kLengthHighAt = 17;
constexpr std::size_t kNumberBytes = 8;

Value text(std::string_view s) {
  return Value{std::string(s)};
}
Value number(double n) {
  return Value{Number{n}};
}

// A little-endian IEEE 754 double.
double read_double(std::span<const std::uint8_t> bytes) {
  std::uint64_t bits = 0;
  // Building the bits by shifts gives the same result whatever the byte order of the machine. The
  // caller must have checked that eight bytes are there.
  for (std::size_t i = 0; i < kNumberBytes; ++i) bits |= std::uint64_t{bytes[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

Value& Settings::operator[](Id id) {
  // Casting const away is allowed here because this overload is called on a Settings that is not
  // const.
  return const_cast<Value&>(static_cast<const Settings&>(*this)[id]);
}

const Value& Settings::operator[](Id id) const {
  switch (id) {
    case kNormCol:
      return C_NORMCOL;
    case kNormMenu:
      return C_NORMMENU;
    case kPopCol:
      return C_POPCOL;
    case kPopMenu:
      return C_POPMENU;
    case kFrame:
      return C_FRAME;
    case kShadAtt:
      return C_SHADATT;
    case kShadPos:
      return C_SHADPOS;
    // Leaves the switch for the return below it, which gives the function a result on every path.
    case kXplode:
      break;
  }
  return C_XPLODE;
}

std::optional<Settings::Id> setting_named(std::span<const std::uint8_t> name_field) {
  const std::span<const std::uint8_t> field =
      name_field.first(std::min(name_field.size(), kNameField));
  std::size_t i = 0;
  while (i < field.size() && (field[i] == ' ' || field[i] == '\t' || field[i] == '\n')) ++i;
  std::string name;
  // The text is compared in upper case and must match whole, so "c_frame" followed by NUL finds
  // C_FRAME, while "C_FRAM" finds nothing.
  for (; i < field.size() && field[i] != 0 && field[i] != ' ' && name.size() < kSignificant; ++i)
    name.push_back(console::upper(field[i]));
  for (int id = 0; id < Settings::kCount; ++id)
    if (name == Settings::kNames[static_cast<std::size_t>(id)])
      return static_cast<Settings::Id>(id);
  return std::nullopt;
}

void assign_defaults(Settings& s, bool colour_screen) {
  if (colour_screen) {
    s.C_NORMCOL = text("W/B,GR+/R,,,W/N");
    s.C_NORMMENU = text("W/B,N/R,,,W/N");
    s.C_POPCOL = text("N/BG,N/W,,,BG+/N");
    s.C_POPMENU = text("N/BG,W+/N,,,BG+/N");
    s.C_SHADATT = number(7);
  } else {
    s.C_NORMCOL = text("w/n,n/w,,,+w/n");
    s.C_NORMMENU = text("w/n,n/w,,,n/w");
    s.C_POPCOL = text("n/w,+w/n,,,w/n");
    s.C_POPMENU = text("n/w,w/n");
    s.C_SHADATT = number(0);
  }
  s.C_FRAME = text(kDefaultFrame);
  s.C_SHADPOS = number(1);
  s.C_XPLODE = Value{true};
  // Marks the settings as created too, since a value alone does not set the flag.
  s.exists.fill(true);
}

void read_colors_mem(std::span<const std::uint8_t> bytes, Settings& settings) {
  std::size_t at = 0;
  // The subtraction cannot wrap, because `at` moves only after the bytes it passes are known to be
  // there.
  while (bytes.size() - at >= kHeaderSize) {
    const std::span<const std::uint8_t> header = bytes.subspan(at, kHeaderSize);
    at += kHeaderSize;
    const std::size_t left = bytes.size() - at;
    const std::uint8_t low = header[kLengthLowAt], high = header[kLengthHighAt];
    Value value;
    // Drops the top bit of the type byte, so 0xC3 and 0x43 both read as 'C'.
    switch (header[kTypeAt] & 0x7F) {
      case 'C': {
        // Low byte 44 and high byte 1 give 44 + 256 = 300 data bytes, of which 299 are text.
        const std::size_t length = low | std::size_t{high} << 8;
        if (length == 0) continue;  // no data and no terminating NUL: nothing to apply
        if (left < length) return;
        // The last data byte is the terminating NUL.
        value = Value{std::string(reinterpret_cast<const char*>(&bytes[at]), length - 1)};
        at += length;
        break;
      }
      case 'N':
        if (left < kNumberBytes) return;
        // For a number these two header bytes are not a length; they go into the Number beside the
        // value, and the data is eight bytes.
        value = Value{Number{read_double(bytes.subspan(at, kNumberBytes)), low, high}};
        at += kNumberBytes;
        break;
      case 'L':
        if (left < 1) return;
        value = Value{bytes[at] != 0};
        at += 1;
        break;
      case 'D':
        if (left < kNumberBytes) return;
        value = Value{console::Date{read_double(bytes.subspan(at, kNumberBytes))}};
        at += kNumberBytes;
        break;
      // No data is skipped for such a type, so the next header is read directly after this one.
      default:
        break;
    }
    // The data has been passed already, so a record with an unknown name is dropped without
    // disturbing the next one.
    if (const auto id = setting_named(header.first(kNameField))) {
      settings[*id] = std::move(value);
      settings.exists[static_cast<std::size_t>(*id)] = true;
    }
  }
}

// The colour strings and C_XPLODE keep whatever type the file gave them.
void repair_settings(Settings& s) {
  if (!console::is_text(s.C_FRAME)) s.C_FRAME = text(kDefaultFrame);
  if (!console::is_number(s.C_SHADATT)) s.C_SHADATT = number(7);
  if (!console::is_number(s.C_SHADPOS)) s.C_SHADPOS = number(1);
}

}  // namespace ira::screenlib
