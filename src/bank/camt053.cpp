// The ISO 20022 bank-to-customer statement, read as one stream of reader events; each Stmt
// element is a statement of its own. Only local names count, so every version of the
// message reads alike. The document may use
// the predefined and character references only: a document type (and with it any entity
// declaration) ends the reading as an XML error, and nothing is ever fetched.
#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "bank/statement.hpp"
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

struct Camt053Entry {
  std::optional<Decimal> amount;
  bool credit = true;
  std::string currency;
  std::string booking_date;
  std::optional<std::string> value_date;
  std::optional<std::string> debtor_name, creditor_name, debtor_iban, creditor_iban;
  std::optional<std::string> remittance;
};

// The balance read so far within one Bal element: the amount lands in its slot at once
// and is signed again when the indicator comes after it.
struct BalanceState {
  Decimal* target = nullptr;
  Decimal value;
  std::optional<std::string> indicator;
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

// Feeds the parser piece by piece. The reader hands out a node only once it has parsed
// past it, so a fault swallows the entries of its piece read before it: a document is read
// in large pieces, and one with a fault again in small ones.
struct Feed {
  std::string_view text;
  std::size_t piece;
  std::size_t at = 0;
};

constexpr std::size_t kLargePiece = 64 * 1024;
constexpr std::size_t kSmallPiece = 16;

int feed_read(void* context, char* buffer, int len) {
  auto* feed = static_cast<Feed*>(context);
  const std::size_t n = std::min<std::size_t>(
      {feed->piece, static_cast<std::size_t>(len), feed->text.size() - feed->at});
  std::memcpy(buffer, feed->text.data() + feed->at, n);
  feed->at += n;
  return static_cast<int>(n);
}

int feed_close(void*) { return 0; }

class Camt053Reader {
 public:
  Camt053Reader(std::string_view text, std::size_t piece) : feed_{text, piece} {
    reader_ = xmlReaderForIO(feed_read, feed_close, &feed_, nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    if (reader_) xmlTextReaderSetStructuredErrorHandler(reader_, camt053_on_error, &errors_);
  }
  ~Camt053Reader() {
    if (reader_) xmlFreeTextReader(reader_);
  }
  Camt053Reader(const Camt053Reader&) = delete;
  Camt053Reader& operator=(const Camt053Reader&) = delete;
  xmlTextReaderPtr get() const { return reader_; }
  std::string error() const {
    return errors_.message.empty() ? "malformed document" : errors_.message;
  }

 private:
  Feed feed_;
  xmlTextReaderPtr reader_ = nullptr;
  ErrorSink errors_;
};

std::optional<std::string> camt053_attribute(xmlTextReaderPtr reader, std::string_view wanted) {
  std::optional<std::string> found;
  if (xmlTextReaderMoveToFirstAttribute(reader) != 1) return found;
  do {
    if (camt053_local_name(xmlTextReaderConstName(reader)) == wanted) {
      const xmlChar* value = xmlTextReaderConstValue(reader);
      found = value ? reinterpret_cast<const char*>(value) : "";
    }
  } while (xmlTextReaderMoveToNextAttribute(reader) == 1);
  xmlTextReaderMoveToElement(reader);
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

// One reading of the document in pieces of `piece` bytes; `faulted` tells of a reader error.
ParsedStatements read_camt(std::string_view text, std::size_t piece, bool& faulted) {
  ParsedStatements file;
  ParsedStatement out;
  bool account_currency = false;  // the statement's currency came from its account
  std::vector<std::string> path;
  std::string balance_code;
  BalanceState balance;
  Camt053Entry entry;
  bool inside = false;
  std::size_t undated = 0;
  std::optional<std::string> xml_error;

  auto at = [&](std::size_t depth) -> std::string_view {
    return path.size() > depth ? std::string_view(path[path.size() - 1 - depth])
                               : std::string_view();
  };

  auto on_text = [&](const std::string& value) {
    const std::string_view current = at(0), parent = at(1), grandparent = at(2);
    if (current == "IBAN" && parent == "Id" && grandparent == "Acct" && at(3) == "Stmt") {
      if (!out.account_iban) out.account_iban = normalize_account(value);
    } else if (current == "Ccy" && parent == "Acct" && grandparent == "Stmt") {
      out.currency = value;
      account_currency = true;
    } else if (current == "Id" && parent == "Stmt") {
      if (out.statement_ref.empty()) out.statement_ref = value;
    } else if (current == "Cd" && parent == "CdOrPrtry") {
      balance_code = value;
    } else if (current == "Amt" && parent == "Bal") {
      if (auto amount = Decimal::parse(value)) {
        balance.target = balance_code == "OPBD"   ? &out.opening_balance
                         : balance_code == "CLBD" ? &out.closing_balance
                                                  : nullptr;
        balance.value = *amount;
        balance.sign();
      }
    } else if (current == "Amt" && parent == "Ntry" && inside) {
      if (auto amount = Decimal::parse(value)) entry.amount = *amount;
    } else if (current == "CdtDbtInd" && parent == "Bal") {
      balance.indicator = value;
      balance.sign();
    } else if (current == "CdtDbtInd" && inside) {
      entry.credit = value == "CRDT";
    } else if (current == "Dt" && parent == "BookgDt" && inside) {
      if (entry.booking_date.empty()) entry.booking_date = value;
    } else if (current == "Dt" && parent == "ValDt" && inside) {
      if (!entry.value_date) entry.value_date = value;
    } else if (current == "Nm" && parent == "Dbtr" && inside) {
      if (!entry.debtor_name) entry.debtor_name = value;
    } else if (current == "Nm" && parent == "Cdtr" && inside) {
      if (!entry.creditor_name) entry.creditor_name = value;
    } else if (current == "IBAN" && grandparent == "DbtrAcct" && inside) {
      if (!entry.debtor_iban) entry.debtor_iban = value;
    } else if (current == "IBAN" && grandparent == "CdtrAcct" && inside) {
      if (!entry.creditor_iban) entry.creditor_iban = value;
    } else if (current == "Ustrd" && inside) {
      entry.remittance = entry.remittance ? *entry.remittance + " " + value : value;
    } else if ((current == "CreDtTm" || current == "FrDtTm") &&
               (parent == "Stmt" || grandparent == "Stmt")) {
      const std::string date = util::truncate_code_points(value, 10);
      if (out.statement_date.empty() && is_statement_date(date)) out.statement_date = date;
    }
  };

  auto close_statement = [&]() {
    if (undated > 0) {
      out.warnings.push_back(fmt::format(
          "CAMT.053: {} intrare(i) fără dată de înregistrare (BookgDt) — ignorate.", undated));
    }
    apply_integrity_check(out);
    // The first statement had room for every entry of the file.
    if (out.transactions.capacity() > 2 * out.transactions.size() + 64) {
      out.transactions.shrink_to_fit();
    }
    file.statements.push_back(std::move(out));
    out = ParsedStatement{};
    account_currency = false;
    undated = 0;
  };
  bool in_statement = false;

  auto end_entry = [&]() {
    if (!inside) return;
    inside = false;
    if (entry.booking_date.empty()) {
      ++undated;
      return;
    }
    if (!is_statement_date(entry.booking_date) ||
        (entry.value_date && !is_statement_date(*entry.value_date))) {
      out.warnings.push_back(fmt::format(
          "CAMT.053: intrare cu dată imposibilă ({}) — ignorată.",
          is_statement_date(entry.booking_date) ? *entry.value_date : entry.booking_date));
      return;
    }
    if (!entry.amount) {
      out.warnings.push_back(fmt::format(
          "CAMT.053: intrare cu sumă lipsă/invalidă la data {} — ignorată.", entry.booking_date));
      return;
    }
    // The entry is done with (the next one starts afresh), so its texts move.
    ParsedTransaction t;
    t.booking_date = std::move(entry.booking_date);
    t.value_date = std::move(entry.value_date);
    t.amount = entry.credit ? *entry.amount : -*entry.amount;
    t.currency = entry.currency.empty() ? out.currency : std::move(entry.currency);
    auto& own_name = entry.credit ? entry.debtor_name : entry.creditor_name;
    auto& other_name = entry.credit ? entry.creditor_name : entry.debtor_name;
    auto& own_iban = entry.credit ? entry.debtor_iban : entry.creditor_iban;
    auto& other_iban = entry.credit ? entry.creditor_iban : entry.debtor_iban;
    t.counterparty_name = own_name ? std::move(own_name) : std::move(other_name);
    t.counterparty_iban = own_iban ? std::move(own_iban) : std::move(other_iban);
    t.reference = std::move(entry.remittance);
    t.txn_hash = compute_txn_hash(t.booking_date, t.amount, t.reference);
    out.transactions.push_back(std::move(t));
  };

  if (text.find("<!DOCTYPE") != std::string_view::npos) {
    xml_error = "document type declarations are not accepted";
  } else {
    Camt053Reader reader(text, piece);
    if (!reader.get()) {
      xml_error = "reader could not start";
    } else {
      int rc;
      while ((rc = xmlTextReaderRead(reader.get())) == 1) {
        const int type = xmlTextReaderNodeType(reader.get());
        if (type == XML_READER_TYPE_ELEMENT) {
          const std::string name(camt053_local_name(xmlTextReaderConstName(reader.get())));
          if (name == "BkToCstmrDbtCdtNtfctn" || name == "Ntfctn") {
            file.notification = true;
            break;
          }
          if (name == "Stmt") {
            if (in_statement || !out.transactions.empty() || undated > 0) close_statement();
            // No entry that is read is shorter than 64 bytes; the tags alone are.
            if (file.statements.empty()) {
              out.transactions.reserve(std::min(entry_tags(text) / 2, text.size() / 64));
            }
            in_statement = true;
            entry = Camt053Entry{};
            inside = false;
          } else if (name == "Ntry") {
            entry = Camt053Entry{};
            inside = true;
          } else if (name == "Bal") {
            balance = BalanceState{};
          } else if (name == "Amt") {
            if (auto ccy = camt053_attribute(reader.get(), "Ccy")) {
              if (inside) entry.currency = *ccy;
              if (!ccy->empty() && out.currency == "RON" && !account_currency) {
                out.currency = *ccy;
              }
            }
          }
          if (!xmlTextReaderIsEmptyElement(reader.get())) path.push_back(name);
        } else if (type == XML_READER_TYPE_END_ELEMENT) {
          const std::string_view name = camt053_local_name(xmlTextReaderConstName(reader.get()));
          if (name == "Ntry") end_entry();
          if (!path.empty() && path.back() == name) path.pop_back();
        } else if (type == XML_READER_TYPE_TEXT) {
          const xmlChar* value = xmlTextReaderConstValue(reader.get());
          if (value) {
            const std::string trimmed = util::trim(reinterpret_cast<const char*>(value));
            if (!trimmed.empty()) on_text(trimmed);
          }
        } else if (type == XML_READER_TYPE_DOCUMENT_TYPE ||
                   type == XML_READER_TYPE_ENTITY_REFERENCE) {
          xml_error = "document type declarations are not accepted";
          break;
        }
      }
      if (rc < 0) {
        xml_error = reader.error();
        faulted = true;
      }
    }
  }
  if (xml_error) out.warnings.push_back(fmt::format("XML parse error: {}", *xml_error));
  close_statement();
  return file;
}

}  // namespace

ParsedStatements parse_camt053_statements(std::string_view bytes) {
  const StatementText decoded(bytes);
  const std::string_view text = decoded.view();
  bool faulted = false;
  ParsedStatements file = read_camt(text, kLargePiece, faulted);
  if (faulted) {
    bool again = false;
    file = read_camt(text, kSmallPiece, again);
  }
  return file;
}

ParsedStatement parse_camt053(std::string_view bytes) {
  return std::move(parse_camt053_statements(bytes).statements.front());
}

}  // namespace tovanel::bank
