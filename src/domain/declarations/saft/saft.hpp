#pragma once
// The standard audit file for tax (D406) of one company and period: a month, a quarter
// (HeaderComment "L" and "T": partners, tax table, products, ledger entries, invoices and
// payments) or a year (HeaderComment "A": accounts, assets and asset transactions).
//
//   const SaftPeriod p = saft_period_bounds(2025, std::nullopt, 2);   // 2025-04-01..06-30
//   prepare_saft_export(pool, company.id, p.first, p.last);            // month or quarter
//   write_saft_audit_file(pool, company, p, "/home/ana/d406.xml.tmp");
//
// The file is built by streaming writers: the large sections of a month or a quarter at
// once, each on a connection of its own and into an unnamed temporary file beside the
// document, then taken in order; every connection reads the same snapshot of the books, and
// each section is one query read row by row, so memory stays bounded. The preview text and
// the file hold the same bytes.
//
// Errors: Validation for a bad period and for a document the file cannot state (a foreign
// currency without a usable rate, an amount or a date that does not read, named);
// Database for the queries; Other "XML write error: ..." when the bytes cannot be written.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/companies/companies.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::domain {

enum class SaftKind { Month, Quarter, Year };

struct SaftPeriod {
  std::string first, last;  // YYYY-MM-DD, both included
  SaftKind kind = SaftKind::Month;
};

// The period of a year with a quarter (1-4, which wins over a month), a month (1-12) or
// neither (the year). Validation for a quarter outside 1-4, a month outside 1-12 or a
// year outside 1970-2100.
SaftPeriod saft_period_bounds(std::int64_t year, std::optional<std::int64_t> month,
                              std::optional<std::int64_t> quarter);

// The months of the period as YYYY-MM, in order.
std::vector<std::string> saft_period_months(const SaftPeriod& period);

// "L" for a month, "T" for a quarter, "A" for a year.
std::string_view saft_header_comment(SaftKind kind);

// Regenerates the automatic journal of every month of the period that is not locked, one
// month after the other; locked months keep their journal. The generator's error ends
// it; months regenerated before stay regenerated.
void prepare_saft_export(db::Pool& pool, std::string_view company_id, std::string_view first,
                         std::string_view last);

// The whole document as text.
std::string saft_audit_text(db::Pool& pool, const db::Company& company, const SaftPeriod& period);

// What a reader of the file being written may know of it, told as it grows, from the
// writing threads: `written` bytes are in the file, and it will hold at least `at_least`.
// Its error ends the writing.
using SaftGrowth = std::function<void(std::uint64_t written, std::uint64_t at_least)>;

// The whole document written to `path` (created or truncated). Other "Nu s-a putut scrie
// fișierul D406: ..." when the file cannot be written.
void write_saft_audit_file(db::Pool& pool, const db::Company& company, const SaftPeriod& period,
                           const std::filesystem::path& path, const SaftGrowth& grown = {});

// The sales-only document (header and issued invoices of a month or a year), with a
// byte-order mark; no ledger, no validator.
std::string build_simple_d406_xml(db::Pool& pool, std::string_view company_id, std::int64_t year,
                                  std::optional<std::int64_t> month);

}  // namespace tovanel::domain
