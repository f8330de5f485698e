// The notes of customer and supplier payments (CASA/BANCA: the money against 4111 or 401, the
// exchange difference, and the cash VAT a payment makes due or deductible).
#include <map>

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/cash_vat.hpp"
#include "db/gl/generator_run.hpp"
#include "error/app_error.hpp"
#include "util/saft_codes.hpp"

namespace tovanel::db::generator_detail {
namespace {

constexpr std::string_view kBadFxRate =
    "Cursul de reevaluare „{}” al facturii {} nu poate fi citit — corectați reevaluarea și "
    "regenerați.";
// Dates are matched on their first ten characters: the index by day, then id, finds the range
// in the order the payments are posted, with no sort before the first. The bounds on the
// column itself are implied by those (a date with its time sorts after the bare date).
constexpr const char* kGlGeneratorPayments =
    "SELECT p.id, p.invoice_id, p.paid_at, p.amount, p.method, p.exchange_rate AS pay_rate, "
    "COALESCE(i.currency,'RON') AS inv_currency, i.contact_id, i.contact_id IS NOT NULL, "
    "i.exchange_rate, i.total_amount AS inv_total, i.issue_date AS inv_issue_date, "
    "i.status AS inv_status, i.storno_of_invoice_id AS inv_storno_ref, "
    "COALESCE(i.invoice_kind,'standard') AS inv_kind, i.full_number FROM payments p "
    "JOIN invoices i ON i.id = p.invoice_id "
    "WHERE +p.company_id = ?1 AND p.paid_at >= ?2 AND p.paid_at <= substr(?3,1,10) || "
    "char(1114111) "
    "AND substr(p.paid_at,1,10) >= ?2 AND substr(p.paid_at,1,10) <= ?3 "
    "AND i.status NOT IN ('DRAFT','REJECTED') ORDER BY substr(p.paid_at,1,10), p.id";
// What a final invoice's settled advances take off its balance: in its currency, and in lei
// at each advance's rate as the storno notes carry it.
constexpr const char* kGlGeneratorSettledOfFinal =
    "SELECT s.advance_base, s.advance_vat, COALESCE(a.currency,'RON'), a.exchange_rate FROM "
    "advance_invoice_settlements s JOIN invoices a ON a.id = s.advance_invoice_id WHERE "
    "s.final_invoice_id = ?1";
constexpr const char* kEarlierPayments =
    "SELECT pp.amount FROM payments pp WHERE pp.invoice_id = ?1 AND (substr(pp.paid_at,1,10) < "
    "substr(?2,1,10) OR (substr(pp.paid_at,1,10) = substr(?2,1,10) AND pp.id < ?3)) ORDER BY pp.id";
// Read in its index's order, as the payments are.
constexpr const char* kGlGeneratorReceivedPayments =
    "SELECT rp.id, rp.received_invoice_id, rp.paid_at, rp.amount, rp.method, "
    "rp.exchange_rate AS pay_rate, ri.issuer_cui, ri.issue_date AS inv_issue_date, "
    "ri.exchange_rate, ri.total_amount AS inv_total, COALESCE(ri.is_advance,0) AS is_advance, "
    "COALESCE(ri.currency,'RON') AS inv_currency, COALESCE(NULLIF(ri.number,''), ri.id) "
    "FROM received_invoice_payments rp "
    "JOIN received_invoices ri ON ri.id = rp.received_invoice_id WHERE +rp.company_id = ?1 "
    "AND rp.paid_at >= ?2 AND rp.paid_at <= substr(?3,1,10) || char(1114111) "
    "AND substr(rp.paid_at,1,10) >= ?2 AND substr(rp.paid_at,1,10) <= ?3 "
    "AND ri.status != 'REJECTED' ORDER BY substr(rp.paid_at,1,10), rp.id";
constexpr const char* kEarlierReceivedPayments =
    "SELECT pp.amount FROM received_invoice_payments pp WHERE pp.received_invoice_id = ?1 AND "
    "(substr(pp.paid_at,1,10) < substr(?2,1,10) OR (substr(pp.paid_at,1,10) = substr(?2,1,10) "
    "AND pp.id < ?3)) ORDER BY pp.id";
constexpr const char* kMonthEndRate =
    "SELECT month_end_rate FROM fx_revaluation WHERE company_id = ?1 AND invoice_id = ?2 "
    "AND invoice_kind = ?3 AND period < ?4 ORDER BY period DESC LIMIT 1";

struct Treasury {
  std::string journal, account;
};

Treasury treasury(const std::string& method, bool foreign) {
  const std::string m = util::ascii_lower(method);
  if (m == "cash" || m == "numerar") return {"CASA", foreign ? "5314" : "5311"};
  return {"BANCA", foreign ? "5124" : "5121"};
}

struct GlGeneratorValued {
  Decimal at_invoice_rate, booked, cash;
};

// Booked and cash values of one payment; the revaluation rule for a foreign invoice
// with a rate. `posted_total` gives what the invoice's own note carries in lei.
GlGeneratorValued value_payment(Run& run, const char* earlier_sql, const std::string& kind,
                                const std::string& invoice_id, const std::string& payment_id,
                                const std::string& paid_at, const Decimal& amount,
                                const std::string& currency, const std::optional<Decimal>& inv_rate,
                                const std::optional<Decimal>& pay_rate,
                                const std::string& inv_total, const std::string& label,
                                const std::function<Decimal()>& posted_total) {
  GlGeneratorValued v;
  v.at_invoice_rate = lei_value(amount, currency, inv_rate);
  const bool foreign = !is_lei(currency);
  if (foreign && inv_rate) {
    Decimal prior;
    {
      auto st = run.read().cached(earlier_sql);
      st.bind(1, invoice_id).bind(2, paid_at).bind(3, payment_id);
      while (st.step()) prior += doc_money(st.text(0), label);
    }
    const Decimal before = doc_money(inv_total, label) - prior;
    const Decimal after = before - amount;
    const Decimal ref = month_end_fx_rate(run.read(), run.company, invoice_id, kind,
                                          paid_at.substr(0, 7), *inv_rate);
    v.booked = round2(before * ref) - round2(after * ref);
    // The invoice's note converts each VAT group, the payments the whole amount: the
    // payment that settles the foreign balance also takes the bani between the two, so
    // nothing is left on the partner's account.
    if (after.is_zero()) {
      const Decimal whole = doc_money(inv_total, label);
      v.booked += posted_total() - round2(whole * *inv_rate);
    }
  } else {
    v.booked = v.at_invoice_rate;
  }
  if (!foreign)
    v.cash = amount;
  else if (inv_rate && pay_rate)
    v.cash = round2(amount * *pay_rate);
  else
    v.cash = v.booked;
  return v;
}
}  // namespace

void post_customer_payments(Run& run) {
  struct Row {
    std::string id, invoice_id, paid_at, amount, method, currency, contact_id;
    std::optional<Decimal> pay_rate, inv_rate;
    std::optional<std::string> cui, storno_ref;
    std::string total, issue_date, status, kind, number;
  };
  // Each is posted as it is read, while the writer takes the notes before it.
  const auto post = [&](const Row& r) {
    const std::string label = "plata " + r.id;
    const std::string date = doc_date(r.paid_at, label);
    const Decimal amount = doc_money(r.amount, label);
    const bool foreign = !is_lei(r.currency);
    Decimal settled, settled_lei;
    {
      auto st = run.read().cached(kGlGeneratorSettledOfFinal);
      st.bind(1, r.invoice_id);
      while (st.step()) {
        const Decimal base = doc_money(st.text(0), label), vat = doc_money(st.text(1), label);
        const std::string currency = st.text(2);
        const auto fx = usable_rate(st, 3);
        settled += base + vat;
        settled_lei += lei_value(base, currency, fx) + lei_value(vat, currency, fx);
      }
    }
    const std::string due = (doc_money(r.total, label) - settled).to_string();
    const GlGeneratorValued v = value_payment(
        run, kEarlierPayments, "ISSUED", r.invoice_id, r.id, r.paid_at, amount, r.currency,
        r.inv_rate, r.pay_rate, due, label, [&] {
          return issued_lei_total(run, r.invoice_id, r.currency, r.inv_rate, label) - settled_lei;
        });
    const Decimal diff = v.cash - v.booked;
    std::vector<VatShare> shares;
    if (!r.storno_ref && r.kind != "advance" && run.company_cash_vat_on(r.issue_date)) {
      shares = invoice_vat_lines(run.read(), r.invoice_id, r.id, r.paid_at, r.currency, r.inv_rate,
                                 v.at_invoice_rate);
    }
    const Treasury t = treasury(r.method, foreign);
    const std::string partner = util::format_saft_partner_id(r.contact_id, r.cui.value_or(""));
    GlBuiltNote note;
    note.header = gl_generator_header(run, t.journal, "PAYMENT", r.id, date, "PAYMENT", r.id,
                                      "Încasare factură " + r.number);
    note.header.customer_id = partner;
    std::int64_t n = 0;
    GlLine money = gl_line(++n, t.account, v.cash, 0);
    if (foreign) {
      money.currency_code = r.currency;
      money.amount_fx_foreign = amount;
      if (r.inv_rate && r.pay_rate) money.exchange_rate = r.pay_rate;
    }
    note.lines.push_back(std::move(money));
    GlLine receivable = gl_line(++n, "4111", 0, v.booked);
    receivable.partner_cui = r.cui;
    receivable.customer_id = partner;
    // The receivable is carried at the rates of the invoice and its revaluations: its
    // amount in the currency, no one rate.
    if (foreign && r.inv_rate) {
      receivable.currency_code = r.currency;
      receivable.amount_fx_foreign = amount;
    }
    note.lines.push_back(std::move(receivable));
    if (!diff.is_zero()) {
      if (diff.is_negative())
        note.lines.push_back(gl_line(++n, "665", diff.abs(), 0));
      else
        note.lines.push_back(gl_line(++n, "765", 0, diff));
    }
    // A negative share (a settled advance's rate the final invoice lacks) moves back what
    // its settlement took off 4428.
    for (const auto& s : shares) {
      const std::string code = util::map_saft_tax_code("S", s.rate, false);
      auto [dd, dc] = debit_side(s.vat);
      note.lines.push_back(taxed(++n, "4428", dd, dc, code, s.rate));
      auto [cd, cc] = credit_side(s.vat);
      GlLine due = taxed(++n, "4427", cd, cc, code, s.rate);
      due.tax_amount = fixed2(s.vat);
      note.lines.push_back(std::move(due));
    }
    gl_generator_post(run, std::move(note));
  };
  auto st = run.read().prepare(kGlGeneratorPayments);
  st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
  while (st.step()) {
    Row r;
    r.id = st.text(0);
    r.invoice_id = st.text(1);
    r.paid_at = st.text(2);
    r.amount = st.text(3);
    r.method = st.is_null(4) ? "transfer" : st.text(4);
    r.pay_rate = usable_rate(st, 5);
    r.currency = st.text(6);
    r.contact_id = st.text(7);
    r.cui = run.contact_cui(st, 7, 8);
    r.inv_rate = usable_rate(st, 9);
    r.total = st.text(10);
    r.issue_date = st.text(11);
    r.status = st.text(12);
    r.storno_ref = opt_text(st, 13);
    r.kind = st.text(14);
    r.number = st.text(15);
    post(r);
  }
}
namespace {

struct ReceivedShareLine {
  std::string category;
  std::string rate_text;
  Decimal base, vat;
};

std::vector<VatShare> received_vat_shares(Run& run, const std::string& invoice_id,
                                          const std::string& payment_id, const std::string& paid_at,
                                          const std::string& currency,
                                          const std::optional<Decimal>& rate, const Decimal& paid,
                                          const std::string& label) {
  std::int64_t total = 0;
  std::map<std::int64_t, std::pair<Decimal, RateLine>> keys;
  {
    auto st = run.read().cached(kReceivedVatLines);
    st.bind(1, invoice_id);
    while (st.step()) {
      const std::string category = st.is_null(0) ? "S" : util::trim(st.text(0));
      const Decimal base = lei_value(doc_money(st.text(2), label), currency, rate);
      const Decimal vat = lei_value(doc_money(st.text(3), label), currency, rate);
      total += bani(base);
      if (category != "K" && category != "AE") total += bani(vat);
      if (category != "S") continue;
      const Decimal r = doc_rate(st.text(1), label);
      auto [it, fresh] = keys.try_emplace(rate_key(r), r, RateLine{rate_key(r), 0, 0});
      it->second.second.base += bani(base);
      it->second.second.vat += bani(vat);
    }
  }
  // What the settled advances left is what the payments share out.
  if (!keys.empty()) {
    const SettledAdvances settled = settled_advances_of(run.read(), invoice_id, true);
    total -= settled.gross;
    for (const auto& [key, off] : settled.by_key) {
      auto it = keys.try_emplace(key, settled.rates.at(key), RateLine{key, 0, 0}).first;
      it->second.second.base -= off.base;
      it->second.second.vat -= off.vat;
    }
  }
  std::vector<RateLine> lines;
  if (!keys.empty() && total >= 1)
    for (const auto& [key, entry] : keys) lines.push_back(entry.second);
  std::int64_t prior = 0;
  {
    auto st = run.read().cached(kEarlierReceivedPayments);
    st.bind(1, invoice_id).bind(2, paid_at).bind(3, payment_id);
    while (st.step()) {
      const auto b = bani(lei_value(doc_money(st.text(0), label), currency, rate));
      if (b > 0) prior += b;
    }
  }
  std::vector<VatShare> out;
  for (const auto& s : allocate_signed_share(total, lines, prior, bani(paid))) {
    if (s.vat == 0) continue;
    out.push_back({keys.at(s.rate_key).first, Decimal::from_scaled(s.vat, 2)});
  }
  return out;
}
}  // namespace

void post_supplier_payments(Run& run) {
  struct Row {
    std::string id, invoice_id, paid_at, amount, method, cui, issue_date, total, currency, number;
    std::optional<Decimal> pay_rate, inv_rate;
    bool advance;
  };
  // Each is posted as it is read, while the writer takes the notes before it.
  const auto post = [&](const Row& r) {
    const std::string label = "plata furnizor " + r.id;
    const std::string date = doc_date(r.paid_at, label);
    const Decimal amount = doc_money(r.amount, label);
    const bool foreign = !is_lei(r.currency);
    const GlGeneratorValued v =
        value_payment(run, kEarlierReceivedPayments, "RECEIVED", r.invoice_id, r.id, r.paid_at,
                      amount, r.currency, r.inv_rate, r.pay_rate, r.total, label, [&] {
                        return received_note_total(received_lines(run, r.invoice_id, r.currency,
                                                                  r.inv_rate, r.issue_date, label));
                      });
    const Decimal diff = v.cash - v.booked;
    std::vector<VatShare> shares;
    if (!r.advance && run.vat_payer_on(r.issue_date) &&
        (run.company_cash_vat_on(r.issue_date) || run.partner_applies_cash_vat(r.cui))) {
      shares = received_vat_shares(run, r.invoice_id, r.id, r.paid_at, r.currency, r.inv_rate,
                                   v.at_invoice_rate, label);
    }
    const Treasury t = treasury(r.method, foreign);
    const std::string partner = util::format_saft_partner_id(r.invoice_id, r.cui);
    GlBuiltNote note;
    note.header = gl_generator_header(run, t.journal, "PAYMENT", r.id, date, "RECEIVED_PAYMENT",
                                      r.id, "Plată furnizor factură " + r.number);
    note.header.supplier_id = partner;
    std::int64_t n = 0;
    GlLine payable = gl_line(++n, "401", v.booked, 0);
    payable.partner_cui = r.cui;
    payable.supplier_id = partner;
    if (foreign && r.inv_rate) {
      payable.currency_code = r.currency;
      payable.amount_fx_foreign = amount;
    }
    note.lines.push_back(std::move(payable));
    GlLine money = gl_line(++n, t.account, 0, v.cash);
    if (foreign) {
      money.currency_code = r.currency;
      money.amount_fx_foreign = amount;
      if (r.inv_rate && r.pay_rate) money.exchange_rate = r.pay_rate;
    }
    note.lines.push_back(std::move(money));
    // Paying more lei than the payable was carried at is a loss.
    if (!diff.is_zero()) {
      if (diff.is_negative())
        note.lines.push_back(gl_line(++n, "765", 0, diff.abs()));
      else
        note.lines.push_back(gl_line(++n, "665", diff, 0));
    }
    for (const auto& s : shares) {
      const std::string code = util::map_saft_tax_code("S", s.rate, true);
      auto [dd, dc] = debit_side(s.vat);
      GlLine deductible = taxed(++n, "4426", dd, dc, code, s.rate);
      deductible.tax_amount = fixed2(s.vat);
      note.lines.push_back(std::move(deductible));
      auto [cd, cc] = credit_side(s.vat);
      note.lines.push_back(taxed(++n, "4428", cd, cc, code, s.rate));
    }
    gl_generator_post(run, std::move(note));
  };
  auto st = run.read().prepare(kGlGeneratorReceivedPayments);
  st.bind(1, run.company).bind(2, run.from).bind(3, run.to);
  while (st.step()) {
    Row r;
    r.id = st.text(0);
    r.invoice_id = st.text(1);
    r.paid_at = st.text(2);
    r.amount = st.text(3);
    r.method = st.is_null(4) ? "transfer" : st.text(4);
    r.pay_rate = usable_rate(st, 5);
    r.cui = st.text(6);
    r.issue_date = st.text(7);
    r.inv_rate = usable_rate(st, 8);
    r.total = st.text(9);
    r.advance = !st.is_null(10) && st.int64(10) != 0;
    r.currency = st.text(11);
    r.number = st.text(12);
    post(r);
  }
}
}  // namespace tovanel::db::generator_detail

namespace tovanel::db {

util::Decimal month_end_fx_rate(Connection& conn, std::string_view company_id,
                                std::string_view invoice_id, std::string_view invoice_kind,
                                std::string_view month, const util::Decimal& fallback) {
  using namespace generator_detail;
  auto st = conn.cached(kMonthEndRate);
  st.bind(1, company_id).bind(2, invoice_id).bind(3, invoice_kind).bind(4, month);
  if (!st.step()) return fallback;
  const std::string text = st.text(0);
  if (auto d = Decimal::parse_with_exponent(util::trim(text))) return *d;
  throw AppError::validation(fmt::format(fmt::runtime(kBadFxRate), text, invoice_id));
}

}  // namespace tovanel::db
