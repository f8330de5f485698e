#include "db/stock/inventory.hpp"

#include <map>
#include <set>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "db/stock/gestiune.hpp"
#include "db/stock/stock_document.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kInventoryTarget = "zelvoran_desktop_lib::db::inventory";
constexpr std::string_view kDraft = "DRAFT";
constexpr std::string_view kFinalized = "FINALIZED";

constexpr std::string_view kBadReferenceDate =
    "Data de referință invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kInventoryBadType =
    "Tip inventariere invalid: {}. Valori: ANUAL|INCEPERE|INCETARE|PREDARE_GESTIUNE|CALAMITATE";
constexpr std::string_view kUnknownWarehouse = "Gestiunea aleasă nu există pentru această firmă.";
constexpr std::string_view kFinalizedDelete = "Sesiunea finalizată nu poate fi ștearsă.";
constexpr std::string_view kFinalizedPrefill = "Sesiunea finalizată nu poate fi re-pre-completată.";
constexpr std::string_view kFinalizedEdit = "Sesiunea finalizată nu poate fi modificată.";
constexpr std::string_view kInventoryBadQty = "Cantitate faptică invalidă.";
constexpr std::string_view kNegativeQty = "Cantitatea faptică nu poate fi negativă.";
constexpr std::string_view kServiceNotCounted =
    "Serviciile nu au stoc și nu se inventariază — alegeți un produs stocabil.";
constexpr std::string_view kOtherWarehouse =
    "Sesiunea inventariază o singură gestiune; linia nu poate fi a altei gestiuni.";
constexpr std::string_view kLineExists =
    "Produsul are deja o linie în lista de inventariere pentru această gestiune — "
    "modificați cantitatea faptică a liniei existente.";
constexpr std::string_view kInventoryBadPrice = "Preț unitar invalid - folosiți formatul 12.34.";
constexpr std::string_view kInventoryNegativePrice = "Prețul unitar nu poate fi negativ.";
constexpr std::string_view kInventoryPriceDecimals =
    "Prețul unitar poate avea cel mult două zecimale (de exemplu 12.34).";
constexpr std::string_view kPriceNeeded =
    "Produsul nu are stoc scriptic în această gestiune — introduceți prețul unitar cu care "
    "se evaluează plusul constatat.";
constexpr std::string_view kAlreadyFinalized = "Sesiunea este deja finalizată.";
constexpr std::string_view kInventoryNoLines =
    "Sesiunea nu are linii — pre-completați sau adăugați linii înainte de finalizare.";
constexpr std::string_view kNotFinalized =
    "Postarea diferențelor este permisă doar pentru sesiuni FINALIZATE.";
constexpr std::string_view kImputableDeferred =
    "INVENTORY GL: linie imputabilă — postarea 461/4282 = 7588 + 4427 este DEFERITĂ; postați "
    "manual via nota manuală (Contabilitate → Note manuale).";
constexpr std::string_view kInventoryLockedPost =
    "Perioada {} este blocată ({lock}) — nota contabilă nu poate fi postată. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kNoteDescription = "Diferențe inventar — sesiune {} ({}) neimputabil";
constexpr std::string_view kRowNotes = "Ajustare inventar {} — sesiune {} ({})";
constexpr std::string_view kRecapText = "Stoc ct. {} (inventariere {})";

constexpr const char* kSessionColumns =
    "SELECT id, company_id, reference_date, fiscal_year, type, gestiune, status, "
    "comisie_members, notes, created_at, updated_at, gestiune_id FROM inventory_sessions ";
constexpr const char* kSessionById = "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSessionsOfCompany =
    "WHERE company_id = ?1 AND (?2 IS NULL OR fiscal_year = ?2) "
    "ORDER BY reference_date DESC, created_at DESC, id DESC";
constexpr const char* kLineColumns =
    "SELECT id, session_id, account_code, item_name, um, qty_scriptic, qty_faptic, unit_price, "
    "value_contabila, value_inventar, diff_value, diff_cause, imputable, product_id, created_at, "
    "updated_at, gestiune_id FROM inventory_lines ";
constexpr const char* kLinesOfSession =
    "WHERE session_id = ?1 ORDER BY account_code, item_name, gestiune_id, id";
