#include "db/bank/instruments.hpp"

#include <fmt/format.h>

#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kDbInstrumentsSourceType = "PAYMENT_INSTRUMENT";
constexpr const char* kDbInstrumentsColumns =
    "SELECT id, company_id, kind, direction, partner_id, partner_cui, number, amount, currency, "
    "issue_date, scadenta, status, discount_amount, commission_amount, notes, created_at, "
    "updated_at FROM payment_instruments ";
constexpr const char* kDbInstrumentsInsert =
    "INSERT INTO payment_instruments (id, company_id, kind, direction, partner_id, partner_cui, "
    "number, amount, currency, issue_date, scadenta, status, notes, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'registered', ?12, ?13, ?13)";
constexpr const char* kDbInstrumentsUpdate =
    "UPDATE payment_instruments SET partner_id = ?3, partner_cui = ?4, number = ?5, amount = ?6, "
    "currency = ?7, issue_date = ?8, scadenta = ?9, notes = ?10, updated_at = ?11 "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbInstrumentsSetStatus =
    "UPDATE payment_instruments SET status = ?3, updated_at = ?4 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSetDiscount =
    "UPDATE payment_instruments SET discount_amount = ?3, commission_amount = ?4, "
    "status = 'discounted', updated_at = ?5 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDbInstrumentsNoteMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 "
    "AND source_type = 'PAYMENT_INSTRUMENT' AND source_id LIKE ?2 ESCAPE '\\'";
constexpr const char* kDeleteRow =
    "DELETE FROM payment_instruments WHERE id = ?1 AND company_id = ?2";
constexpr const char* kLockedMonth =
    "Perioada {} este blocată ({lock}) — instrumentul de plată nu poate fi șters. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kWords[] = {"receive",        "deposit",         "collect",  "discount",
                                       "discount_remit", "deposit_reverse", "dishonor", "pay"};

PaymentInstrument read_instrument(const Statement& st) {
  PaymentInstrument p;
  p.id = text(st, 0, "id");
  p.company_id = text(st, 1, "company_id");
  p.kind = text(st, 2, "kind");
  p.direction = text(st, 3, "direction");
  p.partner_id = st.optional_text(4);
  p.partner_cui = st.optional_text(5);
  p.number = st.optional_text(6);
  p.amount = text(st, 7, "amount");
  p.currency = text(st, 8, "currency");
  p.issue_date = text(st, 9, "issue_date");
  p.scadenta = st.optional_text(10);
  p.status = text(st, 11, "status");
  p.discount_amount = st.optional_text(12);
  p.commission_amount = st.optional_text(13);
  p.notes = st.optional_text(14);
  p.created_at = int64(st, 15, "created_at");
  p.updated_at = int64(st, 16, "updated_at");
  return p;
}

// The instrument id is a UUID made here, but LIKE's wildcards are escaped all the same.
std::string like_prefix(std::string_view id) {
  std::string out;
  for (char c : id) {
    if (c == '%' || c == '_' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\\_%";
}

}  // namespace

PaymentInstrument fetch_payment_instrument(Pool& pool, const std::string& id,
                                           const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbInstrumentsColumns) + "WHERE id = ?1 AND company_id = ?2");
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_instrument(st);
}

std::vector<PaymentInstrument> list_payment_instruments(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDbInstrumentsColumns) +
                          "WHERE company_id = ?1 ORDER BY issue_date DESC, created_at DESC, "
                          "rowid DESC");
  st.bind(1, company_id);
  std::vector<PaymentInstrument> out;
  while (st.step()) out.push_back(read_instrument(st));
  return out;
}

void insert_payment_instrument(Pool& pool, const PaymentInstrument& p) {
  auto conn = pool.acquire();
  conn->prepare(kDbInstrumentsInsert)
      .bind(1, p.id)
      .bind(2, p.company_id)
      .bind(3, p.kind)
      .bind(4, p.direction)
      .bind(5, p.partner_id)
      .bind(6, p.partner_cui)
      .bind(7, p.number)
      .bind(8, p.amount)
      .bind(9, p.currency)
      .bind(10, p.issue_date)
      .bind(11, p.scadenta)
      .bind(12, p.notes)
      .bind(13, p.created_at)
      .exec();
}

void update_payment_instrument(Pool& pool, const std::string& id, const std::string& company_id,
                               const InstrumentFields& f) {
  auto conn = pool.acquire();
  conn->prepare(kDbInstrumentsUpdate)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, f.partner_id)
      .bind(4, f.partner_cui)
      .bind(5, f.number)
      .bind(6, f.amount)
      .bind(7, f.currency)
      .bind(8, f.issue_date)
      .bind(9, f.scadenta)
      .bind(10, f.notes)
      .bind(11, util::unix_seconds_now())
      .exec();
}

