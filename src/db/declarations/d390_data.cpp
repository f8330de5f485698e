#include "db/declarations/d390_data.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "core/log.hpp"
#include "db/declarations/vat/declared_amounts.hpp"
#include "db/gl/amounts.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kD390DataTarget = "zelvoran_desktop_lib::anaf_decl::d390";

constexpr std::string_view kD390DataBadPeriod = "Perioadă D390 invalidă: '{}' (aștept YYYY-MM-DD)";
constexpr std::string_view kToBeforeFrom =
    "Perioadă D390 invalidă: sfârșitul '{}' este înaintea începutului '{}'.";
constexpr std::string_view kNotOneMonth =
    "D390 este o declarație lunară (art. 325 Cod fiscal): perioada {} – {} nu este o lună "
    "calendaristică. Alegeți prima și ultima zi a aceleiași luni.";
constexpr std::string_view kD390DataNegative =
    "D390: bază netă negativă (stornare peste altă perioadă) — exclusă din decontul curent; "
    "depuneți o D390 rectificativă (d_rec) pentru perioada facturii inițiale";

constexpr const char* kD390DataAcquisitions =
    "SELECT ri.id AS inv_id, ri.issuer_cui, ri.issuer_name, COALESCE(ri.intra_eu_kind,'goods') "
    "AS kind, vl.base_amount, COALESCE(ri.currency,'RON') AS currency, ri.exchange_rate, "
    "COALESCE(ri.series || ' ', '') || COALESCE(ri.number, ri.id), vl.vat_category FROM "
    "received_invoice_vat_lines vl JOIN received_invoices ri ON ri.id = vl.received_invoice_id "
    "WHERE ri.company_id = ?1 AND ri.issue_date >= ?2 AND ri.issue_date <= ?3 AND ri.status != "
    "'REJECTED' AND vl.vat_category IN ('K','AE')";
constexpr const char* kSupplies =
    "SELECT i.id AS inv_id, c.cui AS partner_cui, c.legal_name AS partner_name, "
    "COALESCE(l.revenue_kind,'goods') AS kind, l.subtotal_amount, COALESCE(i.currency,'RON') AS "
    "currency, i.exchange_rate, i.full_number, l.vat_category FROM invoice_line_items l JOIN "
    "invoices i ON i.id = l.invoice_id LEFT JOIN contacts c ON c.id = i.contact_id WHERE "
    "i.company_id = ?1 AND i.status IN ('VALIDATED','STORNED') AND i.issue_date >= ?2 AND "
    "i.issue_date <= ?3 AND l.vat_category IN ('K','AE')";

constexpr std::array<std::string_view, 26> kEuCountries = {
    "AT", "BE", "BG", "HR", "CY", "CZ", "DK", "EE", "FI", "FR", "DE", "EL", "HU",
    "IE", "IT", "LV", "LT", "LU", "MT", "NL", "PL", "PT", "SK", "SI", "ES", "SE"};

using D390DataKey = std::tuple<std::string, std::string, std::string>;
struct D390DataGroup {
  std::string name;
  Decimal sum;
};
using D390DataGroupMap = std::map<D390DataKey, D390DataGroup>;

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The country and number of an EU partner's code; nothing when the code names none (too
// short, no letter prefix, RO, outside the EU, nothing after the prefix).
std::optional<std::pair<std::string, std::string>> d390_partner(std::string_view code) {
  const std::string upper = util::ascii_upper(util::trim(code));
  if (upper.size() < 3 || !is_letter(upper[0]) || !is_letter(upper[1])) return std::nullopt;
  std::string tara = upper.substr(0, 2);
  std::string number;
  for (char c : upper.substr(2))
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) number += c;
  if (tara == "RO" || number.empty()) return std::nullopt;
  if (std::find(kEuCountries.begin(), kEuCountries.end(), tara) == kEuCountries.end())
    return std::nullopt;
  return std::pair{std::move(tara), std::move(number)};
}

// Places one line's amount in its partner's group.
void add_d390_operation(D390DataGroupMap& groups, const std::string& tip,
                        const std::pair<std::string, std::string>& partner, const std::string& name,
                        const Decimal& amount) {
  auto [it, fresh] =
      groups.try_emplace({tip, partner.first, partner.second}, D390DataGroup{name, amount});
  if (!fresh) {
    it->second.sum += amount;
    if (util::trim(it->second.name).empty()) it->second.name = name;
  }
}

