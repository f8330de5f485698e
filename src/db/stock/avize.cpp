#include "db/stock/avize.hpp"

#include <algorithm>
#include <cctype>
#include <map>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/posting.hpp"
#include "db/row.hpp"
#include "db/stock/stock_document.hpp"
#include "db/stock/stock_valuation.hpp"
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

constexpr std::string_view kDbAvizeNoLines = "Avizul trebuie să conțină cel puțin o linie.";
constexpr std::string_view kDbAvizeBadDate =
    "Data avizului este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kDbAvizeLocked = "Perioada {} este blocată.";
constexpr std::string_view kDbAvizeBadQty = "Cantitate invalidă.";
constexpr std::string_view kDbAvizeBadPrice = "Preț unitar invalid.";
constexpr std::string_view kDbAvizeBadRate = "Cotă TVA invalidă.";
constexpr std::string_view kContactMissing = "Clientul nu există sau nu aparține companiei.";
constexpr std::string_view kDbAvizeNotDraft =
    "Avizul are status '{}'; doar avizele DRAFT pot fi emise.";
constexpr std::string_view kDbAvizeNoRate =
    "Avizul este în {} și nu are curs de schimb; completați cursul pentru a-l înregistra în lei.";
constexpr std::string_view kNotIssued =
    "Avizul are status '{}'; conversia la factură necesită status ISSUED.";
constexpr std::string_view kOtherInvoice = "Avizul este deja asociat altei facturi.";
constexpr std::string_view kNoInvoice = "Factura specificată nu există.";
constexpr std::string_view kInvoiceBadDate =
    "Data facturii este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kInvoiceLocked =
    "Perioada {} este blocată — conversia avizului nu poate posta în ea.";
constexpr std::string_view kOtherCustomer = "Factura nu este emisă clientului avizului.";
constexpr std::string_view kOtherTotal =
    "Totalul facturii ({} {}) diferă de totalul avizului ({} {}).";
constexpr std::string_view kInvoiceTaken = "Factura este deja asociată altui aviz.";

constexpr const char* kAvizColumns =
    "SELECT id, company_id, contact_id, series, number, full_number, aviz_date, transport_means, "
    "driver_name, vehicle_plate, destination, status, invoice_id, gestiune_id, currency, "
    "exchange_rate, subtotal_amount, vat_amount, total_amount, notes, created_at, updated_at "
    "FROM avize ";
constexpr const char* kDbAvizeLines =
    "SELECT id, aviz_id, position, product_id, name, description, quantity, unit, unit_price, "
    "vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, revenue_kind "
    "FROM aviz_lines WHERE aviz_id = ?1 ORDER BY position";
constexpr const char* kDbAvizeContactOfCompany =
    "SELECT cui FROM contacts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kNextNumber =
    "SELECT COALESCE(MAX(number), 0) + 1 FROM avize WHERE company_id = ?1 AND series = ?2";
constexpr const char* kInsertAviz =
    "INSERT INTO avize (id, company_id, contact_id, series, number, full_number, aviz_date, "
    "transport_means, driver_name, vehicle_plate, destination, status, invoice_id, gestiune_id, "
    "currency, exchange_rate, subtotal_amount, vat_amount, total_amount, notes, created_at, "
    "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, 'DRAFT', NULL, ?12, ?13, "
    "?14, ?15, ?16, ?17, ?18, ?19, ?19)";
constexpr const char* kDbAvizeInsertLine =
    "INSERT INTO aviz_lines (id, aviz_id, position, product_id, name, description, quantity, "
    "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
    "revenue_kind) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)";
constexpr const char* kIssue =
    "UPDATE avize SET status = 'ISSUED', updated_at = ?3 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'DRAFT'";
constexpr const char* kInvoice =
    "SELECT issue_date, contact_id, total_amount, currency, aviz_id FROM invoices "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kLinkInvoice =
    "UPDATE invoices SET aviz_id = ?3 WHERE id = ?1 AND company_id = ?2 "
    "AND (aviz_id IS NULL OR aviz_id = ?3)";
