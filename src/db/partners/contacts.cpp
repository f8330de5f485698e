#include "db/partners/contacts.hpp"

#include <fmt/format.h>

#include "db/companies/companies.hpp"
#include "db/like.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/counties.hpp"
#include "util/cui.hpp"
#include "util/dates.hpp"
#include "util/json.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kOwnCompany = "Nu puteți adăuga propria companie ca și contact.";
constexpr std::string_view kDuplicate =
    "Există deja un contact cu acest CUI pentru această companie.";
constexpr std::string_view kDbContactsCountyUnknown =
    "Județ necunoscut: '{}'. Alegeți județul din listă (codul auto, de ex. BV, CJ sau B pentru "
    "București).";

#define CONTACT_COLUMNS                                                                 \
  "id, company_id, contact_type, cui, legal_name, vat_payer, is_individual, cash_vat, " \
  "address, city, county, country, email, phone, currency, iban, bank_name, swift, "    \
  "payment_term_days, created_at, updated_at"

constexpr const char* kDbContactsSelectOne =
    "SELECT " CONTACT_COLUMNS " FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContactsQuery =
    "SELECT " CONTACT_COLUMNS
    " FROM contacts WHERE company_id = ?1 AND (?2 IS NULL OR fold_text(legal_name) LIKE ?2 ESCAPE "
    "'\\' "
    "OR fold_text(cui) LIKE ?2 ESCAPE '\\' OR fold_text(city) LIKE ?2 ESCAPE '\\') "
    "ORDER BY legal_name LIMIT ?3 OFFSET ?4";
constexpr const char* kDbContactsByIds =
    "SELECT " CONTACT_COLUMNS
    " FROM contacts WHERE company_id = ?1 AND id IN (SELECT value FROM json_each(?2)) "
    "ORDER BY legal_name";
constexpr const char* kDbContactsCompanyCui = "SELECT cui FROM companies WHERE id = ?1";
// The same number in two countries names two partners: the country takes part in the
// comparison (blank counts as RO; Greece is GR or EL).
#define CONTACT_SAME_COUNTRY \
  " AND (CASE WHEN trim(country) = '' THEN 'RO' ELSE upper(trim(country)) END) IN (?4, ?5)"
// "+company_id" keeps the planner on the code's index: by the company's index alone, every
// insert would read all of the company's contacts (a batch import of thousands).
constexpr const char* kDuplicateOnInsert =
    "SELECT id FROM contacts WHERE +company_id = ?1 AND (cui = ?2 OR cui = 'RO' || "
    "?2)" CONTACT_SAME_COUNTRY " LIMIT 1";
constexpr const char* kDuplicateOnUpdate =
    "SELECT id FROM contacts WHERE +company_id = ?1 AND (cui = ?2 OR cui = 'RO' || ?2) "
    "AND id != ?3" CONTACT_SAME_COUNTRY " LIMIT 1";
#undef CONTACT_SAME_COUNTRY
constexpr const char* kDbContactsInsert =
    "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, vat_payer, address, "
    "city, county, country, email, phone, currency, is_individual, cash_vat, iban, bank_name, "
    "swift, payment_term_days, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?16, ?17, ?18, ?19, "
    "?20, ?15, ?15)";
constexpr const char* kDbContactsUpdate =
    "UPDATE contacts SET contact_type = ?2, cui = ?3, legal_name = ?4, vat_payer = ?5, "
    "address = ?6, city = ?7, county = ?8, country = ?9, email = ?10, phone = ?11, "
    "currency = ?12, is_individual = ?13, cash_vat = ?16, iban = ?17, bank_name = ?18, "
    "swift = ?19, payment_term_days = ?20, updated_at = ?14 WHERE id = ?1 AND company_id = ?15";
constexpr const char* kDbContactsDelete = "DELETE FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbContactsCountInvoices =
    "SELECT COUNT(*) FROM invoices WHERE contact_id = ?1 AND company_id = ?2";
constexpr const char* kCountQuotes =
    "SELECT COUNT(*) FROM quotes WHERE contact_id = ?1 AND company_id = ?2";
constexpr const char* kCountOrders =
    "SELECT COUNT(*) FROM orders WHERE contact_id = ?1 AND company_id = ?2";
constexpr const char* kCountContracts =
    "SELECT COUNT(*) FROM contracts WHERE contact_id = ?1 AND company_id = ?2";

std::int64_t db_contacts_now_seconds() { return util::unix_seconds_now(); }

