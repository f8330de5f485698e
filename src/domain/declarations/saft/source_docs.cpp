// SourceDocuments: issued invoices, received invoices and the year's asset transactions.

#include <algorithm>
#include <functional>
#include <unordered_set>

#include <fmt/format.h>

#include "db/declarations/saft_rows.hpp"
#include "db/gl/amounts.hpp"
#include "db/gl/self_assessment.hpp"
#include "domain/declarations/saft/sections.hpp"
#include "error/app_error.hpp"
#include "util/saft_codes.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kSourceDocsNoNumber = "Factura {} nu are serie sau număr.";

std::string sales_label(const db::SaftSalesRow& r) {
  return r.full_number_known ? "factura " + r.full_number : "factura " + r.id;
}

std::string source_docs_revenue_account(std::string_view kind) {
  const std::string k = util::trim(kind);
  if (k == "product") return "701";
  if (k == "service") return "704";
  if (k == "reduction") return "709";
  if (k == "fixed_asset") return "7583";
  return "707";
}

// What one line states, its figures as the file writes them; its texts are the caller's,
// alive while it is written.
struct LineTexts {
  std::int64_t number = 1;
  std::string_view account, quantity, unit_price, amount, date, description, percentage, tax_code,
      tax_base, tax_amount, indicator;
  // The line's net and VAT in the document's currency, for a foreign one.
  const std::optional<ForeignAmount>& foreign_amount;
  const std::optional<ForeignAmount>& foreign_tax;
};

void source_docs_write_texts(SaftWriter& w, const LineTexts& l) {
  w.start("InvoiceLine");
  w.text("LineNumber", std::to_string(l.number), 18);
  w.text("AccountID", l.account, 70);
  w.text("Quantity", l.quantity);
  w.text("UnitPrice", l.unit_price);
  w.text("TaxPointDate", l.date);
  w.text("Description", l.description, 256);
  w.amount_text("InvoiceLineAmount", l.amount, l.foreign_amount);
  w.text("DebitCreditIndicator", l.indicator);
  w.tax_information_text("300", l.tax_code, l.percentage, l.tax_base, l.tax_amount, l.foreign_tax);
  w.end("InvoiceLine");
}

// The same line of values; its texts are the caller's, alive while it is written.
struct InvoiceLine {
  std::int64_t number = 1;
  std::string_view account;
  Decimal quantity, unit_price, amount;
  std::string_view date, description;
  Decimal percentage;
  std::string_view tax_code;
  Decimal tax_base, tax_amount;
  std::string_view indicator;
  std::optional<ForeignAmount> foreign_amount, foreign_tax;
};

void source_docs_write_line(SaftWriter& w, const InvoiceLine& l) {
  const std::string quantity = fixed_text(l.quantity, 6), unit_price = money_text(l.unit_price),
                    amount = money_text(l.amount), percentage = money_text(l.percentage),
                    base = money_text(l.tax_base), tax = money_text(l.tax_amount);
  source_docs_write_texts(
      w, {l.number, l.account, quantity, unit_price, amount, l.date, l.description, percentage,
          l.tax_code, base, tax, l.indicator, l.foreign_amount, l.foreign_tax});
}

// A stored number in the form fixed_text writes with `places` places but for trailing zeros
// (an optional minus, no leading zero, at most `places` places, not a negative zero), into
// `out` with those zeros; false for any other text, which must be read as a value.
bool padded_plain(std::string_view text, std::size_t places, std::string& out) {
  const auto digits_from = [&](std::size_t i) {
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i;
  };
  const std::size_t whole = !text.empty() && text[0] == '-' ? 1 : 0;
  const std::size_t point = digits_from(whole);
  if (point == whole || point - whole > 15 || (text[whole] == '0' && point - whole > 1))
    return false;
  std::size_t decimals = 0;
  if (point < text.size()) {
    if (text[point] != '.' || digits_from(point + 1) != text.size()) return false;
    decimals = text.size() - point - 1;
    if (decimals == 0 || decimals > places) return false;
  }
  if (whole == 1 && text.find_first_not_of("0.", 1) == std::string_view::npos) return false;
  out.assign(text);
  if (decimals == 0) out.push_back('.');
  out.append(places - decimals, '0');
  return true;
}

