// The edit of the pending entry fields: one visit per field, the keys of the edit
// table, insert mode and its indicator, undo, Escape and validity conditions.
#include <algorithm>
#include <cctype>
#include <optional>

#include "console/characters.h"
#include "console/console.h"
#include "console/entry_fields.h"
#include "console/format.h"
#include "console/screen.h"
#include "console/type_ahead.h"

namespace ira::console {

namespace {

enum class Leave { kNone, kForward, kNext, kPrevious, kFirst, kLast, kEnd, kEscape, kUndo };

bool is_text_placeholder(char p) {
  return p == '9' || p == '#' || p == 'A' || p == 'L' || p == 'N' || p == 'X' || p == 'Y' ||
         p == '!';
}

}  // namespace

// One run of the edit over the pending fields.
class FieldEditor {
 public:
  FieldEditor(EntryFields& fields, Screen& screen, TypeAhead& type_ahead)
      : fields_(fields), screen_(screen), type_ahead_(type_ahead) {}

  void run() {
    auto& fields = fields_.pending();
    std::size_t current = 0;
    while (!fields.empty()) {
      const Leave how = visit(fields[current]);
      if (how == Leave::kEscape || how == Leave::kEnd) break;
      const std::size_t last = fields.size() - 1;
      if (how == Leave::kForward) {
        if (current == last) break;
        ++current;
      } else if (how == Leave::kNext) {
        current = std::min(current + 1, last);
      } else if (how == Leave::kPrevious) {
        current = current == 0 ? 0 : current - 1;
      } else if (how == Leave::kFirst) {
        current = 0;
      } else if (how == Leave::kLast) {
        current = last;
      }
    }
    screen_.move_cursor(23, 0);
  }

 private:
  using Field = EntryFields::Field;

  bool is_number() const { return std::holds_alternative<double*>(field_->var); }
  bool is_placeholder(std::size_t i) const {
    if (i >= buf_.size() || i >= field_->picture.size()) return false;
    const char p = field_->picture[i];
    return is_number() ? is_number_placeholder(p) : is_text_placeholder(p);
  }
  // First placeholder at or after i (buf_.size() when none).
  std::size_t next_from(std::size_t i) const {
    while (i < buf_.size() && !is_placeholder(i)) ++i;
    return i;
  }
  // Last placeholder before i, or npos.
  std::size_t previous_before(std::size_t i) const {
    while (i > 0) {
      --i;
      if (is_placeholder(i)) return i;
    }
    return std::string::npos;
  }
  std::size_t first() const { return next_from(0); }
  // The last placeholder, or buf_.size() when the picture has none.
  std::size_t last() const {
    const std::size_t p = previous_before(buf_.size());
    return p == std::string::npos ? buf_.size() : p;
  }
  // End of the run of placeholder positions that starts at or before i.
  std::size_t run_end(std::size_t i) const {
    while (i < buf_.size() && is_placeholder(i)) ++i;
    return i;
  }

  void show(std::uint8_t attribute) {
    screen_.use_attribute(attribute);
    screen_.move_cursor(field_->row, field_->col);
    screen_.put_text(buf_);
    screen_.use_standard();
  }
  void show_enhanced() {
    show(screen_.enhanced_attribute());
    place_cursor();
  }
  void place_cursor() {
    int col = field_->col + static_cast<int>(std::min(pos_, buf_.size() ? buf_.size() - 1 : 0));
    int row = field_->row;
    row += col / CellBuffer::kCols;
    col %= CellBuffer::kCols;
    screen_.move_cursor(row % CellBuffer::kRows, col);
  }
  void write_indicator() {
    const char* text = fields_.insert_mode() ? "Ins" : "   ";
    const std::uint8_t attr = screen_.standard_attribute();
    for (int i = 0; i < 3; ++i)
      screen_.cells().put(0, 60 + i, static_cast<std::uint8_t>(text[i]), attr);
  }

  void assign_from_buffer() {
    if (auto* number = std::get_if<double*>(&field_->var)) {
      std::string digits;
      for (std::size_t i = 0; i < buf_.size(); ++i)
        if (is_placeholder(i) || field_->picture[i] == '.') digits += buf_[i];
      **number = text_to_number(digits);
    } else {
      std::string& text = *std::get<std::string*>(field_->var);
      std::string value = buf_;
      if (text.size() > buf_.size()) value += text.substr(buf_.size());
      text = std::move(value);
    }
  }
  void return_to_entry_value() {
    if (auto* number = std::get_if<double*>(&field_->var))
      **number = std::get<double>(entry_);
    else
      *std::get<std::string*>(field_->var) = std::get<std::string>(entry_);
  }

