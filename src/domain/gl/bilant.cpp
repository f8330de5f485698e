#include "domain/gl/bilant.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/companies/companies.hpp"
#include "db/gl/balance_sheet.hpp"
#include "db/gl/closing.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/text.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kDeclBilantTarget = "zelvoran_desktop_lib::anaf_decl::bilant_xml";
constexpr std::string_view kDeclBilantBadCaen =
    "Cod CAEN invalid — introduceți 4 cifre (ex. 6201).";
constexpr std::string_view kTaxNotPosted =
    "Impozitul pe {} al anului {} nu este înregistrat în contabilitate (estimat: {} lei): "
    "bilanțul și contul de profit și pierdere arată rezultatul fără el.";
constexpr std::string_view kTaxNotPostedHint =
    "Înregistrați impozitul anului (691/698) înainte de depunere, apoi generați din nou "
    "situațiile.";
constexpr std::string_view kBadCounty =
    "Cod județ invalid: '{}'. Folosiți codul auto din 2 litere (ex. CJ, B, IF, TM).";
constexpr std::string_view kRowOutOfRange =
    "Rândul {} al bilanțului ({} lei) nu încape în declarație — verificați soldurile din "
    "balanță.";
constexpr std::string_view kNoEquityTotal =
    "bilanț: total capitaluri proprii lipsește din F10 — totalPlata_A=0";

// The two columns of a row: the position at the start (opening) and at the end (closing).
struct DeclBilantPair {
  Decimal opening, closing;
  DeclBilantPair operator+(const DeclBilantPair& o) const {
    return {opening + o.opening, closing + o.closing};
  }
  DeclBilantPair operator-() const { return {-opening, -closing}; }
};

Decimal decl_bilant_max0(const Decimal& v) { return v.is_negative() ? Decimal() : v; }
DeclBilantPair decl_bilant_max0(const DeclBilantPair& p) {
  return {decl_bilant_max0(p.opening), decl_bilant_max0(p.closing)};
}

// A code test: a prefix, or with a leading "=" the whole code.
bool passes(std::string_view code, std::string_view test) {
  if (test.starts_with('=')) return code == test.substr(1);
  return code.starts_with(test);
}

bool passes_any(std::string_view code, std::initializer_list<std::string_view> tests) {
  for (const auto t : tests)
    if (passes(code, t)) return true;
  return false;
}

DeclBilantPair line_net(const db::TrialBalanceRow& l) {
  return {amount_value(l.opening_debit) - amount_value(l.opening_credit),
          amount_value(l.closing_debit) - amount_value(l.closing_credit)};
}

template <class Test>
DeclBilantPair sum_where(const TrialBalanceLines& lines, Test test) {
  DeclBilantPair p;
  for (const auto& l : lines)
    if (test(std::string_view(l.account_code))) p = p + line_net(l);
  return p;
}

// N(tests): debit minus credit of the lines passing any of the tests.
DeclBilantPair net(const TrialBalanceLines& lines, std::initializer_list<std::string_view> tests) {
  return sum_where(lines, [&](std::string_view code) { return passes_any(code, tests); });
}

void put(BilantRowMap& map, std::string_view row, const DeclBilantPair& p) {
  const std::string k1 = fmt::format("F10_{}1", row);
  const std::string k2 = fmt::format("F10_{}2", row);
  map[k1] = row_value(p.opening, k1);
  map[k2] = row_value(p.closing, k2);
}

// Nd (debit side) or Nc (credit side) of the receivable and payable accounts, per line and
// per column.
DeclBilantPair settlement_side(const TrialBalanceLines& lines, bool debit) {
  DeclBilantPair p;
  for (const auto& l : lines) {
    if (!is_receivable_or_payable_account(l.account_code)) continue;
    DeclBilantPair n = line_net(l);
    if (!debit) n = -n;
    p.opening += decl_bilant_max0(n.opening);
    p.closing += decl_bilant_max0(n.closing);
  }
  return p;
}

// The result of the year: the credit balance of 121 and of the unclosed classes 6 and 7.
DeclBilantPair year_result(const TrialBalanceLines& lines) {
  const DeclBilantPair a = net(lines, {"=121"});
  const DeclBilantPair b = net(lines, {"6", "7"});
  return -a + -b;
}

