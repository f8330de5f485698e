#pragma once
// Cheques (CEC) and promissory notes (BO) received from customers or issued to suppliers,
// and the ledger notes of their life: every note goes through post_instrument_note.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/gl/posting.hpp"
#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct PaymentInstrument {
  std::string id;
  std::string company_id;
  std::string kind;
  std::string direction;
  std::optional<std::string> partner_id;
  std::optional<std::string> partner_cui;
  std::optional<std::string> number;
  std::string amount;
  std::string currency;
  std::string issue_date;
  std::optional<std::string> scadenta;
  std::string status;
  std::optional<std::string> discount_amount;
  std::optional<std::string> commission_amount;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

// The editable fields, stored exactly as given.
struct InstrumentFields {
  std::optional<std::string> partner_id;
  std::optional<std::string> partner_cui;
  std::optional<std::string> number;
  std::string amount;
  std::string currency;
  std::string issue_date;
  std::optional<std::string> scadenta;
  std::optional<std::string> notes;
};

// NotFound when the company has no instrument of that id.
PaymentInstrument fetch_payment_instrument(Pool& pool, const std::string& id,
                                           const std::string& company_id);
// Latest issue date first, then latest created.
std::vector<PaymentInstrument> list_payment_instruments(Pool& pool, const std::string& company_id);
void insert_payment_instrument(Pool& pool, const PaymentInstrument& row);
void update_payment_instrument(Pool& pool, const std::string& id, const std::string& company_id,
                               const InstrumentFields& fields);
void update_instrument_status(Pool& pool, const std::string& id, const std::string& company_id,
                              std::string_view status);
void record_instrument_discount(Pool& pool, const std::string& id, const std::string& company_id,
                                const std::string& discount,
                                const std::optional<std::string>& commission);
// Refuses (Validation) when any note of the instrument lies in a locked month, else removes
// every note of its operations and the row.
void delete_payment_instrument(Pool& pool, const std::string& id, const std::string& company_id);

// Validation unless the trimmed text is a decimal above zero.
util::Decimal parse_instrument_amount(std::string_view text);
// The trimmed decimal of a stored or given amount; Validation "Suma stocată invalidă".
util::Decimal parse_stored_amount(std::string_view text);
// A promissory note needs a due date; a cheque is payable at sight and may carry none.
void check_instrument_scadenta(std::string_view kind, const std::optional<std::string>& scadenta);

// Posts the note "<id>_<word>" of the instrument (source type PAYMENT_INSTRUMENT, journal
// type INSTRUMENT), replacing an earlier note of the same word.
void post_instrument_note(Pool& pool, const std::string& instrument_id,
                          const std::string& company_id, std::string_view word,
                          const std::string& date, const std::string& description,
                          const std::vector<GlNoteLine>& lines,
                          const std::optional<std::string>& partner_cui);
// The registration note: 4111 -> 413 for a received instrument, 401 -> 403 for an issued one.
void post_registration_note(Pool& pool, const std::string& instrument_id,
                            const std::string& company_id, const std::string& kind,
                            const std::string& direction, const std::string& amount,
                            const std::string& issue_date,
                            const std::optional<std::string>& partner_cui);

}  // namespace tovanel::db
