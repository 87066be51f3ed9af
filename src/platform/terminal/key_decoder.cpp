#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/terminal/pc_keys.h"

namespace ira::platform::terminal {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Longer sequences are still read to their end, then swallowed.
constexpr std::size_t kMaxSequence = 32;
// The start of an X10 mouse report, unless the terminal names a key by it.
constexpr std::string_view kX10Mouse = "\x1b[M";

bool is_parameter_byte(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}
bool is_final_byte(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}

// The keys of xterm-style final letters (CSI 1 ; m X and SS3 X forms).
constexpr std::string_view kLetters = "ABCDHFEPQRSZ";
constexpr std::array<NamedKey, 12> kLetterKeys = {
    NamedKey::kUp,   NamedKey::kDown, NamedKey::kRight,  NamedKey::kLeft,
    NamedKey::kHome, NamedKey::kEnd,  NamedKey::kCentre, NamedKey::kF1,
    NamedKey::kF2,   NamedKey::kF3,   NamedKey::kF4,     NamedKey::kBackTab};

std::optional<NamedKey> letter_key(char final) {
  const std::size_t at = kLetters.find(final);
  if (at == std::string_view::npos) return std::nullopt;
  return kLetterKeys[at];
}

// The keys of VT220-style CSI n ~ sequences, by n; none where n names no key.
constexpr std::array<std::optional<NamedKey>, 25> kTildeKeys = {
    std::nullopt,    NamedKey::kHome, NamedKey::kInsert, NamedKey::kDelete, NamedKey::kEnd,
    NamedKey::kPgUp, NamedKey::kPgDn, NamedKey::kHome,   NamedKey::kEnd,    std::nullopt,
    std::nullopt,    NamedKey::kF1,   NamedKey::kF2,     NamedKey::kF3,     NamedKey::kF4,
    NamedKey::kF5,   std::nullopt,    NamedKey::kF6,     NamedKey::kF7,     NamedKey::kF8,
    NamedKey::kF9,   NamedKey::kF10,  std::nullopt,      NamedKey::kF11,    NamedKey::kF12};

std::optional<NamedKey> tilde_key(int n) {
  if (n < 0 || n >= static_cast<int>(kTildeKeys.size())) return std::nullopt;
  return kTildeKeys[static_cast<std::size_t>(n)];
}

// Decimal parameters separated by ";"; an empty one is -1 (the default). None
// when the text holds anything else (private markers, intermediates).
std::optional<std::vector<int>> parse_parameters(std::string_view text) {
  std::vector<int> params(1, -1);
  for (char c : text) {
    if (c == ';') {
      params.push_back(-1);
    } else if (c >= '0' && c <= '9') {
      int& p = params.back();
      if (p < 0) p = 0;
      if (p < 10000) p = p * 10 + (c - '0');
    } else {
      return std::nullopt;
    }
  }
  return params;
}

// Modifier bits from the terminals' parameter 1 + bits; absent means none.
unsigned modifiers_of(int parameter) {
  if (parameter < 2 || parameter > 16) return 0;
  return static_cast<unsigned>(parameter - 1);
}

// The linux console's ESC [ [ A to E: F1 to F5.
std::optional<int> linux_function_code(char final) {
  if (final < 'A' || final > 'E') return std::nullopt;
  return pc_code(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (final - 'A')), 0);
}

// CSI n ~, CSI n ; m ~, CSI X and CSI 1 ; m X.
std::optional<int> csi_code(std::string_view seq) {
  const char final = seq.back();
  const auto params = parse_parameters(seq.substr(2, seq.size() - 3));
  if (!params || params->size() > 2) return std::nullopt;
  const unsigned mods = params->size() == 2 ? modifiers_of((*params)[1]) : 0;
  if (final == '~') {
    const auto key = tilde_key((*params)[0]);
    if (!key) return std::nullopt;
    return pc_code(*key, mods);
  }
  // Letter forms carry no key number: only CSI X and CSI 1 ; m X.
  const int first = (*params)[0];
  if (!(first == -1 || (first == 1 && params->size() == 2))) return std::nullopt;
  const auto key = letter_key(final);
  if (!key) return std::nullopt;
  return pc_code(*key, mods);
}

