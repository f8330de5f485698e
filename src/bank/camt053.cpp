// The ISO 20022 bank-to-customer statement, read as one stream of parser events; each Stmt
// element is a statement of its own. Only local names count, so every version of the
// message reads alike. The document may use
// the predefined and character references only: a document type (and with it any entity
// declaration) ends the reading as an XML error, and nothing is ever fetched.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include "bank/statement.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::bank {

namespace {

using util::Decimal;

std::string_view camt053_local_name(const xmlChar* name) {
  if (name == nullptr) return {};
  std::string_view n(reinterpret_cast<const char*>(name));
  if (auto colon = n.rfind(':'); colon != std::string_view::npos) n.remove_prefix(colon + 1);
  return n;
}

// The element names the reading looks at, each told apart once as its tag is read.
enum class CamtName : std::uint8_t {
  Other,
  Stmt,
  Ntry,
  Bal,
  Amt,
  Notification,
  Iban,
  Id,
  Acct,
  Ccy,
  Cd,
  CdOrPrtry,
  CdtDbtInd,
  Dt,
  BookgDt,
  ValDt,
  Nm,
  Dbtr,
  Cdtr,
  DbtrAcct,
  CdtrAcct,
  Ustrd,
  Strd,
  CdtrRefInf,
  Ref,
  AddtlTxInf,
  CreDtTm,
  FrDtTm,
};

CamtName camt053_name(std::string_view name) {
  static constexpr std::pair<std::string_view, CamtName> kCamt053Names[] = {
      {"Stmt", CamtName::Stmt},
      {"Ntry", CamtName::Ntry},
      {"Bal", CamtName::Bal},
      {"Amt", CamtName::Amt},
      {"BkToCstmrDbtCdtNtfctn", CamtName::Notification},
      {"Ntfctn", CamtName::Notification},
      {"IBAN", CamtName::Iban},
      {"Id", CamtName::Id},
      {"Acct", CamtName::Acct},
      {"Ccy", CamtName::Ccy},
      {"Cd", CamtName::Cd},
      {"CdOrPrtry", CamtName::CdOrPrtry},
      {"CdtDbtInd", CamtName::CdtDbtInd},
      {"Dt", CamtName::Dt},
      {"BookgDt", CamtName::BookgDt},
      {"ValDt", CamtName::ValDt},
      {"Nm", CamtName::Nm},
      {"Dbtr", CamtName::Dbtr},
      {"Cdtr", CamtName::Cdtr},
      {"DbtrAcct", CamtName::DbtrAcct},
      {"CdtrAcct", CamtName::CdtrAcct},
      {"Ustrd", CamtName::Ustrd},
      {"Strd", CamtName::Strd},
      {"CdtrRefInf", CamtName::CdtrRefInf},
      {"Ref", CamtName::Ref},
      {"AddtlTxInf", CamtName::AddtlTxInf},
      {"CreDtTm", CamtName::CreDtTm},
      {"FrDtTm", CamtName::FrDtTm},
  };
  for (const auto& [text, tag] : kCamt053Names) {
    if (text == name) return tag;
  }
  return CamtName::Other;
}

struct Camt053Entry {
  std::optional<Decimal> amount;
  bool credit = true;
  std::string currency;
  std::string booking_date;
  std::optional<std::string> value_date;
  std::optional<std::string> debtor_name, creditor_name, debtor_iban, creditor_iban;
  std::optional<std::string> remittance;
  // The creditor's structured reference and the bank's additional details: where a payer
  // often puts the invoice number, so they follow the free text in the line's reference.
  std::vector<std::string> details;
};

// The balance read so far within one Bal element: the amount lands in its slot at once
// and is signed again when the indicator comes after it.
struct BalanceState {
  Decimal* target = nullptr;
  Decimal value;
  std::optional<std::string> indicator;
  std::optional<std::string> currency;  // the Ccy of its amount
  void sign() {
    if (target) *target = (indicator && *indicator != "CRDT") ? -value : value;
  }
};

// The reader's own words for the fault that stopped it: the first fatal error, else the
// first error (an undeclared prefix is an error that does not stop the reading).
struct ErrorSink {
  std::string message;
  bool fatal = false;
};

void camt053_on_error(void* arg, xmlErrorPtr error) {
  auto* sink = static_cast<ErrorSink*>(arg);
  if (error == nullptr || error->level < XML_ERR_ERROR || sink->fatal) return;
  const bool fatal = error->level == XML_ERR_FATAL;
  if (!sink->message.empty() && !fatal) return;
  sink->message = util::trim(error->message ? error->message : "error");
  sink->fatal = fatal;
}

// The document is handed to the parser in pieces of this size, so the parser's own copy
// of it stays small.
constexpr std::size_t kCamt053Piece = 64 * 1024;

// The value of the attribute `wanted` (by local name; the last one counts) among SAX2's
// attributes, five pointers each: local name, prefix, URI, value, end of value. The
// parser writes an ampersand of a value as "&#38;" when it keeps references, as here.
std::optional<std::string> camt053_attribute(int count, const xmlChar** attributes,
                                             std::string_view wanted) {
  std::optional<std::string> found;
  for (int i = 0; i < count; ++i) {
    const xmlChar** a = attributes + 5 * i;
    if (camt053_local_name(a[0]) != wanted) continue;
    std::string value(reinterpret_cast<const char*>(a[3]), static_cast<std::size_t>(a[4] - a[3]));
    for (std::size_t at = value.find("&#38;"); at != std::string::npos;
         at = value.find("&#38;", at + 1)) {
      value.replace(at, 5, "&");
    }
    found = std::move(value);
  }
  return found;
}

}  // namespace

