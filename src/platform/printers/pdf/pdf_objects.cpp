// A PDF file's objects parsed from their bytes: values, references and streams.
#include "platform/printers/pdf/pdf_objects.h"

#include <cstdint>
#include <set>
#include <utility>

#include "platform/printers/pdf/pdf_lexis.h"

namespace ira::platform::printers::pdf {

namespace {

// The same value parse_value() promises its callers on failure, so a failed position passes out
// unchanged.
constexpr std::size_t kNowhere = std::string_view::npos;
// How deep arrays and dictionaries may nest inside one object.
constexpr int kDepth = 256;
// The most cross-reference sections a file's /Prev chain is followed through.
constexpr int kSections = 4096;

// A recursive descent over borrowed bytes: each method takes a position and returns the one after
// what it read, so nothing is kept between calls. The texts it hands out are views into those
// bytes, which must outlive every parsed value.
class Parser {
 public:
  explicit Parser(std::string_view bytes) : bytes_(bytes) {}

  std::size_t value(std::size_t at, PdfValue& out, int depth) const {
    // Each nested array or dictionary costs a level of recursion, so a file of endless "[" is
    // refused here before it exhausts the stack.
    if (depth > kDepth) return kNowhere;
    at = skip_pdf_space(bytes_, at);
    if (at >= bytes_.size()) return kNowhere;
    const char c = bytes_[at];
    // Tested before the strings, because a hexadecimal string also begins with "<".
    if (c == '<' && at + 1 < bytes_.size() && bytes_[at + 1] == '<') {
      out.kind = PdfValue::Kind::kDictionary;
      return items(at + 2, ">>", out, depth, true);
    }
    if (c == '[') {
      out.kind = PdfValue::Kind::kArray;
      return items(at + 1, "]", out, depth, false);
    }
    if (c == '(' || c == '<') {
      const std::size_t end = c == '(' ? literal_string(at + 1) : hex_string(at + 1);
      if (end == kNowhere) return kNowhere;
      out.kind = PdfValue::Kind::kString;
      out.text = bytes_.substr(at, end - at);
      return end;
    }
    if (c == '/') {
      out.kind = PdfValue::Kind::kName;
      // The slash stays in the text, which is why find() is asked for "/Type" and not "Type": 1 +
      // 4 = 5 bytes.
      out.text = bytes_.substr(at, 1 + pdf_word(bytes_, at + 1).size());
      return at + out.text.size();
    }
    const std::string_view word = pdf_word(bytes_, at);
    // Keywords are no values, so "1 0 obj endobj" fails here instead of giving an object whose
    // value is "endobj".
    if (word.empty() ||
        (!is_pdf_number(word) && word != "true" && word != "false" && word != "null"))
      return kNowhere;
    out.kind = PdfValue::Kind::kWord;
    out.text = word;
    return reference(at + word.size(), out);
  }

 private:
  // A number followed by "GEN R" is a reference.
  std::size_t reference(std::size_t at, PdfValue& out) const {
    // Each mismatch returns the position just after the first number, which leaves the value a
    // plain word. In "[1 2 3]" the look ahead from 1 finds 3 where "R" should be, so 2 and 3 are
    // then read as items of their own.
    const std::optional<long long> id = whole_number(out.text);
    if (!id || *id > INT32_MAX) return at;
    const std::size_t gen_at = skip_pdf_space(bytes_, at);
    const std::string_view gen_word = pdf_word(bytes_, gen_at);
    const std::optional<long long> gen = whole_number(gen_word);
    if (!gen || *gen > INT32_MAX) return at;
    const std::size_t r_at = skip_pdf_space(bytes_, gen_at + gen_word.size());
    if (pdf_word(bytes_, r_at) != "R") return at;
    out.kind = PdfValue::Kind::kReference;
    out.id = static_cast<int>(*id);
    out.generation = static_cast<int>(*gen);
    out.text = bytes_.substr(0, 0);
    return r_at + 1;
  }

