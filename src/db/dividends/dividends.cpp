#include "db/dividends/dividends.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kRateNotTabulated =
    "Cota impozitului pe dividende nu este tabelată pentru data {}.";
constexpr std::string_view kRateNotTyped =
    "Cota impozitului pe dividende nu este tabelată pentru data {}. Un administrator o poate "
    "introduce, cu sursa legală, în Setări › Cota impozitului pe dividende.";
constexpr const char* kTypedRateOfYear = "SELECT rate FROM dividend_rates_typed WHERE year = ?1";
constexpr const char* kTypedRates =
    "SELECT year, rate, source, typed_by FROM dividend_rates_typed ORDER BY year";
constexpr const char* kTypedRateUpsert =
    "INSERT INTO dividend_rates_typed (year, rate, source, typed_by) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT (year) DO UPDATE SET rate = excluded.rate, source = excluded.source, "
    "typed_by = excluded.typed_by, typed_at = unixepoch()";
constexpr const char* kDividendInYear =
    "SELECT 1 FROM dividends WHERE substr(distribution_date, 1, 4) = ?1 LIMIT 1";
constexpr std::string_view kInterimBefore2025 =
    "Cota de 10% pentru dividendele din situațiile interimare 2025 se aplică doar distribuirilor "
    "începând cu 2025-01-01.";
constexpr std::string_view kInterimFrom = "2025-01-01";
constexpr std::int64_t kInterimRate = 10;

struct DividendRate {
  std::string_view first_day;  // inclusive
  std::string_view last_day;   // inclusive
  std::int64_t rate;
};

// Fiscal Code art. 43: 5 % from 2017, 8 % from 2023 (Law 296/2023), 10 % from 2025
// (OUG 156/2024), 16 % from 2026 (Law 141/2025).
constexpr std::array<DividendRate, 4> kDbDividendsRates = {{
    {"2017-01-01", "2022-12-31", 5},
    {"2023-01-01", "2024-12-31", 8},
    {"2025-01-01", "2025-12-31", 10},
    {"2026-01-01", "2026-12-31", 16},
}};

constexpr const char* kDbDividendsColumns =
    "SELECT id, company_id, distribution_date, payment_date, gross_amount, tax_rate, tax_amount, "
    "net_amount, interim_2025, shareholder, beneficiary_cnp, beneficiary_resident, "
    "beneficiary_type, beneficiary_country, beneficiary_foreign_tax_id, exempt_art43_4, note "
    "FROM dividends";
constexpr const char* kDbDividendsListWhere =
    " WHERE company_id = ?1 ORDER BY distribution_date DESC, "
    "created_at DESC";
// A text range rather than a prefix test, so the (company, date, created) index finds the
// year in its order; only the columns the statements read.
constexpr const char* kDbDividendsOfYear =
    "SELECT distribution_date, gross_amount, tax_amount, shareholder, beneficiary_cnp, "
    "beneficiary_resident, beneficiary_type, beneficiary_country, beneficiary_foreign_tax_id "
    "FROM dividends WHERE company_id = ?1 AND distribution_date >= ?2 AND distribution_date < ?3 "
    "ORDER BY distribution_date DESC, created_at DESC";
constexpr const char* kDbDividendsGetWhere = " WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbDividendsInsert =
    "INSERT INTO dividends (id, company_id, distribution_date, payment_date, gross_amount, "
    "tax_rate, tax_amount, net_amount, interim_2025, shareholder, beneficiary_cnp, "
    "beneficiary_resident, beneficiary_type, beneficiary_country, beneficiary_foreign_tax_id, "
    "exempt_art43_4, note, created_at) "
    "VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18)";
constexpr const char* kUpdateBeneficiary =
    "UPDATE dividends SET payment_date = ?3, shareholder = ?4, beneficiary_cnp = ?5, "
    "beneficiary_resident = ?6, beneficiary_type = ?7, note = ?8, beneficiary_country = ?9, "
    "beneficiary_foreign_tax_id = ?10 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbDividendsDelete =
    "DELETE FROM dividends WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbDividendsNoteMonths =
    "SELECT DISTINCT substr(transaction_date,1,7) FROM gl_journal WHERE company_id=?1 AND "
    "source_type='DIVIDEND' AND source_id=?2";

