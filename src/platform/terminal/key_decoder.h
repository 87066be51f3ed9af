#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>

// Turns the bytes a terminal sends into PC key codes.
namespace ira::platform::terminal {

// Escape sequences and the PC codes they stand for, as the terminal's terminfo
// entry lists them. Consulted before the built-in sequences.
using KeyTable = std::map<std::string, int, std::less<>>;

// A pure decoder: fed bytes with the time each arrived, it yields key codes.
// Characters 32 to 255 are code page 437 codes (typed UTF-8 is mapped back;
// characters without a code are dropped), control bytes are their own codes
// (DEL and BS both give Backspace 8), and escape sequences become the codes of
// the keys they name. An escape sequence that names no key is swallowed whole.
// Mouse reports (X10 and its UTF-8 form, SGR, urxvt) are read whole and
// dropped. A lone Escape is told from the start of a sequence by time: it is a
// key when no further byte follows within the escape timeout.
class KeyDecoder {
 public:
  // Long enough for a sequence whose bytes a slow link (ssh over a mobile
  // network, a serial line) delivers apart.
  static constexpr std::int64_t kEscapeTimeoutMs = 100;

  // terminfo_keys: the terminal's own sequences; utf8: whether input bytes are
  // UTF-8 (otherwise bytes from 80h up are read as ISO 8859-1 characters);
  // escape_timeout_ms: how long a pending sequence waits for its next byte
  // (bytes that arrive in the same millisecond always belong together).
  explicit KeyDecoder(KeyTable terminfo_keys = {}, bool utf8 = true,
                      std::int64_t escape_timeout_ms = kEscapeTimeoutMs);

  // Takes one byte that arrived at now_ms (milliseconds on a monotonic clock).
  void feed(std::uint8_t byte, std::int64_t now_ms);
  // Settles bytes left pending when no byte followed them in time.
  void expire(std::int64_t now_ms);
  // The time at which pending bytes will be settled, if any are pending.
  std::optional<std::int64_t> expiry_ms() const;

  // True when a decoded key is waiting.
  bool has_key() const { return !keys_.empty(); }
  // Takes the oldest decoded key, if any.
  std::optional<int> pop_key();

 private:
  enum class State { kGround, kEscape, kCsi, kLinuxFunction, kSs3, kUtf8, kMouse };

  // Takes one byte in the current state.
  void process(std::uint8_t byte);
  // A byte after a lone Escape: a sequence starts, or Alt with the key.
  void escape_byte(std::uint8_t byte);
  // A byte of a CSI sequence: a parameter, its end, or the start of a mouse
  // report or of a linux console function key.
  void csi_byte(std::uint8_t byte);
  // A continuation byte of a UTF-8 character, or the byte that breaks it.
  void utf8_byte(std::uint8_t byte);
  void ground(std::uint8_t byte);
  void add_parameter(std::uint8_t byte);
  void end_sequence(std::uint8_t byte);
  void finish_sequence();
  void abandon_sequence(std::uint8_t byte);
  void settle_on_timeout();
  void emit_character(char32_t ch);
  void mouse_byte(std::uint8_t byte);

  KeyTable terminfo_keys_;
  bool utf8_;
  std::int64_t escape_timeout_ms_;
  State state_ = State::kGround;
  std::string sequence_;  // the escape sequence so far, ESC included
  bool sequence_overflow_ = false;
  char32_t utf8_value_ = 0;
  int utf8_remaining_ = 0;
  int utf8_length_ = 0;
  bool drop_next_character_ = false;  // Alt with a character the PC has no key for
  std::int64_t last_byte_ms_ = 0;
  int mouse_fields_ = 0;         // fields of an X10 mouse report still to come
  int mouse_continuations_ = 0;  // UTF-8 continuation bytes of the current field
  std::deque<int> keys_;
};

// The escape timeout ESCDELAY asks for: a whole number of milliseconds; the
// default when it is unset or anything else.
std::int64_t escape_timeout_ms(const char* escdelay);

}  // namespace ira::platform::terminal
