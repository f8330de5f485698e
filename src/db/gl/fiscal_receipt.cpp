#include "db/gl/fiscal_receipt.hpp"

#include <map>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kFiscalReceiptBadDate =
    "Data bonului fiscal este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kFiscalReceiptLocked =
    "Perioada {} este blocată ({lock}) — bonul fiscal nu poate fi postat. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kLinkedAbove =
    "Facturile legate depășesc Z pe cota {}%: baza_z={} net_facturat={} rest={}";
constexpr std::string_view kIdentity =
    "Net-once identity eșuată: Σlinks({}) + Σremainder({}) = {} ≠ total_Z({})";

constexpr const char* kFiscalReceiptHeader =
    "SELECT serie_casa, nr_z, report_date, total, numerar, card, tichete, status "
    "FROM fiscal_receipts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kFiscalReceiptRates =
    "SELECT vat_category, rate, baza, tva FROM fiscal_receipt_vat_lines WHERE receipt_id = ?1 "
    "ORDER BY vat_category, rate";
constexpr const char* kLinks =
    "SELECT invoice_id, amount, pay_means FROM fiscal_receipt_invoice_links WHERE receipt_id = ?1 "
    "ORDER BY id";
constexpr const char* kFiscalReceiptInvoiceLines =
    "SELECT vat_category, vat_rate, subtotal_amount, vat_amount FROM invoice_line_items "
    "WHERE invoice_id = ?1 ORDER BY position, id";

using FiscalReceiptPair = ZReportPair;

GlLine fiscal_receipt_plain(std::int64_t& n, std::string account, Decimal debit, Decimal credit) {
  return make_gl_line(++n, std::move(account), debit, credit);
}

}  // namespace

std::string normalize_vat_rate(std::string_view rate) {
  std::string trimmed = util::trim(rate);
  auto parsed = Decimal::parse(trimmed);
  if (!parsed) return trimmed;
  if (parsed->is_zero()) return "0";
  return parsed->normalize().to_string();
}

ZReportSales z_report_sales(Connection& conn, std::string_view report_id,
                            const std::string& label) {
  ZReportSales out;
  std::map<ZReportKey, ZReportPair> rates;
  {
    auto st = conn.prepare(kFiscalReceiptRates);
    st.bind(1, report_id);
    while (st.step()) {
      ZReportKey key{st.is_null(0) ? "S" : st.text(0), normalize_vat_rate(st.text(1))};
      auto& p = rates[key];
      p.base += doc_money(st.text(2), label);
      p.vat += doc_money(st.text(3), label);
    }
  }
  std::vector<ZReportLink>& links = out.links;
  Decimal& linked_cash = out.linked_cash;
  Decimal& linked_card = out.linked_card;
  {
    auto st = conn.prepare(kLinks);
    st.bind(1, report_id);
    while (st.step()) {
      ZReportLink l{st.text(0), doc_money(st.text(1), label), st.is_null(2) ? "CASH" : st.text(2)};
      if (l.means == "CASH") linked_cash += l.amount;
      if (l.means == "CARD") linked_card += l.amount;
      links.push_back(std::move(l));
    }
  }
  std::map<ZReportKey, ZReportPair> linked;
  for (const auto& link : links) {
    const std::string inv_label = "factura " + link.invoice_id;
    std::map<ZReportKey, ZReportPair> per_key;
    auto st = conn.prepare(kFiscalReceiptInvoiceLines);
    st.bind(1, link.invoice_id);
    Decimal gross;
    while (st.step()) {
      ZReportKey key{st.is_null(0) ? "S" : st.text(0), normalize_vat_rate(st.text(1))};
      auto& p = per_key[key];
      const Decimal b = doc_money(st.text(2), inv_label), v = doc_money(st.text(3), inv_label);
      p.base += b;
      p.vat += v;
      gross += b + v;
    }
    const Decimal ratio = gross.is_zero() ? Decimal(1) : link.amount / gross;
    for (const auto& [key, p] : per_key) {
      linked[key].base += p.base * ratio;
      linked[key].vat += p.vat * ratio;
    }
  }
  const Decimal ban = Decimal::from_scaled(-1, 2);
  auto& remainder = out.remainder;
  for (const auto& [key, p] : rates) {
    ZReportPair l = linked.count(key) ? linked[key] : ZReportPair{};
    const Decimal rest_base = p.base - l.base, rest_vat = p.vat - l.vat;
    if (rest_base < ban || rest_vat < ban)
      throw AppError::validation(fmt::format(fmt::runtime(kLinkedAbove), key.second, fixed2(p.base),
                                             fixed2(l.base), fixed2(rest_base)));
    remainder[key] = {rest_base.is_negative() ? Decimal() : rest_base,
                      rest_vat.is_negative() ? Decimal() : rest_vat};
  }
  return out;
}

