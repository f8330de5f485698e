#include "db/declarations/d301_rows.hpp"

#include "db/declarations/vat/declared_amounts.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/self_assessment.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

constexpr const char* kRows =
    "SELECT ri.number AS nr_doc, ri.issue_date AS data_doc_iso, vl.base_amount, vl.vat_amount, "
    "COALESCE(ri.currency, 'RON') AS currency, ri.exchange_rate, vl.vat_category, "
    "COALESCE(ri.intra_eu_kind, 'goods') AS intra_eu_kind, COALESCE(ri.series || ' ', '') || "
    "COALESCE(ri.number, ri.id), vl.vat_rate FROM received_invoice_vat_lines vl JOIN "
    "received_invoices ri ON "
    "ri.id = vl.received_invoice_id WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND "
    "ri.issue_date <= ?3 AND ri.status != 'REJECTED' AND vl.vat_category IN ('K', 'AE') ORDER "
    "BY ri.issue_date, ri.number";

}  // namespace

std::vector<D301Row> propose_d301_rows(Pool& pool, std::string_view company_id,
                                       std::string_view first, std::string_view last) {
  std::vector<D301Row> out;
  auto conn = pool.acquire();
  auto st = conn->prepare(kRows);
  st.bind(1, company_id).bind(2, first).bind(3, last);
  while (st.step()) {
    const std::string category = st.text(6);
    if (category != "K" && category != "AE") continue;
    // The section follows the operation, not the supplier's code: services bought from
    // abroad are one operation whether coded K or AE; goods are an intra-community
    // acquisition under K and another reverse-charge purchase under AE.
    std::uint8_t tip = 0;
    if (st.text(7) == "services")
      tip = 4;
    else
      tip = category == "K" ? 1 : 5;
    const std::string label = received_label(st.text(8));
    const Decimal base = declared_money(st.text(2), label);
    const Decimal tva = declared_money(st.text(3), label);
    std::string currency = st.text(4);
    const auto rate = usable_rate(st, 5);
    D301Row row;
    row.tip_operatie = tip;
    row.nr_doc = st.text(0);
    row.data_doc = util::iso_to_ro_dot_date(st.text(1));
    row.val_valuta = base + tva;
    row.tip_valuta = currency.empty() ? std::string("RON") : currency;
    row.curs_valutar = is_lei(currency) || !rate ? Decimal(1) : *rate;
    row.baza = declared_lei(base, currency, rate, label);
    row.tva = declared_lei(tva, currency, rate, label);
    // The supplier charges no VAT on these operations: the buyer owes it on the base in lei,
    // as the ledger books it.
    const Decimal line_rate = Decimal::parse(util::trim(st.text(9))).value_or(Decimal());
    if (const auto own = self_assess_vat(category, line_rate, row.baza, row.tva, st.text(1), label))
      row.tva = own->vat;
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace tovanel::db
