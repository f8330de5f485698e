#include "db/invoices/recurring.hpp"

#include <chrono>

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kBadFrequency =
    "Frecvență invalidă. Valori acceptate: monthly, quarterly, annual";
constexpr std::string_view kBadDay = "Ziua lunii trebuie să fie între 1 și 28";
constexpr std::string_view kForeignContract = "Contractul ales nu aparține companiei.";
constexpr std::string_view kContractOtherClient =
    "Contractul ales este încheiat cu alt client decât clientul șablonului.";

#define RECURRING_COLUMNS                                                                \
  "id, company_id, template_name, client_id, frequency, next_issue_date, day_of_month, " \
  "auto_submit_anaf, active, series, lines_json, notes, created_at, updated_at, contract_id"

constexpr const char* kInvoicesRecurringSelectOne =
    "SELECT " RECURRING_COLUMNS " FROM recurring_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInvoicesRecurringSelectCompany =
    "SELECT " RECURRING_COLUMNS
    " FROM recurring_invoices WHERE company_id = ?1 ORDER BY next_issue_date";
constexpr const char* kInvoicesRecurringContactOfCompany =
    "SELECT 1 FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kContractClient =
    "SELECT contact_id FROM contracts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kTemplateClient =
    "SELECT client_id FROM recurring_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInvoicesRecurringInsert =
    "INSERT INTO recurring_invoices (id, company_id, template_name, client_id, frequency, "
    "next_issue_date, day_of_month, auto_submit_anaf, series, lines_json, notes, contract_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";
constexpr const char* kInvoicesRecurringUpdate =
    "UPDATE recurring_invoices SET template_name = ?3, frequency = ?4, next_issue_date = ?5, "
    "day_of_month = ?6, auto_submit_anaf = ?7, active = ?8, series = ?9, lines_json = ?10, "
    "notes = ?11, contract_id = ?12, updated_at = unixepoch() WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInvoicesRecurringSetActive =
    "UPDATE recurring_invoices SET active = ?3, updated_at = unixepoch() "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kInvoicesRecurringDelete =
    "DELETE FROM recurring_invoices WHERE id = ?1 AND company_id = ?2";

// A contract named by a template is one of the company's, made with the template's client.
void invoices_recurring_check_contract(Connection& conn, const std::string& company_id,
                                       const std::string& client_id,
                                       const std::optional<std::string>& contract_id) {
  if (!contract_id) return;
  auto st = conn.prepare(kContractClient);
  st.bind(1, *contract_id).bind(2, company_id);
  if (!st.step()) throw AppError::validation(std::string(kForeignContract));
  if (st.optional_text(0).value_or("") != client_id) {
    throw AppError::validation(std::string(kContractOtherClient));
  }
}

}  // namespace

RecurringInvoice read_recurring_invoice(const Statement& st) {
  RecurringInvoice r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.template_name = text(st, 2, "template_name");
  r.client_id = text(st, 3, "client_id");
  r.frequency = text(st, 4, "frequency");
  r.next_issue_date = text(st, 5, "next_issue_date");
  r.day_of_month = int64(st, 6, "day_of_month");
  r.auto_submit_anaf = flag(st, 7, "auto_submit_anaf");
  r.active = flag(st, 8, "active");
  r.series = text(st, 9, "series");
  r.lines_json = text(st, 10, "lines_json");
  r.notes = st.optional_text(11);
  r.created_at = int64(st, 12, "created_at");
  r.updated_at = int64(st, 13, "updated_at");
  r.contract_id = st.optional_text(14);
  return r;
}