constexpr const char* kInvoiced =
    "UPDATE avize SET status = 'INVOICED', invoice_id = ?3, updated_at = ?4 "
    "WHERE id = ?1 AND company_id = ?2 AND status = 'ISSUED' AND invoice_id IS NULL";

std::string currency_code(std::string_view currency) {
  std::string c = util::trim(currency);
  std::transform(c.begin(), c.end(), c.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::toupper(ch)); });
  return c.empty() ? "RON" : c;
}

Aviz read_aviz(const Statement& st) {
  Aviz a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.contact_id = text(st, 2, "contact_id");
  a.series = text(st, 3, "series");
  a.number = int64(st, 4, "number");
  a.full_number = text(st, 5, "full_number");
  a.aviz_date = text(st, 6, "aviz_date");
  a.transport_means = st.optional_text(7);
  a.driver_name = st.optional_text(8);
  a.vehicle_plate = st.optional_text(9);
  a.destination = st.optional_text(10);
  a.status = text(st, 11, "status");
  a.invoice_id = st.optional_text(12);
  a.gestiune_id = st.optional_text(13);
  a.currency = text(st, 14, "currency");
  if (!st.is_null(15)) a.exchange_rate = st.real(15);
  a.subtotal_amount = text(st, 16, "subtotal_amount");
  a.vat_amount = text(st, 17, "vat_amount");
  a.total_amount = text(st, 18, "total_amount");
  a.notes = st.optional_text(19);
  a.created_at = int64(st, 20, "created_at");
  a.updated_at = int64(st, 21, "updated_at");
  return a;
}

AvizLine read_aviz_line(const Statement& st) {
  AvizLine l;
  l.id = text(st, 0, "id");
  l.aviz_id = text(st, 1, "aviz_id");
  l.position = int64(st, 2, "position");
  l.product_id = st.optional_text(3);
  l.name = text(st, 4, "name");
  l.description = st.optional_text(5);
  l.quantity = text(st, 6, "quantity");
  l.unit = text(st, 7, "unit");
  l.unit_price = text(st, 8, "unit_price");
  l.vat_rate = text(st, 9, "vat_rate");
  l.vat_category = text(st, 10, "vat_category");
  l.subtotal_amount = text(st, 11, "subtotal_amount");
  l.vat_amount = text(st, 12, "vat_amount");
  l.total_amount = text(st, 13, "total_amount");
  l.revenue_kind = text(st, 14, "revenue_kind");
  return l;
}

// The customer's fiscal code, or none; the customer must be the company's.
std::optional<std::string> customer_cui(Connection& conn, const Aviz& a) {
  auto st = conn.cached(kDbAvizeContactOfCompany);
  st.bind(1, a.contact_id).bind(2, a.company_id);
  if (!st.step()) return std::nullopt;
  auto cui = st.optional_text(0);
  if (cui && util::trim(*cui).empty()) return std::nullopt;
  return cui;
}

std::string db_avize_revenue_account(std::string_view kind) {
  const std::string k = util::trim(kind);
  if (k == "product") return "701";
  if (k == "service") return "704";
  if (k == "reduction") return "709";
  return "707";
}

// The note's amounts in lei: a foreign-currency note at its own rate, refused without one.
// 418 is the sum of what is credited, so the note balances to the ban.
struct LeiAmounts {
  std::map<std::string, Decimal> revenue;  // by revenue kind as stored
  Decimal vat;
  Decimal total;
};