constexpr const char* kLineById = "WHERE id = ?1";
constexpr const char* kInsertSession =
    "INSERT INTO inventory_sessions (id, company_id, reference_date, fiscal_year, type, gestiune, "
    "status, comisie_members, notes, created_at, updated_at, gestiune_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 'DRAFT', ?7, ?8, ?9, ?9, ?10)";
constexpr const char* kDeleteSession =
    "DELETE FROM inventory_sessions WHERE id = ?1 AND company_id = ?2 AND status = 'DRAFT'";
constexpr const char* kWarehouseName =
    "SELECT denumire FROM gestiune WHERE id = ?1 AND company_id = ?2";
// The book stock of each card at the end of the reference date: the last row on or before
// it. A count of one warehouse reads only that warehouse's cards.
constexpr const char* kBookStock =
    "SELECT p.id, p.name, p.unit, p.stock_account, c.gestiune_id, "
    "(SELECT s.run_qty || '|' || s.run_value FROM stock_ledger s WHERE s.company_id = ?1 "
    "AND s.product_id = c.product_id AND s.gestiune_id = c.gestiune_id AND s.entry_date <= ?3 "
    "ORDER BY s.entry_date DESC, s.seq DESC, s.created_at DESC, s.rowid DESC LIMIT 1), "
    "p.valuation_method, "
    "(SELECT s.run_qty || '|' || s.run_value FROM stock_ledger s WHERE s.company_id = ?1 "
    "AND s.product_id = c.product_id AND s.gestiune_id = c.gestiune_id AND s.entry_date <= ?3 "
    "AND s.direction = 'IN' "
    "ORDER BY s.entry_date DESC, s.seq DESC, s.created_at DESC, s.rowid DESC LIMIT 1) "
    "FROM (SELECT DISTINCT product_id, gestiune_id FROM stock_ledger WHERE company_id = ?1 "
    "AND gestiune_id IS NOT NULL AND (?2 IS NULL OR gestiune_id = ?2)) c "
    "JOIN products p ON p.id = c.product_id AND p.company_id = ?1 "
    "WHERE p.is_service = 0 AND p.active = 1 ORDER BY p.name, c.gestiune_id";
constexpr const char* kInventoryDeleteLines = "DELETE FROM inventory_lines WHERE session_id = ?1";
constexpr const char* kInventoryInsertLine =
    "INSERT INTO inventory_lines (id, session_id, account_code, item_name, um, qty_scriptic, "
    "qty_faptic, unit_price, value_contabila, value_inventar, diff_value, diff_cause, imputable, "
    "product_id, created_at, updated_at, gestiune_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?8, '0.00', NULL, 0, ?9, ?10, ?10, ?11)";
constexpr const char* kInsertAddedLine =
    "INSERT INTO inventory_lines (id, session_id, account_code, item_name, um, qty_scriptic, "
    "qty_faptic, unit_price, value_contabila, value_inventar, diff_value, diff_cause, imputable, "
    "product_id, created_at, updated_at, gestiune_id) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, 0, ?13, ?14, ?14, ?15)";
constexpr const char* kLineFigures =
    "SELECT unit_price, qty_scriptic FROM inventory_lines WHERE id = ?1 AND session_id = ?2";
constexpr const char* kUpdateLine =
    "UPDATE inventory_lines SET qty_faptic = ?3, value_inventar = ?4, diff_value = ?5, "
    "diff_cause = ?6, imputable = ?7, updated_at = ?8 WHERE id = ?1 AND session_id = ?2";
constexpr const char* kInventoryFinalize =
    "UPDATE inventory_sessions SET status = 'FINALIZED', updated_at = ?3 "
    "WHERE id = ?1 AND company_id = ?2 AND status <> 'FINALIZED'";
constexpr const char* kMaxSeq =
    "SELECT COALESCE(MAX(seq_no), 0) FROM registru_inventar_entries "
    "WHERE company_id = ?1 AND fiscal_year = ?2";