// A row of the full form summed from other rows' values: terms with a leading "-" are
// subtracted.
void put_total(BilantRowMap& map, char column, std::string_view row,
               std::initializer_list<std::string_view> terms) {
  std::int64_t total = 0;
  const std::string key = fmt::format("F10_{}{}", row, column);
  for (auto t : terms) {
    const bool minus = t.starts_with('-');
    if (minus) t.remove_prefix(1);
    const std::int64_t v = lookup_bilant_row(map, t, column);
    const bool overflow =
        minus ? __builtin_sub_overflow(total, v, &total) : __builtin_add_overflow(total, v, &total);
    if (overflow) throw AppError::other(fmt::format(kRowOutOfRange, key, "?"));
  }
  map[key] = total;
}

// Group A of the full form's row 034: the other receivables of class 4 and 5187.
bool other_receivable(std::string_view code) {
  static constexpr std::array<std::string_view, 32> kExcluded = {
      "401", "403", "404", "405", "408", "409", "419", "421", "423", "424", "426",
      "427", "428", "431", "437", "438", "440", "441", "442", "444", "446", "447",
      "448", "455", "457", "458", "462", "466", "467", "472", "475", "478"};
  if (code.starts_with("5187")) return true;
  if (!code.starts_with('4')) return false;
  for (const auto e : kExcluded)
    if (code.starts_with(e)) return false;
  return true;
}

struct Turnover {
  Decimal debit, credit;
};

template <class Test>
Turnover sum_turnover_where(const TrialBalanceLines& lines, Test test) {
  Turnover t;
  for (const auto& l : lines) {
    if (!test(std::string_view(l.account_code))) continue;
    t.debit += amount_value(l.period_debit);
    t.credit += amount_value(l.period_credit);
  }
  return t;
}

Turnover turnover(const TrialBalanceLines& lines, std::initializer_list<std::string_view> tests) {
  return sum_turnover_where(lines, [&](std::string_view code) { return passes_any(code, tests); });
}

bool is_stock_expense_account(std::string_view code) {
  return code.starts_with("60") && !code.starts_with("609");
}

struct CountyCode {
  std::string_view code;
  std::uint8_t number;
};

constexpr std::array<CountyCode, 42> kDeclBilantCounties = {{
    {"AB", 1},  {"AR", 2},  {"AG", 3},  {"BC", 4},  {"BH", 5},  {"BN", 6},  {"BT", 7},
    {"BV", 8},  {"BR", 9},  {"BZ", 10}, {"CS", 11}, {"CJ", 12}, {"CT", 13}, {"CV", 14},
    {"DB", 15}, {"DJ", 16}, {"GL", 17}, {"GJ", 18}, {"HR", 19}, {"HD", 20}, {"IL", 21},
    {"IS", 22}, {"IF", 23}, {"MM", 24}, {"MH", 25}, {"MS", 26}, {"NT", 27}, {"OT", 28},
    {"PH", 29}, {"SM", 30}, {"SJ", 31}, {"SB", 32}, {"SV", 33}, {"TR", 34}, {"TM", 35},
    {"TL", 36}, {"VS", 37}, {"VL", 38}, {"VN", 39}, {"CL", 41}, {"GR", 42}, {"B", 40},
}};

bool is_form_code(const std::optional<std::string>& text) {
  return text && (*text == "UU" || *text == "BS" || *text == "BL");
}

// A figure of the profit and loss; text that is no number counts 0.
Decimal figure(const std::optional<db::ProfitAndLoss>& pnl, std::string db::ProfitAndLoss::*field) {
  return pnl ? amount_value((*pnl).*field) : Decimal();
}

// The year's income tax as the books hold it (691, 698): the balance sheet reads the
// booked result, so the profit and loss states the same one; an estimate is no figure.
Decimal booked_tax(const std::optional<db::ProfitAndLoss>& pnl) {
  if (!pnl || pnl->income_tax_estimated) return Decimal();
  return amount_value(pnl->income_tax);
}

std::string attr(std::string_view name, std::string_view value) {
  return fmt::format(" {}=\"{}\"", name, value);
}

}  // namespace

Decimal amount_value(std::string_view text) {
  return Decimal::parse_with_exponent(text).value_or(Decimal());
}

std::int64_t row_value(const Decimal& sum, std::string_view key) {
  const Decimal rounded = sum.round_dp(0, RoundingMode::HalfAwayFromZero);
  const auto v = rounded.to_int64();
  if (!v) throw AppError::other(fmt::format(kRowOutOfRange, key, rounded.to_string()));
  return *v;
}

