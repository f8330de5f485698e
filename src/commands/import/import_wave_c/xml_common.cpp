// The XML exports of SAGA (and SmartBill, which writes the same shape): decoding, the
// record readers and the staged records built from them.

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "commands/import/import_wave_c/saga_dbf.hpp"
#include "error/app_error.hpp"
#include "util/iconv.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr const char* kUnparsable = "xml_common: nu pot parsa '{}' ca număr pentru câmpul '{}'";
constexpr const char* kBadDateForm =
    "xml_common: format dată necunoscut '{}' pentru câmpul '{}' — stocat nemodificat";
constexpr const char* kNoPartners =
    "xml_common: nu s-au găsit înregistrări de parteneri în fișierul CLI_*.xml — verificați că "
    "fișierul este un export SAGA/SmartBill de clienți.";
constexpr const char* kNoInvoices =
    "xml_common: nu s-au găsit elemente <Factura> în fișier — verificați că fișierul este un "
    "export SAGA/SmartBill de facturi.";
constexpr const char* kNoArticles =
    "xml_common: nu s-au găsit înregistrări de articole în fișierul ART_*.xml.";
constexpr const char* kUnrecognised =
    "SAGA XML: conținut nerecunoscut — fișierul nu conține elemente cunoscute SAGA. Fișier "
    "ignorat.";
constexpr const char* kValueDiffers =
    "Linie {}: Valoare sursă ({}) diferă de Cantitate*Pret ({}) cu {}";
constexpr const char* kNoNet =
    "Linie {}: nu s-a putut determina valoarea netă (Cantitate/Pret/Valoare lipsă sau invalide)";
constexpr const char* kVatDiffers = "Linie {}: TVA sursă ({}) diferă de calculat ({}) cu {}";
constexpr const char* kXmlCommonMalformed = "XML-ul nu poate fi citit (linia {})";
constexpr const char* kXmlCommonDoctype = "fișierul conține o declarație DOCTYPE, nepermisă";
constexpr const char* kInvoiceFault = "XML parse error: ";
constexpr const char* kPartnerFault = "XML CLI parse error: ";
constexpr const char* kArticleFault = "XML ART parse error: ";
constexpr const char* kSourceUnavailable =
    "Importul din sursa {} nu este disponibil în această versiune.";
constexpr const char* kRestFiles =
    "SmartBillRestAdapter::parse() nu acceptă RestCreds. Apelați fetch_smartbill() async în "
    "prealabil și transmiteți bytes-urile JSON ca ImportInput::Bytes.";

constexpr const char* kSagaXml = "SAGA_XML";
constexpr const char* kSmartBillXml = "SMARTBILL_XML";
constexpr const char* kSmartBillUnrecognised =
    "SmartBill XML: conținut nerecunoscut — fișierul nu conține <Factura>, <Cod_fiscal> sau "
    "<Denumire>. Fișier ignorat.";

// Money to cents; quantities and unit prices keep six places, so 1.125 x 100 stays 112.5.
constexpr unsigned kAmountPlaces = 2;
constexpr unsigned kQuantityPlaces = 6;

std::string xml_common_amount_text(const Decimal& d, unsigned places = kAmountPlaces) {
  return d.round_dp(places, RoundingMode::HalfAwayFromZero).to_string();
}

