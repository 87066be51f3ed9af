#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/printers/pdf/document_path.h"
#include "platform/printers/pdf/pdf_objects.h"

// A job's pages added to a document as an incremental update.
namespace ira::platform::printers::pdf {

// How many objects of the last page a tail keeps for later pages to share.
inline constexpr std::size_t kLargestShared = 16;

// What the next update of a document needs of it, found by reading it or by
// writing its last update: enough to add pages without reading it again, while
// the file still has the stamp it was found under.
struct DocumentTail {
  // An object the document's last page uses that a new page may share: its number
  // and generation, and its form (see the .cpp) to tell whether it is the same.
  struct Shared {
    int id = 0;
    int generation = 0;
    std::string form;
    bool operator==(const Shared&) const = default;
  };
  DocumentStamp stamp;  // the file the tail was found in
  long long size = 0;   // the trailer's /Size: the next object's number
  std::string root;     // the trailer's /Root, as written ("1 0 R")
  std::string info;     // its /Info as written; empty when it has none
  std::string id;       // its /ID as written; empty when it has none
  long long xref = 0;   // where the last cross-reference section starts
  int tree_id = 0;      // the page tree's root object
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

// The document `old`, whose tail is `tail`, with the pages of `job` (a document
// draw_document made, its first page the glyph page, which is left out) added at
// its end, as an incremental update: the old bytes unchanged, then the job's
// objects renumbered past the old ones, a new version of the old page tree's root
// with the pages added, and a cross-reference section for those. A font or
// resource dictionary of the job that the document's last page already uses,
// identical to the byte, is not written again: the new pages use the document's.
// `old` itself is not read. The new document's tail (but its stamp) goes to
// `after` when it is given. Throws when the job cannot be read.
std::string with_pages_added(const std::string& old, std::string_view job, const DocumentTail& tail,
                             DocumentTail* after = nullptr);

// The pages of `job` as a document of their own: added as above to a document
// with an empty page tree, so that the next job can share their font.
std::string first_document(std::string_view job, DocumentTail* after = nullptr);

// The objects `page` uses that a new page may share: its resource dictionary and
// the fonts in it, where they are objects of their own.
std::vector<PdfValue> shareable_objects(const PdfObjects& objects, const PdfValue& page);

// The form of the object `id` `generation` of the file `bytes`, its objects placed
// at `offsets`: what DocumentTail::Shared keeps. Empty when it cannot be read.
std::string form_in(std::string_view bytes, const std::map<std::pair<int, int>, long long>& offsets,
                    int id, int generation);

}  // namespace ira::platform::printers::pdf
