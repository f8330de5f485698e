#include "db/invoices/advance_settlements.hpp"

#include <optional>

#include <fmt/format.h>

#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "db/stored_money.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr std::string_view kBaseNotNumber = "advance_base nu este un număr valid";
constexpr std::string_view kVatNotNumber = "advance_vat nu este un număr valid";
constexpr std::string_view kRateNotNumber = "advance_vat_rate nu este un număr valid";
constexpr std::string_view kBaseNegative = "advance_base trebuie să fie pozitiv";
constexpr std::string_view kVatNegative = "advance_vat trebuie să fie pozitiv";
constexpr std::string_view kRateNegative = "advance_vat_rate trebuie să fie pozitiv";
constexpr std::string_view kNotAdvance =
    "Factura indicată nu este de tip avans (invoice_kind != 'advance')";
constexpr std::string_view kFinalIsAdvance =
    "Factura finală nu poate fi ea însăși o factură de avans";
constexpr std::string_view kOtherPartner =
    "Avansul și factura finală trebuie să fie pentru același partener.";
constexpr std::string_view kOverCap =
    "Regularizare peste valoarea avansului: deja regularizat {} + {} > baza avans {}.";
constexpr std::string_view kInvoicesAdvanceSettlementsDeleteLocked =
    "Perioada {} este blocată ({lock}) — regularizarea avansului nu poate fi ștearsă.";
constexpr std::string_view kPairExists =
    "Există deja o regularizare pentru aceste facturi, cu alte valori (bază {}, TVA {}, cotă "
    "{}%) — ștergeți-o pentru a o înlocui.";

constexpr std::string_view kRecvNegative = "Valorile avansului trebuie să fie pozitive";
constexpr std::string_view kRecvNotAdvance =
    "Factura primită indicată nu este marcată ca avans (is_advance = 0)";
constexpr std::string_view kRecvReverseCharge =
    "Avansul primit este cu taxare inversă (AE/K) — nu poate fi regularizat prin fluxul de "
    "avans (art. 282). TVA se autolichidează pe factura finală.";
constexpr std::string_view kRecvOtherSupplier =
    "Avansul și factura finală primită trebuie să fie de la același furnizor.";
constexpr std::string_view kRecvOverCap =
    "Regularizare peste valoarea avansului primit: deja regularizat {} + {} > baza avans {}.";
constexpr std::string_view kRecvDeleteLocked =
    "Perioada {} este blocată ({lock}) — regularizarea avansului primit nu poate fi "
    "ștearsă.";

constexpr const char* kInvoicesAdvanceSettlementsSelectOne =
    "SELECT id, company_id, final_invoice_id, advance_invoice_id, advance_base, advance_vat, "
    "advance_vat_rate, created_at FROM advance_invoice_settlements WHERE id = ?1 AND "
    "company_id = ?2";
constexpr const char* kSelectFinal =
    "SELECT id, company_id, final_invoice_id, advance_invoice_id, advance_base, advance_vat, "
    "advance_vat_rate, created_at FROM advance_invoice_settlements WHERE company_id = ?1 AND "
    "final_invoice_id = ?2 ORDER BY created_at";
// Each settlement of a final invoice with the advance's number, date and the VAT category
// of its lines at the settled rate (the advance's first line when none has that rate).
constexpr const char* kSettledAdvances =
    "SELECT s.advance_base, s.advance_vat, s.advance_vat_rate, a.full_number, a.issue_date, "
    "COALESCE((SELECT l.vat_category FROM invoice_line_items l WHERE l.invoice_id = a.id AND "
    "CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER BY l.position LIMIT 1), "
    "(SELECT l.vat_category FROM invoice_line_items l WHERE l.invoice_id = a.id ORDER BY "
    "l.position LIMIT 1), 'S') FROM advance_invoice_settlements s JOIN invoices a ON a.id = "
    "s.advance_invoice_id AND a.company_id = s.company_id WHERE s.company_id = ?1 AND "
    "s.final_invoice_id = ?2 ORDER BY s.created_at, s.id";
Decimal invoices_advance_settlements_stored_amount(const Statement& st, int column,
                                                   std::string_view name) {
  return read_stored_money(name, st.text(column));
}

constexpr const char* kInvoicesAdvanceSettlementsSettledOfFinal =
    "SELECT advance_base, advance_vat FROM advance_invoice_settlements WHERE company_id = ?1 "
    "AND final_invoice_id = ?2";