void post_fiscal_receipt_gl(Connection& conn, std::string_view company_id,
                            std::string_view report_id) {
  const std::string label = "raportul Z " + std::string(report_id);
  std::string serie, date;
  std::int64_t nr_z = 0;
  Decimal total, numerar, card, tichete;
  {
    auto st = conn.prepare(kFiscalReceiptHeader);
    st.bind(1, report_id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
    serie = st.text(0);
    nr_z = st.is_null(1) ? 0 : st.int64(1);
    date = st.text(2);
    total = doc_money(st.text(3), label);
    numerar = doc_money(st.text(4), label);
    card = doc_money(st.text(5), label);
    tichete = doc_money(st.text(6), label);
  }
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(kFiscalReceiptBadDate));
  refuse_locked_booking(conn, company_id, date, kFiscalReceiptLocked, Booking::kVat);
  refuse_locked_source(conn, company_id, "FISCAL_RECEIPT", report_id, kFiscalReceiptLocked);

  const ZReportSales sales = z_report_sales(conn, report_id, label);
  const auto& links = sales.links;
  const auto& remainder = sales.remainder;
  const Decimal linked_cash = sales.linked_cash, linked_card = sales.linked_card;
  auto non_negative = [](const Decimal& d) { return d.is_negative() ? Decimal() : d; };
  const Decimal cash = non_negative(numerar - linked_cash);
  const Decimal card_part = non_negative(card - linked_card);
  const Decimal tickets = non_negative(tichete);
  const Decimal n_total = cash + card_part + tickets;

  std::vector<GlLine> lines;
  std::int64_t n = 0;
  Decimal sum_links;
  for (const auto& link : links) {
    lines.push_back(
        fiscal_receipt_plain(n, link.means == "CARD" ? "5125" : "5311", link.amount, 0));
    lines.push_back(fiscal_receipt_plain(n, "4111", 0, link.amount));
    sum_links += link.amount;
  }
  Decimal sum_remainder;
  for (const auto& [key, p] : remainder) {
    sum_remainder += p.base + p.vat;
    if (p.base.is_zero() && p.vat.is_zero()) continue;
    const Decimal rate = parse_gl_money(key.second);
    const std::string code = util::map_saft_tax_code(key.first, rate, false);
    FiscalReceiptPair parts[3];
    if (!n_total.is_zero()) {
      parts[0] = {round2(p.base * cash / n_total), round2(p.vat * cash / n_total)};
      parts[1] = {round2(p.base * card_part / n_total), round2(p.vat * card_part / n_total)};
      parts[2] = {p.base - parts[0].base - parts[1].base, p.vat - parts[0].vat - parts[1].vat};
    } else {
      parts[0] = p;
    }
    const char* accounts[3] = {"5311", "5125", "5328"};
    for (int i = 0; i < 3; ++i) {
      const FiscalReceiptPair& part = parts[i];
      if (part.base.is_zero() && part.vat.is_zero()) continue;
      lines.push_back(fiscal_receipt_plain(n, accounts[i], part.base + part.vat, 0));
      GlLine revenue = fiscal_receipt_plain(n, "707", 0, part.base);
      revenue.tax_type = "300";
      revenue.tax_code = code;
      revenue.tax_percentage = fixed2(rate);
      revenue.tax_base = fixed2(part.base);
      revenue.tax_amount = fixed2(part.vat);
      lines.push_back(std::move(revenue));
      if (!part.vat.is_zero()) {
        GlLine vat = fiscal_receipt_plain(n, "4427", 0, part.vat);
        vat.tax_type = "300";
        vat.tax_code = code;
        vat.tax_percentage = fixed2(rate);
        lines.push_back(std::move(vat));
      }
    }
  }
  compute_note_imbalance(lines, report_id);
  const Decimal both = sum_links + sum_remainder;
  if ((both - total).abs() > Decimal::from_scaled(5, 2))
    throw AppError::validation(fmt::format(fmt::runtime(kIdentity), fixed2(sum_links),
                                           fixed2(sum_remainder), fixed2(both), fixed2(total)));
  GlBuiltNote note;
  note.header = {util::uuid_v7(),
                 std::string(company_id),
                 "VANZARI",
                 "SALES",
                 fmt::format("Z{}/{}", nr_z, serie),
                 date,
                 "FISCAL_RECEIPT",
                 std::string(report_id),
                 fmt::format("Raport Z {} / {} / {}", nr_z, serie, util::iso_to_ro_dot_date(date)),
                 std::nullopt,
                 std::nullopt};
  note.lines = std::move(lines);
  replace_gl_note(conn, note);
}

void post_fiscal_receipt_gl(Pool& pool, std::string_view company_id, std::string_view report_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  post_fiscal_receipt_gl(*conn, company_id, report_id);
  tx.commit();
}

}  // namespace tovanel::db