LeiAmounts lei_amounts(const Aviz& a, const std::vector<AvizLine>& lines) {
  Decimal rate(1);
  const std::string currency = currency_code(a.currency);
  if (currency != "RON") {
    const auto r =
        a.exchange_rate ? Decimal::from_double(*a.exchange_rate) : std::optional<Decimal>();
    if (!r || *r <= Decimal())
      throw AppError::validation(fmt::format(fmt::runtime(kDbAvizeNoRate), currency));
    rate = *r;
  }
  LeiAmounts out;
  for (const auto& l : lines) out.revenue[l.revenue_kind] += stored(l.subtotal_amount);
  for (auto& [kind, amount] : out.revenue) {
    amount = round2(amount * rate);
    out.total += amount;
  }
  out.vat = round2(stored(a.vat_amount) * rate);
  out.total += out.vat;
  return out;
}

// Decimals as typed, cut to `most` and written with at least `least`.
std::string kept_text(const Decimal& d, unsigned least, unsigned most) {
  const unsigned scale = std::clamp(d.scale(), least, most);
  return d.to_string_fixed(scale, RoundingMode::TowardZero);
}

}  // namespace

Aviz fetch_aviz(Connection& conn, std::string_view aviz_id, std::string_view company_id) {
  return fetch(conn, kAvizColumns, aviz_id, company_id, read_aviz);
}

std::vector<AvizLine> fetch_aviz_lines(Connection& conn, std::string_view aviz_id) {
  return rows(conn, kDbAvizeLines, aviz_id, read_aviz_line);
}

AvizWithLines create_aviz(Pool& pool, const CreateAvizInput& in) {
  if (in.lines.empty()) throw AppError::validation(std::string(kDbAvizeNoLines));
  const std::string currency = in.currency.value_or("RON");
  // Without its rate a foreign-currency note could never be issued, nor changed.
  if (const std::string code = currency_code(currency);
      code != "RON" && !(in.exchange_rate && *in.exchange_rate > 0))
    throw AppError::validation(fmt::format(fmt::runtime(kDbAvizeNoRate), code));
  const std::string aviz_id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();

  std::vector<AvizLine> lines;
  Decimal subtotal, vat;
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const auto& li = in.lines[i];
    const Decimal qty = typed(li.quantity, kDbAvizeBadQty).rescale(6, RoundingMode::TowardZero);
    const Decimal price = typed(li.unit_price, kDbAvizeBadPrice);
    const Decimal rate = typed(li.vat_rate, kDbAvizeBadRate).rescale(2, RoundingMode::TowardZero);
    AvizLine l;
    l.id = util::uuid_v7();
    l.aviz_id = aviz_id;
    l.position = static_cast<std::int64_t>(i) + 1;
    l.product_id = li.product_id;
    if (l.product_id && l.product_id->empty()) l.product_id.reset();
    l.name = li.name;
    l.description = li.description;
    l.quantity = qty_text(qty);
    l.unit = li.unit;
    // The price is kept as typed (as invoice lines keep it), so quantity × price is the
    // line's amount.
    l.unit_price = kept_text(price, 2, 6);
    l.vat_rate = rate.to_string_fixed(2, RoundingMode::TowardZero);
    l.vat_category = li.vat_category;
    const auto line_sub = Decimal::parse(l.quantity).value() * Decimal::parse(l.unit_price).value();
    const Decimal sub = round2(line_sub);
    const Decimal line_vat = round2(sub * rate / Decimal(100));
    l.subtotal_amount = money_text(sub);
    l.vat_amount = money_text(line_vat);
    l.total_amount = money_text(round2(sub + line_vat));
    l.revenue_kind = li.revenue_kind.value_or("goods");
    subtotal += sub;
    vat += line_vat;
    lines.push_back(std::move(l));
  }

  auto conn = pool.acquire();
  // The number is read and taken under the write lock, so parallel creations queue and
  // get consecutive numbers.
  Transaction tx(*conn);
  open_month(*conn, in.company_id, in.aviz_date, kDbAvizeBadDate, kDbAvizeLocked);
  if (!conn->prepare(kDbAvizeContactOfCompany).bind(1, in.contact_id).bind(2, in.company_id).step())
    throw AppError::validation(std::string(kContactMissing));
  if (in.gestiune_id && !in.gestiune_id->empty())
    require_warehouse(*conn, in.company_id, *in.gestiune_id);
  for (const auto& l : lines) {
    if (l.product_id)
      line_product(*conn, in.company_id, static_cast<std::size_t>(l.position), *l.product_id);
  }
  auto next = conn->prepare(kNextNumber);
  next.bind(1, in.company_id).bind(2, in.series);
  next.step();
  const std::int64_t number = next.int64(0);
  next.reset();
  const std::string full_number = fmt::format("{}-{:04d}", in.series, number);
  auto insert = conn->prepare(kInsertAviz);
  insert.bind(1, aviz_id)
      .bind(2, in.company_id)
      .bind(3, in.contact_id)
      .bind(4, in.series)
      .bind(5, number)
      .bind(6, full_number)
      .bind(7, in.aviz_date)
      .bind(8, in.transport_means)
      .bind(9, in.driver_name)
      .bind(10, in.vehicle_plate)
      .bind(11, in.destination)
      .bind(12, in.gestiune_id && !in.gestiune_id->empty() ? in.gestiune_id
                                                           : std::optional<std::string>())
      .bind(13, currency)
      .bind(14, in.exchange_rate)
      .bind(15, money_text(subtotal))
      .bind(16, money_text(vat))
      .bind(17, money_text(round2(subtotal + vat)))
      .bind(18, in.notes)
      .bind(19, now)
      .exec();
  for (const auto& l : lines) {
    conn->prepare(kDbAvizeInsertLine)
        .bind(1, l.id)
        .bind(2, l.aviz_id)
        .bind(3, l.position)
        .bind(4, l.product_id)
        .bind(5, l.name)
        .bind(6, l.description)
        .bind(7, l.quantity)
        .bind(8, l.unit)
        .bind(9, l.unit_price)
        .bind(10, l.vat_rate)
        .bind(11, l.vat_category)
        .bind(12, l.subtotal_amount)
        .bind(13, l.vat_amount)
        .bind(14, l.total_amount)
        .bind(15, l.revenue_kind)
        .exec();
  }
  AvizWithLines out{fetch_aviz(*conn, aviz_id, in.company_id), fetch_aviz_lines(*conn, aviz_id)};
  tx.commit();
  return out;
}

