#include "db/declarations/reconcile.hpp"

#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "db/declarations/d300_data.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/closing.hpp"
#include "db/gl/fiscal_receipt.hpp"
#include "db/gl/posting.hpp"
#include "db/gl/self_assessment.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr const char* kGlReconcileTotals =
    "SELECT gl_sum(e.debit), gl_sum(e.credit) FROM gl_entry e JOIN gl_journal j ON j.id = "
    "e.journal_pk WHERE j.company_id = ?1 AND j.transaction_date >= ?2 AND "
    "j.transaction_date <= ?3";
// The ledger's VAT of the period by what made it: 4427 from purchase notes is self-assessed,
// 4427 from any other note collected on supplies, 4426 deducted.
constexpr const char* kVatByKind =
    "SELECT CASE WHEN e.account_code = '4426' THEN 'deductible' WHEN j.journal_type = "
    "'PURCHASE' THEN 'self_assessed' ELSE 'sales' END, gl_sum(e.debit), gl_sum(e.credit) FROM "
    "gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE j.company_id = ?1 AND "
    "j.transaction_date >= ?2 AND j.transaction_date <= ?3 AND j.source_type <> 'VAT_CLOSE' AND "
    "e.account_code IN ('4426','4427') GROUP BY 1";
// Each document's VAT as its note carries it (due and deferred alike), by source.
constexpr const char* kNoteVat =
    "SELECT j.source_type, j.source_id, e.account_code, gl_sum(e.debit), gl_sum(e.credit) FROM "
    "gl_entry e JOIN gl_journal j ON j.id = e.journal_pk WHERE j.company_id = ?1 AND "
    "j.transaction_date >= ?2 AND j.transaction_date <= ?3 AND j.source_type IN "
    "('INVOICE','RECEIVED_INVOICE','FISCAL_RECEIPT') AND e.account_code IN "
    "('4426','4427','4428') GROUP BY 1, 2, 3";
constexpr const char* kIssuedVat =
    "SELECT i.id, i.full_number, COALESCE(i.currency,'RON'), i.exchange_rate, l.vat_amount FROM "
    "invoices i JOIN invoice_line_items l ON l.invoice_id = i.id WHERE i.company_id = ?1 AND "
    "i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND i.issue_date <= ?3 AND "
    "i.aviz_id IS NULL ORDER BY i.id";
constexpr const char* kReconcileReceivedVat =
    "SELECT ri.id, COALESCE(ri.number, ri.id), COALESCE(ri.currency,'RON'), ri.exchange_rate, "
    "ri.issue_date, vl.vat_category, vl.vat_rate, vl.base_amount, vl.vat_amount FROM "
    "received_invoices ri JOIN received_invoice_vat_lines vl ON vl.received_invoice_id = ri.id "
    "WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != "
    "'REJECTED' AND ri.net_amount IS NOT NULL ORDER BY ri.id";
constexpr const char* kPostedZReports =
    "SELECT id, nr_z, serie_casa FROM fiscal_receipts WHERE company_id = ?1 AND status = "
    "'POSTED' AND report_date >= ?2 AND report_date <= ?3 ORDER BY report_date, id";

constexpr std::string_view kNoReturn = "Decontul D300 nu poate fi calculat: {}";
constexpr std::string_view kRowDiffers = "{} ({}): GL {} ≠ D300 {}";
constexpr std::string_view kDocDiffers = "{}: D300 {} ≠ notă contabilă {}";
constexpr std::string_view kDocNoNote = "{}: D300 {}, fără notă contabilă";

Decimal money_of(const Statement& st, int column) {
  return Decimal::parse_with_exponent(util::trim(st.text(column))).value_or(Decimal());
}

// The decimals the value carries, none filled up: 1000, 999.99.
// An amount as the accountant reads it: points between thousands, a decimal comma, two
// decimals ("1.505,70").
std::string gl_reconcile_plain(const Decimal& d) { return util::ro_amount_text(round2(d)); }

// The exact value rounded to the ban, written with only the decimals it needs.
Decimal gl_reconcile_rounded(const Decimal& d) { return round2(d.normalize()); }

