#include "commands/import/import_wave_c/saga_dbf.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "commands/import/import_wave_c/adapters.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

constexpr const char* kCannotOpen = "SAGA DBF: nu se poate deschide fișierul: ";
constexpr const char* kHeaderFailed = "SAGA DBF: citire header eșuată: ";
constexpr const char* kNoColumns = "SAGA DBF: fișier fără coloane.";
constexpr const char* kUnreadable = "SAGA DBF: rând necitibil: ";
constexpr const char* kNothingKnown =
    "SAGA DBF: nicio coloană recunoscută — fișierul nu este un DBF de parteneri sau articole "
    "SAGA, sau coloanele necesită un column_map explicit.";
constexpr const char* kNoFiscalCode =
    "SAGA DBF parteneri: câmpul CUI/CIF nu a fost găsit (COD_FISCAL/CUI/CIF). Deduplicarea după "
    "CUI va fi indisponibilă.";
constexpr const char* kNoPartnerName =
    "SAGA DBF parteneri: câmpul DENUMIRE nu a fost găsit. Contactele importate nu vor avea nume.";
constexpr const char* kNoArticleName =
    "SAGA DBF articole: câmpul DENUMIRE nu a fost găsit. Produsele importate nu vor avea "
    "denumire.";

// The wizard's choice for a column the user leaves out.
constexpr std::string_view kSkip = "(SKIP)";

constexpr const char* kPartnerSource = "SAGA_DBF_PARTNER";
constexpr const char* kArticleSource = "SAGA_DBF_ARTICOL";

enum class PartnerField {
  FiscalCode,
  Name,
  Registration,
  Address,
  City,
  County,
  Country,
  Email,
  Phone,
  NaturalPerson,
  Code
};
enum class ArticleField { Code, Name, Unit, VatRate, Price, Service, Barcode, Stock };

template <typename F>
struct FieldNames {
  F field;
  std::vector<std::string_view> targets;  // what a column map may name
  std::vector<std::string_view> columns;  // column names known by themselves
};

const std::vector<FieldNames<PartnerField>> kSagaDbfPartnerFields = {
    {PartnerField::FiscalCode,
     {"CUI", "CIF", "COD_FISCAL"},
     {"CUI", "CIF", "FISCAL", "COD_FISC", "CODFISCAL", "COD_FISCAL"}},
    {PartnerField::Name,
     {"NAME", "DENUMIRE"},
     {"DEN", "NUME", "FIRMA", "DENUMIRE", "DENUMIRE_", "NUMEFIRMA"}},
    {PartnerField::Registration, {"REG_COM"}, {"REGCOM", "NR_REG", "REG_COM", "NR_REG_COM"}},
    {PartnerField::Address, {"ADRESA", "ADDRESS"}, {"ADR", "ADRESA", "STRADA"}},
    {PartnerField::City, {"CITY", "LOCALITATE"}, {"ORAS", "LOCALIT", "LOCALITATE"}},
    {PartnerField::County, {"JUDET", "COUNTY"}, {"JUD", "JUDET", "JUDETE"}},
    {PartnerField::Country, {"TARA", "COUNTRY"}, {"TARA", "TARA_", "COUNTRY"}},
    {PartnerField::Email, {"EMAIL"}, {"MAIL", "EMAIL", "E_MAIL"}},
    {PartnerField::Phone, {"TEL", "PHONE"}, {"TEL", "FAX", "PHONE", "MOBIL", "TELEFON"}},
    {PartnerField::NaturalPerson,
     {"IS_INDIVIDUAL", "PERSFIZ"},
     {"PF", "IS_PF", "PERSFIZ", "PFIZICA", "PERS_FIZ"}},
    {PartnerField::Code, {"COD", "CODE"}, {"ID", "COD", "CODP", "COD_PART"}},
};

const std::vector<FieldNames<ArticleField>> kSagaDbfArticleFields = {
    {ArticleField::Code, {"COD", "CODE"}, {"ID", "COD", "CODA", "COD_ART", "CODARTICOL"}},
    {ArticleField::Name, {"NAME", "DENUMIRE"}, {"DEN", "DENUMIRE", "DESCRIERE", "NUMEARTICOL"}},
    {ArticleField::Unit, {"UM", "UNIT"}, {"UM", "UNIT", "UNMS", "UNITATE"}},
    {ArticleField::VatRate,
     {"PROCTVA", "VAT_RATE", "VATRATE"},
     {"TVA", "PROCTVA", "COT_TVA", "COTA_TVA", "PROCENTTVA"}},
    {ArticleField::Price, {"PRET", "PRICE"}, {"PRET", "PRET_V", "PRET_VANZ", "PRETVANZARE"}},
    {ArticleField::Service, {"SERVICIU", "IS_SERVICE"}, {"TIP", "SERV", "IS_SERV", "SERVICIU"}},
    {ArticleField::Barcode,
     {"BARCODE", "COD_BARE"},
     {"EAN", "EAN13", "CODBARE", "BARCODE", "COD_BARE"}},
    {ArticleField::Stock,
     {"STOCK_QTY", "CANTITATE"},
     {"QTY", "CANT", "STOC", "STOCURI", "CANTITATE"}},
};

