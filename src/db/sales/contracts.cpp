#include "db/sales/contracts.hpp"

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDbContractsBadStatus =
    "Status invalid: '{}'. Valori acceptate: draft, active, expired, terminated";
constexpr std::string_view kDbContractsBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kDbContractsTransition = "Tranziție de status nepermisă: {} → {}";
constexpr std::string_view kDbContractsChangedMeanwhile =
    "Statusul contractului s-a schimbat între timp ({} → {}). Reîncărcați contractul și "
    "reîncercați.";
constexpr std::string_view kDbContractsForeignContact = "Partenerul ales nu aparține companiei.";
constexpr std::string_view kBadValue =
    "Valoarea contractului este invalidă: '{}' — folosiți formatul 1234.56.";

#define CONTRACT_COLUMNS                                                                       \
  "id, company_id, contact_id, number, title, object, value, currency, start_date, end_date, " \
  "status, payment_terms_days, auto_renew, renewal_notice_days, notes, created_at, updated_at"

constexpr const char* kDbContractsSelectOne =
    "SELECT " CONTRACT_COLUMNS " FROM contracts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContractsSelectCompany =
    "SELECT " CONTRACT_COLUMNS
    " FROM contracts WHERE company_id = ?1 ORDER BY start_date DESC, created_at DESC";
constexpr const char* kSelectStatus =
    "SELECT status FROM contracts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContractsContactOfCompany =
    "SELECT 1 FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContractsInsert =
    "INSERT INTO contracts (" CONTRACT_COLUMNS
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?16)";
constexpr const char* kDbContractsUpdate =
    "UPDATE contracts SET contact_id = ?3, number = ?4, title = ?5, object = ?6, value = ?7, "
    "currency = ?8, start_date = ?9, end_date = ?10, payment_terms_days = ?12, "
    "auto_renew = ?13, renewal_notice_days = ?14, notes = ?15, updated_at = ?16 "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContractsSetStatus =
    "UPDATE contracts SET status = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = ?5";
constexpr const char* kReleaseTemplates =
    "UPDATE recurring_invoices SET contract_id = NULL WHERE contract_id = ?1 AND company_id = ?2";
constexpr const char* kDbContractsDelete =
    "DELETE FROM contracts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSelectTemplates =
    "SELECT id, company_id, template_name, client_id, frequency, next_issue_date, "
    "day_of_month, auto_submit_anaf, active, series, lines_json, notes, created_at, updated_at, "
    "contract_id FROM recurring_invoices WHERE contract_id = ?1 AND company_id = ?2 "
    "ORDER BY next_issue_date ASC, id ASC";

Contract read_contract(const Statement& st) {
  Contract c;
  c.id = text(st, 0, "id");
  c.company_id = text(st, 1, "company_id");
  c.contact_id = st.optional_text(2);
  c.number = st.optional_text(3);
  c.title = text(st, 4, "title");
  c.object = st.optional_text(5);
  c.value = st.optional_text(6);
  c.currency = text(st, 7, "currency");
  c.start_date = text(st, 8, "start_date");
  c.end_date = st.optional_text(9);
  c.status = text(st, 10, "status");
  c.payment_terms_days = st.optional_int64(11);
  c.auto_renew = flag(st, 12, "auto_renew");
  c.renewal_notice_days = int64(st, 13, "renewal_notice_days");
  c.notes = st.optional_text(14);
  c.created_at = int64(st, 15, "created_at");
  c.updated_at = int64(st, 16, "updated_at");
  return c;
}

// The trimmed date, or Validation naming the field and the text as received.
std::string db_contracts_checked_date(std::string_view label, const std::string& text) {
  std::string trimmed = util::trim(text);
  if (!util::parse_iso_date(trimmed)) {
    throw AppError::validation(fmt::format(fmt::runtime(kDbContractsBadDate), label, text));
  }
  return trimmed;
}

// The fields as stored: dates trimmed, a blank end date absent, defaults applied.
ContractFields normalised(const ContractFields& in) {
  ContractFields f = in;
  f.start_date = db_contracts_checked_date("Data de start", in.start_date);
  if (in.end_date && !util::trim(*in.end_date).empty()) {
    f.end_date = db_contracts_checked_date("Data de sfârșit", *in.end_date);
  } else {
    f.end_date.reset();
  }
  // Stored as canonical text, so that "18.000,00" can never be kept and read back as 18.
  if (in.value && !util::trim(*in.value).empty()) {
    const auto read = util::read_amount_text(*in.value);
    if (read.fault == util::AmountTextFault::TooLarge) util::refuse_too_large(1, "Valoare");
    if (!read.ok()) throw AppError::validation(fmt::format(fmt::runtime(kBadValue), *in.value));
    f.value = read.value.to_string();
  } else {
    f.value.reset();
  }
  if (!f.currency) f.currency = "RON";
  if (!f.auto_renew) f.auto_renew = false;
  if (!f.renewal_notice_days) f.renewal_notice_days = 30;
  return f;
}