Contact read_contact(const Statement& st) {
  Contact c;
  c.id = text(st, 0, "id");
  c.company_id = text(st, 1, "company_id");
  c.contact_type = text(st, 2, "contact_type");
  c.cui = st.optional_text(3);
  c.legal_name = text(st, 4, "legal_name");
  c.vat_payer = flag(st, 5, "vat_payer");
  c.is_individual = flag(st, 6, "is_individual");
  c.cash_vat = flag(st, 7, "cash_vat");
  c.address = st.optional_text(8);
  c.city = st.optional_text(9);
  c.county = st.optional_text(10);
  c.country = text(st, 11, "country");
  c.email = st.optional_text(12);
  c.phone = st.optional_text(13);
  c.currency = st.optional_text(14);
  c.iban = st.optional_text(15);
  c.bank_name = st.optional_text(16);
  c.swift = st.optional_text(17);
  c.payment_term_days = st.optional_int64(18);
  c.created_at = int64(st, 19, "created_at");
  c.updated_at = int64(st, 20, "updated_at");
  return c;
}

// The comparison key of a code, or nullopt when there is no code to apply the rules to.
std::optional<std::string> cui_key(const std::optional<std::string>& cui) {
  if (!cui) return std::nullopt;
  std::string key = util::normalize_cui(*cui);
  if (key.empty()) return std::nullopt;
  return key;
}

void refuse_own_company(Connection& conn, const std::string& company_id, const std::string& key) {
  auto st = conn.cached(kDbContactsCompanyCui);
  st.bind(1, company_id);
  if (!st.step()) throw AppError::not_found();
  if (util::normalize_cui(text(st, 0, "cui")) == key) {
    throw AppError::validation(std::string(kOwnCompany));
  }
}

void refuse_duplicate(Statement st, const std::optional<std::string>& country) {
  std::string code = country ? util::ascii_upper(util::trim(*country)) : std::string("RO");
  if (code.empty()) code = "RO";
  std::string other = code;
  if (code == "GR") other = "EL";
  if (code == "EL") other = "GR";
  st.bind(4, code).bind(5, other);
  if (st.step()) throw AppError::validation(std::string(kDuplicate));
}

// A Romanian address names its county by the official code (stored so); a county left
// blank stays blank, and another country's county stays as typed.
std::optional<std::string> db_contacts_checked_county(const std::optional<std::string>& county,
                                                      const std::optional<std::string>& country) {
  if (!county || util::trim(*county).empty()) return county;
  if (!util::is_romania(country ? std::optional<std::string_view>(*country) : std::nullopt))
    return county;
  auto code = util::county_code_of(*county);
  if (!code)
    throw AppError::validation(fmt::format(fmt::runtime(kDbContactsCountyUnknown), *county));
  return code;
}

bool is_romanian_country(const std::optional<std::string>& country) {
  return !country || util::ascii_upper(util::trim(*country)) == "RO";
}

// Opens an IMMEDIATE transaction unless the caller already holds one.
class DbContactsJoinedTransaction {
 public:
  explicit DbContactsJoinedTransaction(Connection& conn) {
    if (!conn.in_transaction()) tx_.emplace(conn);
  }
  void commit() {
    if (tx_) tx_->commit();
  }

 private:
  std::optional<Transaction> tx_;
};

}  // namespace

std::string_view contact_type_word(ContactType type) {
  switch (type) {
    case ContactType::Customer:
      return "CUSTOMER";
    case ContactType::Supplier:
      return "SUPPLIER";
    case ContactType::Both:
      return "BOTH";
  }
  return "CUSTOMER";
}

std::optional<ContactType> parse_contact_type(std::string_view word) {
  if (word == "CUSTOMER") return ContactType::Customer;
  if (word == "SUPPLIER") return ContactType::Supplier;
  if (word == "BOTH") return ContactType::Both;
  return std::nullopt;
}

