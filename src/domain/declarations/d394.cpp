#include "domain/declarations/d394.hpp"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>

#include <fmt/format.h>

#include "domain/declarations/d394_json.hpp"
#include "error/app_error.hpp"
#include "util/cui.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"
#include "util/vat_category.hpp"
#include "util/vat_rate_table.hpp"
#include "util/xml.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;
using util::Json;
using util::JsonFieldError;

constexpr std::string_view kBadSaleRate =
    "D394: {} către {} ({}) are cota TVA {} %, pe care formularul nu o poate declara (cote "
    "permise: 5, 9, 11, 19, 20, 21, 24). Corectați cota liniilor facturii.";
constexpr std::string_view kBadPurchaseRate =
    "D394: {} de la {} ({}) are cota TVA {} %, pe care formularul nu o poate declara (cote "
    "permise: 5, 9, 11, 19, 20, 21, 24). Corectați defalcarea TVA a facturii.";
constexpr std::string_view kBadCashRate =
    "D394: rândul de numerar are cota {} %, care nu este în lista formularului (5, 9, 11, 19, "
    "20, 21, 24).";
constexpr std::string_view kOp2Month =
    "D394: încasările prin casa de marcat ale lunii {} nu sunt în perioada declarată sau apar de "
    "două ori.";
constexpr std::string_view kOp2Negative =
    "D394: încasările prin casa de marcat ale lunii {} au o valoare negativă; formularul "
    "primește doar valori pozitive (corectați raportul Z sau cifrele lunii).";
constexpr std::string_view kOp2Rate =
    "D394: încasările prin casa de marcat ale lunii {} au cota {} %, pentru care secțiunea op2 "
    "nu are rubrică (cote: 5, 9, 11, 19, 20, 21).";
constexpr std::string_view kI1Replaced =
    "Încasările prin casa de marcat (I1) se declară pe luni, din rapoartele Z: cele introduse pe "
    "cote ({} lei, {} bonuri) au fost înlocuite de totalul lunilor ({} lei, {} bonuri).";
constexpr std::string_view kI1Hint =
    "Verificați încasările pe luni din dialogul D394; cifrele lor intră în rezumatul pe cote.";
constexpr std::string_view kTooManyRates =
    "D394: perioada are operațiuni la {} cote TVA ({}), dar rezumatul pe cote al formularului "
    "primește cel mult 5. Împărțiți perioada sau verificați cotele facturilor.";
constexpr std::string_view kExcludedSale =
    "{} către {} ({}): categoria TVA „{}” nu se declară în D394 (D390, vamă sau art. 292) — "
    "grupul este exclus.";
constexpr std::string_view kExcludedPurchase =
    "{} de la {} ({}): achiziție de la un partener neînregistrat/invalid în scopuri de TVA sau "
    "de categorie „{}” — exclusă din D394; re-validați CUI-ul furnizorului.";
constexpr std::string_view kDemoted =
    "Partenerul {} ({}) are un CUI cu cifra de control greșită: declarat ca persoană "
    "neînregistrată (tip_partener 2){}.";
constexpr std::string_view kReverseToUnregistered =
    "{} către {} ({}): taxarea inversă se aplică doar între persoane înregistrate în scopuri de "
    "TVA, iar clientul nu este — declarată ca livrare fără TVA (LS); verificați factura.";
constexpr std::string_view kDemotedToLs = ", operațiunea {} ca LS fără TVA";
constexpr std::string_view kBadCodPr =
    "{} către {}: codul art. 331 „{}” nu este în nomenclatorul D394 — declarat cu codul 22.";
constexpr std::string_view kGasCode =
    "{} cu {}: codul art. 331 36 „Gaze naturale” nu se află în lista de coduri a D394 "
    "acceptată de ANAF — declarația nu a fost generată. Alegeți pe linia facturii codul de bun "
    "al operațiunii din nomenclatorul formularului.";
constexpr std::string_view kPurchaseWithoutCode =
    "{} de la {}: achiziția cu taxare inversă nu are categoria art. 331 — declarația nu a fost "
    "generată. Alegeți categoria pe factura primită (Taxare inversă, art. 331).";
constexpr std::string_view kExcludedHint =
    "Operațiunea lipsește din D394; verificați categoria TVA și CUI-ul partenerului.";
constexpr std::string_view kDemotedHint =
    "Corectați CUI-ul partenerului în Contacte sau pe factura primită și generați din nou.";
constexpr std::string_view kCodPrHint =
    "Alegeți codul art. 331 corect pe produsul sau linia facturii.";

constexpr std::array<std::int64_t, 8> kCotas = {0, 5, 9, 11, 19, 20, 21, 24};

bool allowed_cota(std::int64_t v) {
  for (const auto c : kCotas)
    if (c == v) return true;
  return false;
}

