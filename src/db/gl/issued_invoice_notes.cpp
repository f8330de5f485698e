// The notes of issued invoices (VANZARI: 4111 against revenue and VAT, less what a delivery
// note booked) and the storno notes of the advances settled on final invoices.
#include <algorithm>
#include <map>
#include <tuple>

#include "db/gl/amounts.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/gl/generator_run.hpp"
#include "db/gl/self_assessment.hpp"
#include "util/saft_codes.hpp"

namespace tovanel::db::generator_detail {
namespace {

// The run's invoices with their lines, one row per line (one with no line for an invoice
// without lines), in invoice order: a statement stepped through per invoice cost more than
// the lines it read. A note sums its invoice's lines by group, so their order is left to the
// index that holds every column read (none of the lines' rows is looked up).
constexpr const char* kInvoicesWithLines =
    "SELECT i.id, i.full_number, i.issue_date, i.contact_id, i.storno_of_invoice_id, i.status, "
    "i.contact_id IS NOT NULL, COALESCE(i.currency,'RON') AS currency, i.exchange_rate, "
    "COALESCE(i.invoice_kind,'standard') AS invoice_kind, l.invoice_id IS NOT NULL AS has_line, "
    "l.vat_category, l.vat_rate, COALESCE(l.revenue_kind,'goods') AS revenue_kind, "
    "l.subtotal_amount, l.vat_amount, i.aviz_id FROM invoices i "
    "LEFT JOIN invoice_line_items l ON l.invoice_id = i.id WHERE i.company_id = ?1 "
    "AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3 "
    "ORDER BY i.issue_date, i.id";
constexpr int kInvoicesWithLinesFirstLine = 11;
constexpr int kInvoicesWithLinesAviz = 16;
// The lines its delivery note already booked, in the shape of the invoice's own lines.
constexpr const char* kLinkedAvizLines =
    "SELECT vat_category, vat_rate, COALESCE(revenue_kind,'goods'), subtotal_amount, vat_amount "
    "FROM aviz_lines WHERE aviz_id = ?1 ORDER BY position";
constexpr const char* kGlGeneratorInvoiceLines =
    "SELECT vat_category, vat_rate, COALESCE(revenue_kind,'goods') AS revenue_kind, "
    "subtotal_amount, vat_amount FROM invoice_line_items WHERE invoice_id = ?1 "
    "ORDER BY position, id";
// The settled amounts are in the advance's currency and go to lei at the advance's own rate,
// so the storno takes back exactly what the advance put on 419 and 4427. The category is
// that of the advance's line at the settled rate.
constexpr const char* kAdvanceSettlements =
    "SELECT s.id AS settlement_id, s.advance_invoice_id, s.advance_base, s.advance_vat, "
    "s.advance_vat_rate, i.issue_date AS final_date, i.contact_id, c.cui AS contact_cui, "
    "i.full_number, COALESCE(a.currency,'RON') AS adv_currency, a.exchange_rate, "
    "COALESCE((SELECT TRIM(l.vat_category) FROM invoice_line_items l WHERE l.invoice_id = a.id "
    "AND CAST(l.vat_rate AS REAL) = CAST(s.advance_vat_rate AS REAL) ORDER BY l.position LIMIT "
    "1), 'S') FROM advance_invoice_settlements s JOIN invoices i ON i.id = s.final_invoice_id "
    "JOIN invoices a ON a.id = s.advance_invoice_id "
    "LEFT JOIN contacts c ON c.id = i.contact_id WHERE s.company_id = ?1 "
    "AND i.issue_date >= ?2 AND i.issue_date <= ?3 AND i.status IN ('VALIDATED','STORNED') "
    "ORDER BY i.issue_date, s.id";

struct IssuedInvoice {
  std::string id, full_number, issue_date, contact_id, status, currency, kind;
  std::optional<std::string> contact_cui, storno_of;
  std::optional<Decimal> rate;
};

struct GlGeneratorGroup {
  Decimal rate, subtotal, vat;
  Decimal fx_subtotal, fx_vat;  // in the document's currency
};
using GlGeneratorGroups =
    std::map<std::tuple<std::string, std::string, std::string>, GlGeneratorGroup>;

// Adds the line read at columns `first`.. of `st` (category, rate, revenue kind, subtotal,
// VAT) to its group.
void add_issued_line(GlGeneratorGroups& groups, const Statement& st, int first,
                     const std::string& label) {
  const std::string category = st.is_null(first) ? "S" : st.text(first);
  const std::string rate_text = st.text(first + 1);
  auto& g = groups[{category, rate_text, st.text(first + 2)}];
  g.rate = doc_rate(rate_text, label);
  g.subtotal += doc_money(st.text(first + 3), label);
  g.vat += doc_money(st.text(first + 4), label);
}

void issued_groups_to_lei(GlGeneratorGroups& groups, const std::string& currency,
                          const std::optional<Decimal>& rate) {
  std::vector<Decimal> vats;
  vats.reserve(groups.size());
  for (auto& [key, g] : groups) {
    g.fx_subtotal = g.subtotal;
    g.fx_vat = g.vat;
    g.subtotal = lei_value(g.subtotal, currency, rate);
    vats.push_back(g.vat);
  }
  vat_to_lei_as_document(vats, currency, rate);
  std::size_t i = 0;
  for (auto& [key, g] : groups) g.vat = vats[i++];
}

// The invoice's lines summed by (category, rate, revenue kind), converted to lei per group:
// the amounts its note posts.
GlGeneratorGroups issued_groups(Run& run, const std::string& invoice_id,
                                const std::string& currency, const std::optional<Decimal>& rate,
                                const std::string& label) {
  GlGeneratorGroups groups;
  {
    auto st = run.read().cached(kGlGeneratorInvoiceLines);
    st.bind(1, invoice_id);
    while (st.step()) add_issued_line(groups, st, 0, label);
  }
  issued_groups_to_lei(groups, currency, rate);
  return groups;
}

}  // namespace

// What an issued invoice's note carries on 4111.
Decimal issued_lei_total(Run& run, const std::string& invoice_id, const std::string& currency,
                         const std::optional<Decimal>& rate, const std::string& label) {
  Decimal total;
  for (const auto& [key, g] : issued_groups(run, invoice_id, currency, rate, label))
    total += g.subtotal + g.vat;
  return total;
}

namespace {

void post_issued_invoice(Run& run, const IssuedInvoice& inv, const std::string& date,
                         const GlGeneratorGroups& groups) {
  const bool advance = inv.kind == "advance";
  const bool storno = inv.storno_of.has_value();
  // A storned invoice stays under cash VAT: its VAT waits on 4428 until paid, and its storno
  // takes back from each account what is there.
  const bool cash_vat = !storno && run.company_cash_vat_on(date);
  std::map<std::int64_t, CashVatSplit> split;
  if (storno && run.cash_vat) {
    run.notes.flush();  // the storned invoice's note may be among those waiting
    // No period: the ledger splits a storno of the same month as well.
    split = compute_cash_vat_exigibility(run.tx, run.company, inv.id, date, inv.currency,
                                         *inv.storno_of, "", "", inv.rate);
  }
  const std::string partner =
      util::format_saft_partner_id(inv.contact_id, inv.contact_cui.value_or(""));
  const NoteCurrency currency = note_currency(inv.currency, inv.rate);
  Decimal total, total_fx;
  for (const auto& [key, g] : groups) {
    total += g.subtotal + g.vat;
    total_fx += g.fx_subtotal + g.fx_vat;
  }

  GlBuiltNote note;
  note.lines.reserve(1 + 2 * groups.size());
  std::string description =
      advance ? "Factură de avans " : (storno ? "Storno factură " : "Factură ");
  note.header = gl_generator_header(run, "VANZARI", "SALES", inv.full_number, date, "INVOICE",
                                    inv.id, description + inv.full_number);
  note.header.customer_id = partner;
  std::int64_t n = 0;
  auto [d1, c1] = debit_side(total);
  GlLine first = gl_line(++n, "4111", d1, c1);
  first.partner_cui = inv.contact_cui;
  first.customer_id = partner;
  in_currency(first, currency, as_sided(total_fx, total));
  note.lines.push_back(std::move(first));
  for (const auto& [key, g] : groups) {
    const auto& [category, rate_text, kind] = key;
    // A service coded AE to a business of another member state carries the K code.
    const std::string code = util::map_saft_tax_code(
        supplied_category(category, inv.contact_cui.value_or(""), ""), g.rate, false);
    std::string account = "707";
    const std::string k = util::trim(kind);
    if (advance)
      account = "419";
    else if (k == "product")
      account = "701";
    else if (k == "service")
      account = "704";
    else if (k == "reduction")
      account = "709";
    else if (k == "fixed_asset")  // an asset sold is no turnover
      account = "7583";
    auto [rd, rc] = credit_side(g.subtotal);
    GlLine revenue = taxed(++n, account, rd, rc, code, g.rate);
    revenue.tax_base = fixed2(g.subtotal);
    revenue.tax_amount = fixed2(g.vat);
    in_currency(revenue, currency, as_sided(g.fx_subtotal, g.subtotal));
    if (advance) {
      revenue.partner_cui = inv.contact_cui;
      revenue.customer_id = partner;
    }
    note.lines.push_back(std::move(revenue));
    if (g.vat.is_zero()) continue;
    auto s = split.find(rate_key(g.rate));
    if (!advance && storno && category == "S" && s != split.end()) {
      // Several groups may share a rate: each takes the deferred part first, up to its
      // own VAT, so every group's lines add up to its own VAT.
      const Decimal whole = g.vat.abs();
      const Decimal deferred = std::min(whole, s->second.deferred);
      s->second.deferred -= deferred;
      const Decimal exigible = whole - deferred;
      s->second.exigible -= std::min(exigible, s->second.exigible);
      // VAT split between the two accounts is no amount of the document: its parts stay
      // in lei.
      const bool split_vat = !exigible.is_zero() && !deferred.is_zero();
      for (const auto& [account, part] :
           {std::pair{"4427", exigible}, std::pair{"4428", deferred}}) {
        if (part.is_zero()) continue;
        GlLine line = taxed(++n, account, part, 0, code, g.rate);
        if (!split_vat) in_currency(line, currency, as_sided(g.fx_vat, g.vat));
        note.lines.push_back(std::move(line));
      }
      continue;
    }
    const bool deferred = !advance && cash_vat && category == "S";
    auto [vd, vc] = credit_side(g.vat);
    GlLine vat = taxed(++n, deferred ? "4428" : "4427", vd, vc, code, g.rate);
    in_currency(vat, currency, as_sided(g.fx_vat, g.vat));
    note.lines.push_back(std::move(vat));
  }
  gl_generator_post(run, std::move(note));
}

// An invoice issued on a delivery note's basis books only what the note did not: the note
// booked its lines' revenue and VAT on 418 and 4428, and its reclassification moves them to
// 4111 and 4427. Lines matched by category, rate and revenue kind.
void take_out_aviz_lines(Run& run, GlGeneratorGroups& groups, const std::string& aviz_id,
                         const std::string& label) {
  GlGeneratorGroups booked;
  {
    auto st = run.read().cached(kLinkedAvizLines);
    st.bind(1, aviz_id);
    while (st.step()) add_issued_line(booked, st, 0, label);
  }
  for (const auto& [key, b] : booked) {
    const auto& [category, rate_text, kind] = key;
    auto same = std::find_if(groups.begin(), groups.end(), [&](const auto& entry) {
      const auto& [c, r, k] = entry.first;
      return util::trim(c) == util::trim(category) && entry.second.rate == b.rate &&
             util::trim(k) == util::trim(kind);
    });
    if (same == groups.end())
      same = groups.emplace(key, GlGeneratorGroup{b.rate, {}, {}, {}, {}}).first;
    same->second.subtotal -= b.subtotal;
    same->second.vat -= b.vat;
  }
  std::erase_if(groups, [](const auto& entry) {
    return entry.second.subtotal.is_zero() && entry.second.vat.is_zero();
  });
}

}  // namespace

// The invoices issued in [from, to], a part of the run's range.
void post_issued_invoices(Run& run, std::string_view from, std::string_view to) {
  // Lines are read as the cursor passes their invoice; the notes written meanwhile go to
  // the ledger's tables only.
  auto st = run.read().prepare(kInvoicesWithLines);
  st.bind(1, run.company).bind(2, from).bind(3, to);
  bool more = st.step();
  while (more) {
    const IssuedInvoice inv{
        st.text(0),      st.text(1),        st.text(2), st.text(3),
        st.text(5),      st.text(7),        st.text(9), run.contact_cui(st, 3, 6),
        opt_text(st, 4), usable_rate(st, 8)};
    const std::string label = "factura " + (inv.full_number.empty() ? inv.id : inv.full_number);
    const std::string date = doc_date(inv.issue_date, label);
    const auto aviz_id = opt_text(st, kInvoicesWithLinesAviz);
    GlGeneratorGroups groups;
    do {
      if (st.int64(kInvoicesWithLinesFirstLine - 1) != 0)
        add_issued_line(groups, st, kInvoicesWithLinesFirstLine, label);
      more = st.step();
    } while (more && st.optional_text_view(0) == inv.id);
    if (aviz_id) take_out_aviz_lines(run, groups, *aviz_id, label);
    issued_groups_to_lei(groups, inv.currency, inv.rate);
    // Without lines the stale sweep removes an earlier note.
    if (!groups.empty()) post_issued_invoice(run, inv, date, groups);
  }
}

// ---------------------------------------------------------------- issued advance settlements

void post_advance_settlements(Run& run) {
  struct Row {
    std::string id, base, vat, rate, date, contact_id;
    std::optional<std::string> cui;
    std::string final_number, currency;
    std::optional<Decimal> fx;
    std::string category;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kAdvanceSettlements);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(2), st.text(3), st.text(4), st.text(5), st.text(6),
                      opt_text(st, 7), st.text(8), st.text(9), usable_rate(st, 10),
                      st.is_null(11) ? "S" : st.text(11)});
  }
  for (const auto& r : rows) {
    const std::string label = "regularizarea de avans " + r.id;
    const Decimal base_fx = doc_money(r.base, label), vat_fx = doc_money(r.vat, label);
    const Decimal base = lei_value(base_fx, r.currency, r.fx);
    const Decimal vat = lei_value(vat_fx, r.currency, r.fx);
    const NoteCurrency currency = note_currency(r.currency, r.fx);
    if (base.is_zero() && vat.is_zero()) continue;
    const Decimal rate = doc_rate(r.rate, label);
    const std::string date = doc_date(r.date, label);
    const std::string partner = util::format_saft_partner_id(r.contact_id, r.cui.value_or(""));
    const std::string code = util::map_saft_tax_code("S", rate, false);
    GlBuiltNote note;
    note.header = gl_generator_header(run, "VANZARI", "SALES", r.id, date, "ADVANCE_STORNO", r.id,
                                      "Storno avans regularizare " + r.final_number);
    note.header.customer_id = partner;
    const Decimal gross = base + vat;
    auto [cd, cc] = credit_side(gross);
    GlLine l1 = gl_line(1, "4111", cd, cc);
    l1.partner_cui = r.cui;
    l1.customer_id = partner;
    in_currency(l1, currency, as_sided(base_fx + vat_fx, gross));
    note.lines.push_back(std::move(l1));
    GlLine l2 = taxed(2, "419", base, 0, code, rate);
    l2.partner_cui = r.cui;
    l2.customer_id = partner;
    l2.tax_base = fixed2(-base);
    l2.tax_amount = fixed2(-vat);
    in_currency(l2, currency, base_fx);
    note.lines.push_back(std::move(l2));
    if (!vat.is_zero()) {
      // A final invoice under cash VAT holds its whole VAT on 4428 until paid, and its
      // payments move only what the advance left: the advance's part comes off 4428 here,
      // as its VAT was due on 4427 when the advance was cashed.
      const bool deferred = r.category == "S" && run.company_cash_vat_on(date);
      GlLine l3 = taxed(3, deferred ? "4428" : "4427", vat, 0, code, rate);
      in_currency(l3, currency, vat_fx);
      note.lines.push_back(std::move(l3));
    }
    gl_generator_post(run, std::move(note));
  }
}

}  // namespace tovanel::db::generator_detail
