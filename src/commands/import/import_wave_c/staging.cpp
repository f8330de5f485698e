#include "commands/import/import_wave_c/staging.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <unordered_map>

#include <fmt/format.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "db/companies/companies.hpp"
#include "db/invoices/invoices.hpp"
#include "db/invoices/lines.hpp"
#include "db/partners/accounts.hpp"
#include "db/partners/contacts.hpp"
#include "db/partners/products.hpp"
#include "error/app_error.hpp"
#include "ubl/received_reader.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace tovanel {
namespace {

using db::BatchToResolve;
using db::StagedRecord;
using db::StagedRefusal;
using db::StagedRow;
using util::Decimal;
using util::RoundingMode;

// ---- texts ----------------------------------------------------------------------------

constexpr const char* kStagingBadCui = "CUI fails mod-11 validation";
constexpr const char* kOwnCui = "CUI matches company's own CUI (self-invoicing)";
constexpr const char* kNoProductKey = "No barcode, code, or name available for dedup";
constexpr const char* kNoAccountCode = "account_code is empty";
constexpr const char* kAnalytic =
    "Analytic suffix account not in standard chart — manual review required";
constexpr const char* kUnknownPartner = "(partener necunoscut)";
constexpr const char* kPartnerNameRequired = "partner_name is required when no contact is resolved";
constexpr const char* kStagingNoValidLines = "no valid lines to import";
constexpr const char* kStagingBadNumber =
    "număr factură lipsă sau nenumeric — nu poate fi importată ca factură emisă";
constexpr const char* kMissingDate = "dată de emitere lipsă — factura nu poate fi importată";
constexpr const char* kStagingBadDate =
    "dată invalidă '{}' (format așteptat AAAA-LL-ZZ, o zi din calendar) — factura nu poate fi "
    "importată";
constexpr const char* kUnknownVat = "cotă TVA necunoscută — verificați linia \"{}\"";
constexpr const char* kImportedDraft = "Factură importată ca ciornă";
constexpr const char* kReceivedTaken = "Factură primită importată deja (anaf_download_id = {})";

// ---- helpers --------------------------------------------------------------------------

bool staging_blank(const std::optional<std::string>& text) {
  return !text || util::trim(*text).empty();
}

bool valid_cui(const std::string& c) {
  try {
    db::validate_company_cui(c);
    return c.size() >= 2 &&
           std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
  } catch (const AppError&) {
    return false;
  }
}

// The company's contacts by canonical code, the first stored one for each. Read once per
// run: the run holds the write lock, so nothing changes them meanwhile.
using ContactsByCui = std::unordered_map<std::string, std::string>;

ContactsByCui contacts_by_cui(db::Connection& conn, const std::string& company_id) {
  ContactsByCui out;
  for (auto& [id, cui] : db::contacts_with_cui(conn, company_id)) {
    out.emplace(canonical_cui(cui), std::move(id));
  }
  return out;
}

std::optional<std::string> contact_by_canonical(const ContactsByCui& contacts,
                                                const std::string& cui) {
  const auto it = contacts.find(cui);
  if (it == contacts.end()) return std::nullopt;
  return it->second;
}

std::string download_digest(const std::string& raw_json) {
  return util::to_hex(util::sha256(raw_json));
}

// ---- resolution -----------------------------------------------------------------------

void decide(db::StagingVerdict& v, std::string key, const char* resolution,
            std::optional<std::string> matched = std::nullopt,
            std::optional<std::string> error = std::nullopt) {
  v.key = std::move(key);
  v.resolution = resolution;
  v.matched = std::move(matched);
  v.error = std::move(error);
}

// The first row of each key met so far: views of the rows' own keys and ids, which stay in
// place while a run lasts (a large batch would otherwise copy both for every row).
using StagingFirstOfKey = std::unordered_map<std::string_view, const std::string*>;

void resolve_partners(std::vector<db::ContactToResolve>& rows, const ContactsByCui& contacts,
                      const std::string& own_cui) {
  StagingFirstOfKey seen;
  seen.reserve(rows.size());
  for (auto& row : rows) {
    auto& v = row.verdict;
    std::string c = canonical_cui(row.cui.value_or(""));
    if (c.empty()) {
      decide(v, "", "REVIEW");
    } else if (!valid_cui(c)) {
      decide(v, std::move(c), "REVIEW", std::nullopt, std::string(kStagingBadCui));
    } else if (c == own_cui) {
      decide(v, std::move(c), "REVIEW", std::nullopt, std::string(kOwnCui));
    } else if (auto it = seen.find(c); it != seen.end()) {
      decide(v, std::move(c), "DUP_IN_BATCH", *it->second);
    } else {
      auto found = contact_by_canonical(contacts, c);
      const char* resolution = found ? "MATCH" : "NEW";
      decide(v, std::move(c), resolution, std::move(found));
      seen.emplace(*v.key, &row.id);
    }
  }
}

void resolve_products(db::Connection& conn, std::vector<db::ProductToResolve>& rows,
                      const std::string& company_id) {
  std::map<db::ProductKey, std::unordered_map<std::string, std::string>> seen;
  for (auto& row : rows) {
    std::string key;
    std::optional<db::ProductKey> kind;
    std::string name;
    std::string unit;
    if (!staging_blank(row.barcode)) {
      key = util::trim(*row.barcode);
      kind = db::ProductKey::Barcode;
    } else if (!staging_blank(row.code)) {
      key = util::trim(*row.code);
      kind = db::ProductKey::Code;
    } else if (name = util::trim(row.name.value_or("")); !name.empty()) {
      unit = util::trim(row.unit.value_or(""));
      key = name + std::string(1, '\0') + unit;
      kind = db::ProductKey::NameUnit;
    }
    if (!kind) {
      decide(row.verdict, "", "REVIEW", std::nullopt, std::string(kNoProductKey));
      continue;
    }
    auto& map = seen[*kind];
    if (auto it = map.find(key); it != map.end()) {
      decide(row.verdict, key, "DUP_IN_BATCH", it->second);
      continue;
    }
    map.emplace(key, row.id);
    auto found = *kind == db::ProductKey::NameUnit
                     ? db::find_product_id(conn, company_id, *kind, name, unit)
                     : db::find_product_id(conn, company_id, *kind, key);
    const char* resolution = found ? "MATCH" : "NEW";
    decide(row.verdict, key, resolution, std::move(found));
  }
}

void staging_resolve_accounts(db::Connection& conn, std::vector<db::AccountToResolve>& rows,
                              const std::string& company_id) {
  std::unordered_map<std::string, std::string> seen;
  for (auto& row : rows) {
    auto& v = row.verdict;
    if (row.code.empty()) {
      decide(v, "", "REVIEW", std::nullopt, std::string(kNoAccountCode));
    } else if (auto it = seen.find(row.code); it != seen.end()) {
      decide(v, row.code, "DUP_IN_BATCH", it->second);
    } else {
      seen.emplace(row.code, row.id);
      if (auto found = db::find_account_id(conn, company_id, row.code)) {
        decide(v, row.code, "MATCH", found);
      } else if (row.analytic) {
        decide(v, row.code, "REVIEW", std::nullopt, std::string(kAnalytic));
      } else {
        decide(v, row.code, "NEW");
      }
    }
  }
}

// The download id a received invoice without one gets from its source text.
std::string synthetic_download_id(const std::string& raw_json) {
  return "import-" + download_digest(raw_json).substr(0, 32);
}

std::optional<std::string> find_received(db::Connection& conn, const std::string& company_id,
                                         const std::optional<std::string>& external_id,
                                         const std::string& raw_json,
                                         const std::optional<std::string>& number,
                                         const std::optional<std::string>& series,
                                         const std::optional<std::string>& partner_cui) {
  if (!staging_blank(external_id)) {
    if (auto id = db::find_received_by_download_id(conn, company_id, util::trim(*external_id))) {
      return id;
    }
  }
  if (auto id = db::find_received_by_download_id(conn, company_id, synthetic_download_id(raw_json)))
    return id;
  const std::string staged = util::trim(partner_cui.value_or(""));
  const std::string canon = canonical_cui(staged);
  if (staging_blank(number) || canon.empty()) return std::nullopt;
  const std::string num = util::trim(*number);
  const std::string ser = util::trim(series.value_or(""));
  const std::array<std::string, 3> codes{staged, canon, "RO" + canon};
  if (ser.empty())
    return db::find_received_by_number(conn, company_id, num, codes, db::SeriesMatch::Any);
  if (auto id =
          db::find_received_by_number(conn, company_id, num, codes, db::SeriesMatch::Same, ser)) {
    return id;
  }
  return db::find_received_by_number(conn, company_id, num, codes, db::SeriesMatch::Empty);
}

// A received invoice whose source names its buyer must name this company.
std::optional<std::string> staged_addressee_refusal(const std::string& raw_json,
                                                    const std::string& own) {
  const auto j = util::Json::parse(raw_json, nullptr, false);
  if (!j.is_object() || !j.contains("client_cif")) return std::nullopt;
  std::optional<std::string> code;
  if (j["client_cif"].is_string()) code = j["client_cif"].get<std::string>();
  return ubl::addressee_refusal(code, own);
}

// `new_partners`: the batch's new partners by staged code, the first of each.
void resolve_invoices(db::Connection& conn, std::vector<db::InvoiceToResolve>& rows,
                      const std::string& company_id, const ContactsByCui& contacts,
                      const StagingFirstOfKey& new_partners, const std::string& own) {
  StagingFirstOfKey seen;
  seen.reserve(rows.size());
  for (auto& row : rows) {
    auto& v = row.verdict;
    std::string key;
    if (!staging_blank(row.external_id)) {
      key = "ext:" + util::trim(*row.external_id);
    } else {
      key = util::trim(row.direction) + "|" + canonical_cui(row.partner_cui.value_or("")) + "|" +
            util::trim(row.series.value_or("")) + "|" + util::trim(row.number.value_or("")) + "|" +
            util::trim(row.issue_date.value_or(""));
    }
    if (auto it = seen.find(key); it != seen.end()) {
      decide(v, std::move(key), "DUP_IN_BATCH", *it->second);
      continue;
    }
    const std::string d = util::to_upper(row.direction);
    if (d == "RECEIVED")
      if (auto refusal = staged_addressee_refusal(row.raw_json, own)) {
        decide(v, std::move(key), "ERROR", std::nullopt, std::move(*refusal));
        continue;
      }
    std::optional<std::string> found;
    if (d == "RECEIVED") {
      found = find_received(conn, company_id, row.external_id, row.raw_json, row.number, row.series,
                            row.partner_cui);
    } else if (d == "ISSUED" && row.number && row.series) {
      if (auto n = digits_to_i64(*row.number)) {
        found = db::find_issued_id(conn, company_id, util::trim(*row.series), *n);
      }
    }
    if (found) {
      decide(v, std::move(key), "MATCH", std::move(found));
      seen.emplace(*v.key, &row.id);
      continue;
    }
    const std::string p = canonical_cui(row.partner_cui.value_or(""));
    if (row.partner_cui && !p.empty()) {
      if (auto contact = contact_by_canonical(contacts, p)) {
        v.partner_matched = std::move(contact);
      } else if (auto staged = new_partners.find(p); staged != new_partners.end()) {
        v.partner_staging = *staged->second;
      }
    }
    decide(v, std::move(key), "NEW");
    seen.emplace(*v.key, &row.id);
  }
}

// Every row's verdict, in insertion order. Reads the company's records but no staged row,
// so a batch can be resolved before its rows are written.
void resolve_rows(db::Connection& conn, const std::string& company_id, BatchToResolve& batch) {
  const std::string own = canonical_cui(db::company_cui_text(conn, company_id));
  const ContactsByCui contacts = contacts_by_cui(conn, company_id);
  resolve_partners(batch.contacts, contacts, own);
  resolve_products(conn, batch.products, company_id);
  staging_resolve_accounts(conn, batch.accounts, company_id);
  // The batch's new partners: an invoice takes the first staged one of its code.
  StagingFirstOfKey new_partners;
  new_partners.reserve(batch.contacts.size());
  for (const auto& c : batch.contacts) {
    if (c.verdict.resolution == "NEW" && c.cui) new_partners.emplace(*c.cui, &c.id);
  }
  resolve_invoices(conn, batch.invoices, company_id, contacts, new_partners, own);
}

// ---- commit ---------------------------------------------------------------------------

Decimal line_number(const std::optional<std::string>& text, const std::string& label,
                    Decimal fallback, std::vector<std::string>& warnings) {
  if (staging_blank(text)) return fallback;
  return parse_import_decimal(util::trim(*text), label, warnings).value_or(fallback);
}

using ProductVatByCode = std::unordered_map<std::string, db::ProductVat>;

std::optional<db::ExactLineInput> convert_staged_line(const db::StagedLine& line,
                                                      const ProductVatByCode& product_vat,
                                                      std::vector<std::string>& warnings) {
  if (staging_blank(line.name)) return std::nullopt;
  const std::string name = util::trim(*line.name);
  const std::string quoted = "\"" + name + "\")";
  db::ExactLineInput out;
  out.name = name;
  out.quantity = line_number(line.quantity, "cantitate (linia " + quoted, Decimal(1), warnings);
  out.unit_price =
      line_number(line.unit_price, "preț unitar (linia " + quoted, Decimal(), warnings);
  const std::string rate_label = "cotă TVA (linia " + quoted;
  std::optional<std::string> candidate = line.vat_category;
  const auto product = staging_blank(line.product_code)
                           ? product_vat.end()
                           : product_vat.find(util::trim(*line.product_code));
  if (!staging_blank(line.vat_rate)) {
    out.vat_rate = line_number(util::trim(*line.vat_rate), rate_label, Decimal(), warnings);
  } else if (product != product_vat.end() && product->second.rate) {
    out.vat_rate = line_number(product->second.rate, rate_label, Decimal(), warnings);
    if (!candidate) candidate = product->second.category;
  } else {
    warnings.push_back(fmt::format(fmt::runtime(kUnknownVat), name));
    out.vat_rate = Decimal();
  }
  out.vat_category =
      !staging_blank(candidate) ? *candidate : (out.vat_rate > Decimal() ? "S" : "Z");
  out.unit = line.unit.value_or("buc");
  return out;
}

// A real calendar day written YYYY-MM-DD.
bool staging_real_date(const std::string& text) {
  return text.size() == 10 && util::parse_iso_date(text).has_value();
}

std::optional<std::string> date_refusal(const std::optional<std::string>& date) {
  if (!date) return std::string(kMissingDate);
  if (!staging_real_date(*date)) return fmt::format(fmt::runtime(kStagingBadDate), *date);
  return std::nullopt;
}

// What every kind's commit works with. The invoices' products and lines are read once, at
// the first invoice made: nothing the commit writes before it changes them.
struct CommitContext {
  db::Connection& conn;
  const std::string& batch_id;
  const std::string& company_id;
  ImportCommitResult& result;
  bool invoice_reads = false;
  ProductVatByCode product_vat{};
  db::StagedLinesByInvoice lines{};
};

const std::vector<db::StagedLine>& staged_lines(const CommitContext& cx, const std::string& id) {
  static const std::vector<db::StagedLine> kNoStagedLines;
  const auto it = cx.lines.find(id);
  return it == cx.lines.end() ? kNoStagedLines : it->second;
}

void list_warnings(CommitContext& cx, const StagedRow& row,
                   const std::vector<std::string>& warnings) {
  for (const auto& w : warnings) {
    cx.result.errors.push_back("invoice staging " + row.id() + ": " + w);
  }
}

std::optional<std::string> staging_partner_of(CommitContext& cx, const StagedRow& row) {
  if (auto matched = row.text("partner_matched_id")) return matched;
  // A staged partner the commit could not create counts as no partner.
  if (auto staged = row.text("partner_staging_id"))
    return db::staged_contact_record(cx.conn, *staged);
  return std::nullopt;
}

std::string contact_by_name(CommitContext& cx, const StagedRow& row) {
  const std::string name = util::trim(row.text("partner_name").value_or(kUnknownPartner));
  if (name.empty()) throw AppError::validation(kPartnerNameRequired);
  if (auto id = db::nameless_contact_id(cx.conn, cx.company_id, name)) return *id;
  db::CreateContactInput input;
  input.company_id = cx.company_id;
  input.contact_type = db::ContactType::Both;
  input.legal_name = name;
  input.country = "RO";
  input.vat_payer = false;
  input.is_individual = false;
  input.cash_vat = false;
  return db::insert_contact(cx.conn, input).id;
}

StagedRecord commit_issued(CommitContext& cx, const StagedRow& row) {
  std::string contact;
  if (auto partner = staging_partner_of(cx, row)) {
    contact = *partner;
  } else {
    try {
      contact = contact_by_name(cx, row);
    } catch (const AppError& e) {
      const std::string text = format_app_error(e);
      throw StagedRefusal{"partner contact unresolved: " + text, "partner unresolved: " + text};
    }
  }
  std::vector<std::string> warnings;
  std::vector<db::ExactLineInput> lines;
  for (const auto& line : staged_lines(cx, row.id())) {
    if (auto converted = convert_staged_line(line, cx.product_vat, warnings)) {
      lines.push_back(std::move(*converted));
    }
  }
  list_warnings(cx, row, warnings);
  if (lines.empty()) throw StagedRefusal{kStagingNoValidLines, std::nullopt};
  const auto staged_number = row.text("number");
  const auto number = staged_number ? digits_to_i64(*staged_number) : std::nullopt;
  if (!number) throw StagedRefusal{kStagingBadNumber, "număr invalid"};
  const auto staged_date = row.text("issue_date");
  if (auto refusal = date_refusal(staged_date)) throw StagedRefusal{*refusal, *refusal};
  db::ImportedIssued invoice;
  invoice.issue_date = *staged_date;
  invoice.due_date = row.text("due_date").value_or(invoice.issue_date);
  if (!staging_real_date(invoice.due_date)) {
    const std::string refusal = fmt::format(fmt::runtime(kStagingBadDate), invoice.due_date);
    throw StagedRefusal{refusal, refusal};
  }
  invoice.series = row.text("series").value_or("IMP");
  if (auto found = db::find_issued_id(cx.conn, cx.company_id, invoice.series, *number)) {
    return {*found, false};
  }
  const auto totals = db::validate_exact_lines(lines, invoice.issue_date);
  invoice.company_id = cx.company_id;
  invoice.contact_id = contact;
  invoice.number = *number;
  invoice.full_number =
      row.text("full_number").value_or(db::format_full_number(invoice.series, *number));
  invoice.currency = row.text("currency").value_or("RON");
  invoice.exchange_rate = row.real("exchange_rate");
  invoice.event_text = kImportedDraft;
  return {db::insert_imported_issued(cx.conn, invoice, lines, totals)};
}

std::string two_places(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::HalfAwayFromZero);
}