// The map's target for a column: the name as written, then in upper case.
std::optional<std::string> mapped_target(const std::optional<util::Json>& map,
                                         const std::string& column) {
  if (!map || !map->is_object() || map->empty()) return std::nullopt;
  for (const std::string& key : {column, util::ascii_upper(column)}) {
    const auto it = map->find(key);
    if (it != map->end()) {
      if (!it->is_string()) return std::nullopt;
      return util::ascii_upper(it->get<std::string>());
    }
  }
  return std::nullopt;
}

// Column index -> field of one table.
template <typename F>
std::vector<std::optional<F>> recognise(const std::vector<Field>& fields,
                                        const std::vector<FieldNames<F>>& table,
                                        const std::optional<util::Json>& map) {
  std::vector<std::optional<F>> out(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (auto target = mapped_target(map, fields[i].name)) {
      if (*target == kSkip) continue;  // the user left the column out
      for (const auto& names : table) {
        if (std::find(names.targets.begin(), names.targets.end(), *target) != names.targets.end())
          out[i] = names.field;
      }
      if (out[i]) continue;
    }
    const std::string upper = util::ascii_upper(fields[i].name);
    for (const auto& names : table) {
      if (std::find(names.columns.begin(), names.columns.end(), upper) != names.columns.end())
        out[i] = names.field;
    }
  }
  return out;
}

template <typename F>
bool maps_to(const std::vector<std::optional<F>>& mapping, std::optional<F> wanted = {}) {
  return std::any_of(mapping.begin(), mapping.end(),
                     [&](const std::optional<F>& f) { return f && (!wanted || *f == *wanted); });
}

bool flag_test(const std::string& text) {
  const std::string t = util::ascii_upper(text);
  return t == "1" || t == "D" || t == "T" || t == "DA" || t == "YES" || t == "TRUE";
}

std::string double_text(double d) {
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed);
  if (r.ec != std::errc()) return {};
  return std::string(buffer, r.ptr);
}

Table open_table(std::string_view bytes, const std::optional<Memo>& memo, const char* prefix) {
  try {
    return open_for_import(bytes, memo);
  } catch (const DbfError& e) {
    throw AppError::other(std::string(prefix) + e.what());
  }
}

std::optional<std::string> saga_dbf_present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::string dbf_value_text(const Value& v) {
  using K = Value::Kind;
  switch (v.kind) {
    case K::Absent:
      return {};
    case K::Character:
    case K::Memo:
      return util::trim(v.text);
    case K::Double:
      return std::isfinite(v.real) ? double_text(v.real) : std::string();
    case K::Integer:
      return std::to_string(v.integer);
    case K::Logical:
      return v.logical ? "true" : "false";
    default:
      return v.text;  // exact numbers, dates and date-times are kept as their text
  }
}

std::string dbf_record_json(const std::vector<Field>& fields, const Record& record) {
  using K = Value::Kind;
  std::vector<std::size_t> order(fields.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return fields[a].name < fields[b].name; });
  std::string out = "{";
  for (const std::size_t i : order) {
    if (out.size() > 1) out += ',';
    append_json_string(out, fields[i].name);
    out += ':';
    const Value& v = record[i];
    switch (v.kind) {
      case K::Numeric:
      case K::Float:
        out += v.text;  // already a plain, exact JSON number
        break;
      case K::Double:
        out += std::isfinite(v.real) ? double_text(v.real) : "null";
        break;
      case K::Integer:
        out += std::to_string(v.integer);
        break;
      case K::Logical:
        out += v.logical ? "true" : "false";
        break;
      default:
        append_json_string(out, dbf_value_text(v));
    }
  }
  return out + "}";
}

