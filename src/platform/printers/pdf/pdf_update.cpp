// A job's pages added to a document as an incremental update, using the fonts and
// resources the document already holds where the job's are the same. The job is
// a PDF surface's own output, read from its bytes; the document is known only by
// its tail, which a reading or the last update found.
#include "platform/printers/pdf/pdf_update.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/printers/pdf/pdf_lexis.h"
#include "platform/printers/pdf/pdf_objects.h"

namespace ira::platform::printers::pdf {

namespace {

using Og = std::pair<int, int>;

// How many objects a form takes in before it gives up: a font of this printer and
// its descriptor, file and map are a handful.
constexpr std::size_t kFormObjects = 64;
// The largest form kept: this printer's font is some 10 kB.
constexpr std::size_t kLargestForm = 1 << 20;
// The largest object number and generation a document may hold.
constexpr long long kLargestObjectNumber = 8'388'607;
constexpr long long kLargestGeneration = 65'535;

bool in_range(long long n, long long largest) {
  return n >= 0 && n <= largest;
}

std::string reference(Og og) {
  return std::to_string(og.first) + " " + std::to_string(og.second) + " R";
}

Og og_of(const PdfValue& reference) {
  return {reference.id, reference.generation};
}

// The form of an object and of everything it refers to among `objects`: the same
// for two objects, of two files or of one, exactly when they are the same to the
// byte (the same kinds, keys, values and raw stream data), each reference written
// as the order in which its object was first met, so that objects numbered
// differently compare, and a dictionary's keys in order, so that their order as
// written does not count. A stream's /Length is left to its data, since a length
// written in place and one written as an object of its own are alike. Empty for
// an object that cannot be read, that refers to more than kFormObjects objects or
// whose form is larger than kLargestForm.
class Form {
 public:
  explicit Form(const PdfObjects& objects) : objects_(objects) {}

  std::string operator()(const PdfValue& start) {
    order_.clear();
    met_.clear();
    out_.clear();
    if (!start.is_reference()) return {};
    number(og_of(start));
    for (std::size_t i = 0; i < met_.size(); ++i) {
      const PdfObject* object = objects_.object(met_[i].first, met_[i].second);
      if (object == nullptr || met_.size() > kFormObjects || out_.size() > kLargestForm) return {};
      out_ += "#" + std::to_string(i) + " ";
      value(object->value, object->stream ? "/Length" : "");
      if (object->stream) {
        out_ += " stream " + std::to_string(object->stream->size()) + ":";
        out_ += *object->stream;
      }
      out_ += "\n";
    }
    return out_.size() > kLargestForm ? std::string() : std::move(out_);
  }

 private:
  std::size_t number(Og og) {
    const auto [at, added] = order_.emplace(og, met_.size());
    if (added) met_.push_back(og);
    return at->second;
  }

  void value(const PdfValue& v, std::string_view skipped = "") {
    switch (v.kind) {
      case PdfValue::Kind::kReference:
        out_ += "@" + std::to_string(number(og_of(v)));
        break;
      case PdfValue::Kind::kArray:
        out_ += "[";
        for (const PdfValue& item : v.items) {
          value(item);
          out_ += " ";
        }
        out_ += "]";
        break;
      case PdfValue::Kind::kDictionary: {
        std::vector<std::size_t> keys;
        for (std::size_t i = 0; i + 1 < v.items.size(); i += 2)
          if (v.items[i].text != skipped) keys.push_back(i);
        std::stable_sort(keys.begin(), keys.end(), [&v](std::size_t a, std::size_t b) {
          return v.items[a].text < v.items[b].text;
        });
        out_ += "<<";
        for (const std::size_t i : keys) {
          out_ += v.items[i].text;
          out_ += " ";
          value(v.items[i + 1]);
          out_ += " ";
        }
        out_ += ">>";
        break;
      }
      default:
        out_ += v.text;
    }
  }

  const PdfObjects& objects_;
  std::map<Og, std::size_t> order_;
  std::vector<Og> met_;  // in the order they were met
  std::string out_;
};

// Where each object of the job goes in the document: written anew past the old
// objects, or one the document or the job already has.
class Placement {
 public:
  Placement(const PdfObjects& job, int first) : job_(job), first_(first), form_(job) {}

  // The job's object `og` is the document's object `old`.
  void in_document(Og og, Og old) { target_[og] = old; }