AvizWithLines get_aviz(Pool& pool, std::string_view company_id, std::string_view aviz_id) {
  auto conn = pool.acquire();
  AvizWithLines out;
  out.aviz = fetch_aviz(*conn, aviz_id, company_id);
  out.lines = fetch_aviz_lines(*conn, aviz_id);
  return out;
}

std::vector<Aviz> list_avize(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  return rows(
      *conn,
      std::string(kAvizColumns) + "WHERE company_id = ?1 ORDER BY aviz_date DESC, number DESC",
      company_id, read_aviz);
}

IssuedAviz issue_aviz(Pool& pool, std::string_view company_id, std::string_view aviz_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Aviz a = fetch_aviz(*conn, aviz_id, company_id);
  if (a.status != "DRAFT")
    throw AppError::validation(fmt::format(fmt::runtime(kDbAvizeNotDraft), a.status));
  open_month(*conn, company_id, a.aviz_date, kDbAvizeBadDate, kDbAvizeLocked);
  const auto lines = fetch_aviz_lines(*conn, a.id);
  const LeiAmounts lei = lei_amounts(a, lines);

  IssuedAviz out;
  for (const auto& l : lines) {
    if (!l.product_id || l.product_id->empty()) continue;
    // Each row's own STOCK note carries the cost of the goods issued.
    const auto moved = record_movement(*conn,
                                       {a.company_id, *l.product_id, a.aviz_date, l.quantity,
                                        std::nullopt, "AVIZ", a.id, a.gestiune_id},
                                       Dir::Out, {std::nullopt, a.id});
    if (moved.warning) out.warning = moved.warning;
  }

  GlNote note{a.company_id,
              "VANZARI",
              "SALES",
              "AVIZ",
              a.id,
              a.aviz_date,
              "Aviz " + a.full_number,
              customer_cui(*conn, a),
              std::nullopt};
  std::vector<GlNoteLine> entries;
  entries.push_back({"418", lei.total, Decimal()});
  for (const auto& [kind, amount] : lei.revenue) {
    entries.push_back({db_avize_revenue_account(kind), Decimal(), amount});
  }
  entries.push_back({"4428", Decimal(), lei.vat});
  post_gl_note(*conn, note, entries);

  if (conn->prepare(kIssue)
          .bind(1, a.id)
          .bind(2, company_id)
          .bind(3, util::unix_seconds_now())
          .exec() != 1)
    throw AppError::validation(fmt::format(fmt::runtime(kDbAvizeNotDraft), a.status));
  out.aviz = fetch_aviz(*conn, a.id, company_id);
  tx.commit();
  return out;
}

