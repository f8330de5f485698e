#include "db/sales/quotes.hpp"

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/lines.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kDbQuotesLogTarget = "db::quotes";

constexpr std::string_view kDbQuotesBadKind = "kind invalid: '{}' — acceptat: 'quote', 'deviz'.";
constexpr std::string_view kDbQuotesTransition = "Tranziție status invalidă: '{}' → '{}'.";
constexpr std::string_view kDbQuotesChangedMeanwhile =
    "Statusul documentului s-a schimbat între timp ({} → {}). Reîncărcați documentul și "
    "reîncercați.";
constexpr std::string_view kDbQuotesForeignContact = "Partenerul ales nu aparține companiei.";
constexpr std::string_view kUnreadableNumber = "Valori numerice invalide pe linia '{}'.";
constexpr std::string_view kDbQuotesBadExchangeRate =
    "Cursul de schimb al documentului este invalid: '{}'.";

constexpr const char* kDbQuotesContactOfCompany =
    "SELECT 1 FROM contacts WHERE id = ?1 AND company_id = ?2";

#define QUOTE_COLUMNS                                                                        \
  "id, company_id, contact_id, kind, series, number, full_number, issue_date, valid_until, " \
  "currency, exchange_rate, subtotal_amount, vat_amount, total_amount, status, notes, "      \
  "accepted_at, converted_invoice_id, created_at, updated_at"
#define ORDER_COLUMNS                                                                       \
  "id, company_id, contact_id, series, number, full_number, order_date, "                   \
  "expected_delivery, currency, exchange_rate, subtotal_amount, vat_amount, total_amount, " \
  "status, notes, converted_invoice_id, created_at, updated_at"
#define LINE_COLUMNS(parent, extra)                                       \
  "id, " parent                                                           \
  ", position, name, description, quantity, unit, unit_price, vat_rate, " \
  "vat_category, subtotal_amount, vat_amount, total_amount, revenue_kind, " extra

// The twins' statements. Parameter numbers are shared by both, so one binder serves
// both: a number that a twin's statement does not use (?4, the quote's kind) is left
// unread by SQLite.
struct Twin {
  bool quote;
  const char* select_one;
  const char* select_company_one;
  const char* select_lines;
  const char* select_list;
  const char* select_state;
  const char* bump_counter;
  const char* read_counter;
  const char* insert_header;
  const char* insert_line;
  const char* update_header;
  const char* delete_lines;
  const char* set_status;
  const char* set_status_accepted;
  const char* delete_doc;
  const char* claim;
  const char* release;
  const char* complete;
  const char* default_series;
  std::string_view not_draft;
  std::string_view not_deletable;
  std::string_view already_converted;
  std::string_view not_accepted;
};