  // Shares `h` (a resource dictionary or font of a job's page) with the first of
  // the document's `candidates` or of the job's own written ones that is the same;
  // true when it found one. Otherwise `h` becomes a candidate for later pages.
  bool share(const PdfValue& h, const std::vector<DocumentTail::Shared>& candidates) {
    if (!h.is_reference()) return false;
    const Og og = og_of(h);
    if (target_.count(og) || alias_.count(og)) return true;
    const std::string& form = form_of(h);
    if (form.empty()) return false;
    for (const DocumentTail::Shared& old : candidates) {
      if (old.form == form) {
        target_[og] = {old.id, old.generation};
        return true;
      }
    }
    for (const Og& own : own_) {
      if (own == og || forms_.at(own) == form) {
        if (own != og) alias_[og] = own;
        return true;
      }
    }
    own_.push_back(og);
    return false;
  }

  // Shares the page's resource dictionary, or else the fonts in it, as above.
  void share_resources(const PdfValue& page, const std::vector<DocumentTail::Shared>& candidates) {
    const PdfValue* resources = page.find("/Resources");
    if (resources == nullptr || share(*resources, candidates)) return;
    const PdfValue* dictionary = job_.resolved(*resources);
    const PdfValue* fonts = dictionary != nullptr ? dictionary->find("/Font") : nullptr;
    if (fonts != nullptr) fonts = job_.resolved(*fonts);
    if (fonts == nullptr || fonts->kind != PdfValue::Kind::kDictionary) return;
    for (std::size_t i = 1; i < fonts->items.size(); i += 2) share(fonts->items[i], candidates);
  }

  // Numbers every object `v` refers to that the document does not have yet;
  // throws when one cannot be read.
  void collect(const PdfValue& v) {
    if (v.is_reference()) {
      Og og = og_of(v);
      if (const auto a = alias_.find(og); a != alias_.end()) og = a->second;
      if (target_.count(og)) return;
      const PdfObject* object = job_.object(og.first, og.second);
      if (object == nullptr) throw std::runtime_error("a job's object cannot be read");
      target_[og] = {first_ + static_cast<int>(written_.size()), 0};
      written_.push_back(object);
      collect(object->value);
    } else {
      for (const PdfValue& item : v.items) collect(item);
    }
  }

  const std::vector<const PdfObject*>& written() const { return written_; }

  // `v` with its references to where their objects are now.
  void value(const PdfValue& v, std::string& out) const {
    write_value(v, out,
                [this](const PdfValue& r, std::string& o) { o += reference(target_of(og_of(r))); });
  }

  // The written object `i` whole, stream data included, its /Length in place.
  void object(std::size_t i, std::string& out) const {
    const PdfObject& object = *written_[i];
    out += std::to_string(first_ + static_cast<int>(i)) + " 0 obj\n";
    if (object.stream) {
      PdfValue dictionary = object.value;
      const std::string length = std::to_string(object.stream->size());
      for (std::size_t k = 0; k + 1 < dictionary.items.size(); k += 2) {
        if (dictionary.items[k].text == "/Length") {
          dictionary.items[k + 1] = PdfValue{};
          dictionary.items[k + 1].text = length;
        }
      }
      value(dictionary, out);
      out += "\nstream\n";
      out += *object.stream;
      out += "\nendstream";
    } else {
      value(object.value, out);
    }
    out += "\nendobj\n";
  }

  // What `page` uses that a later page may share, where it is in the document now.
  std::vector<DocumentTail::Shared> shared_of(const PdfValue& page) {
    std::vector<DocumentTail::Shared> shared;
    for (const PdfValue& h : shareable_objects(job_, page)) {
      Og og = og_of(h);
      if (const auto a = alias_.find(og); a != alias_.end()) og = a->second;
      const auto placed = target_.find(og);
      const std::string& form = form_of(h);
      if (placed == target_.end() || form.empty() || shared.size() == kLargestShared) continue;
      shared.push_back({placed->second.first, placed->second.second, form});
    }
    return shared;
  }

 private:
  Og target_of(Og og) const {
    if (const auto a = alias_.find(og); a != alias_.end()) og = a->second;
    return target_.at(og);
  }

