#include "db/bank/bank_accounts.hpp"

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbBankAccountsColumns =
    "SELECT a.id, a.company_id, a.iban, a.bank_name, a.currency, a.gl_account, a.created_at, "
    "a.is_active, (SELECT COUNT(*) FROM bank_statements s WHERE s.bank_account_id = a.id) "
    "FROM bank_accounts a ";
constexpr const char* kDbBankAccountsInsert =
    "INSERT INTO bank_accounts (id, company_id, iban, bank_name, currency, gl_account) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kDbBankAccountsSetActive =
    "UPDATE bank_accounts SET is_active = ?3 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kAccountCompanyExists = "SELECT 1 FROM companies WHERE id = ?1";
// IBANs compared as banks write them: upper case, without blanks.
constexpr const char* kSameIban =
    "SELECT 1 FROM bank_accounts WHERE company_id = ?1 AND "
    "upper(replace(replace(replace(iban, ' ', ''), char(9), ''), char(160), '')) = ?2";
// A company that has no chart yet (its first day) may still take the standard bank accounts.
constexpr const char* kGlAccountInChart =
    "SELECT 1 FROM chart_of_accounts WHERE company_id = ?1 AND account_code = ?2 "
    "UNION ALL SELECT 1 WHERE ?2 IN ('5121', '5124') AND NOT EXISTS "
    "(SELECT 1 FROM chart_of_accounts WHERE company_id = ?1)";
constexpr const char* kDuplicateIban = "Contul IBAN {} există deja pentru această firmă.";
constexpr const char* kGlAccountMissing =
    "Contul contabil {} nu există în planul de conturi al firmei.";
constexpr const char* kDbBankAccountsDelete =
    "DELETE FROM bank_accounts WHERE id = ?1 AND company_id = ?2";

constexpr const char* kPayment =
    "SELECT p.amount, p.currency, p.paid_at, p.reference, p.notes, r.issuer_cui, r.issuer_name, "
    "r.series, r.number FROM received_invoice_payments p "
    "JOIN received_invoices r ON r.id = p.received_invoice_id "
    "WHERE p.id = ?1 AND p.company_id = ?2";
constexpr const char* kPayer =
    "SELECT legal_name, cui, iban, bank_name FROM companies WHERE id = ?1 AND is_active = 1";
constexpr const char* kPaymentOfCompany =
    "SELECT 1 FROM received_invoice_payments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kOrderNumber =
    "SELECT number FROM payment_order_numbers WHERE payment_id = ?1 AND company_id = ?2";
constexpr const char* kAdvanceOrderCounter =
    "INSERT INTO payment_order_counters (company_id, last_number) VALUES (?1, 1) "
    "ON CONFLICT (company_id) DO UPDATE SET last_number = last_number + 1 "
    "RETURNING last_number";
constexpr const char* kInsertOrderNumber =
    "INSERT INTO payment_order_numbers (payment_id, company_id, number) VALUES (?1, ?2, ?3)";
constexpr const char* kSupplierBank =
    "SELECT iban, bank_name FROM contacts WHERE company_id = ?1 AND trim(cui) = trim(?2) "
    "LIMIT 1";

BankAccount db_bank_accounts_read_account(const Statement& st) {
  BankAccount a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.iban = text(st, 2, "iban");
  a.bank_name = text(st, 3, "bank_name");
  a.currency = text(st, 4, "currency");
  a.gl_account = text(st, 5, "gl_account");
  a.created_at = int64(st, 6, "created_at");
  a.active = int64(st, 7, "is_active") != 0;
  a.statement_count = int64(st, 8, "statement_count");
  return a;
}

// NULL (or a value that is no text) reads as "".
std::string db_bank_accounts_text_or_empty(const Statement& st, int column) {
  return st.optional_text(column).value_or("");
}

}  // namespace