// SS3: ESC O X, or ESC O m X with the modifier parameter in front; the keypad in
// application mode.
std::optional<int> ss3_code(std::string_view seq) {
  const char final = seq.back();
  const auto params = parse_parameters(seq.substr(2, seq.size() - 3));
  if (!params || params->size() != 1) return std::nullopt;
  const unsigned mods = modifiers_of((*params)[0]);
  if (const auto key = letter_key(final); key && final != 'Z') return pc_code(*key, mods);
  if (final == 'M') return key::kEnter;
  if (final == 'X') return '=';
  if (final >= 'j' && final <= 'y') {
    constexpr std::string_view kKeypad = "*+,-./0123456789";
    return static_cast<unsigned char>(kKeypad[final - 'j']);
  }
  return std::nullopt;
}

// The common sequences of xterm, tmux, screen and the linux console, whatever
// the terminfo entry says: CSI (ESC [) and SS3 (ESC O) forms with xterm's
// modifier parameter, and the linux console's ESC [ [ A to E for F1 to F5.
std::optional<int> builtin_code(std::string_view seq) {
  if (seq[1] != '[') return ss3_code(seq);
  if (seq.size() == 4 && seq[2] == '[') return linux_function_code(seq.back());
  return csi_code(seq);
}

}  // namespace

std::int64_t escape_timeout_ms(const char* escdelay) {
  if (escdelay == nullptr) return KeyDecoder::kEscapeTimeoutMs;
  const char* end = escdelay + std::strlen(escdelay);
  int value = 0;
  const auto [stop, error] = std::from_chars(escdelay, end, value);
  if (escdelay == end || error != std::errc() || stop != end || value < 0) {
    return KeyDecoder::kEscapeTimeoutMs;
  }
  return value;
}

KeyDecoder::KeyDecoder(KeyTable terminfo_keys, bool utf8, std::int64_t escape_timeout_ms)
    : terminfo_keys_(std::move(terminfo_keys)),
      utf8_(utf8),
      escape_timeout_ms_(std::max<std::int64_t>(escape_timeout_ms, 1)) {}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  // A byte that comes too late does not continue what was pending.
  expire(now_ms);
  last_byte_ms_ = now_ms;
  process(byte);
}

void KeyDecoder::expire(std::int64_t now_ms) {
  if (state_ != State::kGround && now_ms - last_byte_ms_ >= escape_timeout_ms_) settle_on_timeout();
}

std::optional<std::int64_t> KeyDecoder::expiry_ms() const {
  if (state_ == State::kGround) return std::nullopt;
  return last_byte_ms_ + escape_timeout_ms_;
}

std::optional<int> KeyDecoder::pop_key() {
  if (keys_.empty()) return std::nullopt;
  const int key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyDecoder::process(std::uint8_t byte) {
  switch (state_) {
    case State::kGround:
      ground(byte);
      return;
    case State::kEscape:
      escape_byte(byte);
      return;
    case State::kCsi:
      csi_byte(byte);
      return;
    case State::kLinuxFunction:
      end_sequence(byte);
      return;
    case State::kSs3:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        add_parameter(byte);
      } else {
        end_sequence(byte);
      }
      return;
    case State::kMouse:
      mouse_byte(byte);
      return;
    case State::kUtf8:
      utf8_byte(byte);
      return;
  }
}

void KeyDecoder::escape_byte(std::uint8_t byte) {
  if (byte == '[') {
    sequence_ += '[';
    state_ = State::kCsi;
  } else if (byte == 'O') {
    sequence_ += 'O';
    state_ = State::kSs3;
  } else if (byte == kEsc) {
    // Two Escapes in a row are two Escape keys, not Alt+Escape.
    keys_.push_back(key::kEscape);
  } else {
    state_ = State::kGround;
    if (byte >= 0x80) {
      drop_next_character_ = true;
      ground(byte);
    } else if (const auto code = alt_code(byte)) {
      keys_.push_back(*code);
    }
  }
}

void KeyDecoder::csi_byte(std::uint8_t byte) {
  if (sequence_.size() == 2 && byte == 'M' && !terminfo_keys_.contains(kX10Mouse)) {
    // An X10 mouse report: three fields follow, whatever their bytes.
    state_ = State::kMouse;
    mouse_fields_ = 3;
    mouse_continuations_ = 0;
  } else if (sequence_.size() == 2 && byte == '[') {
    sequence_ += '[';
    state_ = State::kLinuxFunction;
  } else if (is_parameter_byte(byte)) {
    add_parameter(byte);
  } else {
    end_sequence(byte);
  }
}