Dividend read_dividend(const Statement& st) {
  Dividend d;
  d.id = text(st, 0, "id");
  d.company_id = text(st, 1, "company_id");
  d.distribution_date = text(st, 2, "distribution_date");
  d.payment_date = st.optional_text(3);
  d.gross_amount = text(st, 4, "gross_amount");
  d.tax_rate = int64(st, 5, "tax_rate");
  d.tax_amount = text(st, 6, "tax_amount");
  d.net_amount = text(st, 7, "net_amount");
  d.interim_2025 = flag(st, 8, "interim_2025");
  d.shareholder = st.optional_text(9);
  d.beneficiary_cnp = st.optional_text(10);
  d.beneficiary_resident = flag(st, 11, "beneficiary_resident");
  d.beneficiary_type = text(st, 12, "beneficiary_type");
  d.beneficiary_country = st.optional_text(13);
  d.beneficiary_foreign_tax_id = st.optional_text(14);
  d.exempt_art43_4 = flag(st, 15, "exempt_art43_4");
  d.note = st.optional_text(16);
  d.tax_deadline = dividend_tax_deadline(d.distribution_date, d.payment_date);
  return d;
}

}  // namespace

std::int64_t dividend_tax_rate(std::string_view distribution_date, bool interim_2025) {
  const DividendRate* found = nullptr;
  for (const auto& row : kDbDividendsRates) {
    if (distribution_date >= row.first_day && distribution_date <= row.last_day) found = &row;
  }
  if (found == nullptr) {
    throw AppError::validation(fmt::format(fmt::runtime(kRateNotTabulated), distribution_date));
  }
  if (!interim_2025) return found->rate;
  if (distribution_date < kInterimFrom) throw AppError::validation(std::string(kInterimBefore2025));
  return kInterimRate;
}

std::int64_t dividend_tax_rate(Pool& pool, std::string_view distribution_date, bool interim_2025) {
  const bool built_in =
      std::any_of(kDbDividendsRates.begin(), kDbDividendsRates.end(), [&](const DividendRate& row) {
        return distribution_date >= row.first_day && distribution_date <= row.last_day;
      });
  if (built_in || interim_2025) return dividend_tax_rate(distribution_date, interim_2025);
  std::int32_t year = 0;
  const char* first = distribution_date.data();
  if (distribution_date.size() < 4 || std::from_chars(first, first + 4, year).ec != std::errc()) {
    year = 0;
  }
  auto conn = pool.acquire();
  auto st = conn->prepare(kTypedRateOfYear);
  st.bind(1, static_cast<std::int64_t>(year));
  if (!st.step()) {
    throw AppError::validation(fmt::format(fmt::runtime(kRateNotTyped), distribution_date));
  }
  return int64(st, 0, "rate");
}

std::vector<DividendRateRow> list_dividend_rates(Pool& pool) {
  std::vector<DividendRateRow> out;
  for (const auto& row : kDbDividendsRates) {
    out.push_back({std::string(row.first_day), std::string(row.last_day), row.rate, "", false, ""});
  }
  auto conn = pool.acquire();
  auto st = conn->prepare(kTypedRates);
  while (st.step()) {
    const std::int64_t year = int64(st, 0, "year");
    out.push_back({fmt::format("{:04}-01-01", year), fmt::format("{:04}-12-31", year),
                   int64(st, 1, "rate"), text(st, 2, "source"), true, text(st, 3, "typed_by")});
  }
  return out;
}

bool dividend_year_built_in(std::int32_t year) {
  const std::string first = fmt::format("{:04}-01-01", year);
  const std::string last = fmt::format("{:04}-12-31", year);
  return std::any_of(
      kDbDividendsRates.begin(), kDbDividendsRates.end(),
      [&](const DividendRate& row) { return first <= row.last_day && last >= row.first_day; });
}

bool store_typed_dividend_rate(Pool& pool, std::int32_t year, std::int64_t rate,
                               const std::string& source, const std::string& typed_by) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto st = conn->prepare(kDividendInYear);
    st.bind(1, fmt::format("{:04}", year));
    if (st.step()) return false;
  }
  conn->prepare(kTypedRateUpsert)
      .bind(1, static_cast<std::int64_t>(year))
      .bind(2, rate)
      .bind(3, source)
      .bind(4, typed_by)
      .exec();
  tx.commit();
  return true;
}