Contact fetch_contact(Connection& conn, const std::string& id, const std::string& company_id) {
  // Kept compiled: a listing or an export reads its partners one by one.
  auto st = conn.cached(kDbContactsSelectOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_contact(st);
}

Contact fetch_contact(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_contact(*conn, id, company_id);
}

// Its statements are kept compiled: an import creates thousands of partners in one go.
Contact insert_contact(Connection& conn, const CreateContactInput& input) {
  DbContactsJoinedTransaction tx(conn);
  const auto key = cui_key(input.cui);
  if (key) refuse_own_company(conn, input.company_id, *key);
  if (key && !input.is_individual.value_or(false) && is_romanian_country(input.country) &&
      util::is_romanian_cui_form(*key)) {
    validate_company_cui(*input.cui);
  }
  if (key) {
    auto st = conn.cached(kDuplicateOnInsert);
    st.bind(1, input.company_id).bind(2, *key).bind_null(3);
    refuse_duplicate(std::move(st), input.country);
  }

  const std::string id = util::uuid_v7();
  const std::int64_t now = db_contacts_now_seconds();
  std::optional<std::string> stored_cui;
  if (input.cui) {
    std::string trimmed = util::trim(*input.cui);
    if (!trimmed.empty()) stored_cui = std::move(trimmed);
  }
  auto st = conn.cached(kDbContactsInsert);
  st.bind(1, id)
      .bind(2, input.company_id)
      .bind(3, contact_type_word(input.contact_type))
      .bind(4, stored_cui)
      .bind(5, input.legal_name)
      .bind(6, input.vat_payer.value_or(false))
      .bind(7, input.address)
      .bind(8, input.city)
      .bind(9, db_contacts_checked_county(input.county, input.country))
      .bind(10, input.country.value_or("RO"))
      .bind(11, input.email)
      .bind(12, input.phone)
      .bind(13, input.currency)
      .bind(14, input.is_individual.value_or(false))
      .bind(15, now)
      .bind(16, input.cash_vat.value_or(false))
      .bind(17, input.iban ? std::optional(util::compact_iban(*input.iban)) : std::nullopt)
      .bind(18, input.bank_name)
      .bind(19, input.swift)
      .bind(20, input.payment_term_days);
  st.exec();
  Contact stored = fetch_contact(conn, id, input.company_id);
  tx.commit();
  return stored;
}

Contact insert_contact(Pool& pool, const CreateContactInput& input) {
  auto conn = pool.acquire();
  return insert_contact(*conn, input);
}

Contact update_contact(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateContactInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  Contact current = fetch_contact(*conn, id, company_id);

  const std::optional<std::string> resulting_cui = input.cui ? input.cui : current.cui;
  if (const auto key = cui_key(resulting_cui)) {
    refuse_own_company(*conn, company_id, *key);
    auto st = conn->prepare(kDuplicateOnUpdate);
    st.bind(1, company_id).bind(2, *key).bind(3, id);
    refuse_duplicate(std::move(st), input.country ? input.country : current.country);
  }

  auto pick = [](const std::optional<std::string>& given,
                 const std::optional<std::string>& stored) { return given ? given : stored; };
  auto st = conn->prepare(kDbContactsUpdate);
  st.bind(1, id)
      .bind(2, input.contact_type ? contact_type_word(*input.contact_type)
                                  : std::string_view(current.contact_type))
      .bind(3, resulting_cui)
      .bind(4, input.legal_name.value_or(current.legal_name))
      .bind(5, input.vat_payer.value_or(current.vat_payer))
      .bind(6, pick(input.address, current.address))
      .bind(7, pick(input.city, current.city))
      .bind(8, input.county || input.country
                   ? db_contacts_checked_county(pick(input.county, current.county),
                                                input.country.value_or(current.country))
                   : current.county)
      .bind(9, input.country.value_or(current.country))
      .bind(10, pick(input.email, current.email))
      .bind(11, pick(input.phone, current.phone))
      .bind(12, pick(input.currency, current.currency))
      .bind(13, input.is_individual.value_or(current.is_individual))
      .bind(14, db_contacts_now_seconds())
      .bind(15, company_id)
      .bind(16, input.cash_vat.value_or(current.cash_vat))
      .bind(17, pick(input.iban ? std::optional(util::compact_iban(*input.iban)) : std::nullopt,
                     current.iban))
      .bind(18, pick(input.bank_name, current.bank_name))
      .bind(19, pick(input.swift, current.swift))
      .bind(20, input.payment_term_days ? input.payment_term_days : current.payment_term_days);
  st.exec();
  Contact stored = fetch_contact(*conn, id, company_id);
  tx.commit();
  return stored;
}

std::vector<Contact> query_contacts(Pool& pool, const std::string& company_id,
                                    const std::optional<std::string>& query,
                                    std::optional<std::int64_t> limit,
                                    std::optional<std::int64_t> offset) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbContactsQuery);
  st.bind(1, company_id);
  if (query && !query->empty()) {
    st.bind(2, like_contains(util::fold_for_search(*query)));
  } else {
    st.bind_null(2);
  }
  st.bind(3, limit.value_or(-1)).bind(4, offset.value_or(0));
  std::vector<Contact> contacts;
  while (st.step()) contacts.push_back(read_contact(st));
  return contacts;
}

std::vector<Contact> contacts_by_ids(Pool& pool, const std::string& company_id,
                                     const std::vector<std::string>& ids) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbContactsByIds);
  st.bind(1, company_id).bind(2, util::Json(ids).dump());
  std::vector<Contact> contacts;
  while (st.step()) contacts.push_back(read_contact(st));
  return contacts;
}

ContactReferences count_contact_references(Pool& pool, const std::string& id,
                                           const std::string& company_id) {
  auto conn = pool.acquire();
  auto count = [&](const char* sql) {
    auto st = conn->prepare(sql);
    st.bind(1, id).bind(2, company_id);
    st.step();
    return st.int64(0);
  };
  ContactReferences refs;
  refs.invoices = count(kDbContactsCountInvoices);
  refs.quotes = count(kCountQuotes);
  refs.orders = count(kCountOrders);
  refs.contracts = count(kCountContracts);
  return refs;
}

bool delete_contact_row(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbContactsDelete);
  st.bind(1, id).bind(2, company_id);
  return st.exec() > 0;
}

}  // namespace tovanel::db