  std::size_t items(std::size_t at, std::string_view end, PdfValue& out, int depth,
                    bool keyed) const {
    for (;;) {
      at = skip_pdf_space(bytes_, at);
      // Looking for the end before each item lets an empty "[]" or "<<>>" pass. When the bytes run
      // out no end matches, and value() then fails, which ends the loop.
      if (bytes_.substr(at, end.size()) == end) {
        // A key without a value, as in "<< /A 1 /B >>" with its three items, makes the dictionary
        // malformed. A reference counts as one item, so "<< /Length 5 0 R >>" has two.
        return keyed && out.items.size() % 2 != 0 ? kNowhere : at + end.size();
      }
      PdfValue item;
      at = value(at, item, depth + 1);
      if (at == kNowhere) return kNowhere;
      if (keyed && out.items.size() % 2 == 0 && item.kind != PdfValue::Kind::kName) return kNowhere;
      out.items.push_back(std::move(item));
    }
  }

  std::size_t hex_string(std::size_t at) const { return pdf_hex_string_end(bytes_, at); }
  std::size_t literal_string(std::size_t at) const { return pdf_literal_string_end(bytes_, at); }

  std::string_view bytes_;
};

// Past "ID GEN obj" at `at`; kNowhere when the words there are other.
std::size_t object_header(std::string_view bytes, std::size_t at, int id, int generation) {
  at = skip_pdf_space(bytes, at);
  const std::string_view number = pdf_word(bytes, at);
  // A word that is no number gives an empty optional, which is unequal to every id, so it is
  // refused too.
  if (whole_number(number) != id) return kNowhere;
  at = skip_pdf_space(bytes, at + number.size());
  const std::string_view gen = pdf_word(bytes, at);
  if (whole_number(gen) != generation) return kNowhere;
  at = skip_pdf_space(bytes, at + gen.size());
  return pdf_word(bytes, at) == "obj" ? at + 3 : kNowhere;
}

// Reads one classic cross-reference section at `at` into `offsets` (entries of
// an earlier section already there stay) and its trailer; false when it is not one.
bool read_section(std::string_view bytes, std::size_t at, PdfObjects::Offsets& offsets,
                  PdfValue& trailer) {
  at = skip_pdf_space(bytes, at);
  if (pdf_word(bytes, at) != "xref") return false;
  at += 4;
  for (;;) {
    at = skip_pdf_space(bytes, at);
    const std::string_view first_word = pdf_word(bytes, at);
    if (first_word == "trailer") break;
    const std::optional<long long> first = whole_number(first_word);
    at = skip_pdf_space(bytes, at + first_word.size());
    const std::string_view count_word = pdf_word(bytes, at);
    const std::optional<long long> count = whole_number(count_word);
    // Object numbers run from first to first + count - 1 ("0 6" covers 0 to 5) and are stored as
    // int below.
    if (!first || !count || *first + *count > INT32_MAX) return false;
    at += count_word.size();
    for (long long i = 0; i < *count; ++i) {
      at = skip_pdf_space(bytes, at);
      // An entry is read by fixed columns: ten digits of offset, a space, five of generation, a
      // space and the type at 10 + 1 + 5 + 1 = 17. The line end after these 18 bytes is left to
      // skip_pdf_space().
      if (at + 18 > bytes.size()) return false;
      const std::optional<long long> offset = whole_number(bytes.substr(at, 10));
      const std::optional<long long> gen = whole_number(bytes.substr(at + 11, 5));
      if (!offset || !gen || *gen > INT32_MAX) return false;
      const char type = bytes[at + 17];
      const std::pair<int, int> og{static_cast<int>(*first + i), static_cast<int>(*gen)};
      // of_file() reads the newest section first, so the first place found for an object is its
      // latest one and must not be overwritten.
      if (type == 'n' && !offsets.count(og)) offsets[og] = *offset;
      at += 18;
    }
  }
  return Parser(bytes).value(at + 7, trailer, 0) != kNowhere &&
         trailer.kind == PdfValue::Kind::kDictionary;
}

}  // namespace

// With a repeated key the first one counts. The result points into this value's items and lasts
// only as long as they stay unchanged.
const PdfValue* PdfValue::find(std::string_view key) const {
  if (kind != Kind::kDictionary) return nullptr;
  for (std::size_t i = 0; i + 1 < items.size(); i += 2)
    if (items[i].text == key) return &items[i + 1];
  return nullptr;
}

// Items are appended to `value`, which is not cleared first, so pass a fresh one; after a failure
// it may be partly filled.
std::size_t parse_value(std::string_view bytes, std::size_t at, PdfValue& value) {
  return Parser(bytes).value(at, value, 0);
}

PdfObjects::PdfObjects(std::string_view bytes, Offsets offsets)
    : bytes_(bytes), offsets_(std::move(offsets)) {}

std::optional<PdfObjects> PdfObjects::of_file(std::string_view bytes, PdfValue& trailer) {
  // A file that was appended to can hold several of these, and the last belongs to the newest
  // section.
  const std::size_t startxref = bytes.rfind("startxref");
  if (startxref == std::string_view::npos) return std::nullopt;
  std::optional<long long> at = whole_number(pdf_word(bytes, skip_pdf_space(bytes, startxref + 9)));
  Offsets offsets;
  trailer = {};
  std::set<long long> seen;
  for (int sections = 0; at; ++sections) {
    // An offset seen before means the chain loops; this check comes before the read, so no section
    // is read twice.
    if (sections == kSections || !seen.insert(*at).second ||
        static_cast<unsigned long long>(*at) >= bytes.size())
      return std::nullopt;
    PdfValue section_trailer;
    if (!read_section(bytes, static_cast<std::size_t>(*at), offsets, section_trailer))
      return std::nullopt;
    // Sections go from newest to oldest, so the first trailer read is the file's current one.
    if (sections == 0) trailer = section_trailer;
    const PdfValue* prev = section_trailer.find("/Prev");
    at = prev != nullptr ? whole_number(prev->text) : std::nullopt;
  }
  return PdfObjects(bytes, std::move(offsets));
}

const PdfObject* PdfObjects::object(int id, int generation) const {
  const std::pair<int, int> og{id, generation};
  if (const auto read = read_.find(og); read != read_.end())
    return read->second ? &*read->second : nullptr;
  // The empty slot goes in before parsing, so a failure is remembered and not tried again. It also
  // stops a stream whose /Length refers to itself: the inner call finds the empty slot and returns
  // null. The reference survives that inner call because inserting into a std::map moves no
  // entries.
  std::optional<PdfObject>& slot = read_[og];
  const auto placed = offsets_.find(og);
  if (placed == offsets_.end() || placed->second < 0 ||
      static_cast<unsigned long long>(placed->second) >= bytes_.size())
    return nullptr;
  // The header must carry the wanted numbers, so an offset that leads to another object gives
  // null, not that object.
  std::size_t at = object_header(bytes_, static_cast<std::size_t>(placed->second), id, generation);
  if (at == kNowhere) return nullptr;
  PdfObject object;
  at = parse_value(bytes_, at, object.value);
  if (at == kNowhere) return nullptr;
  at = skip_pdf_space(bytes_, at);
  const std::string_view keyword = pdf_word(bytes_, at);
  if (keyword == "stream") {
    at += keyword.size();
    // Only one line end belongs to the keyword; any further such bytes are already data.
    at += bytes_.substr(at, 2) == "\r\n" ? 2 : bytes_.substr(at, 1) == "\n" ? 1 : 0;
    const PdfValue* length = object.value.find("/Length");
    if (length == nullptr) return nullptr;
    // The length, written in place or as an object of its own (never a stream).
    const PdfValue* size = length;
    if (length->is_reference()) {
      const PdfObject* own = this->object(*length);
      if (own == nullptr || own->stream) return nullptr;
      size = &own->value;
    }
    const std::optional<long long> n = whole_number(size->text);
    // The length is compared with the bytes left, since adding a huge one to `at` could overflow.
    if (size->kind != PdfValue::Kind::kWord || !n ||
        static_cast<unsigned long long>(*n) > bytes_.size() - at)
      return nullptr;
    // The length alone sets the end, so an "endstream" among the data does not cut it short.
    object.stream = bytes_.substr(at, static_cast<std::size_t>(*n));
  } else if (keyword != "endobj") {
    return nullptr;
  }
  slot = std::move(object);
  // Entries are never erased, so the pointer stays good while the map lives. This const method
  // fills `read_`, so threads sharing one PdfObjects need a lock.
  return &*read_[og];
}

// Follows one step only: if the object's value is itself a reference, that reference is returned.
const PdfValue* PdfObjects::resolved(const PdfValue& v) const {
  if (!v.is_reference()) return &v;
  const PdfObject* object = this->object(v);
  return object != nullptr ? &object->value : nullptr;
}

}  // namespace ira::platform::printers::pdf