namespace {

// The entries' opening and closing tags in the text ("NtryDtls>" and "NtryRef>" do not
// count): room for the lines set aside once, so a large statement is not moved as it grows.
std::size_t entry_tags(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("Ntry>"); at != std::string_view::npos;
       at = text.find("Ntry>", at + 5)) {
    ++count;
  }
  return count;
}

// One reading of the document through the parser's SAX2 events, handed on as a stream
// reader hands out its nodes: a run of text is one piece however the parser splits it,
// ending at the next tag, comment, instruction or CDATA section (whose text is not read);
// an element written empty ("<Ntry/>") has no end; nothing after a fault counts, nor the
// text that was open when it came.
class Camt053Sax {
 public:
  explicit Camt053Sax(std::string_view text) : text_(text) {}

  ParsedStatements read() {
    if (text_.find("<!DOCTYPE") != std::string_view::npos) {
      xml_error_ = "document type declarations are not accepted";
    } else {
      parse();
    }
    if (xml_error_) out_.warnings.push_back(fmt::format("Eroare de citire XML: {}", *xml_error_));
    close_statement();
    return std::move(file_);
  }

 private:
  void parse() {
    xmlSAXHandler sax{};
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = &Camt053Sax::on_start;
    sax.endElementNs = &Camt053Sax::on_end;
    sax.characters = &Camt053Sax::on_characters;
    sax.ignorableWhitespace = &Camt053Sax::on_characters;
    sax.cdataBlock = &Camt053Sax::on_other;
    sax.comment = &Camt053Sax::on_comment;
    sax.processingInstruction = &Camt053Sax::on_instruction;
    sax.reference = &Camt053Sax::on_declaration;
    sax.internalSubset = &Camt053Sax::on_subset;
    sax.externalSubset = &Camt053Sax::on_subset;
    sax.serror = &Camt053Sax::on_error;
    // Started as a stream reader starts its parser: on the first four bytes, then told the
    // options and that the text is UTF-8 whatever it declares.
    const std::size_t head = std::min<std::size_t>(4, text_.size());
    ctxt_ = xmlCreatePushParserCtxt(&sax, this, text_.data(), static_cast<int>(head), nullptr);
    if (ctxt_ == nullptr) {
      xml_error_ = "reader could not start";
      return;
    }
    xmlCtxtUseOptions(ctxt_, XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    if (xmlCharEncodingHandlerPtr utf8 = xmlFindCharEncodingHandler("UTF-8")) {
      xmlSwitchToEncoding(ctxt_, utf8);
    }
    for (std::size_t at = head; !done_;) {
      const std::size_t n = std::min(kCamt053Piece, text_.size() - at);
      const bool last = at + n == text_.size();
      const int rc = xmlParseChunk(ctxt_, text_.data() + at, static_cast<int>(n), last ? 1 : 0);
      at += n;
      if (!done_ && (rc != 0 || !ctxt_->wellFormed)) fault();
      if (last) break;
    }
    xmlFreeParserCtxt(ctxt_);
    ctxt_ = nullptr;
  }

  static Camt053Sax& of(void* context) { return *static_cast<Camt053Sax*>(context); }

  // The events after a fault, a refused declaration or a notification are not read.
  bool live() {
    if (done_) return false;
    if (!ctxt_->wellFormed) {
      fault();
      return false;
    }
    return true;
  }

  void fault() {
    if (done_) return;
    done_ = true;
    xml_error_ = errors_.message.empty() ? "malformed document" : errors_.message;
    xmlStopParser(ctxt_);
  }

  void refuse_declaration() {
    if (done_) return;
    done_ = true;
    xml_error_ = "document type declarations are not accepted";
    xmlStopParser(ctxt_);
  }

  static void on_start(void* context, const xmlChar* localname, const xmlChar*, const xmlChar*, int,
                       const xmlChar**, int attribute_count, int, const xmlChar** attributes) {
    auto& self = of(context);
    if (!self.live()) return;
    self.flush_text();
    // The test a stream reader makes: the start tag just read closes itself.
    const xmlChar* cur = self.ctxt_->input ? self.ctxt_->input->cur : nullptr;
    const bool empty = cur != nullptr && cur[0] == '/' && cur[1] == '>';
    self.start(camt053_local_name(localname), attribute_count, attributes, empty);
  }

  static void on_end(void* context, const xmlChar* localname, const xmlChar*, const xmlChar*) {
    auto& self = of(context);
    if (!self.live()) return;
    self.flush_text();
    if (self.empty_open_) {
      self.empty_open_ = false;
      return;
    }
    const std::string_view name = camt053_local_name(localname);
    if (!self.path_.empty() && self.path_.back() == name) {
      if (self.tags_.back() == CamtName::Ntry) self.end_entry();
      self.path_.pop_back();
      self.tags_.pop_back();
    } else if (name == "Ntry") {
      self.end_entry();
    }
  }

  static void on_characters(void* context, const xmlChar* chars, int len) {
    auto& self = of(context);
    if (!self.live()) return;
    self.pending_.append(reinterpret_cast<const char*>(chars), static_cast<std::size_t>(len));
  }

  static void on_other(void* context, const xmlChar*, int) {
    auto& self = of(context);
    if (self.live()) self.flush_text();
  }

  static void on_comment(void* context, const xmlChar*) { on_other(context, nullptr, 0); }

  static void on_instruction(void* context, const xmlChar*, const xmlChar*) {
    on_other(context, nullptr, 0);
  }

  static void on_declaration(void* context, const xmlChar*) {
    auto& self = of(context);
    if (self.live()) self.refuse_declaration();
  }

  static void on_subset(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    on_declaration(context, nullptr);
  }

  static void on_error(void* context, xmlErrorPtr error) {
    camt053_on_error(&of(context).errors_, error);
  }

  CamtName at(std::size_t depth) const {
    return tags_.size() > depth ? tags_[tags_.size() - 1 - depth] : CamtName::Other;
  }

  void flush_text() {
    if (pending_.empty()) return;
    const std::string trimmed = util::trim(pending_);
    pending_.clear();
    if (!trimmed.empty()) on_text(trimmed);
  }

  void start(std::string_view name, int attribute_count, const xmlChar** attributes, bool empty) {
    const CamtName tag = camt053_name(name);
    if (tag == CamtName::Notification) {
      file_.notification = true;
      done_ = true;
      xmlStopParser(ctxt_);
      return;
    }
    if (tag == CamtName::Stmt) {
      if (in_statement_ || !out_.transactions.empty() || undated_ > 0) close_statement();
      // No entry that is read is shorter than 64 bytes; the tags alone are.
      if (file_.statements.empty()) {
        out_.transactions.reserve(std::min(entry_tags(text_) / 2, text_.size() / 64));
      }
      in_statement_ = true;
      entry_ = Camt053Entry{};
      inside_ = false;
    } else if (tag == CamtName::Ntry) {
      entry_ = Camt053Entry{};
      inside_ = true;
    } else if (tag == CamtName::Bal) {
      balance_ = BalanceState{};
    } else if (tag == CamtName::Amt) {
      if (auto ccy = camt053_attribute(attribute_count, attributes, "Ccy")) {
        if (at(0) == CamtName::Bal) balance_.currency = *ccy;
        if (inside_) entry_.currency = *ccy;
        if (!ccy->empty() && out_.currency == "RON" && !account_currency_) {
          out_.currency = *ccy;
        }
      }
    }
    if (empty) {
      empty_open_ = true;
    } else {
      path_.push_back(name);
      tags_.push_back(tag);
    }
  }

  void on_text(const std::string& value) {
    const CamtName current = at(0), parent = at(1), grandparent = at(2);
    if (current == CamtName::Iban && parent == CamtName::Id && grandparent == CamtName::Acct &&
        at(3) == CamtName::Stmt) {
      if (!out_.account_iban) out_.account_iban = normalize_account(value);
    } else if (current == CamtName::Ccy && parent == CamtName::Acct &&
               grandparent == CamtName::Stmt) {
      out_.currency = value;
      account_currency_ = true;
    } else if (current == CamtName::Id && parent == CamtName::Stmt) {
      if (out_.statement_ref.empty()) out_.statement_ref = value;
    } else if (current == CamtName::Cd && parent == CamtName::CdOrPrtry) {
      balance_code_ = value;
    } else if (current == CamtName::Amt && parent == CamtName::Bal) {
      if (auto amount = Decimal::parse(value)) {
        balance_.target = balance_code_ == "OPBD"   ? &out_.opening_balance
                          : balance_code_ == "CLBD" ? &out_.closing_balance
                                                    : nullptr;
        balance_.value = *amount;
        balance_.sign();
        if (balance_code_ == "OPBD") opening_currency_ = balance_.currency;
        if (balance_code_ == "CLBD") closing_currency_ = balance_.currency;
      }
    } else if (current == CamtName::Amt && parent == CamtName::Ntry && inside_) {
      if (auto amount = Decimal::parse(value)) entry_.amount = *amount;
    } else if (current == CamtName::CdtDbtInd && parent == CamtName::Bal) {
      balance_.indicator = value;
      balance_.sign();
    } else if (current == CamtName::CdtDbtInd && inside_) {
      entry_.credit = value == "CRDT";
    } else if (current == CamtName::Dt && parent == CamtName::BookgDt && inside_) {
      if (entry_.booking_date.empty()) entry_.booking_date = value;
    } else if (current == CamtName::Dt && parent == CamtName::ValDt && inside_) {
      if (!entry_.value_date) entry_.value_date = value;
    } else if (current == CamtName::Nm && parent == CamtName::Dbtr && inside_) {
      if (!entry_.debtor_name) entry_.debtor_name = value;
    } else if (current == CamtName::Nm && parent == CamtName::Cdtr && inside_) {
      if (!entry_.creditor_name) entry_.creditor_name = value;
    } else if (current == CamtName::Iban && grandparent == CamtName::DbtrAcct && inside_) {
      if (!entry_.debtor_iban) entry_.debtor_iban = value;
    } else if (current == CamtName::Iban && grandparent == CamtName::CdtrAcct && inside_) {
      if (!entry_.creditor_iban) entry_.creditor_iban = value;
    } else if (current == CamtName::Ustrd && inside_) {
      entry_.remittance = entry_.remittance ? *entry_.remittance + " " + value : value;
    } else if (current == CamtName::Ref && parent == CamtName::CdtrRefInf &&
               grandparent == CamtName::Strd && inside_) {
      entry_.details.push_back(value);
    } else if (current == CamtName::AddtlTxInf && inside_) {
      entry_.details.push_back(value);
    } else if ((current == CamtName::CreDtTm || current == CamtName::FrDtTm) &&
               (parent == CamtName::Stmt || grandparent == CamtName::Stmt)) {
      const std::string date = util::truncate_code_points(value, 10);
      if (out_.statement_date.empty() && is_statement_date(date)) out_.statement_date = date;
    }
  }

  void close_statement() {
    if (opening_currency_ && closing_currency_ && !opening_currency_->empty() &&
        !closing_currency_->empty() && *opening_currency_ != *closing_currency_) {
      out_.warnings.push_back(currency_mismatch_warning(*opening_currency_, *closing_currency_));
    }
    opening_currency_.reset();
    closing_currency_.reset();
    if (undated_ > 0) {
      out_.warnings.push_back(fmt::format(
          "CAMT.053: {} intrare(i) fără dată de înregistrare (BookgDt) — ignorate.", undated_));
    }
    apply_integrity_check(out_);
    // The first statement had room for every entry of the file.
    if (out_.transactions.capacity() > 2 * out_.transactions.size() + 64) {
      out_.transactions.shrink_to_fit();
    }
    file_.statements.push_back(std::move(out_));
    out_ = ParsedStatement{};
    account_currency_ = false;
    undated_ = 0;
  }

  void end_entry() {
    if (!inside_) return;
    inside_ = false;
    if (entry_.booking_date.empty()) {
      ++undated_;
      return;
    }
    if (!is_statement_date(entry_.booking_date) ||
        (entry_.value_date && !is_statement_date(*entry_.value_date))) {
      out_.warnings.push_back(fmt::format(
          "CAMT.053: intrare cu dată imposibilă ({}) — ignorată.",
          is_statement_date(entry_.booking_date) ? *entry_.value_date : entry_.booking_date));
      return;
    }
    if (!entry_.amount) {
      out_.warnings.push_back(
          fmt::format("CAMT.053: intrare cu sumă lipsă/invalidă la data {} — ignorată.",
                      util::iso_to_ro_dot_date(entry_.booking_date)));
      return;
    }
    // The entry is done with (the next one starts afresh), so its texts move.
    ParsedTransaction t;
    t.booking_date = std::move(entry_.booking_date);
    t.value_date = std::move(entry_.value_date);
    t.amount = entry_.credit ? *entry_.amount : -*entry_.amount;
    t.currency = entry_.currency.empty() ? out_.currency : std::move(entry_.currency);
    auto& own_name = entry_.credit ? entry_.debtor_name : entry_.creditor_name;
    auto& other_name = entry_.credit ? entry_.creditor_name : entry_.debtor_name;
    auto& own_iban = entry_.credit ? entry_.debtor_iban : entry_.creditor_iban;
    auto& other_iban = entry_.credit ? entry_.creditor_iban : entry_.debtor_iban;
    t.counterparty_name = own_name ? std::move(own_name) : std::move(other_name);
    t.counterparty_iban = own_iban ? std::move(own_iban) : std::move(other_iban);
    t.reference = std::move(entry_.remittance);
    for (auto& detail : entry_.details) {
      // A reference the free text already holds is not written twice.
      if (t.reference && t.reference->find(detail) != std::string::npos) continue;
      t.reference = t.reference ? *t.reference + " " + detail : std::move(detail);
    }
    t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
    out_.transactions.push_back(std::move(t));
  }

  std::string_view text_;
  xmlParserCtxtPtr ctxt_ = nullptr;
  ErrorSink errors_;
  bool done_ = false;
  std::optional<std::string> xml_error_;
  ParsedStatements file_;
  ParsedStatement out_;
  bool account_currency_ = false;  // the statement's currency came from its account
  bool in_statement_ = false;
  // The open elements' local names, held by the parser's dictionary while it reads, and
  // what each is to the reading.
  std::vector<std::string_view> path_;
  std::vector<CamtName> tags_;
  bool empty_open_ = false;  // an element written empty was just opened
  std::string pending_;      // the text read since the last other event
  std::string balance_code_;
  BalanceState balance_;
  std::optional<std::string> opening_currency_, closing_currency_;
  Camt053Entry entry_;
  bool inside_ = false;
  std::size_t undated_ = 0;
};

}  // namespace

ParsedStatements parse_camt053_statements(std::string_view bytes) {
  const StatementText decoded(bytes);
  return Camt053Sax(decoded.view()).read();
}

ParsedStatement parse_camt053(std::string_view bytes) {
  return std::move(parse_camt053_statements(bytes).statements.front());
}

}  // namespace tovanel::bank