constexpr const char* kInsertRegister =
    "INSERT INTO registru_inventar_entries (id, company_id, fiscal_year, seq_no, recap_text, "
    "value_contabila, value_inventar, diff_value, diff_cause, source_session_id, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr const char* kInventoryRegister =
    "SELECT r.id, r.company_id, r.fiscal_year, r.seq_no, r.recap_text, r.value_contabila, "
    "r.value_inventar, r.diff_value, r.diff_cause, r.source_session_id, r.created_at, "
    "s.reference_date FROM registru_inventar_entries r LEFT JOIN inventory_sessions s "
    "ON s.id = r.source_session_id AND s.company_id = r.company_id "
    "WHERE r.company_id = ?1 AND r.fiscal_year = ?2 ORDER BY r.seq_no";
constexpr const char* kProductToCount =
    "SELECT name, unit, stock_account, is_service, valuation_method FROM products "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kLineOfProduct =
    "SELECT 1 FROM inventory_lines WHERE session_id = ?1 AND product_id = ?2 AND gestiune_id = ?3";
// One card's book figures at the end of the count date: its last row, and its last receipt.
constexpr const char* kCardAtDate =
    "SELECT (SELECT s.run_qty || '|' || s.run_value FROM stock_ledger s WHERE s.company_id = ?1 "
    "AND s.product_id = ?2 AND s.gestiune_id = ?3 AND s.entry_date <= ?4 "
    "ORDER BY s.entry_date DESC, s.seq DESC, s.created_at DESC, s.rowid DESC LIMIT 1), "
    "(SELECT s.run_qty || '|' || s.run_value FROM stock_ledger s WHERE s.company_id = ?1 "
    "AND s.product_id = ?2 AND s.gestiune_id = ?3 AND s.entry_date <= ?4 AND s.direction = 'IN' "
    "ORDER BY s.entry_date DESC, s.seq DESC, s.created_at DESC, s.rowid DESC LIMIT 1)";
constexpr const char* kCountRows =
    "SELECT 1 FROM stock_ledger WHERE company_id = ?1 AND doc_type = 'INVENTAR' AND doc_ref = ?2 "
    "LIMIT 1";
constexpr const char* kInventoryProductOfCompany =
    "SELECT 1 FROM products WHERE id = ?1 AND company_id = ?2";
// The note follows the rows as they are valued now, on the products' current stock accounts.
constexpr const char* kCountRowValues =
    "SELECT s.direction, s.value, p.stock_account FROM stock_ledger s "
    "JOIN products p ON p.id = s.product_id AND p.company_id = s.company_id "
    "WHERE s.company_id = ?1 AND s.doc_type = 'INVENTAR' AND s.doc_ref = ?2";
// Differences that moved no stock: lines without a product of the company.
constexpr const char* kLinesWithoutStock =
    "SELECT l.account_code, l.diff_value FROM inventory_lines l WHERE l.session_id = ?1 "
    "AND l.imputable = 0 AND (l.product_id IS NULL OR NOT EXISTS (SELECT 1 FROM products p "
    "WHERE p.id = l.product_id AND p.company_id = ?2))";

const std::set<std::string_view> kTypes = {"ANUAL", "INCEPERE", "INCETARE", "PREDARE_GESTIUNE",
                                           "CALAMITATE"};

Decimal inventory_read_decimal(std::string_view text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}
Decimal inventory_round2(const Decimal& v) { return v.round_dp(2, RoundingMode::HalfAwayFromZero); }
std::string inventory_money(const Decimal& v) {
  return v.to_string_fixed(2, RoundingMode::TowardZero);
}
std::string inventory_quantity(const Decimal& v) {
  return v.to_string_fixed(6, RoundingMode::TowardZero);
}

InventorySession read_session(const Statement& st) {
  InventorySession s;
  s.id = text(st, 0, "id");
  s.company_id = text(st, 1, "company_id");
  s.reference_date = text(st, 2, "reference_date");
  s.fiscal_year = int64(st, 3, "fiscal_year");
  s.type = text(st, 4, "type");
  s.gestiune = st.optional_text(5);
  s.status = text(st, 6, "status");
  s.comisie_members = text(st, 7, "comisie_members");
  s.notes = st.optional_text(8);
  s.created_at = int64(st, 9, "created_at");
  s.updated_at = int64(st, 10, "updated_at");
  s.gestiune_id = st.optional_text(11);
  return s;
}