Decimal lei_of(const Decimal& amount, const std::string& currency,
               const std::optional<Decimal>& fx) {
  if (is_lei(currency) || !fx) return amount;
  return round2(amount * *fx);
}

struct DocVat {
  std::string name;
  Decimal d300;  // what the return counts of the document on this side
  int lines = 0;
};
// By source type and id; the side is the account group the note carries it on.
using DocKey = std::pair<std::string, std::string>;

struct Documents {
  std::map<DocKey, DocVat> sales, self_assessed, deductible;
};

Documents documents_of(Pool& pool, std::string_view company_id, std::string_view from,
                       std::string_view to) {
  Documents d;
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(kIssuedVat);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      auto& doc = d.sales[{"INVOICE", st.text(0)}];
      doc.name = st.text(1);
      const std::string currency = st.text(2);
      doc.d300 +=
          lei_of(money_of(st, 4), currency, is_lei(currency) ? std::nullopt : usable_rate(st, 3));
      ++doc.lines;
    }
  }
  {
    auto st = conn->prepare(kReconcileReceivedVat);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::string currency = st.text(2);
      const auto fx = is_lei(currency) ? std::nullopt : usable_rate(st, 3);
      if (!is_lei(currency) && !fx) continue;  // waits for its rate, out of both
      const DocKey key{"RECEIVED_INVOICE", st.text(0)};
      const std::string name = "factura primită " + st.text(1);
      const Decimal base = lei_of(money_of(st, 7), currency, fx);
      Decimal vat = lei_of(money_of(st, 8), currency, fx);
      auto& deductible = d.deductible[key];
      deductible.name = name;
      ++deductible.lines;
      if (const auto own = self_assess_vat(util::trim(st.text(5)), money_of(st, 6), base, vat,
                                           st.text(4), name)) {
        auto& self = d.self_assessed[key];
        self.name = name;
        self.d300 += own->vat;
        ++self.lines;
        vat = own->vat;
      }
      deductible.d300 += vat;
    }
  }
  {
    auto st = conn->prepare(kPostedZReports);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    while (st.step()) {
      const std::string name = fmt::format("raportul Z {}/{}", st.text(1), st.text(2));
      auto& doc = d.sales[{"FISCAL_RECEIPT", st.text(0)}];
      doc.name = name;
      for (const auto& [key, p] : z_report_sales(*conn, st.text(0), name).remainder) {
        doc.d300 += p.vat;
        ++doc.lines;
      }
    }
  }
  return d;
}

// The documents whose note carries another VAT than the return counts of them; a ban a
// line is the rounding of converting per line rather than per rate.
std::vector<std::string> differing(const std::map<DocKey, DocVat>& docs,
                                   const std::map<DocKey, Decimal>& notes) {
  std::vector<std::string> out;
  for (const auto& [key, doc] : docs) {
    const auto it = notes.find(key);
    if (it == notes.end()) {
      if (!doc.d300.is_zero())
        out.push_back(fmt::format(kDocNoNote, doc.name, gl_reconcile_plain(doc.d300)));
      continue;
    }
    if ((it->second - doc.d300).abs() > Decimal::from_scaled(doc.lines, 2))
      out.push_back(fmt::format(kDocDiffers, doc.name, gl_reconcile_plain(doc.d300),
                                gl_reconcile_plain(it->second)));
  }
  return out;
}

}  // namespace

