#include "db/stock/nir.hpp"

#include <algorithm>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/gl/self_assessment.hpp"
#include "db/partners/products.hpp"
#include "db/row.hpp"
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

constexpr std::string_view kDbNirBadNumber = "{}: valoare numerică invalidă: '{}'";
constexpr std::string_view kDbNirBadDate =
    "{} invalidă: '{}' — folosiți o dată calendaristică reală (AAAA-LL-ZZ).";
constexpr std::string_view kWarehouseRequired = "gestiune_id este obligatoriu.";
constexpr std::string_view kInvoiceMissing = "Factura primită nu există sau nu aparține companiei.";
constexpr std::string_view kDbNirNoLines = "NIR-ul trebuie să aibă cel puțin o linie.";
constexpr std::string_view kLineName = "Linia {}: denumirea este obligatorie.";
constexpr std::string_view kLineQty = "Linia {}: cantitatea trebuie să fie > 0.";
constexpr std::string_view kLineCost = "Linia {}: prețul unitar nu poate fi negativ.";
constexpr std::string_view kVatInactive = "Cotă TVA invalidă sau inactivă: '{}'";
constexpr std::string_view kDbNirAlreadyFinal = "NIR-ul este deja finalizat.";
constexpr std::string_view kFinalBadDate =
    "Data NIR-ului este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kFinalLocked =
    "Perioada este blocată — nu puteți finaliza un NIR datat într-o lună închisă fiscal. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kAlreadyLinked = "NIR-ul este deja legat de o factură primită.";
constexpr std::string_view kDbNirNoVatLines =
    "Factura primită nu are linii TVA cu care să se prefill-uiască NIR-ul.";

constexpr const char* kDocColumns =
    "SELECT id, company_id, gestiune_id, received_invoice_id, supplier_name, supplier_cui, "
    "nir_series, nir_number, nir_date, retail_mode, status, comisie_receptie, observatii, "
    "created_at, finalized_at FROM nir_documents ";
constexpr const char* kDbNirLines =
    "SELECT id, nir_id, product_id, denumire, um, qty, unit_cost, vat_rate, adaos_pct, "
    "value_cost, value_adaos, value_tva_neex, pret_amanunt, line_no FROM nir_lines "
    "WHERE nir_id = ?1 ORDER BY line_no, rowid";
constexpr const char* kVatRates = "SELECT rate FROM vat_rates WHERE active = 1";
constexpr const char* kDbNirReceivedOfCompany =
    "SELECT 1 FROM received_invoices WHERE id = ?1 AND company_id = ?2";
constexpr const char* kCounter = "SELECT last_nir_number, nir_series FROM companies WHERE id = ?1";
constexpr const char* kDbNirAdvanceCounter =
    "UPDATE companies SET last_nir_number = ?1 WHERE id = ?2";
constexpr const char* kDbNirInsertDoc =
    "INSERT INTO nir_documents (id, company_id, gestiune_id, received_invoice_id, supplier_name, "
    "supplier_cui, nir_series, nir_number, nir_date, retail_mode, status, comisie_receptie, "
    "observatii, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, 'draft', ?11, ?12, ?13)";
constexpr const char* kDbNirInsertLine =
    "INSERT INTO nir_lines (id, nir_id, product_id, denumire, um, qty, unit_cost, vat_rate, "
    "adaos_pct, value_cost, value_adaos, value_tva_neex, pret_amanunt, line_no) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";
constexpr const char* kDbNirFinalize =
    "UPDATE nir_documents SET status = 'finalized', finalized_at = ?1 "
    "WHERE id = ?2 AND company_id = ?3 AND status = 'draft'";
constexpr const char* kLink =
    "UPDATE nir_documents SET received_invoice_id = ?3 "
    "WHERE id = ?1 AND company_id = ?2 AND received_invoice_id IS NULL";
constexpr const char* kDbNirReceived =
    "SELECT ri.id, ri.issuer_name, ri.issuer_cui, ri.issue_date, COALESCE(c.vat_payer, 1) FROM "
    "received_invoices ri LEFT JOIN companies c ON c.id = ri.company_id WHERE ri.id = ?1 AND "
    "ri.company_id = ?2";