InventoryLine inventory_read_line(const Statement& st) {
  InventoryLine l;
  l.id = text(st, 0, "id");
  l.session_id = text(st, 1, "session_id");
  l.account_code = text(st, 2, "account_code");
  l.item_name = text(st, 3, "item_name");
  l.um = text(st, 4, "um");
  l.qty_scriptic = text(st, 5, "qty_scriptic");
  l.qty_faptic = text(st, 6, "qty_faptic");
  l.unit_price = text(st, 7, "unit_price");
  l.value_contabila = text(st, 8, "value_contabila");
  l.value_inventar = text(st, 9, "value_inventar");
  l.diff_value = text(st, 10, "diff_value");
  l.diff_cause = st.optional_text(11);
  l.imputable = int64(st, 12, "imputable");
  l.product_id = st.optional_text(13);
  l.created_at = int64(st, 14, "created_at");
  l.updated_at = int64(st, 15, "updated_at");
  l.gestiune_id = st.optional_text(16);
  return l;
}

// The unit price a card carries at the count: under CMP the average its last receipt set
// (the figure its issues take), otherwise, or when that receipt left the card short, its
// value / quantity.
Decimal card_unit_price(const Decimal& qty, const Decimal& value,
                        const std::optional<std::string>& method,
                        const std::optional<std::string>& last_receipt) {
  if (normalize_valuation_method(method.value_or("CMP")).value_or("CMP") == "CMP" && last_receipt) {
    const auto bar = last_receipt->find('|');
    if (bar != std::string::npos) {
      const Decimal rq = inventory_read_decimal(last_receipt->substr(0, bar));
      const Decimal rv = inventory_read_decimal(last_receipt->substr(bar + 1));
      if (rq > Decimal()) return inventory_round2(rv / rq);
    }
  }
  return qty.is_zero() ? Decimal() : inventory_round2(value / qty);
}

// The date rows and notes are written on: the stored date may carry blanks.
std::string count_date(const InventorySession& s) { return util::trim(s.reference_date); }

// Reads the session inside a write transaction and refuses a FINALIZED one, so the change
// that follows cannot race a finalization.
InventorySession draft_session(Connection& conn, std::string_view id, std::string_view company_id,
                               std::string_view refusal) {
  InventorySession s = fetch_inventory_session(conn, id, company_id);
  if (s.status == kFinalized) throw AppError::validation(std::string(refusal));
  return s;
}

}  // namespace

InventorySession fetch_inventory_session(Connection& conn, std::string_view session_id,
                                         std::string_view company_id) {
  auto st = conn.prepare(std::string(kSessionColumns) + kSessionById);
  st.bind(1, session_id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_session(st);
}

std::vector<InventoryLine> fetch_inventory_lines(Connection& conn, std::string_view session_id,
                                                 std::string_view company_id) {
  fetch_inventory_session(conn, session_id, company_id);
  auto st = conn.prepare(std::string(kLineColumns) + kLinesOfSession);
  st.bind(1, session_id);
  std::vector<InventoryLine> out;
  while (st.step()) out.push_back(inventory_read_line(st));
  return out;
}

InventorySession create_inventory_session(Pool& pool, const CreateSessionInput& in) {
  if (!util::parse_iso_date(util::trim(in.reference_date)))
    throw AppError::validation(fmt::format(fmt::runtime(kBadReferenceDate), in.reference_date));
  const std::string type = in.type.value_or("ANUAL");
  if (!kTypes.count(type))
    throw AppError::validation(fmt::format(fmt::runtime(kInventoryBadType), type));
  std::optional<std::string> gestiune_id;
  if (in.gestiune_id && !util::trim(*in.gestiune_id).empty())
    gestiune_id = util::trim(*in.gestiune_id);

  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  std::optional<std::string> label = in.gestiune;
  if (gestiune_id) {
    auto st = conn->prepare(kWarehouseName);
    st.bind(1, *gestiune_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::validation(std::string(kUnknownWarehouse));
    // The label names the warehouse when the user typed none.
    if (!label || util::trim(*label).empty()) label = st.text(0);
  }
  conn->prepare(kInsertSession)
      .bind(1, id)
      .bind(2, in.company_id)
      .bind(3, in.reference_date)
      .bind(4, in.fiscal_year)
      .bind(5, type)
      .bind(6, label)
      .bind(7, in.comisie_members.value_or("[]"))
      .bind(8, in.notes)
      .bind(9, util::unix_seconds_now())
      .bind(10, gestiune_id)
      .exec();
  InventorySession out = fetch_inventory_session(*conn, id, in.company_id);
  tx.commit();
  return out;
}

std::vector<InventorySession> list_inventory_sessions(Pool& pool, std::string_view company_id,
                                                      std::optional<std::int64_t> fiscal_year) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kSessionColumns) + kSessionsOfCompany);
  st.bind(1, company_id);
  if (fiscal_year) st.bind(2, *fiscal_year);
  std::vector<InventorySession> out;
  while (st.step()) out.push_back(read_session(st));
  return out;
}

