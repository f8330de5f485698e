#include "ubl/rocius_rules.hpp"

#include <utf8proc.h>

#include <chrono>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "ubl/codes.hpp"
#include "ubl/generator.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/vat_rate_table.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;

Decimal value(std::string_view text) { return Decimal::parse_with_exponent(text).value_or(0); }

Decimal rocius_rules_rounded(const Decimal& d) {
  return d.round_dp(2, RoundingMode::HalfAwayFromZero);
}

std::string rocius_rules_money(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

bool disagree(const Decimal& a, const Decimal& b) {
  const auto diff = a.checked_sub(b);
  return !diff || diff->abs() > Decimal::from_scaled(1, 2);
}

// A product or sum beyond the decimal range is reported as a disagreement by the caller
// instead of ending the check.
std::optional<Decimal> mul(const Decimal& a, const Decimal& b) { return a.checked_mul(b); }

bool rocius_rules_blank(std::string_view text) { return util::trim(text).empty(); }

bool starts_with_ro(std::string_view text) {
  return text.size() >= 2 && util::ascii_upper(text.substr(0, 2)) == "RO";
}

bool equals_ro(std::string_view text) { return util::ascii_upper(text) == "RO"; }

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i) out += separator;
    out += parts[i];
  }
  return out;
}

bool is_valid_date(std::string_view text) { return util::parse_iso_date(text).has_value(); }

bool is_county_code(std::string_view code) {
  if ((code.size() != 4 && code.size() != 5) || !code.starts_with("RO-")) return false;
  for (std::size_t i = 3; i < code.size(); ++i) {
    if (code[i] < 'A' || code[i] > 'Z') return false;
  }
  return true;
}

bool known_category(std::string_view c) {
  return c == "S" || c == "Z" || c == "E" || c == "AE" || c == "K" || c == "G" || c == "O";
}

// Letters, digits, '-' and '_' (Unicode letters and digits, so Ș passes).
bool valid_series(std::string_view series) {
  std::string_view rest = series;
  while (!rest.empty()) {
    const auto cp = util::decode_code_point(rest);
    if (!cp) return false;
    const char32_t c = cp->value;
    if (c != U'-' && c != U'_') {
      const utf8proc_category_t category = utf8proc_category(static_cast<utf8proc_int32_t>(c));
      const bool letter = category >= UTF8PROC_CATEGORY_LU && category <= UTF8PROC_CATEGORY_LO;
      const bool digit = category == UTF8PROC_CATEGORY_ND;
      if (!letter && !digit) return false;
    }
    rest.remove_prefix(cp->size);
  }
  return true;
}

std::string line_list(const std::vector<std::size_t>& numbers) {
  std::vector<std::string> parts;
  for (std::size_t n : numbers) parts.push_back(std::to_string(n));
  return join(parts, ", ");
}

// The authority refuses a document whose texts exceed these lengths, so each is an error
// under the code the authority's refusal names. Measured on the texts as written.
void length_errors(const UblInvoiceData& in, std::vector<std::string>& errors) {
  auto check = [&](std::string_view code, std::string_view field, std::string_view text,
                   std::size_t limit) {
    const std::size_t count = normalized_text_length(text);
    if (count > limit) errors.push_back(length_error_text(code, field, count, limit));
  };
  const db::Company& company = in.company;
  const db::Contact& customer = in.customer;
  check("BR-RO-L200", "Numărul facturii", in.invoice.full_number, 200);
  check("BR-RO-L200", "Denumirea furnizorului", company.legal_name, 200);
  check("BR-RO-L150", "Adresa furnizorului", company.address, 150);
  const std::string company_code = county_iso_code(company.county);
  check("BR-RO-L050", "Localitatea furnizorului",
        ubl_city_name(company.county, company.city, company.address, company_code), 50);
  check("BR-RO-L200", "Denumirea cumpărătorului", customer.legal_name, 200);
  check("BR-RO-L150", "Adresa cumpărătorului", customer.address.value_or(""), 150);
  if (customer.city) {
    const std::string city = customer.county ? ubl_city_name(*customer.county, *customer.city,
                                                             customer.address.value_or(""),
                                                             county_iso_code(*customer.county))
                                             : *customer.city;
    check("BR-RO-L050", "Localitatea cumpărătorului", city, 50);
  }
  for (std::size_t i = 0; i < in.lines.size(); ++i) {
    const InvoiceDocLine& line = in.lines[i];
    check("BR-RO-L100", fmt::format("Denumirea liniei {}", i + 1), line.name, 100);
    check("BR-RO-L200", fmt::format("Descrierea liniei {}", i + 1),
          line.description.value_or(line.name), 200);
    if (line.note) check("BR-RO-L300", fmt::format("Nota liniei {}", i + 1), *line.note, 300);
  }
}

}  // namespace

