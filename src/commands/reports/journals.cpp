#include "commands/reports/journals.hpp"

#include <array>
#include <string>
#include <vector>

#include "commands/reports/report_dates.hpp"
#include "db/reports/reports.hpp"
#include "error/app_error.hpp"
#include "state/app_state.hpp"
#include "util/csv.hpp"
#include "util/decimal.hpp"
#include "util/export_path.hpp"
#include "util/json_record.hpp"
#include "util/private_file.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kJournalsBom = "\xEF\xBB\xBF";
constexpr std::string_view kJournalsCrLf = "\r\n";
constexpr std::array<std::string_view, 9> kSalesHeaders = {
    "Numar", "Data", "Client", "CUI", "Net", "TVA", "Total", "Moneda", "Status"};
constexpr std::string_view kPurchaseComment =
    "# JURNAL CUMPARARI — art.321 CF, pct.101 norme. Defalcare TVA din "
    "received_invoice_vat_lines (XML UBL parsat). Facturile fara defalcare apar in coloanele "
    "Nealocat. Suma TVA Deductibila totala = rulaj D 4426 = deductibil D300 perioada.";
constexpr std::array<std::string_view, 22> kPurchaseHeaders = {"Furnizor",
                                                               "CUI",
                                                               "Serie",
                                                               "Numar",
                                                               "Data",
                                                               "Valoare Totala",
                                                               "Baza@21%",
                                                               "TVA@21%",
                                                               "Baza@11%",
                                                               "TVA@11%",
                                                               "Baza@9%",
                                                               "TVA@9%",
                                                               "Baza@19%(ist)",
                                                               "TVA@19%(ist)",
                                                               "TaxInv.Baza(art.331)",
                                                               "TaxInv.TVA(art.331)",
                                                               "AIC.Baza(art.320)",
                                                               "AIC.TVA(art.320)",
                                                               "Nealocat.Baza",
                                                               "Nealocat.TVA",
                                                               "Moneda",
                                                               "TVA Deductibila Total"};
constexpr std::string_view kTotalLine = "TOTAL PERIOADA";

struct JournalArgs {
  std::string company_id;
  std::string date_from;
  std::string date_to;
  std::string dest_path;
};
TOVANEL_JSON_RECORD(JournalArgs, company_id, date_from, date_to, dest_path)

struct Period {
  std::string from;
  std::string to;
  std::filesystem::path dest;
};

Period check_journal_args(const JournalArgs& a) {
  Period p;
  p.from = checked_report_date(a.date_from, kDateFromLabel);
  p.to = checked_report_date(a.date_to, kDateToLabel);
  p.dest = util::validate_export_path(a.dest_path);
  return p;
}

template <std::size_t N>
std::string header_line(const std::array<std::string_view, N>& headers) {
  std::string line;
  for (std::size_t i = 0; i < N; ++i) {
    if (i) line += ',';
    line += util::csv_quote_cell(headers[i]);
  }
  return line;
}

// The rows go into the file's text as they are read: a year's journal kept whole as rows
// first cost more than the reading and the writing together. The text has room for a large
// year from the start (pages it leaves untouched cost nothing), so it is not copied over
// and over as it grows.
constexpr std::size_t kSalesJournalRoom = 16u << 20;

std::string export_sales_journal(const AppState& state, const JournalArgs& a) {
  const Period p = check_journal_args(a);
  std::string out;
  out.reserve(kSalesJournalRoom);
  out += kJournalsBom;
  out += header_line(kSalesHeaders);
  db::each_sales_journal_row(state.pool(), a.company_id, p.from, p.to,
                             [&](const db::SalesJournalRow& r) {
                               out += kJournalsCrLf;
                               out += util::csv_quote_cell(r.full_number);
                               out += ',';
                               out += util::csv_quote_cell(r.issue_date);
                               out += ',';
                               out += util::csv_quote_cell(r.client_name);
                               out += ',';
                               out += util::csv_quote_cell(r.client_cui);
                               out += ',';
                               out += util::csv_amount_cell(r.subtotal_amount);
                               out += ',';
                               out += util::csv_amount_cell(r.vat_amount);
                               out += ',';
                               out += util::csv_amount_cell(r.total_amount);
                               out += ',';
                               out += util::csv_quote_cell(r.currency);
                               out += ',';
                               out += util::csv_quote_cell(r.status);
                             });
  util::write_private(p.dest, out);
  return a.dest_path;
}