constexpr const char* kSettledOfCompany =
    "SELECT final_invoice_id, advance_base, advance_vat FROM advance_invoice_settlements WHERE "
    "company_id = ?1";
constexpr const char* kAdvanceInvoice =
    "SELECT invoice_kind, contact_id, subtotal_amount FROM invoices WHERE id = ?1 AND "
    "company_id = ?2";
constexpr const char* kFinalInvoice =
    "SELECT invoice_kind, contact_id FROM invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kPair =
    "SELECT id FROM advance_invoice_settlements WHERE company_id = ?1 AND final_invoice_id = ?2 "
    "AND advance_invoice_id = ?3";
constexpr const char* kSettledBases =
    "SELECT advance_base FROM advance_invoice_settlements WHERE company_id = ?1 AND "
    "advance_invoice_id = ?2 ORDER BY created_at";
constexpr const char* kInvoicesAdvanceSettlementsInsert =
    "INSERT INTO advance_invoice_settlements (id, company_id, final_invoice_id, "
    "advance_invoice_id, advance_base, advance_vat, advance_vat_rate, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kInvoicesAdvanceSettlementsNoteMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 AND "
    "source_type = 'ADVANCE_STORNO' AND source_id = ?2 ORDER BY 1";
constexpr const char* kInvoicesAdvanceSettlementsDelete =
    "DELETE FROM advance_invoice_settlements WHERE id = ?1 AND company_id = ?2";

constexpr const char* kRecvSelectOne =
    "SELECT id, company_id, final_received_id, advance_received_id, advance_base, advance_vat, "
    "advance_vat_rate, created_at FROM advance_received_settlements WHERE id = ?1 AND "
    "company_id = ?2";
constexpr const char* kRecvSelectFinal =
    "SELECT id, company_id, final_received_id, advance_received_id, advance_base, advance_vat, "
    "advance_vat_rate, created_at FROM advance_received_settlements WHERE company_id = ?1 AND "
    "final_received_id = ?2 ORDER BY created_at";
constexpr const char* kRecvAdvance =
    "SELECT COALESCE(is_advance, 0), issuer_cui, net_amount, total_amount FROM "
    "received_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kRecvReverseChargeLines =
    "SELECT vat_category FROM received_invoice_vat_lines WHERE received_invoice_id = ?1 AND "
    "vat_category IN ('AE','K')";
constexpr const char* kRecvFinal =
    "SELECT issuer_cui FROM received_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kRecvPair =
    "SELECT id FROM advance_received_settlements WHERE company_id = ?1 AND final_received_id = "
    "?2 AND advance_received_id = ?3";
constexpr const char* kRecvVatLineBases =
    "SELECT base_amount FROM received_invoice_vat_lines WHERE received_invoice_id = ?1 "
    "ORDER BY rowid";
constexpr const char* kRecvVatAmount =
    "SELECT vat_amount FROM received_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kRecvSettledBases =
    "SELECT advance_base FROM advance_received_settlements WHERE company_id = ?1 AND "
    "advance_received_id = ?2 ORDER BY created_at";
constexpr const char* kRecvInsert =
    "INSERT INTO advance_received_settlements (id, company_id, final_received_id, "
    "advance_received_id, advance_base, advance_vat, advance_vat_rate, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr const char* kRecvNoteMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 AND "
    "source_type = 'ADVANCE_RECV_STORNO' AND source_id = ?2 ORDER BY 1";
constexpr const char* kRecvDelete =
    "DELETE FROM advance_received_settlements WHERE id = ?1 AND company_id = ?2";

// The three input amounts, parsed exactly as given.
struct Amounts {
  Decimal base;
  Decimal vat;
  Decimal rate;
};

Amounts parse_amounts(const std::string& base, const std::string& vat, const std::string& rate) {
  auto parse = [](const std::string& text, std::string_view message) {
    auto value = Decimal::parse(text);
    if (!value) throw AppError::validation(std::string(message));
    return *value;
  };
  return {parse(base, kBaseNotNumber), parse(vat, kVatNotNumber), parse(rate, kRateNotNumber)};
}

// A stored amount: trimmed, then parsed.
std::optional<Decimal> invoices_advance_settlements_stored_amount(
    const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return Decimal::parse(util::trim(*text));
}

Decimal sum_settled(Connection& conn, const char* sql, const std::string& company_id,
                    const std::string& advance_id) {
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, advance_id);
  Decimal sum;
  while (st.step()) {
    if (auto v = invoices_advance_settlements_stored_amount(st.optional_text(0))) sum += *v;
  }
  return sum;
}

