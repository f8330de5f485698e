// WinMentor's export packages: INI-like sections of partners, articles and invoices.

#include <algorithm>
#include <map>
#include <set>

#include <fmt/format.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "util/iconv.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

constexpr const char* kWinmentorSource = "WINMENTOR_TXT";
constexpr const char* kReplaced =
    "WinMentor: encoding decode had replacement chars — file may not be Windows-1250";
constexpr const char* kWarehouses =
    "WinMentor: secțiune gestiune '{}' ignorată (W1 parse-only; commit engine W4 va crea "
    "gestiunile).";
constexpr const char* kSchedules =
    "WinMentor: secțiune scadențe '{}' ignorată în W1 (va fi procesată în W4).";
constexpr const char* kUnknownSection = "WinMentor: secțiune necunoscută '{}' — ignorată.";
constexpr const char* kUnknownPartnerKey =
    "WinMentor: cheie necunoscută în [ParteneriNoi_{}]: '{}' — ignorată (câmpuri extensibile "
    "WinMentor).";
constexpr const char* kUnknownArticleKey =
    "WinMentor: cheie necunoscută în [ArticoleNoi_{}]: '{}' — ignorată.";
constexpr const char* kNoInfo =
    "WinMentor: [InfoPachet] absent — direcția pentru [Factura_{}] dedusă ca ISSUED.";
constexpr const char* kWinmentorUnknownKind =
    "WinMentor: [InfoPachet] Tipdocument='{}' nerecunoscut pentru [Factura_{}] — tratat ca "
    "ISSUED. Verificați pe un export real.";
constexpr const char* kNoItems = "WinMentor: [Items_{}] lipsește pentru [Factura_{}].";
constexpr const char* kSubKey =
    "WinMentor: sub-cheie '{}' în [Items_{}] ignorată în W1 (va fi procesată în W4).";

const std::set<std::string> kKnownPartnerKeys = {
    "banci",        "conturi",      "scadentac",     "scadentav",     "marcaagent", "sediu",
    "clasa",        "codextern",    "codintern",     "exportsaft",    "simboltara", "tipcontabil",
    "seriebuletin", "numarbuletin", "institpublica", "registrucomert"};
const std::set<std::string> kKnownArticleKeys = {
    "clasa",        "volum",         "codcpv",        "codcnas",        "tipefact",
    "tipserie",     "codvamal",      "greutate",      "tvainclus",      "suprafata",
    "zileplata",    "stocminim",     "descriere",     "tipcontabil",    "contserviciu",
    "idproducator", "cantimplicita", "pretreferinta", "zerocudeducere", "gestiuneimplicita"};

// One section: its keys in file order, looked up without regard to letter case (the
// program's own samples write TipDocument where others write Tipdocument).
struct Section {
  std::string name;
  std::vector<std::pair<std::string, std::string>> entries;  // key as written, value
  std::map<std::string, std::size_t> index;                  // lower-case key -> entry

  void put(std::string key, std::string value) {
    const std::string lower = util::ascii_lower(key);
    if (const auto it = index.find(lower); it != index.end()) {
      entries[it->second].second = std::move(value);
      return;
    }
    index.emplace(lower, entries.size());
    entries.emplace_back(std::move(key), std::move(value));
  }
  const std::string* find(const char* key) const {
    const auto it = index.find(util::ascii_lower(key));
    return it == index.end() ? nullptr : &entries[it->second].second;
  }
  std::string raw_json() const {
    util::Json j = util::Json::object();
    for (const auto& [k, v] : entries) j[k] = v;
    return j.dump(-1, ' ', false, util::Json::error_handler_t::replace);
  }
};

std::string decode(std::string_view bytes, std::vector<std::string>& warnings) {
  std::string text;
  bool replaced = false;
  if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) {
    bytes.remove_prefix(3);
    replaced = !util::is_valid_utf8(bytes);
    text = util::lossy_utf8(bytes);
  } else {
    const char* from = "CP1250";
    std::size_t unit = 1;
    if (bytes.size() >= 2 && bytes.starts_with("\xFF\xFE")) {
      from = "UTF-16LE";
      unit = 2;
      bytes.remove_prefix(2);
    } else if (bytes.size() >= 2 && bytes.starts_with("\xFE\xFF")) {
      from = "UTF-16BE";
      unit = 2;
      bytes.remove_prefix(2);
    }
    text = util::iconv_decode(bytes, from, unit);
    replaced = text.find("\xEF\xBF\xBD") != std::string::npos;
  }
  if (replaced) warnings.push_back(kReplaced);
  return text;
}

std::vector<Section> read_sections(const std::string& text) {
  std::vector<Section> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view raw(text.data() + start, end - start);
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string line = util::trim(raw);
    start = end + 1;
    if (line.empty()) continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      out.push_back(Section{line.substr(1, line.size() - 2), {}, {}});
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos || out.empty()) continue;
    out.back().put(util::trim(line.substr(0, eq)), util::trim(line.substr(eq + 1)));
  }
  return out;
}