// The fourteen amounts in column order: four rates, reverse charge, intra-community
// acquisitions, unallocated; base then VAT.
using VatBreakdown = std::array<Decimal, 14>;
enum JournalsPair {
  k21 = 0,
  k11 = 2,
  k9 = 4,
  k19 = 6,
  kReverse = 8,
  kIntraEu = 10,
  kUnallocated = 12
};

JournalsPair pair_of(const db::PurchaseVatLine& line) {
  if (line.vat_category == "K") return kIntraEu;
  if (line.vat_category == "AE") return kReverse;
  if (line.rate == Decimal(21)) return k21;
  if (line.rate == Decimal(11)) return k11;
  if (line.rate == Decimal(9)) return k9;
  if (line.rate == Decimal(19)) return k19;
  return kUnallocated;
}

Decimal deductible_vat_total(const VatBreakdown& b) {
  Decimal sum;
  for (std::size_t i = 1; i < b.size(); i += 2) sum += b[i];
  return sum;
}

std::string journals_amount_text(const Decimal& v) {
  return util::escape_csv_field(v.to_string_fixed(2, RoundingMode::HalfAwayFromZero));
}

Decimal parse_trimmed(const std::string& text) {
  return Decimal::parse(util::trim(text)).value_or(Decimal());
}

std::string document_name(const db::PurchaseJournalRow& r) {
  if (!r.number.empty()) return r.issuer_name + " " + r.number;
  return r.issuer_name + " din " + r.issue_date;
}

std::string write_purchase_journal_csv(const db::PurchaseJournal& journal,
                                       const std::filesystem::path& dest) {
  std::string out(kJournalsBom);
  out += kPurchaseComment;
  out += kJournalsCrLf;
  out += header_line(kPurchaseHeaders);
  Decimal total_sum;
  VatBreakdown sums{};
  for (const auto& r : journal.invoices) {
    // Lei at the document's stored rate; the VAT total of a received invoice is lei already.
    const auto rate = db::usable_exchange_rate(r.exchange_rate);
    const std::string name = document_name(r);
    auto lei = [&](const Decimal& amount) {
      return db::amount_in_lei(amount, r.currency, rate, name);
    };
    const Decimal total = lei(parse_trimmed(r.total_amount));
    total_sum += total;
    VatBreakdown b{};
    const auto found = journal.lines.find(r.id);
    if (found != journal.lines.end()) {
      for (const auto& line : found->second) {
        const JournalsPair p = pair_of(line);
        b[p] += lei(line.base);
        b[p + 1] += lei(line.vat);
      }
    } else {
      const Decimal net = parse_trimmed(r.net_amount);
      const Decimal vat = parse_trimmed(r.vat_amount);
      if (!net.is_zero() || !vat.is_zero()) {
        b[kUnallocated] = lei(net);
        b[kUnallocated + 1] = vat;
      } else {
        b[kUnallocated] = total;
      }
    }
    for (std::size_t i = 0; i < b.size(); ++i) sums[i] += b[i];
    out += kJournalsCrLf;
    out += util::csv_quote_cell(r.issuer_name) + ',' + util::csv_quote_cell(r.issuer_cui) + ',' +
           util::csv_quote_cell(r.series) + ',' + util::csv_quote_cell(r.number) + ',' +
           util::csv_quote_cell(r.issue_date) + ',' + journals_amount_text(total);
    for (const auto& v : b) out += ',' + journals_amount_text(v);
    out += ',' + util::csv_quote_cell(r.currency) + ',' +
           journals_amount_text(deductible_vat_total(b));
  }
  out += kJournalsCrLf;
  out += util::csv_quote_cell(kTotalLine) + ",,,,," + journals_amount_text(total_sum);
  for (const auto& v : sums) out += ',' + journals_amount_text(v);
  out += ",," + journals_amount_text(deductible_vat_total(sums));
  util::write_private(dest, out);
  return dest.string();
}

std::string export_purchase_journal(const AppState& state, const JournalArgs& a) {
  const Period p = check_journal_args(a);
  const auto journal = db::read_purchase_journal(state.pool(), a.company_id, p.from, p.to);
  write_purchase_journal_csv(journal, p.dest);
  return a.dest_path;
}

}  // namespace

void register_journal_commands(CommandRegistry& registry) {
  registry.add("export_sales_journal", export_sales_journal);
  registry.add("export_purchase_journal", export_purchase_journal);
}

}  // namespace tovanel
