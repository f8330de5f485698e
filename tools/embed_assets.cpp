// Build step: compresses every file of the front end's build folder with brotli and
// writes a C++ source holding the asset table and the CSP script hashes.
//
// usage: embed_assets DIST_DIR OUTPUT.cpp

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string sha256_source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char b64[64];
  int n = EVP_EncodeBlock(b64, digest, sizeof digest);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), n) + "'";
}

std::string compress(const std::string& data) {
  size_t out_size = BrotliEncoderMaxCompressedSize(data.size());
  if (out_size == 0) out_size = data.size() + 1024;
  std::string out(out_size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, 22, BROTLI_MODE_GENERIC, data.size(),
                             reinterpret_cast<const uint8_t*>(data.data()), &out_size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    std::cerr << "embed_assets: brotli compression failed\n";
    std::exit(1);
  }
  out.resize(out_size);
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Texts of the non-empty inline script elements of a page, line ends made LF.
std::vector<std::string> inline_scripts(const std::string& html) {
  std::vector<std::string> out;
  std::string low = lower(html);
  size_t pos = 0;
  while ((pos = low.find("<script", pos)) != std::string::npos) {
    size_t tag_end = low.find('>', pos);
    if (tag_end == std::string::npos) break;
    std::string tag = low.substr(pos, tag_end - pos);
    size_t close = low.find("</script", tag_end);
    if (close == std::string::npos) break;
    bool external = tag.find(" src=") != std::string::npos ||
                    tag.find("\tsrc=") != std::string::npos ||
                    tag.find("\nsrc=") != std::string::npos;
    std::string body = html.substr(tag_end + 1, close - tag_end - 1);
    pos = close;
    if (external || body.empty()) continue;
    std::string norm;
    for (size_t i = 0; i < body.size(); ++i) {
      if (body[i] == '\r') {
        norm += '\n';
        if (i + 1 < body.size() && body[i + 1] == '\n') ++i;
      } else {
        norm += body[i];
      }
    }
    out.push_back(norm);
  }
  return out;
}

std::string c_literal(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 4 + 64);
  size_t col = 0;
  char buf[8];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%u,", c);
    out += buf;
    if (++col % 32 == 0) out += '\n';
  }
  return out;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: embed_assets DIST_DIR OUTPUT.cpp\n";
    return 2;
  }
  fs::path dist = argv[1];
  if (!fs::is_regular_file(dist / "index.html")) {
    std::cerr << "embed_assets: " << (dist / "index.html").string()
              << " is missing; build the front end first (cd ui && npm ci && npm run build)\n";
    return 1;
  }
  std::vector<fs::path> files;
  for (auto& e : fs::recursive_directory_iterator(dist))
    if (e.is_regular_file()) files.push_back(e.path());
  std::sort(files.begin(), files.end());

  std::ostringstream body, entries;
  std::vector<std::pair<std::string, std::string>> script_hashes;  // (lower key, hash)
  std::map<std::string, std::vector<std::string>> page_hashes;
  int index = 0;
  for (const auto& file : files) {
    std::string key = "/" + fs::relative(file, dist).generic_string();
    std::string data = read_file(file);
    if (key.size() > 5 && key.ends_with(".html"))
      for (const auto& script : inline_scripts(data))
        page_hashes[key].push_back(sha256_source(script));
    if (key.ends_with(".js")) script_hashes.emplace_back(lower(key), sha256_source(data));
    std::string packed = compress(data);
    body << "alignas(16) const unsigned char asset_" << index << "[] = {\n"
         << c_literal(packed) << "};\n";
    entries << "  {" << quoted(key) << ", {reinterpret_cast<const char*>(asset_" << index << "), "
            << packed.size() << "}, " << data.size() << "},\n";
    ++index;
  }
  std::stable_sort(script_hashes.begin(), script_hashes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });

  std::ostringstream out;
  out << "// Generated from the front end's build folder; do not edit.\n"
      << "#include \"shell/assets.hpp\"\n\n"
      << "namespace tovanel::shell {\nnamespace {\n\n"
      << body.str() << "\nconst EmbeddedAsset kAssets[] = {\n"
      << entries.str() << "};\n\n"
      << "const std::string_view kScriptHashes[] = {\n";
  for (const auto& [k, h] : script_hashes) out << "  " << quoted(h) << ",\n";
  if (script_hashes.empty()) out << "  \"\",\n";
  out << "};\n\n";
  int p = 0;
  for (const auto& [page, hashes] : page_hashes) {
    out << "const std::string_view kPage" << p++ << "[] = {\n";
    for (const auto& h : hashes) out << "  " << quoted(h) << ",\n";
    out << "};\n";
  }
  out << "const PageHashes kPages[] = {\n";
  p = 0;
  for (const auto& [page, hashes] : page_hashes)
    out << "  {" << quoted(page) << ", kPage" << p++ << "},\n";
  if (page_hashes.empty()) out << "  {\"\", {}},\n";
  out << "};\n\n}  // namespace\n\n"
      << "const AssetTable& embedded_assets() {\n"
      << "  static const AssetTable table{kAssets, std::span(kScriptHashes, "
      << script_hashes.size() << "), std::span(kPages, " << page_hashes.size() << ")};\n"
      << "  return table;\n}\n\n}  // namespace tovanel::shell\n";

  std::string text = out.str();
  fs::path output = argv[2];
  if (fs::exists(output) && read_file(output) == text) return 0;
  std::ofstream(output, std::ios::binary) << text;
  return 0;
}