// An optional "+", then decimal digits only, within 64 bits.
std::optional<std::uint64_t> section_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return std::nullopt;
    n = n * 10 + digit;
  }
  return n;
}

std::optional<std::string> winmentor_present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string first_part(const std::string& value) {
  return util::trim(std::string_view(value).substr(0, value.find(';')));
}

std::optional<std::string> value_of(const Section& s, const char* key, bool first = false) {
  const std::string* v = s.find(key);
  if (v == nullptr) return std::nullopt;
  return winmentor_present(first ? first_part(*v) : util::trim(*v));
}

std::optional<bool> flag(const Section& s, const char* key, std::initializer_list<const char*> yes,
                         bool lower) {
  const std::string* v = s.find(key);
  if (v == nullptr) return std::nullopt;
  const std::string t =
      lower ? util::ascii_lower(util::trim(*v)) : util::ascii_upper(util::trim(*v));
  return std::any_of(yes.begin(), yes.end(), [&](const char* y) { return t == y; });
}

void warn_unknown_keys(const Section& s, const std::set<std::string>& read,
                       const std::set<std::string>& known, const char* pattern,
                       std::string_view code, std::vector<std::string>& warnings) {
  for (const auto& [key, value] : s.entries) {
    const std::string lower = util::ascii_lower(key);
    if (read.count(lower) || known.count(lower)) continue;
    warnings.push_back(fmt::format(fmt::runtime(pattern), code, key));
  }
}

StagedContact winmentor_partner_of(const Section& s, std::string code) {
  StagedContact c;
  c.id = util::uuid_v7();
  c.source = kWinmentorSource;
  c.raw_json = s.raw_json();
  c.source_code = std::move(code);
  c.cui_raw = value_of(s, "CodFiscal", true);
  if (c.cui_raw) c.cui_canonical = winmentor_present(canonical_cui(*c.cui_raw));
  c.dedup_key = c.cui_canonical;
  c.legal_name = value_of(s, "Denumire");
  c.is_individual = flag(s, "PersoanaFizica", {"d", "da"}, true);
  c.address = value_of(s, "Adresa", true);
  c.city = value_of(s, "Localitate", true);
  c.county = value_of(s, "Judet", true);
  c.country = value_of(s, "Tara");
  c.email = value_of(s, "Email", true);
  c.phone = value_of(s, "Telefon", true);
  return c;
}

StagedProduct article_of(const Section& s, const std::string& code) {
  StagedProduct p;
  p.id = util::uuid_v7();
  p.source = kWinmentorSource;
  p.raw_json = s.raw_json();
  p.source_code = code;
  p.code = code;
  p.dedup_key = code;
  p.name = value_of(s, "Denumire");
  p.unit_price = value_of(s, "PretVanzare");
  p.vat_rate = value_of(s, "ProcTVA");
  p.is_service = flag(s, "Serviciu", {"DA", "D"}, false);
  return p;
}

bool contains_lower(const std::string& key, std::initializer_list<const char*> parts) {
  const std::string lower = util::ascii_lower(key);
  return std::any_of(parts.begin(), parts.end(),
                     [&](const char* p) { return lower.find(p) != std::string::npos; });
}

}  // namespace