void write_billing_address(SaftWriter& w, const std::string& city, const std::string& country) {
  w.start("BillingAddress");
  w.text("City", city.empty() ? "N/A" : city, 35);
  w.text("Country", country);
  w.text("AddressType", "BillingAddress");
  w.end("BillingAddress");
}

void write_totals(SaftWriter& w, const Decimal& net, const Decimal& gross) {
  w.start("InvoiceDocumentTotals");
  w.text("NetTotal", money_text(net));
  w.text("GrossTotal", money_text(gross));
  w.end("InvoiceDocumentTotals");
}

std::string source_docs_country2(std::string_view country) {
  if (util::count_code_points(country) < 2) return "RO";
  return util::truncate_code_points(country, 2);
}

}  // namespace

namespace {

// A sale coded AE to a business of another member state carries the K code, as its note.
std::string sales_tax_code(const db::SaftSalesRow& r, const Decimal& rate) {
  return util::map_saft_tax_code(db::supplied_category(r.vat_category, r.contact_cui, ""), rate,
                                 false);
}

std::string purchase_number(const db::SaftPurchaseRow& r) {
  const bool series = r.series.has_value(), number = r.number.has_value();
  if (!series) return number && !r.number->empty() ? *r.number : r.id;
  if (!number) return r.series->empty() ? r.id : *r.series;
  if (r.series->empty() || r.number->empty()) return r.id;
  // A document's ID is stored whole as its number, the series being its letters in front.
  if (util::ascii_upper(*r.number).rfind(util::ascii_upper(*r.series), 0) == 0) return *r.number;
  return *r.series + "-" + *r.number;
}

// The supplier's country: its contact's, else the prefix of a foreign VAT code (Greece's
// EL is GR), else Romania.
std::string purchase_country(const db::SaftPurchaseRow& r) {
  if (util::count_code_points(r.supplier_country) >= 2)
    return util::ascii_upper(util::truncate_code_points(r.supplier_country, 2));
  const std::string code = util::ascii_upper(util::trim(r.issuer_cui));
  const auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (code.size() > 2 && letter(code[0]) && letter(code[1])) {
    const std::string prefix = code.substr(0, 2);
    return prefix == "EL" ? "GR" : prefix;
  }
  return "RO";
}

// A stored amount of a foreign-currency document as the file states it beside the lei;
// none for a lei document.
std::optional<ForeignAmount> foreign_of(const std::string& text, const std::string& currency,
                                        const std::optional<Decimal>& rate,
                                        const std::string& label) {
  if (db::is_lei(currency)) return std::nullopt;
  return ForeignAmount{currency, money_of(text, label), rate};
}

// What an issued invoice's line is called: its description, else its name.
std::string_view line_text(const db::SaftSalesRow& r) {
  return r.description && !r.description->empty() ? std::string_view(*r.description)
                                                  : std::string_view(r.name);
}

// What the issued invoices section differs in from the received one.
struct SalesSection {
  using Row = db::SaftSalesRow;
  static constexpr std::string_view kName = "SalesInvoices";
  static constexpr std::string_view kAccount = "4111";

