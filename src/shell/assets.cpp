#include "shell/assets.hpp"

#include <brotli/decode.h>

#include "error/app_error.hpp"
#include "shell/shell_log.hpp"
#include "util/text.hpp"

namespace tovanel::shell {
namespace {

constexpr std::string_view kPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: asset:; "
    "connect-src 'self' ipc: https://webservicesp.anaf.ro https://api.anaf.ro; "
    "font-src 'self' data:; "
    "object-src 'none'; "
    "base-uri 'none'; "
    "frame-ancestors 'none'; "
    "form-action 'self'";

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

const EmbeddedAsset* AssetTable::find(std::string_view key) const {
  for (const auto& e : entries)
    if (e.key == key) return &e;
  return nullptr;
}

std::optional<std::string> AssetTable::read(std::string_view key) const {
  const EmbeddedAsset* asset = find(key);
  if (!asset) return std::nullopt;
  std::string out(asset->size, '\0');
  size_t decoded = asset->size;
  auto result = BrotliDecoderDecompress(asset->brotli.size(),
                                        reinterpret_cast<const uint8_t*>(asset->brotli.data()),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != asset->size)
    throw AppError::other("embedded asset does not decode: " + std::string(key));
  return out;
}

std::vector<std::string_view> AssetTable::hashes_for(std::string_view key) const {
  std::vector<std::string_view> out(script_hashes.begin(), script_hashes.end());
  for (const auto& page : page_hashes)
    if (page.page == key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  return out;
}

std::string_view base_content_security_policy() { return kPolicy; }

std::string content_security_policy(std::span<const std::string_view> hashes) {
  std::string policy(kPolicy);
  std::string_view marker = "'wasm-unsafe-eval'";
  std::string extra;
  for (auto h : hashes) {
    extra += ' ';
    extra += h;
  }
  policy.insert(policy.find(marker) + marker.size(), extra);
  return policy;
}

std::string_view content_type_for(std::string_view key) {
  struct Kind {
    std::string_view ext, type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".wasm", "application/wasm"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},
      {".ttf", "font/ttf"},          {".png", "image/png"},
      {".svg", "image/svg+xml"},     {".ico", "image/vnd.microsoft.icon"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},         {".webp", "image/webp"},
      {".pdf", "application/pdf"},   {".txt", "text/plain"},
      {".map", "application/json"},
  };
  for (const auto& k : kKinds)
    if (ends_with(key, k.ext)) return k.type;
  return "application/octet-stream";
}

AssetResponse serve_asset(const AssetTable& table, std::string_view request_path, bool decode) {
  std::string path = util::percent_decode(request_path);
  if (path.empty() || path == "/") path = "/index.html";
  if (path.front() != '/') path.insert(path.begin(), '/');

  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  const std::string candidates[] = {path, trimmed + ".html", trimmed + "/index.html",
                                    "/index.html"};
  const EmbeddedAsset* found = nullptr;
  std::string key;
  for (size_t i = 0; i < std::size(candidates); ++i) {
    found = table.find(candidates[i]);
    if (found) {
      key = candidates[i];
      break;
    }
    if (i + 1 < std::size(candidates))
      shell_log(log::Level::Debug, "asset not found, trying the next candidate",
                {{"path", candidates[i]}, {"next", candidates[i + 1]}});
  }
  if (!found) {
    shell_log(log::Level::Error, "asset not found", {{"path", path}});
    throw AppError::shell("asset not found: " + path);
  }
  AssetResponse response;
  response.key = key;
  response.content_type = std::string(content_type_for(key));
  if (response.content_type == "text/html" || response.content_type == "text/css" ||
      response.content_type == "text/javascript" || response.content_type == "image/svg+xml")
    response.content_type += ";charset=utf-8";
  response.source = found;
  const bool html = ends_with(key, ".html") || response.content_type.starts_with("text/html");
  if (decode || html) response.body = *table.read(key);
  if (ends_with(key, ".html")) response.csp = content_security_policy(table.hashes_for(key));
  return response;
}

}  // namespace tovanel::shell