bool is_receivable_or_payable_account(std::string_view code) {
  if (code.starts_with("518") || code.starts_with("519")) return true;
  if (!code.starts_with('4')) return false;
  if (code == "471" || code == "472" || code == "475") return false;
  if (code.size() > 3 &&
      (code.starts_with("475") || code.starts_with("4093") || code.starts_with("4094")))
    return false;
  return true;
}

BilantRowMap compute_bilant_short_rows(const TrialBalanceLines& lines) {
  BilantRowMap m;
  const DeclBilantPair r001 = net(lines, {"20", "280", "290", "=4094"});
  const DeclBilantPair r002 = net(lines, {"21", "23", "281", "291"});
  const DeclBilantPair r003 = net(lines, {"26", "296"});
  put(m, "001", r001);
  put(m, "002", r002);
  put(m, "003", r003);
  put(m, "004", r001 + r002 + r003);
  const DeclBilantPair r005 = net(lines, {"3"});
  const DeclBilantPair r006 = settlement_side(lines, true);
  const DeclBilantPair r007 = net(lines, {"50", "59"});
  const DeclBilantPair r008 = net(lines, {"511", "512", "53", "54"});
  put(m, "005", r005);
  put(m, "006", r006);
  put(m, "007", r007);
  put(m, "008", r008);
  put(m, "009", r005 + r006 + r007 + r008);
  put(m, "010", net(lines, {"=471", "476"}));
  put(m, "013", settlement_side(lines, false));
  put(m, "016", -net(lines, {"16"}));
  put(m, "017", -net(lines, {"15"}));
  put(m, "018", -net(lines, {"=472", "475"}));
  const DeclBilantPair r026 = -net(lines, {"101"});
  const DeclBilantPair r032 = -net(lines, {"104", "105", "106"});
  const DeclBilantPair r038 = -net(lines, {"117"});
  const DeclBilantPair r042 = year_result(lines);
  // The profit already distributed (the legal reserve, 129) lowers equity on its own row.
  const DeclBilantPair r043 = net(lines, {"129"});
  put(m, "026", r026);
  put(m, "032", r032);
  put(m, "038", r038);
  put(m, "042", r042);
  put(m, "043", r043);
  put(m, "049", r026 + r032 + r038 + r042 + -r043);
  if (m["F10_0011"] < 0) m["F10_0011"] = 0;
  return m;
}