std::string dividend_tax_deadline(std::string_view distribution_date,
                                  const std::optional<std::string>& payment_date) {
  std::int32_t year = 0;
  if (distribution_date.size() >= 4) {
    const char* first = distribution_date.data();
    const auto [end, ec] = std::from_chars(first, first + 4, year);
    if (ec != std::errc() || end != first + 4) year = 0;
  }
  if (payment_date) {
    if (const auto paid = util::parse_iso_date(util::trim(*payment_date))) {
      const int paid_year = static_cast<int>(paid->year());
      if (paid_year <= year) {
        int month = static_cast<int>(static_cast<unsigned>(paid->month())) + 1;
        int due_year = paid_year;
        if (month > 12) {
          month = 1;
          ++due_year;
        }
        return fmt::format("{:04}-{:02}-25", due_year, month);
      }
    }
  }
  return fmt::format("{:04}-01-25", year + 1);
}

std::vector<Dividend> list_dividends_for_period(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbDividendsColumns) + kDbDividendsListWhere);
  st.bind(1, company_id);
  std::vector<Dividend> out;
  while (st.step()) out.push_back(read_dividend(st));
  return out;
}

void visit_dividends_of_year(Pool& pool, const std::string& company_id, std::int32_t year,
                             const std::function<void(const DeclaredDividend&)>& visit) {
  // Every text starting with the year lies between it and the year with its last digit
  // raised ("2026" .. "2027", "9999" .. "999:").
  const std::string first = fmt::format("{:04}", year);
  std::string past = first;
  ++past.back();
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbDividendsOfYear);
  st.bind(1, company_id).bind(2, first).bind(3, past);
  DeclaredDividend d;
  while (st.step()) {
    d.distribution_date = text_view(st, 0, "distribution_date");
    d.gross_amount = text_view(st, 1, "gross_amount");
    d.tax_amount = text_view(st, 2, "tax_amount");
    d.shareholder = st.optional_text_view(3);
    d.beneficiary_cnp = st.optional_text_view(4);
    d.beneficiary_resident = flag(st, 5, "beneficiary_resident");
    d.beneficiary_type = text_view(st, 6, "beneficiary_type");
    d.beneficiary_country = st.optional_text_view(7);
    d.beneficiary_foreign_tax_id = st.optional_text_view(8);
    visit(d);
  }
}

Dividend get_dividend(Connection& conn, const std::string& id, const std::string& company_id) {
  auto st = conn.prepare(std::string(kDbDividendsColumns) + kDbDividendsGetWhere);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_dividend(st);
}

Dividend get_dividend(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return get_dividend(*conn, id, company_id);
}

void insert_dividend(Connection& conn, const Dividend& d, std::int64_t created_at) {
  conn.prepare(kDbDividendsInsert)
      .bind(1, d.id)
      .bind(2, d.company_id)
      .bind(3, d.distribution_date)
      .bind(4, d.payment_date)
      .bind(5, d.gross_amount)
      .bind(6, d.tax_rate)
      .bind(7, d.tax_amount)
      .bind(8, d.net_amount)
      .bind(9, d.interim_2025)
      .bind(10, d.shareholder)
      .bind(11, d.beneficiary_cnp)
      .bind(12, d.beneficiary_resident)
      .bind(13, d.beneficiary_type)
      .bind(14, d.beneficiary_country)
      .bind(15, d.beneficiary_foreign_tax_id)
      .bind(16, d.exempt_art43_4)
      .bind(17, d.note)
      .bind(18, created_at)
      .exec();
}

bool update_dividend_beneficiary(Connection& conn, const Dividend& d) {
  return conn.prepare(kUpdateBeneficiary)
             .bind(1, d.id)
             .bind(2, d.company_id)
             .bind(3, d.payment_date)
             .bind(4, d.shareholder)
             .bind(5, d.beneficiary_cnp)
             .bind(6, d.beneficiary_resident)
             .bind(7, d.beneficiary_type)
             .bind(8, d.note)
             .bind(9, d.beneficiary_country)
             .bind(10, d.beneficiary_foreign_tax_id)
             .exec() > 0;
}

bool delete_dividend(Connection& conn, const std::string& id, const std::string& company_id) {
  return conn.prepare(kDbDividendsDelete).bind(1, id).bind(2, company_id).exec() > 0;
}

std::vector<std::string> dividend_note_months(Connection& conn, const std::string& company_id,
                                              const std::string& id) {
  auto st = conn.prepare(kDbDividendsNoteMonths);
  st.bind(1, company_id).bind(2, id);
  std::vector<std::string> out;
  while (st.step()) out.push_back(st.text(0));
  return out;
}

}  // namespace tovanel::db