InventorySession get_inventory_session(Pool& pool, std::string_view id,
                                       std::string_view company_id) {
  auto conn = pool.acquire();
  return fetch_inventory_session(*conn, id, company_id);
}

void delete_inventory_session(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  draft_session(*conn, id, company_id, kFinalizedDelete);
  conn->prepare(kDeleteSession).bind(1, id).bind(2, company_id).exec();
  tx.commit();
}

std::vector<InventoryLine> prefill_inventory_session(Pool& pool, std::string_view session_id,
                                                     std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const InventorySession s = draft_session(*conn, session_id, company_id, kFinalizedPrefill);
  struct Book {
    std::string product_id, name, unit, account, gestiune_id;
    Decimal qty, value, price;
  };
  std::vector<Book> books;
  {
    auto st = conn->prepare(kBookStock);
    st.bind(1, company_id).bind(2, s.gestiune_id).bind(3, count_date(s));
    while (st.step()) {
      const auto figures = st.optional_text(5);
      if (!figures) continue;  // no row on or before the reference date
      const auto bar = figures->find('|');
      Book b{
          st.text(0),
          st.text(1),
          st.optional_text(2).value_or("buc"),
          util::trim(st.optional_text(3).value_or("")),
          st.text(4),
          inventory_read_decimal(figures->substr(0, bar)),
          bar == std::string::npos ? Decimal() : inventory_read_decimal(figures->substr(bar + 1)),
          Decimal()};
      if (b.account.empty()) b.account = "371";
      if (b.qty.is_zero()) continue;
      b.price = card_unit_price(b.qty, b.value, st.optional_text(6), st.optional_text(7));
      books.push_back(std::move(b));
    }
  }
  conn->prepare(kInventoryDeleteLines).bind(1, session_id).exec();
  const std::int64_t now = util::unix_seconds_now();
  auto insert = conn->prepare(kInventoryInsertLine);
  for (const auto& b : books) {
    const Decimal& price = b.price;
    const Decimal value = inventory_round2(b.qty * price);
    insert.reset();
    insert.bind(1, util::uuid_v7())
        .bind(2, session_id)
        .bind(3, b.account)
        .bind(4, b.name)
        .bind(5, b.unit)
        .bind(6, inventory_quantity(b.qty))
        .bind(7, inventory_money(price))
        .bind(8, inventory_money(value))
        .bind(9, b.product_id)
        .bind(10, now)
        .bind(11, b.gestiune_id)
        .exec();
  }
  auto lines = fetch_inventory_lines(*conn, session_id, company_id);
  tx.commit();
  return lines;
}

std::vector<InventoryLine> list_inventory_lines(Pool& pool, std::string_view session_id,
                                                std::string_view company_id) {
  auto conn = pool.acquire();
  return fetch_inventory_lines(*conn, session_id, company_id);
}

