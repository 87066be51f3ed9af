// A job's pages added to a document as an incremental update, using the fonts and
// resources the document already holds where the job's are the same.
#include "platform/printers/pdf/pdf_update.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/printers/pdf/object_frames.h"

namespace ira::platform::printers::pdf {

namespace {

// How many objects of their own one comparison looks at before it gives up: a
// font of this printer and its descriptor, file and map are a handful.
constexpr int kCompareBudget = 64;
// How deep the old page tree is followed down to its last page.
constexpr int kTreeDepth = 32;

std::string reference(QPDFObjGen og) {
  return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R";
}

// Whether two objects, of two documents or of one, are the same to the byte: the
// same kinds, keys, values and raw stream data, a reference the same as another
// when what they refer to is. A stream's /Length is left to its data, since a
// length written in place and one written as an object of its own are alike.
class Sameness {
 public:
  bool operator()(QPDFObjectHandle a, QPDFObjectHandle b) {
    budget_ = kCompareBudget;
    assumed_.clear();
    return same(a, b);
  }

 private:
  bool same(QPDFObjectHandle a, QPDFObjectHandle b) {
    if (a.isIndirect() != b.isIndirect()) return false;
    if (a.isIndirect()) {
      // A pair met again is assumed the same: the rest of the walk decides.
      if (!assumed_.insert({a.getObjGen(), b.getObjGen()}).second) return true;
      if (--budget_ < 0) return false;
    }
    if (a.getTypeCode() != b.getTypeCode()) return false;
    if (a.isStream()) {
      if (!same_dictionary(a.getDict(), b.getDict(), "/Length")) return false;
      const std::shared_ptr<Buffer> x = a.getRawStreamData();
      const std::shared_ptr<Buffer> y = b.getRawStreamData();
      return x->getSize() == y->getSize() &&
             std::memcmp(x->getBuffer(), y->getBuffer(), x->getSize()) == 0;
    }
    if (a.isArray()) {
      const int n = a.getArrayNItems();
      if (n != b.getArrayNItems()) return false;
      for (int i = 0; i < n; ++i)
        if (!same(a.getArrayItem(i), b.getArrayItem(i))) return false;
      return true;
    }
    if (a.isDictionary()) return same_dictionary(a, b, "");
    return a.unparseResolved() == b.unparseResolved();
  }

  bool same_dictionary(QPDFObjectHandle a, QPDFObjectHandle b, const std::string& skipped) {
    std::set<std::string> keys = a.getKeys();
    if (keys != b.getKeys()) return false;
    for (const std::string& key : keys)
      if (key != skipped && !same(a.getKey(key), b.getKey(key))) return false;
    return true;
  }

  int budget_ = 0;
  std::set<std::pair<QPDFObjGen, QPDFObjGen>> assumed_;
};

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

// Where each object of the job goes in the document: written anew past the old
// objects, or one the document or the job already has.
class Placement {
 public:
  Placement(QPDF& job, int first) : job_(job), first_(first) {}

  // The job's object `og` is the document's object `old`.
  void in_document(QPDFObjGen og, QPDFObjGen old) { target_[og] = old; }

  // Shares `h` (a resource dictionary or font of a job's page) with the first of
  // the document's `candidates` or of the job's own written ones that is the same;
  // true when it found one. Otherwise `h` becomes a candidate for later pages.
  bool share(QPDFObjectHandle h, const std::vector<QPDFObjectHandle>& candidates) {
    if (!h.isIndirect() || target_.count(h.getObjGen()) || alias_.count(h.getObjGen())) return true;
    for (const QPDFObjectHandle& old : candidates) {
      if (same_(h, old)) {
        target_[h.getObjGen()] = old.getObjGen();
        return true;
      }
    }
    for (const QPDFObjectHandle& own : own_) {
      if (own.getObjGen() == h.getObjGen() || same_(h, own)) {
        if (own.getObjGen() != h.getObjGen()) alias_[h.getObjGen()] = own.getObjGen();
        return true;
      }
    }
    own_.push_back(h);
    return false;
  }

  // Shares the page's resource dictionary, or else the fonts in it, as above.
  void share_resources(QPDFObjectHandle page, const std::vector<QPDFObjectHandle>& candidates) {
    QPDFObjectHandle resources = page.getKey("/Resources");
    if (share(resources, candidates) || !resources.isDictionary()) return;
    QPDFObjectHandle fonts = resources.getKey("/Font");
    if (!fonts.isDictionary()) return;
    for (const std::string& key : fonts.getKeys()) share(fonts.getKey(key), candidates);
  }