ParsedImport import_saga_dbf(std::string_view bytes, const std::optional<util::Json>& column_map,
                             const std::optional<Memo>& memo) {
  ParsedImport out;
  Table table = open_table(bytes, memo, kCannotOpen);
  const auto& fields = table.fields();
  if (fields.empty()) {
    out.warnings.push_back(kNoColumns);
    return out;
  }
  const auto partner = recognise(fields, kSagaDbfPartnerFields, column_map);
  const auto article = recognise(fields, kSagaDbfArticleFields, column_map);

  std::vector<Record> records;
  while (true) {
    try {
      auto r = table.next();
      if (!r) break;
      records.push_back(std::move(*r));
    } catch (const DbfError& e) {
      out.warnings.push_back(std::string(kUnreadable) + e.what());
    }
  }

  // A fiscal code makes a partner table; without one, a column only articles have (a unit,
  // a VAT rate, a price) makes an article table, since COD and DENUMIRE name both kinds.
  bool article_only = false;
  for (std::size_t i = 0; i < fields.size(); ++i) article_only |= article[i] && !partner[i];
  const bool partners =
      maps_to(partner, {PartnerField::FiscalCode}) || (!article_only && maps_to(partner));
  if (partners) {
    if (!maps_to(partner, {PartnerField::FiscalCode})) out.warnings.push_back(kNoFiscalCode);
    if (!maps_to(partner, {PartnerField::Name})) out.warnings.push_back(kNoPartnerName);
    out.contacts.reserve(records.size());
    for (const auto& r : records) {
      StagedContact& c = out.contacts.emplace_back();  // filled in place: the row is large
      c.id = util::uuid_v7();
      c.source = kPartnerSource;
      c.raw_json = dbf_record_json(fields, r);
      c.contact_type = "COMPANY";
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!partner[i]) continue;
        std::string text = dbf_value_text(r[i]);
        if (text.empty()) continue;
        switch (*partner[i]) {
          case PartnerField::FiscalCode:
            c.cui_canonical = canonical_cui(text);
            c.dedup_key = saga_dbf_present(*c.cui_canonical);
            c.cui_raw = std::move(text);
            break;
          case PartnerField::Name:
            c.legal_name = std::move(text);
            break;
          case PartnerField::Registration:
            if (!c.source_code) c.source_code = std::move(text);
            break;
          case PartnerField::Code:
            c.source_code = std::move(text);
            break;
          case PartnerField::Address:
            c.address = std::move(text);
            break;
          case PartnerField::City:
            c.city = std::move(text);
            break;
          case PartnerField::County:
            c.county = std::move(text);
            break;
          case PartnerField::Country:
            c.country = std::move(text);
            break;
          case PartnerField::Email:
            c.email = std::move(text);
            break;
          case PartnerField::Phone:
            c.phone = std::move(text);
            break;
          case PartnerField::NaturalPerson:
            c.is_individual = flag_test(text);
            if (*c.is_individual) c.contact_type = "INDIVIDUAL";
            break;
        }
      }
    }
    return out;
  }
  if (maps_to(article)) {
    if (!maps_to(article, {ArticleField::Name})) out.warnings.push_back(kNoArticleName);
    out.products.reserve(records.size());
    for (const auto& r : records) {
      StagedProduct& p = out.products.emplace_back();
      p.id = util::uuid_v7();
      p.source = kArticleSource;
      p.raw_json = dbf_record_json(fields, r);
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (!article[i]) continue;
        std::string text = dbf_value_text(r[i]);
        if (text.empty()) continue;
        switch (*article[i]) {
          case ArticleField::Code:
            p.source_code = text;
            p.code = text;
            p.dedup_key = std::move(text);
            break;
          case ArticleField::Name:
            p.name = std::move(text);
            break;
          case ArticleField::Unit:
            p.unit = std::move(text);
            break;
          case ArticleField::VatRate:
            p.vat_rate = std::move(text);
            break;
          case ArticleField::Price:
            p.unit_price = std::move(text);
            break;
          case ArticleField::Service:
            p.is_service = flag_test(text);
            break;
          case ArticleField::Barcode:
            p.barcode = std::move(text);
            break;
          case ArticleField::Stock:
            p.stock_qty = std::move(text);
            break;
        }
      }
    }
    return out;
  }
  out.warnings.push_back(kNothingKnown);
  return out;
}

std::vector<DetectedColumn> detect_dbf_columns(std::string_view bytes,
                                               const std::optional<Memo>& memo) {
  Table table = open_table(bytes, memo, kHeaderFailed);
  std::optional<Record> first;
  try {
    first = table.next();
  } catch (const DbfError&) {
    // An undecodable first record leaves the samples empty; no later record stands in.
  }
  std::vector<DetectedColumn> out;
  const auto& fields = table.fields();
  out.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.push_back({fields[i].name, first ? dbf_value_text((*first)[i]) : std::string()});
  }
  return out;
}

}  // namespace tovanel
