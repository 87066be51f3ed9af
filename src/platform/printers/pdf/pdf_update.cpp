// A job's pages added to a document as an incremental update, using the fonts and
// resources the document already holds where the job's are the same.
#include "platform/printers/pdf/pdf_update.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/printers/pdf/object_frames.h"

namespace ira::platform::printers::pdf {

namespace {

// How many objects of their own a form takes in before it gives up: a font of
// this printer and its descriptor, file and map are a handful.
constexpr std::size_t kCompareBudget = 64;
// The largest form kept: this printer's font is some 10 kB.
constexpr std::size_t kLargestForm = 1 << 20;
// How many objects of the last page a tail keeps for later pages to share.
constexpr std::size_t kLargestShared = 16;
// The largest object number and generation a document may hold.
constexpr long long kLargestObjectNumber = 8'388'607;
constexpr long long kLargestGeneration = 65'535;
// How deep the old page tree is followed down to its last page.
constexpr int kTreeDepth = 32;

std::string reference(QPDFObjGen og) {
  return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R";
}

// The form of an object and of everything it refers to: the same for two
// objects, of two documents or of one, exactly when they are the same to the
// byte (the same kinds, keys, values and raw stream data), each reference written
// as the order in which its object was first met, so that objects numbered
// differently compare. A stream's /Length is left to its data, since a length
// written in place and one written as an object of its own are alike. Empty for
// an object that is not one of its own, that refers to more than kCompareBudget
// objects or whose form is larger than kLargestForm.
class Form {
 public:
  std::string operator()(QPDFObjectHandle h) {
    order_.clear();
    met_.clear();
    out_.clear();
    if (!h.isIndirect()) return {};
    number(h);
    for (std::size_t i = 0; i < met_.size(); ++i) {
      if (met_.size() > kCompareBudget || out_.size() > kLargestForm) return {};
      out_ += "#" + std::to_string(i) + " ";
      body(met_[i]);
      out_ += "\n";
    }
    return out_.size() > kLargestForm ? std::string() : std::move(out_);
  }

 private:
  std::size_t number(QPDFObjectHandle h) {
    const auto [at, added] = order_.emplace(h.getObjGen(), met_.size());
    if (added) met_.push_back(h);
    return at->second;
  }

  void value(QPDFObjectHandle h) {
    if (h.isIndirect()) {
      out_ += "@" + std::to_string(number(h));
    } else {
      body(h);
    }
  }