std::size_t normalized_text_length(std::string_view text) {
  std::size_t count = 0;
  bool pending_space = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto cp = util::decode_code_point(rest);
    const std::size_t size = cp ? cp->size : 1;
    const char32_t c = cp ? cp->value : U'?';
    rest.remove_prefix(size);
    if (c == U' ' || c == U'\t' || c == U'\n' || c == U'\r') {
      pending_space = count > 0;
      continue;
    }
    if (pending_space) ++count;
    pending_space = false;
    ++count;
  }
  return count;
}

std::string length_error_text(std::string_view code, std::string_view field, std::size_t count,
                              std::size_t limit) {
  return fmt::format(
      "[{}] {} are {} caractere (maximum {}). ANAF respinge factura — scurtați textul.", code,
      field, count, limit);
}

CiusRoReport validate_cius_ro(const UblInvoiceData& in) {
  CiusRoReport report;
  auto& errors = report.errors;
  auto& warnings = report.warnings;
  const InvoiceDocHeader& inv = in.invoice;
  const db::Company& company = in.company;
  const db::Contact& contact = in.customer;
  const auto& lines = in.lines;

  // Parties.
  const std::string company_cui = util::trim(company.cui);
  {
    std::string_view rest = company_cui;
    if (starts_with_ro(rest)) rest.remove_prefix(2);
    bool ok = rest.size() >= 2 && rest.size() <= 10;
    for (char c : rest) ok = ok && c >= '0' && c <= '9';
    if (!ok) {
      errors.push_back(fmt::format(
          "[BR-RO-010] CIF furnizor invalid: '{}'. Formatul corect: RO urmat de 2-10 cifre (ex. "
          "RO12345678).",
          company_cui));
    }
  }
  if (rocius_rules_blank(company.legal_name))
    errors.push_back("[BR-RO-011] Denumirea legală a furnizorului este obligatorie.");
  if (rocius_rules_blank(company.address))
    errors.push_back("[BR-RO-012] Adresa furnizorului este obligatorie.");
  if (rocius_rules_blank(company.city))
    errors.push_back("[BR-RO-013] Localitatea furnizorului este obligatorie.");
  if (rocius_rules_blank(company.country))
    errors.push_back("[BR-RO-014] Codul de țară al furnizorului este obligatoriu (ex. RO).");
  if (rocius_rules_blank(contact.legal_name))
    errors.push_back("[BR-RO-015] Denumirea legală a cumpărătorului este obligatorie.");
  const std::string contact_cui = util::trim(contact.cui.value_or(""));
  if (!contact.is_individual && contact_cui.empty())
    errors.push_back(
        "[BR-RO-016] CIF/identificator cumpărător lipsește. Adăugați CIF-ul clientului.");
  // The VAT codes are judged as the document writes them: the writer puts the prefix
  // before stored digits, so only a code it cannot prefix (another country's) is wrong.
  const std::optional<std::string> contact_vat_id = document_customer_vat_id(in);
  if (equals_ro(util::trim(contact.country)) && contact.vat_payer && contact_vat_id &&
      !starts_with_ro(*contact_vat_id)) {
    errors.push_back(fmt::format(
        "[BR-RO-017] Cumpărătorul este plătitor TVA dar CIF-ul '{}' nu are prefixul 'RO'. "
        "Adăugați prefixul RO.",
        *contact_vat_id));
  }
  if (rocius_rules_blank(contact.country))
    errors.push_back("[BR-RO-018] Codul de țară al cumpărătorului este obligatoriu.");
  if (rocius_rules_blank(contact.address.value_or("")))
    errors.push_back(
        "[BR-RO-080] Adresa cumpărătorului (strada) este obligatorie pentru e-Factura. Completați "
        "adresa clientului.");
  if (rocius_rules_blank(contact.city.value_or("")))
    errors.push_back(
        "[BR-RO-090] Localitatea cumpărătorului este obligatorie pentru e-Factura. Completați "
        "localitatea clientului.");
  {
    std::vector<std::string> problems;
    if (equals_ro(util::trim(company.country))) {
      const std::string k = util::trim(company.county);
      if (k.empty() || !is_county_code(county_iso_code(k)))
        problems.push_back(fmt::format(
            "județul furnizorului ('{}') lipsește sau nu este un județ românesc valid", k));
    }
    if (equals_ro(util::trim(contact.country))) {
      const std::string k = util::trim(contact.county.value_or(""));
      if (k.empty() || !is_county_code(county_iso_code(k)))
        problems.push_back(fmt::format(
            "județul cumpărătorului ('{}') lipsește sau nu este un județ românesc valid", k));
    }
    if (!problems.empty()) {
      errors.push_back(fmt::format(
          "[BR-RO-110] {}. Pentru părțile din România județul este obligatoriu pentru e-Factura — "
          "folosiți numele județului (ex. Cluj, Ilfov) sau sectorul pentru București (ex. Sector "
          "3).",
          join(problems, "; ")));
    }
  }

  // Header.
  if (lines.empty())
    errors.push_back(
        "[BR-RO-020] Factura nu conține nicio linie. Adăugați cel puțin un produs/serviciu.");
  if (rocius_rules_blank(inv.full_number))
    errors.push_back("[BR-RO-021] Numărul facturii (full_number) lipsește.");
  const bool issue_ok = is_valid_date(inv.issue_date);
  const bool due_ok = is_valid_date(inv.due_date);
  if (!issue_ok)
    errors.push_back(fmt::format(
        "[BR-RO-022] Data emiterii '{}' nu este în format ISO (YYYY-MM-DD).", inv.issue_date));
  if (!due_ok)
    errors.push_back(fmt::format(
        "[BR-RO-023] Data scadenței '{}' nu este în format ISO (YYYY-MM-DD).", inv.due_date));
  if (inv.due_date < inv.issue_date)
    errors.push_back(fmt::format(
        "[BR-RO-024] Data scadenței ({}) este înainte de data emiterii ({}). Scadența trebuie să "
        "fie >= data emiterii.",
        inv.due_date, inv.issue_date));
  const std::string series = util::trim(inv.series);
  if (series.empty()) {
    errors.push_back("[BR-RO-025] Seria facturii lipsește.");
  } else if (!valid_series(series)) {
    errors.push_back(fmt::format(
        "[BR-RO-025] Seria '{}' conține caractere invalide. Folosiți doar litere, cifre, '-' sau "
        "'_'.",
        series));
  }
  if (inv.number < 1)
    errors.push_back(fmt::format(
        "[BR-RO-026] Numărul facturii ({}) trebuie să fie un întreg pozitiv.", inv.number));
  const std::string currency = util::trim(inv.currency);
  {
    bool ok = currency.size() == 3;
    for (char c : currency) ok = ok && c >= 'A' && c <= 'Z';
    if (!ok)
      errors.push_back(fmt::format(
          "[BR-RO-027] Codul monedei '{}' invalid. Trebuie să fie cod ISO 4217 de 3 litere "
          "majuscule (ex. RON, EUR, USD).",
          currency));
  }
  if (util::ascii_upper(inv.currency) != "RON") {
    if (!inv.exchange_rate) {
      errors.push_back(fmt::format(
          "[BR-RO-028] Moneda facturii este '{}' (diferită de RON) dar cursul de schimb lipsește. "
          "Introduceți cursul BNR valabil la data emiterii.",
          inv.currency));
    } else if (!(*inv.exchange_rate > 0)) {
      errors.push_back(
          fmt::format("[BR-RO-028] Cursul de schimb pentru '{}' este invalid ({:.6f}). Cursul "
                      "trebuie să fie un "
                      "număr pozitiv (RON per 1 unitate de monedă străină).",
                      inv.currency, *inv.exchange_rate));
    }
  }

  // Payment by transfer needs the supplier's account in the document (BR-61).
  {
    const std::string means = util::trim(inv.payment_means_code);
    const bool has_iban = company.iban && !rocius_rules_blank(*company.iban);
    if ((means == "30" || means == "58") && !has_iban) {
      errors.push_back(fmt::format(
          "[BR-61] Modalitatea de plată {} (transfer bancar) cere IBAN-ul furnizorului în factură. "
          "Adăugați IBAN-ul companiei în datele firmei sau alegeți o modalitate de plată care nu "
          "cere cont (ex. 10 — numerar).",
          means));
    }
  }

  // Lines.
  std::vector<std::size_t> no_name, zero_qty, no_unit, neg_price;
  std::vector<std::string> bad_cat, bad_rate, bad_sub, bad_vat;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const InvoiceDocLine& l = lines[i];
    const std::size_t n = i + 1;
    if (rocius_rules_blank(l.name)) no_name.push_back(n);
    const Decimal q = value(l.quantity);
    const Decimal price = value(l.unit_price);
    const Decimal rate = value(l.vat_rate);
    if (q.is_zero()) zero_qty.push_back(n);
    if (rocius_rules_blank(l.unit)) no_unit.push_back(n);
    if (price < 0) neg_price.push_back(n);
    const std::string& cat = l.vat_category;
    if (!known_category(cat)) bad_cat.push_back(fmt::format("linia {} ('{}')", n, cat));
    if (cat == "E" || cat == "G" || cat == "K" || cat == "O" || cat == "Z" || cat == "AE") {
      if (!rate.is_zero())
        bad_rate.push_back(
            fmt::format("linia {}: categoria {} trebuie să aibă cota TVA 0% (actual: {}%)", n, cat,
                        l.vat_rate));
    } else if (cat == "S") {
      // The rates in force now and those kept for corrections of operations before the change.
      if (!util::vat_rate_in_force_from(rate, ""))
        bad_rate.push_back(fmt::format(
            "linia {}: categoria S trebuie să aibă cota TVA 5%, 9%, 11%, 19% sau 21% (actual: {}%)",
            n, l.vat_rate));
    }
    const auto product = mul(q, price);
    const Decimal net = rocius_rules_rounded(product.value_or(0));
    const Decimal stored_sub = rocius_rules_rounded(value(l.subtotal_amount));
    if (!product || disagree(net, stored_sub))
      bad_sub.push_back(fmt::format("linia {}: calculat {} ≠ stocat {}", n, rocius_rules_money(net),
                                    rocius_rules_money(stored_sub)));
    const auto tax = mul(net, rate);
    const Decimal computed_vat = rocius_rules_rounded(tax ? *tax / 100 : Decimal(0));
    const Decimal stored_vat = rocius_rules_rounded(value(l.vat_amount));
    if (!tax || disagree(computed_vat, stored_vat))
      bad_vat.push_back(fmt::format("linia {}: TVA calculat {} ≠ TVA stocat {}", n,
                                    rocius_rules_money(computed_vat),
                                    rocius_rules_money(stored_vat)));
  }
  if (!no_name.empty())
    errors.push_back(fmt::format(
        "[BR-RO-030] Liniile {} nu au denumire. Denumirea produsului/serviciului este obligatorie.",
        line_list(no_name)));
  if (!zero_qty.empty())
    errors.push_back(fmt::format(
        "[BR-RO-031] Liniile {} au cantitatea zero. Cantitatea trebuie să fie diferită de zero.",
        line_list(zero_qty)));
  if (!no_unit.empty())
    errors.push_back(
        fmt::format("[BR-RO-032] Liniile {} nu au unitate de măsură. Unitatea este obligatorie.",
                    line_list(no_unit)));
  if (!neg_price.empty())
    errors.push_back(fmt::format(
        "[BR-RO-033] Liniile {} au prețul unitar negativ. Folosiți cantitate negativă pentru "
        "stornare, nu preț negativ.",
        line_list(neg_price)));
  if (!bad_cat.empty())
    errors.push_back(fmt::format(
        "[BR-RO-034] Cod categorie TVA invalid: {}. Valori permise: S, Z, E, AE, K, G, O.",
        join(bad_cat, "; ")));
  if (!bad_rate.empty())
    errors.push_back(
        fmt::format("[BR-RO-035] Cote TVA incorecte pentru categorii: {}.", join(bad_rate, "; ")));
  if (!bad_sub.empty())
    errors.push_back(
        fmt::format("[BR-RO-036] Subtotaluri linie incorecte (cantitate × preț ≠ subtotal): {}.",
                    join(bad_sub, "; ")));
  if (!bad_vat.empty())
    errors.push_back(
        fmt::format("[BR-RO-037] Sume TVA linie incorecte (net × cotă TVA ≠ TVA stocat): {}.",
                    join(bad_vat, "; ")));

  // Totals.
  {
    Decimal sub_sum, vat_sum;
    bool overflow = false;
    for (const InvoiceDocLine& l : lines) {
      const auto a = sub_sum.checked_add(value(l.subtotal_amount));
      const auto b = vat_sum.checked_add(value(l.vat_amount));
      if (!a || !b) {
        overflow = true;
        break;
      }
      sub_sum = *a;
      vat_sum = *b;
    }
    const Decimal lines_sub = rocius_rules_rounded(sub_sum);
    const Decimal header_sub = rocius_rules_rounded(value(inv.subtotal_amount));
    if (overflow || disagree(lines_sub, header_sub))
      errors.push_back(fmt::format(
          "[BR-RO-040] Suma subtotaluri linii ({}) ≠ subtotal factură ({}). Diferență: {} RON.",
          rocius_rules_money(lines_sub), rocius_rules_money(header_sub),
          rocius_rules_money(lines_sub.checked_sub(header_sub).value_or(0).abs())));
    const Decimal lines_vat = rocius_rules_rounded(vat_sum);
    const Decimal header_vat = rocius_rules_rounded(value(inv.vat_amount));
    if (overflow || disagree(lines_vat, header_vat))
      errors.push_back(fmt::format(
          "[BR-RO-041] Suma TVA linii ({}) ≠ TVA total factură ({}). Diferență: {} RON.",
          rocius_rules_money(lines_vat), rocius_rules_money(header_vat),
          rocius_rules_money(lines_vat.checked_sub(header_vat).value_or(0).abs())));
    const Decimal s = header_sub;
    const Decimal v = header_vat;
    const Decimal e = rocius_rules_rounded(s.checked_add(v).value_or(0));
    const Decimal t = rocius_rules_rounded(value(inv.total_amount));
    if (disagree(t, e))
      errors.push_back(fmt::format(
          "[BR-RO-042] Total factură ({}) ≠ subtotal ({}) + TVA ({}) = {}.", rocius_rules_money(t),
          rocius_rules_money(s), rocius_rules_money(v), rocius_rules_money(e)));
  }
  {
    // Per-category VAT within the authority's own tolerance: the breakdown's tax may differ
    // from base × rate by less than one unit, as line-by-line rounding legitimately does.
    struct Group {
      Decimal base, vat, rate;
    };
    std::map<std::pair<std::string, std::string>, Group> groups;  // sorted: a fixed order
    for (const InvoiceDocLine& l : lines) {
      const Decimal rate = value(l.vat_rate);
      Group& g = groups[{l.vat_category, rate.to_string()}];
      g.rate = rate;
      g.base = g.base.checked_add(rocius_rules_rounded(value(l.subtotal_amount))).value_or(g.base);
      g.vat = g.vat.checked_add(rocius_rules_rounded(value(l.vat_amount))).value_or(g.vat);
    }
    std::vector<std::string> described;
    for (const auto& [key, g] : groups) {
      const auto product = g.base.checked_mul(g.rate);
      const Decimal computed = rocius_rules_rounded(product ? *product / 100 : Decimal(0));
      const Decimal summed = rocius_rules_rounded(g.vat);
      const auto diff = computed.checked_sub(summed);
      if (!product || !diff || diff->abs() >= 1) {
        described.push_back(fmt::format("categoria {} @ {}%: TVA calculat {} ≠ TVA sumă linii {}",
                                        key.first, key.second, rocius_rules_money(computed),
                                        rocius_rules_money(summed)));
      }
    }
    if (!described.empty())
      errors.push_back(fmt::format("[BR-RO-043] Defalcare TVA pe categorii incorectă: {}.",
                                   join(described, "; ")));
  }

  // Storno.
  if (in.billing_reference) {
    if (in.billing_reference->empty())
      errors.push_back(
          "[BR-RO-050] Factura storno (tip 381) necesită referință la factura originală "
          "(BillingReference). Refaceți storno-ul din detaliile facturii originale.");
    std::vector<std::size_t> positive;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (value(lines[i].quantity) > 0) positive.push_back(i + 1);
    }
    if (!positive.empty())
      errors.push_back(fmt::format(
          "[BR-RO-051] Factura storno trebuie să aibă cantități negative pe toate liniile. Liniile "
          "{} au cantitate pozitivă.",
          line_list(positive)));
  }

  // VAT categories against the VAT status.
  auto any_category = [&](std::string_view c) {
    for (const InvoiceDocLine& l : lines)
      if (l.vat_category == c) return true;
    return false;
  };
  const bool has_o = any_category("O");
  bool has_other = false;
  for (const InvoiceDocLine& l : lines) has_other = has_other || l.vat_category != "O";
  if (has_o && has_other)
    errors.push_back(
        "[BR-O-11] O factură cu o linie categorie TVA 'O' (în afara sferei TVA) nu poate conține "
        "și alte categorii TVA (S/Z/E/AE/K/G). Separați liniile pe facturi distincte.");
  if (company.vat_payer && has_o)
    errors.push_back(
        "[BR-O-02] Furnizorul este plătitor de TVA dar factura conține o linie cu categoria TVA "
        "'O' (în afara sferei TVA). Un plătitor de TVA nu poate emite linii 'O' — verificați "
        "categoria TVA a liniilor sau statutul de plătitor al furnizorului.");
  if (!company.vat_payer) {
    static const std::tuple<std::string_view, std::string_view, std::string_view> rows[] = {
        {"K", "BR-IC-02", "livrare intracomunitară scutită"},
        {"G", "BR-G-02", "export în afara UE"},
        {"E", "BR-E-02", "scutit de TVA"},
        {"AE", "BR-AE-02", "taxare inversă"},
        {"Z", "BR-Z-02", "cotă zero de TVA"},
    };
    std::vector<std::string> texts;
    for (const auto& [cat, code, description] : rows) {
      if (any_category(cat))
        texts.push_back(fmt::format(
            "[{}] Factura conține linii cu categoria TVA '{}' ({}), dar furnizorul nu este "
            "plătitor de TVA — ANAF respinge factura pentru că lipsește codul de TVA al "
            "furnizorului. Pentru un neplătitor folosiți categoria 'O' (în afara sferei TVA).",
            code, cat, description));
    }
    if (!texts.empty()) errors.push_back(join(texts, " "));
    bool taxed = any_category("S");
    for (const InvoiceDocLine& l : lines) taxed = taxed || !value(util::trim(l.vat_rate)).is_zero();
    if (taxed)
      errors.push_back(
          "[BR-S-02] Furnizor neplătitor de TVA nu poate emite linii cu TVA (categoria S) — "
          "folosiți categoria O (în afara sferei TVA).");
  }
  if (any_category("K") && contact_cui.empty())
    errors.push_back(
        "[BR-IC-02] Factura conține linii cu categoria TVA 'K' (livrare intracomunitară scutită), "
        "dar cumpărătorul nu are CIF/cod de TVA. O livrare intracomunitară scutită cere codul de "
        "TVA al cumpărătorului (BT-48) — completați codul de TVA al clientului sau folosiți "
        "categoria corectă (o vânzare B2C în UE este în mod normal taxabilă, categoria 'S').");

  // The delivery place of an intra-community supply is the customer's address, which
  // then needs its region as well.
  if (any_category("K") && rocius_rules_blank(contact.county.value_or("")))
    errors.push_back(std::string(kDeliveryRegionMissing));

  // Bucharest sector.
  auto has_sector = [](std::string_view a, std::string_view b, std::string_view c) {
    return bucharest_sector_name(a) || bucharest_sector_name(b) || bucharest_sector_name(c);
  };
  if (county_iso_code(company.county) == "RO-B" &&
      !has_sector(company.county, company.city, company.address)) {
    errors.push_back(
        "[BR-RO-100] Adresa furnizorului din București necesită sectorul (ex. «Sector 3») pentru "
        "e-Factura. Completați sectorul în câmpul județ, localitate sau adresă.");
  } else if (contact.county && county_iso_code(*contact.county) == "RO-B" &&
             !has_sector(*contact.county, contact.city.value_or(""),
                         contact.address.value_or(""))) {
    errors.push_back(
        "[BR-RO-101] Adresa cumpărătorului din București necesită sectorul (ex. «Sector 3») pentru "
        "e-Factura. Completați sectorul în câmpul județ, localitate sau adresă.");
  }

  length_errors(in, errors);

  // Warnings.
  if (issue_ok && due_ok) {
    const auto issue = std::chrono::sys_days(*util::parse_iso_date(inv.issue_date));
    const auto due = std::chrono::sys_days(*util::parse_iso_date(inv.due_date));
    const auto days = (due - issue).count();
    if (days >= 366)
      warnings.push_back(fmt::format(
          "[W01] Scadența este la {} zile de la emitere. Verificați dacă este corect.", days));
  }
  {
    std::vector<std::size_t> zero;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (value(lines[i].subtotal_amount).is_zero() && value(lines[i].unit_price).is_zero())
        zero.push_back(i + 1);
    }
    if (!zero.empty())
      warnings.push_back(fmt::format(
          "[W02] Liniile {} au valoare zero. Verificați dacă este intenționat.", line_list(zero)));
  }
  if (const auto vat_id = document_supplier_vat_id(in); vat_id && !starts_with_ro(*vat_id))
    warnings.push_back(fmt::format(
        "[W03] Furnizorul este plătitor TVA dar CIF-ul '{}' nu are prefixul 'RO'. ANAF poate "
        "respinge factura.",
        *vat_id));
  if (!(inv.issue_date < util::latest_vat_change_day())) {
    bool historic = false;
    bool nine = false;
    for (const InvoiceDocLine& l : lines) {
      if (l.vat_category != "S") continue;
      const Decimal r = value(l.vat_rate);
      historic = historic || (util::vat_rate_in_force_from(r, "") &&
                              !util::vat_rate_in_force(r, inv.issue_date));
      nine = nine || r == 9;
    }
    if (historic)
      warnings.push_back(
          "[W04] Cotă TVA istorică (19%/5%/9%) pe o factură din perioada curentă — validă doar "
          "pentru regularizări, storno de avans sau corecții ale operațiunilor cu fapt generator "
          "înainte de 01.08.2025.");
    if (nine)
      warnings.push_back(
          "[W05] Cota 9% (tranzitorie, locuințe) cere TOATE condițiile art. 126 Legea 141/2025: "
          "locuință ≤ 120 mp utili, valoare ≤ 600.000 lei fără TVA, către persoane fizice, cu "
          "antecontract anterior datei de 01.08.2025. Confirmați înainte de emitere.");
  }

  return report;
}

}  // namespace tovanel::ubl