constexpr const char* kCatalogueStockProducts =
    "SELECT id, code, barcode, name, unit FROM products WHERE company_id = ?1 AND active = 1 "
    "AND COALESCE(is_service, 0) = 0 ORDER BY created_at, rowid";
constexpr const char* kReceivedVat =
    "SELECT vat_rate, base_amount, COALESCE(vat_category, 'S'), vat_amount FROM "
    "received_invoice_vat_lines WHERE received_invoice_id = ?1 ORDER BY vat_rate";

// A company outside VAT deducts none: the goods cost it their VAT too, charged or self-
// assessed, as its purchase note books them. Texts that are no number stay as they are, for
// the receipt's own check to name.
std::string nir_cost_with_vat(const std::string& category, const std::string& rate,
                              const std::string& base, const std::string& vat,
                              const std::string& date) {
  const auto b = Decimal::parse(util::trim(base));
  const auto v = Decimal::parse(util::trim(vat)).value_or(Decimal());
  if (!b) return base;
  Decimal added = v;
  if (const auto own = self_assess_vat(util::trim(category),
                                       Decimal::parse(util::trim(rate)).value_or(Decimal()), *b, v,
                                       date, "factura primită"))
    added = own->vat;
  return (*b + added).to_string();
}

Decimal parse_decimal_field(std::string_view text, const std::string& label) {
  const auto d = Decimal::parse_with_exponent(util::trim(text));
  if (!d) throw AppError::validation(fmt::format(fmt::runtime(kDbNirBadNumber), label, text));
  return *d;
}

bool db_nir_blank(const std::optional<std::string>& s) { return !s || util::trim(*s).empty(); }

NirDocument db_nir_read_doc(const Statement& st) {
  NirDocument d;
  d.id = text(st, 0, "id");
  d.company_id = text(st, 1, "company_id");
  d.gestiune_id = text(st, 2, "gestiune_id");
  d.received_invoice_id = st.optional_text(3);
  d.supplier_name = st.optional_text(4);
  d.supplier_cui = st.optional_text(5);
  d.nir_series = st.optional_text(6);
  d.nir_number = int64(st, 7, "nir_number");
  d.nir_date = text(st, 8, "nir_date");
  d.retail_mode = int64(st, 9, "retail_mode") != 0;
  d.status = text(st, 10, "status");
  d.comisie_receptie = st.optional_text(11);
  d.observatii = st.optional_text(12);
  d.created_at = int64(st, 13, "created_at");
  d.finalized_at = st.optional_int64(14);
  return d;
}

NirLine db_nir_read_line(const Statement& st) {
  NirLine l;
  l.id = text(st, 0, "id");
  l.nir_id = text(st, 1, "nir_id");
  l.product_id = st.optional_text(2);
  l.denumire = text(st, 3, "denumire");
  l.um = st.optional_text(4);
  l.qty = text(st, 5, "qty");
  l.unit_cost = text(st, 6, "unit_cost");
  l.vat_rate = text(st, 7, "vat_rate");
  l.adaos_pct = st.optional_text(8);
  l.value_cost = text(st, 9, "value_cost");
  l.value_adaos = text(st, 10, "value_adaos");
  l.value_tva_neex = text(st, 11, "value_tva_neex");
  l.pret_amanunt = text(st, 12, "pret_amanunt");
  l.line_no = int64(st, 13, "line_no");
  return l;
}

// A line that enters stock, with its accounts and the amounts it brings to the note.
struct StockedLine {
  const NirLine* line;
  std::string stock_account;
  std::string counter_account;
  Decimal value;
  Decimal markup;
  Decimal vat;
};