const Twin kQuotes{
    true,
    "SELECT " QUOTE_COLUMNS " FROM quotes WHERE id = ?1",
    "SELECT " QUOTE_COLUMNS " FROM quotes WHERE id = ?1 AND company_id = ?2",
    "SELECT " LINE_COLUMNS("quote_id", "cost_section")
    " FROM quote_lines WHERE quote_id = ?1 ORDER BY position ASC",
    "SELECT " QUOTE_COLUMNS
    " FROM quotes WHERE company_id = ?1 ORDER BY issue_date DESC, number DESC",
    "SELECT status FROM quotes WHERE id = ?1 AND company_id = ?2",
    "UPDATE companies SET last_quote_number = last_quote_number + 1 WHERE id = ?1",
    "SELECT last_quote_number FROM companies WHERE id = ?1",
    "INSERT INTO quotes (id, company_id, contact_id, kind, series, number, full_number, "
    "issue_date, valid_until, currency, exchange_rate, subtotal_amount, vat_amount, "
    "total_amount, status, notes, accepted_at, converted_invoice_id, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'draft', ?15, NULL, "
    "NULL, ?16, ?16)",
    "INSERT INTO quote_lines (" LINE_COLUMNS("quote_id", "cost_section")
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
    "UPDATE quotes SET contact_id = ?3, kind = ?4, series = ?5, full_number = ?7, "
    "issue_date = ?8, valid_until = ?9, currency = ?10, exchange_rate = ?11, "
    "subtotal_amount = ?12, vat_amount = ?13, total_amount = ?14, notes = ?15, updated_at = ?16 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'draft'",
    "DELETE FROM quote_lines WHERE quote_id = ?1",
    "UPDATE quotes SET status = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = ?5",
    "UPDATE quotes SET status = ?3, accepted_at = ?4, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = ?5",
    "DELETE FROM quotes WHERE id = ?1 AND company_id = ?2 AND status = ?3",
    "UPDATE quotes SET converting = 1, updated_at = ?3 WHERE id = ?1 AND company_id = ?2 AND "
    "status = 'accepted' AND converted_invoice_id IS NULL AND (converting = 0 OR updated_at < ?4)",
    "UPDATE quotes SET converting = 0 WHERE id = ?1 AND company_id = ?2",
    "UPDATE quotes SET status = 'invoiced', converted_invoice_id = ?1, converting = 0, "
    "updated_at = ?2 WHERE id = ?3 AND company_id = ?4 AND status = 'accepted' AND "
    "converting = 1 AND converted_invoice_id IS NULL",
    "OFR",
    "Oferta/devizul poate fi modificat(ă) doar în status 'draft' (curent: '{}').",
    "Oferta/devizul poate fi șters(ă) doar în status 'draft', 'cancelled' sau 'expired' "
    "(curent: '{}').",
    "Oferta/devizul a fost deja convertit(ă) într-o factură.",
    "Oferta/devizul trebuie să fie în status 'accepted' pentru conversie (curent: '{}').",
};

const Twin kOrders{
    false,
    "SELECT " ORDER_COLUMNS " FROM orders WHERE id = ?1",
    "SELECT " ORDER_COLUMNS " FROM orders WHERE id = ?1 AND company_id = ?2",
    "SELECT " LINE_COLUMNS("order_id", "qty_reserved")
    " FROM order_lines WHERE order_id = ?1 ORDER BY position ASC",
    "SELECT " ORDER_COLUMNS
    " FROM orders WHERE company_id = ?1 ORDER BY order_date DESC, number DESC",
    "SELECT status FROM orders WHERE id = ?1 AND company_id = ?2",
    "UPDATE companies SET last_order_number = last_order_number + 1 WHERE id = ?1",
    "SELECT last_order_number FROM companies WHERE id = ?1",
    "INSERT INTO orders (id, company_id, contact_id, series, number, full_number, order_date, "
    "expected_delivery, currency, exchange_rate, subtotal_amount, vat_amount, total_amount, "
    "status, notes, converted_invoice_id, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, 'draft', ?15, NULL, ?16, "
    "?16)",
    "INSERT INTO order_lines (" LINE_COLUMNS("order_id", "qty_reserved")
    ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)",
    "UPDATE orders SET contact_id = ?3, series = ?5, full_number = ?7, order_date = ?8, "
    "expected_delivery = ?9, currency = ?10, exchange_rate = ?11, subtotal_amount = ?12, "
    "vat_amount = ?13, total_amount = ?14, notes = ?15, updated_at = ?16 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'draft'",
    "DELETE FROM order_lines WHERE order_id = ?1",
    "UPDATE orders SET status = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = ?5",
    "UPDATE orders SET status = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = ?5",
    "DELETE FROM orders WHERE id = ?1 AND company_id = ?2 AND status = ?3",
    "UPDATE orders SET converting = 1, updated_at = ?3 WHERE id = ?1 AND company_id = ?2 AND "
    "status = 'accepted' AND converted_invoice_id IS NULL AND (converting = 0 OR updated_at < ?4)",
    "UPDATE orders SET converting = 0 WHERE id = ?1 AND company_id = ?2",
    "UPDATE orders SET status = 'invoiced', converted_invoice_id = ?1, converting = 0, "
    "updated_at = ?2 WHERE id = ?3 AND company_id = ?4 AND status = 'accepted' AND "
    "converting = 1 AND converted_invoice_id IS NULL",
    "CMD",
    "Comanda poate fi modificată doar în status 'draft' (curent: '{}').",
    "Comanda poate fi ștearsă doar în status 'draft' sau 'cancelled' (curent: '{}').",
    "Comanda a fost deja convertită într-o factură.",
    "Comanda trebuie să fie în status 'accepted' pentru conversie (curent: '{}').",
};