BilantRowMap compute_bilant_f10_rows(const TrialBalanceLines& lines) {
  BilantRowMap m;
  put(m, "001", net(lines, {"201", "2801"}));
  put(m, "002", net(lines, {"203", "2803", "2903"}));
  put(m, "003", net(lines, {"205", "208", "2805", "2808", "2905", "2908"}));
  put(m, "004", net(lines, {"2071", "2807"}));
  put(m, "005", net(lines, {"206", "2806", "2906"}));
  put(m, "006", net(lines, {"=4094"}));
  put(m, "008", net(lines, {"211", "212", "2811", "2812", "2911", "2912"}));
  put(m, "009", net(lines, {"213", "223", "2813", "2913"}));
  put(m, "010", net(lines, {"214", "224", "2814", "2914"}));

  put(m, "011", net(lines, {"215", "2815", "2915"}));
  put(m, "012", net(lines, {"231", "2931"}));
  put(m, "013", net(lines, {"235", "2935"}));
  put(m, "014", net(lines, {"216", "2816", "2916"}));
  put(m, "015", net(lines, {"217", "227", "2817", "2917"}));
  put(m, "016", net(lines, {"=4093"}));
  put(m, "018", net(lines, {"261", "2961"}));
  put(m, "022", net(lines, {"263", "265", "266", "267", "296"}));
  put(m, "028", net(lines, {"30", "32", "33", "34", "35", "36", "37", "38"}) + net(lines, {"39"}));

  put(m, "029", net(lines, {"=4091"}));
  put(m, "034",
      decl_bilant_max0(sum_where(lines, other_receivable)) +
          decl_bilant_max0(net(lines, {"4424"})));
  put(m, "037", net(lines, {"50", "59"}));
  put(m, "040", net(lines, {"508", "511", "512", "53", "54"}));
  put(m, "043", net(lines, {"=471"}));
  put(m, "048", -net(lines, {"401", "404", "408"}));
  put(m, "049", -net(lines, {"403", "405"}));
  put(m, "046", -net(lines, {"16", "519"}));

  put(m, "052",
      decl_bilant_max0(-net(lines, {"42", "43", "44", "455", "456", "457", "458", "462", "466",
                                    "473", "509", "5186", "5191", "5198"})));
  put(m, "067", -net(lines, {"15"}));
  put(m, "072", -net(lines, {"=472", "475", "478"}));
  put(m, "080", -net(lines, {"1012"}));
  put(m, "081", -net(lines, {"1011"}));
  put(m, "086", -net(lines, {"104"}));
  put(m, "087", -net(lines, {"105"}));
  put(m, "090", -net(lines, {"106"}));
  const DeclBilantPair n117 = net(lines, {"117"});
  put(m, "095", decl_bilant_max0(-n117));
  put(m, "096", decl_bilant_max0(n117));
  // Own shares (109) and losses on equity instruments (149) lower equity, their gains (141)
  // raise it; the profit already distributed (the legal reserve, 129) lowers it too.
  put(m, "092", net(lines, {"109"}));
  put(m, "093", -net(lines, {"141"}));
  put(m, "094", net(lines, {"149"}));
  put(m, "099", net(lines, {"129"}));

  const DeclBilantPair result = year_result(lines);
  m["F10_0971"] = row_value(decl_bilant_max0(result.opening), "F10_0971");
  m["F10_0972"] = row_value(decl_bilant_max0(result.closing), "F10_0972");
  m["F10_0981"] = row_value(decl_bilant_max0(-result.opening), "F10_0981");
  m["F10_0982"] = row_value(decl_bilant_max0(-result.closing), "F10_0982");

  for (const char c : {'1', '2'}) {
    put_total(m, c, "007", {"001", "002", "003", "004", "005", "006"});
    put_total(m, c, "017", {"008", "009", "010", "011", "012", "013", "014", "015", "016"});
    put_total(m, c, "024", {"018", "019", "020", "021", "022", "023"});
    put_total(m, c, "025", {"007", "017", "024"});
    put_total(m, c, "030", {"026", "027", "028", "029"});
    put_total(m, c, "036", {"031", "032", "033", "034", "035"});
    put_total(m, c, "039", {"037", "038"});
    put_total(m, c, "041", {"030", "036", "039", "040"});
    put_total(m, c, "053", {"045", "046", "047", "048", "049", "050", "051", "052"});
    put_total(m, c, "042", {"043", "044"});
    put_total(m, c, "054", {"041", "043", "-053", "-070", "-073", "-076"});
    put_total(m, c, "055", {"025", "054", "044"});
    put_total(m, c, "068", {"065", "066", "067"});
    put_total(m, c, "079", {"069", "072", "075", "078"});
    put_total(m, c, "085", {"080", "081", "082", "083", "084"});
    put_total(m, c, "091", {"088", "089", "090"});
    put_total(
        m, c, "100",
        {"085", "086", "087", "091", "-092", "093", "-094", "095", "-096", "097", "-098", "-099"});
    put_total(m, c, "103", {"101", "102", "100"});
  }

  // Equity (rows 100 and 103) keeps its sign: a loss-making company shows negative equity,
  // as the short forms do.
  static constexpr std::array<std::string_view, 12> kNeverNegative = {
      "080", "081", "082", "083", "084", "085", "088", "089", "090", "091", "095", "097"};
  for (const auto row : kNeverNegative)
    for (const char c : {'1', '2'}) {
      const auto it = m.find(fmt::format("F10_{}{}", row, c));
      if (it != m.end() && it->second < 0) it->second = 0;
    }
  return m;
}

BilantRowMap sum_bilant_rows(const TrialBalanceLines& lines) {
  const Decimal r70 = turnover(lines, {"70"}).credit;
  const Decimal e60 = sum_turnover_where(lines, is_stock_expense_account).debit;
  const Decimal e64 = turnover(lines, {"64"}).debit;
  const Decimal e681 = turnover(lines, {"681"}).debit;
  const Decimal e6x = turnover(lines, {"61", "62", "65"}).debit;
  const Decimal r76 = turnover(lines, {"76"}).credit;
  const Decimal e66 = turnover(lines, {"66"}).debit;
  const Decimal tax = turnover(lines, {"691", "698"}).debit;
  const Decimal opex = e60 + e64 + e681 + e6x;
  const Decimal rev = r70 + r76;
  const Decimal exp = opex + e66;
  const Decimal gross = rev - exp;
  const std::array<std::pair<std::string_view, Decimal>, 14> rows = {{
      {"001", r70},
      {"016", r70},
      {"042", opex},
      {"043", decl_bilant_max0(r70 - opex)},
      {"044", decl_bilant_max0(opex - r70)},
      {"052", r76},
      {"059", e66},
      {"062", rev},
      {"063", exp},
      {"064", decl_bilant_max0(gross)},
      {"065", decl_bilant_max0(-gross)},
      {"066", tax},
      {"069", decl_bilant_max0(gross - tax)},
      {"070", decl_bilant_max0(tax - gross)},
  }};
  BilantRowMap m;
  for (const auto& [code, value] : rows)
    m[std::string(code)] = row_value(value, fmt::format("F20_{}", code));
  return m;
}