// The lines that enter stock: with a product of the company whose type keeps stock.
std::vector<StockedLine> stocked_lines(Connection& conn, const NirDocument& doc,
                                       const std::vector<NirLine>& lines) {
  std::vector<StockedLine> out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const NirLine& l = lines[i];
    const std::size_t pos = i + 1;
    if (db_nir_blank(l.product_id)) {
      log::debug(
          "tovanel::db::nir",
          fmt::format("NIR {}: linia '{}' fără product_id — omisă din stoc.", doc.id, l.denumire));
      continue;
    }
    const auto product = line_product(conn, doc.company_id, pos, *l.product_id);
    parse_decimal_field(l.qty, fmt::format("Linia {} cantitate", pos));
    parse_decimal_field(l.unit_cost, fmt::format("Linia {} cost unitar", pos));
    if (!fetch_account_mapping(conn, doc.company_id, product.type).uses_stock) {
      log::debug(
          "tovanel::db::nir",
          fmt::format("NIR {}: linia '{}' este serviciu — omisă din stoc.", doc.id, l.denumire));
      continue;
    }
    out.push_back({&l, product.stock_account, stock_expense_account(product.stock_account),
                   stored(l.value_cost), stored(l.value_adaos), stored(l.value_tva_neex)});
  }
  return out;
}

// The note that moves the stock entries' counter accounts to where the receipt belongs:
// 408 without invoice, the invoice's 607 with one; in retail mode also markup and VAT.
std::vector<GlNoteLine> nir_note_lines(const std::vector<StockedLine>& stocked, bool linked,
                                       bool retail) {
  std::map<std::string, Decimal> group;
  Decimal total;
  std::map<std::string, std::pair<Decimal, Decimal>> retail_group;
  Decimal markup_total, vat_total;
  for (const auto& s : stocked) {
    if (!linked || s.counter_account != "607") {
      group[s.counter_account] += s.value;
      total += s.value;
    }
    if (retail) {
      auto& r = retail_group[s.stock_account];
      r.first += s.markup;
      r.second += s.vat;
      markup_total += s.markup;
      vat_total += s.vat;
    }
  }
  std::vector<GlNoteLine> out;
  const Decimal zero;
  if (total > zero) {
    for (const auto& [account, amount] : group) {
      if (amount > zero) out.push_back({account, amount, zero});
    }
    out.push_back({linked ? "607" : "408", zero, total});
  }
  if (retail && (markup_total > zero || vat_total > zero)) {
    for (const auto& [account, amounts] : retail_group) {
      const Decimal sum = amounts.first + amounts.second;
      if (sum > zero) out.push_back({account, sum, zero});
    }
    if (markup_total > zero) out.push_back({"378", zero, markup_total});
    if (vat_total > zero) out.push_back({"4428", zero, vat_total});
  }
  return out;
}

// The note's number as the note's screens show it: "NR-12" with a series, else "12".
std::string nir_shown_number(const NirDocument& doc) {
  if (doc.nir_series && !doc.nir_series->empty())
    return fmt::format("{}-{}", *doc.nir_series, doc.nir_number);
  return std::to_string(doc.nir_number);
}

void post_nir_note(Connection& conn, const NirDocument& doc,
                   const std::vector<StockedLine>& stocked) {
  const auto lines = nir_note_lines(stocked, doc.received_invoice_id.has_value(), doc.retail_mode);
  if (lines.empty()) {
    delete_gl_note(conn, doc.company_id, "NIR", doc.id);
    return;
  }
  post_gl_note(conn,
               {doc.company_id, "NIR", "NIR", "NIR", doc.id, doc.nir_date,
                "Recepție NIR " + nir_shown_number(doc), std::nullopt, std::nullopt},
               lines);
}

}  // namespace

NirDocument fetch_nir_document(Connection& conn, std::string_view company_id,
                               std::string_view nir_id) {
  return fetch(conn, kDocColumns, nir_id, company_id, db_nir_read_doc);
}

std::vector<NirLine> fetch_nir_lines(Connection& conn, std::string_view nir_id) {
  return rows(conn, kDbNirLines, nir_id, db_nir_read_line);
}