  // The invoices alone, for the refusal the header's count would give first.
  static void each_invoice(const SectionScope& s, const std::function<void(const Row&)>& row) {
    db::for_each_saft_sales_invoice(s.conn, s.company_id, s.first, s.last, row);
  }
  static void each_row(const SectionScope& s, const std::function<void(const Row&)>& row) {
    db::for_each_saft_sales_row(s.conn, s.company_id, s.first, s.last, row, s.partners);
  }
  static void check(const Row& r) {
    if (!r.full_number_known)
      throw AppError::database(fmt::format(fmt::runtime(kSourceDocsNoNumber), r.id));
  }
  static std::string label(const Row& r) { return sales_label(r); }
  static const std::string& debit_text(const Row& r) { return r.total_amount; }
  static const std::string& credit_text(const Row& r) { return r.net_amount; }
  static std::string number(const Row& r) { return r.full_number; }
  static std::string_view type(const Row& r) { return r.storno ? "381" : "380"; }
  static void write_party(SaftWriter& w, const Row& r) {
    w.start("CustomerInfo");
    w.text("CustomerID", util::format_saft_partner_id(r.contact_id, r.contact_cui), 35);
    write_billing_address(w, r.client_city, source_docs_country2(r.client_country));
    w.end("CustomerInfo");
  }
  // An invoice without lines is stated by one line of its totals.
  template <typename LeiOf>
  static void write_totals_line(SaftWriter& w, const Row& r, const Decimal& net,
                                const std::string& date, const std::string& label,
                                const LeiOf& lei) {
    source_docs_write_line(
        w, {1, "707", Decimal(1), net, net, date, "Servicii", Decimal(),
            util::map_saft_tax_code("S", Decimal(), false), net, lei(r.vat_amount), "C",
            foreign_of(r.net_amount, r.currency, r.rate, label),
            foreign_of(r.vat_amount, r.currency, r.rate, label)});
  }
  template <typename LeiOf>
  static void write_row_line(SaftWriter& w, const Row& r, std::int64_t, const std::string& date,
                             const std::string& label, const LeiOf& lei) {
    const Decimal rate = rate_of(r.vat_rate, label);
    // A lei line whose amounts are stored as they are written, nearly every one, is written
    // from its texts: reading and writing its figures again was a fifth of the section.
    if (db::is_lei(r.currency) && db::plain_bani(r.subtotal_amount) &&
        db::plain_bani(r.unit_price) && db::plain_bani(r.line_vat)) {
      std::string quantity, percentage;
      if (!padded_plain(r.quantity, 6, quantity))
        quantity = fixed_text(money_of(r.quantity, label), 6);
      if (!padded_plain(r.vat_rate, 2, percentage)) percentage = money_text(rate);
      static const std::optional<ForeignAmount> lei_only;
      source_docs_write_texts(
          w, {r.position, source_docs_revenue_account(r.revenue_kind), quantity, r.unit_price,
              r.subtotal_amount, date, line_text(r), percentage, sales_tax_code(r, rate),
              r.subtotal_amount, r.line_vat, "C", lei_only, lei_only});
      return;
    }
    const Decimal quantity = money_of(r.quantity, label);
    const Decimal line_net = lei(r.subtotal_amount);
    const std::string_view text = line_text(r);
    source_docs_write_line(
        w, {r.position, source_docs_revenue_account(r.revenue_kind), quantity, lei(r.unit_price),
            line_net, date, text, rate, sales_tax_code(r, rate), line_net, lei(r.line_vat), "C",
            foreign_of(r.subtotal_amount, r.currency, r.rate, label),
            foreign_of(r.line_vat, r.currency, r.rate, label)});
  }
};

struct PurchaseSection {
  using Row = db::SaftPurchaseRow;
  static constexpr std::string_view kName = "PurchaseInvoices";
  static constexpr std::string_view kAccount = "401";