  // Deletes the character at i, shifting the rest of its run left.
  void delete_at(std::size_t i) {
    if (!is_placeholder(i)) return;
    const std::size_t end = run_end(i);
    for (std::size_t k = i; k + 1 < end; ++k) buf_[k] = buf_[k + 1];
    buf_[end - 1] = ' ';
    changed_ = true;
  }

  bool accepts(int c, char p) const {
    if (is_number())
      return is_digit(c) || c == '+' || c == '-' || c == '.' || (c == ' ' && p == '#');
    switch (p) {
      case '9':
        return is_digit(c);
      case 'A':
        return is_letter(c);
      case 'N':
        return is_letter(c) || is_digit(c);
      case '#':
        return is_digit(c) || c == ' ' || c == '+' || c == '-' || c == '.';
      case 'L': {
        const char u = upper(c);
        return u == 'Y' || u == 'N' || u == 'T' || u == 'F';
      }
      case 'Y': {
        const char u = upper(c);
        return u == 'Y' || u == 'N';
      }
      default:  // "!", "X" and literal positions take any character
        return true;
    }
  }

  // Typing a character; returns how the field is left, kNone to stay.
  Leave type(int c, bool first_key) {
    if (!is_placeholder(pos_)) return Leave::kNone;
    const char p = field_->picture[pos_];
    if (!accepts(c, p)) return Leave::kNone;
    acted_ = true;
    if (is_number() && first_key) {
      for (std::size_t i = 0; i < buf_.size(); ++i)
        if (is_placeholder(i)) buf_[i] = ' ';
      pos_ = first();
    }
    changed_ = true;
    if (is_number() && c == '.') return type_point();
    char ch = static_cast<char>(c);
    if (p == '!' || p == 'Y') ch = upper(c);
    if (fields_.insert_mode()) {
      const std::size_t end = run_end(pos_);
      for (std::size_t k = end - 1; k > pos_; --k) buf_[k] = buf_[k - 1];
    }
    buf_[pos_] = ch;
    pos_ = next_from(pos_ + 1);
    return pos_ >= buf_.size() ? Leave::kForward : Leave::kNone;
  }

  // "." in a number field: the buffer is read as a number and written again with
  // the picture; the cursor goes to the first place after the picture's point.
  Leave type_point() {
    std::string digits;
    for (std::size_t i = 0; i < buf_.size(); ++i)
      if (is_placeholder(i) || field_->picture[i] == '.') digits += buf_[i];
    const double value = text_to_number(digits);
    const auto sign = digits.find_first_not_of(' ');
    const bool minus = sign != std::string::npos && digits[sign] == '-';
    std::string text = number_with_picture(value, field_->picture);
    text.resize(buf_.size(), ' ');
    if (minus && text.find('-') == std::string::npos) {
      // Keep a leading "-" typed before the point, in front of the first digit.
      const auto digit = text.find_first_not_of(' ');
      if (digit != std::string::npos && digit > 0 && is_placeholder(digit - 1))
        text[digit - 1] = '-';
    }
    buf_ = text;
    const auto point = field_->picture.find('.');
    pos_ = point == std::string::npos ? buf_.size() : next_from(point + 1);
    show_enhanced();
    return pos_ >= buf_.size() ? Leave::kForward : Leave::kNone;
  }

  bool is_word_char(std::size_t i) const { return i < buf_.size() && buf_[i] != ' '; }

  // Handles one key; acted_ tells whether it did anything (a refused character or
  // a key outside the table is ignored, as if it had not been typed).
  Leave handle(int key, bool first_key) {
    acted_ = false;
    if (key >= 32 && key <= 255) return type(key, first_key);
    acted_ = true;
    if (const auto how = leaving_by(key)) return *how;
    acted_ = moved_by(key) || edited_by(key);
    return Leave::kNone;
  }

  // How a key of the table leaves the field; nothing for the other keys.
  static std::optional<Leave> leaving_by(int key) {
    switch (key) {
      case key::kEnter:
        return Leave::kForward;
      case key::kEscape:
        return Leave::kEscape;
      case key::kCtrlU:
        return Leave::kUndo;
      case key::kUp:
        return Leave::kPrevious;
      case key::kDown:
      case key::kCtrlJ:
        return Leave::kNext;
      case key::kCtrlHome:
        return Leave::kFirst;
      case key::kPgUp:
      case key::kPgDn:
      case key::kCtrlEnd:  // also Ctrl+W, which sends the same code
        return Leave::kEnd;
      default:
        return std::nullopt;
    }
  }