std::optional<std::string> xml_common_present(const std::string& text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string_view xml_common_local_name(std::string_view name) {
  const auto colon = name.rfind(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// WHATWG labels of the encodings such exports use, as iconv names them.
std::optional<std::string> iconv_name(std::string label) {
  label = util::ascii_lower(util::trim(label));
  static const std::map<std::string, std::string> names = {
      {"utf-8", "UTF-8"},
      {"utf8", "UTF-8"},
      {"unicode-1-1-utf-8", "UTF-8"},
      {"windows-1250", "CP1250"},
      {"cp1250", "CP1250"},
      {"x-cp1250", "CP1250"},
      {"windows-1252", "CP1252"},
      {"cp1252", "CP1252"},
      {"x-cp1252", "CP1252"},
      {"iso-8859-1", "CP1252"},
      {"iso8859-1", "CP1252"},
      {"latin1", "CP1252"},
      {"l1", "CP1252"},
      {"us-ascii", "CP1252"},
      {"ascii", "CP1252"},
      {"iso-8859-2", "ISO-8859-2"},
      {"iso8859-2", "ISO-8859-2"},
      {"latin2", "ISO-8859-2"},
      {"l2", "ISO-8859-2"},
      {"iso_8859-2", "ISO-8859-2"},
      {"iso-8859-16", "ISO-8859-16"},
      {"utf-16", "UTF-16LE"},
      {"utf-16le", "UTF-16LE"},
      {"utf-16be", "UTF-16BE"},
  };
  const auto it = names.find(label);
  if (it == names.end()) return std::nullopt;
  return it->second;
}

std::string declared_label(std::string_view window) {
  for (const char quote : {'"', '\''}) {
    const std::string marker = std::string("encoding=") + quote;
    const auto at = window.find(marker);
    if (at == std::string_view::npos) continue;
    const auto start = at + marker.size();
    const auto end = window.find(quote, start);
    return std::string(window.substr(start, end == std::string_view::npos ? end : end - start));
  }
  return {};
}

// The reading rules shared by the record readers: start tags, end tags and text only.
// Answers the fault's description, or nothing.
struct XmlEvents {
  std::function<void(std::string_view name, int depth)> start;
  std::function<void(std::string_view name, int depth)> end;
  std::function<void(std::string_view element, std::string value)> text;
};

void count_error_line(void* arg, const char*, xmlParserSeverities severity,
                      xmlTextReaderLocatorPtr locator) {
  auto* line = static_cast<int*>(arg);
  if (*line == 0 &&
      (severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR))
    *line = std::max(1, xmlTextReaderLocatorLineNumber(locator));
}

std::optional<std::string> read_events(std::string_view text, const XmlEvents& events) {
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  if (util::trim(text).empty()) return std::nullopt;
  // No network, no DTD, no entity expansion: the file comes from outside. The text is
  // already UTF-8; a declared legacy code page must not make the parser decode it again.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE |
                      XML_PARSE_IGNORE_ENC;
  xmlTextReaderPtr r =
      xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
  if (r == nullptr) return fmt::format(fmt::runtime(kXmlCommonMalformed), 1);
  int error_line = 0;
  xmlTextReaderSetErrorHandler(r, count_error_line, &error_line);
  std::optional<std::string> fault;
  // Views the reader's own copy of the element's name, kept until the reader is freed.
  std::string_view current;
  int rc = 0;
  while ((rc = xmlTextReaderRead(r)) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      fault = kXmlCommonDoctype;
      break;
    }
    if (type == XML_READER_TYPE_ELEMENT) {
      if (xmlTextReaderIsEmptyElement(r) == 1) continue;
      const auto* raw = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
      current = xml_common_local_name(raw ? raw : "");
      events.start(current, xmlTextReaderDepth(r));
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      const auto* raw = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
      current = {};
      events.end(xml_common_local_name(raw ? raw : ""), xmlTextReaderDepth(r));
    } else if (type == XML_READER_TYPE_TEXT) {
      const auto* raw = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
      std::string value = util::trim(raw ? raw : "");
      if (!value.empty() && !current.empty()) events.text(current, std::move(value));
    }
  }
  if (!fault && (rc < 0 || error_line > 0)) {
    fault = fmt::format(fmt::runtime(kXmlCommonMalformed), std::max(error_line, 1));
  }
  xmlFreeTextReader(r);
  return fault;
}

// The members as a compact JSON object, keys in ascending order.
using XmlCommonMember = std::pair<std::string_view, std::string>;
std::string compact_sorted(std::initializer_list<XmlCommonMember> members) {
  std::vector<const XmlCommonMember*> sorted;
  sorted.reserve(members.size());
  for (const auto& m : members) sorted.push_back(&m);
  std::sort(sorted.begin(), sorted.end(),
            [](const XmlCommonMember* a, const XmlCommonMember* b) { return a->first < b->first; });
  std::string out = "{";
  for (const XmlCommonMember* m : sorted) {
    if (out.size() > 1) out += ',';
    append_json_string(out, m->first);
    out += ':';
    append_json_string(out, m->second);
  }
  out += '}';
  return out;
}

// ---- partners --------------------------------------------------------------------------

// A record's texts by element name. A record has a handful of them: a search of a short
// list costs less than a tree's nodes, made anew for each of a large file's records.
struct PartnerRecord {
  // The names view the readers' constant field lists, so they outlive any record.
  std::vector<std::pair<std::string_view, std::string>> fields;
  const std::string* find(std::string_view name) const {
    for (const auto& [k, v] : fields) {
      if (k == name) return &v;
    }
    return nullptr;
  }
  const std::string& get(std::string_view name) const {
    static const std::string kNoText;
    const std::string* v = find(name);
    return v ? *v : kNoText;
  }
  bool has(std::string_view name) const { return find(name) != nullptr; }
  // A later text of the same element replaces the earlier one.
  void set(std::string_view name, std::string value) {
    for (auto& [k, v] : fields) {
      if (k == name) {
        v = std::move(value);
        return;
      }
    }
    fields.emplace_back(name, std::move(value));
  }
};

// Keeps `value` under the field list's own copy of `element`, when the list names it.
void keep_listed(PartnerRecord& r, const std::set<std::string_view>& listed,
                 std::string_view element, std::string value) {
  const auto it = listed.find(element);
  if (it != listed.end()) r.set(*it, std::move(value));
}

const std::set<std::string_view> kXmlCommonPartnerFields = {
    "Cod",        "Denumire", "Cod_fiscal", "Reg_com", "Tara",    "Judet",
    "Localitate", "Adresa",   "Tel",        "Email",   "Guid_cod"};

// Records of a list file: each element below the root is one record, kept when one of
// `wanted` has a text.
std::vector<PartnerRecord> read_list_records(std::string_view text, const char* fault_prefix,
                                             const std::set<std::string_view>& fields,
                                             std::initializer_list<const char*> wanted) {
  std::vector<PartnerRecord> out;
  std::optional<PartnerRecord> open;
  XmlEvents events;
  events.start = [&](std::string_view, int depth) {
    if (depth == 1) open = PartnerRecord{};
  };
  events.end = [&](std::string_view, int depth) {
    if (depth != 1 || !open) return;
    bool keep = false;
    for (const char* w : wanted) keep = keep || !open->get(w).empty();
    if (keep) out.push_back(std::move(*open));
    open.reset();
  };
  events.text = [&](std::string_view element, std::string value) {
    if (open) keep_listed(*open, fields, element, std::move(value));
  };
  if (auto fault = read_events(text, events)) throw AppError::other(fault_prefix + *fault);
  return out;
}

StagedContact partner_to_staged_contact(const PartnerRecord& p, const std::string& source) {
  StagedContact c;
  c.id = util::uuid_v7();
  c.source = source;
  c.raw_json = compact_sorted({{"cod", p.get("Cod")},
                               {"denumire", p.get("Denumire")},
                               {"cod_fiscal", p.get("Cod_fiscal")},
                               {"reg_com", p.get("Reg_com")},
                               {"tara", p.get("Tara")},
                               {"judet", p.get("Judet")},
                               {"localitate", p.get("Localitate")},
                               {"adresa", p.get("Adresa")},
                               {"tel", p.get("Tel")},
                               {"email", p.get("Email")},
                               {"guid_cod", p.get("Guid_cod")}});
  c.source_code = xml_common_present(p.get("Guid_cod"));
  if (!c.source_code) c.source_code = xml_common_present(p.get("Cod"));
  c.cui_raw = xml_common_present(p.get("Cod_fiscal"));
  if (c.cui_raw) c.cui_canonical = canonical_cui(*c.cui_raw);
  c.legal_name = xml_common_present(p.get("Denumire"));
  c.address = xml_common_present(p.get("Adresa"));
  c.city = xml_common_present(p.get("Localitate"));
  c.county = xml_common_present(p.get("Judet"));
  c.country = xml_common_present(p.get("Tara"));
  c.email = xml_common_present(p.get("Email"));
  c.phone = xml_common_present(p.get("Tel"));
  if (c.cui_canonical && !c.cui_canonical->empty()) c.dedup_key = c.cui_canonical;
  return c;
}

// The fiscal codes already staged, so that adding one contact does not scan them all.
class ContactAdder {
 public:
  explicit ContactAdder(ParsedImport& out) : out_(out) {
    for (const auto& c : out.contacts) {
      if (c.cui_canonical) seen_.insert(*c.cui_canonical);
    }
  }
  // The contact of `p`, dropped before it is made when an earlier contact has the same
  // canonical code.
  void operator()(const PartnerRecord& p, const std::string& source) {
    const auto code = xml_common_present(p.get("Cod_fiscal"));
    if (code && !seen_.insert(canonical_cui(*code)).second) return;
    out_.contacts.push_back(partner_to_staged_contact(p, source));
  }

 private:
  ParsedImport& out_;
  std::unordered_set<std::string> seen_;
};

// ---- invoices --------------------------------------------------------------------------

const std::set<std::string_view> kHeaderFields = {
    "FurnizorCIF",   "FurnizorNume",    "FurnizorNrRegCom",     "ClientCIF",
    "ClientNume",    "ClientNrRegCom",  "ClientAdresa",         "ClientLocalitate",
    "ClientJudet",   "ClientTara",      "FacturaNumar",         "FacturaSerie",
    "FacturaData",   "FacturaScadenta", "FacturaTaxareInversa", "FacturaTVAIncasare",
    "FacturaMoneda", "GUID_factura",    "GUID_cod_client"};
const std::set<std::string_view> kLineFields = {"Descriere", "CodArticolFurnizor",
                                                "UM",        "Cantitate",
                                                "Pret",      "Valoare",
                                                "ProcTVA",   "TVA",
                                                "Cont",      "Gestiune"};

struct InvoiceRecord {
  PartnerRecord header;
  std::vector<PartnerRecord> lines;
};

std::vector<InvoiceRecord> read_invoice_records(std::string_view text,
                                                std::vector<std::string>& warnings) {
  std::vector<InvoiceRecord> out;
  std::optional<InvoiceRecord> open;
  std::optional<PartnerRecord> line;
  bool in_header = false;
  XmlEvents events;
  events.start = [&](std::string_view name, int) {
    if (name == "Factura") {
      open = InvoiceRecord{};
      line.reset();
      in_header = false;
    } else if (name == "Antet" && open) {
      in_header = true;
    } else if (name == "Linie" && open) {
      line = PartnerRecord{};
    }
  };
  events.end = [&](std::string_view name, int) {
    if (name == "Antet") {
      in_header = false;
    } else if (name == "Linie" && line) {
      if (open) open->lines.push_back(std::move(*line));
      line.reset();
    } else if (name == "Factura") {
      in_header = false;
      line.reset();
      if (open) out.push_back(std::move(*open));
      open.reset();
    }
  };
  events.text = [&](std::string_view element, std::string value) {
    if (in_header && open) {
      keep_listed(open->header, kHeaderFields, element, std::move(value));
    } else if (line) {
      keep_listed(*line, kLineFields, element, std::move(value));
    }
  };
  if (auto fault = read_events(text, events)) throw AppError::other(kInvoiceFault + *fault);
  if (out.empty() && text.find("<Factura") == std::string_view::npos) {
    warnings.push_back(kNoInvoices);
  }
  return out;
}

std::optional<Decimal> xml_common_number_of(const PartnerRecord& r, const char* name,
                                            std::vector<std::string>& warnings) {
  return parse_import_decimal(r.get(name), name, warnings);
}

StagedInvoice build_staged_invoice(const InvoiceRecord& rec, const std::string& source,
                                   const std::string& own_cui, std::vector<std::string>& warnings) {
  const auto& h = rec.header;
  StagedInvoice inv;
  inv.id = util::uuid_v7();
  inv.source = source;
  inv.direction = canonical_cui(h.get("FurnizorCIF")) == own_cui ? "ISSUED" : "RECEIVED";
  const bool issued = inv.direction == "ISSUED";
  inv.partner_name = xml_common_present(h.get(issued ? "ClientNume" : "FurnizorNume"));
  const std::string partner_code = h.get(issued ? "ClientCIF" : "FurnizorCIF");
  if (!partner_code.empty() && !canonical_cui(partner_code).empty()) {
    inv.partner_cui_canonical = canonical_cui(partner_code);
  }
  inv.external_id = xml_common_present(h.get("GUID_factura"));
  inv.series = xml_common_present(h.get("FacturaSerie"));
  inv.number = xml_common_present(h.get("FacturaNumar"));
  if (inv.number) inv.full_number = inv.series.value_or("") + *inv.number;
  inv.currency = xml_common_present(h.get("FacturaMoneda")).value_or("RON");
  if (!h.get("FacturaTaxareInversa").empty()) {
    inv.reverse_charge = parse_import_bool(h.get("FacturaTaxareInversa"));
  }
  if (!h.get("FacturaTVAIncasare").empty()) {
    inv.cash_vat = parse_import_bool(h.get("FacturaTVAIncasare"));
  }
  static const Decimal hundred(100);
  static const Decimal tolerance = Decimal::from_scaled(1, 2);
  Decimal sum_net;
  Decimal sum_vat;
  std::int32_t n = 0;
  inv.lines.reserve(rec.lines.size());
  for (const auto& l : rec.lines) {
    ++n;
    const auto quantity = xml_common_number_of(l, "Cantitate", warnings);
    const auto price = xml_common_number_of(l, "Pret", warnings);
    const auto value = xml_common_number_of(l, "Valoare", warnings);
    const auto rate = xml_common_number_of(l, "ProcTVA", warnings);
    const auto source_vat = xml_common_number_of(l, "TVA", warnings);
    Decimal net;
    if (quantity && price) {
      const Decimal product = *quantity * *price;
      if (!value) {
        net = product;
      } else {
        net = *value;
        const Decimal diff = (*value - product).abs();
        if (diff > tolerance) {
          warnings.push_back(
              fmt::format(fmt::runtime(kValueDiffers), n, xml_common_amount_text(*value),
                          xml_common_amount_text(product), xml_common_amount_text(diff)));
        }
      }
    } else if (value) {
      net = *value;
    } else {
      warnings.push_back(fmt::format(fmt::runtime(kNoNet), n));
    }
    const Decimal computed = net * rate.value_or(Decimal()) / hundred;
    Decimal vat = computed;
    if (source_vat) {
      vat = *source_vat;
      const Decimal diff = (computed - *source_vat).abs();
      if (diff > tolerance) {
        warnings.push_back(
            fmt::format(fmt::runtime(kVatDiffers), n, xml_common_amount_text(*source_vat),
                        xml_common_amount_text(computed), xml_common_amount_text(diff)));
      }
    }
    StagedInvoiceLine line;
    line.id = util::uuid_v7();
    line.position = n;
    line.name = xml_common_present(l.get("Descriere"));
    line.product_code = xml_common_present(l.get("CodArticolFurnizor"));
    if (quantity) line.quantity = xml_common_amount_text(*quantity, kQuantityPlaces);
    line.unit = xml_common_present(l.get("UM"));
    if (price) line.unit_price = xml_common_amount_text(*price, kQuantityPlaces);
    if (rate) line.vat_rate = xml_common_amount_text(*rate);
    line.subtotal_amount = xml_common_amount_text(net);
    line.vat_amount = xml_common_amount_text(vat);
    line.total_amount = xml_common_amount_text(net + vat);
    line.account_code = xml_common_present(l.get("Cont"));
    line.warehouse = xml_common_present(l.get("Gestiune"));
    inv.lines.push_back(std::move(line));
    sum_net += net;
    sum_vat += vat;
  }
  inv.subtotal_amount = xml_common_amount_text(sum_net);
  inv.vat_amount = xml_common_amount_text(sum_vat);
  inv.total_amount = xml_common_amount_text(sum_net + sum_vat);
  inv.raw_json = compact_sorted({{"furnizor_cif", h.get("FurnizorCIF")},
                                 {"furnizor_nume", h.get("FurnizorNume")},
                                 {"client_cif", h.get("ClientCIF")},
                                 {"client_nume", h.get("ClientNume")},
                                 {"factura_numar", h.get("FacturaNumar")},
                                 {"factura_data", h.get("FacturaData")},
                                 {"guid_factura", h.get("GUID_factura")}});
  if (h.has("FacturaData")) {
    inv.issue_date = normalize_import_date(h.get("FacturaData"), "FacturaData", warnings);
  }
  if (h.has("FacturaScadenta")) {
    inv.due_date = normalize_import_date(h.get("FacturaScadenta"), "FacturaScadenta", warnings);
  }
  if (inv.full_number && inv.issue_date && !inv.issue_date->empty()) {
    inv.dedup_key = *inv.full_number + "|" + *inv.issue_date;
  }
  return inv;
}

// The partner of an invoice, from the side its direction names.
std::optional<PartnerRecord> invoice_partner(const PartnerRecord& h, bool customer) {
  PartnerRecord p;
  auto put = [&](const char* field, const char* from) {
    if (!h.get(from).empty()) p.set(field, h.get(from));
  };
  if (customer) {
    put("Denumire", "ClientNume");
    put("Cod_fiscal", "ClientCIF");
    put("Reg_com", "ClientNrRegCom");
    put("Adresa", "ClientAdresa");
    put("Localitate", "ClientLocalitate");
    put("Judet", "ClientJudet");
    put("Tara", "ClientTara");
  } else {
    put("Denumire", "FurnizorNume");
    put("Cod_fiscal", "FurnizorCIF");
    put("Reg_com", "FurnizorNrRegCom");
  }
  put("Guid_cod", "GUID_cod_client");
  if (p.get("Denumire").empty() && p.get("Cod_fiscal").empty()) return std::nullopt;
  return p;
}

const std::set<std::string_view> kXmlCommonArticleFields = {
    "Cod", "Denumire", "UM", "ProcTVA", "Pret", "Serviciu", "Guid_cod"};

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  const bool plain =
      util::is_valid_utf8(text) && std::none_of(text.begin(), text.end(), [](char ch) {
        return static_cast<unsigned char>(ch) < 0x20 || ch == '"' || ch == '\\';
      });
  if (!plain) {
    out += util::Json(std::string(text)).dump(-1, ' ', false, util::Json::error_handler_t::replace);
    return;
  }
  out += '"';
  out += text;
  out += '"';
}

std::optional<Decimal> parse_import_decimal(std::string_view text, std::string_view field,
                                            std::vector<std::string>& warnings) {
  std::string s(text);
  const auto comma = s.rfind(',');
  const auto point = s.rfind('.');
  if (comma != std::string::npos && point != std::string::npos) {
    if (point > comma) {
      s.erase(std::remove(s.begin(), s.end(), ','), s.end());
    } else {
      s.erase(std::remove(s.begin(), s.end(), '.'), s.end());
      std::replace(s.begin(), s.end(), ',', '.');
    }
  } else if (comma != std::string::npos) {
    std::replace(s.begin(), s.end(), ',', '.');
  }
  // Most numbers have no blank around them: parsed without the trimmed copy.
  const bool padded = !s.empty() && (static_cast<unsigned char>(s.front()) <= ' ' ||
                                     static_cast<unsigned char>(s.back()) <= ' ' ||
                                     static_cast<unsigned char>(s.front()) >= 0x80 ||
                                     static_cast<unsigned char>(s.back()) >= 0x80);
  if (auto d = padded ? Decimal::parse(util::trim(s)) : Decimal::parse(s)) return d;
  if (!text.empty()) warnings.push_back(fmt::format(fmt::runtime(kUnparsable), text, field));
  return std::nullopt;
}

bool parse_import_bool(std::string_view text) {
  const std::string t = util::ascii_upper(util::trim(text));
  return t == "D" || t == "1" || t == "DA" || t == "YES" || t == "TRUE";
}

std::string normalize_import_date(std::string_view text, std::string_view field,
                                  std::vector<std::string>& warnings) {
  const std::string t = util::trim(text);
  if (t.empty()) return t;
  auto digits = [](std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (t.size() == 10 && t[4] == '-' && t[7] == '-' && digits(t.substr(0, 4)) &&
      digits(t.substr(5, 2)) && digits(t.substr(8, 2))) {
    return t;
  }
  // DD.MM.YYYY, the usual form, or DD-MM-YYYY.
  if (t.size() == 10 && (t[2] == '.' || t[2] == '-') && t[5] == t[2] && digits(t.substr(0, 2)) &&
      digits(t.substr(3, 2)) && digits(t.substr(6, 4))) {
    const int day = (t[0] - '0') * 10 + (t[1] - '0');
    const int month = (t[3] - '0') * 10 + (t[4] - '0');
    const int year = std::stoi(t.substr(6, 4));
    if (day >= 1 && day <= 31 && month >= 1 && month <= 12 && year >= 1900) {
      return t.substr(6, 4) + "-" + t.substr(3, 2) + "-" + t.substr(0, 2);
    }
  }
  warnings.push_back(fmt::format(fmt::runtime(kBadDateForm), t, field));
  return t;
}

std::string decode_import_xml(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) {
    return util::lossy_utf8(bytes.substr(3));
  }
  if (bytes.starts_with("\xFF\xFE")) return util::iconv_decode(bytes.substr(2), "UTF-16LE", 2);
  if (bytes.starts_with("\xFE\xFF")) return util::iconv_decode(bytes.substr(2), "UTF-16BE", 2);
  const std::string_view window = bytes.substr(0, 256);
  // The declaration is ASCII: a legacy letter in the first bytes must not hide it.
  const std::optional<std::string> name = iconv_name(declared_label(window));
  if (!name || *name == "UTF-8") return util::lossy_utf8(bytes);
  return util::iconv_decode(bytes, name->c_str(), name->starts_with("UTF-16") ? 2 : 1);
}

void parse_saga_xml(std::string_view bytes, const std::string& own_cui, ParsedImport& out) {
  const std::string text = decode_import_xml(bytes);
  auto& warnings = out.warnings;
  ContactAdder add_contact(out);
  if (text.find("<Factura") != std::string::npos) {
    const auto records = read_invoice_records(text, warnings);
    out.invoices.reserve(out.invoices.size() + records.size());
    for (const auto& rec : records) {
      auto inv = build_staged_invoice(rec, kSagaXml, own_cui, warnings);
      auto p = invoice_partner(rec.header, inv.direction == "ISSUED");
      if (p) add_contact(*p, kSagaXml);
      out.invoices.push_back(std::move(inv));
    }
    return;
  }
  const bool partners = text.find("<Cod_fiscal") != std::string::npos;
  const bool articles = !partners && (text.find("<ProcTVA") != std::string::npos ||
                                      text.find("<Serviciu") != std::string::npos);
  if (articles) {
    const auto records =
        read_list_records(text, kArticleFault, kXmlCommonArticleFields, {"Denumire", "Cod"});
    if (records.empty()) warnings.push_back(kNoArticles);
    for (const auto& a : records) {
      StagedProduct p;
      p.id = util::uuid_v7();
      p.source = kSagaXml;
      p.raw_json = compact_sorted({{"cod", a.get("Cod")},
                                   {"denumire", a.get("Denumire")},
                                   {"um", a.get("UM")},
                                   {"proc_tva", a.get("ProcTVA")},
                                   {"pret", a.get("Pret")},
                                   {"serviciu", a.get("Serviciu")},
                                   {"guid_cod", a.get("Guid_cod")}});
      p.source_code = xml_common_present(a.get("Guid_cod"));
      if (!p.source_code) p.source_code = xml_common_present(a.get("Cod"));
      p.name = xml_common_present(a.get("Denumire"));
      p.unit = xml_common_present(a.get("UM"));
      p.unit_price = xml_common_present(a.get("Pret"));
      p.vat_rate = xml_common_present(a.get("ProcTVA"));
      p.code = xml_common_present(a.get("Cod"));
      if (!a.get("Serviciu").empty()) p.is_service = parse_import_bool(a.get("Serviciu"));
      p.dedup_key = p.source_code;
      const bool repeated = p.source_code && std::any_of(out.products.begin(), out.products.end(),
                                                         [&](const StagedProduct& e) {
                                                           return e.source_code == p.source_code;
                                                         });
      if (!repeated) out.products.push_back(std::move(p));
    }
    return;
  }
  if (partners || text.find("<Denumire") != std::string::npos ||
      text.find("<Guid_cod") != std::string::npos) {
    const auto records =
        read_list_records(text, kPartnerFault, kXmlCommonPartnerFields, {"Denumire", "Cod_fiscal"});
    if (records.empty()) warnings.push_back(kNoPartners);
    for (const auto& r : records) add_contact(r, kSagaXml);
    return;
  }
  warnings.push_back(kUnrecognised);
}

void parse_smartbill_xml(std::string_view bytes, const std::string& own_cui, ParsedImport& out) {
  const std::string text = decode_import_xml(bytes);
  auto& warnings = out.warnings;
  ContactAdder add_contact(out);
  if (text.find("<Factura") != std::string::npos) {
    for (const auto& rec : read_invoice_records(text, warnings)) {
      auto inv = build_staged_invoice(rec, kSmartBillXml, own_cui, warnings);
      // The service's exports name the customer as the partner, whichever way it runs.
      auto p = invoice_partner(rec.header, true);
      if (p) add_contact(*p, kSmartBillXml);
      out.invoices.push_back(std::move(inv));
    }
    return;
  }
  if (text.find("<Cod_fiscal") != std::string::npos ||
      text.find("<Guid_cod") != std::string::npos || text.find("<Denumire") != std::string::npos) {
    const auto records =
        read_list_records(text, kPartnerFault, kXmlCommonPartnerFields, {"Denumire", "Cod_fiscal"});
    if (records.empty()) warnings.push_back(kNoPartners);
    for (const auto& r : records) add_contact(r, kSmartBillXml);
    return;
  }
  warnings.push_back(kSmartBillUnrecognised);
}

void append_parsed(ParsedImport& out, ParsedImport more) {
  auto move_all = [](auto& to, auto& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  };
  move_all(out.contacts, more.contacts);
  move_all(out.products, more.products);
  move_all(out.accounts, more.accounts);
  move_all(out.invoices, more.invoices);
  move_all(out.warnings, more.warnings);
}

void parse_import_file(const std::string& source, std::string_view bytes,
                       const std::string& own_cui, const std::optional<util::Json>& column_map,
                       ParsedImport& out) {
  if (source == "SAGA_XML") return parse_saga_xml(bytes, own_cui, out);
  if (source == "SAGA_DBF") return append_parsed(out, import_saga_dbf(bytes, column_map));
  if (source == "SMARTBILL_XML") return parse_smartbill_xml(bytes, own_cui, out);
  if (source == "WINMENTOR_TXT") return append_parsed(out, parse_winmentor_txt(bytes));
  if (source == "SMARTBILL_REST") throw AppError::validation(kRestFiles);
  throw AppError::validation(fmt::format(fmt::runtime(kSourceUnavailable), source));
}

}  // namespace tovanel
