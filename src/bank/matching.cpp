#include "bank/matching.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "db/payments/payments.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

using util::Decimal;

constexpr const char* kAlreadyMatched = "Tranzacția este deja potrivită.";
constexpr const char* kNotMatched = "Tranzacția nu este potrivită — nu se poate anula potrivirea.";
constexpr const char* kNotIgnorable =
    "Tranzacția nu a fost găsită sau nu este în starea UNMATCHED.";
constexpr const char* kWrongSide =
    "Direcția nu corespunde tranzacției: o încasare (sumă pozitivă) se potrivește doar cu o "
    "factură emisă, iar o plată (sumă negativă) doar cu o factură primită.";
constexpr const char* kCurrencyNeedsRate =
    "Tranzacția este în {} iar factura în {} — indicați cursul de schimb pentru a înregistra "
    "plata.";
constexpr const char* kMatchingBadRate = "Cursul de schimb trebuie să fie un număr pozitiv.";

bool matching_is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view strip_zeros(std::string_view text) {
  while (!text.empty() && text.front() == '0') text.remove_prefix(1);
  return text;
}

Decimal matching_parse_or_zero(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

std::string line_currency(std::string_view currency) {
  std::string c = util::trim(currency);
  if (c.empty()) c = "RON";
  return util::to_upper(c);
}

}  // namespace