// ---- row decoding ------------------------------------------------------------------------

Quote read_quote(const Statement& st) {
  Quote q;
  q.id = text(st, 0, "id");
  q.company_id = text(st, 1, "company_id");
  q.contact_id = st.optional_text(2);
  q.kind = text(st, 3, "kind");
  q.series = st.optional_text(4);
  q.number = int64(st, 5, "number");
  q.full_number = st.optional_text(6);
  q.issue_date = text(st, 7, "issue_date");
  q.valid_until = st.optional_text(8);
  q.currency = text(st, 9, "currency");
  q.exchange_rate = st.optional_text(10);
  q.subtotal_amount = text(st, 11, "subtotal_amount");
  q.vat_amount = text(st, 12, "vat_amount");
  q.total_amount = text(st, 13, "total_amount");
  q.status = text(st, 14, "status");
  q.notes = st.optional_text(15);
  q.accepted_at = st.optional_int64(16);
  q.converted_invoice_id = st.optional_text(17);
  q.created_at = int64(st, 18, "created_at");
  q.updated_at = int64(st, 19, "updated_at");
  return q;
}

Order db_quotes_read_order(const Statement& st) {
  Order o;
  o.id = text(st, 0, "id");
  o.company_id = text(st, 1, "company_id");
  o.contact_id = st.optional_text(2);
  o.series = st.optional_text(3);
  o.number = int64(st, 4, "number");
  o.full_number = st.optional_text(5);
  o.order_date = text(st, 6, "order_date");
  o.expected_delivery = st.optional_text(7);
  o.currency = text(st, 8, "currency");
  o.exchange_rate = st.optional_text(9);
  o.subtotal_amount = text(st, 10, "subtotal_amount");
  o.vat_amount = text(st, 11, "vat_amount");
  o.total_amount = text(st, 12, "total_amount");
  o.status = text(st, 13, "status");
  o.notes = st.optional_text(14);
  o.converted_invoice_id = st.optional_text(15);
  o.created_at = int64(st, 16, "created_at");
  o.updated_at = int64(st, 17, "updated_at");
  return o;
}

template <class Line>
Line db_quotes_read_line(const Statement& st) {
  Line l;
  l.id = text(st, 0, "id");
  if constexpr (std::is_same_v<Line, QuoteLine>) {
    l.quote_id = text(st, 1, "quote_id");
  } else {
    l.order_id = text(st, 1, "order_id");
  }
  l.position = int64(st, 2, "position");
  l.name = text(st, 3, "name");
  l.description = st.optional_text(4);
  l.quantity = text(st, 5, "quantity");
  l.unit = st.optional_text(6);
  l.unit_price = text(st, 7, "unit_price");
  l.vat_rate = text(st, 8, "vat_rate");
  l.vat_category = st.optional_text(9);
  l.subtotal_amount = text(st, 10, "subtotal_amount");
  l.vat_amount = text(st, 11, "vat_amount");
  l.total_amount = text(st, 12, "total_amount");
  l.revenue_kind = st.optional_text(13);
  if constexpr (std::is_same_v<Line, QuoteLine>) {
    l.cost_section = st.optional_text(14);
  } else {
    l.qty_reserved = text(st, 14, "qty_reserved");
  }
  return l;
}

template <class Doc>
Doc db_quotes_read_doc(const Statement& st) {
  if constexpr (std::is_same_v<Doc, Quote>) {
    return read_quote(st);
  } else {
    return db_quotes_read_order(st);
  }
}

template <class Doc>
const Twin& twin_of() {
  if constexpr (std::is_same_v<Doc, Quote>) {
    return kQuotes;
  } else {
    return kOrders;
  }
}

template <class Doc>
Doc fetch_doc(Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(twin_of<Doc>().select_one);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  return db_quotes_read_doc<Doc>(st);
}