StagedRecord commit_received(CommitContext& cx, const StagedRow& row) {
  const auto issue_date = row.text("issue_date");
  if (auto refusal = date_refusal(issue_date)) throw StagedRefusal{*refusal, *refusal};
  db::ImportedReceived invoice;
  if (auto partner = staging_partner_of(cx, row)) {
    invoice.issuer_cui = db::contact_cui(cx.conn, *partner);
  }
  // Without a partner contact the supplier's code still comes from the file.
  if (invoice.issuer_cui.empty()) {
    invoice.issuer_cui = row.text("partner_cui_canonical").value_or("");
  }
  const auto subtotal = row.text("subtotal_amount");
  const auto vat = row.text("vat_amount");
  const auto total = row.text("total_amount");
  invoice.net = subtotal;
  invoice.vat = vat;
  invoice.total = total.value_or("0.00");
  if (!subtotal && !vat && !total) {
    std::vector<std::string> warnings;
    Decimal sum_net;
    Decimal sum_vat;
    for (const auto& line : staged_lines(cx, row.id())) {
      const Decimal q = line_number(line.quantity, "cantitate", Decimal(1), warnings);
      const Decimal p = line_number(line.unit_price, "preț", Decimal(), warnings);
      Decimal rate;
      const auto product = staging_blank(line.product_code)
                               ? cx.product_vat.end()
                               : cx.product_vat.find(util::trim(*line.product_code));
      if (!staging_blank(line.vat_rate)) {
        rate = line_number(line.vat_rate, "cotă TVA", Decimal(), warnings);
      } else if (product != cx.product_vat.end() && product->second.rate) {
        rate = line_number(product->second.rate, "cotă TVA", Decimal(), warnings);
      } else {
        const std::string name = staging_blank(line.name) ? "(fără nume)" : util::trim(*line.name);
        warnings.push_back(fmt::format(fmt::runtime(kUnknownVat), name));
      }
      const Decimal line_net = q * p;
      sum_net = sum_net + line_net;
      sum_vat = sum_vat + line_net * rate / Decimal(100);
    }
    list_warnings(cx, row, warnings);
    const Decimal n = sum_net.round_dp(2, RoundingMode::HalfAwayFromZero);
    const Decimal v = sum_vat.round_dp(2, RoundingMode::HalfAwayFromZero);
    invoice.net = two_places(n);
    invoice.vat = two_places(v);
    invoice.total = two_places(n + v);
  }
  const std::string raw_json = row.text("raw_json").value_or("");
  const std::string digest = download_digest(raw_json);
  invoice.download_id = synthetic_download_id(raw_json);
  if (auto found = db::find_received_by_download_id(cx.conn, cx.company_id, invoice.download_id)) {
    return {*found, false};
  }
  invoice.company_id = cx.company_id;
  invoice.issuer_name = row.text("partner_name").value_or("(import)");
  invoice.series = row.text("series");
  invoice.number = row.text("number");
  invoice.currency = row.text("currency").value_or("RON");
  invoice.exchange_rate = row.real("exchange_rate");
  invoice.issue_date = *issue_date;
  invoice.xml_path = "import:" + digest.substr(0, 16);
  try {
    return {db::insert_imported_received(cx.conn, invoice)};
  } catch (const AppError& e) {
    // Another company holds the identifier: the row cannot be stored for this one.
    if (format_app_error(e).find("UNIQUE") != std::string::npos) {
      const std::string text = format_app_error(
          AppError::conflict(fmt::format(fmt::runtime(kReceivedTaken), invoice.download_id)));
      throw StagedRefusal{text, text};
    }
    throw;
  }
}