std::string next_recurring_date(std::string_view date, std::string_view frequency,
                                std::uint32_t day_of_month) {
  using namespace std::chrono;
  year_month_day base{};
  if (auto parsed = util::parse_iso_date(date)) {
    base = *parsed;
  } else {
    auto today = util::parse_iso_date(util::today_local_iso());
    base = today ? *today : year_month_day{year{1970}, January, day{1}};
  }
  const unsigned d = day_of_month == 0 ? 1 : std::min<std::uint32_t>(day_of_month, 28);
  year_month ym = base.year() / base.month();
  if (frequency == "monthly") {
    ym += months{1};
  } else if (frequency == "quarterly") {
    ym += months{3};
  } else if (frequency == "annual") {
    ym += years{1};
  } else {
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(base.year()),
                       static_cast<unsigned>(base.month()), static_cast<unsigned>(base.day()));
  }
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ym.year()),
                     static_cast<unsigned>(ym.month()), d);
}

void check_recurring_schedule(std::string_view frequency, std::int64_t day_of_month) {
  if (frequency != "monthly" && frequency != "quarterly" && frequency != "annual") {
    throw AppError::validation(std::string(kBadFrequency));
  }
  if (day_of_month < 1 || day_of_month > 28) throw AppError::validation(std::string(kBadDay));
}

RecurringInvoice insert_recurring_invoice(Pool& pool, const std::string& company_id,
                                          const std::string& client_id,
                                          const RecurringTemplateInput& input) {
  check_recurring_schedule(input.frequency, input.day_of_month);
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    // The template's customer is a contact of the same company.
    auto st = conn->prepare(kInvoicesRecurringContactOfCompany);
    st.bind(1, client_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  invoices_recurring_check_contract(*conn, company_id, client_id, input.contract_id);
  conn->prepare(kInvoicesRecurringInsert)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, input.template_name)
      .bind(4, client_id)
      .bind(5, input.frequency)
      .bind(6, input.next_issue_date)
      .bind(7, input.day_of_month)
      .bind(8, input.auto_submit_anaf)
      .bind(9, input.series)
      .bind(10, input.lines_json)
      .bind(11, input.notes)
      .bind(12, input.contract_id)
      .exec();
  RecurringInvoice stored;
  {
    auto st = conn->prepare(kInvoicesRecurringSelectOne);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    stored = read_recurring_invoice(st);
  }
  tx.commit();
  return stored;
}

std::vector<RecurringInvoice> list_recurring_invoices(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kInvoicesRecurringSelectCompany);
  st.bind(1, company_id);
  std::vector<RecurringInvoice> out;
  while (st.step()) out.push_back(read_recurring_invoice(st));
  return out;
}

bool update_recurring_invoice(Pool& pool, const std::string& id, const std::string& company_id,
                              const RecurringTemplateInput& input, bool active) {
  check_recurring_schedule(input.frequency, input.day_of_month);
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::string client_id;
  {
    auto st = conn->prepare(kTemplateClient);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) return false;
    client_id = st.optional_text(0).value_or("");
  }
  invoices_recurring_check_contract(*conn, company_id, client_id, input.contract_id);
  const bool changed = conn->prepare(kInvoicesRecurringUpdate)
                           .bind(1, id)
                           .bind(2, company_id)
                           .bind(3, input.template_name)
                           .bind(4, input.frequency)
                           .bind(5, input.next_issue_date)
                           .bind(6, input.day_of_month)
                           .bind(7, input.auto_submit_anaf)
                           .bind(8, active)
                           .bind(9, input.series)
                           .bind(10, input.lines_json)
                           .bind(11, input.notes)
                           .bind(12, input.contract_id)
                           .exec() > 0;
  tx.commit();
  return changed;
}

bool set_recurring_active(Pool& pool, const std::string& id, const std::string& company_id,
                          bool active) {
  auto conn = pool.acquire();
  return conn->prepare(kInvoicesRecurringSetActive)
             .bind(1, id)
             .bind(2, company_id)
             .bind(3, active)
             .exec() > 0;
}

bool delete_recurring_invoice(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kInvoicesRecurringDelete).bind(1, id).bind(2, company_id).exec() > 0;
}

}  // namespace tovanel::db