template <class Doc, class Line>
std::pair<Doc, std::vector<Line>> fetch_doc_with_lines(Pool& pool, const std::string& id,
                                                       const std::string& company_id) {
  const Twin& tw = twin_of<Doc>();
  auto conn = pool.acquire();
  std::pair<Doc, std::vector<Line>> out;
  {
    auto st = conn->prepare(tw.select_company_one);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    out.first = db_quotes_read_doc<Doc>(st);
  }
  auto st = conn->prepare(tw.select_lines);
  st.bind(1, id);
  while (st.step()) out.second.push_back(db_quotes_read_line<Line>(st));
  return out;
}

template <class Doc>
std::vector<Doc> list_docs(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(twin_of<Doc>().select_list);
  st.bind(1, company_id);
  std::vector<Doc> out;
  while (st.step()) out.push_back(db_quotes_read_doc<Doc>(st));
  return out;
}

// Reads the stored status; NotFound when the company has no such document.
std::string stored_status(Connection& conn, const Twin& tw, const std::string& id,
                          const std::string& company_id) {
  auto st = conn.prepare(tw.select_state);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return text(st, 0, "status");
}

// A guarded write found nothing: the document is gone or its status moved on.
[[noreturn]] void refuse_changed(Connection& conn, const Twin& tw, const std::string& id,
                                 const std::string& company_id, const std::string& expected) {
  const std::string now = stored_status(conn, tw, id, company_id);
  throw AppError::validation(fmt::format(fmt::runtime(kDbQuotesChangedMeanwhile), expected, now));
}

// ---- writing -----------------------------------------------------------------------------

// A line's stored values apart from the computed amounts.
struct LineValues {
  std::string name;
  std::optional<std::string> description;
  std::optional<std::string> unit;
  std::string unit_price;
  std::string vat_category;
  std::optional<std::string> revenue_kind;
  std::optional<std::string> extra;  // cost_section or qty_reserved
};

// Everything a header write binds, prepared before the transaction begins.
struct DbQuotesPrepared {
  std::optional<std::string> contact_id;
  std::string kind;  // quotes only
  std::optional<std::string> series;
  std::string date;
  std::optional<std::string> second_date;
  std::string currency;
  std::optional<std::string> exchange_rate;
  std::optional<std::string> notes;
  InvoiceTotals totals;
  std::vector<LineValues> lines;
};

// A second date without surrounding blanks; a blank one is none.
std::optional<std::string> trimmed_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string t = util::trim(*text);
  if (t.empty()) return std::nullopt;
  return t;
}

std::string db_quotes_price_text(double unit_price) {
  return decimal_of(unit_price).round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
}

LineValues values_of(const CreateQuoteLineInput& l) {
  return {l.name,         l.description,  l.unit,        db_quotes_price_text(l.unit_price),
          l.vat_category, l.revenue_kind, l.cost_section};
}

LineValues values_of(const CreateOrderLineInput& l) {
  return {l.name,
          l.description,
          l.unit,
          db_quotes_price_text(l.unit_price),
          l.vat_category,
          l.revenue_kind,
          l.qty_reserved ? decimal_of(*l.qty_reserved).to_string() : std::string("0")};
}

template <class LineInput>
void price_lines(DbQuotesPrepared& p, const std::vector<LineInput>& lines) {
  std::vector<CreateLineInput> checked;
  checked.reserve(lines.size());
  for (const auto& l : lines) {
    if constexpr (std::is_same_v<LineInput, CreateQuoteLineInput>) {
      checked.push_back(quote_line_to_invoice_line(l));
    } else {
      checked.push_back(order_line_to_invoice_line(l));
    }
  }
  p.totals = validate_invoice_lines(checked, "");
  if constexpr (std::is_same_v<LineInput, CreateOrderLineInput>) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const auto& reserved = lines[i].qty_reserved;
      if (reserved && !util::amount_of_double(*reserved)) {
        util::refuse_too_large(i + 1, lines[i].name);
      }
    }
  }
  for (const auto& l : lines) p.lines.push_back(values_of(l));
}

void db_quotes_require_company_contact(Connection& conn,
                                       const std::optional<std::string>& contact_id,
                                       const std::string& company_id) {
  if (!contact_id) return;
  auto st = conn.prepare(kDbQuotesContactOfCompany);
  st.bind(1, *contact_id).bind(2, company_id);
  if (!st.step()) throw AppError::validation(std::string(kDbQuotesForeignContact));
}