StagedRecord create_invoice(CommitContext& cx, const StagedRow& row) {
  if (!cx.invoice_reads) {
    cx.product_vat = db::staged_product_vat(cx.conn, cx.batch_id);
    cx.lines = db::staged_lines_to_commit(cx.conn, cx.batch_id);
    cx.invoice_reads = true;
  }
  const std::string direction = row.text("direction").value_or("");
  const std::string d = util::to_upper(direction);
  if (d == "ISSUED") return commit_issued(cx, row);
  if (d == "RECEIVED") return commit_received(cx, row);
  throw StagedRefusal{"unknown direction: " + direction, std::nullopt};
}

// The three kinds made by the records' own inserts: the row's fields become the input.
StagedRecord staging_create_account(CommitContext& cx, const StagedRow& row) {
  db::AccountInput input;
  input.account_code = util::trim(*row.text("account_code"));
  const auto name = row.text("account_name");
  input.account_name = name ? util::trim(*name) : "(import)";
  input.account_class = row.integer("account_class");
  input.active = true;
  return {db::insert_account(cx.conn, cx.company_id, input).id};
}

// A staged column and the field of an insert's input it fills as it stands.
template <class Input>
struct FieldOf {
  const char* column;
  std::optional<std::string> Input::*text = nullptr;
  std::optional<bool> Input::*flag = nullptr;
};