void update_instrument_status(Pool& pool, const std::string& id, const std::string& company_id,
                              std::string_view status) {
  auto conn = pool.acquire();
  conn->prepare(kDbInstrumentsSetStatus)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, status)
      .bind(4, util::unix_seconds_now())
      .exec();
}

void record_instrument_discount(Pool& pool, const std::string& id, const std::string& company_id,
                                const std::string& discount,
                                const std::optional<std::string>& commission) {
  auto conn = pool.acquire();
  conn->prepare(kSetDiscount)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, discount)
      .bind(4, commission)
      .bind(5, util::unix_seconds_now())
      .exec();
}

void delete_payment_instrument(Pool& pool, const std::string& id, const std::string& company_id) {
  fetch_payment_instrument(pool, id, company_id);
  std::vector<std::string> months;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kDbInstrumentsNoteMonths);
    st.bind(1, company_id).bind(2, like_prefix(id));
    while (st.step()) months.push_back(st.optional_text(0).value_or(""));
  }
  for (const auto& month : months) {
    refuse_locked_booking(pool, company_id, month, kLockedMonth, Booking::kLedger);
  }
  for (auto word : kWords) {
    delete_gl_note(pool, company_id, kDbInstrumentsSourceType, id + "_" + std::string(word));
  }
  auto conn = pool.acquire();
  conn->prepare(kDeleteRow).bind(1, id).bind(2, company_id).exec();
}

util::Decimal parse_instrument_amount(std::string_view text) {
  const auto read = util::read_amount_text(text);
  if (read.fault == util::AmountTextFault::TooLarge) util::refuse_too_large(1, "Sumă");
  const std::optional<util::Decimal> value =
      read.ok() ? std::optional<util::Decimal>(read.value) : std::nullopt;
  if (!value) {
    throw AppError::validation(
        fmt::format("Suma invalidă: '{}'. Folosiți format zecimal (ex: 1234.56).", text));
  }
  if (*value <= util::Decimal()) throw AppError::validation("Suma trebuie să fie pozitivă.");
  return *value;
}

util::Decimal parse_stored_amount(std::string_view text) {
  const std::string t = util::trim(text);
  auto value = util::Decimal::parse(t);
  if (!value && t.find_first_of("eE") != std::string::npos) {
    value = util::Decimal::parse_with_exponent(t);
  }
  if (!value) throw AppError::validation(fmt::format("Suma stocată invalidă: '{}'.", text));
  return *value;
}

void check_instrument_scadenta(std::string_view kind, const std::optional<std::string>& scadenta) {
  if (kind == "BO" && (!scadenta || util::trim(*scadenta).empty())) {
    throw AppError::validation("Biletul la ordin trebuie să aibă scadentă (Legea 58/1934).");
  }
  if (kind == "CEC" && scadenta && !scadenta->empty()) {
    throw AppError::validation(
        "CEC-ul este plătibil la vedere (Legea 59/1934 art.29) — nu poate avea scadentă.");
  }
}

void post_instrument_note(Pool& pool, const std::string& instrument_id,
                          const std::string& company_id, std::string_view word,
                          const std::string& date, const std::string& description,
                          const std::vector<GlNoteLine>& lines,
                          const std::optional<std::string>& partner_cui) {
  const std::string source_id = instrument_id + "_" + std::string(word);
  GlNote note;
  note.company_id = company_id;
  note.journal_id = source_id;
  note.journal_type = "INSTRUMENT";
  note.source_type = kDbInstrumentsSourceType;
  note.source_id = source_id;
  note.transaction_date = date;
  note.description = description;
  note.partner_cui = partner_cui;
  post_gl_note(pool, note, lines);
}

void post_registration_note(Pool& pool, const std::string& instrument_id,
                            const std::string& company_id, const std::string& kind,
                            const std::string& direction, const std::string& amount,
                            const std::string& issue_date,
                            const std::optional<std::string>& partner_cui) {
  const util::Decimal value = parse_stored_amount(amount);
  const util::Decimal zero;
  std::vector<GlNoteLine> lines;
  std::string description;
  if (direction == "received") {
    lines = {{"4111", zero, value}, {"413", value, zero}};
    description = fmt::format("{} primit înregistrat", kind);
  } else if (direction == "issued") {
    lines = {{"403", zero, value}, {"401", value, zero}};
    description = fmt::format("{} emis acceptat", kind);
  } else {
    throw AppError::validation("direction invalid");
  }
  post_instrument_note(pool, instrument_id, company_id, "receive", issue_date, description, lines,
                       partner_cui);
}

}  // namespace tovanel::db