bool reference_matches_invoice_number(std::string_view reference, std::string_view number) {
  if (number.empty()) return false;
  std::size_t end = number.size();
  while (end > 0 && !matching_is_digit(number[end - 1])) --end;
  std::size_t start = end;
  while (start > 0 && matching_is_digit(number[start - 1])) --start;
  const std::string_view key = number.substr(start, end - start);
  if (key.size() < 2) return false;
  const std::string_view short_key = strip_zeros(key);
  const bool all_zero = short_key.empty();
  for (std::size_t i = 0; i < reference.size();) {
    if (!matching_is_digit(reference[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < reference.size() && matching_is_digit(reference[j])) ++j;
    const std::string_view run = reference.substr(i, j - i);
    if (run == key) return true;
    if (!all_zero && run.size() >= 2 && !strip_zeros(run).empty() &&
        strip_zeros(run) == short_key) {
      return true;
    }
    i = j;
  }
  return false;
}

bool is_issued_side(std::string_view amount) {
  return !matching_parse_or_zero(amount).is_negative();
}

SuggestionSource load_suggestion_source(db::Pool& pool, std::string_view company_id, bool issued) {
  SuggestionSource source;
  source.issued = issued;
  source.candidates = db::list_match_candidates(pool, company_id, issued);
  source.paid = db::paid_totals(pool, company_id, issued);
  return source;
}

std::vector<db::MatchSuggestion> suggestions_from(const SuggestionSource& source,
                                                  std::string_view amount,
                                                  std::string_view currency,
                                                  const std::optional<std::string>& reference,
                                                  const std::optional<std::string>& cui) {
  const Decimal target = matching_parse_or_zero(amount).abs();
  const Decimal tolerance = Decimal::from_scaled(1, 2);
  const std::string wanted_currency = line_currency(currency);
  const std::string line_cui = cui ? std::string(strip_zeros(util::trim(*cui))) : std::string();

  std::vector<db::MatchSuggestion> high, low;
  for (const auto& c : source.candidates) {
    if (util::to_upper(util::trim(c.currency)) != wanted_currency) continue;
    const Decimal total = matching_parse_or_zero(c.total_amount);
    const auto p = source.paid.find(c.id);
    const Decimal paid_amount = p == source.paid.end() ? Decimal() : p->second;
    const auto outstanding = total.checked_sub(paid_amount);
    if (!outstanding || *outstanding <= tolerance) continue;
    const auto gap = outstanding->checked_sub(target);
    if (!gap || gap->abs() > tolerance) continue;
    const bool by_number = reference && c.number && !c.number->empty() &&
                           reference_matches_invoice_number(*reference, *c.number);
    const bool by_cui =
        cui && !c.partner_cui.empty() && std::string(strip_zeros(c.partner_cui)) == line_cui;
    db::MatchSuggestion s;
    s.invoice_id = c.id;
    s.invoice_number = c.number;
    if (!c.partner_name.empty()) s.partner_name = c.partner_name;
    s.outstanding = outstanding->round_dp(2, util::RoundingMode::HalfEven).to_string();
    s.direction = source.issued ? "issued" : "received";
    s.confidence = by_number || by_cui ? "HIGH" : "LOW";
    (by_number || by_cui ? high : low).push_back(std::move(s));
  }
  high.insert(high.end(), std::make_move_iterator(low.begin()), std::make_move_iterator(low.end()));
  return high;
}

std::vector<db::MatchSuggestion> match_bank_suggestions(db::Pool& pool, std::string_view company_id,
                                                        std::string_view amount,
                                                        std::string_view currency,
                                                        const std::optional<std::string>& reference,
                                                        const std::optional<std::string>& cui) {
  return suggestions_from(load_suggestion_source(pool, company_id, is_issued_side(amount)), amount,
                          currency, reference, cui);
}

void match_bank_txn(db::Pool& pool, const MatchBankTxnArgs& args) {
  const auto txn = db::find_bank_txn(pool, args.txn_id, args.company_id);
  if (!txn) throw AppError::not_found();
  if (txn->status == "MATCHED") throw AppError::validation(kAlreadyMatched);
  const Decimal signed_amount = matching_parse_or_zero(txn->amount);
  const bool issued = args.direction == "issued";
  // The sign of the line says which way the money went: refusing the other side keeps a
  // supplier payment from being recorded for money that came in.
  if ((signed_amount.is_negative() && issued) ||
      (!signed_amount.is_negative() && !signed_amount.is_zero() && !issued)) {
    throw AppError::validation(kWrongSide);
  }
  if (args.exchange_rate && !(*args.exchange_rate > 0.0))
    throw AppError::validation(kMatchingBadRate);
  if (auto invoice_ccy = db::invoice_currency(pool, args.company_id, args.invoice_id, issued)) {
    const std::string ours = line_currency(txn->currency);
    if (util::to_upper(*invoice_ccy) != ours && !args.exchange_rate) {
      throw AppError::validation(
          fmt::format(kCurrencyNeedsRate, ours, util::to_upper(*invoice_ccy)));
    }
  }
  const std::string amount = signed_amount.abs().to_string();
  const std::string paid_at = args.paid_at.value_or(txn->booking_date);
  const std::string reference = "bank_txn:" + args.txn_id;
  // The payment and the line's flag commit together: a line left unmatched with its
  // payment kept would be paid again by the next match.
  auto conn = pool.acquire();
  db::Transaction tx(*conn);
  std::string payment_id;
  if (issued) {
    db::AddPaymentArgs p{args.invoice_id, args.company_id, amount,       txn->currency,     paid_at,
                         "transfer",      reference,       std::nullopt, args.exchange_rate};
    payment_id = db::insert_invoice_payment(*conn, p).id;
  } else {
    db::AddReceivedPaymentArgs p{args.invoice_id, args.company_id, amount,
                                 txn->currency,   paid_at,         "transfer",
                                 reference,       std::nullopt,    args.exchange_rate};
    payment_id = db::insert_received_payment(*conn, p).id;
  }
  if (db::flag_bank_txn_matched(*conn, args.txn_id, args.company_id, args.invoice_id, payment_id) !=
      1) {
    throw AppError::validation(kAlreadyMatched);
  }
  tx.commit();
}

void unmatch_bank_txn(db::Pool& pool, std::string_view txn_id, std::string_view company_id) {
  const auto txn = db::find_bank_txn(pool, txn_id, company_id);
  if (!txn) throw AppError::not_found();
  if (txn->status != "MATCHED") throw AppError::validation(kNotMatched);
  if (txn->matched_payment_id) {
    const std::string company(company_id);
    try {
      db::delete_invoice_payment(pool, *txn->matched_payment_id, company);
    } catch (const AppError& first) {
      try {
        db::delete_received_invoice_payment(pool, *txn->matched_payment_id, company);
      } catch (const AppError& second) {
        const bool both_gone =
            first.kind() == ErrorKind::NotFound && second.kind() == ErrorKind::NotFound;
        if (!both_gone) {
          if (second.kind() == ErrorKind::Validation && first.kind() != ErrorKind::Validation) {
            throw second;
          }
          throw first;
        }
      }
    }
  }
  db::reset_bank_txn(pool, txn_id, company_id);
}

void ignore_bank_txn(db::Pool& pool, std::string_view txn_id, std::string_view company_id) {
  if (db::ignore_bank_txn(pool, txn_id, company_id) == 0) {
    throw AppError::validation(kNotIgnorable);
  }
}

}  // namespace tovanel::bank
