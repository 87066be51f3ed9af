#pragma once

#include <string>
#include <string_view>

// A job's pages added to a document as an incremental update.
namespace ira::platform::printers::pdf {

// The document `old` with the pages of `job` (a document draw_document made, its
// first page the glyph page, which is left out) added at its end, as an
// incremental update: the old bytes unchanged, then the job's objects renumbered
// past the old ones, a new version of the old page tree's root with the pages
// added, and a cross-reference section for those. A font or resource dictionary
// of the job that the document's last page already uses, identical to the byte,
// is not written again: the new pages use the document's. Throws when `old` is
// not a document pages can be added to (encrypted, read only with warnings,
// without a page tree, an object out of its frame). With `framed` the frames of
// the old objects are known good (the document is unchanged since a reading
// found them so) and are not checked again.
std::string with_pages_added(const std::string& old, std::string_view job, bool framed = false);

// Whether pages can be added to the document `bytes` by with_pages_added: read
// only as far as that takes (its cross-reference sections, trailer and page
// tree's root) and every object's frame checked from the bytes, not parsed
// object by object. Throws std::bad_alloc when reading it needs more memory than
// the process may take.
bool can_take_pages(std::string_view bytes);

// The pages of `job` as a document of their own: added as above to a document
// with an empty page tree, so that the next job can share their font.
std::string first_document(std::string_view job);

}  // namespace ira::platform::printers::pdf
