#pragma once
// The user's own companies: the record, its lookups and writes, the fiscal-code check,
// and the turnover sums read from the ledger and the invoices.
//
// Every function runs its statements on pooled connections of its own; failures of the
// pool or of a statement are AppError (Database).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct Company {
  std::string id;
  std::string cui;
  std::string legal_name;
  std::optional<std::string> trade_name;
  std::optional<std::string> registry_number;
  bool vat_payer = true;
  bool cash_vat = false;
  std::string address;
  std::string city;
  std::string county;
  std::optional<std::string> postal_code;
  std::string country;
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> contact_person;  // the full name the authority may ask for
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  bool is_active = true;
  bool spv_enabled = false;
  std::string tax_regime;
  std::string invoice_series;
  std::int64_t last_invoice_number = 0;
  std::optional<std::string> logo_path;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::string vat_period = "monthly";  // of the VAT return: "monthly" or "quarterly"
};

// The columns a creation or a reactivation writes, defaults already applied.
struct CompanyFields {
  std::string legal_name;
  std::optional<std::string> trade_name;
  std::optional<std::string> registry_number;
  bool vat_payer = true;
  std::string address;
  std::string city;
  std::string county;
  std::optional<std::string> postal_code;
  std::string country = "RO";
  std::optional<std::string> email;
  std::optional<std::string> phone;
  std::optional<std::string> contact_person;
  std::optional<std::string> iban;
  std::optional<std::string> bank_name;
  std::string invoice_series = "FACT";
  std::string tax_regime = "micro";
};

// Checks a Romanian fiscal code (util::check_cui: optional "RO", 2-10 digits not beginning
// with 0, check digit).
// Throws AppError (Validation) with one of its two messages; changes nothing.
void validate_company_cui(std::string_view cui);

// The company with this id, active or soft-deleted. NotFound when there is none.
Company fetch_company(Pool& pool, std::string_view id);

// The active companies by legal name in byte order.
std::vector<Company> fetch_companies(Pool& pool);

// The company whose stored code is the same fiscal code as `cui`, active or not: both
// sides compared by util::normalize_cui, so "RO18590303" and " 18590303" meet.
std::optional<Company> find_company_by_cui(Pool& pool, std::string_view cui);

// Inserts a new active company; counters and flags take their column defaults.
void insert_company(Pool& pool, std::string_view id, std::string_view cui,
                    const CompanyFields& fields, std::int64_t now);

// Brings a soft-deleted company back with new data, keeping id, code, counters, logo
// and flags.
void reactivate_company(Pool& pool, std::string_view id, const CompanyFields& fields,
                        std::int64_t now);

// Rewrites every editable column of the row `company.id` from `company`.
void write_company(Pool& pool, const Company& company, std::int64_t now);

// Soft delete; false when no row has this id.
bool deactivate_company(Pool& pool, std::string_view id, std::int64_t now);

// Sets the counter of the last invoice number.
void set_last_invoice_number(Pool& pool, std::string_view id, std::int64_t value);

// The VAT status of a day (YYYY-MM-DD, a time after it allowed): the stored one from the day
// it holds since, the other one before; with no such day, the stored one for every day.
bool vat_status_on(bool vat_payer, const std::optional<std::string>& since, std::string_view date);
// The same read from the company's row; NotFound without one.
bool vat_payer_on(Pool& pool, std::string_view id, std::string_view date);
// Records the day from which the company's current VAT status holds.
void set_vat_payer_since(Pool& pool, std::string_view id, std::string_view date);

// The number of invoices of the company, whatever their status.
std::int64_t count_company_invoices(Pool& pool, std::string_view id);

// The stored last invoice number; nullopt when no company has this id.
std::optional<std::int64_t> last_invoice_number(Pool& pool, std::string_view id);

// SUM of net invoice amounts in lei over the period, as the database computes it.
// `with_storned` also counts invoices cancelled by a storno (and the storno documents).
double sum_invoice_turnover(Pool& pool, std::string_view company_id, std::string_view first_day,
                            std::string_view last_day, bool with_storned);

// A double sum turned into an exact decimal; NaN, infinities and values out of range
// become 0.
util::Decimal decimal_from_sum(double value);

}  // namespace tovanel::db
