#pragma once
// A document too large for one answer (a year's audit file runs to hundreds of megabytes),
// written to a private file in the program's temp folder and read back a page at a time.
//
//   const auto doc = publish_paged_preview("d406-preview-", [&](const fs::path& file) {
//     write_saft_audit_file(pool, company, period, file);
//   });
//   const PreviewPage first = read_preview_page(doc.preview_id, 1);
//
// One document is kept at a time: publishing a new one removes the file of the one before,
// and the last is removed when the program ends (files left by a program that did not end
// are removed at the next start). A page is asked for by the document's id and a page
// number only, so no request can name another file or read outside the document. The
// document is the session's that made it: after a logout or another login its id answers
// no more, and its file goes.
// Pages end after a line break, or after a whole character when a line is longer than a
// page, so each page is whole UTF-8 text. A streamed document is answered on its first page
// while its writer goes on, on a thread of its own: its pages are known as they are written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tovanel {

inline constexpr std::int64_t kPreviewPageBytes = 1 << 20;

// While the document is still being written, the pages whole and the bytes written so far.
struct PreviewDocument {
  std::string preview_id;
  std::int64_t page_count = 0;
  std::int64_t byte_count = 0;
  bool complete = true;
};

struct PreviewPage {
  std::string preview_id;
  std::int64_t page = 0;
  std::int64_t page_count = 0;
  std::int64_t byte_count = 0;
  std::string text;
  bool complete = true;
};

// Creates the document's private file named `prefix`, its id and ".xml" in the temp folder,
// has `write` fill it, splits it into pages of at most `page_bytes` and makes it the current
// document. When `write` throws, the file is removed and the current document stays.
PreviewDocument publish_paged_preview(
    std::string_view prefix, const std::function<void(const std::filesystem::path&)>& write,
    std::int64_t page_bytes = kPreviewPageBytes);

// Told by a writer as its file grows (from any of its threads): `written` bytes are in the
// file, which will have at least `at_least`. Its error stops the writer: the document it
// writes has been replaced.
using PreviewGrowth = std::function<void(std::uint64_t written, std::uint64_t at_least)>;
using PreviewWrite = std::function<void(const std::filesystem::path&, const PreviewGrowth&)>;

// The same, answered before the file is whole: `write` fills it on a thread of its own, and
// the answer comes once its first page is written and the file is known to be larger than
// `whole_bytes`, or once it is whole (complete). Pages are read as they are written; a new
// document, a wipe or the exit stops the writing. A failure of `write` before the answer is
// thrown here, and the current document stays; one after it, from every read of the
// document.
PreviewDocument publish_streamed_preview(std::string_view prefix, PreviewWrite write,
                                         std::int64_t whole_bytes,
                                         std::int64_t page_bytes = kPreviewPageBytes);

// The current document once it is whole. The errors of a page read.
PreviewDocument finished_preview(std::string_view preview_id);

// Page `page` (from 1) of the current document, once it is written. Validation errors for
// an id that is not the current document's, for a document of an earlier session and for a
// page it does not have.
PreviewPage read_preview_page(std::string_view preview_id, std::int64_t page);

// The first page from `from_page` on, going round to the first page after the last, whose
// text holds `term` (letters compared without case), once the document is whole, and how
// often it holds it; page 0 when no page does. A term is found within a page, never across the
// break between two. The same Validation errors as a page read, and one for an empty term.
struct PreviewHit {
  std::int64_t page = 0;
  std::int64_t matches = 0;
};
PreviewHit search_preview_pages(std::string_view preview_id, std::string_view term,
                                std::int64_t from_page);

// At the program's end, before the books close: every preview still being written stops,
// and is waited for.
void stop_preview_writers();

// At start: the files of previews a program that did not end left in the temp folder, all
// but the current document's and those being written. How many went.
std::size_t remove_stale_previews();

// A wipe of all data: the current document goes, and every file in the temp folder.
void discard_previews();

}  // namespace tovanel
