#pragma once
// The dividend register: one row per distribution to one beneficiary, its withholding rate
// from the dated rate table and the tax deadline worked out on every read.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Dividend {
  std::string id;
  std::string company_id;
  std::string distribution_date;
  std::optional<std::string> payment_date;
  std::string gross_amount;
  std::int64_t tax_rate = 0;
  std::string tax_amount;
  std::string net_amount;
  bool interim_2025 = false;
  std::optional<std::string> shareholder;
  std::optional<std::string> beneficiary_cnp;
  bool beneficiary_resident = true;
  std::string beneficiary_type = "PF";
  std::optional<std::string> beneficiary_country;
  std::optional<std::string> beneficiary_foreign_tax_id;
  bool exempt_art43_4 = false;
  std::optional<std::string> note;
  std::string tax_deadline;  // computed, not stored
};

// The withholding percent for a distribution date (YYYY-MM-DD) and the interim-2025 flag,
// from the dated rate table. Validation when the table has no row for the date, or when the
// interim flag is set on a distribution before 2025.
std::int64_t dividend_tax_rate(std::string_view distribution_date, bool interim_2025);
// As above, a date past the built-in table taking the rate typed for its year in the file;
// the refusal names the screen where the rate is typed.
std::int64_t dividend_tax_rate(Pool& pool, std::string_view distribution_date, bool interim_2025);

// A year's rate as the table holds it: built in (with no source) or typed.
struct DividendRateRow {
  std::string first_day;
  std::string last_day;
  std::int64_t rate = 0;
  std::string source;
  bool typed = false;
  std::string typed_by;
};
// The built-in rows, then the typed years, oldest first.
std::vector<DividendRateRow> list_dividend_rates(Pool& pool);
// Whether the built-in table holds a day of the year.
bool dividend_year_built_in(std::int32_t year);
// Stores or replaces a typed year in one write transaction; false, and nothing written,
// when a dividend of any company was already distributed in that year.
bool store_typed_dividend_rate(Pool& pool, std::int32_t year, std::int64_t rate,
                               const std::string& source, const std::string& typed_by);

// The 25th of the month after a payment made in the distribution year, else 25 January
// of the following year.
std::string dividend_tax_deadline(std::string_view distribution_date,
                                  const std::optional<std::string>& payment_date);

// Every dividend of the company, newest distribution first, then newest created first.
std::vector<Dividend> list_dividends_for_period(Pool& pool, const std::string& company_id);
// What the yearly statements read of a dividend. The views last only while the visit runs.
struct DeclaredDividend {
  std::string_view distribution_date;
  std::string_view gross_amount;
  std::string_view tax_amount;
  std::optional<std::string_view> shareholder;
  std::optional<std::string_view> beneficiary_cnp;
  bool beneficiary_resident = true;
  std::string_view beneficiary_type;
  std::optional<std::string_view> beneficiary_country;
  std::optional<std::string_view> beneficiary_foreign_tax_id;
};
// The distributions dated in `year`, in the order of list_dividends_for_period, each handed
// to `visit` straight from the row: a year of thousands is read without copying it.
void visit_dividends_of_year(Pool& pool, const std::string& company_id, std::int32_t year,
                             const std::function<void(const DeclaredDividend&)>& visit);
// NotFound when the company has no dividend with that id.
Dividend get_dividend(Pool& pool, const std::string& id, const std::string& company_id);

// Writers running in the caller's transaction.
void insert_dividend(Connection& conn, const Dividend& d, std::int64_t created_at);
bool update_dividend_beneficiary(Connection& conn, const Dividend& d);
bool delete_dividend(Connection& conn, const std::string& id, const std::string& company_id);
// The months (YYYY-MM) of the dividend's posted note.
std::vector<std::string> dividend_note_months(Connection& conn, const std::string& company_id,
                                              const std::string& id);
Dividend get_dividend(Connection& conn, const std::string& id, const std::string& company_id);

}  // namespace tovanel::db
