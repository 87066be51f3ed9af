#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A PDF file's objects as their syntax has them: values, references and raw
// stream data, nothing decoded. Enough to copy objects from one file into another
// with new numbers, and to compare them.
namespace ira::platform::printers::pdf {

// One value. Words, names and strings keep their bytes as written.
struct PdfValue {
  enum class Kind { kWord, kName, kString, kReference, kArray, kDictionary };
  Kind kind = Kind::kWord;
  std::string_view text;  // a word ("12", "true"), name ("/Type") or string
  int id = 0;             // a reference's object
  int generation = 0;
  std::vector<PdfValue> items;  // an array's items; a dictionary's keys and values in turn

  // A dictionary's value at `key` ("/Type"); null when it has none.
  const PdfValue* find(std::string_view key) const;
  bool is_reference() const { return kind == Kind::kReference; }
};

// An object: its value, and a stream's data when it is one.
struct PdfObject {
  PdfValue value;
  std::optional<std::string_view> stream;
};

// The objects of one file, read where an offset table places them.
class PdfObjects {
 public:
  using Offsets = std::map<std::pair<int, int>, long long>;

  PdfObjects(std::string_view bytes, Offsets offsets);

  // The objects of a file with classic cross-reference sections, as a PDF
  // surface and this printer write it, and its last trailer; none when the
  // sections cannot be read (a section that is not one, a /Prev chain that loops).
  static std::optional<PdfObjects> of_file(std::string_view bytes, PdfValue& trailer);

  // The object `id` `generation`; null when it is not placed or not well formed.
  const PdfObject* object(int id, int generation) const;
  const PdfObject* object(const PdfValue& reference) const {
    return object(reference.id, reference.generation);
  }
  // The value `v`, or the value of the object it refers to.
  const PdfValue* resolved(const PdfValue& v) const;
  // Where the objects are placed.
  const Offsets& offsets() const { return offsets_; }

 private:
  std::string_view bytes_;
  Offsets offsets_;
  mutable std::map<std::pair<int, int>, std::optional<PdfObject>> read_;
};

// Parses the value at `at` of `bytes` into `value`; the position after it, or
// std::string_view::npos when it is not well formed.
std::size_t parse_value(std::string_view bytes, std::size_t at, PdfValue& value);

// `value` written out, each reference as `reference` writes it.
template <typename Reference>
void write_value(const PdfValue& value, std::string& out, const Reference& reference) {
  switch (value.kind) {
    case PdfValue::Kind::kReference:
      reference(value, out);
      break;
    case PdfValue::Kind::kArray:
      out += "[";
      for (const PdfValue& item : value.items) {
        out += " ";
        write_value(item, out, reference);
      }
      out += " ]";
      break;
    case PdfValue::Kind::kDictionary:
      out += "<<";
      for (std::size_t i = 0; i + 1 < value.items.size(); i += 2) {
        out += " ";
        out += value.items[i].text;
        out += " ";
        write_value(value.items[i + 1], out, reference);
      }
      out += " >>";
      break;
    default:
      out += value.text;
  }
}

}  // namespace ira::platform::printers::pdf