  static void each_invoice(const SectionScope& s, const std::function<void(const Row&)>& row) {
    db::for_each_saft_purchase_row(s.conn, s.company_id, s.first, s.last, row);
  }
  static void each_row(const SectionScope& s, const std::function<void(const Row&)>& row) {
    db::for_each_saft_purchase_row(s.conn, s.company_id, s.first, s.last, row);
  }
  static void check(const Row&) {}
  static std::string label(const Row& r) { return "factura primită " + purchase_number(r); }
  static const std::string& debit_text(const Row& r) { return r.net_amount; }
  static const std::string& credit_text(const Row& r) { return r.total_amount; }
  static std::string number(const Row& r) { return purchase_number(r); }
  // A received credit note is stored with negative amounts.
  static std::string_view type(const Row& r) {
    return util::Decimal::parse(util::trim(r.total_amount)).value_or(util::Decimal()) <
                   util::Decimal()
               ? "381"
               : "380";
  }
  static void write_party(SaftWriter& w, const Row& r) {
    w.start("SupplierInfo");
    w.text("SupplierID", util::format_saft_partner_id(r.id, r.issuer_cui), 35);
    write_billing_address(w, "", purchase_country(r));
    w.end("SupplierInfo");
  }
  template <typename LeiOf>
  static void write_totals_line(SaftWriter& w, const Row& r, const Decimal& net,
                                const std::string& date, const std::string& label, const LeiOf&) {
    // The stored VAT total is already in lei.
    const Decimal vat = money_of(r.vat_amount, label);
    const Decimal implied = saft_implied_purchase_rate(net, vat);
    source_docs_write_line(w, {1, "607", Decimal(1), net, net, date, "Achiziție", implied,
                               util::map_saft_tax_code("S", implied, true), net, vat, "D",
                               foreign_of(r.net_amount, r.currency, r.rate, label), std::nullopt});
  }
  template <typename LeiOf>
  static void write_row_line(SaftWriter& w, const Row& r, std::int64_t line_number,
                             const std::string& date, const std::string& label, const LeiOf& lei) {
    const Decimal rate = saft_purchase_percentage(rate_of(r.vat_rate, label));
    const Decimal base = lei(r.base_amount);
    source_docs_write_line(
        w, {line_number, "607", Decimal(1), base, base, date, "Achiziție", rate,
            util::map_saft_tax_code(r.vat_category, rate, true), base, lei(r.line_vat), "D",
            foreign_of(r.base_amount, r.currency, r.rate, label),
            foreign_of(r.line_vat, r.currency, r.rate, label)});
  }
};

// An invoice's amount in lei; `label` names the invoice, made only where the amount is not
// plain lei, nearly never.
template <typename Row, typename Label>
Decimal invoice_lei(const std::string& text, const Row& r, const Label& label) {
  if (db::is_lei(r.currency))
    if (const auto bani = db::plain_bani(text)) return Decimal::from_scaled(*bani, 2);
  const std::string name = label();
  return lei_of(money_of(text, name), r.currency, r.rate, name);
}

// What an invoice adds to its section's header; the checks come first, so an invoice the
// file cannot state is refused before any other of its figures. `label` makes the invoice's
// name, which only a refusal states.
template <typename Section, typename Label>
void count_invoice(SaftSectionHead& head, const typename Section::Row& r, const Label& label) {
  Section::check(r);
  if (!db::doc_date_ok(r.issue_date)) db::doc_date(r.issue_date, label());
  ++head.entries;
  head.debit += invoice_lei(Section::debit_text(r), r, label);
  head.credit += invoice_lei(Section::credit_text(r), r, label);
}

// The header of an invoice section from its invoices alone: every invoice is checked before
// any line is, so this names the invoice a refusal must name first.
template <typename Section>
SaftSectionHead check_invoices(const SectionScope& s) {
  using Row = typename Section::Row;
  SaftSectionHead head{Section::kName, 0, {}, {}};
  std::string current;
  bool any = false;
  Section::each_invoice(s, [&](const Row& r) {
    if (any && r.id == current) return;
    any = true;
    current = r.id;
    count_invoice<Section>(head, r, [&] { return Section::label(r); });
  });
  return head;
}

// The entries of one invoice section, each invoice with its lines, rows arriving by
// invoice; `seen` is shown every row once it is written. The answer is the section's
// header, counted on the way.
template <typename Section, typename Seen>
SaftSectionHead write_invoice_body(SaftWriter& w, const SectionScope& s, const Seen& seen) {
  using Row = typename Section::Row;
  SaftSectionHead head{Section::kName, 0, {}, {}};
  std::string current;
  bool open = false;
  std::int64_t line_number = 0;
  Decimal net, gross;
  const auto close = [&] {
    if (!open) return;
    write_totals(w, net, gross);
    w.end("Invoice");
    open = false;
  };
  try {
    // An invoice's label and day, made once for all its rows.
    std::string label, date;
    Section::each_row(s, [&](const Row& r) {
      const bool next = !open || r.id != current;
      if (next) {
        label = Section::label(r);
        date = db::doc_date(r.issue_date, label);
      }
      const auto lei = [&](const std::string& text) {
        return lei_of(money_of(text, label), r.currency, r.rate, label);
      };
      if (next) {
        count_invoice<Section>(head, r, [&] { return label; });
        close();
        open = true;
        current = r.id;
        line_number = 0;
        net = lei(r.net_amount);
        gross = lei(r.total_amount);
        w.start("Invoice");
        w.text("InvoiceNo", Section::number(r), 70);
        Section::write_party(w, r);
        w.text("AccountID", Section::kAccount);
        w.text("InvoiceDate", date);
        w.text("InvoiceType", Section::type(r));
        w.text("SelfBillingIndicator", "0");
        if (!r.has_line) {
          Section::write_totals_line(w, r, net, date, label, lei);
          seen(r);
          return;
        }
      }
      Section::write_row_line(w, r, ++line_number, date, label, lei);
      seen(r);
    });
    close();
  } catch (const AppError&) {
    // A later invoice the header could not count is the refusal to give.
    check_invoices<Section>(s);
    throw;
  }
  return head;
}

}  // namespace

