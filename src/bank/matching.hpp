#pragma once
// Statement lines meet invoices: the suggestions offered for an unmatched line, and the
// match that records the line as a payment through the payment store (and its undoing).
//
//   auto s = bank::match_bank_suggestions(pool, company, "-150.00", "RON", ref, cui);
//   bank::match_bank_txn(pool, {txn, company, s[0].invoice_id, s[0].direction});
//
// Money in is offered open issued invoices, money out open received ones, when what is
// still unpaid equals the line's amount within 0.01; "HIGH" when the reference holds the
// invoice number's digits or the fiscal codes agree. Errors are AppError: NotFound for
// a line that is not there, Validation with the Romanian texts, Database.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/bank/bank_statements.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::bank {

// True when a run of digits in the reference is the last digit run (two digits or more)
// of the invoice number, leading zeros aside: FCT-2024-0015 matches "OP 015", not "F-150".
bool reference_matches_invoice_number(std::string_view reference, std::string_view number);

// The open invoices of one side with what was paid on each: what every line of that side
// is compared with, so a listing reads them once per side.
struct SuggestionSource {
  bool issued = true;
  std::vector<db::MatchCandidate> candidates;
  std::map<std::string, util::Decimal> paid;
};

// Money in (zero included) is the issued side.
bool is_issued_side(std::string_view amount);

SuggestionSource load_suggestion_source(db::Pool& pool, std::string_view company_id, bool issued);

std::vector<db::MatchSuggestion> suggestions_from(const SuggestionSource& source,
                                                  std::string_view amount,
                                                  std::string_view currency,
                                                  const std::optional<std::string>& reference,
                                                  const std::optional<std::string>& cui);

std::vector<db::MatchSuggestion> match_bank_suggestions(db::Pool& pool, std::string_view company_id,
                                                        std::string_view amount,
                                                        std::string_view currency,
                                                        const std::optional<std::string>& reference,
                                                        const std::optional<std::string>& cui);

struct MatchBankTxnArgs {
  std::string txn_id;
  std::string company_id;
  std::string invoice_id;
  std::string direction;  // "issued", anything else a received invoice
  std::optional<std::string> paid_at;
  // Units of the invoice's currency per unit of the line's; needed when the two differ.
  std::optional<double> exchange_rate;
};

// Records the payment and flags the line MATCHED in one transaction: a line that cannot
// be flagged keeps no payment. Money in pays issued invoices and money out received ones.
void match_bank_txn(db::Pool& pool, const MatchBankTxnArgs& args);
// Deletes the line's payment (one already gone is no fault) and sets it UNMATCHED.
void unmatch_bank_txn(db::Pool& pool, std::string_view txn_id, std::string_view company_id);
void ignore_bank_txn(db::Pool& pool, std::string_view txn_id, std::string_view company_id);

}  // namespace tovanel::bank