Aviz convert_aviz_to_invoice(Pool& pool, std::string_view company_id, std::string_view aviz_id,
                             std::string_view invoice_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Aviz a = fetch_aviz(*conn, aviz_id, company_id);
  if (a.invoice_id == invoice_id) return a;
  if (a.status != "ISSUED")
    throw AppError::validation(fmt::format(fmt::runtime(kNotIssued), a.status));
  if (a.invoice_id) throw AppError::validation(std::string(kOtherInvoice));

  auto inv = conn->prepare(kInvoice);
  inv.bind(1, invoice_id).bind(2, company_id);
  if (!inv.step()) throw AppError::validation(std::string(kNoInvoice));
  const std::string issue_date = inv.text(0);
  const std::string contact = inv.text(1);
  const std::string total = inv.text(2);
  const std::string currency = currency_code(inv.text(3));
  const auto linked = inv.optional_text(4);
  inv.reset();
  if (contact != a.contact_id) throw AppError::validation(std::string(kOtherCustomer));
  // The invoice may bill more than the goods (a transport, a service): the ledger books
  // those lines from the invoice. It cannot bill less than the note carried.
  if (currency != currency_code(a.currency) || stored(total) < stored(a.total_amount)) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kOtherTotal), util::ro_amount_text(stored(total)), currency,
                    util::ro_amount_text(stored(a.total_amount)), currency_code(a.currency)));
  }
  if (linked && *linked != a.id) throw AppError::validation(std::string(kInvoiceTaken));
  open_month(*conn, company_id, issue_date, kInvoiceBadDate, kInvoiceLocked);

  const LeiAmounts lei = lei_amounts(a, fetch_aviz_lines(*conn, a.id));
  GlNote note{a.company_id,
              "VANZARI",
              "SALES",
              "AVIZ_RECLASS",
              a.id,
              issue_date,
              "Reclasificare aviz " + a.full_number + " → factură",
              customer_cui(*conn, a),
              std::nullopt};
  post_gl_note(*conn, note,
               {{"4111", lei.total, Decimal()},
                {"418", Decimal(), lei.total},
                {"4428", lei.vat, Decimal()},
                {"4427", Decimal(), lei.vat}});
  if (conn->prepare(kLinkInvoice).bind(1, invoice_id).bind(2, company_id).bind(3, a.id).exec() != 1)
    throw AppError::validation(std::string(kInvoiceTaken));
  if (conn->prepare(kInvoiced)
          .bind(1, a.id)
          .bind(2, company_id)
          .bind(3, invoice_id)
          .bind(4, util::unix_seconds_now())
          .exec() != 1)
    throw AppError::validation(fmt::format(fmt::runtime(kNotIssued), a.status));
  Aviz out = fetch_aviz(*conn, a.id, company_id);
  tx.commit();
  return out;
}

}  // namespace tovanel::db