  // Moves the cursor for a cursor key; false for the other keys.
  bool moved_by(int key) {
    switch (key) {
      case key::kLeft: {
        const std::size_t p = previous_before(pos_);
        if (p != std::string::npos) pos_ = p;
        return true;
      }
      case key::kRight: {
        const std::size_t n = next_from(pos_ + 1);
        if (n < buf_.size()) pos_ = n;
        return true;
      }
      case key::kHome:
        pos_ = first();
        return true;
      case key::kEnd:
        pos_ = std::min(next_from(after_last_character()), last());
        return true;
      case key::kCtrlLeft:
        pos_ = std::min(next_from(word_start_before(pos_)), last());
        return true;
      case key::kCtrlRight:
        pos_ = std::min(next_from(next_word_start(pos_)), last());
        return true;
      default:
        return false;
    }
  }

  // Changes the buffer or the insert mode for an editing key; false for the
  // other keys.
  bool edited_by(int key) {
    switch (key) {
      case key::kBackspace: {
        const std::size_t p = previous_before(pos_);
        if (p == std::string::npos) return true;
        pos_ = p;
        delete_at(pos_);
        return true;
      }
      case key::kDelete:
        delete_at(pos_);
        return true;
      case key::kCtrlT:
        delete_word_right();
        return true;
      case key::kCtrlY:
        for (std::size_t i = pos_; i < buf_.size(); ++i)
          if (is_placeholder(i)) buf_[i] = ' ';
        changed_ = true;
        return true;
      case key::kInsert:
        fields_.toggle_insert_mode();
        write_indicator();
        return true;
      default:
        return false;
    }
  }

  // The position after the last non-blank placeholder (0 when all are blank).
  std::size_t after_last_character() const {
    std::size_t after = 0;
    for (std::size_t i = 0; i < buf_.size(); ++i)
      if (is_placeholder(i) && buf_[i] != ' ') after = i + 1;
    return after;
  }
  // The start of the word before p, blanks before p passed over first.
  std::size_t word_start_before(std::size_t p) const {
    while (p > 0 && !is_word_char(p - 1)) --p;
    while (p > 0 && is_word_char(p - 1)) --p;
    return p;
  }
  // The start of the word after the one at p, blanks passed over.
  std::size_t next_word_start(std::size_t p) const {
    while (p < buf_.size() && is_word_char(p)) ++p;
    while (p < buf_.size() && !is_word_char(p)) ++p;
    return p;
  }
  // Deletes the word at the cursor and the blanks after it, within its run.
  void delete_word_right() {
    const std::size_t end = run_end(pos_);
    std::size_t n = 0;
    for (std::size_t i = pos_; i < end && buf_[i] != ' '; ++i) ++n;
    for (std::size_t i = pos_ + n; i < end && buf_[i] == ' '; ++i) ++n;
    for (std::size_t k = 0; k < n; ++k) delete_at(pos_);
  }

  // One visit of a field, from entering it to leaving it.
  Leave visit(Field& field) {
    for (;;) {
      field_ = &field;
      entry_ =
          std::visit([](auto* v) -> std::variant<double, std::string> { return *v; }, field.var);
      buf_ = EntryFields::field_text(field);
      changed_ = false;
      write_indicator();
      pos_ = first();
      show_enhanced();

      Leave how = Leave::kNone;
      bool first_key = true;
      while (how == Leave::kNone) {
        place_cursor();
        const int key = type_ahead_.INKEY(0);
        how = handle(key, first_key);
        if (acted_) first_key = false;
        if (how == Leave::kNone) show_enhanced();
      }

      if (changed_) assign_from_buffer();
      fields_.show_field(field);
      switch (how) {
        case Leave::kEscape:
          return_to_entry_value();
          return how;
        case Leave::kUndo:
          return_to_entry_value();
          continue;
        default:
          if (field.valid && !field.valid()) continue;
          return how;
      }
    }
  }

  EntryFields& fields_;
  Screen& screen_;
  TypeAhead& type_ahead_;
  Field* field_ = nullptr;
  std::variant<double, std::string> entry_;
  std::string buf_;
  std::size_t pos_ = 0;
  bool changed_ = false;
  bool acted_ = false;
};

void EntryFields::edit_fields() {
  FieldEditor(*this, screen_, type_ahead_).run();
}

}  // namespace ira::console
