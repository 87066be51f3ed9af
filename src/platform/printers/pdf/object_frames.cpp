// The frame of every object of a document, checked from its bytes: where it
// starts, where its value and its stream end. Much cheaper than parsing each
// object into a reader's objects, and it finds what such a parse would warn of.
#include "platform/printers/pdf/object_frames.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/printers/pdf/pdf_lexis.h"

namespace ira::platform::printers::pdf {

namespace {

// How deep arrays and dictionaries may nest inside one object.
constexpr int kDepth = 256;
constexpr std::size_t kNowhere = std::string_view::npos;

// One object's syntax read from the document's bytes.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::size_t skip(std::size_t at) const { return skip_pdf_space(bytes_, at); }
  std::string_view word(std::size_t at) const { return pdf_word(bytes_, at); }

  // Past "ID GEN obj" at `at` (white space before it allowed); kNowhere when
  // the words there are other.
  std::size_t header(std::size_t at, int id, int generation) const {
    at = skip(at);
    const std::string_view number = word(at);
    if (whole_number(number) != id) return kNowhere;
    at = skip(at + number.size());
    const std::string_view gen = word(at);
    if (whole_number(gen) != generation) return kNowhere;
    at = skip(at + gen.size());
    return word(at) == "obj" ? at + 3 : kNowhere;
  }

  // Past the value at `at`; kNowhere when it is not well formed. At the top of
  // the object (depth 0) the words of a dictionary's /Length go to `length`.
  std::size_t value(std::size_t at, int depth, std::string_view* length) const {
    if (depth > kDepth) return kNowhere;
    at = skip(at);
    if (at >= bytes_.size()) return kNowhere;
    const char c = bytes_[at];
    if (c == '<' && at + 1 < bytes_.size() && bytes_[at + 1] == '<')
      return dictionary(at + 2, depth, length);
    if (c == '<') return hex_string(at + 1);
    if (c == '(') return literal_string(at + 1);
    if (c == '[') return array(at + 1, depth);
    if (c == '/') return at + 1 + word(at + 1).size();
    const std::string_view w = word(at);
    if (w == "true" || w == "false" || w == "null") return at + w.size();
    if (!is_pdf_number(w)) return kNowhere;
    return past_reference(at + w.size(), w);
  }

 private:
  // Past "GEN R" after the number `first`, when they follow; else `at`.
  std::size_t past_reference(std::size_t at, std::string_view first) const {
    if (!whole_number(first)) return at;
    const std::size_t gen_at = skip(at);
    const std::string_view gen = word(gen_at);
    if (!whole_number(gen)) return at;
    const std::size_t r_at = skip(gen_at + gen.size());
    return word(r_at) == "R" ? r_at + 1 : at;
  }

  std::size_t dictionary(std::size_t at, int depth, std::string_view* length) const {
    for (;;) {
      at = skip(at);
      if (bytes_.substr(at, 2) == ">>") return at + 2;
      if (at >= bytes_.size() || bytes_[at] != '/') return kNowhere;
      const std::string_view key = word(at + 1);
      const std::size_t value_at = skip(at + 1 + key.size());
      at = value(value_at, depth + 1, nullptr);
      if (at == kNowhere) return kNowhere;
      if (depth == 0 && length != nullptr && key == "Length")
        *length = bytes_.substr(value_at, at - value_at);
    }
  }

  std::size_t array(std::size_t at, int depth) const {
    for (;;) {
      at = skip(at);
      if (at < bytes_.size() && bytes_[at] == ']') return at + 1;
      at = value(at, depth + 1, nullptr);
      if (at == kNowhere) return kNowhere;
    }
  }

  std::size_t hex_string(std::size_t at) const { return pdf_hex_string_end(bytes_, at); }
  std::size_t literal_string(std::size_t at) const { return pdf_literal_string_end(bytes_, at); }

  std::string_view bytes_;
};

// Checks each placed object of one document.
class Frames {
 public:
  Frames(std::string_view bytes, const std::vector<PlacedObject>& placed)
      : bytes_(bytes), reader_(bytes) {
    for (const PlacedObject& object : placed)
      offsets_[{object.id, object.generation}] = object.offset;
  }

  bool framed(const PlacedObject& object) const {
    if (object.offset < 0 || static_cast<unsigned long long>(object.offset) >= bytes_.size())
      return false;
    std::size_t at =
        reader_.header(static_cast<std::size_t>(object.offset), object.id, object.generation);
    if (at == kNowhere) return false;
    std::string_view length;
    at = reader_.value(at, 0, &length);
    if (at == kNowhere) return false;
    at = reader_.skip(at);
    const std::string_view keyword = reader_.word(at);
    if (keyword == "endobj") return true;
    if (keyword != "stream") return false;
    return stream_framed(at + keyword.size(), length);
  }

 private:
  // The stream's data from its keyword's end at `at`, `length` long, then
  // "endstream" and "endobj".
  bool stream_framed(std::size_t at, std::string_view length) const {
    if (bytes_.substr(at, 2) == "\r\n") {
      at += 2;
    } else if (bytes_.substr(at, 1) == "\n") {
      at += 1;
    } else {
      return false;
    }
    const std::optional<long long> size = length_of(length);
    if (!size || static_cast<unsigned long long>(*size) > bytes_.size() - at) return false;
    at = reader_.skip(at + static_cast<std::size_t>(*size));
    if (reader_.word(at) != "endstream") return false;
    at = reader_.skip(at + 9);
    return reader_.word(at) == "endobj";
  }

  // A stream's length from the words of its /Length: a number, or a reference to
  // an object that is one.
  std::optional<long long> length_of(std::string_view words) const {
    const std::size_t end = words.find_first_of(" \t\r\n\f%");
    if (end == std::string_view::npos) return whole_number(words);
    const std::optional<long long> id = whole_number(words.substr(0, end));
    std::size_t at = end;
    while (at < words.size() && is_pdf_space(words[at])) ++at;
    const std::size_t gen_end = words.find_first_of(" \t\r\n\f%", at);
    const std::optional<long long> gen =
        whole_number(words.substr(at, gen_end == std::string_view::npos ? 0 : gen_end - at));
    if (!id || !gen || *id > INT32_MAX || *gen > INT32_MAX) return std::nullopt;
    const auto found = offsets_.find({static_cast<int>(*id), static_cast<int>(*gen)});
    if (found == offsets_.end() || found->second < 0 ||
        static_cast<unsigned long long>(found->second) >= bytes_.size())
      return std::nullopt;
    std::size_t value_at = reader_.header(static_cast<std::size_t>(found->second),
                                          static_cast<int>(*id), static_cast<int>(*gen));
    if (value_at == kNowhere) return std::nullopt;
    value_at = reader_.skip(value_at);
    const std::string_view number = reader_.word(value_at);
    if (reader_.word(reader_.skip(value_at + number.size())) != "endobj") return std::nullopt;
    return whole_number(number);
  }

  std::string_view bytes_;
  Reader reader_;
  std::map<std::pair<int, int>, long long> offsets_;
};

}  // namespace

bool objects_framed(std::string_view document, const std::vector<PlacedObject>& placed) {
  const Frames frames(document, placed);
  for (const PlacedObject& object : placed)
    if (!frames.framed(object)) return false;
  return true;
}

}  // namespace ira::platform::printers::pdf
