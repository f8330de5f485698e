#include "anaf/signed_archive.hpp"

#include <filesystem>
#include <fstream>

#include "anaf/download.hpp"
#include "core/log.hpp"
#include "error/app_error.hpp"
#include "util/private_file.hpp"

namespace tovanel::anaf {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSignedArchiveTarget = "zelvoran_desktop_lib::background::poll";

// Written beside the target and renamed over it, so a reader never sees half a file.
std::optional<std::string> write_replacing(const fs::path& target, const std::string& bytes) {
  try {
    util::write_private(target, bytes);
  } catch (const AppError& e) {
    return e.text();
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> store_signed_archive(const AnafClient& client, const std::string& token,
                                                const std::string& invoice_number,
                                                const std::optional<std::string>& xml_path,
                                                const std::optional<std::string>& download_id) {
  if (!xml_path || xml_path->empty()) {
    log::warn(kSignedArchiveTarget,
              "A2: factura validată nu are xml_path — nu se poate stoca arhiva semnată",
              {{"invoice_number", invoice_number}});
    return std::nullopt;
  }
  if (!download_id || download_id->empty()) {
    log::warn(kSignedArchiveTarget,
              "A2: lipsă id descărcare (anaf_index) — se omite arhiva semnată",
              {{"invoice_number", invoice_number}});
    return std::nullopt;
  }
  const fs::path folder = fs::path(*xml_path).parent_path();
  if (folder.empty()) {
    log::warn(kSignedArchiveTarget, "A2: nu s-a putut deriva calea arhivei semnate",
              {{"invoice_number", invoice_number}, {"xml_path", *xml_path}});
    return std::nullopt;
  }
  auto bytes = download_message(client, token, *download_id);
  if (!bytes) {
    log::warn(kSignedArchiveTarget, "A2: descărcare arhivă semnată eșuată (non-fatal)",
              {{"invoice_number", invoice_number}, {"error", bytes.error()}});
    return std::nullopt;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    log::warn(kSignedArchiveTarget, "A2: creare director arhivă eșuată",
              {{"invoice_number", invoice_number}, {"error", ec.message()}});
    return std::nullopt;
  }
  const fs::path target = folder / kSignedArchiveName;
  if (auto failure = write_replacing(target, *bytes)) {
    log::warn(kSignedArchiveTarget, "A2: scriere arhivă semnată eșuată",
              {{"invoice_number", invoice_number}, {"error", *failure}});
    return std::nullopt;
  }
  log::info(kSignedArchiveTarget, "A2: arhiva ANAF semnată a fost stocată",
            {{"invoice_number", invoice_number}, {"path", target.string()}});
  return target.string();
}

}  // namespace tovanel::anaf
