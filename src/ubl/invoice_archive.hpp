#pragma once
// The invoice XML out of the authority's message archive (a ZIP holding the invoice and
// the authority's signature). Works on bytes in memory, never touches the file system and
// never uses an entry name as a path; whatever cannot be used is skipped.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tovanel::ubl {

// The largest decompressed entry still returned; nothing past one byte more is inflated.
inline constexpr std::size_t kArchiveXmlCap = 52428800;

// The content of the first entry, in central-directory order, whose name ends in ".xml"
// (lower case) and does not contain "semnatura", read whole within the cap; nullopt when
// the bytes are no archive or no entry qualifies. Unreadable, damaged and oversized
// entries are logged and skipped.
std::optional<std::string> read_anaf_zip(std::string_view archive);

}  // namespace tovanel::ubl
