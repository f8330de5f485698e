// The notes of received invoices (CUMPARARI: cost and deductible VAT against 401, self-assessed
// VAT on 4427) and the storno notes of the received advances settled on final invoices.
#include "core/log.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/generator_run.hpp"
#include "db/gl/self_assessment.hpp"
#include "db/partners/products.hpp"
#include "util/saft_codes.hpp"

namespace tovanel::db::generator_detail {
namespace {

constexpr const char* kGlGeneratorReceived =
    "SELECT ri.id, ri.issuer_cui, ri.issuer_name, ri.issue_date, COALESCE(ri.series,'') AS series, "
    "COALESCE(ri.number,'') AS number, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate, "
    "COALESCE(ri.is_advance,0) AS is_advance, TRIM(ri.intra_eu_kind) = 'services', "
    "ri.tax_inclusive_amount, ri.total_amount, ri.prepaid_amount FROM received_invoices ri "
    "WHERE ri.company_id = ?1 "
    "AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' "
    "AND ri.net_amount IS NOT NULL ORDER BY ri.issue_date, ri.id";
constexpr const char* kSkippedReceived =
    "SELECT COALESCE(NULLIF(COALESCE(number,''), ''), id) AS doc_ref "
    "FROM received_invoices WHERE company_id=?1 AND issue_date>=?2 AND issue_date<=?3 "
    "AND status != 'REJECTED' AND net_amount IS NULL ORDER BY issue_date, id";
constexpr const char* kReceivedForeignVat =
    "SELECT vat_category, vat_rate, base_amount, vat_amount, account_code FROM "
    "received_invoice_foreign_vat WHERE received_invoice_id = ?1 ORDER BY rowid";
constexpr const char* kReceivedSettlements =
    "SELECT s.id AS settlement_id, s.advance_received_id, s.advance_base, s.advance_vat, "
    "s.advance_vat_rate, ri.issue_date AS final_date, ri.issuer_cui, EXISTS(SELECT 1 FROM "
    "received_invoice_vat_lines vl WHERE vl.received_invoice_id = s.advance_received_id AND "
    "vl.vat_category IN ('AE','K')) AS adv_is_reverse_charge, COALESCE(NULLIF(ri.number,''), "
    "ri.id), COALESCE(a.currency,'RON') AS adv_currency, a.exchange_rate, "
    "COALESCE((SELECT TRIM(vl.vat_category) FROM received_invoice_vat_lines vl WHERE "
    "vl.received_invoice_id = a.id AND CAST(vl.vat_rate AS REAL) = CAST(s.advance_vat_rate AS "
    "REAL) LIMIT 1), 'S') FROM advance_received_settlements s "
    "JOIN received_invoices ri ON ri.id = s.final_received_id "
    "JOIN received_invoices a ON a.id = s.advance_received_id WHERE s.company_id = ?1 "
    "AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != 'REJECTED' "
    "ORDER BY ri.issue_date, s.id";

// Services performed by third parties, where the company's mapping names no account.
constexpr const char* kServiceExpense = "628";

}  // namespace

std::vector<ReceivedLine> received_lines(Run& run, const std::string& invoice_id,
                                         const std::string& currency,
                                         const std::optional<Decimal>& rate,
                                         const std::string& date, const std::string& label) {
  std::vector<ReceivedLine> lines;
  for (const bool foreign : {false, true}) {
    auto st = run.read().cached(foreign ? kReceivedForeignVat : kReceivedVatLines);
    st.bind(1, invoice_id);
    while (st.step()) {
      ReceivedLine l;
      l.foreign = foreign;
      l.category = st.is_null(0) ? "S" : util::trim(st.text(0));
      l.rate = doc_rate(st.text(1), label);
      l.fx_base = doc_money(st.text(2), label);
      l.fx_vat = doc_money(st.text(3), label);
      if (!st.is_null(4) && !util::trim(st.text(4)).empty()) l.account = util::trim(st.text(4));
      l.base = lei_value(l.fx_base, currency, rate);
      l.vat = lei_value(*l.fx_vat, currency, rate);
      if (const auto own = foreign
                               ? std::nullopt
                               : self_assess_vat(l.category, l.rate, l.base, l.vat, date, label)) {
        l.rate = own->rate;
        l.vat = own->vat;
        l.fx_vat.reset();
      }
      lines.push_back(std::move(l));
    }
  }
  return lines;
}

// What a received invoice's note carries on 401: the supplier is owed no self-assessed VAT.
Decimal received_note_total(const std::vector<ReceivedLine>& lines) {
  Decimal total;
  for (const auto& l : lines) total += l.reverse_charge() ? l.base : l.base + l.vat;
  return total;
}

namespace {

// `stated`: the invoice's total with VAT in its currency and in lei, when it differs from
// its VAT groups' sum (`total`): the supplier is owed the total, the difference is cost.
struct StatedTotal {
  Decimal fx, lei;
};

// The rounding of the amount to pay (what is owed beyond the total with VAT, payable plus
// prepaid less that total): an expense when it adds, an income when it takes away.
constexpr const char* kRoundingExpense = "658";
constexpr const char* kRoundingIncome = "7588";

GlBuiltNote build_received(const Run& run, const std::string& id, const std::string& ref,
                           const std::string& date, const std::string& cui, const Decimal& total,
                           const std::vector<ReceivedLine>& lines, bool advance, bool cash_vat,
                           const std::string& expense, const NoteCurrency& currency,
                           const std::optional<StatedTotal>& stated,
                           const std::optional<StatedTotal>& rounding = std::nullopt) {
  GlBuiltNote note;
  const std::string partner = util::format_saft_partner_id(id, cui);
  note.header =
      gl_generator_header(run, "CUMPARARI", "PURCHASE", ref, date, "RECEIVED_INVOICE", id,
                          (advance ? "Factură de avans primită " : "Factură primită ") + ref);
  note.header.supplier_id = partner;
  std::int64_t n = 0;
  Decimal total_fx;
  const auto vat_line = [&](std::string account, Decimal debit, Decimal credit,
                            const std::string& code, const ReceivedLine& l) {
    GlLine line = taxed(++n, std::move(account), debit, credit, code, l.rate);
    if (l.fx_vat) in_currency(line, currency, *l.fx_vat);
    note.lines.push_back(std::move(line));
  };
  for (const auto& l : lines) {
    const std::string& cost_account = l.account ? *l.account : expense;
    if (l.foreign) {
      // Base and foreign VAT are one cost (an advance's prepayment), with no Romanian tax.
      const auto cost = [&](const Decimal& lei, const Decimal& fx) {
        GlLine line = gl_line(++n, advance ? "4091" : cost_account, lei, 0);
        if (advance) {
          line.partner_cui = cui;
          line.supplier_id = partner;
        }
        in_currency(line, currency, fx);
        note.lines.push_back(std::move(line));
      };
      cost(l.base, l.fx_base);
      if (!l.vat.is_zero()) cost(l.vat, *l.fx_vat);
      total_fx += l.fx_base + *l.fx_vat;
      continue;
    }
    const std::string code = util::map_saft_tax_code(l.category, l.rate, true);
    GlLine base = taxed(++n, advance ? "4091" : cost_account, l.base, 0, code, l.rate);
    base.tax_base = fixed2(l.base);
    base.tax_amount = fixed2(l.vat);
    if (advance) {
      base.partner_cui = cui;
      base.supplier_id = partner;
    }
    in_currency(base, currency, l.fx_base);
    note.lines.push_back(std::move(base));
    const bool deferred = !advance && cash_vat && l.category == "S";
    if (!run.vat_payer_on(date)) {
      // The VAT charged, and the VAT self-assessed (still owed on 4427), cost the company.
      if (!l.vat.is_zero()) vat_line(advance ? "4091" : cost_account, l.vat, 0, code, l);
    } else {
      vat_line(deferred ? "4428" : "4426", l.vat, 0, code, l);
    }
    if (l.reverse_charge() && !l.vat.is_zero()) vat_line("4427", 0, l.vat, code, l);
    total_fx += l.fx_base;
    if (!l.reverse_charge() && l.fx_vat) total_fx += *l.fx_vat;
  }
  Decimal owed = total;
  if (stated) {
    GlLine rest = gl_line(++n, advance ? "4091" : expense, stated->lei - total, 0);
    in_currency(rest, currency, stated->fx - total_fx);
    note.lines.push_back(std::move(rest));
    owed = stated->lei;
    total_fx = stated->fx;
  }
  if (rounding) {
    const bool adds = rounding->lei > Decimal();
    GlLine line = adds ? gl_line(++n, kRoundingExpense, rounding->lei, 0)
                       : gl_line(++n, kRoundingIncome, 0, -rounding->lei);
    in_currency(line, currency, adds ? rounding->fx : -rounding->fx);
    note.lines.push_back(std::move(line));
    owed += rounding->lei;
    total_fx += rounding->fx;
  }
  GlLine closing = gl_line(++n, "401", 0, owed);
  closing.partner_cui = cui;
  closing.supplier_id = partner;
  in_currency(closing, currency, total_fx);
  note.lines.push_back(std::move(closing));
  return note;
}

}  // namespace

void post_received_invoices(Run& run) {
  struct Row {
    std::string id, cui, date, series, number, currency;
    std::optional<Decimal> rate;
    bool advance, services;
    std::optional<std::string> stated, payable, prepaid;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kGlGeneratorReceived);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(1), st.text(3), st.text(4), st.text(5), st.text(6),
                      usable_rate(st, 7), !st.is_null(8) && st.int64(8) != 0,
                      !st.is_null(9) && st.int64(9) != 0, st.optional_text(10),
                      st.optional_text(11), st.optional_text(12)});
    auto skipped = run.read().prepare(kSkippedReceived);
    skipped.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (skipped.step()) run.result.skipped_received_refs.push_back(skipped.text(0));
  }
  std::optional<std::string> service_expense;
  for (const auto& r : rows) {
    const std::string ref = r.number.empty() ? r.id : r.number;
    const std::string label = "factura primită " + ref;
    const std::string date = doc_date(r.date, label);
    // A foreign amount is never posted as lei: the invoice waits for its rate.
    if (!is_lei(r.currency) && !r.rate) {
      run.result.unrated_received_refs.push_back(ref);
      continue;
    }
    const std::vector<ReceivedLine> lines =
        received_lines(run, r.id, r.currency, r.rate, date, label);
    if (lines.empty()) {
      run.result.skipped_received_refs.push_back(ref);
      continue;
    }
    const Decimal total = received_note_total(lines);
    // The supplier is owed the invoice's stated total with VAT, whatever its VAT groups add
    // up to; a document without one is owed their sum.
    std::optional<StatedTotal> stated;
    if (r.stated && !util::trim(*r.stated).empty()) {
      const Decimal fx = doc_money(*r.stated, label);
      const Decimal lei = lei_value(fx, r.currency, r.rate);
      if (lei != total) stated = StatedTotal{fx, lei};
    }
    std::optional<StatedTotal> rounding;
    if (r.stated && r.payable && !util::trim(*r.stated).empty() &&
        !util::trim(*r.payable).empty()) {
      const Decimal prepaid =
          r.prepaid && !util::trim(*r.prepaid).empty() ? doc_money(*r.prepaid, label) : Decimal();
      const Decimal fx = doc_money(*r.payable, label) + prepaid - doc_money(*r.stated, label);
      if (!fx.is_zero()) rounding = StatedTotal{fx, lei_value(fx, r.currency, r.rate)};
    }
    const bool cash_vat = run.company_cash_vat_on(date) || run.partner_applies_cash_vat(r.cui);
    // Services bought go to the account the company's mapping names for services.
    std::string expense = "607";
    if (r.services) {
      if (!service_expense)
        service_expense = fetch_account_mapping(run.read(), run.company, "serviciu")
                              .expense_account.value_or(kServiceExpense);
      expense = *service_expense;
    }
    gl_generator_post(
        run, build_received(run, r.id, ref, date, r.cui, total, lines, r.advance, cash_vat, expense,
                            note_currency(r.currency, r.rate), stated, rounding));
  }
}