// The existing settlement of a pair: answered when its amounts are the ones asked for,
// refused otherwise (a silent old answer would hide that the new amounts were dropped).
template <class Record>
std::optional<Record> existing_pair(const std::optional<Record>& existing, const Amounts& asked) {
  if (!existing) return std::nullopt;
  const auto base = invoices_advance_settlements_stored_amount(existing->advance_base);
  const auto vat = invoices_advance_settlements_stored_amount(existing->advance_vat);
  const auto rate = invoices_advance_settlements_stored_amount(existing->advance_vat_rate);
  if (base && vat && rate && *base == asked.base && *vat == asked.vat && *rate == asked.rate) {
    return existing;
  }
  throw AppError::validation(fmt::format(fmt::runtime(kPairExists), existing->advance_base,
                                         existing->advance_vat, existing->advance_vat_rate));
}

AdvanceSettlement read_settlement(const Statement& st) {
  AdvanceSettlement s;
  s.id = text(st, 0, "id");
  s.company_id = text(st, 1, "company_id");
  s.final_invoice_id = text(st, 2, "final_invoice_id");
  s.advance_invoice_id = text(st, 3, "advance_invoice_id");
  s.advance_base = text(st, 4, "advance_base");
  s.advance_vat = text(st, 5, "advance_vat");
  s.advance_vat_rate = text(st, 6, "advance_vat_rate");
  s.created_at = int64(st, 7, "created_at");
  return s;
}

AdvanceReceivedSettlement read_received(const Statement& st) {
  AdvanceReceivedSettlement s;
  s.id = text(st, 0, "id");
  s.company_id = text(st, 1, "company_id");
  s.final_received_id = text(st, 2, "final_received_id");
  s.advance_received_id = text(st, 3, "advance_received_id");
  s.advance_base = text(st, 4, "advance_base");
  s.advance_vat = text(st, 5, "advance_vat");
  s.advance_vat_rate = text(st, 6, "advance_vat_rate");
  s.created_at = int64(st, 7, "created_at");
  return s;
}

AdvanceSettlement fetch_settlement(Connection& conn, const std::string& id,
                                   const std::string& company_id) {
  auto st = conn.prepare(kInvoicesAdvanceSettlementsSelectOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_settlement(st);
}

AdvanceReceivedSettlement fetch_received(Connection& conn, const std::string& id,
                                         const std::string& company_id) {
  auto st = conn.prepare(kRecvSelectOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_received(st);
}

std::optional<std::string> pair_id(Connection& conn, const char* sql, const std::string& company,
                                   const std::string& final_id, const std::string& advance_id) {
  auto st = conn.prepare(sql);
  st.bind(1, company).bind(2, final_id).bind(3, advance_id);
  if (!st.step()) return std::nullopt;
  return text(st, 0, "id");
}

// Removes a settlement and its ledger notes, unless a note lies in a locked month.
void delete_with_notes(Pool& pool, const std::string& id, const std::string& company_id,
                       const char* months_sql, std::string_view locked_message,
                       const char* delete_sql, std::string_view note_source_type) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::vector<std::string> months;
  {
    auto st = conn->prepare(months_sql);
    st.bind(1, company_id).bind(2, id);
    while (st.step()) months.push_back(st.text(0));
  }
  for (const auto& month : months) {
    refuse_locked_booking(*conn, company_id, month, locked_message, Booking::kVat);
  }
  if (conn->prepare(delete_sql).bind(1, id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
  delete_gl_note(*conn, company_id, note_source_type, id);
  tx.commit();
}

}  // namespace

AdvanceSettlement create_advance_settlement(Pool& pool, const CreateAdvanceSettlementInput& in) {
  const Amounts amounts = parse_amounts(in.advance_base, in.advance_vat, in.advance_vat_rate);
  if (amounts.base.is_negative()) throw AppError::validation(std::string(kBaseNegative));
  if (amounts.vat.is_negative()) throw AppError::validation(std::string(kVatNegative));
  if (amounts.rate.is_negative()) throw AppError::validation(std::string(kRateNegative));

  auto conn = pool.acquire();
  // One writer at a time from the pair look-up to the insert, so two settlements of one
  // advance cannot both pass the cap.
  Transaction tx(*conn);
  std::string advance_contact;
  Decimal advance_base;
  {
    auto st = conn->prepare(kAdvanceInvoice);
    st.bind(1, in.advance_invoice_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::not_found();
    if (st.text(0) != "advance") throw AppError::validation(std::string(kNotAdvance));
    advance_contact = st.text(1);
    advance_base =
        invoices_advance_settlements_stored_amount(st.optional_text(2)).value_or(Decimal());
  }
  {
    auto st = conn->prepare(kFinalInvoice);
    st.bind(1, in.final_invoice_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::not_found();
    if (st.text(0) == "advance") throw AppError::validation(std::string(kFinalIsAdvance));
    if (st.text(1) != advance_contact) throw AppError::validation(std::string(kOtherPartner));
  }
  if (auto existing_id =
          pair_id(*conn, kPair, in.company_id, in.final_invoice_id, in.advance_invoice_id)) {
    auto kept = existing_pair<AdvanceSettlement>(
        fetch_settlement(*conn, *existing_id, in.company_id), amounts);
    return *kept;
  }
  const Decimal settled = sum_settled(*conn, kSettledBases, in.company_id, in.advance_invoice_id);
  if (settled + amounts.base > advance_base) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kOverCap), settled, amounts.base, advance_base));
  }
  const std::string id = util::uuid_v7();
  conn->prepare(kInvoicesAdvanceSettlementsInsert)
      .bind(1, id)
      .bind(2, in.company_id)
      .bind(3, in.final_invoice_id)
      .bind(4, in.advance_invoice_id)
      .bind(5, amounts.base.to_string())
      .bind(6, amounts.vat.to_string())
      .bind(7, amounts.rate.to_string())
      .bind(8, util::unix_seconds_now())
      .exec();
  AdvanceSettlement stored = fetch_settlement(*conn, id, in.company_id);
  tx.commit();
  return stored;
}

