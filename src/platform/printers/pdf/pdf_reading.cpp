// A document read with qpdf as far as adding pages to it takes: its
// cross-reference sections, trailer, page tree's root and what its last page uses.
#include "platform/printers/pdf/pdf_reading.h"

#include <qpdf/QPDF.hh>

#include <map>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/object_frames.h"
#include "platform/printers/pdf/pdf_tray.h"

namespace ira::platform::printers::pdf {

namespace {

// How deep the page tree is followed down to its last page.
constexpr int kTreeDepth = 32;
// The largest object number a document may hold.
constexpr long long kLargestObjectNumber = 8'388'607;

// Where the last cross-reference section of the document starts, from its end.
long long last_xref_offset(std::string_view document) {
  const std::size_t at = document.rfind("startxref");
  if (at == std::string_view::npos) throw std::runtime_error("no startxref");
  return std::stoll(std::string(document.substr(at + 9, 32)));
}

// The last page of the page tree at `node`, or null.
QPDFObjectHandle last_page(QPDFObjectHandle node) {
  for (int depth = 0; depth < kTreeDepth && node.isDictionary(); ++depth) {
    if (!node.getKey("/Type").isNameAndEquals("/Pages")) return node;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray() || kids.getArrayNItems() == 0) break;
    node = kids.getArrayItem(kids.getArrayNItems() - 1);
  }
  return QPDFObjectHandle::newNull();
}

// The resource dictionary of a page and the fonts in it, where they are objects of
// their own: what a new page may share.
std::vector<QPDFObjectHandle> resources_of(QPDFObjectHandle page) {
  std::vector<QPDFObjectHandle> found;
  if (!page.isDictionary()) return found;
  QPDFObjectHandle resources = page.getKey("/Resources");
  if (resources.isIndirect() && resources.isDictionary()) found.push_back(resources);
  if (!resources.isDictionary()) return found;
  QPDFObjectHandle fonts = resources.getKey("/Font");
  if (!fonts.isDictionary()) return found;
  for (const std::string& key : fonts.getKeys()) {
    QPDFObjectHandle font = fonts.getKey(key);
    if (font.isIndirect() && font.isDictionary()) found.push_back(font);
  }
  return found;
}

// The objects the document's cross-reference sections place in its file.
std::vector<PlacedObject> placed_objects(QPDF& document) {
  std::vector<PlacedObject> placed;
  for (const auto& [og, entry] : document.getXRefTable())
    if (entry.getType() == 1) placed.push_back({og.getObj(), og.getGen(), entry.getOffset()});
  return placed;
}

// The document's page tree, which the pages are added to; throws when pages
// cannot be added to it (encrypted, read only with warnings, no page tree, an
// object out of its frame). `bytes` are the document's, its objects `placed`.
QPDFObjectHandle page_tree_of(QPDF& document, std::string_view bytes,
                              const std::vector<PlacedObject>& placed) {
  QPDFObjectHandle tree = document.getTrailer().getKey("/Root").getKey("/Pages");
  if (!tree.isIndirect() || !tree.isDictionary() || !tree.getKey("/Kids").isArray() ||
      !tree.getKey("/Count").isInteger() || !document.getTrailer().getKey("/Size").isInteger())
    throw std::runtime_error("no page tree");
  // Objects are parsed only as far as the pages need; every object's frame is
  // checked from the bytes, so that a document a reader takes only with warnings,
  // such as a stream whose /Length is wrong, is refused.
  if (!objects_framed(bytes, placed)) throw std::runtime_error("an object out of its frame");
  if (document.isEncrypted() || document.anyWarnings())
    throw std::runtime_error("not a document to add pages to");
  return tree;
}

// The tail of the document `bytes`, read with qpdf; throws as page_tree_of.
DocumentTail read_tail(std::string_view bytes) {
  QPDF document;
  document.setSuppressWarnings(true);
  document.setAttemptRecovery(false);
  document.processMemoryFile("document", bytes.data(), bytes.size());
  const std::vector<PlacedObject> placed = placed_objects(document);
  QPDFObjectHandle tree = page_tree_of(document, bytes, placed);
  QPDFObjectHandle trailer = document.getTrailer();
  DocumentTail tail;
  tail.size = trailer.getKey("/Size").getIntValue();
  if (tail.size <= 0 || tail.size > kLargestObjectNumber) throw std::runtime_error("no /Size");
  tail.root = trailer.getKey("/Root").unparse();
  if (QPDFObjectHandle info = trailer.getKey("/Info"); !info.isNull()) tail.info = info.unparse();
  if (trailer.hasKey("/ID")) tail.id = trailer.getKey("/ID").unparse();
  tail.xref = last_xref_offset(bytes);
  tail.tree_id = tree.getObjectID();
  tail.tree_generation = tree.getGeneration();
  for (const std::string& key : tree.getKeys()) {
    if (key == "/Kids" || key == "/Count") continue;
    tail.tree_entries +=
        QPDFObjectHandle::newName(key).unparse() + " " + tree.getKey(key).unparse() + " ";
  }
  for (QPDFObjectHandle kid : tree.getKey("/Kids").getArrayAsVector())
    tail.kids += kid.unparse() + " ";
  tail.count = tree.getKey("/Count").getIntValue();
  // What the last page uses, which the job's pages may share, in the forms the
  // job's are compared by; nothing when it cannot be read.
  try {
    std::map<std::pair<int, int>, long long> offsets;
    for (const PlacedObject& object : placed)
      offsets[{object.id, object.generation}] = object.offset;
    for (QPDFObjectHandle h : resources_of(last_page(tree))) {
      std::string form = form_in(bytes, offsets, h.getObjectID(), h.getGeneration());
      if (!form.empty() && tail.shared.size() < kLargestShared)
        tail.shared.push_back({h.getObjectID(), h.getGeneration(), std::move(form)});
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    tail.shared.clear();
  }
  if (document.anyWarnings()) throw std::runtime_error("not a document to add pages to");
  return tail;
}

}  // namespace

bool can_take_pages(std::string_view bytes, DocumentTail* tail) {
  try {
    DocumentTail found = read_tail(bytes);
    if (tail != nullptr) *tail = std::move(found);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // the reader's limit, not the document's fault
  } catch (...) {
    return false;
  }
}

std::string document_problem(const std::string& path, DocumentTail* tail) {
  DocumentBytes document;
  if (std::string problem = read_document_file(path, document); !problem.empty()) return problem;
  if (!document.exists) return {};
  try {
    if (!can_take_pages(document.bytes, tail)) return not_a_document_problem(path);
  } catch (const std::bad_alloc&) {
    return too_big_to_read_problem(path);
  }
  if (tail != nullptr) tail->stamp = document.stamp;
  return {};
}

}  // namespace ira::platform::printers::pdf