void KeyDecoder::utf8_byte(std::uint8_t byte) {
  if ((byte & 0xC0) != 0x80) {
    // A broken character is dropped; the byte starts afresh.
    state_ = State::kGround;
    drop_next_character_ = false;
    ground(byte);
    return;
  }
  utf8_value_ = (utf8_value_ << 6) | (byte & 0x3F);
  if (--utf8_remaining_ > 0) return;
  state_ = State::kGround;
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = utf8_value_ >= kMinimum[utf8_length_] && utf8_value_ <= 0x10FFFF &&
                     !(utf8_value_ >= 0xD800 && utf8_value_ <= 0xDFFF);
  if (valid) emit_character(utf8_value_);
  drop_next_character_ = false;
}

void KeyDecoder::mouse_byte(std::uint8_t byte) {
  // Each field is one byte (X10) or one UTF-8 character of at most two bytes
  // (the UTF-8 form, for positions past 95).
  if (mouse_continuations_ > 0) {
    mouse_continuations_ = 0;
    if ((byte & 0xC0) == 0x80) {
      if (--mouse_fields_ == 0) state_ = State::kGround;
      return;
    }
    // The lead byte was a field of its own: this byte starts the next one.
    if (--mouse_fields_ == 0) {
      state_ = State::kGround;
      ground(byte);
      return;
    }
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    mouse_continuations_ = 1;
    return;
  }
  if (--mouse_fields_ == 0) state_ = State::kGround;
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == kEsc) {
    sequence_.assign(1, static_cast<char>(kEsc));
    sequence_overflow_ = false;
    state_ = State::kEscape;
    return;
  }
  if (byte < 0x80) {
    drop_next_character_ = false;
    if (byte == 0x7F || byte == 0x08) {
      keys_.push_back(key::kBackspace);
    } else if (byte == 0) {
      keys_.push_back(key::kScanBase + 0x03);  // Ctrl+@, the PC's Ctrl+2
    } else {
      keys_.push_back(byte);
    }
    return;
  }
  if (!utf8_) {
    emit_character(byte);
    drop_next_character_ = false;
    return;
  }
  if (byte >= 0xC2 && byte <= 0xDF) {
    utf8_length_ = 2;
    utf8_value_ = byte & 0x1F;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    utf8_length_ = 3;
    utf8_value_ = byte & 0x0F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    utf8_length_ = 4;
    utf8_value_ = byte & 0x07;
  } else {
    drop_next_character_ = false;
    return;  // a stray continuation byte or an invalid lead byte
  }
  utf8_remaining_ = utf8_length_ - 1;
  state_ = State::kUtf8;
}

void KeyDecoder::emit_character(char32_t ch) {
  if (drop_next_character_) return;
  // Only the upper half: the symbols of codes 01h to 1Fh would pose as control keys.
  if (const auto code = unicode_to_cp437(ch); code && *code >= 0x80) keys_.push_back(*code);
}

void KeyDecoder::end_sequence(std::uint8_t byte) {
  // A final byte completes the sequence; anything else breaks it off.
  if (is_final_byte(byte)) {
    sequence_ += static_cast<char>(byte);
    finish_sequence();
  } else {
    abandon_sequence(byte);
  }
}

void KeyDecoder::add_parameter(std::uint8_t byte) {
  // Overlong sequences are swallowed whole rather than grown without bound.
  if (sequence_.size() < kMaxSequence) {
    sequence_ += static_cast<char>(byte);
  } else {
    sequence_overflow_ = true;
  }
}

void KeyDecoder::finish_sequence() {
  state_ = State::kGround;
  if (sequence_overflow_) return;
  if (const auto it = terminfo_keys_.find(sequence_); it != terminfo_keys_.end()) {
    keys_.push_back(it->second);
  } else if (const auto code = builtin_code(sequence_)) {
    keys_.push_back(*code);
  }
}

void KeyDecoder::abandon_sequence(std::uint8_t byte) {
  // A control byte inside a sequence breaks it: the part read is swallowed and
  // the byte is read on its own.
  state_ = State::kGround;
  ground(byte);
}

void KeyDecoder::settle_on_timeout() {
  switch (state_) {
    case State::kEscape:
      keys_.push_back(key::kEscape);
      break;
    case State::kCsi:
    case State::kSs3:
      // ESC [ and ESC O alone are Alt+[ and Alt+O; anything longer is a
      // sequence cut short, swallowed.
      if (sequence_.size() == 2) {
        if (const auto code = alt_code(static_cast<unsigned char>(sequence_[1]))) {
          keys_.push_back(*code);
        }
      }
      break;
    case State::kLinuxFunction:
    case State::kUtf8:
    case State::kMouse:
    case State::kGround:
      break;
  }
  drop_next_character_ = false;
  state_ = State::kGround;
}

}  // namespace ira::platform::terminal