std::int64_t lookup_bilant_row(const BilantRowMap& map, std::string_view row, char column) {
  const auto it = map.find(fmt::format("F10_{}{}", row, column));
  return it == map.end() ? 0 : it->second;
}

std::string format_bilant_attributes(const BilantRowMap& map) {
  std::string out;
  for (const auto& [key, value] : map) {
    if (!out.empty()) out += ' ';
    out += fmt::format("{}=\"{}\"", key, value);
  }
  return out;
}

std::uint8_t county_number(std::string_view county) {
  const std::string code = util::ascii_upper(util::trim(county));
  for (const auto& c : kDeclBilantCounties)
    if (c.code == code) return c.number;
  return 40;
}

std::string computed_bilant_form(std::string_view total_assets, std::string_view turnover,
                                 std::int64_t employees) {
  const Decimal assets = amount_value(total_assets);
  const Decimal sales = amount_value(turnover);
  const auto count = [&](std::int64_t a, std::int64_t t, std::int64_t e) {
    return int(assets > Decimal(a)) + int(sales > Decimal(t)) + int(employees > e);
  };
  if (count(2'250'000, 4'500'000, 10) < 2) return "UU";
  return count(25'000'000, 50'000'000, 50) >= 2 ? "BL" : "BS";
}

DeclKind bilant_form_kind(std::string_view form) {
  if (form == "BL") return DeclKind::S1002;
  if (form == "BS") return DeclKind::S1003;
  return DeclKind::S1005;
}

std::optional<ValidationIssue> bilant_unposted_tax(db::Pool& pool, const BilantRequest& request) {
  const db::Company company = db::fetch_company(pool, request.company_id);
  const db::ProfitAndLoss pnl = db::compute_income_tax(pool, company.id, company.tax_regime,
                                                       fmt::format("{}-01-01", request.year),
                                                       fmt::format("{}-12-31", request.year));
  if (!pnl.income_tax_estimated || !(amount_value(pnl.income_tax) > Decimal())) return std::nullopt;
  return ValidationIssue{
      "warning", "IMPOZIT_NEINREGISTRAT",
      fmt::format(fmt::runtime(kTaxNotPosted), company.tax_regime == "micro" ? "venit" : "profit",
                  request.year, pnl.income_tax),
      std::string(kTaxNotPostedHint)};
}

