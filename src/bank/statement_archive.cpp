// CAMT.053 statements out of a ZIP archive, read in memory entry by entry; entry names are
// only looked at, never used as paths.
#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <vector>

#include <fmt/format.h>

#include "bank/statement.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

bool is_zip_archive(std::string_view bytes) { return bytes.starts_with("PK\x03\x04"); }

namespace {

constexpr const char* kNoArchive =
    "Arhiva ZIP a extraselor nu poate fi citită — nu a fost importat nimic.";

struct StatementArchiveArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

}  // namespace

ParsedStatements parse_camt053_archive(std::string_view bytes) {
  std::unique_ptr<archive, StatementArchiveArchiveCloser> a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_filter_none(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    throw AppError::validation(kNoArchive);
  }
  ParsedStatements out;
  std::vector<std::string> skipped;
  std::size_t inflated = 0;
  std::vector<char> buffer(1 << 16);
  for (std::size_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc == ARCHIVE_FATAL) {
      if (index == 0) throw AppError::validation(kNoArchive);
      skipped.push_back(
          fmt::format("Arhiva ZIP se termină cu o intrare deteriorată (nr. {}).", index + 1));
      break;
    }
    if (index >= kMaxArchiveEntries) {
      skipped.push_back(
          fmt::format("Arhiva ZIP are peste {} intrări; restul nu a fost citit.", index));
      break;
    }
    const char* raw_name =
        rc == ARCHIVE_OK || rc == ARCHIVE_WARN ? archive_entry_pathname(entry) : nullptr;
    const std::string name = util::lossy_utf8(raw_name ? raw_name : "");
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN) {
      skipped.push_back(fmt::format("Intrarea nr. {} a arhivei nu poate fi citită.", index + 1));
      continue;
    }
    if (archive_entry_filetype(entry) != AE_IFREG || !util::ascii_lower(name).ends_with(".xml")) {
      continue;
    }
    std::string content;
    bool failed = false, too_large = false;
    for (;;) {
      const la_ssize_t got = archive_read_data(a.get(), buffer.data(), buffer.size());
      if (got < 0) {
        failed = true;
        break;
      }
      if (got == 0) break;
      content.append(buffer.data(), static_cast<std::size_t>(got));
      if (content.size() > kMaxStatementBytes || inflated + content.size() > kMaxArchiveBytes) {
        too_large = true;
        break;
      }
    }
    if (failed) {
      skipped.push_back(fmt::format("Intrarea „{}” a arhivei nu poate fi dezarhivată.", name));
      continue;
    }
    if (too_large) {
      skipped.push_back(fmt::format(
          "Intrarea „{}” a arhivei depășește limita de dezarhivare; nu a fost citită.", name));
      if (inflated + content.size() > kMaxArchiveBytes) break;
      continue;
    }
    inflated += content.size();
    ParsedStatements part = parse_camt053_statements(content);
    if (part.notification) {
      out.notification = true;
      continue;
    }
    for (auto& statement : part.statements) {
      if (statement.transactions.empty() && statement.statement_ref.empty() &&
          statement.opening_balance.is_zero() && statement.closing_balance.is_zero()) {
        for (auto& w : statement.warnings) skipped.push_back(fmt::format("{}: {}", name, w));
        continue;
      }
      out.statements.push_back(std::move(statement));
    }
  }
  if (out.statements.empty()) out.statements.emplace_back();
  auto& first = out.statements.front().warnings;
  first.insert(first.end(), skipped.begin(), skipped.end());
  return out;
}

}  // namespace tovanel::bank