  // The form of the job's object `h`, made once.
  const std::string& form_of(const PdfValue& h) {
    auto found = forms_.find(og_of(h));
    if (found == forms_.end()) found = forms_.emplace(og_of(h), form_(h)).first;
    return found->second;
  }

  const PdfObjects& job_;
  int first_;
  Form form_;
  std::map<Og, std::string> forms_;
  std::map<Og, Og> target_;                // where a job object is in the document
  std::map<Og, Og> alias_;                 // a job object the same as an earlier one
  std::vector<Og> own_;                    // the job's shareable objects written anew
  std::vector<const PdfObject*> written_;  // in the order of their new numbers
};

// A document of version `version` with an empty page tree: what the first job's
// pages are added to, and its tail.
std::string empty_document(const std::string& version, DocumentTail& tail) {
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
  tail = {};
  tail.size = 3;
  tail.root = "1 0 R";
  tail.xref = static_cast<long long>(xref);
  tail.tree_id = 2;
  tail.tree_entries = "/Type /Pages ";
  return document;
}

// The pages of a job, its first (the glyph page) left out, their values, and its
// page tree's root.
struct JobPages {
  PdfValue tree;
  std::vector<PdfValue> pages;
  std::vector<const PdfValue*> values;
};

// The job's pages; throws when its page tree cannot be read.
JobPages pages_of(const PdfObjects& job, const PdfValue& trailer) {
  const PdfValue* root_ref = trailer.find("/Root");
  const PdfValue* root = root_ref != nullptr ? job.resolved(*root_ref) : nullptr;
  const PdfValue* tree = root != nullptr ? root->find("/Pages") : nullptr;
  const PdfValue* tree_value = tree != nullptr ? job.resolved(*tree) : nullptr;
  const PdfValue* kids = tree_value != nullptr ? tree_value->find("/Kids") : nullptr;
  if (tree == nullptr || !tree->is_reference() || kids == nullptr ||
      kids->kind != PdfValue::Kind::kArray)
    throw std::runtime_error("the job has no page tree");
  JobPages found{*tree, kids->items, {}};
  if (!found.pages.empty()) found.pages.erase(found.pages.begin());
  for (const PdfValue& page : found.pages) {
    const PdfValue* value = job.resolved(page);
    if (!page.is_reference() || value == nullptr) throw std::runtime_error("a job's page");
    found.values.push_back(value);
  }
  return found;
}

// The update's cross-reference section: the page tree's root at `tree_offset`,
// then the objects from `first` on at `offsets`.
void add_xref_section(std::string& update, Og tree, long long tree_offset, int first,
                      const std::vector<long long>& offsets) {
  char entry[32];
  update += "xref\n" + std::to_string(tree.first) + " 1\n";
  std::snprintf(entry, sizeof entry, "%010lld %05d n \n", tree_offset, tree.second);
  update += entry;
  update += std::to_string(first) + " " + std::to_string(offsets.size()) + "\n";
  for (const long long offset : offsets) {
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offset);
    update += entry;
  }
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
    const std::optional<long long> size = whole_number(bytes_.substr(0, end));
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
    return value ? whole_number(*value) : std::nullopt;
  }

  bool at_end() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

constexpr std::string_view kTailHeader = "ira60-tail 1\n";

}  // namespace