GlReconciliation reconcile_gl(Pool& pool, std::string_view company_id, std::string_view period_from,
                              std::string_view period_to) {
  Decimal debit, credit, collected_gl, deductible_gl;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kGlReconcileTotals);
    st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
    if (st.step()) {
      debit = gl_reconcile_rounded(sum_column(st, 0));
      credit = gl_reconcile_rounded(sum_column(st, 1));
    }
  }
  std::map<std::string, Decimal> gl_by_kind;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kVatByKind);
    st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
    while (st.step()) {
      const Decimal d = sum_column(st, 1), c = sum_column(st, 2);
      gl_by_kind[st.text(0)] = st.text(0) == "deductible" ? d - c : c - d;
    }
  }
  collected_gl = gl_reconcile_rounded(gl_by_kind["sales"] + gl_by_kind["self_assessed"]);
  deductible_gl = gl_reconcile_rounded(gl_by_kind["deductible"]);

  GlReconciliation r;
  const Decimal ban = Decimal::from_scaled(1, 2);
  const Decimal diff = (debit - credit).abs();
  r.balanced = diff < ban;
  if (!r.balanced)
    r.discrepancies.push_back(fmt::format("Dezechilibru GL: Σdebit={} ≠ Σcredit={} (diferenta {})",
                                          gl_reconcile_plain(debit), gl_reconcile_plain(credit),
                                          gl_reconcile_plain(diff)));
  r.total_debit = gl_money_text(debit);
  r.total_credit = gl_money_text(credit);
  r.vat_collected_gl = gl_money_text(collected_gl);
  r.vat_deductible_gl = gl_money_text(deductible_gl);

  // The return itself: what it declares is what the ledger must carry.
  std::optional<D300Data> data;
  try {
    data = compute_d300_return(pool, company_id, period_from, period_to);
  } catch (const AppError& e) {
    if (e.kind() != ErrorKind::Validation) throw;
    r.discrepancies.push_back(fmt::format(kNoReturn, e.text()));
  }
  if (!data) return r;
  const auto read = [](const std::string& t) {
    return Decimal::parse_with_exponent(util::trim(t)).value_or(Decimal());
  };
  const Decimal self_d300 = read(data->self_assessed_vat);
  const Decimal sales_d300 = read(data->total_vat);
  const Decimal deductible_d300 = read(data->total_deductible_vat);
  r.vat_collected_d300 = gl_money_text(round2(sales_d300 + self_d300));
  r.vat_deductible_d300 = gl_money_text(round2(deductible_d300));

  std::map<DocKey, Decimal> sales_notes, self_notes, deductible_notes;
  {
    auto conn = pool.acquire();
    auto st = conn->prepare(kNoteVat);
    st.bind(1, company_id).bind(2, period_from).bind(3, period_to);
    while (st.step()) {
      const DocKey key{st.text(0), st.text(1)};
      const std::string account = st.text(2);
      const Decimal d = sum_column(st, 3), c = sum_column(st, 4);
      if (key.first == "RECEIVED_INVOICE") {
        if (account == "4427")
          self_notes[key] += c - d;
        else
          deductible_notes[key] += d - c;
      } else if (account != "4426") {
        sales_notes[key] += c - d;
      }
    }
  }
  const Documents docs = documents_of(pool, company_id, period_from, period_to);
  struct Kind {
    const char* key;
    const char* rows;
    const char* label;
    Decimal d300;
    const std::map<DocKey, DocVat>* docs;
    const std::map<DocKey, Decimal>* notes;
  };
  const Kind kinds[] = {
      {"sales", "R9–R11, R16", "TVA colectată pe livrări", sales_d300, &docs.sales, &sales_notes},
      {"self_assessed", "R5, R7, R12 (R18, R20, R25)", "TVA autolichidată", self_d300,
       &docs.self_assessed, &self_notes},
      {"deductible", "R18–R25, R30", "TVA deductibilă", deductible_d300, &docs.deductible,
       &deductible_notes},
  };
  for (const auto& k : kinds) {
    GlReconcileRow row;
    row.key = k.key;
    row.d300_row = k.rows;
    const Decimal gl = gl_reconcile_rounded(gl_by_kind[k.key]);
    const Decimal d300 = gl_reconcile_rounded(k.d300);
    row.gl = gl_money_text(gl);
    row.d300 = gl_money_text(d300);
    if ((gl - d300).abs() > ban) {
      row.documents = differing(*k.docs, *k.notes);
      std::string text = fmt::format(kRowDiffers, k.label, k.rows, gl_reconcile_plain(gl),
                                     gl_reconcile_plain(d300));
      for (std::size_t i = 0; i < row.documents.size(); ++i)
        text += (i == 0 ? " — " : "; ") + row.documents[i];
      r.discrepancies.push_back(std::move(text));
    }
    r.rows.push_back(std::move(row));
  }
  return r;
}

}  // namespace tovanel::db