void db_quotes_bind_header(Statement& st, const std::string& id, const std::string& company_id,
                           const DbQuotesPrepared& p, std::int64_t number, std::int64_t now) {
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, p.contact_id)
      .bind(4, p.kind)
      .bind(5, p.series)
      .bind(6, number)
      .bind(7, format_full_number(p.series.value_or(""), number))
      .bind(8, p.date)
      .bind(9, p.second_date)
      .bind(10, p.currency)
      .bind(11, p.exchange_rate)
      .bind(12, p.totals.subtotal)
      .bind(13, p.totals.vat)
      .bind(14, p.totals.total)
      .bind(15, p.notes)
      .bind(16, now);
}

void db_quotes_insert_lines(Connection& conn, const Twin& tw, const std::string& doc_id,
                            const DbQuotesPrepared& p) {
  for (std::size_t i = 0; i < p.lines.size(); ++i) {
    const LineValues& v = p.lines[i];
    const LineAmounts& a = p.totals.lines[i];
    conn.prepare(tw.insert_line)
        .bind(1, a.id)
        .bind(2, doc_id)
        .bind(3, static_cast<std::int64_t>(i + 1))
        .bind(4, v.name)
        .bind(5, v.description)
        .bind(6, a.quantity)
        .bind(7, v.unit)
        .bind(8, v.unit_price)
        .bind(9, a.vat_rate)
        .bind(10, v.vat_category)
        .bind(11, a.subtotal)
        .bind(12, a.vat)
        .bind(13, a.total)
        .bind(14, v.revenue_kind)
        .bind(15, v.extra)
        .exec();
  }
}

std::string create_doc(Pool& pool, const Twin& tw, const std::string& company_id,
                       const DbQuotesPrepared& p) {
  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  conn->prepare(tw.bump_counter).bind(1, company_id).exec();
  std::int64_t number = 0;
  {
    auto st = conn->prepare(tw.read_counter);
    st.bind(1, company_id);
    if (!st.step()) throw AppError::database("company row missing for the document counter");
    number = int64(st, 0, "counter");
  }
  db_quotes_require_company_contact(*conn, p.contact_id, company_id);
  auto st = conn->prepare(tw.insert_header);
  db_quotes_bind_header(st, id, company_id, p, number, now);
  st.exec();
  db_quotes_insert_lines(*conn, tw, id, p);
  tx.commit();
  return id;
}

template <class Doc>
void update_doc(Pool& pool, const std::string& id, const std::string& company_id,
                const DbQuotesPrepared& p, std::int64_t number) {
  const Twin& tw = twin_of<Doc>();
  const std::int64_t now = util::unix_seconds_now();
  auto conn = pool.acquire();
  Transaction tx(*conn);
  db_quotes_require_company_contact(*conn, p.contact_id, company_id);
  auto st = conn->prepare(tw.update_header);
  db_quotes_bind_header(st, id, company_id, p, number, now);
  if (st.exec() == 0) {
    // A status change committed since the draft check: the document is no longer a draft.
    const std::string status = stored_status(*conn, tw, id, company_id);
    throw AppError::validation(fmt::format(fmt::runtime(tw.not_draft), status));
  }
  conn->prepare(tw.delete_lines).bind(1, id).exec();
  db_quotes_insert_lines(*conn, tw, id, p);
  tx.commit();
}

// The series a quote takes when neither the input nor the draft names one.
const char* quote_series(std::string_view kind) {
  return kind == "deviz" ? "DEV" : kQuotes.default_series;
}