AdvanceSettlement fetch_advance_settlement(Pool& pool, const std::string& id,
                                           const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_settlement(*conn, id, company_id);
}

std::vector<AdvanceSettlement> list_advance_settlements(Pool& pool, const std::string& company_id,
                                                        const std::string& final_invoice_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectFinal);
  st.bind(1, company_id).bind(2, final_invoice_id);
  std::vector<AdvanceSettlement> out;
  while (st.step()) out.push_back(read_settlement(st));
  return out;
}

std::vector<SettledAdvance> list_settled_advances(Pool& pool, const std::string& company_id,
                                                  const std::string& final_invoice_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSettledAdvances);
  st.bind(1, company_id).bind(2, final_invoice_id);
  std::vector<SettledAdvance> out;
  while (st.step()) {
    SettledAdvance a;
    a.base = text(st, 0, "advance_base");
    a.vat = text(st, 1, "advance_vat");
    a.vat_rate = text(st, 2, "advance_vat_rate");
    a.full_number = text(st, 3, "full_number");
    a.issue_date = text(st, 4, "issue_date");
    a.vat_category = util::trim(text(st, 5, "vat_category"));
    out.push_back(std::move(a));
  }
  return out;
}

Decimal settled_advance_amount(Connection& conn, const std::string& company_id,
                               const std::string& final_invoice_id) {
  auto st = conn.cached(kInvoicesAdvanceSettlementsSettledOfFinal);
  st.bind(1, company_id).bind(2, final_invoice_id);
  Decimal sum;
  while (st.step())
    sum += invoices_advance_settlements_stored_amount(st, 0, "advance_base") +
           invoices_advance_settlements_stored_amount(st, 1, "advance_vat");
  return sum;
}

std::unordered_map<std::string, Decimal> settled_advance_amounts(Connection& conn,
                                                                 const std::string& company_id) {
  auto st = conn.prepare(kSettledOfCompany);
  st.bind(1, company_id);
  std::unordered_map<std::string, Decimal> out;
  while (st.step())
    out[st.text(0)] += invoices_advance_settlements_stored_amount(st, 1, "advance_base") +
                       invoices_advance_settlements_stored_amount(st, 2, "advance_vat");
  return out;
}

std::string payable_after_advances(const std::string& total, const Decimal& settled) {
  if (settled.is_zero()) return total;
  const auto t = Decimal::parse(util::trim(total));
  if (!t) return total;
  return (*t - settled).to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
}

void delete_advance_settlement(Pool& pool, const std::string& id, const std::string& company_id) {
  delete_with_notes(pool, id, company_id, kInvoicesAdvanceSettlementsNoteMonths,
                    kInvoicesAdvanceSettlementsDeleteLocked, kInvoicesAdvanceSettlementsDelete,
                    "ADVANCE_STORNO");
}

