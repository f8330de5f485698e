#include "commands/reports/documents.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>

#include <fmt/format.h>
#include <sys/stat.h>

#include "core/paths.hpp"
#include "error/app_error.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"
#include "util/utf8_scan.hpp"

namespace tovanel {

namespace {

struct OpenDocArgs {
  std::string html;
  std::string file_name;
};
TOVANEL_JSON_RECORD(OpenDocArgs, html, file_name)

constexpr const char* kBadName = "Numele fișierului nu este valid.";
constexpr const char* kDocumentsBadExtension = "Documentul poate fi doar un fișier .html sau .svg.";

bool ends_with_ci(std::string_view text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  text.remove_prefix(text.size() - suffix.size());
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

using util::io_error;

std::string open_doc_in_browser(App& app, const OpenDocArgs& args) {
  check_document_name(args.file_name);
  const auto dir = documents_dir();
  if (auto ec = make_private_dir(dir)) throw io_error(dir, ec.value());
  const auto path = dir / args.file_name;
  util::write_private(path, args.html);
  try {
    app.opener().open_path(path);
  } catch (const AppError&) {
    throw;
  } catch (const std::exception& e) {
    throw AppError::other(e.what());
  }
  return path.string();
}

}  // namespace

std::filesystem::path documents_dir() { return app_data_dir() / "documents"; }

void check_document_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxDocumentNameBytes || name.front() == '.' ||
      name.find("..") != std::string_view::npos || !util::is_valid_utf8(name)) {
    throw AppError::validation(kBadName);
  }
  for (std::size_t pos = 0; pos < name.size();) {
    const auto step = util::decode_utf8_at(name, pos);
    const char32_t c = step.value;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == '/' || c == '\\') {
      throw AppError::validation(kBadName);
    }
    pos += step.size;
  }
  if (!ends_with_ci(name, ".html") && !ends_with_ci(name, ".svg")) {
    throw AppError::validation(kDocumentsBadExtension);
  }
}

void register_document_commands(CommandRegistry& registry) {
  registry.add("open_doc_in_browser", open_doc_in_browser);
}

}  // namespace tovanel
