#include "commands/bank/bank_accounts.hpp"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "bank/statement.hpp"
#include "db/bank/bank_accounts.hpp"
#include "error/app_error.hpp"
#include "ubl/words.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

namespace tovanel::db {
TOVANEL_JSON_RECORD(BankAccount, id, company_id, iban, bank_name, currency, gl_account, created_at,
                    active, statement_count)
}  // namespace tovanel::db

namespace tovanel {
namespace {

struct CreateBankAccountArgs {
  std::string company_id;
  std::string iban;
  std::string bank_name;
  std::string currency;
  std::optional<std::string> gl_account;
};
TOVANEL_JSON_RECORD(CreateBankAccountArgs, company_id, iban, bank_name, currency, gl_account)

struct CommandsBankAccountsCreateArgs {
  CreateBankAccountArgs args;
};
TOVANEL_JSON_RECORD(CommandsBankAccountsCreateArgs, args)

struct CommandsBankAccountsCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsBankAccountsCompanyArgs, company_id)

struct CommandsBankAccountsIdCompanyArgs {
  std::string id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(CommandsBankAccountsIdCompanyArgs, id, company_id)

struct SetBankAccountActiveArgs {
  std::string id;
  std::string company_id;
  bool active = true;
};
TOVANEL_JSON_RECORD(SetBankAccountActiveArgs, id, company_id, active)

struct OrdinPlataArgs {
  std::string payment_id;
  std::string company_id;
};
TOVANEL_JSON_RECORD(OrdinPlataArgs, payment_id, company_id)

struct OrdinArgs {
  OrdinPlataArgs args;
};
TOVANEL_JSON_RECORD(OrdinArgs, args)

struct OrdinPlataData {
  std::string op_number;
  std::string issue_date;
  std::string platitor_name;
  std::string platitor_cui;
  std::string platitor_iban;
  std::string platitor_banca;
  std::string beneficiar_name;
  std::string beneficiar_cui;
  std::string beneficiar_iban;
  std::string beneficiar_banca;
  std::string amount;
  std::string currency;
  std::string amount_words;
  std::string reference;
  std::string notes;
};
TOVANEL_JSON_RECORD(OrdinPlataData, op_number, issue_date, platitor_name, platitor_cui,
                    platitor_iban, platitor_banca, beneficiar_name, beneficiar_cui, beneficiar_iban,
                    beneficiar_banca, amount, currency, amount_words, reference, notes)

db::BankAccount create_bank_account(const AppState& state,
                                    const CommandsBankAccountsCreateArgs& a) {
  const auto& in = a.args;
  // Statements find their account by its IBAN, so one mistyped would never be found.
  if (!bank::is_valid_iban(in.iban)) {
    throw AppError::validation("IBAN invalid (checksum incorect sau format greșit).");
  }
  // Stored as banks write it, so the same account typed twice is found as one.
  const std::string iban = util::compact_iban(in.iban);
  const std::string currency = util::ascii_upper(util::trim(in.currency));
  if (currency.size() != 3 ||
      !std::all_of(currency.begin(), currency.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    throw AppError::validation(fmt::format(
        "Moneda „{}” nu este un cod de monedă valid (trei litere, de exemplu RON sau EUR).",
        util::truncate_code_points(in.currency, 20)));
  }
  // The ledger account does not follow the currency: an EUR account without one gets 5121.
  db::NewBankAccount account{in.company_id,
                             iban,
                             in.bank_name,
                             currency,
                             in.gl_account ? util::trim(*in.gl_account) : "5121",
                             in.gl_account.has_value()};
  return db::insert_bank_account(state.pool(), account);
}

std::vector<db::BankAccount> list_bank_accounts(const AppState& state,
                                                const CommandsBankAccountsCompanyArgs& a) {
  return db::list_bank_accounts(state.pool(), a.company_id);
}

void delete_bank_account(const AppState& state, const CommandsBankAccountsIdCompanyArgs& a) {
  if (!db::delete_bank_account(state.pool(), a.id, a.company_id)) throw AppError::not_found();
}

void set_bank_account_active(const AppState& state, const SetBankAccountActiveArgs& a) {
  if (!db::set_bank_account_active(state.pool(), a.id, a.company_id, a.active)) {
    throw AppError::not_found();
  }
}

std::string upper_ascii(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

OrdinPlataData get_ordin_plata_data(const AppState& state, const OrdinArgs& a) {
  const auto s = db::fetch_payment_order_source(state.pool(), a.args.payment_id, a.args.company_id);
  OrdinPlataData d;
  // A reprint keeps the number the order took the first time.
  d.op_number = std::to_string(
      db::take_payment_order_number(state.pool(), a.args.payment_id, a.args.company_id));
  d.issue_date = s.paid_at.substr(0, 10);
  d.platitor_name = s.payer_name;
  d.platitor_cui = s.payer_cui;
  d.platitor_iban = s.payer_iban;
  d.platitor_banca = s.payer_bank;
  d.beneficiar_name = s.issuer_name;
  d.beneficiar_cui = s.issuer_cui;
  d.beneficiar_iban = s.beneficiary_iban;
  d.beneficiar_banca = s.beneficiary_bank;
  d.amount = s.amount;
  d.currency = s.currency;
  if (upper_ascii(std::string(util::trim(s.currency))) == "RON") {
    const auto value = util::Decimal::parse(util::trim(s.amount));
    d.amount_words = ubl::amount_in_words(value.value_or(util::Decimal()));
  }
  const std::string label(util::trim(s.number));
  if (s.reference && !util::trim(*s.reference).empty()) {
    d.reference = *s.reference;
  } else if (!label.empty()) {
    d.reference = "Plată factură " + label;
  }
  d.notes = s.notes.value_or("");
  return d;
}

}  // namespace

void register_bank_account_commands(CommandRegistry& registry) {
  registry.add("create_bank_account", create_bank_account);
  registry.add("list_bank_accounts", list_bank_accounts);
  registry.add("set_bank_account_active", set_bank_account_active);
  registry.add("delete_bank_account", delete_bank_account);
  registry.add("get_ordin_plata_data", get_ordin_plata_data);
}

}  // namespace tovanel