std::string tail_bytes(const DocumentTail& tail) {
  std::string out(kTailHeader);
  put_field(out, "device", std::to_string(tail.stamp.device));
  put_field(out, "inode", std::to_string(tail.stamp.inode));
  put_field(out, "bytes", std::to_string(tail.stamp.size));
  put_field(out, "mtime", std::to_string(tail.stamp.mtime_ns));
  put_field(out, "ctime", std::to_string(tail.stamp.ctime_ns));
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
  const auto device = in.number_field("device");
  const auto inode = in.number_field("inode");
  const auto bytes_size = in.number_field("bytes");
  const auto mtime = in.number_field("mtime");
  const auto ctime = in.number_field("ctime");
  if (!device || !inode || !bytes_size || !mtime || !ctime) return std::nullopt;
  tail.stamp = {static_cast<std::uint64_t>(*device), static_cast<std::uint64_t>(*inode),
                static_cast<std::uint64_t>(*bytes_size), *mtime, *ctime};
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
  tail.size = *size;
  tail.root = *root;
  tail.info = *info;
  tail.id = *id;
  tail.xref = *xref;
  tail.tree_id = static_cast<int>(*tree);
  tail.tree_generation = static_cast<int>(*generation);
  tail.tree_entries = *entries;
  tail.kids = *kids;
  tail.count = *count;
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

std::vector<PdfValue> shareable_objects(const PdfObjects& objects, const PdfValue& page) {
  std::vector<PdfValue> found;
  const PdfValue* resources = page.find("/Resources");
  if (resources == nullptr) return found;
  if (resources->is_reference()) found.push_back(*resources);
  const PdfValue* dictionary = objects.resolved(*resources);
  const PdfValue* fonts = dictionary != nullptr ? dictionary->find("/Font") : nullptr;
  if (fonts != nullptr) fonts = objects.resolved(*fonts);
  if (fonts == nullptr || fonts->kind != PdfValue::Kind::kDictionary) return found;
  for (std::size_t i = 1; i < fonts->items.size(); i += 2)
    if (fonts->items[i].is_reference()) found.push_back(fonts->items[i]);
  return found;
}

std::string form_in(std::string_view bytes, const std::map<std::pair<int, int>, long long>& offsets,
                    int id, int generation) {
  const PdfObjects objects(bytes, offsets);
  PdfValue start;
  start.kind = PdfValue::Kind::kReference;
  start.id = id;
  start.generation = generation;
  return Form(objects)(start);
}

std::string first_document(std::string_view job, DocumentTail* after) {
  // The version from the job's header, "%PDF-1.5".
  const std::string_view header = job.substr(0, job.find_first_of("\r\n"));
  const std::string version =
      header.starts_with("%PDF-") ? std::string(header.substr(5, 8)) : std::string("1.5");
  DocumentTail tail;
  const std::string empty = empty_document(version, tail);
  return with_pages_added(empty, job, tail, after);
}

std::string with_pages_added(const std::string& old, std::string_view job, const DocumentTail& tail,
                             DocumentTail* after) {
  PdfValue trailer;
  const std::optional<PdfObjects> pages = PdfObjects::of_file(job, trailer);
  if (!pages) throw std::runtime_error("the job cannot be read");
  if (!in_range(tail.size, kLargestObjectNumber) || tail.size == 0)
    throw std::runtime_error("no /Size");
  const int first = static_cast<int>(tail.size);
  const Og tree(tail.tree_id, tail.tree_generation);

  // The job's pages but the glyph page, their page tree being the old one's root.
  const JobPages job_pages = pages_of(*pages, trailer);
  Placement placement(*pages, first);
  placement.in_document(og_of(job_pages.tree), tree);
  for (const PdfValue* page : job_pages.values) placement.share_resources(*page, tail.shared);
  for (const PdfValue& page : job_pages.pages) placement.collect(page);
  // A first document takes the job's information dictionary.
  const PdfValue* own_info = tail.info.empty() ? trailer.find("/Info") : nullptr;
  if (own_info != nullptr) placement.collect(*own_info);

  std::string update = old.ends_with('\n') ? "" : "\n";
  // Where the next byte of the update will be in the new document.
  const auto offset_now = [&old, &update] {
    return static_cast<long long>(old.size()) + static_cast<long long>(update.size());
  };
  std::vector<long long> offsets;
  for (std::size_t i = 0; i < placement.written().size(); ++i) {
    offsets.push_back(offset_now());
    placement.object(i, update);
  }
  // The page tree's root again, with the job's pages after the old ones.
  std::string kids = tail.kids;
  for (const PdfValue& kid : job_pages.pages) {
    placement.value(kid, kids);
    kids += " ";
  }
  const long long count = tail.count + static_cast<long long>(job_pages.pages.size());
  const long long tree_offset = offset_now();
  update += std::to_string(tree.first) + " " + std::to_string(tree.second) + " obj\n<<" +
            tail.tree_entries + "/Kids [" + kids + "] /Count " + std::to_string(count) +
            " >>\nendobj\n";

  const std::size_t written = placement.written().size();
  const long long xref_offset = offset_now();
  add_xref_section(update, tree, tree_offset, first, offsets);
  std::string info = tail.info;
  if (own_info != nullptr) placement.value(*own_info, info);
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
    if (!job_pages.values.empty()) after->shared = placement.shared_of(*job_pages.values.back());
  }
  return old + update;
}

}  // namespace ira::platform::printers::pdf
