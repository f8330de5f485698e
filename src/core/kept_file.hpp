#pragma once
// The documents the books keep (issued and received XML and PDF, the signed archives, the
// receipts) are named by the rows that own them. A row is outside input as much as a
// file: it may come from a restored backup or an old build. So a stored path is
// only ever opened here: a regular file, opened without blocking, read to a cap, and,
// where the caller names its folders, found inside one of them after every link.
//
// Paths of files inside the data folder are stored relative to it, so a folder moved
// whole keeps its documents; paths elsewhere (an archive folder chosen by the user) stay
// absolute.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel {

// The caps the imports apply to the same documents: a received or imported XML file, and
// any other kept file (a PDF, a signed archive).
inline constexpr std::uint64_t kKeptXmlMaxBytes = 50ull << 20;
inline constexpr std::uint64_t kKeptFileMaxBytes = 64ull << 20;

// The text a row stores for `path`: relative to the data folder when inside it, else the
// path unchanged.
std::string stored_kept_path(const std::filesystem::path& path);

// The file a stored text names: a relative text taken inside the data folder, an
// absolute one as it is. An empty text stays empty.
std::filesystem::path resolve_kept_path(std::string_view stored);

// The same as text, for the rows handed on to callers and to the window.
std::string resolved_kept_text(const std::string& stored);
std::optional<std::string> resolved_kept_text(const std::optional<std::string>& stored);

// Whether the file `stored` names lies, by its spelling alone (no link followed, nothing
// looked at on the disk), inside one of `roots`.
bool kept_path_within(std::string_view stored, const std::vector<std::filesystem::path>& roots);

// The whole content of the file `stored` names, at most `max_bytes`. With `roots`
// given, the file itself (all links followed) must lie inside one of them. Throws an Other
// AppError (shown as it is) with a Romanian sentence naming the path: missing, not a
// regular file (a folder, a FIFO, a device), over the cap, outside the folders, unreadable.
std::string read_kept_file(std::string_view stored, std::uint64_t max_bytes,
                           const std::vector<std::filesystem::path>& roots = {});

// The same checks without reading, for a caller that hands the file on by name (a ZIP
// writer): throws what read_kept_file would.
void check_kept_file(std::string_view stored, std::uint64_t max_bytes,
                     const std::vector<std::filesystem::path>& roots = {});

}  // namespace tovanel