InventoryLine update_inventory_line_faptic(Pool& pool, const UpdateLineFapticInput& in) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  draft_session(*conn, in.session_id, in.company_id, kFinalizedEdit);
  const auto counted = Decimal::parse(util::trim(in.qty_faptic));
  if (!counted) throw AppError::validation(std::string(kInventoryBadQty));
  if (*counted < Decimal()) throw AppError::validation(std::string(kNegativeQty));
  Decimal price, book_qty;
  {
    auto st = conn->prepare(kLineFigures);
    st.bind(1, in.line_id).bind(2, in.session_id);
    if (!st.step()) throw AppError::not_found();
    price = inventory_read_decimal(st.optional_text(0).value_or(""));
    book_qty = inventory_read_decimal(st.optional_text(1).value_or(""));
  }
  const Decimal counted_value = inventory_round2(*counted * price);
  const Decimal book_value = inventory_round2(book_qty * price);
  conn->prepare(kUpdateLine)
      .bind(1, in.line_id)
      .bind(2, in.session_id)
      .bind(3, inventory_quantity(*counted))
      .bind(4, inventory_money(counted_value))
      .bind(5, inventory_money(counted_value - book_value))
      .bind(6, in.diff_cause)
      .bind(7, in.imputable.value_or(false) ? 1 : 0)
      .bind(8, util::unix_seconds_now())
      .exec();
  auto st = conn->prepare(std::string(kLineColumns) + kLineById);
  st.bind(1, in.line_id);
  if (!st.step()) throw AppError::database("inventory line vanished after its update");
  InventoryLine out = inventory_read_line(st);
  st.reset();
  tx.commit();
  return out;
}

InventoryLine add_inventory_line(Pool& pool, const AddInventoryLineInput& in) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const InventorySession s = draft_session(*conn, in.session_id, in.company_id, kFinalizedEdit);
  const auto counted = Decimal::parse(util::trim(in.qty_faptic));
  if (!counted) throw AppError::validation(std::string(kInventoryBadQty));
  if (*counted < Decimal()) throw AppError::validation(std::string(kNegativeQty));
  std::optional<Decimal> given_price;
  if (in.unit_price && !util::trim(*in.unit_price).empty()) {
    given_price = Decimal::parse(util::trim(*in.unit_price));
    if (!given_price) throw AppError::validation(std::string(kInventoryBadPrice));
    if (*given_price < Decimal()) throw AppError::validation(std::string(kInventoryNegativePrice));
    // A price is kept to the ban: a third decimal would be dropped without a word.
    const Decimal kept = given_price->rescale(2, RoundingMode::TowardZero);
    if (kept != *given_price) throw AppError::validation(std::string(kInventoryPriceDecimals));
    *given_price = kept;
  }
  std::string name, unit, account;
  std::optional<std::string> method;
  {
    auto st = conn->prepare(kProductToCount);
    st.bind(1, in.product_id).bind(2, in.company_id);
    if (!st.step()) throw AppError::not_found();
    name = st.text(0);
    unit = st.optional_text(1).value_or("buc");
    account = util::trim(st.optional_text(2).value_or(""));
    if (account.empty()) account = "371";
    if (st.int64(3) != 0) throw AppError::validation(std::string(kServiceNotCounted));
    method = st.optional_text(4);
  }
  std::string gestiune_id;
  const std::string named = util::trim(in.gestiune_id.value_or(""));
  if (s.gestiune_id) {
    if (!named.empty() && named != *s.gestiune_id)
      throw AppError::validation(std::string(kOtherWarehouse));
    gestiune_id = *s.gestiune_id;
  } else if (!named.empty()) {
    if (!check_gestiune_exists(*conn, in.company_id, named))
      throw AppError::validation(std::string(kUnknownWarehouse));
    gestiune_id = named;
  } else {
    gestiune_id = ensure_default_gestiune(*conn, in.company_id);
  }
  if (conn->prepare(kLineOfProduct)
          .bind(1, in.session_id)
          .bind(2, in.product_id)
          .bind(3, gestiune_id)
          .step())
    throw AppError::validation(std::string(kLineExists));

  Decimal book_qty, book_value;
  std::optional<std::string> last_receipt;
  {
    auto st = conn->prepare(kCardAtDate);
    st.bind(1, in.company_id).bind(2, in.product_id).bind(3, gestiune_id).bind(4, count_date(s));
    if (st.step()) {
      if (const auto last = st.optional_text(0)) {
        const auto bar = last->find('|');
        book_qty = inventory_read_decimal(last->substr(0, bar));
        if (bar != std::string::npos) book_value = inventory_read_decimal(last->substr(bar + 1));
      }
      last_receipt = st.optional_text(1);
    }
  }
  // Stock on the books is valued as the card carries it, as the prefill does; a product the
  // card holds none of takes the price given for its surplus.
  Decimal price;
  if (!book_qty.is_zero()) {
    price = card_unit_price(book_qty, book_value, method, last_receipt);
  } else if (given_price) {
    price = *given_price;
  } else {
    throw AppError::validation(std::string(kPriceNeeded));
  }
  const Decimal qty = counted->rescale(6, RoundingMode::TowardZero);
  const Decimal book = inventory_round2(book_qty * price);
  const Decimal found = inventory_round2(*counted * price);
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  std::optional<std::string> cause;
  if (in.diff_cause && !in.diff_cause->empty()) cause = in.diff_cause;
  conn->prepare(kInsertAddedLine)
      .bind(1, id)
      .bind(2, in.session_id)
      .bind(3, account)
      .bind(4, name)
      .bind(5, unit)
      .bind(6, inventory_quantity(book_qty))
      .bind(7, inventory_quantity(qty))
      .bind(8, inventory_money(price))
      .bind(9, inventory_money(book))
      .bind(10, inventory_money(found))
      .bind(11, inventory_money(found - book))
      .bind(12, cause)
      .bind(13, in.product_id)
      .bind(14, now)
      .bind(15, gestiune_id)
      .exec();
  auto st = conn->prepare(std::string(kLineColumns) + kLineById);
  st.bind(1, id);
  if (!st.step()) throw AppError::database("inventory line vanished after its insert");
  InventoryLine out = inventory_read_line(st);
  st.reset();
  tx.commit();
  return out;
}