AdvanceReceivedSettlement create_advance_received_settlement(
    Pool& pool, const CreateAdvanceReceivedSettlementInput& in) {
  const Amounts amounts = parse_amounts(in.advance_base, in.advance_vat, in.advance_vat_rate);
  if (amounts.base.is_negative() || amounts.vat.is_negative() || amounts.rate.is_negative()) {
    throw AppError::validation(std::string(kRecvNegative));
  }

  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::string issuer;
  std::optional<std::string> net_text;
  std::optional<std::string> total_text;
  {
    auto st = conn->prepare(kRecvAdvance);
    st.bind(1, in.advance_received_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::not_found();
    if (st.int64(0) == 0) throw AppError::validation(std::string(kRecvNotAdvance));
    issuer = st.text(1);
    net_text = st.optional_text(2);
    total_text = st.optional_text(3);
  }
  {
    auto st = conn->prepare(kRecvReverseChargeLines);
    st.bind(1, in.advance_received_id);
    if (st.step()) throw AppError::validation(std::string(kRecvReverseCharge));
  }
  {
    auto st = conn->prepare(kRecvFinal);
    st.bind(1, in.final_received_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::not_found();
    if (st.text(0) != issuer) throw AppError::validation(std::string(kRecvOtherSupplier));
  }
  if (auto existing_id =
          pair_id(*conn, kRecvPair, in.company_id, in.final_received_id, in.advance_received_id)) {
    auto kept = existing_pair<AdvanceReceivedSettlement>(
        fetch_received(*conn, *existing_id, in.company_id), amounts);
    return *kept;
  }

  // The advance's base: its net amount, else its VAT lines' bases, else total minus VAT,
  // else its total.
  Decimal line_bases;
  bool has_lines = false;
  {
    auto st = conn->prepare(kRecvVatLineBases);
    st.bind(1, in.advance_received_id);
    while (st.step()) {
      has_lines = true;
      if (auto v = invoices_advance_settlements_stored_amount(st.optional_text(0)))
        line_bases += *v;
    }
  }
  const auto total = invoices_advance_settlements_stored_amount(total_text);
  std::optional<Decimal> total_minus_vat;
  {
    auto st = conn->prepare(kRecvVatAmount);
    st.bind(1, in.advance_received_id).bind(2, in.company_id);
    if (st.step()) {
      const auto vat = invoices_advance_settlements_stored_amount(st.optional_text(0));
      if (vat && total) total_minus_vat = *total - *vat;
    }
  }
  Decimal advance_base;
  const auto net = invoices_advance_settlements_stored_amount(net_text);
  if (net && *net > Decimal()) {
    advance_base = *net;
  } else if (has_lines && line_bases > Decimal()) {
    advance_base = line_bases;
  } else if (total_minus_vat && *total_minus_vat > Decimal()) {
    advance_base = *total_minus_vat;
  } else if (total) {
    advance_base = *total;
  }

  const Decimal settled =
      sum_settled(*conn, kRecvSettledBases, in.company_id, in.advance_received_id);
  if (settled + amounts.base > advance_base) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kRecvOverCap), settled, amounts.base, advance_base));
  }
  const std::string id = util::uuid_v7();
  conn->prepare(kRecvInsert)
      .bind(1, id)
      .bind(2, in.company_id)
      .bind(3, in.final_received_id)
      .bind(4, in.advance_received_id)
      .bind(5, amounts.base.to_string())
      .bind(6, amounts.vat.to_string())
      .bind(7, amounts.rate.to_string())
      .bind(8, util::unix_seconds_now())
      .exec();
  AdvanceReceivedSettlement stored = fetch_received(*conn, id, in.company_id);
  tx.commit();
  return stored;
}

AdvanceReceivedSettlement fetch_advance_received_settlement(Pool& pool, const std::string& id,
                                                            const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_received(*conn, id, company_id);
}

std::vector<AdvanceReceivedSettlement> list_advance_received_settlements(
    Pool& pool, const std::string& company_id, const std::string& final_received_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kRecvSelectFinal);
  st.bind(1, company_id).bind(2, final_received_id);
  std::vector<AdvanceReceivedSettlement> out;
  while (st.step()) out.push_back(read_received(st));
  return out;
}

void delete_advance_received_settlement(Pool& pool, const std::string& id,
                                        const std::string& company_id) {
  delete_with_notes(pool, id, company_id, kRecvNoteMonths, kRecvDeleteLocked, kRecvDelete,
                    "ADVANCE_RECV_STORNO");
}

}  // namespace tovanel::db