  // Numbers every object `h` refers to that the document does not have yet.
  void collect(QPDFObjectHandle h) {
    if (h.isIndirect()) {
      QPDFObjGen og = h.getObjGen();
      if (const auto a = alias_.find(og); a != alias_.end()) {
        og = a->second;
        h = job_.getObjectByObjGen(og);
      }
      if (target_.count(og)) return;
      target_[og] = QPDFObjGen(first_ + static_cast<int>(written_.size()), 0);
      written_.push_back(h);
    }
    if (h.isStream()) {
      QPDFObjectHandle dict = h.getDict();
      for (const std::string& key : dict.getKeys())
        if (key != "/Length") collect(dict.getKey(key));
    } else if (h.isArray()) {
      for (QPDFObjectHandle item : h.getArrayAsVector()) collect(item);
    } else if (h.isDictionary()) {
      for (const std::string& key : h.getKeys()) collect(h.getKey(key));
    }
  }

  const std::vector<QPDFObjectHandle>& written() const { return written_; }

  // The object's value: references to where their objects are now.
  void value(QPDFObjectHandle h, std::string& out, bool top = false) const {
    if (!top && h.isIndirect()) {
      out += reference(target_of(h.getObjGen()));
    } else if (h.isArray()) {
      out += "[";
      for (QPDFObjectHandle item : h.getArrayAsVector()) {
        value(item, out);
        out += " ";
      }
      out += "]";
    } else if (h.isDictionary()) {
      dictionary(h, out, {});
    } else {
      out += h.unparseResolved();
    }
  }

  // A written object whole, stream data included, its /Length in place.
  void object(QPDFObjectHandle h, std::string& out) const {
    out += std::to_string(target_of(h.getObjGen()).getObj()) + " 0 obj\n";
    if (h.isStream()) {
      const std::shared_ptr<Buffer> data = h.getRawStreamData();
      dictionary(h.getDict(), out, std::to_string(data->getSize()));
      out += "\nstream\n";
      out.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
      out += "\nendstream";
    } else {
      value(h, out, true);
    }
    out += "\nendobj\n";
  }

 private:
  QPDFObjGen target_of(QPDFObjGen og) const {
    if (const auto a = alias_.find(og); a != alias_.end()) og = a->second;
    return target_.at(og);
  }

  // A dictionary, `length` (when not empty) in place of its /Length.
  void dictionary(QPDFObjectHandle h, std::string& out, const std::string& length) const {
    out += "<<";
    for (const std::string& key : h.getKeys()) {
      out += QPDFObjectHandle::newName(key).unparse() + " ";
      if (key == "/Length" && !length.empty())
        out += length;
      else
        value(h.getKey(key), out);
      out += " ";
    }
    out += ">>";
  }