NirDocument create_nir(Pool& pool, std::string_view company_id, const NirInput& input) {
  const std::string date = util::trim(input.nir_date);
  if (!util::parse_iso_date(date))
    throw AppError::validation(
        fmt::format(fmt::runtime(kDbNirBadDate), "Data NIR", input.nir_date));
  if (util::trim(input.gestiune_id).empty())
    throw AppError::validation(std::string(kWarehouseRequired));

  auto conn = pool.acquire();
  Transaction tx(*conn);
  require_warehouse(*conn, company_id, input.gestiune_id);
  if (input.received_invoice_id && !conn->prepare(kDbNirReceivedOfCompany)
                                        .bind(1, *input.received_invoice_id)
                                        .bind(2, company_id)
                                        .step())
    throw AppError::validation(std::string(kInvoiceMissing));
  if (input.lines.empty()) throw AppError::validation(std::string(kDbNirNoLines));
  const bool retail = input.retail_mode.value_or(false);

  const std::string nir_id = util::uuid_v7();
  std::vector<NirLine> lines;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const NirLineInput& in = input.lines[i];
    const std::size_t pos = i + 1;
    NirLine l;
    l.id = util::uuid_v7();
    l.nir_id = nir_id;
    l.denumire = util::trim(in.denumire);
    if (l.denumire.empty()) throw AppError::validation(fmt::format(fmt::runtime(kLineName), pos));
    const Decimal qty = parse_decimal_field(in.qty, fmt::format("Linia {} cantitate", pos));
    if (qty <= Decimal()) throw AppError::validation(fmt::format(fmt::runtime(kLineQty), pos));
    const Decimal cost =
        parse_decimal_field(in.unit_cost, fmt::format("Linia {} preț unitar", pos));
    if (cost < Decimal()) throw AppError::validation(fmt::format(fmt::runtime(kLineCost), pos));
    // The rate as a number, so a received invoice's "19.00" finds the catalogue's "19".
    const auto typed = Decimal::parse(util::trim(in.vat_rate));
    std::optional<Decimal> rate;
    if (typed) {
      auto vat_st = conn->cached(kVatRates);
      while (vat_st.step()) {
        const auto r = Decimal::parse(util::trim(vat_st.text(0)));
        if (r && *r == *typed) {
          rate = r;
          break;
        }
      }
    }
    if (!rate) throw AppError::validation(fmt::format(fmt::runtime(kVatInactive), in.vat_rate));
    std::optional<Decimal> markup;
    if (!db_nir_blank(in.adaos_pct))
      markup = parse_decimal_field(*in.adaos_pct, fmt::format("Linia {} adaos %", pos));
    if (!db_nir_blank(in.product_id)) {
      l.product_id = *in.product_id;
      line_product(*conn, company_id, pos, *l.product_id);
    }
    if (!db_nir_blank(in.um)) l.um = *in.um;
    const Decimal value_cost = round2(qty * cost);
    Decimal adaos, tva, retail_price;
    if (retail && markup) {
      adaos = round2(value_cost * *markup / Decimal(100));
      tva = round2((value_cost + adaos) * *rate / Decimal(100));
      retail_price = value_cost + adaos + tva;
    }
    l.qty = qty.to_string();
    l.unit_cost = cost.to_string();
    l.vat_rate = rate->to_string();
    if (markup) l.adaos_pct = markup->to_string();
    l.value_cost = value_cost.to_string();
    l.value_adaos = adaos.to_string();
    l.value_tva_neex = tva.to_string();
    l.pret_amanunt = retail_price.to_string();
    l.line_no = in.line_no;
    lines.push_back(std::move(l));
  }

  auto counter = conn->prepare(kCounter);
  counter.bind(1, company_id);
  if (!counter.step()) throw AppError::not_found();
  const std::int64_t number = counter.int64(0) + 1;
  const auto series = counter.optional_text(1);
  counter.reset();
  conn->prepare(kDbNirAdvanceCounter).bind(1, number).bind(2, company_id).exec();
  conn->prepare(kDbNirInsertDoc)
      .bind(1, nir_id)
      .bind(2, company_id)
      .bind(3, input.gestiune_id)
      .bind(4, input.received_invoice_id)
      .bind(5, input.supplier_name)
      .bind(6, input.supplier_cui)
      .bind(7, series)
      .bind(8, number)
      .bind(9, date)
      .bind(10, retail)
      .bind(11, input.comisie_receptie)
      .bind(12, input.observatii)
      .bind(13, util::unix_seconds_now())
      .exec();
  for (const auto& l : lines) {
    conn->prepare(kDbNirInsertLine)
        .bind(1, l.id)
        .bind(2, l.nir_id)
        .bind(3, l.product_id)
        .bind(4, l.denumire)
        .bind(5, l.um)
        .bind(6, l.qty)
        .bind(7, l.unit_cost)
        .bind(8, l.vat_rate)
        .bind(9, l.adaos_pct)
        .bind(10, l.value_cost)
        .bind(11, l.value_adaos)
        .bind(12, l.value_tva_neex)
        .bind(13, l.pret_amanunt)
        .bind(14, l.line_no)
        .exec();
  }
  NirDocument doc = fetch_nir_document(*conn, company_id, nir_id);
  tx.commit();
  return doc;
}