// What both twins take alike from their content: the priced lines, the series (the input's
// when not empty, else the edited draft's, else `default_series`), the contact, the dates
// without blanks, the currency (else `currency_fallback`), the exchange rate and the notes.
template <class Content>
void take_content(DbQuotesPrepared& p, const Content& input, const std::string& date,
                  const std::optional<std::string>& second_date,
                  const std::optional<std::string>& stored_series,
                  const std::string& currency_fallback, const char* default_series) {
  price_lines(p, input.lines);
  if (input.series && !input.series->empty()) {
    p.series = *input.series;
  } else if (stored_series) {
    p.series = stored_series;
  } else {
    p.series = default_series;
  }
  p.contact_id = input.contact_id;
  p.date = util::trim(date);
  p.second_date = trimmed_date(second_date);
  p.currency = input.currency.value_or(currency_fallback);
  p.exchange_rate = input.exchange_rate;
  if (p.exchange_rate && !util::trim(*p.exchange_rate).empty()) {
    const auto rate = util::parse_amount_text(*p.exchange_rate);
    if (!rate || rate->is_negative() || rate->is_zero()) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kDbQuotesBadExchangeRate), *p.exchange_rate));
    }
    p.exchange_rate = rate->to_string();
  }
  p.notes = input.notes;
}

void require_draft(const Twin& tw, const std::string& status) {
  if (status != "draft") {
    throw AppError::validation(fmt::format(fmt::runtime(tw.not_draft), status));
  }
}

// ---- status ------------------------------------------------------------------------------

bool allowed(std::string_view from, std::string_view to, bool quote) {
  if (from == "draft") return to == "sent" || to == "accepted" || to == "cancelled";
  if (from == "sent") return to == "accepted" || to == "cancelled" || (quote && to == "expired");
  if (from == "accepted") return to == "cancelled";
  return false;
}

bool deletable(std::string_view status, bool quote) {
  return status == "draft" || status == "cancelled" || (quote && status == "expired");
}

template <class Doc>
Doc set_doc_status(Pool& pool, const std::string& id, const std::string& company_id,
                   const std::string& status) {
  const Twin& tw = twin_of<Doc>();
  {
    auto conn = pool.acquire();
    const std::string current = stored_status(*conn, tw, id, company_id);
    if (!allowed(current, status, tw.quote)) {
      throw AppError::validation(fmt::format(fmt::runtime(kDbQuotesTransition), current, status));
    }
    const std::int64_t now = util::unix_seconds_now();
    auto st = conn->prepare(status == "accepted" ? tw.set_status_accepted : tw.set_status);
    st.bind(1, id).bind(2, company_id).bind(3, status).bind(4, now).bind(5, current);
    if (st.exec() == 0) refuse_changed(*conn, tw, id, company_id, current);
  }
  return fetch_doc<Doc>(pool, id);
}

template <class Doc>
void delete_doc(Pool& pool, const std::string& id, const std::string& company_id) {
  const Twin& tw = twin_of<Doc>();
  auto conn = pool.acquire();
  const std::string current = stored_status(*conn, tw, id, company_id);
  if (!deletable(current, tw.quote)) {
    throw AppError::validation(fmt::format(fmt::runtime(tw.not_deletable), current));
  }
  auto st = conn->prepare(tw.delete_doc);
  st.bind(1, id).bind(2, company_id).bind(3, current);
  if (st.exec() == 0) refuse_changed(*conn, tw, id, company_id, current);
}

// ---- conversion --------------------------------------------------------------------------

double read_number(const std::string& text, const std::string& line_name) {
  const auto d = Decimal::parse(util::trim(text));
  if (!d) throw AppError::validation(fmt::format(fmt::runtime(kUnreadableNumber), line_name));
  return d->to_double();
}

template <class Doc, class Line>
CreateInvoiceInput invoice_input(const std::string& company_id, const std::string& series,
                                 const Doc& doc, const std::vector<Line>& lines) {
  CreateInvoiceInput in;
  in.company_id = company_id;
  in.contact_id = doc.contact_id.value_or("");
  in.series = series;
  // The user's calendar day, not UTC: shortly after local midnight it is already today.
  in.issue_date = util::today_local_iso();
  in.due_date = in.issue_date;
  in.currency = doc.currency;
  if (doc.exchange_rate && !util::trim(*doc.exchange_rate).empty()) {
    const auto rate = Decimal::parse(util::trim(*doc.exchange_rate));
    if (!rate) {
      throw AppError::validation(
          fmt::format(fmt::runtime(kDbQuotesBadExchangeRate), *doc.exchange_rate));
    }
    in.exchange_rate = rate->to_double();
  }
  in.notes = doc.notes;
  for (const Line& l : lines) {
    CreateLineInput c;
    c.name = l.name;
    c.quantity = read_number(l.quantity, l.name);
    c.unit = l.unit.value_or("");
    c.unit_price = read_number(l.unit_price, l.name);
    c.vat_rate = read_number(l.vat_rate, l.name);
    c.vat_category = l.vat_category.value_or("S");
    c.description = l.description;
    c.revenue_kind = l.revenue_kind;
    in.lines.push_back(std::move(c));
  }
  return in;
}

