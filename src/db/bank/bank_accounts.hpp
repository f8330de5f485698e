#pragma once
// A company's own bank accounts (no edit: an account is created or deleted), and the data
// printed on a payment order for a recorded supplier payment.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct BankAccount {
  std::string id;
  std::string company_id;
  std::string iban;
  std::string bank_name;
  std::string currency;
  std::string gl_account;
  std::int64_t created_at = 0;
  bool active = true;
  // Statements imported into the account; an account with none may be deleted outright.
  std::int64_t statement_count = 0;
};

struct NewBankAccount {
  std::string company_id;
  std::string iban;
  std::string bank_name;
  std::string currency;
  std::string gl_account;
  bool check_gl_account = true;  // false for the default account, which no chart need hold
};

// Stores the values as given, `iban` normalised (upper case, no blanks), and answers the
// row read back. NotFound for an unknown company; Validation for an IBAN the company has
// already (compared normalised) and, when checked, a ledger account not in its chart.
BankAccount insert_bank_account(Pool& pool, const NewBankAccount& account);
// Oldest first.
std::vector<BankAccount> list_bank_accounts(Pool& pool, const std::string& company_id);
// Sets an account aside or back; false when the company has no account of that id.
bool set_bank_account_active(Pool& pool, const std::string& id, const std::string& company_id,
                             bool active);
// False when the company has no account of that id.
bool delete_bank_account(Pool& pool, const std::string& id, const std::string& company_id);

// What a payment order needs, read from the payment, its received invoice, the paying
// company and the supplier's contact. NotFound for a payment of another company or an
// inactive company.
struct PaymentOrderSource {
  std::string amount;
  std::string currency;
  std::string paid_at;
  std::optional<std::string> reference;
  std::optional<std::string> notes;
  std::string issuer_cui;
  std::string issuer_name;
  std::string series;
  std::string number;
  std::string payer_name;
  std::string payer_cui;
  std::string payer_iban;
  std::string payer_bank;
  std::string beneficiary_iban;
  std::string beneficiary_bank;
};
PaymentOrderSource fetch_payment_order_source(Pool& pool, const std::string& payment_id,
                                              const std::string& company_id);

// The payment order number of a recorded supplier payment: the one it took when first
// printed, or else the company's next from its counter, kept for the payment. Numbers are
// never given out twice within a company, even after the payment is deleted. NotFound when
// the payment is not one of the company's.
std::int64_t take_payment_order_number(Pool& pool, const std::string& payment_id,
                                       const std::string& company_id);

}  // namespace tovanel::db