std::string build_bilant_xml(db::Pool& pool, const BilantRequest& request) {
  const std::string caen = util::trim(request.caen);
  if (caen.size() != 4 || caen.find_first_not_of("0123456789") != std::string::npos)
    throw AppError::validation(std::string(kDeclBilantBadCaen));

  const db::Company company = db::fetch_company(pool, request.company_id);
  const std::string county = util::ascii_upper(util::trim(company.county));
  if (county != "B" && county_number(county) == 40)
    throw AppError::validation(fmt::format(kBadCounty, company.county));

  const std::string from = fmt::format("{}-01-01", request.year);
  const std::string to = fmt::format("{}-12-31", request.year);
  const std::string prior_from = fmt::format("{}-01-01", request.year - 1);
  const std::string prior_to = fmt::format("{}-12-31", request.year - 1);

  const db::TrialBalance tb = db::load_account_balances(pool, company.id, from, to);
  const std::optional<db::ProfitAndLoss> pnl =
      db::compute_income_tax(pool, company.id, company.tax_regime, from, to);
  // A prior year that cannot be read is an error: zeros would be filed as its figures.
  const std::optional<db::ProfitAndLoss> prior_pnl =
      db::compute_income_tax(pool, company.id, company.tax_regime, prior_from, prior_to);
  const db::BalanceSheetSummary size = db::classify_balance_sheet(tb.rows, to);

  const std::int64_t employees = std::max<std::int64_t>(0, request.avg_employees.value_or(0));
  std::string form = computed_bilant_form(size.total_assets, pnl->cifra_afaceri, employees);
  if (is_form_code(request.form_override))
    form = *request.form_override;
  else if (is_form_code(request.prior_year_form))
    form = *request.prior_year_form;
  const FormVersion version = lookup_form_version(bilant_form_kind(form), to);

  BilantRowMap f10;
  BilantRowMap f20;
  const auto put_f20 = [&](std::string_view row, const Decimal& prior, const Decimal& current) {
    const std::string k1 = fmt::format("F20_{}1", row);
    const std::string k2 = fmt::format("F20_{}2", row);
    f20[k1] = row_value(prior, k1);
    f20[k2] = row_value(current, k2);
  };
  using PL = db::ProfitAndLoss;
  if (form == "BL") {
    const db::TrialBalance prior_tb =
        db::load_account_balances(pool, company.id, prior_from, prior_to);
    f10 = compute_bilant_f10_rows(tb.rows);
    const BilantRowMap current = sum_bilant_rows(tb.rows);
    const BilantRowMap prior = sum_bilant_rows(prior_tb.rows);
    for (const auto& [code, value] : current) {
      const auto p = prior.find(code);
      f20[fmt::format("F20_{}1", code)] = p == prior.end() ? 0 : p->second;
      f20[fmt::format("F20_{}2", code)] = value;
    }
  } else {
    f10 = compute_bilant_short_rows(tb.rows);
    put_f20("001", figure(prior_pnl, &PL::cifra_afaceri), figure(pnl, &PL::cifra_afaceri));
    if (form == "UU") {
      put_f20("007", figure(prior_pnl, &PL::total_revenue), figure(pnl, &PL::total_revenue));
      put_f20("008", figure(prior_pnl, &PL::total_expense) + booked_tax(prior_pnl),
              figure(pnl, &PL::total_expense) + booked_tax(pnl));
      put_f20("009", figure(prior_pnl, &PL::gross_result) - booked_tax(prior_pnl),
              figure(pnl, &PL::gross_result) - booked_tax(pnl));
    }
  }

  const std::string cap_key = form == "BL" ? "F10_1002" : "F10_0492";
  std::int64_t total = 0;
  if (const auto it = f10.find(cap_key); it != f10.end())
    total = it->second;
  else
    log::warn(kDeclBilantTarget, kNoEquityTotal, {{"form", form}, {"cap_key", cap_key}});

  const std::string name = util::xml_escape(company.legal_name);
  std::string root = "<" + version.root;
  root += attr("xmlns", version.namespace_uri);
  root += attr("luna", "12");
  root += attr("an", std::to_string(request.year));
  root += attr("cui", util::xml_escape(util::declared_fiscal_code(company.cui)));
  root += attr("den", name);
  root += attr("adresa",
               util::xml_escape(company.address + ", " + company.city + ", " + company.county));
  root += attr("caen", util::xml_escape(caen));
  root += attr("caenE", util::xml_escape(caen));
  root += attr("AN_CAEN", "2025");
  root += attr("regCom", util::xml_escape(company.registry_number.value_or("")));
  for (const auto* flag : {"bifa_aprob", "bifaMC"}) root += attr(flag, "1");
  for (const auto* flag : {"bifaDD", "bifaGG", "bifaAA", "bifa_art27"}) root += attr(flag, "0");
  root += attr("tipBIL", form);
  root += attr("interes_public", "0");
  root += attr("codTT", std::to_string(county_number(company.county)));
  root += attr("codJJ", "1");
  root += attr("codPP", "11");
  const std::string admin = util::trim(request.administrator.value_or(""));
  const std::string signer = admin.empty() ? name : util::xml_escape(admin);
  root += attr("nume_admin", signer);
  root += attr("nume_intocmit", signer);
  root += attr("calit_intocmit", "11");
  root += attr("totalPlata_A", std::to_string(total));
  root += ">";

  // The pretty printer breaks between adjacent tags and indents the sections under the root.
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  text += root;
  text += "<F10 " + format_bilant_attributes(f10) + "/>";
  text += "<F20 " + format_bilant_attributes(f20) + "/>";
  text += "<F30/>";
  text += "</" + version.root + ">";
  return util::xml_pretty_print(text);
}

}  // namespace tovanel::domain