  QPDF& job_;
  int first_;
  Sameness same_;
  std::map<QPDFObjGen, QPDFObjGen> target_;  // where a job object is in the document
  std::map<QPDFObjGen, QPDFObjGen> alias_;   // a job object the same as an earlier one
  std::vector<QPDFObjectHandle> own_;        // the job's shareable objects written anew
  std::vector<QPDFObjectHandle> written_;    // in the order of their new numbers
};

// Where the last cross-reference section of the document starts, from its end.
long long last_xref_offset(const std::string& document) {
  const std::size_t at = document.rfind("startxref");
  if (at == std::string::npos) throw std::runtime_error("no startxref");
  return std::stoll(document.substr(at + 9, 32));
}

// A document of version `version` with an empty page tree: what the first job's
// pages are added to.
std::string empty_document(const std::string& version) {
  std::string document = "%PDF-" + version + "\n%\xB5\xED\xAE\xFB\n";
  std::vector<std::size_t> offsets;
  for (const char* object : {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                             "2 0 obj\n<< /Type /Pages /Kids [ ] /Count 0 >>\nendobj\n"}) {
    offsets.push_back(document.size());
    document += object;
  }
  const std::size_t xref = document.size();
  document += "xref\n0 3\n0000000000 65535 f \n";
  char entry[32];
  for (const std::size_t offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    document += entry;
  }
  document +=
      "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return document;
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
// object out of its frame). `bytes` are the document's; with `framed` their
// objects' frames are known good and not checked again.
QPDFObjectHandle page_tree_of(QPDF& document, std::string_view bytes, bool framed) {
  QPDFObjectHandle tree = document.getTrailer().getKey("/Root").getKey("/Pages");
  if (!tree.isIndirect() || !tree.isDictionary() || !tree.getKey("/Kids").isArray() ||
      !tree.getKey("/Count").isInteger() || !document.getTrailer().getKey("/Size").isInteger())
    throw std::runtime_error("no page tree");
  // Objects are parsed only as far as the pages need; every object's frame is
  // checked from the bytes, so that a document a reader takes only with warnings,
  // such as a stream whose /Length is wrong, is refused.
  if (!framed && !objects_framed(bytes, placed_objects(document)))
    throw std::runtime_error("an object out of its frame");
  if (document.isEncrypted() || document.anyWarnings())
    throw std::runtime_error("not a document to add pages to");
  return tree;
}

}  // namespace

bool can_take_pages(std::string_view bytes) {
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.setAttemptRecovery(false);
    document.processMemoryFile("document", bytes.data(), bytes.size());
    page_tree_of(document, bytes, false);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // the reader's limit, not the document's fault
  } catch (...) {
    return false;
  }
}

std::string first_document(std::string_view job) {
  // The version from the job's header, "%PDF-1.5".
  const std::string_view header = job.substr(0, job.find_first_of("\r\n"));
  const std::string version =
      header.starts_with("%PDF-") ? std::string(header.substr(5, 8)) : std::string("1.5");
  return with_pages_added(empty_document(version), job, true);
}

std::string with_pages_added(const std::string& old, std::string_view job, bool framed) {
  QPDF pages;
  pages.setSuppressWarnings(true);
  pages.processMemoryFile("job", job.data(), job.size());

  QPDF document;
  document.setSuppressWarnings(true);
  document.setAttemptRecovery(false);
  document.processMemoryFile("document", old.data(), old.size());
  QPDFObjectHandle tree = page_tree_of(document, old, framed);
  QPDFObjectHandle trailer = document.getTrailer();
  QPDFObjectHandle root = trailer.getKey("/Root");
  const int first = static_cast<int>(trailer.getKey("/Size").getIntValue());

  // What the document's last page uses, which the job's pages may share; nothing
  // when it cannot be read.
  std::vector<QPDFObjectHandle> candidates;
  try {
    candidates = resources_of(last_page(tree));
  } catch (const std::exception&) {
    candidates.clear();
  }

  // The job's pages but the glyph page, their page tree being the old one's root.
  QPDFObjectHandle job_tree = pages.getTrailer().getKey("/Root").getKey("/Pages");
  std::vector<QPDFObjectHandle> job_pages = job_tree.getKey("/Kids").getArrayAsVector();
  if (!job_pages.empty()) job_pages.erase(job_pages.begin());
  Placement placement(pages, first);
  placement.in_document(job_tree.getObjGen(), tree.getObjGen());
  for (QPDFObjectHandle page : job_pages) placement.share_resources(page, candidates);
  for (QPDFObjectHandle page : job_pages) placement.collect(page);
  // A first document takes the job's information dictionary.
  QPDFObjectHandle info = trailer.getKey("/Info");
  const bool own_info = info.isNull() && pages.getTrailer().hasKey("/Info");
  if (own_info) {
    info = pages.getTrailer().getKey("/Info");
    placement.collect(info);
  }

  std::string update = old.ends_with('\n') ? "" : "\n";
  // Where the next byte of the update will be in the new document.
  const auto offset_now = [&old, &update] {
    return static_cast<long long>(old.size()) + static_cast<long long>(update.size());
  };
  std::vector<long long> offsets;
  for (QPDFObjectHandle h : placement.written()) {
    offsets.push_back(offset_now());
    placement.object(h, update);
  }
  // The page tree's root again, with the job's pages after the old ones.
  const long long tree_offset = offset_now();
  update +=
      std::to_string(tree.getObjectID()) + " " + std::to_string(tree.getGeneration()) + " obj\n<<";
  for (const std::string& key : tree.getKeys()) {
    if (key == "/Kids" || key == "/Count") continue;
    update += QPDFObjectHandle::newName(key).unparse() + " " + tree.getKey(key).unparse() + " ";
  }
  update += "/Kids [";
  for (QPDFObjectHandle kid : tree.getKey("/Kids").getArrayAsVector())
    update += kid.unparse() + " ";
  for (QPDFObjectHandle kid : job_pages) placement.value(kid, update), update += " ";
  update += "] /Count " +
            std::to_string(tree.getKey("/Count").getIntValue() +
                           static_cast<long long>(job_pages.size())) +
            " >>\nendobj\n";

  const std::size_t count = placement.written().size();
  const long long xref_offset = offset_now();
  char entry[32];
  update += "xref\n" + std::to_string(tree.getObjectID()) + " 1\n";
  std::snprintf(entry, sizeof entry, "%010lld %05d n \n", tree_offset, tree.getGeneration());
  update += entry;
  update += std::to_string(first) + " " + std::to_string(count) + "\n";
  for (const long long offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
    update += entry;
  }
  update += "trailer\n<< /Size " + std::to_string(first + static_cast<int>(count)) + " /Root " +
            root.unparse() + " /Prev " + std::to_string(last_xref_offset(old));
  if (!info.isNull()) {
    update += " /Info ";
    if (own_info)
      placement.value(info, update);
    else
      update += info.unparse();
  }
  if (trailer.hasKey("/ID")) update += " /ID " + trailer.getKey("/ID").unparse();
  update += " >>\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";
  return old + update;
}

}  // namespace ira::platform::printers::pdf
