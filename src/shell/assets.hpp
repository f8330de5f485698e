#pragma once
// The front end carried in the executable: every file of the build folder, brotli
// compressed, keyed by its path ("/index.html", "/assets/index-abc.js"), and the
// script hashes the content-security policy needs.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tovanel::shell {

struct EmbeddedAsset {
  std::string_view key;
  std::string_view brotli;  // one brotli stream
  std::size_t size;         // decoded size
};

struct PageHashes {
  std::string_view page;
  std::span<const std::string_view> hashes;  // of the page's inline scripts
};

struct AssetTable {
  std::span<const EmbeddedAsset> entries;
  std::span<const std::string_view> script_hashes;  // one per script file, by name
  std::span<const PageHashes> page_hashes;

  const EmbeddedAsset* find(std::string_view key) const;
  // Decoded bytes, a new buffer on every call; nullopt when the key is absent. Throws
  // AppError (Other) when the stored bytes do not decode.
  std::optional<std::string> read(std::string_view key) const;
  // The script hashes followed by the page's own inline-script hashes.
  std::vector<std::string_view> hashes_for(std::string_view key) const;
};

// The table generated from ui/dist at build time.
const AssetTable& embedded_assets();

// The policy sent with every HTML page, without the script hashes.
std::string_view base_content_security_policy();
// The policy with `hashes` appended to script-src.
std::string content_security_policy(std::span<const std::string_view> hashes);

std::string_view content_type_for(std::string_view key);

struct AssetResponse {
  std::string key;  // the key that answered
  std::string content_type;
  std::string body;
  std::optional<std::string> csp;         // set for HTML only
  const EmbeddedAsset* source = nullptr;  // the file as stored
};

// Answers a request path of the program's own origin: percent-decoded, empty meaning
// index.html, then the fallbacks ".html", "/index.html" and finally "/index.html"
// itself, so every front-end route loads the entry page. Throws AppError (Shell)
// naming the path when not even the entry page exists. Without `decode`, only an HTML page
// comes with its body, for a caller that sends the others as stored.
AssetResponse serve_asset(const AssetTable& table, std::string_view request_path,
                          bool decode = true);

}  // namespace tovanel::shell