Decimal saft_purchase_percentage(const Decimal& rate) {
  // A rate stored as a fraction (0.19) is a percentage written the other way.
  if (rate > 0 && rate < 1)
    return (rate * Decimal(100)).round_dp(2, util::RoundingMode::HalfAwayFromZero);
  return rate;
}

Decimal saft_implied_purchase_rate(const Decimal& net, const Decimal& vat) {
  if (!(net > 0)) return Decimal();
  return (vat / net * Decimal(100)).round_dp(0, util::RoundingMode::HalfAwayFromZero);
}

SaftSectionHead saft_sales_head(const SectionScope& s) {
  // Counted unsorted, which took a third of the time less: only a refusal needs the file's
  // order, and is looked for again in it.
  SaftSectionHead head{SalesSection::kName, 0, {}, {}};
  try {
    db::for_each_saft_sales_invoice(
        s.conn, s.company_id, s.first, s.last,
        [&](const SalesSection::Row& r) {
          count_invoice<SalesSection>(head, r, [&] { return SalesSection::label(r); });
        },
        false);
  } catch (const AppError&) {
    check_invoices<SalesSection>(s);
    throw;
  }
  return head;
}

SaftSectionHead saft_purchase_head(const SectionScope& s) {
  return check_invoices<PurchaseSection>(s);
}

void saft_sales_tax_codes(const SectionScope& s, SaftUsedTaxCodes& used) {
  db::for_each_saft_sales_tax_pair(
      s.conn, s.company_id, s.first, s.last,
      [&](bool has_line, std::string_view category, std::string_view rate) {
        if (has_line)
          used.sales.emplace(category, rate);
        else
          used.sales_without_lines = true;
      });
}

void write_saft_sales_entries(SaftWriter& w, const SectionScope& s) {
  write_invoice_body<SalesSection>(w, s, [](const db::SaftSalesRow&) {});
}

void write_saft_purchase_entries(SaftWriter& w, const SectionScope& s) {
  write_invoice_body<PurchaseSection>(w, s, [](const db::SaftPurchaseRow&) {});
}

namespace {

std::string asset_type(const std::string& stored) {
  const std::string t = util::trim(stored);
  for (std::string_view w : {"10", "achizitie", "achizitii", "acquisition"})
    if (t == w) return "10";
  for (std::string_view w : {"20", "sale", "vanzare", "vânzare"})
    if (t == w) return "20";
  for (std::string_view w : {"30", "depreciation", "amortizare", "amortissement"})
    if (t == w) return "30";
  if (t == "40" || t == "transfer") return "40";
  if (t == "50" || t == "scrap" || t == "casare") return "50";
  for (std::string_view w : {"60", "70", "80", "90", "100", "110", "120"})
    if (t == w) return t;
  return "130";
}

struct AssetEntry {
  std::string id, asset_id, type, date, description, transaction_id;
  Decimal acq_cost, book_value, amount;
};

std::string asset_movement_label(const db::SaftAssetMovement& m) {
  return "mijlocul fix " + (m.asset_code.empty() ? m.asset_id : m.asset_code);
}

}  // namespace