std::optional<std::string> winmentor_date_to_iso(std::string_view text) {
  const auto a = text.find('.');
  if (a == std::string_view::npos) return std::nullopt;
  const auto b = text.find('.', a + 1);
  if (b == std::string_view::npos || text.find('.', b + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view day = text.substr(0, a);
  const std::string_view month = text.substr(a + 1, b - a - 1);
  const std::string_view year = text.substr(b + 1);
  if (day.size() != 2 || month.size() != 2 || year.size() != 4) return std::nullopt;
  return fmt::format("{}-{}-{}", year, month, day);
}

ParsedImport parse_winmentor_txt(std::string_view bytes) {
  ParsedImport out;
  auto& warnings = out.warnings;
  const std::vector<Section> sections = read_sections(decode(bytes, warnings));

  const Section* info = nullptr;
  std::map<std::uint64_t, const Section*> headers;
  std::map<std::uint64_t, const Section*> items;
  std::map<std::string, std::size_t> partner_by_code;  // section code -> staged contact
  for (const Section& s : sections) {
    const std::string& name = s.name;
    if (name.size() == 10 && util::ascii_lower(name) == "infopachet") {
      info = &s;
    } else if (name.starts_with("ParteneriNoi_")) {
      const std::string code = name.substr(13);
      partner_by_code[code] = out.contacts.size();
      out.contacts.push_back(winmentor_partner_of(s, code));
      warn_unknown_keys(s,
                        {"codfiscal", "denumire", "persoanafizica", "adresa", "localitate", "judet",
                         "tara", "email", "telefon"},
                        kKnownPartnerKeys, kUnknownPartnerKey, code, warnings);
    } else if (name.starts_with("ArticoleNoi_")) {
      const std::string code = name.substr(12);
      out.products.push_back(article_of(s, code));
      warn_unknown_keys(s, {"denumire", "pretvanzare", "proctva", "serviciu"}, kKnownArticleKeys,
                        kUnknownArticleKey, code, warnings);
    } else if (name.starts_with("GestiuniNoi_")) {
      warnings.push_back(fmt::format(fmt::runtime(kWarehouses), name));
    } else if (name.starts_with("Factura_")) {
      if (auto n = section_number(std::string_view(name).substr(8))) headers[*n] = &s;
    } else if (name.starts_with("Items_")) {
      if (auto n = section_number(std::string_view(name).substr(6))) items[*n] = &s;
    } else if (name.starts_with("Scadente_")) {
      warnings.push_back(fmt::format(fmt::runtime(kSchedules), name));
    } else {
      warnings.push_back(fmt::format(fmt::runtime(kUnknownSection), name));
    }
  }

  for (const auto& [n, header] : headers) {
    StagedInvoice inv;
    inv.id = util::uuid_v7();
    inv.source = kWinmentorSource;
    inv.raw_json = header->raw_json();
    inv.direction = "ISSUED";
    if (info == nullptr) {
      warnings.push_back(fmt::format(fmt::runtime(kNoInfo), n));
    } else {
      const std::string* kind = info->find("Tipdocument");
      const std::string value = kind ? util::trim(*kind) : std::string();
      const std::string upper = util::ascii_upper(value);
      if (upper.find("IESIRE") != std::string::npos ||
          upper.find("IE\xC8\x98IRE") != std::string::npos) {
        inv.direction = "ISSUED";
      } else if (upper.find("INTRARE") != std::string::npos) {
        inv.direction = "RECEIVED";
      } else {
        warnings.push_back(fmt::format(fmt::runtime(kWinmentorUnknownKind),
                                       kind ? value : std::string("(absent)"), n));
      }
    }
    inv.currency = "RON";
    inv.number = value_of(*header, "NrDoc");
    inv.series = value_of(*header, "SerieCarnet");
    if (inv.number) inv.full_number = inv.series ? *inv.series + "-" + *inv.number : *inv.number;
    if (auto d = value_of(*header, "Data")) inv.issue_date = winmentor_date_to_iso(*d);
    if (auto d = value_of(*header, "Scadenta")) inv.due_date = winmentor_date_to_iso(*d);
    inv.reverse_charge = flag(*header, "TaxareInversa", {"DA", "D"}, false);
    inv.cash_vat = flag(*header, "TVAINCASARE", {"DA", "D"}, false);
    if (auto client = value_of(*header, "CodClient")) {
      if (const auto it = partner_by_code.find(*client); it != partner_by_code.end()) {
        // The package's own partner section: the invoice is that partner's.
        const StagedContact& c = out.contacts[it->second];
        inv.partner_cui_canonical = c.cui_canonical;
        inv.partner_name = c.legal_name;
      } else {
        std::string_view rest = *client;
        if (util::ascii_upper(rest.substr(0, 2)) == "RO") rest.remove_prefix(2);
        if (!rest.empty() &&
            std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })) {
          inv.partner_cui_canonical = winmentor_present(canonical_cui(*client));
        }
      }
    }
    inv.dedup_key =
        inv.direction + "|" + inv.full_number.value_or("") + "|" + inv.issue_date.value_or("");

    const auto lines_it = items.find(n);
    if (lines_it == items.end()) {
      warnings.push_back(fmt::format(fmt::runtime(kNoItems), n, n));
    } else {
      const Section& s = *lines_it->second;
      std::vector<std::pair<std::uint64_t, const std::string*>> keyed;
      for (const auto& [key, value] : s.entries) {
        if (!util::ascii_lower(key).starts_with("item_")) continue;
        const std::string_view rest = std::string_view(key).substr(5);
        if (rest.find('_') != std::string_view::npos) continue;
        if (auto k = section_number(rest)) keyed.emplace_back(*k, &value);
      }
      std::stable_sort(keyed.begin(), keyed.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      std::int32_t position = 0;
      for (const auto& [k, value] : keyed) {
        std::vector<std::string> parts;
        std::size_t from = 0;
        while (true) {
          const auto semi = value->find(';', from);
          parts.push_back(util::trim(std::string_view(*value).substr(
              from, semi == std::string::npos ? std::string::npos : semi - from)));
          if (semi == std::string::npos) break;
          from = semi + 1;
        }
        parts.resize(std::max<std::size_t>(parts.size(), 5));
        StagedInvoiceLine line;
        line.id = util::uuid_v7();
        line.position = ++position;
        line.name = winmentor_present(parts[0]);
        line.product_code = line.name;
        line.unit = winmentor_present(parts[1]);
        line.quantity = winmentor_present(parts[2]);
        line.unit_price = winmentor_present(parts[3]);
        line.warehouse = winmentor_present(parts[4]);
        inv.lines.push_back(std::move(line));
      }
      for (const auto& [key, value] : s.entries) {
        if (contains_lower(key, {"_ext", "_tva", "_serii", "_storno"})) {
          warnings.push_back(fmt::format(fmt::runtime(kSubKey), key, n));
        }
      }
    }
    out.invoices.push_back(std::move(inv));
  }
  return out;
}

}  // namespace tovanel