template <class Input, std::size_t N>
void fill_fields(Input& input, const StagedRow& row, const FieldOf<Input> (&fields)[N]) {
  for (const auto& f : fields) {
    if (f.text) input.*f.text = row.text(f.column);
    if (f.flag) input.*f.flag = row.flag(f.column);
  }
}

using ContactIn = db::CreateContactInput;
const FieldOf<ContactIn> kContactFields[] = {
    {"cui_canonical", &ContactIn::cui},
    {"country", &ContactIn::country},
    {"vat_payer", nullptr, &ContactIn::vat_payer},
    {"is_individual", nullptr, &ContactIn::is_individual},
    {"address", &ContactIn::address},
    {"city", &ContactIn::city},
    {"county", &ContactIn::county},
    {"email", &ContactIn::email},
    {"phone", &ContactIn::phone},
};

using ProductIn = db::ProductInput;
const FieldOf<ProductIn> kProductFields[] = {
    {"unit", &ProductIn::unit},           {"unit_price", &ProductIn::unit_price},
    {"vat_rate", &ProductIn::vat_rate},   {"vat_category", &ProductIn::vat_category},
    {"code", &ProductIn::code},           {"barcode", &ProductIn::barcode},
    {"stock_qty", &ProductIn::stock_qty}, {"is_service", nullptr, &ProductIn::is_service},
};