void db_contracts_require_company_contact(Connection& conn,
                                          const std::optional<std::string>& contact_id,
                                          const std::string& company_id) {
  if (!contact_id) return;
  auto st = conn.prepare(kDbContractsContactOfCompany);
  st.bind(1, *contact_id).bind(2, company_id);
  if (!st.step()) throw AppError::validation(std::string(kDbContractsForeignContact));
}

void bind_fields(Statement& st, const std::string& id, const std::string& company_id,
                 const ContractFields& f, std::int64_t now) {
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, f.contact_id)
      .bind(4, f.number)
      .bind(5, f.title)
      .bind(6, f.object)
      .bind(7, f.value)
      .bind(8, *f.currency)
      .bind(9, f.start_date)
      .bind(10, f.end_date)
      .bind(12, f.payment_terms_days)
      .bind(13, *f.auto_renew)
      .bind(14, *f.renewal_notice_days)
      .bind(15, f.notes)
      .bind(16, now);
}

bool is_status_word(std::string_view s) {
  return s == "draft" || s == "active" || s == "expired" || s == "terminated";
}

}  // namespace

void check_contract_status(std::string_view status) {
  if (!is_status_word(status)) {
    throw AppError::validation(fmt::format(fmt::runtime(kDbContractsBadStatus), status));
  }
}

bool can_transition_contract(std::string_view from, std::string_view to) {
  if (from == to) return is_status_word(to);
  if (from == "draft") return to == "active" || to == "terminated";
  if (from == "active") return to == "expired" || to == "terminated";
  if (from == "expired") return to == "terminated" || to == "active";
  return false;
}

Contract fetch_contract(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbContractsSelectOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_contract(st);
}

std::vector<Contract> list_contracts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbContractsSelectCompany);
  st.bind(1, company_id);
  std::vector<Contract> out;
  while (st.step()) out.push_back(read_contract(st));
  return out;
}

std::vector<RecurringInvoice> list_contract_recurring(Pool& pool, const std::string& contract_id,
                                                      const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectTemplates);
  st.bind(1, contract_id).bind(2, company_id);
  std::vector<RecurringInvoice> out;
  while (st.step()) out.push_back(read_recurring_invoice(st));
  return out;
}

Contract create_contract(Pool& pool, const std::string& company_id, const ContractFields& fields,
                         const std::optional<std::string>& status) {
  const ContractFields f = normalised(fields);
  const std::string word = status.value_or("active");
  check_contract_status(word);
  const std::string id = util::uuid_v7();
  {
    auto conn = pool.acquire();
    Transaction tx(*conn);
    db_contracts_require_company_contact(*conn, f.contact_id, company_id);
    auto st = conn->prepare(kDbContractsInsert);
    bind_fields(st, id, company_id, f, util::unix_seconds_now());
    st.bind(11, word);
    st.exec();
    tx.commit();
  }
  return fetch_contract(pool, id, company_id);
}

void update_contract(Pool& pool, const std::string& id, const std::string& company_id,
                     const ContractFields& fields) {
  const ContractFields f = normalised(fields);
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto st = conn->prepare(kSelectStatus);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  db_contracts_require_company_contact(*conn, f.contact_id, company_id);
  auto st = conn->prepare(kDbContractsUpdate);
  bind_fields(st, id, company_id, f, util::unix_seconds_now());
  if (st.exec() == 0) throw AppError::not_found();
  tx.commit();
}

void set_contract_status(Pool& pool, const std::string& id, const std::string& company_id,
                         const std::string& status) {
  check_contract_status(status);
  auto conn = pool.acquire();
  std::string current;
  {
    auto st = conn->prepare(kSelectStatus);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    current = text(st, 0, "status");
  }
  if (!can_transition_contract(current, status)) {
    throw AppError::validation(fmt::format(fmt::runtime(kDbContractsTransition), current, status));
  }
  auto st = conn->prepare(kDbContractsSetStatus);
  st.bind(1, id).bind(2, company_id).bind(3, status).bind(4, util::unix_seconds_now());
  st.bind(5, current);
  if (st.exec() == 0) {
    auto again = conn->prepare(kSelectStatus);
    again.bind(1, id).bind(2, company_id);
    if (!again.step()) throw AppError::not_found();
    throw AppError::validation(
        fmt::format(fmt::runtime(kDbContractsChangedMeanwhile), current, text(again, 0, "status")));
  }
}

void delete_contract(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto st = conn->prepare(kSelectStatus);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  conn->prepare(kReleaseTemplates).bind(1, id).bind(2, company_id).exec();
  if (conn->prepare(kDbContractsDelete).bind(1, id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
  tx.commit();
}

}  // namespace tovanel::db
