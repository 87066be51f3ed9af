// A document read by its syntax alone: what this printer needs of one it wrote,
// without loading a PDF library.
#include "platform/printers/pdf/own_reading.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/printers/pdf/object_frames.h"
#include "platform/printers/pdf/pdf_lexis.h"
#include "platform/printers/pdf/pdf_objects.h"
#include "platform/printers/pdf/pdf_tray.h"

namespace ira::platform::printers::pdf {

namespace {

// How deep the page tree is followed down to its last page.
constexpr int kTreeDepth = 32;
// How far from the file's end its last "startxref" may stand.
constexpr std::size_t kTailBytes = 1024;

std::string written(const PdfValue& value) {
  std::string out;
  write_value(value, out, [](const PdfValue& r, std::string& o) {
    o += std::to_string(r.id) + " " + std::to_string(r.generation) + " R";
  });
  return out;
}

// The last page of the page tree at `node`; null when there is none.
const PdfValue* last_page(const PdfObjects& objects, const PdfValue* node) {
  for (int depth = 0; depth < kTreeDepth && node != nullptr; ++depth) {
    const PdfValue* type = node->find("/Type");
    if (type == nullptr || type->text != "/Pages") return node;
    const PdfValue* kids = node->find("/Kids");
    if (kids == nullptr || kids->kind != PdfValue::Kind::kArray || kids->items.empty())
      return nullptr;
    node = objects.resolved(kids->items.back());
  }
  return nullptr;
}

// The objects of `page` a new page may share, in their forms.
std::vector<DocumentTail::Shared> shared_of(std::string_view bytes, const PdfObjects& objects,
                                            const PdfValue* page) {
  std::vector<DocumentTail::Shared> shared;
  if (page == nullptr) return shared;
  for (const PdfValue& h : shareable_objects(objects, *page)) {
    std::string form = form_in(bytes, objects.offsets(), h.id, h.generation);
    if (!form.empty() && shared.size() < kLargestShared)
      shared.push_back({h.id, h.generation, std::move(form)});
  }
  return shared;
}

// Where the last cross-reference section starts, from the file's end: "startxref",
// its offset and "%%EOF" closing the file; none when the file does not end so
// (cut short, or with something after its end).
std::optional<long long> last_section(std::string_view bytes) {
  const std::size_t from = bytes.size() > kTailBytes ? bytes.size() - kTailBytes : 0;
  const std::size_t startxref = bytes.rfind("startxref");
  if (startxref == std::string_view::npos || startxref < from) return std::nullopt;
  std::size_t at = skip_pdf_space(bytes, startxref + 9);
  const std::string_view offset = pdf_word(bytes, at);
  // White space only: "%%EOF" reads as a comment to the syntax.
  for (at += offset.size(); at < bytes.size() && is_pdf_space(bytes[at]);) ++at;
  if (bytes.substr(at, 5) != "%%EOF") return std::nullopt;
  for (at += 5; at < bytes.size(); ++at)
    if (!is_pdf_space(bytes[at])) return std::nullopt;
  return whole_number(offset);
}

}  // namespace

bool read_own_tail(std::string_view bytes, DocumentTail& tail) {
  const std::optional<long long> xref = last_section(bytes);
  if (!bytes.starts_with("%PDF-") || !xref) return false;
  PdfValue trailer;
  const std::optional<PdfObjects> objects = PdfObjects::of_file(bytes, trailer);
  // Encrypted, or with objects in streams a hybrid file's readers would see.
  if (!objects || trailer.find("/Encrypt") != nullptr || trailer.find("/XRefStm") != nullptr)
    return false;
  const PdfValue* size = trailer.find("/Size");
  const PdfValue* root = trailer.find("/Root");
  const PdfValue* catalog = root != nullptr ? objects->resolved(*root) : nullptr;
  const PdfValue* tree_ref = catalog != nullptr ? catalog->find("/Pages") : nullptr;
  const PdfValue* tree = tree_ref != nullptr ? objects->resolved(*tree_ref) : nullptr;
  const PdfValue* kids = tree != nullptr ? tree->find("/Kids") : nullptr;
  const PdfValue* count = tree != nullptr ? tree->find("/Count") : nullptr;
  const std::optional<long long> size_n = size != nullptr ? whole_number(size->text) : std::nullopt;
  const std::optional<long long> count_n =
      count != nullptr ? whole_number(count->text) : std::nullopt;
  if (!size_n || *size_n == 0 || tree == nullptr || !root->is_reference() ||
      !tree_ref->is_reference() || kids == nullptr || kids->kind != PdfValue::Kind::kArray ||
      !count_n)
    return false;
  // Every object where the sections place it and whole, as a reader would check
  // it only by parsing each one.
  std::vector<PlacedObject> placed;
  for (const auto& [og, offset] : objects->offsets())
    placed.push_back({og.first, og.second, offset});
  if (!objects_framed(bytes, placed)) return false;

  tail = {};
  tail.size = *size_n;
  tail.root = written(*root);
  if (const PdfValue* info = trailer.find("/Info")) tail.info = written(*info);
  if (const PdfValue* id = trailer.find("/ID")) tail.id = written(*id);
  tail.xref = *xref;
  tail.tree_id = tree_ref->id;
  tail.tree_generation = tree_ref->generation;
  for (std::size_t i = 0; i + 1 < tree->items.size(); i += 2) {
    const std::string_view key = tree->items[i].text;
    if (key == "/Kids" || key == "/Count") continue;
    tail.tree_entries += std::string(key) + " " + written(tree->items[i + 1]) + " ";
  }
  for (const PdfValue& kid : kids->items) tail.kids += written(kid) + " ";
  tail.count = *count_n;
  tail.shared = shared_of(bytes, *objects, last_page(*objects, tree));
  return true;
}

bool own_document_problem(const std::string& path, DocumentTail& tail, std::string& problem) {
  DocumentBytes document;
  problem = read_document_file(path, document);
  if (!problem.empty() || !document.exists) return true;
  if (!read_own_tail(document.bytes, tail)) return false;
  tail.stamp = document.stamp;
  return true;
}

}  // namespace ira::platform::printers::pdf