db::ContactType staged_contact_type(const StagedRow& row) {
  const std::string type = util::to_upper(row.text("contact_type").value_or("CUSTOMER"));
  return type == "BOTH"       ? db::ContactType::Both
         : type == "SUPPLIER" ? db::ContactType::Supplier
                              : db::ContactType::Customer;
}

StagedRecord staging_create_contact(CommitContext& cx, const StagedRow& row) {
  ContactIn input;
  fill_fields(input, row, kContactFields);
  input.company_id = cx.company_id;
  input.contact_type = staged_contact_type(row);
  input.legal_name = util::trim(*row.text("legal_name"));
  return {db::insert_contact(cx.conn, input).id};
}

StagedRecord staging_create_product(CommitContext& cx, const StagedRow& row) {
  ProductIn input;
  fill_fields(input, row, kProductFields);
  input.name = util::trim(*row.text("name"));
  return {db::insert_product(cx.conn, cx.company_id, input).id};
}

// Each kind with the count it adds to and the hook that makes a NEW row's record, in the
// order they are committed: an invoice takes the partner the commit has just made.
struct KindCommit {
  const db::StagedKind* kind;
  CommitCounts ImportCommitResult::*counts;
  StagedRecord (*create)(CommitContext&, const StagedRow&);
};
const KindCommit kCommitOrder[] = {
    {&db::kStagedAccounts, &ImportCommitResult::accounts, staging_create_account},
    {&db::kStagedContacts, &ImportCommitResult::contacts, staging_create_contact},
    {&db::kStagedProducts, &ImportCommitResult::products, staging_create_product},
    {&db::kStagedInvoices, &ImportCommitResult::invoices, create_invoice},
};

