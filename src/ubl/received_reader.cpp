#include "ubl/received_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "core/log.hpp"
#include "ubl/invoice_archive.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"

namespace tovanel::ubl {
namespace {

using util::Decimal;
using util::RoundingMode;

// Invalid sequences become U+FFFD; leading byte-order marks, however many, are dropped.
std::string clean_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  bool leading = true;
  while (!bytes.empty()) {
    auto cp = util::decode_code_point(bytes);
    if (!cp) {
      util::append_utf8(out, 0xFFFD);
      bytes.remove_prefix(1);
      leading = false;
      continue;
    }
    if (!(leading && cp->value == 0xFEFF)) {
      out.append(bytes.substr(0, cp->size));
      leading = false;
    }
    bytes.remove_prefix(cp->size);
  }
  return out;
}

std::string_view local_part(std::string_view name) {
  const auto colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::optional<Decimal> received_reader_parse_amount(std::string_view text) {
  return Decimal::parse_with_exponent(util::trim(text));
}

std::optional<double> parse_double(std::string_view text) {
  const std::string t = util::trim(text);
  double value = 0;
  const char* end = t.data() + t.size();
  auto [ptr, ec] = std::from_chars(t.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct Subtotal {
  std::optional<std::string> rate;
  std::optional<std::string> category;
  std::optional<std::string> base;
  std::optional<std::string> vat;
};

class ReceivedReaderReader {
 public:
  explicit ReceivedReaderReader(ParsedReceivedInvoice& out) : out_(out) {}

  // `currency` is the currencyID of the element, read only for a TaxAmount.
  void start(std::string_view name, int depth, std::string_view currency = {}) {
    current_ = name;
    current_depth_ = depth;
    if (name == "TaxAmount" && tax_total_ > 0 && subtotal_ <= 0 && !totals_.empty())
      totals_.back().currency = util::to_upper(util::trim(currency));
    if (depth == 0) {
      credit_ = credit_ || name == "CreditNote";
    } else if (name == "AccountingSupplierParty") {
      ++supplier_;
    } else if (name == "AccountingCustomerParty") {
      ++customer_;
    } else if (name == "PartyTaxScheme" && supplier_ <= 0 && customer_ > 0) {
      if (customer_tax_++ == 0) scheme_ = {};
    } else if (name == "PartyLegalEntity" && supplier_ <= 0 && customer_ > 0) {
      ++customer_legal_;
    } else if (name == "PartyTaxScheme" && supplier_ > 0) {
      if (tax_scheme_++ == 0) scheme_ = {};
    } else if (name == "PartyLegalEntity" && supplier_ > 0) {
      ++legal_entity_;
    } else if (name == "TaxScheme" && (tax_scheme_ > 0 || customer_tax_ > 0)) {
      ++scheme_id_depth_;
    } else if (name == "TaxTotal" && depth == 1) {
      // Only the document's own totals: a line's TaxTotal is no part of its VAT.
      ++tax_total_;
      totals_.emplace_back();
    } else if (name == "TaxSubtotal" && tax_total_ > 0) {
      ++subtotal_;
      sub_ = {};
    } else if (name == "TaxCategory" && subtotal_ > 0) {
      ++category_;
    } else if (name == "LegalMonetaryTotal") {
      ++monetary_;
    } else if (name == "TaxExchangeRate") {
      ++tax_rate_;
    } else if (name == "PricingExchangeRate") {
      ++pricing_rate_;
    }
  }

  void end(std::string_view name, int depth) {
    current_.clear();
    if (name == "AccountingSupplierParty") {
      drop(supplier_);
    } else if (name == "AccountingCustomerParty") {
      drop(customer_);
    } else if (name == "PartyTaxScheme" && supplier_ <= 0 && customer_ > 0) {
      drop(customer_tax_);
      if (customer_tax_ == 0) take_scheme(customer_codes_);
    } else if (name == "PartyLegalEntity" && supplier_ <= 0 && customer_ > 0) {
      drop(customer_legal_);
    } else if (name == "PartyTaxScheme" && supplier_ > 0) {
      drop(tax_scheme_);
      if (tax_scheme_ == 0) take_scheme(supplier_codes_);
    } else if (name == "TaxScheme" && (tax_scheme_ > 0 || customer_tax_ > 0)) {
      drop(scheme_id_depth_);
    } else if (name == "PartyLegalEntity" && supplier_ > 0) {
      drop(legal_entity_);
    } else if (name == "TaxTotal" && depth == 1) {
      drop(tax_total_);
    } else if (name == "TaxSubtotal" && tax_total_ > 0) {
      if (sub_.base && !totals_.empty()) {
        totals_.back().lines.push_back({sub_.rate.value_or("0"), sub_.category.value_or("S"),
                                        *sub_.base, sub_.vat.value_or("0.00")});
      }
      sub_ = {};
      drop(subtotal_);
    } else if (name == "TaxCategory" && subtotal_ > 0) {
      drop(category_);
    } else if (name == "LegalMonetaryTotal") {
      drop(monetary_);
    } else if (name == "TaxExchangeRate") {
      drop(tax_rate_);
    } else if (name == "PricingExchangeRate") {
      drop(pricing_rate_);
    }
  }

  void text(std::string_view raw) {
    if (current_.empty()) return;
    const std::string value = util::trim(raw);
    if (value.empty()) return;
    const std::string_view el = current_;
    if (current_depth_ == 1 && el == "ID") {
      if (!document_id_) document_id_ = value;
    } else if (current_depth_ == 1 && (el == "InvoiceTypeCode" || el == "CreditNoteTypeCode")) {
      credit_ = credit_ || value == "381";
    } else if (el == "ID") {
      if (category_ > 0 && !sub_.category) sub_.category = value;
      if (scheme_id_depth_ > 0 && !scheme_.scheme) scheme_.scheme = value;
    } else if (el == "Percent") {
      if (category_ > 0) {
        // The rate as written (5.5 stays 5.5); trailing zeros go, so 19.00 is kept as 19.
        if (auto d = received_reader_parse_amount(value)) sub_.rate = d->normalize().to_string();
      }
    } else if (el == "CompanyID") {
      if ((tax_scheme_ > 0 || customer_tax_ > 0) && !scheme_.code) scheme_.code = value;
      if (legal_entity_ > 0 && !legal_entity_cui_) legal_entity_cui_ = value;
      if (customer_legal_ > 0 && !out_.customer_legal_cui) out_.customer_legal_cui = value;
    } else if (el == "RegistrationName") {
      if (legal_entity_ > 0 && !name_) name_ = value;
    } else if (el == "Name") {
      // A supplier known only by its trading name is still named.
      if (supplier_ > 0 && !trading_name_) trading_name_ = value;
    } else if (el == "IssueDate") {
      if (current_depth_ == 1 && !issue_date_) issue_date_ = value;
    } else if (el == "DocumentCurrencyCode") {
      std::string upper = util::to_upper(value);
      if (!upper.empty()) out_.currency = std::move(upper);
    } else if (el == "PayableAmount") {
      payable_seen_ = true;
      if (auto d = received_reader_parse_amount(value)) {
        out_.total_amount = two(*d);
      } else {
        out_.total_amount_valid = false;
        if (!out_.bad_payable_amount) out_.bad_payable_amount = value;
      }
    } else if (el == "TaxExclusiveAmount") {
      if (monetary_ > 0 && !out_.net_amount) {
        if (auto d = received_reader_parse_amount(value)) out_.net_amount = two(*d);
      }
    } else if (el == "TaxInclusiveAmount") {
      if (monetary_ > 0 && !out_.tax_inclusive_amount) {
        if (auto d = received_reader_parse_amount(value)) out_.tax_inclusive_amount = two(*d);
      }
    } else if (el == "PrepaidAmount") {
      if (monetary_ > 0 && !out_.prepaid_amount) {
        if (auto d = received_reader_parse_amount(value)) out_.prepaid_amount = two(*d);
      }
    } else if (el == "TaxAmount") {
      if (subtotal_ > 0) {
        if (auto d = received_reader_parse_amount(value)) sub_.vat = two(*d);
      } else if (tax_total_ > 0 && !totals_.empty() && !totals_.back().amount) {
        if (auto d = received_reader_parse_amount(value)) totals_.back().amount = *d;
      }
    } else if (el == "TaxableAmount") {
      if (subtotal_ > 0) {
        if (auto d = received_reader_parse_amount(value)) sub_.base = two(*d);
      }
    } else if (el == "CalculationRate") {
      if (tax_rate_ > 0) {
        if (auto r = parse_double(value)) {
          rate_ = r;
        }
      } else if (pricing_rate_ > 0 && !rate_) {
        if (auto r = parse_double(value)) rate_ = r;
      }
    }
  }

  bool payable_seen() const { return payable_seen_; }

  void finish() {
    take_totals();
    if (rate_) {
      out_.exchange_rate = rate_;
    } else if (out_.currency != "RON" && document_total_ && lei_total_ &&
               !document_total_->is_zero()) {
      // Both totals are rounded to the bani: only the bank's four decimals are meaningful.
      if (auto q = lei_total_->checked_div(*document_total_))
        out_.exchange_rate = q->round_dp(4, RoundingMode::HalfAwayFromZero).to_double();
    }
    if (document_id_) std::tie(out_.series, out_.number) = split_document_id(*document_id_);
    if (credit_) {
      out_.credit_note = true;
      negate(out_.total_amount);
      for (auto* amount : {&out_.net_amount, &out_.vat_amount, &out_.vat_amount_document,
                           &out_.vat_amount_ron, &out_.tax_inclusive_amount, &out_.prepaid_amount})
        if (*amount) negate(**amount);
      for (auto& line : out_.vat_lines) {
        negate(line.base_amount);
        negate(line.vat_amount);
      }
    }
    // A supplier's registration under another tax scheme is no VAT id and no fiscal code.
    if (auto code = supplier_codes_.vat_code()) {
      out_.issuer_cui = *code;
    } else if (legal_entity_cui_) {
      out_.issuer_cui = *legal_entity_cui_;
    }
    // The buyer has no second tax registration: a code under another scheme still names it.
    out_.customer_tax_cui = customer_codes_.vat_code();
    if (!out_.customer_tax_cui) out_.customer_tax_cui = customer_codes_.other;
    if (name_) {
      out_.issuer_name = *name_;
    } else if (trading_name_) {
      out_.issuer_name = *trading_name_;
    }
    if (issue_date_) out_.issue_date = *issue_date_;
    out_.issue_date_given = issue_date_.has_value();
  }

 private:
  // One PartyTaxScheme: its CompanyID and the ID of its TaxScheme.
  struct SchemeEntry {
    std::optional<std::string> code, scheme;
  };
  // A party's codes by scheme, the first of each kind: the VAT scheme, a scheme that names
  // no ID (taken as VAT), and any other.
  struct PartyCodes {
    std::optional<std::string> vat, unnamed, other;
    std::optional<std::string> vat_code() const { return vat ? vat : unnamed; }
  };

  void take_scheme(PartyCodes& codes) {
    if (!scheme_.code) return;
    auto& slot = !scheme_.scheme                               ? codes.unnamed
                 : util::ascii_upper(*scheme_.scheme) == "VAT" ? codes.vat
                                                               : codes.other;
    if (!slot) slot = scheme_.code;
    scheme_ = {};
  }

  struct DocumentTaxTotal {
    std::string currency;  // currencyID of its TaxAmount, upper case
    std::optional<Decimal> amount;
    std::vector<ParsedVatLine> lines;
  };

  // The total in the document currency (its currencyID, else the first) gives the VAT and
  // its lines; in a foreign-currency document, the one in RON gives the VAT in lei (another
  // tax currency is no lei figure).
  void take_totals() {
    if (totals_.empty()) return;
    const bool lei = out_.currency == "RON";
    auto doc = std::find_if(totals_.begin(), totals_.end(),
                            [&](const auto& t) { return t.currency == out_.currency; });
    const bool by_currency = doc != totals_.end();
    if (!by_currency) doc = totals_.begin();
    document_total_ = doc->amount;
    out_.vat_lines = doc->lines;
    if (document_total_) {
      out_.vat_amount = two(*document_total_);
      out_.vat_amount_document = out_.vat_amount;
    }
    if (lei) {
      lei_total_ = document_total_;
    } else {
      auto in_lei = std::find_if(totals_.begin(), totals_.end(),
                                 [&](const auto& t) { return &t != &*doc && t.currency == "RON"; });
      // Totals that name no usable currency are taken in the national order.
      if (in_lei == totals_.end() && !by_currency && totals_.size() > 1)
        in_lei = std::next(totals_.begin());
      if (in_lei != totals_.end()) lei_total_ = in_lei->amount;
    }
    if (lei_total_) out_.vat_amount_ron = two(*lei_total_);
  }

  static void drop(int& counter) {
    if (counter > 0) --counter;
  }
  // Zero stays unsigned; a text that is no number is left as it is.
  static void negate(std::string& amount) {
    const auto d = Decimal::parse(amount);
    if (d && !d->is_zero()) amount = (-*d).to_string();
  }
  static std::string two(const Decimal& d) {
    return d.round_dp(2, RoundingMode::HalfAwayFromZero).to_string();
  }

  ParsedReceivedInvoice& out_;
  std::string current_;
  int current_depth_ = -1;
  int customer_ = 0, customer_tax_ = 0, customer_legal_ = 0;
  int supplier_ = 0, tax_scheme_ = 0, legal_entity_ = 0, tax_total_ = 0, scheme_id_depth_ = 0;
  SchemeEntry scheme_;
  PartyCodes supplier_codes_, customer_codes_;
  int subtotal_ = 0, category_ = 0, monetary_ = 0, tax_rate_ = 0, pricing_rate_ = 0;
  Subtotal sub_;
  std::optional<std::string> legal_entity_cui_, name_, trading_name_, issue_date_, document_id_;
  bool credit_ = false;
  std::vector<DocumentTaxTotal> totals_;
  std::optional<Decimal> document_total_, lei_total_;
  std::optional<double> rate_;
  bool payable_seen_ = false;
};

constexpr const char* kOtherAddressee =
    "Factura XML este adresată companiei cu CUI {} — nu companiei active ({}).";
constexpr const char* kNoAddressee =
    "Factura XML nu are CUI-ul cumpărătorului — nu poate fi atribuită companiei active ({}).";
constexpr const char* kTooBig = "fișierul XML depășește 50 MiB";
constexpr const char* kReceivedReaderNotUtf8 = "fișierul nu este text UTF-8 (pare UTF-16)";
constexpr const char* kReceivedReaderDoctype =
    "documentul conține o declarație DOCTYPE, nepermisă într-o factură";
constexpr const char* kReceivedReaderMalformed = "XML-ul facturii nu poate fi citit (linia {})";
constexpr const char* kReceivedReaderEmpty = "fișierul XML este gol";
constexpr const char* kNotInvoice = "documentul nu este o factură (elementul rădăcină este «{}»)";
constexpr const char* kNoPayable = "factura nu are suma de plată (PayableAmount)";
constexpr const char* kReceivedReaderBadPayable = "suma de plată (PayableAmount) nu este un număr";

// UTF-16 starts with its byte-order mark, or puts a zero byte beside the "<".
bool looks_utf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) return true;
  return bytes.size() >= 2 &&
         ((bytes[0] == '<' && bytes[1] == '\0') || (bytes[0] == '\0' && bytes[1] == '<'));
}

// The line of the first error the parser reports.
void first_error_line(void* arg, const char*, xmlParserSeverities severity,
                      xmlTextReaderLocatorPtr locator) {
  auto* line = static_cast<int*>(arg);
  if (*line == 0 &&
      (severity == XML_PARSER_SEVERITY_ERROR || severity == XML_PARSER_SEVERITY_VALIDITY_ERROR))
    *line = std::max(1, xmlTextReaderLocatorLineNumber(locator));
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> split_document_id(
    std::string_view id) {
  const std::string text = util::trim(id);
  if (text.empty()) return {};
  // The number stays as the supplier wrote it ("TOSL108", "FCT-0012"): it is what the
  // supplier's own records, statements and reminders show.
  const auto digit = text.find_first_of("0123456789");
  if (digit == std::string::npos || digit == 0) return {std::nullopt, text};
  std::string series = text.substr(0, digit);
  while (!series.empty() &&
         std::string_view(" -/._#").find(series.back()) != std::string_view::npos)
    series.pop_back();
  if (series.empty()) return {std::nullopt, text};
  return {series, text};
}

std::string strip_ro_prefix(std::string_view text) {
  std::string s = util::to_upper(util::trim(text));
  while (s.starts_with("RO")) s = util::trim(std::string_view(s).substr(2));
  return s;
}

std::optional<std::string> addressee_refusal(const ParsedReceivedInvoice& invoice,
                                             std::string_view company_cui) {
  const auto given = [](const std::optional<std::string>& code) {
    return code && !util::trim(*code).empty();
  };
  return addressee_refusal(
      given(invoice.customer_tax_cui) ? invoice.customer_tax_cui : invoice.customer_legal_cui,
      company_cui);
}

std::optional<std::string> addressee_refusal(const std::optional<std::string>& code,
                                             std::string_view company_cui) {
  if (!code || util::trim(*code).empty())
    return fmt::format(fmt::runtime(kNoAddressee), company_cui);
  const std::string own = strip_ro_prefix(company_cui);
  if (!own.empty() && strip_ro_prefix(*code) == own) return std::nullopt;
  return fmt::format(fmt::runtime(kOtherAddressee), util::trim(*code), company_cui);
}

std::optional<std::string> normalize_amount_text(std::string_view text, unsigned decimals) {
  auto d = received_reader_parse_amount(text);
  if (!d) return std::nullopt;
  return d->round_dp(decimals, RoundingMode::HalfAwayFromZero).to_string();
}

ParsedReceivedInvoice read_received_ubl(std::string_view xml, std::string_view today) {
  ParsedReceivedInvoice out;
  out.issue_date = today.empty() ? util::today_local_iso() : std::string(today);
  if (xml.size() > kArchiveXmlCap) {
    out.unreadable = kTooBig;
    return out;
  }
  if (looks_utf16(xml)) {
    out.unreadable = kReceivedReaderNotUtf8;
    return out;
  }
  const std::string text = clean_utf8(xml);
  if (util::trim(text).empty()) {
    out.unreadable = kReceivedReaderEmpty;
    return out;
  }
  ReceivedReaderReader reader(out);
  // No network, no DTD loading, no entity substitution; errors are not printed. Huge text
  // nodes are allowed: the size was bounded above.
  const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  xmlTextReaderPtr r =
      xmlReaderForMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", options);
  if (r == nullptr) {
    out.unreadable = fmt::format(fmt::runtime(kReceivedReaderMalformed), 1);
    return out;
  }
  int error_line = 0;
  xmlTextReaderSetErrorHandler(r, first_error_line, &error_line);
  bool root_seen = false;
  int rc = 0;
  while ((rc = xmlTextReaderRead(r)) == 1) {
    const int type = xmlTextReaderNodeType(r);
    if (type == XML_READER_TYPE_DOCUMENT_TYPE) {
      out.unreadable = kReceivedReaderDoctype;
      break;
    }
    if (type == XML_READER_TYPE_ELEMENT) {
      const auto* raw = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
      const std::string_view name = local_part(raw ? raw : "");
      if (!root_seen) {
        root_seen = true;
        if (name != "Invoice" && name != "CreditNote") {
          out.unreadable = fmt::format(fmt::runtime(kNotInvoice), log::printable(name));
          break;
        }
      }
      if (xmlTextReaderIsEmptyElement(r) == 1) continue;
      std::string currency;
      if (name == "TaxAmount") {
        if (xmlChar* a = xmlTextReaderGetAttribute(r, BAD_CAST "currencyID")) {
          currency = reinterpret_cast<const char*>(a);
          xmlFree(a);
        }
      }
      reader.start(name, xmlTextReaderDepth(r), currency);
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      const auto* name = reinterpret_cast<const char*>(xmlTextReaderConstName(r));
      reader.end(local_part(name ? name : ""), xmlTextReaderDepth(r));
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE) {
      const auto* value = reinterpret_cast<const char*>(xmlTextReaderConstValue(r));
      if (value) reader.text(value);
    }
  }
  if (!out.unreadable && (rc < 0 || error_line > 0))
    out.unreadable = fmt::format(fmt::runtime(kReceivedReaderMalformed), std::max(error_line, 1));
  xmlFreeTextReader(r);
  reader.finish();
  if (!out.unreadable && !root_seen)
    out.unreadable = fmt::format(fmt::runtime(kReceivedReaderMalformed), 1);
  if (!out.unreadable && !out.total_amount_valid) out.unreadable = kReceivedReaderBadPayable;
  if (!out.unreadable && !reader.payable_seen()) out.unreadable = kNoPayable;
  return out;
}

}  // namespace tovanel::ubl