  void body(QPDFObjectHandle h) {
    if (h.isStream()) {
      dictionary(h.getDict(), "/Length");
      const std::shared_ptr<Buffer> data = h.getRawStreamData();
      out_ += " stream " + std::to_string(data->getSize()) + ":";
      out_.append(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } else if (h.isArray()) {
      out_ += "[";
      for (QPDFObjectHandle item : h.getArrayAsVector()) {
        value(item);
        out_ += " ";
      }
      out_ += "]";
    } else if (h.isDictionary()) {
      dictionary(h, "");
    } else {
      out_ += h.unparse();
    }
  }

  void dictionary(QPDFObjectHandle h, const std::string& skipped) {
    out_ += "<<";
    for (const std::string& key : h.getKeys()) {
      if (key == skipped) continue;
      out_ += QPDFObjectHandle::newName(key).unparse() + " ";
      value(h.getKey(key));
      out_ += " ";
    }
    out_ += ">>";
  }

  std::map<QPDFObjGen, std::size_t> order_;
  std::vector<QPDFObjectHandle> met_;  // in the order they were met
  std::string out_;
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
  bool share(QPDFObjectHandle h, const std::vector<DocumentTail::Shared>& candidates) {
    if (!h.isIndirect() || target_.count(h.getObjGen()) || alias_.count(h.getObjGen())) return true;
    const std::string& form = form_of(h);
    if (form.empty()) return false;
    for (const DocumentTail::Shared& old : candidates) {
      if (old.form == form) {
        target_[h.getObjGen()] = QPDFObjGen(old.id, old.generation);
        return true;
      }
    }
    for (const QPDFObjGen own : own_) {
      if (own == h.getObjGen() || forms_.at(own) == form) {
        if (own != h.getObjGen()) alias_[h.getObjGen()] = own;
        return true;
      }
    }
    own_.push_back(h.getObjGen());
    return false;
  }

  // What `page` uses that a later page may share, where it is in the document now.
  std::vector<DocumentTail::Shared> shared_of(QPDFObjectHandle page) {
    std::vector<DocumentTail::Shared> shared;
    for (const QPDFObjectHandle& h : resources_of(page)) {
      QPDFObjGen og = h.getObjGen();
      if (const auto a = alias_.find(og); a != alias_.end()) og = a->second;
      const auto placed = target_.find(og);
      const std::string& form = form_of(h);
      if (placed == target_.end() || form.empty() || shared.size() == kLargestShared) continue;
      shared.push_back({placed->second.getObj(), placed->second.getGen(), form});
    }
    return shared;
  }

  // Shares the page's resource dictionary, or else the fonts in it, as above.
  void share_resources(QPDFObjectHandle page, const std::vector<DocumentTail::Shared>& candidates) {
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
  // The form of the job's object `h`, made once.
  const std::string& form_of(QPDFObjectHandle h) {
    auto found = forms_.find(h.getObjGen());
    if (found == forms_.end()) found = forms_.emplace(h.getObjGen(), form_(h)).first;
    return found->second;
  }

  Form form_;
  std::map<QPDFObjGen, std::string> forms_;
  std::map<QPDFObjGen, QPDFObjGen> target_;  // where a job object is in the document
  std::map<QPDFObjGen, QPDFObjGen> alias_;   // a job object the same as an earlier one
  std::vector<QPDFObjGen> own_;              // the job's shareable objects written anew
  std::vector<QPDFObjectHandle> written_;    // in the order of their new numbers
};

// Where the last cross-reference section of the document starts, from its end.
long long last_xref_offset(std::string_view document) {
  const std::size_t at = document.rfind("startxref");
  if (at == std::string_view::npos) throw std::runtime_error("no startxref");
  return std::stoll(std::string(document.substr(at + 9, 32)));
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

// The tail of the document `bytes`, read with qpdf; throws as page_tree_of.
DocumentTail read_tail(std::string_view bytes, bool framed) {
  QPDF document;
  document.setSuppressWarnings(true);
  document.setAttemptRecovery(false);
  document.processMemoryFile("document", bytes.data(), bytes.size());
  QPDFObjectHandle tree = page_tree_of(document, bytes, framed);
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
  // What the last page uses, which the job's pages may share; nothing when it
  // cannot be read.
  try {
    Form form;
    for (QPDFObjectHandle h : resources_of(last_page(tree))) {
      std::string made = form(h);
      if (!made.empty() && tail.shared.size() < kLargestShared)
        tail.shared.push_back({h.getObjectID(), h.getGeneration(), std::move(made)});
    }
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    tail.shared.clear();
  }
  if (document.anyWarnings()) throw std::runtime_error("not a document to add pages to");
  return tail;
}

// A tail's fields as bytes: each "NAME LENGTH\n" then its bytes and "\n".
void put_field(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += " " + std::to_string(value.size()) + "\n";
  out += value;
  out += "\n";
}

// Reads the tail's fields back in the order put_field wrote them.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string_view> field(std::string_view name) {
    if (bytes_.substr(0, name.size() + 1) != std::string(name) + " ") return std::nullopt;
    bytes_.remove_prefix(name.size() + 1);
    const std::size_t end = bytes_.find('\n');
    const std::optional<long long> size = number(bytes_.substr(0, end));
    if (end == std::string_view::npos || !size) return std::nullopt;
    bytes_.remove_prefix(end + 1);
    const auto length = static_cast<std::size_t>(*size);
    if (length >= bytes_.size() || bytes_[length] != '\n') return std::nullopt;
    const std::string_view value = bytes_.substr(0, length);
    bytes_.remove_prefix(length + 1);
    return value;
  }

  std::optional<long long> number_field(std::string_view name) {
    const std::optional<std::string_view> value = field(name);
    return value ? number(*value) : std::nullopt;
  }

  bool at_end() const { return bytes_.empty(); }

  static std::optional<long long> number(std::string_view text) {
    long long n = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (error != std::errc() || end != text.data() + text.size() || n < 0) return std::nullopt;
    return n;
  }

 private:
  std::string_view bytes_;
};

constexpr std::string_view kTailHeader = "ira60-tail 1\n";

}  // namespace

std::string tail_bytes(const DocumentTail& tail) {
  std::string out(kTailHeader);
  put_field(out, "size", std::to_string(tail.size));
  put_field(out, "root", tail.root);
  put_field(out, "info", tail.info);
  put_field(out, "id", tail.id);
  put_field(out, "xref", std::to_string(tail.xref));
  put_field(out, "tree", std::to_string(tail.tree_id));
  put_field(out, "generation", std::to_string(tail.tree_generation));
  put_field(out, "entries", tail.tree_entries);
  put_field(out, "kids", tail.kids);
  put_field(out, "count", std::to_string(tail.count));
  put_field(out, "shared", std::to_string(tail.shared.size()));
  for (const DocumentTail::Shared& shared : tail.shared) {
    put_field(out, "id", std::to_string(shared.id));
    put_field(out, "generation", std::to_string(shared.generation));
    put_field(out, "form", shared.form);
  }
  return out;
}

std::optional<DocumentTail> tail_from_bytes(std::string_view bytes) {
  if (!bytes.starts_with(kTailHeader)) return std::nullopt;
  FieldReader in(bytes.substr(kTailHeader.size()));
  DocumentTail tail;
  const auto size = in.number_field("size");
  const auto root = in.field("root");
  const auto info = in.field("info");
  const auto id = in.field("id");
  const auto xref = in.number_field("xref");
  const auto tree = in.number_field("tree");
  const auto generation = in.number_field("generation");
  const auto entries = in.field("entries");
  const auto kids = in.field("kids");
  const auto count = in.number_field("count");
  const auto shared = in.number_field("shared");
  if (!size || !root || !info || !id || !xref || !tree || !generation || !entries || !kids ||
      !count || !shared || *size > kLargestObjectNumber || *tree > kLargestObjectNumber ||
      *generation > kLargestGeneration || *shared > static_cast<long long>(kLargestShared))
    return std::nullopt;
  tail = {*size,
          std::string(*root),
          std::string(*info),
          std::string(*id),
          *xref,
          static_cast<int>(*tree),
          static_cast<int>(*generation),
          std::string(*entries),
          std::string(*kids),
          *count,
          {}};
  for (long long i = 0; i < *shared; ++i) {
    const auto object = in.number_field("id");
    const auto object_generation = in.number_field("generation");
    const auto form = in.field("form");
    if (!object || !object_generation || !form || *object > kLargestObjectNumber ||
        *object_generation > kLargestGeneration)
      return std::nullopt;
    tail.shared.push_back(
        {static_cast<int>(*object), static_cast<int>(*object_generation), std::string(*form)});
  }
  if (!in.at_end()) return std::nullopt;
  return tail;
}

bool can_take_pages(std::string_view bytes, DocumentTail* tail) {
  try {
    DocumentTail found = read_tail(bytes, false);
    if (tail != nullptr) *tail = std::move(found);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // the reader's limit, not the document's fault
  } catch (...) {
    return false;
  }
}

std::string first_document(std::string_view job, DocumentTail* after) {
  // The version from the job's header, "%PDF-1.5".
  const std::string_view header = job.substr(0, job.find_first_of("\r\n"));
  const std::string version =
      header.starts_with("%PDF-") ? std::string(header.substr(5, 8)) : std::string("1.5");
  return with_pages_added(empty_document(version), job, true, nullptr, after);
}

std::string with_pages_added(const std::string& old, std::string_view job, bool framed,
                             const DocumentTail* known, DocumentTail* after) {
  QPDF pages;
  pages.setSuppressWarnings(true);
  pages.processMemoryFile("job", job.data(), job.size());

  const DocumentTail tail = known != nullptr ? *known : read_tail(old, framed);
  const int first = static_cast<int>(tail.size);
  const QPDFObjGen tree(tail.tree_id, tail.tree_generation);

  // The job's pages but the glyph page, their page tree being the old one's root.
  QPDFObjectHandle job_tree = pages.getTrailer().getKey("/Root").getKey("/Pages");
  std::vector<QPDFObjectHandle> job_pages = job_tree.getKey("/Kids").getArrayAsVector();
  if (!job_pages.empty()) job_pages.erase(job_pages.begin());
  Placement placement(pages, first);
  placement.in_document(job_tree.getObjGen(), tree);
  for (QPDFObjectHandle page : job_pages) placement.share_resources(page, tail.shared);
  for (QPDFObjectHandle page : job_pages) placement.collect(page);
  // A first document takes the job's information dictionary.
  QPDFObjectHandle own_info;
  if (tail.info.empty() && pages.getTrailer().hasKey("/Info")) {
    own_info = pages.getTrailer().getKey("/Info");
    placement.collect(own_info);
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
  std::string kids = tail.kids;
  for (QPDFObjectHandle kid : job_pages) placement.value(kid, kids), kids += " ";
  const long long count = tail.count + static_cast<long long>(job_pages.size());
  const long long tree_offset = offset_now();
  update += std::to_string(tree.getObj()) + " " + std::to_string(tree.getGen()) + " obj\n<<" +
            tail.tree_entries + "/Kids [" + kids + "] /Count " + std::to_string(count) +
            " >>\nendobj\n";

  const std::size_t written = placement.written().size();
  const long long xref_offset = offset_now();
  char entry[32];
  update += "xref\n" + std::to_string(tree.getObj()) + " 1\n";
  std::snprintf(entry, sizeof entry, "%010lld %05d n \n", tree_offset, tree.getGen());
  update += entry;
  update += std::to_string(first) + " " + std::to_string(written) + "\n";
  for (const long long offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
    update += entry;
  }
  std::string info = tail.info;
  if (own_info.isInitialized()) placement.value(own_info, info);
  const long long size = first + static_cast<long long>(written);
  update += "trailer\n<< /Size " + std::to_string(size) + " /Root " + tail.root + " /Prev " +
            std::to_string(tail.xref);
  if (!info.empty()) update += " /Info " + info;
  if (!tail.id.empty()) update += " /ID " + tail.id;
  update += " >>\nstartxref\n" + std::to_string(xref_offset) + "\n%%EOF\n";

  if (after != nullptr) {
    *after = tail;
    after->size = size;
    after->info = info;
    after->xref = xref_offset;
    after->kids = std::move(kids);
    after->count = count;
    if (!job_pages.empty()) after->shared = placement.shared_of(job_pages.back());
  }
  return old + update;
}

}  // namespace ira::platform::printers::pdf