std::optional<std::int64_t> parse_int(std::string_view text) {
  const std::string t = util::trim(text);
  std::string_view s = t;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

std::int64_t whole_lei(const std::string& text) {
  const auto d = Decimal::parse_with_exponent(util::trim(text));
  if (!d) return 0;
  return d->round_dp(0, util::RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

int decl_d394_year_of(std::string_view date) {
  return static_cast<int>(parse_int(date.substr(0, 4)).value_or(0));
}
int decl_d394_month_of(std::string_view date) {
  return date.size() >= 7 ? static_cast<int>(parse_int(date.substr(5, 2)).value_or(1)) : 1;
}

bool decl_d394_is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The goods code of a reverse-charge detail; a code outside the list becomes 22.
std::int64_t cod_pr(const std::optional<std::string>& code, bool& replaced) {
  replaced = false;
  if (!code || util::trim(*code).empty()) return 22;
  const auto v = parse_int(*code);
  if (v) {
    if (util::is_art331_code(std::to_string(*v))) return *v;
  }
  replaced = true;
  return 22;
}

// The summary's goods group of a detail code: the combined-nomenclature codes (cereals and
// technical plants) are group 21, the others their own; nothing outside the groups.
std::optional<std::int64_t> summary_goods(std::int64_t cod) {
  if (cod > 1000) return 21;
  if (cod >= 21 && cod <= 36) return cod;
  return std::nullopt;
}

// Natural gas has a summary group but no code the form's detail list accepts.
bool undeclarable_code(const std::optional<std::string>& code) {
  return code && parse_int(util::trim(*code)) == std::optional<std::int64_t>(36);
}

// --- reading the submission --------------------------------------------------------------

constexpr std::array<std::string_view, 15> kCashKeys = {
    "cota",      "bazaI1",  "tvaI1",  "bazaI2",   "tvaI2",   "bazaFsl",  "tvaFsl", "bazaFslCod",
    "tvaFslCod", "bazaFsa", "tvaFsa", "bazaFsai", "tvaFsai", "bazaBfai", "tvaBfai"};

std::array<std::int64_t*, 15> cash_fields(D394CashRow& r) {
  return {&r.cota,     &r.baza_i1,   &r.tva_i1,       &r.baza_i2,     &r.tva_i2,
          &r.baza_fsl, &r.tva_fsl,   &r.baza_fsl_cod, &r.tva_fsl_cod, &r.baza_fsa,
          &r.tva_fsa,  &r.baza_fsai, &r.tva_fsai,     &r.baza_bfai,   &r.tva_bfai};
}

template <class T>
void read_at(const Json& v, std::string_view key, T& out) {
  try {
    util::json_detail::read_value(v, out);
  } catch (JsonFieldError& e) {
    e.prepend_key(key);
    throw;
  }
}

constexpr std::array<std::string_view, 18> kSubmissionKeys = {
    "tipD394",       "sistemTva",  "opEfectuate", "caen",        "telefon",     "denR",
    "functieReprez", "adresaR",    "tipIntocmit", "denIntocmit", "cifIntocmit", "calitateIntocmit",
    "optiune",       "prsAfiliat", "solicit",     "nrBfI1",      "cashRows",    "op2"};
constexpr std::size_t kRequiredUpTo = 10;  // the array form holds at least tipD394..denIntocmit

void read_submission_field(std::size_t i, const Json& v, D394Submission& s) {
  const std::string_view key = kSubmissionKeys[i];
  switch (i) {
    case 0:
      return read_at(v, key, s.tip_d394);
    case 1:
      return read_at(v, key, s.sistem_tva);
    case 2:
      return read_at(v, key, s.op_efectuate);
    case 3:
      return read_at(v, key, s.caen);
    case 4:
      return read_at(v, key, s.telefon);
    case 5:
      return read_at(v, key, s.den_r);
    case 6:
      return read_at(v, key, s.functie_reprez);
    case 7:
      return read_at(v, key, s.adresa_r);
    case 8:
      return read_at(v, key, s.tip_intocmit);
    case 9:
      return read_at(v, key, s.den_intocmit);
    case 10:
      return read_at(v, key, s.cif_intocmit);
    case 11:
      return read_at(v, key, s.calitate_intocmit);
    case 12:
      return read_at(v, key, s.optiune);
    case 13:
      return read_at(v, key, s.prs_afiliat);
    case 14:
      return read_at(v, key, s.solicit);
    case 15:
      return read_at(v, key, s.nr_bf_i1);
    case 16:
      return read_at(v, key, s.cash_rows);
    default:
      return read_at(v, key, s.op2);
  }
}

bool required_submission_key(std::size_t i) { return i == 0 || (i >= 3 && i <= 7) || i == 9; }

// --- building ----------------------------------------------------------------------------

struct DeclD394Pair {
  std::int32_t tp;
  std::int64_t cota;
  auto operator<=>(const DeclD394Pair&) const = default;
};

struct Rezumat1Sums {
  std::array<std::int64_t, 21> sums{};
  std::map<std::int64_t, D394Detaliu> detaliu;
};

// Where each operation type adds in rezumat1: the index of its count (base follows, VAT
// after that when the type carries VAT).
std::optional<std::pair<std::size_t, bool>> rezumat1_slot(std::string_view tip) {
  if (tip == "L") return std::pair<std::size_t, bool>{0, true};
  if (tip == "LS") return std::pair<std::size_t, bool>{3, false};
  if (tip == "A") return std::pair<std::size_t, bool>{5, true};
  if (tip == "AI") return std::pair<std::size_t, bool>{8, true};
  if (tip == "AS") return std::pair<std::size_t, bool>{11, false};
  if (tip == "V") return std::pair<std::size_t, bool>{13, false};
  if (tip == "C") return std::pair<std::size_t, bool>{15, true};
  return std::nullopt;
}

std::string denp(const std::string& name) {
  std::string d = util::truncate_code_points(name, 200);
  return util::trim(d).empty() ? "NECUNOSCUT" : d;
}

std::size_t header_index(std::int64_t cota) {
  for (std::size_t i = 0; i < kD394HeaderRates.size(); ++i)
    if (kD394HeaderRates[i] == cota) return i;
  return kD394HeaderRates.size();
}

}  // namespace

void from_json(const Json& value, D394CashRow& out) {
  out = {};
  auto fields = cash_fields(out);
  if (value.is_array()) {
    if (value.empty()) throw JsonFieldError::bad_value("a cash row needs at least its cota");
    if (value.size() > fields.size())
      throw JsonFieldError::bad_value("a cash row holds at most 15 values");
    for (std::size_t i = 0; i < value.size(); ++i) read_at(value[i], kCashKeys[i], *fields[i]);
    return;
  }
  if (!value.is_object()) throw JsonFieldError::wrong_type(value, "an object or an array");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Json* v = util::json_detail::find_member(value, kCashKeys[i]);
    if (v == nullptr) {
      if (i == 0) throw JsonFieldError::missing(kCashKeys[i]);
      continue;
    }
    read_at(*v, kCashKeys[i], *fields[i]);
  }
}

void from_json(const Json& value, D394Submission& out) {
  out = {};
  if (value.is_array()) {
    if (value.size() < kRequiredUpTo) throw JsonFieldError::missing(kSubmissionKeys[value.size()]);
    if (value.size() > kSubmissionKeys.size())
      throw JsonFieldError::bad_value("the submission holds at most 18 values");
    for (std::size_t i = 0; i < value.size(); ++i) read_submission_field(i, value[i], out);
    return;
  }
  util::json_detail::expect_object(value);
  for (std::size_t i = 0; i < kSubmissionKeys.size(); ++i) {
    const Json* v = util::json_detail::find_member(value, kSubmissionKeys[i]);
    if (v == nullptr) {
      if (required_submission_key(i)) throw JsonFieldError::missing(kSubmissionKeys[i]);
      continue;
    }
    read_submission_field(i, *v, out);
  }
}

void to_json(Json& out, const D394CashRow& row) {
  out = Json::object();
  D394CashRow copy = row;
  const auto fields = cash_fields(copy);
  for (std::size_t i = 0; i < fields.size(); ++i) out[std::string(kCashKeys[i])] = *fields[i];
}

void to_json(Json& out, const D394Submission& s) {
  out = Json::object();
  out["tipD394"] = s.tip_d394;
  out["sistemTva"] = s.sistem_tva;
  out["opEfectuate"] = s.op_efectuate;
  out["caen"] = s.caen;
  out["telefon"] = s.telefon;
  out["denR"] = s.den_r;
  out["functieReprez"] = s.functie_reprez;
  out["adresaR"] = s.adresa_r;
  out["tipIntocmit"] = s.tip_intocmit;
  out["denIntocmit"] = s.den_intocmit;
  out["cifIntocmit"] = s.cif_intocmit;
  out["calitateIntocmit"] = s.calitate_intocmit ? Json(*s.calitate_intocmit) : Json(nullptr);
  out["optiune"] = s.optiune;
  out["prsAfiliat"] = s.prs_afiliat;
  out["solicit"] = s.solicit;
  out["nrBfI1"] = s.nr_bf_i1;
  Json rows = Json::array();
  for (const auto& r : s.cash_rows) rows.push_back(r);
  out["cashRows"] = std::move(rows);
  out["op2"] = s.op2 ? Json(*s.op2) : Json(nullptr);
}

int classify_d394_partner(std::string_view cui) {
  const std::string t = util::trim(cui);
  if (t.empty()) return 3;
  if (t.size() >= 2 && decl_d394_is_ascii_letter(t[0]) && decl_d394_is_ascii_letter(t[1]) &&
      util::ascii_upper(t.substr(0, 2)) != "RO")
    return 4;
  const std::string n = db::normalize_partner_cui(t);
  if (n.empty()) return 3;
  for (const char c : n)
    if (c < '0' || c > '9') return 2;
  if (n.size() == 1 || n.size() > 10 || n[0] == '0') return 2;
  return 1;
}

D394Sections build_d394_sections(const db::D394Data& data, const D394Submission& submission,
                                 std::string_view period_start,
                                 std::vector<ValidationIssue>& warnings) {
  D394Sections s;
  s.op1.reserve(data.partners.size() + data.purchase_partners.size());
  s.an = decl_d394_year_of(period_start);
  const int m = decl_d394_month_of(period_start);
  const std::string& tip = submission.tip_d394;
  if (tip == "A")
    s.luna = 12;
  else if (tip == "S")
    s.luna = m <= 6 ? 6 : 12;
  else if (tip == "T")
    s.luna = static_cast<std::uint32_t>(((m - 1) / 3 + 1) * 3);
  else
    s.luna = static_cast<std::uint32_t>(m);
  const std::int64_t standard = util::standard_vat_rate_on(period_start).value_or(21);
  const auto warn = [&](std::string code, std::string message, std::string_view hint) {
    warnings.push_back({"warning", std::move(code), std::move(message), std::string(hint)});
  };

  const auto operation = [&](const db::D394PartnerGroup& g, std::string tip_op, int tp,
                             std::int64_t cota) {
    D394Op1 op;
    op.tip = std::move(tip_op);
    op.tip_partener = tp;
    op.cota = cota;
    op.cui_p = util::truncate_code_points(db::normalize_partner_cui(g.partner_cui), 50);
    op.den_p = denp(g.partner_name);
    op.nr_fact = g.invoice_count;
    op.baza = whole_lei(g.base);
    const std::int64_t vat = whole_lei(g.vat);
    if ((op.tip == "L" || op.tip == "A" || op.tip == "AI" || op.tip == "C") && vat != 0)
      op.tva = vat;
    if (tp == 1 && (op.tip == "V" || op.tip == "C")) {
      if (undeclarable_code(g.art331_code))
        throw AppError::validation(fmt::format(kGasCode, g.first_document, g.partner_name));
      // A purchase is never filed under a guessed category: the accountant gives it one.
      if (op.tip == "C" && (!g.art331_code || util::trim(*g.art331_code).empty()))
        throw AppError::validation(
            fmt::format(kPurchaseWithoutCode, g.first_document, g.partner_name));
      bool replaced = false;
      D394Op11 d{std::nullopt, op.nr_fact, cod_pr(g.art331_code, replaced), op.baza};
      if (op.tip == "C") d.tva_pr = vat;
      if (replaced)
        warn("D394_COD_PR",
             fmt::format(kBadCodPr, g.first_document, g.partner_name, g.art331_code.value_or("")),
             kCodPrHint);
      op.op11.push_back(d);
    }
    s.op1.push_back(std::move(op));
  };
  const auto rate_of = [](const db::D394PartnerGroup& g) -> std::optional<std::int64_t> {
    const auto v = parse_int(g.vat_rate);
    if (!v || !allowed_cota(*v)) return std::nullopt;
    return v;
  };

  for (const auto& g : data.partners) {
    int tp = classify_d394_partner(g.partner_cui);
    // A Romanian code alone does not make a customer registered for VAT (art. 316): its
    // contact says whether it is.
    if (tp == 1 && g.vat_registered && !*g.vat_registered) tp = 2;
    if (g.vat_category == "S" || g.vat_category == "SR") {
      const auto cota = rate_of(g);
      if (!cota || *cota == 0)
        throw AppError::validation(
            fmt::format(kBadSaleRate, g.first_document, g.partner_name, g.partner_cui, g.vat_rate));
      operation(g, "L", tp, *cota);
    } else if (g.vat_category == "AE" && tp == 2) {
      warn("D394_AE_NEINREGISTRAT",
           fmt::format(kReverseToUnregistered, g.first_document, g.partner_name, g.partner_cui),
           kDemotedHint);
      operation(g, "LS", tp, 0);
    } else if (g.vat_category == "AE") {
      operation(g, "V", tp, 0);
    } else {
      warn("D394_EXCLUS",
           fmt::format(kExcludedSale, g.first_document, g.partner_name, g.partner_cui,
                       g.vat_category),
           kExcludedHint);
    }
  }
  for (const auto& g : data.purchase_partners) {
    const int tp = classify_d394_partner(g.partner_cui);
    const bool taxable = (g.vat_category == "S" || g.vat_category == "SR") && tp == 1;
    // A reverse charge from a supplier of another member state is an intra-EU acquisition:
    // the D390 carries it, the domestic statement does not.
    if (g.vat_category == "AE" && tp == 4) continue;
    const bool reverse = g.vat_category == "AE" && tp != 2;
    if (!taxable && !reverse) {
      warn("D394_EXCLUS",
           fmt::format(kExcludedPurchase, g.first_document, g.partner_name, g.partner_cui,
                       g.vat_category),
           kExcludedHint);
      continue;
    }
    auto cota = rate_of(g);
    // A self-assessed reverse charge often carries no rate on the supplier's invoice.
    if (reverse && cota && *cota == 0) cota = standard;
    if (!cota || *cota == 0)
      throw AppError::validation(fmt::format(kBadPurchaseRate, g.first_document, g.partner_name,
                                             g.partner_cui, g.vat_rate));
    operation(g, reverse ? "C" : (g.cash_vat ? "AI" : "A"), tp, *cota);
  }

  for (auto& op : s.op1) {
    if (op.tip_partener != 1 || op.cui_p.empty() || util::validate_cui(op.cui_p)) continue;
    op.tip_partener = 2;
    std::string how;
    if (op.tip != "L" && op.tip != "N" && op.tip != "LS") {
      how = fmt::format(kDemotedToLs, op.tip);
      op.tip = "LS";
      op.cota = 0;
      op.tva.reset();
      op.op11.clear();
    }
    warn("D394_CUI_INVALID", fmt::format(kDemoted, op.den_p, op.cui_p, how), kDemotedHint);
  }

  std::map<DeclD394Pair, Rezumat1Sums> r1;
  struct RateSums {
    D394Rezumat2 row;
    bool any_cash = false;
  };
  std::map<std::int64_t, RateSums> r2;
  std::array<std::int64_t, 7> col{}, ded{}, ai{};
  std::set<std::string> cui1, cui4;
  bool issued = false;
  for (const auto& op : s.op1) {
    const std::int64_t vat = op.tva.value_or(0);
    Rezumat1Sums& sums = r1[{op.tip_partener, op.cota}];
    if (const auto slot = rezumat1_slot(op.tip)) {
      sums.sums[slot->first] += op.nr_fact;
      sums.sums[slot->first + 1] += op.baza;
      if (slot->second) sums.sums[slot->first + 2] += vat;
    }
    for (const auto& d : op.op11) {
      const auto bun = summary_goods(d.cod_pr);
      if (!bun) continue;
      D394Detaliu& row = sums.detaliu[*bun];
      row.bun = *bun;
      const auto bump = [](std::optional<std::int64_t>& f, std::int64_t v) {
        f = f.value_or(0) + v;
      };
      if (op.tip == "C") {
        bump(row.nr_achiz_c, d.nr_fact_pr);
        bump(row.baza_achiz_c, d.baza_pr);
        bump(row.tva_achiz_c, d.tva_pr.value_or(0));
      } else if (op.tip == "V") {
        bump(row.nr_liv_v, d.nr_fact_pr);
        bump(row.baza_liv_v, d.baza_pr);
      }
    }
    if (op.cota != 0) {
      D394Rezumat2& row = r2[op.cota].row;
      row.cota = op.cota;
      if (op.tip == "L" || op.tip == "V") {
        row.nr_facturi_l += op.nr_fact;
        row.baza_l += op.baza;
        row.tva_l += vat;
      } else if (op.tip == "A" || op.tip == "C") {
        row.nr_facturi_a += op.nr_fact;
        row.baza_a += op.baza;
        row.tva_a += vat;
      } else if (op.tip == "AI") {
        row.nr_facturi_ai += op.nr_fact;
        row.baza_ai += op.baza;
        row.tva_ai += vat;
      }
    }
    const std::size_t h = header_index(op.cota);
    if (h < col.size() && op.tva) {
      if (op.tip == "L") col[h] += *op.tva;
      if (op.tip == "A") ded[h] += *op.tva;
      if (op.tip == "AI") ai[h] += *op.tva;
    }
    if (op.tip_partener == 1) cui1.insert(op.cui_p);
    if (op.tip_partener == 2) ++s.nr_cui2;
    // Individuals without a code have no code to tell apart: each row is one of them.
    if (op.tip_partener == 3) ++s.nr_cui3;
    if (op.tip_partener == 4 && !op.cui_p.empty()) cui4.insert(op.cui_p);
    if (op.tip == "L" || op.tip == "LS" || op.tip == "V") issued = true;
  }

  // The cash register's takings month by month; their rates feed the per-rate summary.
  const auto& months = submission.op2 ? *submission.op2 : data.cash_register.months;
  std::set<std::int64_t> seen_months;
  std::int64_t op2_total = 0, op2_receipts = 0;
  for (const auto& month : months) {
    if (month.luna < m || month.luna > static_cast<std::int64_t>(s.luna) ||
        !seen_months.insert(month.luna).second)
      throw AppError::validation(fmt::format(kOp2Month, month.luna));
    if (month.registers < 0 || month.receipts < 0)
      throw AppError::validation(fmt::format(kOp2Negative, month.luna));
    D394Op2 row{month.luna, month.registers, month.receipts, 0, {}, {}};
    bool any = month.receipts != 0;
    for (const auto& r : month.rates) {
      if (r.baza < 0 || r.tva < 0)
        throw AppError::validation(fmt::format(kOp2Negative, month.luna));
      if (r.baza == 0 && r.tva == 0) continue;
      const auto at = std::find(kD394Op2Rates.begin(), kD394Op2Rates.end(), r.cota);
      if (at == kD394Op2Rates.end())
        throw AppError::validation(fmt::format(kOp2Rate, month.luna, r.cota));
      const auto i = static_cast<std::size_t>(at - kD394Op2Rates.begin());
      row.baza[i] += r.baza;
      row.tva[i] += r.tva;
      row.total += r.baza + r.tva;
      RateSums& rs = r2[r.cota];
      rs.row.cota = r.cota;
      rs.row.cash.baza_i1 += r.baza;
      rs.row.cash.tva_i1 += r.tva;
      rs.any_cash = true;
      any = true;
    }
    if (!any) continue;
    op2_total += row.total;
    op2_receipts += row.nr_bf;
    s.op2.push_back(row);
  }
  std::sort(s.op2.begin(), s.op2.end(),
            [](const D394Op2& a, const D394Op2& b) { return a.luna < b.luna; });
  const bool by_month = !s.op2.empty();

  std::int64_t typed_i1 = 0;
  for (const auto& c : submission.cash_rows) {
    if (c.cota == 0) continue;
    if (!allowed_cota(c.cota)) throw AppError::validation(fmt::format(kBadCashRate, c.cota));
    D394CashRow copy = c;
    typed_i1 += c.baza_i1 + c.tva_i1;
    // With the months declared, their sums are the I1 figures of every rate.
    if (by_month) copy.baza_i1 = copy.tva_i1 = 0;
    auto from = cash_fields(copy);
    bool any = false;
    for (std::size_t i = 1; i < from.size(); ++i) any = any || *from[i] != 0;
    RateSums& rs = r2[c.cota];
    rs.row.cota = c.cota;
    auto to = cash_fields(rs.row.cash);
    for (std::size_t i = 1; i < from.size(); ++i) *to[i] += *from[i];
    rs.any_cash = rs.any_cash || any;
    s.incasari_i2 += c.baza_i2 + c.tva_i2;
  }
  if (by_month) {
    s.incasari_i1 = op2_total;
    s.nr_bf_i1 = op2_receipts;
    if ((typed_i1 != 0 || submission.nr_bf_i1 != 0) &&
        (typed_i1 != op2_total || submission.nr_bf_i1 != op2_receipts))
      warn("D394_I1_OP2",
           fmt::format(kI1Replaced, typed_i1, submission.nr_bf_i1, op2_total, op2_receipts),
           kI1Hint);
  } else {
    s.incasari_i1 = typed_i1;
    s.nr_bf_i1 = submission.nr_bf_i1;
  }

  for (auto& [pair, sums] : r1) {
    D394Rezumat1 row;
    row.tip_partener = pair.tp;
    row.cota = pair.cota;
    const auto present = [&](std::size_t first, std::size_t count, bool when) {
      if (!when) return;
      for (std::size_t i = first; i < first + count; ++i) row.figures[i] = sums.sums[i];
    };
    const bool tp1 = pair.tp == 1;
    present(0, 3, pair.cota != 0);
    present(3, 2, pair.tp != 2 && pair.cota == 0);
    present(5, 6, tp1 && pair.cota != 0);
    present(11, 4, tp1 && pair.cota == 0);
    present(15, 3, (tp1 || pair.tp == 3 || pair.tp == 4) && pair.cota != 0);
    for (auto& [bun, d] : sums.detaliu) {
      D394Detaliu out;
      out.bun = bun;
      if (tp1 && pair.cota == 0) {
        out.nr_liv_v = d.nr_liv_v.value_or(0);
        out.baza_liv_v = d.baza_liv_v.value_or(0);
      } else if (tp1) {
        out.nr_achiz_c = d.nr_achiz_c.value_or(0);
        out.baza_achiz_c = d.baza_achiz_c.value_or(0);
        out.tva_achiz_c = d.tva_achiz_c.value_or(0);
      }
      row.detaliu.push_back(out);
    }
    s.rezumat1.push_back(std::move(row));
  }
  std::string rates;
  for (auto& [cota, rs] : r2) {
    const bool from_ops = rs.row.nr_facturi_l || rs.row.baza_l || rs.row.tva_l ||
                          rs.row.nr_facturi_a || rs.row.baza_a || rs.row.tva_a ||
                          rs.row.nr_facturi_ai || rs.row.baza_ai || rs.row.tva_ai;
    // A rate met only in cash rows of zeros adds nothing; one met in operations always does.
    bool operated = from_ops;
    for (const auto& op : s.op1) operated = operated || op.cota == cota;
    if (!operated && !rs.any_cash) continue;
    if (!rates.empty()) rates += ", ";
    rates += std::to_string(cota) + " %";
    s.rezumat2.push_back(rs.row);
  }
  if (s.rezumat2.size() > 5)
    throw AppError::validation(fmt::format(kTooManyRates, s.rezumat2.size(), rates));

  if (issued) {
    for (const auto& series : data.invoice_series)
      s.serie_facturi.push_back({1, util::truncate_code_points(series.series, 20),
                                 std::to_string(series.first), std::to_string(series.last)});
    s.nr_facturi = data.declared_sales_invoice_count;
  }
  s.nr_cui1 = static_cast<std::int64_t>(cui1.size());
  s.nr_cui4 = static_cast<std::int64_t>(cui4.size());
  for (std::size_t i = 0; i < kD394HeaderRates.size(); ++i) {
    if (submission.sistem_tva && col[i] != 0) s.tva_col[i] = col[i];
    if (submission.sistem_tva && ded[i] != 0) s.tva_ded[i] = ded[i];
    s.tva_ded_ai[i] = ai[i];
  }
  s.solicit = submission.solicit ? 1 : 0;
  if (submission.solicit && submission.op_efectuate) s.efectuat = 1;
  s.total_plata_a = s.nr_cui1 + s.nr_cui2 + s.nr_cui3 + s.nr_cui4;
  for (const auto& r : s.rezumat2) s.total_plata_a += r.baza_l + r.baza_a + r.baza_ai;
  return s;
}

namespace {

constexpr std::array<std::string_view, 21> kRezumat1Names = {
    "facturiL", "bazaL",     "tvaL",   "facturiLS", "bazaLS",    "facturiA",   "bazaA",
    "tvaA",     "facturiAI", "bazaAI", "tvaAI",     "facturiAS", "bazaAS",     "facturiV",
    "bazaV",    "facturiC",  "bazaC",  "tvaC",      "facturiN",  "document_N", "bazaN"};

class DeclD394Tag {
 public:
  DeclD394Tag(std::string& out, int depth, std::string_view name) : out_(out) {
    out_.append(static_cast<std::size_t>(depth) * 2, ' ');
    out_ += '<';
    out_ += name;
  }
  DeclD394Tag& attr(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += util::xml_escape(value);
    out_ += '"';
    return *this;
  }
  DeclD394Tag& attr(std::string_view name, std::int64_t value) {
    return attr(name, std::to_string(value));
  }
  DeclD394Tag& attr(std::string_view name, const std::optional<std::int64_t>& value) {
    return value ? attr(name, *value) : *this;
  }
  void empty() { out_ += "/>\n"; }
  void open() { out_ += ">\n"; }

 private:
  std::string& out_;
};

std::string decl_d394_cleaned(std::string_view text, std::size_t max) {
  return util::sanitize_xml_text(util::truncate_code_points(text, max), max);
}

bool decl_d394_blank(const std::string& t) { return util::trim(t).empty(); }

}  // namespace

std::string write_d394_xml(const D394Sections& s, const D394Submission& sub,
                           const D394Company& company, const FormVersion& version) {
  std::string out;
  out.reserve(1024 + s.op1.size() * 160 + s.rezumat1.size() * 200);
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::string adresa;
  for (const std::string* part : {&company.address, &company.city, &company.county}) {
    if (part->empty()) continue;
    if (!adresa.empty()) adresa += ", ";
    adresa += *part;
  }
  adresa = decl_d394_cleaned(adresa, 1000);
  const bool op_efectuate = sub.op_efectuate || !s.op1.empty() || !s.op2.empty();
  DeclD394Tag root(out, 0, version.root);
  root.attr("xmlns", version.namespace_uri)
      .attr("luna", static_cast<std::int64_t>(s.luna))
      .attr("an", static_cast<std::int64_t>(s.an))
      .attr("tip_D394", sub.tip_d394)
      .attr("sistemTVA", sub.sistem_tva ? "1" : "0")
      .attr("op_efectuate", op_efectuate ? "1" : "0")
      .attr("cui", db::normalize_partner_cui(company.cui))
      .attr("caen", util::truncate_code_points(sub.caen, 15))
      .attr("den", decl_d394_cleaned(company.legal_name, 200))
      .attr("adresa", adresa)
      .attr("telefon", util::truncate_code_points(sub.telefon, 15))
      .attr("totalPlata_A", s.total_plata_a)
      .attr("denR",
            decl_d394_cleaned(decl_d394_blank(sub.den_r) ? company.legal_name : sub.den_r, 200))
      .attr("functie_reprez", util::truncate_code_points(sub.functie_reprez, 100))
      .attr("adresaR",
            decl_d394_blank(sub.adresa_r) ? adresa : decl_d394_cleaned(sub.adresa_r, 1000))
      .attr("tip_intocmit", static_cast<std::int64_t>(sub.tip_intocmit))
      .attr("den_intocmit",
            decl_d394_cleaned(
                decl_d394_blank(sub.den_intocmit) ? company.legal_name : sub.den_intocmit, 75))
      .attr("cif_intocmit", sub.cif_intocmit);
  if (sub.tip_intocmit == 0 && sub.calitate_intocmit) {
    const std::string c = decl_d394_cleaned(*sub.calitate_intocmit, 75);
    if (!c.empty()) root.attr("calitate_intocmit", c);
  }
  root.attr("optiune", sub.optiune ? "1" : "0").attr("prsAfiliat", sub.prs_afiliat ? "1" : "0");
  root.open();

  DeclD394Tag info(out, 1, "informatii");
  info.attr("nrCui1", s.nr_cui1)
      .attr("nrCui2", s.nr_cui2)
      .attr("nrCui3", s.nr_cui3)
      .attr("nrCui4", s.nr_cui4)
      .attr("nr_BF_i1", s.nr_bf_i1)
      .attr("incasari_i1", s.incasari_i1)
      .attr("incasari_i2", s.incasari_i2)
      .attr("nrFacturi_terti", std::int64_t{0})
      .attr("nrFacturi_benef", std::int64_t{0})
      .attr("nrFacturi", s.nr_facturi)
      .attr("nrFacturiL_PF", std::int64_t{0})
      .attr("nrFacturiLS_PF", std::int64_t{0})
      .attr("val_LS_PF", std::int64_t{0})
      .attr("solicit", s.solicit);
  for (std::size_t i = 0; i < kD394HeaderRates.size(); ++i)
    info.attr("tvaCol" + std::to_string(kD394HeaderRates[i]), s.tva_col[i]);
  for (std::size_t i = 0; i < kD394HeaderRates.size(); ++i)
    info.attr("tvaDed" + std::to_string(kD394HeaderRates[i]), s.tva_ded[i]);
  for (std::size_t i = 0; i < kD394HeaderRates.size(); ++i)
    info.attr("tvaDedAI" + std::to_string(kD394HeaderRates[i]), s.tva_ded_ai[i]);
  info.attr("efectuat", s.efectuat);
  info.empty();

  for (const auto& r : s.rezumat1) {
    DeclD394Tag t(out, 1, "rezumat1");
    t.attr("tip_partener", static_cast<std::int64_t>(r.tip_partener)).attr("cota", r.cota);
    for (std::size_t i = 0; i < kRezumat1Names.size(); ++i) t.attr(kRezumat1Names[i], r.figures[i]);
    if (r.detaliu.empty()) {
      t.empty();
      continue;
    }
    t.open();
    for (const auto& d : r.detaliu)
      DeclD394Tag(out, 2, "detaliu")
          .attr("bun", d.bun)
          .attr("nrLivV", d.nr_liv_v)
          .attr("bazaLivV", d.baza_liv_v)
          .attr("nrAchizC", d.nr_achiz_c)
          .attr("bazaAchizC", d.baza_achiz_c)
          .attr("tvaAchizC", d.tva_achiz_c)
          .empty();
    out += "  </rezumat1>\n";
  }
  for (const auto& r : s.rezumat2) {
    DeclD394Tag t(out, 1, "rezumat2");
    const D394CashRow& c = r.cash;
    t.attr("cota", r.cota)
        .attr("bazaFSLcod", c.baza_fsl_cod)
        .attr("TVAFSLcod", c.tva_fsl_cod)
        .attr("bazaFSL", c.baza_fsl)
        .attr("TVAFSL", c.tva_fsl)
        .attr("bazaFSA", c.baza_fsa)
        .attr("TVAFSA", c.tva_fsa)
        .attr("bazaFSAI", c.baza_fsai)
        .attr("TVAFSAI", c.tva_fsai)
        .attr("bazaBFAI", c.baza_bfai)
        .attr("TVABFAI", c.tva_bfai)
        .attr("nrFacturiL", r.nr_facturi_l)
        .attr("bazaL", r.baza_l)
        .attr("tvaL", r.tva_l)
        .attr("nrFacturiA", r.nr_facturi_a)
        .attr("bazaA", r.baza_a)
        .attr("tvaA", r.tva_a)
        .attr("nrFacturiAI", r.nr_facturi_ai)
        .attr("bazaAI", r.baza_ai)
        .attr("tvaAI", r.tva_ai);
    if (r.cota != 24)
      t.attr("baza_incasari_i1", c.baza_i1)
          .attr("tva_incasari_i1", c.tva_i1)
          .attr("baza_incasari_i2", c.baza_i2)
          .attr("tva_incasari_i2", c.tva_i2);
    t.attr("bazaL_PF", "0").attr("tvaL_PF", "0").empty();
  }
  for (const auto& r : s.serie_facturi) {
    DeclD394Tag t(out, 1, "serieFacturi");
    t.attr("tip", static_cast<std::int64_t>(r.tip));
    if (!r.serie_i.empty()) t.attr("serieI", r.serie_i);
    t.attr("nrI", r.nr_i);
    if (!r.nr_f.empty()) t.attr("nrF", r.nr_f);
    t.empty();
  }
  for (const auto& op : s.op1) {
    DeclD394Tag t(out, 1, "op1");
    t.attr("tip", op.tip)
        .attr("tip_partener", static_cast<std::int64_t>(op.tip_partener))
        .attr("cota", op.cota);
    if (!op.cui_p.empty()) t.attr("cuiP", op.cui_p);
    t.attr("denP", decl_d394_cleaned(op.den_p, 200))
        .attr("nrFact", op.nr_fact)
        .attr("baza", op.baza)
        .attr("tva", op.tva);
    if (op.op11.empty()) {
      t.empty();
      continue;
    }
    t.open();
    for (const auto& d : op.op11)
      DeclD394Tag(out, 2, "op11")
          .attr("nrFactPR", d.nr_fact_pr)
          .attr("codPR", d.cod_pr)
          .attr("bazaPR", d.baza_pr)
          .attr("tvaPR", d.tva_pr)
          .empty();
    out += "  </op1>\n";
  }
  for (const auto& r : s.op2) {
    DeclD394Tag t(out, 1, "op2");
    t.attr("tip_op2", "I1")
        .attr("luna", r.luna)
        .attr("nrAMEF", r.nr_amef)
        .attr("nrBF", r.nr_bf)
        .attr("total", r.total);
    // The schema's order: the bases of 20, 9 and 5, their VAT, then 19, 21 and 11 in pairs.
    for (std::size_t i = 0; i < 3; ++i)
      t.attr("baza" + std::to_string(kD394Op2Rates[i]), r.baza[i]);
    for (std::size_t i = 0; i < 3; ++i) t.attr("TVA" + std::to_string(kD394Op2Rates[i]), r.tva[i]);
    for (std::size_t i = 3; i < kD394Op2Rates.size(); ++i)
      t.attr("baza" + std::to_string(kD394Op2Rates[i]), r.baza[i])
          .attr("TVA" + std::to_string(kD394Op2Rates[i]), r.tva[i]);
    t.empty();
  }
  out += "</" + version.root + ">\n";
  return out;
}

}  // namespace tovanel::domain
