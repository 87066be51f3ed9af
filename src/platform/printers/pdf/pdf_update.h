#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A job's pages added to a document as an incremental update.
namespace ira::platform::printers::pdf {

// What the next update of a document needs of it, found by reading it or by
// writing its last update: enough to add pages without reading it again.
struct DocumentTail {
  // An object the document's last page uses that a new page may share: its number
  // and generation, and its form (see the .cpp) to tell whether it is the same.
  struct Shared {
    int id = 0;
    int generation = 0;
    std::string form;
    bool operator==(const Shared&) const = default;
  };
  long long size = 0;  // the trailer's /Size: the next object's number
  std::string root;    // the trailer's /Root, as written ("1 0 R")
  std::string info;    // its /Info as written; empty when it has none
  std::string id;      // its /ID as written; empty when it has none
  long long xref = 0;  // where the last cross-reference section starts
  int tree_id = 0;     // the page tree's root object
  int tree_generation = 0;
  std::string tree_entries;  // the root's entries but /Kids and /Count, written
  std::string kids;          // the items of its /Kids, written
  long long count = 0;       // its /Count
  std::vector<Shared> shared;
  bool operator==(const DocumentTail&) const = default;
};

// The tail as bytes that cross between processes, and back; none when the bytes
// are not a whole tail.
std::string tail_bytes(const DocumentTail& tail);
std::optional<DocumentTail> tail_from_bytes(std::string_view bytes);

// The document `old` with the pages of `job` (a document draw_document made, its
// first page the glyph page, which is left out) added at its end, as an
// incremental update: the old bytes unchanged, then the job's objects renumbered
// past the old ones, a new version of the old page tree's root with the pages
// added, and a cross-reference section for those. A font or resource dictionary
// of the job that the document's last page already uses, identical to the byte,
// is not written again: the new pages use the document's. `known`, when given, is
// the tail of `old` as a reading or the last update found it: `old` is not read
// at all. Otherwise it is read; with `framed` the frames of its objects are known
// good (unchanged since a reading found them so) and not checked again. The new
// document's tail goes to `after` when it is given. Throws when `old` is not a
// document pages can be added to (encrypted, read only with warnings, without a
// page tree, an object out of its frame).
std::string with_pages_added(const std::string& old, std::string_view job, bool framed = false,
                             const DocumentTail* known = nullptr, DocumentTail* after = nullptr);

// Whether pages can be added to the document `bytes` by with_pages_added: read
// only as far as that takes (its cross-reference sections, trailer, page tree's
// root and what its last page uses) and every object's frame checked from the
// bytes, not parsed object by object. Its tail goes to `tail` when it can and
// `tail` is given. Throws std::bad_alloc when reading it needs more memory than
// the process may take.
bool can_take_pages(std::string_view bytes, DocumentTail* tail = nullptr);

// The pages of `job` as a document of their own: added as above to a document
// with an empty page tree, so that the next job can share their font.
std::string first_document(std::string_view job, DocumentTail* after = nullptr);

}  // namespace ira::platform::printers::pdf