void write_saft_asset_transactions(SaftWriter& w, const SectionScope& s) {
  std::vector<AssetEntry> entries;
  std::unordered_set<std::string> seen;
  std::vector<db::SaftAssetMovement> disposals;
  db::for_each_saft_asset_movement(s.conn, s.company_id, s.first, s.last, [&](const auto& m) {
    const std::string label = asset_movement_label(m);
    const auto amount = [&](const std::string& text) { return money_of(text, label); };
    if (m.kind == "explicit") {
      seen.insert(m.code);
      entries.push_back({m.code, m.asset_id, asset_type(m.type), m.date, m.description,
                         m.transaction_id.empty() ? m.code : m.transaction_id, amount(m.acq_cost),
                         amount(m.book_value), amount(m.amount)});
      return;
    }
    if (m.kind == "disposal") {
      disposals.push_back(m);  // its depreciation is read once the movements are read
      return;
    }
    std::string id;
    AssetEntry e{"",
                 m.asset_id,
                 "",
                 m.date,
                 "",
                 "",
                 amount(m.acq_cost),
                 amount(m.book_value),
                 amount(m.amount)};
    if (m.kind == "acquisition") {
      id = "ACQ-" + m.asset_code;
      e.type = "10";
      e.description = "Achiziție " + m.asset_code;
    } else if (m.kind == "revaluation") {
      id = "REVAL-" + m.asset_code + "-" + m.date.substr(0, 7);
      e.type = e.book_value.is_negative() ? "60" : "70";
      e.description = "Reevaluare " + m.asset_code;
    } else {
      id = "AMORT-" + m.asset_code + "-" + m.date;
      e.type = "30";
      e.description = "Amortizare " + m.asset_code + " " + m.date;
      e.date = m.date + "-01";
    }
    if (!seen.insert(id).second) return;
    e.id = id;
    e.transaction_id = m.kind == "revaluation" && !m.transaction_id.empty() ? m.transaction_id : id;
    entries.push_back(std::move(e));
  });
  for (const auto& m : disposals) {
    const std::string id = "DISP-" + m.asset_code;
    if (!seen.insert(id).second) continue;
    const std::string label = asset_movement_label(m);
    const Decimal cost = money_of(m.acq_cost, label);
    Decimal accumulated;
    for (const auto& t :
         db::saft_depreciation_amounts(s.conn, s.company_id, m.asset_id, "", m.date.substr(0, 7)))
      accumulated += money_of(t, label);
    accumulated = std::min(accumulated, cost);
    Decimal net = cost - accumulated;
    if (net.is_negative()) net = Decimal();
    entries.push_back(
        {id, m.asset_id, "50", m.date, "Casare " + m.asset_code, id, cost, -net, -net});
  }
  std::stable_sort(entries.begin(), entries.end(), [](const AssetEntry& a, const AssetEntry& b) {
    const std::string da = a.date.substr(0, 10), db_ = b.date.substr(0, 10);
    if (da != db_) return da < db_;
    return a.id < b.id;
  });
  w.start("AssetTransactions");
  w.text("NumberOfAssetTransactions", std::to_string(entries.size()));
  for (const auto& e : entries) {
    w.start("AssetTransaction");
    w.text("AssetTransactionID", e.id, 35);
    w.text("AssetID", e.asset_id, 35);
    w.text("AssetTransactionType", e.type);
    if (!e.description.empty()) w.text("Description", e.description, 256);
    w.text("AssetTransactionDate", e.date.substr(0, 10));
    w.text("TransactionID", e.transaction_id, 70);
    w.start("AssetTransactionValuations");
    w.start("AssetTransactionValuation");
    w.text("AssetValuationType", "CONTABILA");
    w.text("AcquisitionAndProductionCostsOnTransaction", money_text(e.acq_cost));
    w.text("BookValueOnTransaction", money_text(e.book_value));
    w.text("AssetTransactionAmount", money_text(e.amount));
    w.end("AssetTransactionValuation");
    w.end("AssetTransactionValuations");
    w.end("AssetTransaction");
  }
  w.end("AssetTransactions");
}

}  // namespace tovanel::domain