InventorySession finalize_inventory_session(Pool& pool, std::string_view session_id,
                                            std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const InventorySession s = draft_session(*conn, session_id, company_id, kAlreadyFinalized);
  const auto lines = fetch_inventory_lines(*conn, session_id, company_id);
  if (lines.empty()) throw AppError::validation(std::string(kInventoryNoLines));
  const std::int64_t now = util::unix_seconds_now();
  if (conn->prepare(kInventoryFinalize)
          .bind(1, session_id)
          .bind(2, company_id)
          .bind(3, now)
          .exec() == 0)
    throw AppError::validation(std::string(kAlreadyFinalized));

  struct Group {
    Decimal book, counted, diff;
    std::string cause;
  };
  std::map<std::string, Group> groups;  // byte order of the account code
  for (const auto& l : lines) {
    Group& g = groups[l.account_code];
    g.book += inventory_read_decimal(l.value_contabila);
    g.counted += inventory_read_decimal(l.value_inventar);
    g.diff += inventory_read_decimal(l.diff_value);
    if (l.diff_cause && !l.diff_cause->empty()) g.cause = *l.diff_cause;
  }
  std::int64_t seq = 0;
  {
    auto st = conn->prepare(kMaxSeq);
    st.bind(1, company_id).bind(2, s.fiscal_year);
    if (st.step()) seq = st.int64(0);
  }
  auto insert = conn->prepare(kInsertRegister);
  for (const auto& [account, g] : groups) {
    insert.reset();
    insert.bind(1, util::uuid_v7())
        .bind(2, company_id)
        .bind(3, s.fiscal_year)
        .bind(4, ++seq)
        .bind(5, fmt::format(fmt::runtime(kRecapText), account, s.reference_date))
        .bind(6, inventory_money(g.book))
        .bind(7, inventory_money(g.counted))
        .bind(8, inventory_money(g.diff))
        .bind(9, g.cause)
        .bind(10, session_id)
        .bind(11, now)
        .exec();
  }
  InventorySession out = fetch_inventory_session(*conn, session_id, company_id);
  tx.commit();
  return out;
}

std::vector<RegistruInventarEntry> list_registru_inventar(Pool& pool, std::string_view company_id,
                                                          std::int64_t fiscal_year) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kInventoryRegister);
  st.bind(1, company_id).bind(2, fiscal_year);
  std::vector<RegistruInventarEntry> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "company_id"), int64(st, 2, "fiscal_year"),
                   int64(st, 3, "seq_no"), text(st, 4, "recap_text"),
                   text(st, 5, "value_contabila"), text(st, 6, "value_inventar"),
                   text(st, 7, "diff_value"), text(st, 8, "diff_cause"), st.optional_text(9),
                   int64(st, 10, "created_at"), st.optional_text(11)});
  }
  return out;
}