BankAccount insert_bank_account(Pool& pool, const NewBankAccount& account) {
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  auto exists = [&](const char* sql, std::string_view second) {
    auto st = conn->prepare(sql);
    st.bind(1, account.company_id);
    if (!second.empty()) st.bind(2, second);
    return st.step();
  };
  if (!exists(kAccountCompanyExists, {})) throw AppError::not_found();
  if (exists(kSameIban, account.iban))
    throw AppError::validation(fmt::format(fmt::runtime(kDuplicateIban), account.iban));
  if (account.check_gl_account && !exists(kGlAccountInChart, account.gl_account))
    throw AppError::validation(fmt::format(fmt::runtime(kGlAccountMissing),
                                           util::truncate_code_points(account.gl_account, 20)));
  conn->prepare(kDbBankAccountsInsert)
      .bind(1, id)
      .bind(2, account.company_id)
      .bind(3, account.iban)
      .bind(4, account.bank_name)
      .bind(5, account.currency)
      .bind(6, account.gl_account)
      .exec();
  BankAccount stored;
  {
    auto st = conn->prepare(std::string(kDbBankAccountsColumns) + "WHERE a.id = ?1");
    st.bind(1, id);
    if (!st.step()) throw AppError::database("bank account not found after insert");
    stored = db_bank_accounts_read_account(st);
  }
  tx.commit();
  return stored;
}

std::vector<BankAccount> list_bank_accounts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbBankAccountsColumns) +
                          "WHERE a.company_id = ?1 ORDER BY a.created_at");
  st.bind(1, company_id);
  std::vector<BankAccount> out;
  while (st.step()) out.push_back(db_bank_accounts_read_account(st));
  return out;
}

bool set_bank_account_active(Pool& pool, const std::string& id, const std::string& company_id,
                             bool active) {
  auto conn = pool.acquire();
  return conn->prepare(kDbBankAccountsSetActive)
             .bind(1, id)
             .bind(2, company_id)
             .bind(3, active)
             .exec() > 0;
}

bool delete_bank_account(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return conn->prepare(kDbBankAccountsDelete).bind(1, id).bind(2, company_id).exec() > 0;
}

PaymentOrderSource fetch_payment_order_source(Pool& pool, const std::string& payment_id,
                                              const std::string& company_id) {
  PaymentOrderSource s;
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(kPayment);
    st.bind(1, payment_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    s.amount = db_bank_accounts_text_or_empty(st, 0);
    s.currency = st.optional_text(1).value_or("RON");
    s.paid_at = db_bank_accounts_text_or_empty(st, 2);
    s.reference = st.optional_text(3);
    s.notes = st.optional_text(4);
    s.issuer_cui = db_bank_accounts_text_or_empty(st, 5);
    s.issuer_name = db_bank_accounts_text_or_empty(st, 6);
    s.series = db_bank_accounts_text_or_empty(st, 7);
    s.number = db_bank_accounts_text_or_empty(st, 8);
  }
  {
    auto st = conn->prepare(kPayer);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::not_found();
    s.payer_name = db_bank_accounts_text_or_empty(st, 0);
    s.payer_cui = db_bank_accounts_text_or_empty(st, 1);
    s.payer_iban = db_bank_accounts_text_or_empty(st, 2);
    s.payer_bank = db_bank_accounts_text_or_empty(st, 3);
  }
  auto st = conn->prepare(kSupplierBank);
  st.bind(1, company_id).bind(2, s.issuer_cui);
  if (st.step()) {
    s.beneficiary_iban = db_bank_accounts_text_or_empty(st, 0);
    s.beneficiary_bank = db_bank_accounts_text_or_empty(st, 1);
  }
  return s;
}

std::int64_t take_payment_order_number(Pool& pool, const std::string& payment_id,
                                       const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto st = conn->prepare(kOrderNumber);
    st.bind(1, payment_id).bind(2, company_id);
    if (st.step()) return int64(st, 0, "number");
  }
  {
    auto st = conn->prepare(kPaymentOfCompany);
    st.bind(1, payment_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  std::int64_t number = 0;
  {
    auto st = conn->prepare(kAdvanceOrderCounter);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::database("payment order counter missing after its advance");
    number = int64(st, 0, "last_number");
  }
  conn->prepare(kInsertOrderNumber).bind(1, payment_id).bind(2, company_id).bind(3, number).exec();
  tx.commit();
  return number;
}

}  // namespace tovanel::db