// ---------------------------------------------------------------- received advance settlements

void post_received_settlements(Run& run) {
  struct Row {
    std::string id, advance_id, base, vat, rate, date, cui;
    bool reverse_charge;
    std::string final_number, currency;
    std::optional<Decimal> fx;
    std::string category;
  };
  std::vector<Row> rows;
  {
    auto st = run.read().prepare(kReceivedSettlements);
    st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
    while (st.step())
      rows.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                      st.text(6), !st.is_null(7) && st.int64(7) != 0, st.text(8), st.text(9),
                      usable_rate(st, 10), st.is_null(11) ? "S" : st.text(11)});
  }
  for (const auto& r : rows) {
    if (r.reverse_charge) {
      log::warn(kGlGeneratorTarget,
                "generate_gl_entries: sar peste ADVANCE_RECV_STORNO pentru un avans primit cu "
                "taxare inversă (AE/K) — storno-ul de avans (art.282) ar lăsa orfan piciorul 4427 "
                "al autolichidării; TVA se închide pe factura finală RC, nu prin storno de avans",
                {{"settlement_id", r.id}, {"advance_received_id", r.advance_id}});
      continue;
    }
    const std::string label = "regularizarea de avans primit " + r.id;
    // Like the advance's own note, a foreign advance without its rate waits for it.
    if (!is_lei(r.currency) && !r.fx) continue;
    const Decimal base_fx = doc_money(r.base, label), vat_fx = doc_money(r.vat, label);
    const Decimal base = lei_value(base_fx, r.currency, r.fx);
    const Decimal vat = lei_value(vat_fx, r.currency, r.fx);
    const NoteCurrency currency = note_currency(r.currency, r.fx);
    if (base.is_zero() && vat.is_zero()) continue;
    const Decimal rate = doc_rate(r.rate, label);
    const std::string date = doc_date(r.date, label);
    const std::string partner = util::format_saft_partner_id(r.id, r.cui);
    const std::string code = util::map_saft_tax_code("S", rate, true);
    GlBuiltNote note;
    note.header =
        gl_generator_header(run, "CUMPARARI", "PURCHASE", r.id, date, "ADVANCE_RECV_STORNO", r.id,
                            "Storno avans primit regularizare " + r.final_number);
    note.header.supplier_id = partner;
    std::int64_t n = 0;
    auto [bd, bc] = credit_side(base);
    GlLine l1 = taxed(++n, "4091", bd, bc, code, rate);
    l1.partner_cui = r.cui;
    l1.supplier_id = partner;
    l1.tax_base = fixed2(-base);
    l1.tax_amount = fixed2(-vat);
    in_currency(l1, currency, as_sided(base_fx, base));
    note.lines.push_back(std::move(l1));
    if (!vat.is_zero()) {
      // A final invoice under cash VAT holds its whole VAT on 4428 until paid: the advance's
      // part, deducted when the advance was booked, comes off 4428 here.
      const bool deferred = r.category == "S" &&
                            (run.company_cash_vat_on(date) || run.partner_applies_cash_vat(r.cui));
      auto [vd, vc] = credit_side(vat);
      // Outside VAT the advance's VAT was paid as part of the advance, never deducted.
      const char* account = !run.vat_payer_on(date) ? "4091" : (deferred ? "4428" : "4426");
      GlLine l2 = taxed(++n, account, vd, vc, code, rate);
      in_currency(l2, currency, as_sided(vat_fx, vat));
      note.lines.push_back(std::move(l2));
    }
    auto [sd, sc] = debit_side(base + vat);
    GlLine closing = gl_line(++n, "401", sd, sc);
    closing.partner_cui = r.cui;
    closing.supplier_id = partner;
    in_currency(closing, currency, as_sided(base_fx + vat_fx, base + vat));
    note.lines.push_back(std::move(closing));
    gl_generator_post(run, std::move(note));
  }
}

}  // namespace tovanel::db::generator_detail