std::string counts_json(const BatchResolutionCounts& c) {
  auto one = [](const ResolutionCounts& r) {
    return util::Json{{"new", r.new_rows},
                      {"matched", r.matched},
                      {"dupInBatch", r.dup_in_batch},
                      {"review", r.review},
                      {"error", r.error}};
  };
  return util::Json{{"contacts", one(c.contacts)},
                    {"products", one(c.products)},
                    {"accounts", one(c.accounts)},
                    {"invoices", one(c.invoices)}}
      .dump();
}

}  // namespace

std::string canonical_cui(std::string_view text) {
  std::string s = util::to_upper(util::trim(text));
  if (s.size() > 1 && s.compare(0, 2, "RO") == 0) s = util::trim(std::string_view(s).substr(2));
  const auto first = s.find_first_not_of('0');
  if (first == std::string::npos) return s.empty() ? s : "0";
  return s.substr(first);
}

std::optional<std::int64_t> digits_to_i64(std::string_view text) {
  bool any = false;
  std::int64_t value = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') continue;
    any = true;
    const int digit = ch - '0';
    if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (!any) return std::nullopt;
  return value;
}

void resolve_import_batch(db::Connection& conn, const std::string& batch_id) {
  const auto company_id = db::import_batch_company(conn, batch_id);
  if (!company_id) throw AppError::not_found();
  BatchToResolve batch = db::read_rows_to_resolve(conn, batch_id);
  resolve_rows(conn, *company_id, batch);
  db::write_changed_verdicts(conn, batch);
}