void post_inventory_note(Connection& conn, std::string_view company_id,
                         std::string_view session_id) {
  const InventorySession s = fetch_inventory_session(conn, session_id, company_id);
  const std::string date = count_date(s);
  std::map<std::string, Decimal> by_account;
  {
    auto st = conn.prepare(kCountRowValues);
    st.bind(1, company_id).bind(2, session_id);
    while (st.step()) {
      std::string account = util::trim(st.optional_text(2).value_or(""));
      if (account.empty()) account = "371";
      const Decimal value = inventory_read_decimal(st.text(1));
      by_account[account] += st.text(0) == "IN" ? value : -value;
    }
  }
  {
    auto st = conn.prepare(kLinesWithoutStock);
    st.bind(1, session_id).bind(2, company_id);
    while (st.step()) {
      const Decimal diff = inventory_read_decimal(st.optional_text(1).value_or(""));
      if (!diff.is_zero()) by_account[st.text(0)] += diff;
    }
  }
  // Each stock account is balanced on its own counter account (601 for 301, 711 for 345,
  // 607 for 371); a counter account carries the net of its stock accounts on one side.
  std::vector<GlNoteLine> lines;
  std::map<std::string, Decimal> by_counter;
  const Decimal zero;
  for (const auto& [account, total] : by_account) {
    if (total.is_zero()) continue;
    lines.push_back(total < zero ? GlNoteLine{account, zero, -total}
                                 : GlNoteLine{account, total, zero});
    by_counter[stock_expense_account(account)] += total;
  }
  for (const auto& [account, net] : by_counter) {
    if (net.is_zero()) continue;
    lines.push_back(net < zero ? GlNoteLine{account, -net, zero} : GlNoteLine{account, zero, net});
  }
  if (lines.empty()) {
    delete_gl_note(conn, company_id, "INVENTORY", session_id);
    return;
  }
  post_gl_note(conn,
               {std::string(company_id), "INV-" + s.id.substr(0, 8), "MEM", "INVENTORY", s.id, date,
                fmt::format(fmt::runtime(kNoteDescription), short_reference(s.id), date),
                std::nullopt, std::nullopt},
               lines);
}

void post_inventory_diffs(Pool& pool, std::string_view session_id, std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const InventorySession s = fetch_inventory_session(*conn, session_id, company_id);
  if (s.status != kFinalized) throw AppError::validation(std::string(kNotFinalized));
  const auto lines = fetch_inventory_lines(*conn, session_id, company_id);
  const std::string date = count_date(s);
  require_gl_date(date);
  refuse_locked_booking(*conn, company_id, date, kInventoryLockedPost, Booking::kLedger);

  for (const auto& l : lines) {
    if (l.imputable != 0) log::warn(kInventoryTarget, kImputableDeferred, {{"line_id", l.id}});
  }
  // The rows and the note commit together, so a session that has rows is posted already:
  // a repeat only re-posts the note.
  const bool applied = conn->prepare(kCountRows).bind(1, company_id).bind(2, session_id).step();
  if (!applied) {
    for (const auto& l : lines) {
      if (l.imputable != 0 || !l.product_id) continue;
      const Decimal diff = inventory_read_decimal(l.diff_value);
      const Decimal qty_diff =
          inventory_read_decimal(l.qty_faptic) - inventory_read_decimal(l.qty_scriptic);
      if (diff.is_zero() || qty_diff.is_zero()) continue;
      if (!conn->prepare(kInventoryProductOfCompany)
               .bind(1, *l.product_id)
               .bind(2, company_id)
               .step())
        continue;
      const bool surplus = qty_diff > Decimal();
      const std::string direction = surplus ? "IN" : "OUT";
      StockEntryInput entry{std::string(company_id),
                            *l.product_id,
                            date,
                            inventory_quantity(qty_diff.abs()),
                            l.unit_price,
                            std::string(kInventoryDocType),
                            s.id,
                            l.gestiune_id};
      MovementExtras extras;
      // A surplus enters at its counted value; a shortage leaves at the card's own value.
      if (surplus) extras.in_value = diff.abs();
      extras.source_type = "INVENTORY";
      extras.source_id = s.id;
      extras.notes = fmt::format(fmt::runtime(kRowNotes), direction, s.id, date);
      record_movement(*conn, entry, surplus ? Dir::In : Dir::Out, extras);
    }
  }
  post_inventory_note(*conn, company_id, session_id);
  tx.commit();
}

}  // namespace tovanel::db