void release_latch(Pool& pool, const Twin& tw, const std::string& id,
                   const std::string& company_id) {
  try {
    auto conn = pool.acquire();
    conn->prepare(tw.release).bind(1, id).bind(2, company_id).exec();
  } catch (const AppError& e) {
    // The latch then lapses by itself after its 300 seconds.
    log::warn(kDbQuotesLogTarget, "conversion latch not released",
              {{"error", format_app_error(e)}});
  }
}

template <class Doc, class Line>
Invoice convert_doc(Pool& pool, const std::string& company_id, const std::string& id) {
  const Twin& tw = twin_of<Doc>();
  const std::int64_t now = util::unix_seconds_now();
  std::int64_t claimed = 0;
  {
    auto conn = pool.acquire();
    claimed = conn->prepare(tw.claim)
                  .bind(1, id)
                  .bind(2, company_id)
                  .bind(3, now)
                  .bind(4, now - kConversionLatchSeconds)
                  .exec();
  }
  if (claimed == 0) {
    const auto [doc, lines] = fetch_doc_with_lines<Doc, Line>(pool, id, company_id);
    if (doc.converted_invoice_id || doc.status == "invoiced") {
      throw AppError::validation(std::string(tw.already_converted));
    }
    throw AppError::validation(fmt::format(fmt::runtime(tw.not_accepted), doc.status));
  }

  Invoice invoice;
  try {
    const auto [doc, lines] = fetch_doc_with_lines<Doc, Line>(pool, id, company_id);
    // The company's own series, as its other invoices carry.
    const std::string series = fetch_company(pool, company_id).invoice_series;
    invoice = insert_invoice_draft(pool, invoice_input(company_id, series, doc, lines));
  } catch (...) {
    release_latch(pool, tw, id, company_id);
    throw;
  }

  std::int64_t completed = 0;
  try {
    auto conn = pool.acquire();
    completed = conn->prepare(tw.complete)
                    .bind(1, invoice.id)
                    .bind(2, now)
                    .bind(3, id)
                    .bind(4, company_id)
                    .exec();
  } catch (...) {
    completed = -1;
  }
  if (completed == 1) return invoice;

  // The document left 'accepted' (cancelled meanwhile, or taken over after the latch
  // lapsed): it must not end invoiced, and the draft made for it goes again.
  try {
    delete_invoice(pool, invoice.id, company_id);
  } catch (const AppError& e) {
    log::error(kDbQuotesLogTarget, "draft of an abandoned conversion not deleted",
               {{"invoice", invoice.id}, {"error", format_app_error(e)}});
  }
  release_latch(pool, tw, id, company_id);
  if (completed < 0) throw AppError::database("conversion completion failed");
  auto conn = pool.acquire();
  refuse_changed(*conn, tw, id, company_id, "accepted");
}

}  // namespace

namespace {

// Quote and order lines carry the same fields.
template <class DocLine>
CreateLineInput to_invoice_line(const DocLine& line) {
  CreateLineInput c;
  c.name = line.name;
  c.description = line.description;
  c.quantity = line.quantity;
  c.unit = line.unit.value_or("");
  c.unit_price = line.unit_price;
  c.vat_rate = line.vat_rate;
  c.vat_category = line.vat_category;
  c.revenue_kind = line.revenue_kind;
  return c;
}

}  // namespace

CreateLineInput quote_line_to_invoice_line(const CreateQuoteLineInput& line) {
  return to_invoice_line(line);
}

CreateLineInput order_line_to_invoice_line(const CreateOrderLineInput& line) {
  return to_invoice_line(line);
}