std::string stage_parsed_import(db::Pool& pool, const std::string& company_id,
                                const std::string& source, const ParsedImport& parsed,
                                const std::optional<util::Json>& column_map) {
  auto conn = pool.acquire();
  // A batch of invoices writes far more pages than the usual cache holds.
  db::BulkWriteRoom room(*conn);
  db::Transaction tx(*conn);
  const std::string batch_id = db::insert_import_batch(*conn, company_id, source);
  // The verdicts first: each row is then written once, with its verdict.
  BatchToResolve batch;
  batch.contacts.reserve(parsed.contacts.size());
  for (const auto& c : parsed.contacts) batch.contacts.push_back({c.id, c.cui_canonical, {}, {}});
  batch.products.reserve(parsed.products.size());
  for (const auto& p : parsed.products) {
    batch.products.push_back({p.id, p.barcode, p.code, p.name, p.unit, {}, {}});
  }
  batch.accounts.reserve(parsed.accounts.size());
  for (const auto& a : parsed.accounts) {
    batch.accounts.push_back(
        {a.id, util::trim(a.account_code.value_or("")), !staging_blank(a.analytic_suffix), {}, {}});
  }
  batch.invoices.reserve(parsed.invoices.size());
  for (const auto& i : parsed.invoices) {
    batch.invoices.push_back({i.id,
                              i.direction,
                              i.external_id,
                              i.partner_cui_canonical,
                              i.series,
                              i.number,
                              i.issue_date,
                              i.raw_json,
                              {},
                              {}});
  }
  resolve_rows(*conn, company_id, batch);
  db::insert_staged_rows(
      *conn, batch_id, {parsed.contacts, parsed.products, parsed.accounts, parsed.invoices}, batch);
  if (column_map) db::set_import_column_map(*conn, batch_id, column_map->dump());
  tx.commit();
  return batch_id;
}