// A line's amount; the document's label is only built when the amount is refused.
template <class Label>
Decimal d390_amount(const Statement& st, int column, const Label& label) {
  if (auto d = Decimal::parse(st.optional_text_view(column).value_or(std::string_view())))
    return *d;
  return declared_money(st.text(column), label());
}

std::vector<D390Operation> exclude_negative_d390_groups(const D390DataGroupMap& groups,
                                                        std::vector<D390Excluded>& excluded,
                                                        std::uint64_t& negative) {
  std::vector<D390Operation> out;
  for (const auto& [key, g] : groups) {
    const auto& [tip, tara, number] = key;
    const std::int64_t baza =
        g.sum.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
    if (baza > 0) {
      out.push_back({tip, tara, number, g.name, baza});
    } else if (baza < 0) {
      ++negative;
      log::warn(kD390DataTarget, kD390DataNegative,
                {{"tip", tip}, {"partener", g.name}, {"baza", std::to_string(baza)}});
      excluded.push_back({"baza_negativa", std::nullopt, tip, tara + number, g.name, baza});
    }
  }
  return out;
}

}  // namespace

std::pair<std::int32_t, std::uint32_t> d390_period(std::string_view from, std::string_view to) {
  const auto first = util::parse_iso_date(from);
  if (from.size() != 10 || !first || static_cast<int>(first->year()) < 2020)
    throw AppError::validation(fmt::format(kD390DataBadPeriod, from));
  if (to.size() != 10 || !util::parse_iso_date(to))
    throw AppError::validation(fmt::format(kD390DataBadPeriod, to));
  if (to < from) throw AppError::validation(fmt::format(kToBeforeFrom, to, from));
  // A quarter's operations answered as one month's return would be filed under its first.
  const std::chrono::year_month_day last{first->year() / first->month() / std::chrono::last};
  if (first->day() != std::chrono::day{1} || util::parse_iso_date(to) != last)
    throw AppError::validation(fmt::format(kNotOneMonth, from, to));
  return {static_cast<int>(first->year()), static_cast<unsigned>(first->month())};
}

D390Data collect_d390_data(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to) {
  D390Data data;
  std::tie(data.an, data.luna) = d390_period(from, to);
  D390DataGroupMap groups;
  std::set<std::string> unplaced;
  // Gathered in blocks and moved into the answer once its size is known: a month can
  // refuse thousands of documents.
  std::deque<D390Excluded> refused;
  const auto refuse = [&](const std::string& id, const auto& label, const std::string& tip,
                          const std::string& code, const std::string& name) {
    if (unplaced.insert(id).second)
      refused.push_back({"partener", label(), tip, code, name, std::nullopt});
  };
  for (int pass = 0; pass < 2; ++pass) {
    const bool received = pass == 0;
    auto conn = pool.acquire();
    auto st = conn->prepare(received ? kD390DataAcquisitions : kSupplies);
    st.bind(1, company_id).bind(2, from).bind(3, to);
    // The lines of one partner come together: its code is read once for them.
    std::optional<std::string> last_code;
    std::optional<std::pair<std::string, std::string>> partner;
    while (st.step()) {
      const std::string id = st.text(0);
      const auto label = [&] {
        return received ? received_label(st.text(7)) : issued_label(st.text(7));
      };
      const bool has_code = !st.is_null(1);
      const std::string code = has_code ? st.text(1) : std::string();
      if ((received || has_code) && last_code != code) {
        partner = d390_partner(code);
        last_code = code;
      }
      const bool placed = (received || has_code) && partner;
      // A reverse charge with a partner of no EU code is a domestic one (art. 331): it
      // belongs to the D300 and D394, not here, and is nothing the user must correct.
      if (!placed && st.text(8) == "AE") continue;
      const std::string name = st.is_null(2) ? std::string() : st.text(2);
      const std::string kind = util::trim(st.text(3));
      const std::string currency = st.text(5);
      Decimal amount = d390_amount(st, 4, label);
      if (!is_lei(currency)) amount = declared_lei(amount, currency, usable_rate(st, 6), label());
      const std::string tip =
          received ? (kind == "services" ? "S" : "A") : (kind == "service" ? "P" : "L");
      if (placed) {
        add_d390_operation(groups, tip, *partner, name, amount);
        continue;
      }
      refuse(id, label, tip, code, name);
    }
  }
  data.excluded.reserve(refused.size());
  std::move(refused.begin(), refused.end(), std::back_inserter(data.excluded));
  std::uint64_t negative = 0;
  data.operations = exclude_negative_d390_groups(groups, data.excluded, negative);
  data.dropped = negative + unplaced.size();
  return data;
}

}  // namespace tovanel::db
