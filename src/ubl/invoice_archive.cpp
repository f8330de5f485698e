#include "ubl/invoice_archive.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/log.hpp"

namespace tovanel::ubl {
namespace {

// The SPV background module's target, shared with the synchronisation's lines.
constexpr std::string_view kInvoiceArchiveTarget = "zelvoran_desktop_lib::background::spv";

struct InvoiceArchiveArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

bool qualifies(std::string_view name) {
  return name.size() >= 4 && name.ends_with(".xml") &&
         name.find("semnatura") == std::string_view::npos;
}

std::string invoice_archive_error_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "unknown error";
}

}  // namespace

std::optional<std::string> read_anaf_zip(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  std::unique_ptr<archive, InvoiceArchiveArchiveCloser> a(archive_read_new());
  // The central directory is read first, so entries come in its order.
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_filter_none(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    return std::nullopt;
  }
  for (std::size_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc == ARCHIVE_FATAL) {
      // The directory itself cannot be walked further (a truncated archive).
      if (index > 0) {
        log::warn(
            kInvoiceArchiveTarget, "ZIP entry unreadable — skipping",
            {{"index", std::to_string(index)}, {"error", invoice_archive_error_text(a.get())}});
      }
      break;
    }
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      log::warn(kInvoiceArchiveTarget, "ZIP entry unreadable — skipping",
                {{"index", std::to_string(index)}, {"error", invoice_archive_error_text(a.get())}});
      continue;
    }
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name ? raw_name : "";
    if (!qualifies(name)) continue;
    std::string content;
    bool failed = false;
    std::vector<char> buffer(1 << 20);
    while (content.size() <= kArchiveXmlCap) {
      const std::size_t want = std::min(buffer.size(), kArchiveXmlCap + 1 - content.size());
      const la_ssize_t got = archive_read_data(a.get(), buffer.data(), want);
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (failed) {
      log::warn(kInvoiceArchiveTarget, "ZIP XML entry read failed — skipping",
                {{"index", std::to_string(index)},
                 {"name", name},
                 {"error", invoice_archive_error_text(a.get())}});
      continue;
    }
    if (content.size() > kArchiveXmlCap) {
      log::warn(kInvoiceArchiveTarget,
                "ZIP XML entry exceeds 50 MiB decompressed cap — skipping (possible zip bomb)",
                {{"index", std::to_string(index)}, {"name", name}});
      continue;
    }
    return content;
  }
  return std::nullopt;
}

}  // namespace tovanel::ubl