NirDocument finalize_nir(Pool& pool, std::string_view company_id, std::string_view nir_id) {
  auto conn = pool.acquire();
  // The write lock is taken first, so a second finalization waits and then finds the
  // note finalized.
  Transaction tx(*conn);
  const NirDocument doc = fetch_nir_document(*conn, company_id, nir_id);
  if (doc.status != "draft") throw AppError::validation(std::string(kDbNirAlreadyFinal));
  open_month(*conn, company_id, doc.nir_date, kFinalBadDate, kFinalLocked);
  // Rows an earlier version left for this note.
  delete_ledger_rows_by_ref(*conn, company_id, "NIR", doc.id);

  const auto lines = fetch_nir_lines(*conn, doc.id);
  const auto stocked = stocked_lines(*conn, doc, lines);
  for (const auto& s : stocked) {
    // The line's value enters stock as stated, whatever its unit cost rounds to.
    record_movement(*conn,
                    {doc.company_id, *s.line->product_id, doc.nir_date, s.line->qty,
                     s.line->unit_cost, "NIR", doc.id, doc.gestiune_id},
                    Dir::In, {s.value, std::nullopt});
  }
  if (!stocked.empty()) post_nir_note(*conn, doc, stocked);
  if (conn->prepare(kDbNirFinalize)
          .bind(1, util::unix_seconds_now())
          .bind(2, doc.id)
          .bind(3, company_id)
          .exec() != 1)
    throw AppError::validation(std::string(kDbNirAlreadyFinal));
  NirDocument out = fetch_nir_document(*conn, company_id, nir_id);
  tx.commit();
  return out;
}

NirDocument link_nir_received_invoice(Pool& pool, std::string_view company_id,
                                      std::string_view nir_id,
                                      std::string_view received_invoice_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  fetch_nir_document(*conn, company_id, nir_id);
  if (!conn->prepare(kDbNirReceivedOfCompany)
           .bind(1, received_invoice_id)
           .bind(2, company_id)
           .step())
    throw AppError::validation(std::string(kInvoiceMissing));
  if (conn->prepare(kLink)
          .bind(1, nir_id)
          .bind(2, company_id)
          .bind(3, received_invoice_id)
          .exec() != 1)
    throw AppError::validation(std::string(kAlreadyLinked));
  const NirDocument doc = fetch_nir_document(*conn, company_id, nir_id);
  if (doc.status == "finalized") {
    const auto lines = fetch_nir_lines(*conn, doc.id);
    post_nir_note(*conn, doc, stocked_lines(*conn, doc, lines));
  }
  tx.commit();
  return doc;
}