Quote fetch_quote(Pool& pool, const std::string& id) { return fetch_doc<Quote>(pool, id); }
Order fetch_order(Pool& pool, const std::string& id) { return fetch_doc<Order>(pool, id); }

QuoteWithLines fetch_quote_with_lines(Pool& pool, const std::string& id,
                                      const std::string& company_id) {
  auto [doc, lines] = fetch_doc_with_lines<Quote, QuoteLine>(pool, id, company_id);
  return {std::move(doc), std::move(lines)};
}

OrderWithLines fetch_order_with_lines(Pool& pool, const std::string& id,
                                      const std::string& company_id) {
  auto [doc, lines] = fetch_doc_with_lines<Order, OrderLine>(pool, id, company_id);
  return {std::move(doc), std::move(lines)};
}

std::vector<Quote> list_quotes(Pool& pool, const std::string& company_id) {
  return list_docs<Quote>(pool, company_id);
}
std::vector<Order> list_orders(Pool& pool, const std::string& company_id) {
  return list_docs<Order>(pool, company_id);
}

Quote create_quote(Pool& pool, const std::string& company_id, const QuoteContent& input) {
  DbQuotesPrepared p;
  p.kind = input.kind.value_or("quote");
  if (p.kind != "quote" && p.kind != "deviz") {
    throw AppError::validation(fmt::format(fmt::runtime(kDbQuotesBadKind), p.kind));
  }
  take_content(p, input, input.issue_date, input.valid_until, std::nullopt, "RON",
               quote_series(p.kind));
  return fetch_quote(pool, create_doc(pool, kQuotes, company_id, p));
}

Order create_order(Pool& pool, const std::string& company_id, const OrderContent& input) {
  DbQuotesPrepared p;
  take_content(p, input, input.order_date, input.expected_delivery, std::nullopt, "RON",
               kOrders.default_series);
  return fetch_order(pool, create_doc(pool, kOrders, company_id, p));
}

Quote update_quote(Pool& pool, const std::string& id, const std::string& company_id,
                   const QuoteContent& input) {
  const Quote stored = fetch_quote_with_lines(pool, id, company_id).quote;
  require_draft(kQuotes, stored.status);
  DbQuotesPrepared p;
  p.kind = input.kind.value_or(stored.kind);
  take_content(p, input, input.issue_date, input.valid_until, stored.series, stored.currency,
               quote_series(p.kind));
  update_doc<Quote>(pool, id, company_id, p, stored.number);
  return fetch_quote(pool, id);
}

Order update_order(Pool& pool, const std::string& id, const std::string& company_id,
                   const OrderContent& input) {
  const Order stored = fetch_order_with_lines(pool, id, company_id).order;
  require_draft(kOrders, stored.status);
  DbQuotesPrepared p;
  take_content(p, input, input.order_date, input.expected_delivery, stored.series, stored.currency,
               kOrders.default_series);
  update_doc<Order>(pool, id, company_id, p, stored.number);
  return fetch_order(pool, id);
}

bool can_transition_quote(std::string_view from, std::string_view to) {
  return allowed(from, to, true);
}
bool can_transition_order(std::string_view from, std::string_view to) {
  return allowed(from, to, false);
}

Quote set_quote_status(Pool& pool, const std::string& id, const std::string& company_id,
                       const std::string& status) {
  return set_doc_status<Quote>(pool, id, company_id, status);
}
Order set_order_status(Pool& pool, const std::string& id, const std::string& company_id,
                       const std::string& status) {
  return set_doc_status<Order>(pool, id, company_id, status);
}

void delete_quote(Pool& pool, const std::string& id, const std::string& company_id) {
  delete_doc<Quote>(pool, id, company_id);
}
void delete_order(Pool& pool, const std::string& id, const std::string& company_id) {
  delete_doc<Order>(pool, id, company_id);
}

Invoice convert_quote_to_invoice(Pool& pool, const std::string& company_id,
                                 const std::string& quote_id) {
  return convert_doc<Quote, QuoteLine>(pool, company_id, quote_id);
}
Invoice convert_order_to_invoice(Pool& pool, const std::string& company_id,
                                 const std::string& order_id) {
  return convert_doc<Order, OrderLine>(pool, company_id, order_id);
}

}  // namespace tovanel::db
