#pragma once
// The section writers of the audit file and what they share; used only by the file
// builder. Each writes its section on the writer it is given, reading on the connection of
// its scope inside that connection's read transaction; the builder gives every connection
// the same snapshot.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/companies/companies.hpp"
#include "db/declarations/saft_rows.hpp"
#include "db/sqlite.hpp"
#include "domain/declarations/saft/writer.hpp"
#include "error/app_error.hpp"

namespace tovanel::domain {

struct SectionScope {
  db::Connection& conn;
  std::string_view company_id, first, last;
  // The file's partners, where read once for all its sections; else each row's is looked up.
  const db::SaftPartnerBook* partners = nullptr;
};

// An amount of a document in lei: as stored for RON, amount × rate rounded half away from
// zero for a foreign currency with a usable rate. A foreign document without one cannot
// be stated in lei: Validation naming it.
Decimal lei_of(const Decimal& amount, std::string_view currency, const std::optional<Decimal>& rate,
               std::string_view document);

// A stored amount of a document; NULL or empty is 0, any other text must be a number
// (Validation naming the document): a declaration never states an unreadable amount as 0.
Decimal money_of(const std::string& text, std::string_view document);
// The same for a stored VAT rate or percentage, refused with the rate's message.
Decimal rate_of(const std::string& text, std::string_view document);

// The same, naming the document only when the text is refused: most rows are clean and
// the name costs a format per amount.
template <typename Label>
Decimal money_or_refuse(std::string_view text, const Label& label) {
  if (auto d = Decimal::parse(text)) return *d;
  return money_of(std::string(text), label());
}
template <typename Label>
Decimal rate_or_refuse(std::string_view text, const Label& label) {
  if (auto d = Decimal::parse(text)) return *d;
  return rate_of(std::string(text), label());
}

// Throws the Validation error naming the first ledger line of the scope's books whose
// amount is no number; returns when there is none.
void refuse_bad_ledger_amount(const SectionScope& s);

// Runs `read` (a query summing ledger amounts); when the sum refuses an amount, the note
// holding it is named instead (Validation).
template <typename Read>
auto with_named_ledger_amounts(const SectionScope& s, const Read& read) {
  try {
    return read();
  } catch (const AppError&) {
    refuse_bad_ledger_amount(s);
    throw;
  }
}
// The VAT percentage of a received invoice's line: a rate stored as a fraction (0.19) is
// read as the percentage (19).
Decimal saft_purchase_percentage(const Decimal& rate);
// The whole percentage a received invoice without VAT lines implies: VAT over net, both in
// lei; 0 when the net is not positive.
Decimal saft_implied_purchase_rate(const Decimal& net, const Decimal& vat);

// The VAT codes the ledger entries and the issued invoices use, gathered as those sections
// are written: the tax table, which the file states before them, lists them.
struct SaftUsedTaxCodes {
  // (category, rate) of the issued invoices' lines, in their text order.
  std::set<std::pair<std::string, std::string>> sales;
  // An issued invoice without lines, stated by a line of its totals.
  bool sales_without_lines = false;
  // (code, percentage) of the ledger's lines, the empty and "000000" codes left out; a
  // line without a percentage gives "".
  std::set<std::pair<std::string, std::string>> ledger;
  // The entries the received invoices give the table, in its order, some perhaps twice.
  struct Entry {
    std::string code, description, percentage;
  };
  std::vector<Entry> purchases;
};

// The entries of `used` the scope's received invoices give: they need neither the ledger's
// nor the issued invoices' codes, so they are read while those are.
void saft_purchase_tax_codes(const SectionScope& s, SaftUsedTaxCodes& used);

void write_saft_company(SaftWriter& w, const db::Company& company);
// The yearly MasterFiles: accounts and the fixed-asset register.
void write_saft_year_master_files(SaftWriter& w, const SectionScope& s);
// A month's or a quarter's MasterFiles in two steps: it opens with the accounts, customers
// and suppliers; it ends with the tax table of `used`, units and products.
void write_saft_master_files_start(SaftWriter& w, const SectionScope& s);
void write_saft_master_files_end(SaftWriter& w, const SectionScope& s,
                                 const SaftUsedTaxCodes& used);

// What a large section states before its entries: their number and totals.
struct SaftSectionHead {
  std::string_view name;
  std::int64_t entries = 0;
  Decimal debit, credit;
};
// The section's start tag and its header; its entries follow, then its end tag.
void write_saft_section_head(SaftWriter& w, const SaftSectionHead& head);
// The ledger entries' header, its sums read from the ledger's totals; the number of entries
// is the notes its journals write (a refusal of a sum names its note).
SaftSectionHead saft_gl_head(const SectionScope& s);
// The codes of `used` the scope's issued invoices give.
void saft_sales_tax_codes(const SectionScope& s, SaftUsedTaxCodes& used);
// What opens a journal: the journal and type of its first line.
struct SaftJournalOpening {
  std::string journal_id;
  std::optional<std::string> journal_type;
};
// The opening of one journal of the ledger entries: its start tag and what it states first.
void write_saft_journal_opening(SaftWriter& w, const SaftJournalOpening& opening);
// The notes of one journal in the scope, after its opening; `opening` is filled from the
// first line, when there is one. The answer is the number of notes written.
std::int64_t write_saft_journal_notes(SaftWriter& w, const SectionScope& s,
                                      std::string_view journal,
                                      std::optional<SaftJournalOpening>& opening);
// The header of the issued invoices, the received invoices and the payments: their number
// and totals, every entry checked (a refusal names the first entry it cannot state).
SaftSectionHead saft_sales_head(const SectionScope& s);
SaftSectionHead saft_purchase_head(const SectionScope& s);
SaftSectionHead saft_payments_head(const SectionScope& s);
// Their entries, after the header. Entries of consecutive scopes written one after the other
// are the entries of the scopes together.
void write_saft_sales_entries(SaftWriter& w, const SectionScope& s);
void write_saft_purchase_entries(SaftWriter& w, const SectionScope& s);
void write_saft_payment_entries(SaftWriter& w, const SectionScope& s);
void write_saft_asset_transactions(SaftWriter& w, const SectionScope& s);

}  // namespace tovanel::domain