namespace {

// A received invoice as a stock receipt starts from it: its header and, for each VAT rate,
// the base and what the goods cost (the base, with the VAT for a company outside VAT).
struct ReceivedForNir {
  std::optional<std::string> supplier_name, supplier_cui, issue_date;
  struct Rate {
    std::string rate, base, cost;
  };
  std::vector<Rate> rates;
};

ReceivedForNir read_received_for_nir(Connection& conn, std::string_view company_id,
                                     std::string_view received_invoice_id) {
  auto st = conn.prepare(kDbNirReceived);
  st.bind(1, received_invoice_id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  ReceivedForNir out{st.optional_text(1), st.optional_text(2), st.optional_text(3), {}};
  const bool vat_payer = st.int64(4) != 0;
  const std::string date = st.text(3);
  auto vat = conn.prepare(kReceivedVat);
  vat.bind(1, received_invoice_id);
  while (vat.step()) {
    std::string cost = vat.text(1);
    if (!vat_payer) cost = nir_cost_with_vat(vat.text(2), vat.text(0), cost, vat.text(3), date);
    out.rates.push_back({vat.text(0), vat.text(1), std::move(cost)});
  }
  return out;
}

}  // namespace

NirInput nir_from_received_invoice(Pool& pool, std::string_view company_id,
                                   std::string_view received_invoice_id) {
  auto conn = pool.acquire();
  const ReceivedForNir r = read_received_for_nir(*conn, company_id, received_invoice_id);
  NirInput in;
  in.received_invoice_id = std::string(received_invoice_id);
  in.supplier_name = r.supplier_name;
  in.supplier_cui = r.supplier_cui;
  in.nir_date = r.issue_date.value_or(util::today_local_iso());
  in.retail_mode = false;
  std::int64_t i = 0;
  for (const auto& rate : r.rates) {
    in.lines.push_back({std::nullopt, fmt::format("Marfă recepție (TVA {}%)", rate.rate), "buc",
                        "1.000000", rate.cost, rate.rate, std::nullopt, ++i});
  }
  if (in.lines.empty()) throw AppError::validation(std::string(kDbNirNoVatLines));
  return in;
}

namespace {

// The invoice's rates whose rate and base read as decimals, with the cost of each (none when
// it does not read).
struct ReadRate {
  Decimal rate, base;
  std::optional<Decimal> cost;
};
std::vector<ReadRate> read_rates(Pool& pool, std::string_view company_id,
                                 std::string_view received_invoice_id) {
  auto conn = pool.acquire();
  std::vector<ReadRate> out;
  for (const auto& r : read_received_for_nir(*conn, company_id, received_invoice_id).rates) {
    const auto rate = Decimal::parse(util::trim(r.rate));
    const auto base = Decimal::parse(util::trim(r.base));
    if (rate && base) out.push_back({*rate, *base, Decimal::parse(util::trim(r.cost))});
  }
  return out;
}

}  // namespace

std::vector<std::pair<Decimal, Decimal>> nir_cost_factors(Pool& pool, std::string_view company_id,
                                                          std::string_view received_invoice_id) {
  std::vector<std::pair<Decimal, Decimal>> out;
  for (const auto& r : read_rates(pool, company_id, received_invoice_id))
    out.emplace_back(r.rate, r.cost && !r.base.is_zero() ? *r.cost / r.base : Decimal(1));
  return out;
}

std::vector<std::pair<Decimal, Decimal>> nir_rate_bases(Pool& pool, std::string_view company_id,
                                                        std::string_view received_invoice_id) {
  std::vector<std::pair<Decimal, Decimal>> out;
  for (const auto& r : read_rates(pool, company_id, received_invoice_id)) {
    auto same =
        std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == r.rate; });
    if (same == out.end())
      out.emplace_back(r.rate, r.base);
    else
      same->second += r.base;
  }
  return out;
}