ImportPreview preview_import_batch(db::Pool& pool, const std::string& batch_id) {
  auto conn = pool.acquire();
  ImportPreview preview;
  preview.counts = db::count_staging_resolutions(*conn, batch_id);
  auto samples = db::staging_samples(*conn, batch_id);
  preview.sample_contacts = std::move(samples.contacts);
  preview.sample_products = std::move(samples.products);
  preview.sample_accounts = std::move(samples.accounts);
  preview.sample_invoices = std::move(samples.invoices);
  return preview;
}

ImportCommitResult commit_import_batch(db::Pool& pool, const std::string& batch_id) {
  auto conn = pool.acquire();
  // Every savepoint keeps a statement journal: in memory, beside a cache that holds
  // the batch's pages.
  db::BulkWriteRoom room(*conn);
  db::Transaction tx(*conn);
  resolve_import_batch(*conn, batch_id);
  const auto company_id = db::import_batch_company(*conn, batch_id);
  if (!company_id) throw AppError::not_found();
  ImportCommitResult result;
  result.batch_id = batch_id;
  CommitContext cx{*conn, batch_id, *company_id, result};
  for (const auto& k : kCommitOrder) {
    db::commit_staged_kind(*conn, *k.kind, batch_id, result.*k.counts, result.errors,
                           [&](const StagedRow& row) { return k.create(cx, row); });
  }
  db::finish_import_batch(*conn, batch_id,
                          counts_json(db::count_staging_resolutions(*conn, batch_id)));
  tx.commit();
  return result;
}

}  // namespace tovanel