std::optional<std::vector<Decimal>> nir_nets_to_bases(
    const std::vector<NirBoughtLine>& lines,
    const std::vector<std::pair<Decimal, Decimal>>& bases) {
  std::vector<Decimal> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(l.net);
  std::vector<Decimal> rates;
  for (const auto& l : lines)
    if (std::find(rates.begin(), rates.end(), l.rate) == rates.end()) rates.push_back(l.rate);
  for (const auto& rate : rates) {
    std::vector<std::size_t> of_rate;
    Decimal sum;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rate != rate) continue;
      of_rate.push_back(i);
      sum += lines[i].net;
    }
    const auto base =
        std::find_if(bases.begin(), bases.end(), [&](const auto& b) { return b.first == rate; });
    if (base == bases.end()) return std::nullopt;
    if (base->second == sum) continue;
    // Shared in cents by the lines' amounts; the cents the shares' floors leave go to the
    // largest remainders, so that the shares add up to the base exactly.
    const bool negative = base->second.is_negative();
    const Decimal whole = base->second.abs() * Decimal(100);
    if (sum.is_zero() || sum.is_negative() != negative ||
        whole.round_dp(0, util::RoundingMode::TowardZero) != whole)
      return std::nullopt;
    std::vector<std::pair<Decimal, std::size_t>> remainders;
    Decimal given;
    for (const std::size_t i : of_rate) {
      const Decimal weight = lines[i].net / sum;
      if (weight.is_negative()) return std::nullopt;
      const Decimal raw = whole * weight;
      const Decimal cents = raw.round_dp(0, util::RoundingMode::Floor);
      out[i] = cents;
      given += cents;
      remainders.emplace_back(raw - cents, i);
    }
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t k = 0; given < whole; ++k) {
      out[remainders[k % remainders.size()].second] += Decimal(1);
      given += Decimal(1);
    }
    for (const std::size_t i : of_rate) {
      out[i] = (out[i] / Decimal(100)).rescale(2, util::RoundingMode::HalfAwayFromZero);
      if (negative) out[i] = -out[i];
    }
  }
  return out;
}

std::vector<std::optional<CatalogueProduct>> catalogue_products_for(
    Pool& pool, std::string_view company_id, const std::vector<BoughtItem>& items) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCatalogueStockProducts);
  st.bind(1, company_id);
  std::vector<CatalogueProduct> all;
  std::unordered_map<std::string, std::size_t> by_code, by_barcode;
  std::unordered_map<std::string, std::vector<std::size_t>> by_name;
  while (st.step()) {
    const std::size_t id = all.size();
    all.push_back({st.text(0), util::trim(st.text(3)), st.is_null(4) ? "buc" : st.text(4)});
    if (!st.is_null(1) && !util::trim(st.text(1)).empty())
      by_code.emplace(util::trim(st.text(1)), id);
    if (!st.is_null(2) && !util::trim(st.text(2)).empty()) {
      by_barcode.emplace(util::trim(st.text(2)), id);
    }
    by_name[util::fold_for_search(util::trim(st.text(3)))].push_back(id);
  }
  std::vector<std::optional<CatalogueProduct>> out;
  out.reserve(items.size());
  for (const auto& item : items) {
    std::optional<std::size_t> found;
    if (item.seller_code) {
      if (auto it = by_code.find(util::trim(*item.seller_code)); it != by_code.end())
        found = it->second;
    }
    if (!found && item.standard_code) {
      const std::string code = util::trim(*item.standard_code);
      if (auto it = by_barcode.find(code); it != by_barcode.end()) {
        found = it->second;
      } else if (auto c = by_code.find(code); c != by_code.end()) {
        found = c->second;
      }
    }
    if (!found) {
      const auto it = by_name.find(util::fold_for_search(util::trim(item.name)));
      if (it != by_name.end() && it->second.size() == 1) found = it->second.front();
    }
    out.push_back(found ? std::optional<CatalogueProduct>(all[*found]) : std::nullopt);
  }
  return out;
}

std::vector<NirDocument> list_nir(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  return rows(
      *conn,
      std::string(kDocColumns) + "WHERE company_id = ?1 ORDER BY nir_date DESC, nir_number DESC",
      company_id, db_nir_read_doc);
}

NirDetail get_nir(Pool& pool, std::string_view company_id, std::string_view nir_id) {
  auto conn = pool.acquire();
  NirDetail d;
  d.document = fetch_nir_document(*conn, company_id, nir_id);
  d.lines = fetch_nir_lines(*conn, nir_id);
  return d;
}

}  // namespace tovanel::db
