#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <set>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "bank/corpus.hpp"
#include "bank/matching.hpp"
#include "bank/statement.hpp"
#include "support/payments_backend.hpp"
#include "util/hash.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kAlready = "Extrasul a fost importat deja (fișier identic).";

Json bytes_of(const std::string& text) {
  Json a = Json::array();
  for (unsigned char c : text) a.push_back(static_cast<int>(c));
  return a;
}

// A ZIP of named entries, deflated, written in memory.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string out;
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_open(
      a, &out, nullptr,
      [](archive*, void* sink, const void* data, std::size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr);
  for (const auto& [name, content] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_entry_set_size(e, static_cast<la_int64_t>(content.size()));
    archive_write_header(a, e);
    archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// One CAMT.053 statement of the account, one credit entry of `amount`, balances that add up.
std::string camt_statement(const std::string& id, const std::string& iban,
                           const std::string& amount) {
  return "<Stmt><Id>" + id + "</Id><CreDtTm>2024-03-05T08:00:00</CreDtTm><Acct><Id><IBAN>" + iban +
         "</IBAN></Id><Ccy>RON</Ccy></Acct><Bal><Tp><CdOrPrtry><Cd>OPBD</Cd></CdOrPrtry></Tp>"
         "<Amt Ccy=\"RON\">0.00</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal><Bal><Tp><CdOrPrtry><Cd>"
         "CLBD</Cd></CdOrPrtry></Tp><Amt Ccy=\"RON\">" +
         amount + "</Amt><CdtDbtInd>CRDT</CdtDbtInd></Bal><Ntry><Amt Ccy=\"RON\">" + amount +
         "</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt></BookgDt></Ntry></Stmt>";
}

std::string camt_document(const std::string& statements) {
  return "<?xml version=\"1.0\"?><Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.053.001."
         "02\"><BkToCstmrStmt>" +
         statements + "</BkToCstmrStmt></Document>";
}

// Two wrapped MT940 messages of the company's EUR and CHF accounts; the CHF one does not
// add up.
std::string two_accounts(const std::string& eur_info = "INCASARE FACTURA 7") {
  return "{1:F01BANKROBUAXXX0000000000}{2:I940BANKROBUXXXXN}{4:\r\n:20:EUR1\r\n"
         ":25:BANKROBU/RO66BACX0000001234567890\r\n:60F:C240301EUR500,00\r\n"
         ":61:2403010301C25,50NTRF\r\n:86:" +
         eur_info +
         "\r\n:62F:C240301EUR525,50\r\n-}{1:F01BANKROBUAXXX0000000000}{2:I940BANKROBUXXXXN}"
         "{4:\r\n:20:CHF1\r\n:25:RO12BACX0000009876543210\r\n:60F:C240301CHF80,00\r\n"
         ":61:240301D5,00NTRF\r\n:62F:C240301CHF70,00\r\n-}";
}

std::string without_cr(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

class BankImport : public testing::PaymentsBackend {
 protected:
  Json import_args(const std::string& text, const std::string& format, const char* company = kA) {
    return {{"companyId", company}, {"sourceFormat", format}, {"fileBytes", bytes_of(text)}};
  }
  Json base64_args(const std::string& text, const std::string& format, const char* company = kA) {
    return {{"companyId", company},
            {"sourceFormat", format},
            {"fileBase64", util::base64_encode(text)}};
  }
  Json import(const std::string& text, const std::string& format, const char* company = kA) {
    return ok("import_bank_statement", import_args(text, format, company));
  }
  Json lines(const Json& imported, const char* company = kA) {
    return ok("list_bank_transactions",
              {{"statementId", imported["statement"]["id"]}, {"companyId", company}});
  }
  Json match(const std::string& txn, const std::string& invoice, const std::string& direction,
             Json extra = Json::object()) {
    Json a = {{"txnId", txn}, {"companyId", kA}, {"invoiceId", invoice}, {"direction", direction}};
    a.update(extra);
    return {{"args", a}};
  }
  // A note of the company on 5121 (the default bank account's ledger account), as the
  // account's opening balance.
  void book_bank(const std::string& day, const std::string& debit, const char* company = kA) {
    const std::string id = std::string("gl-") + company + day;
    db.exec(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('" +
        id + "', '" + company + "', 'J', 'OD', 'T', '" + day + "', 'opening', '" + id + "')");
    db.exec(
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
        "VALUES ('" +
        id + "-1', '" + id + "', 1, '5121', '" + debit + "', '0.00'), ('" + id + "-2', '" + id +
        "', 2, '1012', '0.00', '" + debit + "')");
    db.recount_day_totals();
  }
  std::int64_t statements() { return count("SELECT COUNT(*) FROM bank_statements"); }
  std::int64_t txns() { return count("SELECT COUNT(*) FROM bank_transactions"); }
  std::int64_t payments() { return count("SELECT COUNT(*) FROM payments"); }
};

std::string csv(const std::string& rows) { return "Data;Descriere;Suma\n" + rows; }

TEST_F(BankImport, SameFileTwiceIsAlreadyImported) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban) VALUES "
      "('acc-a', 'co-a', 'ro49 aaaa 1b31 0075 9384 0000'), "
      "('acc-b', 'co-b', 'RO49AAAA1B31007593840000')");
  // The books hold the statement's opening balance, so nothing is said about it.
  book_bank("2023-12-31", "1000.00");
  const std::string file = testing::corpus_file("mt940/one_line.sta");
  const Json first = import(file, "MT940");
  EXPECT_EQ(first["importedTxns"], 1);
  EXPECT_EQ(first["duplicate"], false);
  EXPECT_EQ(first["integrityOk"], true);
  EXPECT_EQ(first["warnings"], Json::array());
  const Json& st = first["statement"];
  EXPECT_EQ(st["sourceFormat"], "MT940");
  EXPECT_EQ(st["statementRef"], "STMT1");
  EXPECT_EQ(st["openingBalance"], "1000.00");
  EXPECT_EQ(st["closingBalance"], "850.00");
  EXPECT_EQ(st["statementDate"], "2024-01-01");
  EXPECT_EQ(st["contentHash"], bank::content_hash(file));
  EXPECT_EQ(st["bankAccountId"], "acc-a");
  EXPECT_EQ(st["currency"], "RON");

  // Any format, even one not accepted, gets the duplicate answer and writes nothing.
  for (const char* format : {"MT940", "nonsense"}) {
    const Json again = import(file, format);
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(again["importedTxns"], 0);
    EXPECT_EQ(again["integrityOk"], nullptr);
    EXPECT_EQ(again["warnings"], Json::array({kAlready}));
    EXPECT_EQ(again["statement"], st);
  }
  EXPECT_EQ(statements(), 1);
  EXPECT_EQ(txns(), 1);
  // Another company imports the same bytes normally.
  EXPECT_EQ(import(file, "MT940", kB)["duplicate"], false);
  EXPECT_EQ(ok("list_bank_statements", {{"companyId", kA}}).size(), 1u);
}

// A statement whose closing balance was wrong is replaced by its corrected file while none
// of its lines is matched; a statement is removed under the same condition. Its opening
// balance is checked against the books.
TEST_F(BankImport, CorrectedFileReplacesTheStatementAndRemoval) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban) VALUES "
      "('acc-a', 'co-a', 'RO49AAAA1B31007593840000')");
  const std::string correct = testing::corpus_file("mt940/one_line.sta");
  std::string wrong = correct;
  wrong.replace(wrong.find("RON850,00"), 9, "RON900,00");
  const Json first = import(wrong, "MT940");
  EXPECT_EQ(first["integrityOk"], false);
  const std::string ledger =
      "Soldul inițial al extrasului (1.000,00) diferă de soldul contului 5121 din contabilitate "
      "la 01.01.2024 (0,00). Verificați soldul de deschidere al contului sau extrasele lipsă.";
  ASSERT_EQ(first["warnings"].size(), 2u);
  EXPECT_EQ(first["warnings"][0], ledger);

  book_bank("2023-12-30", "400.00");
  book_bank("2023-12-31", "595.00");
  book_bank("2024-01-01", "5.00");  // the opening balance's own day is part of it
  book_bank("2024-01-02", "7.00");  // the day of the statement's first line is not
  const Json fixed = import(correct, "MT940");
  EXPECT_EQ(fixed["duplicate"], false);
  EXPECT_EQ(fixed["replaced"], true);
  EXPECT_EQ(fixed["integrityOk"], true);
  EXPECT_EQ(fixed["warnings"],
            Json::array({"Extrasul STMT1 importat anterior dintr-un alt fișier a fost înlocuit "
                         "cu acesta."}));
  EXPECT_EQ(fixed["statement"]["closingBalance"], "850.00");
  EXPECT_NE(fixed["statement"]["id"], first["statement"]["id"]);
  EXPECT_EQ(statements(), 1);
  EXPECT_EQ(txns(), 1);
  EXPECT_EQ(import(correct, "MT940")["warnings"], Json::array({kAlready}));

  // A matched line keeps the statement: neither the other file nor the removal takes it.
  db.exec("UPDATE bank_transactions SET status = 'MATCHED'");
  const Json kept = import(wrong, "MT940");
  EXPECT_EQ(kept["duplicate"], true);
  EXPECT_EQ(kept["statement"]["id"], fixed["statement"]["id"]);
  EXPECT_NE(kept["warnings"][0].get<std::string>().find("are tranzacții potrivite"),
            std::string::npos);
  const Json args = {{"statementId", fixed["statement"]["id"]}, {"companyId", kA}};
  const Json refused = fails("delete_bank_statement", args);
  EXPECT_EQ(refused["kind"], "Validation");
  EXPECT_NE(refused["message"].get<std::string>().find("Anulați potrivirea"), std::string::npos);
  EXPECT_EQ(fails("delete_bank_statement",
                  {{"statementId", fixed["statement"]["id"]}, {"companyId", kB}})["kind"],
            "NotFound");

  // An ignored line stays ignored in the file that replaces its statement.
  db.exec("UPDATE bank_transactions SET status = 'IGNORED'");
  const Json again = import(wrong, "MT940");
  EXPECT_EQ(again["replaced"], true);
  EXPECT_EQ(lines(again)[0]["status"], "IGNORED");
  ok("delete_bank_statement", {{"statementId", again["statement"]["id"]}, {"companyId", kA}});
  EXPECT_EQ(statements(), 0);
  EXPECT_EQ(txns(), 0);
}

// A statement's opening balance stands at the end of its opening day: the books' notes of
// that day (a company's balances carried in on the day before its first in the program)
// are part of it.
TEST_F(BankImport, TheOpeningDaysNotesBelongToTheOpening) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban) VALUES "
      "('acc-a', 'co-a', 'RO49AAAA1B31007593840000')");
  book_bank("2026-11-30", "71050.00");
  const auto statement = [](const char* ref, const char* opening, const char* closing) {
    return fmt::format(
        ":20:{}\n:25:RO49AAAA1B31007593840000\n:60F:C261130RON{}\n"
        ":61:2612011201C100,00NTRF\n:86:INCASARE\n:62F:C261201RON{}\n",
        ref, opening, closing);
  };
  EXPECT_EQ(import(statement("MUT1", "71050,00", "71150,00"), "MT940")["warnings"], Json::array());
  EXPECT_EQ(import(statement("MUT2", "70000,00", "70100,00"), "MT940")["warnings"],
            Json::array({"Soldul inițial al extrasului (70.000,00) diferă de soldul contului "
                         "5121 din contabilitate la 30.11.2026 (71.050,00). Verificați soldul "
                         "de deschidere al contului sau extrasele lipsă."}));
}

// A file read in the wrong format stores nothing, so the right format still imports it.
TEST_F(BankImport, WrongFormatIsRefusedAndTheRightOneThenWorks) {
  const std::string file = testing::corpus_file("csv/generic.csv");
  const Json refused = fails("import_bank_statement", import_args(file, "MT940"));
  EXPECT_EQ(refused["kind"], "Validation");
  EXPECT_EQ(refused["message"],
            "Date invalide: Fișierul nu conține nicio tranzacție care să poată fi citită ca MT940 "
            "— verificați formatul ales. Nu a fost importat nimic.");
  const Json as_camt = fails("import_bank_statement", import_args(file, "camt053"));
  EXPECT_NE(as_camt["message"].get<std::string>().find("Eroare de citire XML: "),
            std::string::npos);
  EXPECT_EQ(statements(), 0);

  const Json done = import(file, "CSV");
  EXPECT_EQ(done["duplicate"], false);
  EXPECT_EQ(done["importedTxns"], 2);
  EXPECT_EQ(done["integrityOk"], nullptr);
  EXPECT_EQ(done["warnings"],
            Json::array({"CSV: 2 rând(uri) de preambul ignorate înainte de antetul coloanelor."}));
  // MT940 offered as CSV is refused the same way.
  EXPECT_EQ(fails("import_bank_statement",
                  import_args(testing::corpus_file("mt940/two_days.sta"), "CSV"))["kind"],
            "Validation");
}

TEST_F(BankImport, FormatNamesAndSizeCap) {
  EXPECT_EQ(fails("import_bank_statement", import_args("x", " CSV")),
            validation("Format necunoscut: ' CSV'. Acceptat: MT940, CAMT053, CSV."));
  const Json camt = import(testing::corpus_file("camt053/one_entry.xml"), "camt053");
  EXPECT_EQ(camt["statement"]["sourceFormat"], "CAMT053");
  EXPECT_EQ(ok("list_bank_transactions",
               {{"statementId", camt["statement"]["id"]}, {"companyId", kA}})[0]["currency"],
            "EUR");

  EXPECT_NO_THROW(bank::check_statement_size(bank::kMaxStatementBytes));
  try {
    bank::check_statement_size(bank::kMaxStatementBytes + 1);
    ADD_FAILURE() << "no refusal";
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_EQ(e.display_text(),
              "Date invalide: Fișierul extrasului are 20971521 octeți, peste limita de 20 MiB "
              "(20971520 octeți) — nu a fost importat.");
  }
}

// Lines are written several to an insert and the rest one by one: whatever the count, each
// row holds its own line's texts, in file order, and repeats are told apart across batches.
TEST_F(BankImport, EveryLineOfALongStatementKeepsItsOwnRowAndOrder) {
  for (int count : {31, 32, 70}) {
    SCOPED_TRACE(count);
    std::string rows;
    for (int i = 0; i < count; ++i) {
      // Lines 30 to 34 repeat one line, over the end of the first batch.
      const int n = i >= 30 && i < 35 ? 30 : i;
      rows += fmt::format("05.03.2024;Plata {} x{};-{},{:02}\n", n, count, n + 1, n % 100);
    }
    const Json imported = import(csv(rows), "CSV");
    EXPECT_EQ(imported["importedTxns"], count);
    const Json stored = lines(imported);
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(count));
    std::set<std::string> ids;
    for (int i = 0; i < count; ++i) {
      const int n = i >= 30 && i < 35 ? 30 : i;
      const Json& line = stored[static_cast<std::size_t>(i)];
      EXPECT_EQ(line["reference"], fmt::format("Plata {} x{}", n, count));
      EXPECT_EQ(line["amount"], fmt::format("-{}.{:02}", n + 1, n % 100));
      EXPECT_EQ(line["currency"], "RON");
      EXPECT_EQ(line["companyId"], kA);
      EXPECT_EQ(line["statementId"], imported["statement"]["id"]);
      const std::string hash = bank::compute_txn_hash(
          "2024-03-05", *util::Decimal::parse(line["amount"].get<std::string>()),
          line["reference"].get<std::string>());
      EXPECT_EQ(line["txnHash"], i > 30 && i < 35 ? hash + "-" + std::to_string(i - 30) : hash);
      ids.insert(line["id"].get<std::string>());
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(count));
  }
}

TEST_F(BankImport, RepeatedLinesAndTheAccountCurrency) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency) VALUES "
      "('acc-eur', 'co-a', 'RO49AAAA1B31007593840000', 'EUR'), "
      "('acc-b', 'co-b', 'RO49AAAA1B31007593840001', 'USD')");
  const std::string rows =
      csv("05.03.2024;Taxa;-1,00\n05.03.2024;Taxa;-1,00\n05.03.2024;Taxa;-1,00\n");
  Json args = import_args(rows, "CSV");
  args["bankAccountId"] = "acc-eur";
  const Json first = ok("import_bank_statement", args);
  EXPECT_EQ(first["statement"]["bankAccountId"], "acc-eur");
  const Json stored = lines(first);
  ASSERT_EQ(stored.size(), 3u);
  const std::string h =
      bank::compute_txn_hash("2024-03-05", *util::Decimal::parse("-1.00"), std::string("Taxa"));
  EXPECT_EQ(stored[0]["txnHash"], h);
  EXPECT_EQ(stored[1]["txnHash"], h + "-1");
  EXPECT_EQ(stored[2]["txnHash"], h + "-2");
  EXPECT_EQ(stored[0]["currency"], "EUR");
  EXPECT_EQ(stored[0]["status"], "UNMATCHED");
  EXPECT_EQ(stored[0]["amount"], "-1.00");

  // Another company's account, or one that does not exist, is refused; nothing is stored,
  // not even when the same file was imported before.
  for (const char* account : {"acc-b", "acc-none", ""}) {
    for (const std::string& file : {rows, rows + "06.03.2024;X;2\n"}) {
      args = import_args(file, "CSV");
      args["bankAccountId"] = account;
      const Json refused = fails("import_bank_statement", args);
      EXPECT_EQ(refused["kind"], "Validation") << account;
      EXPECT_EQ(refused["message"], "Date invalide: Contul bancar ales nu aparține companiei.");
    }
  }
  EXPECT_EQ(statements(), 1);
  EXPECT_EQ(txns(), 3);
}

TEST_F(BankImport, AFailurePartWayStoresNothing) {
  db.exec(
      "CREATE TRIGGER boom BEFORE INSERT ON bank_transactions WHEN NEW.reference = 'BOOM' "
      "BEGIN SELECT RAISE(ABORT, 'boom'); END");
  const std::string file = csv("05.03.2024;Unu;1\n05.03.2024;BOOM;2\n05.03.2024;Trei;3\n");
  EXPECT_EQ(fails("import_bank_statement", import_args(file, "CSV")), database());
  EXPECT_EQ(statements(), 0);
  EXPECT_EQ(txns(), 0);
  db.exec("DROP TRIGGER boom");
  const Json done = import(file, "CSV");
  EXPECT_EQ(done["duplicate"], false);
  EXPECT_EQ(done["importedTxns"], 3);
}

TEST_F(BankImport, MatchRecordsAPaymentAndUnmatchRemovesIt) {
  const std::string inv = invoice("150.00");  // FACT-0001
  const Json imported = import(csv("05.03.2024;Plata FACT 0001;150,00\n"), "CSV");
  Json line = lines(imported)[0];
  const std::string txn = line["id"];
  ASSERT_EQ(line["suggestions"].size(), 1u);
  EXPECT_EQ(line["suggestions"][0], Json({{"invoiceId", inv},
                                          {"invoiceNumber", "FACT-0001"},
                                          {"partnerName", "Client Mare SRL"},
                                          {"outstanding", "150.00"},
                                          {"direction", "issued"},
                                          {"confidence", "HIGH"}}));

  ok("match_bank_txn", match(txn, inv, "issued"));
  EXPECT_EQ(payments(), 1);
  EXPECT_EQ(
      text("SELECT amount || '|' || paid_at || '|' || method || '|' || reference FROM payments"),
      "150.00|2024-03-05|transfer|bank_txn:" + txn);
  line = lines(imported)[0];
  EXPECT_EQ(line["status"], "MATCHED");
  EXPECT_EQ(line["matchedInvoiceId"], inv);
  EXPECT_EQ(line["matchedPaymentId"], text("SELECT id FROM payments"));
  EXPECT_EQ(line["suggestions"], Json::array());
  EXPECT_EQ(fails("match_bank_txn", match(txn, inv, "issued")),
            validation("Tranzacția este deja potrivită."));
  EXPECT_EQ(payments(), 1);

  ok("unmatch_bank_txn", {{"txnId", txn}, {"companyId", kA}});
  EXPECT_EQ(payments(), 0);
  line = lines(imported)[0];
  EXPECT_EQ(line["status"], "UNMATCHED");
  EXPECT_EQ(line["matchedInvoiceId"], nullptr);
  EXPECT_EQ(line["matchedPaymentId"], nullptr);
  EXPECT_EQ(fails("unmatch_bank_txn", {{"txnId", txn}, {"companyId", kA}}),
            validation("Tranzacția nu este potrivită — nu se poate anula potrivirea."));
  EXPECT_EQ(fails("match_bank_txn", match("no-such-line", inv, "issued")), not_found());

  // A payment already deleted by hand does not block the unmatch.
  ok("match_bank_txn", match(txn, inv, "issued", {{"paidAt", "2024-03-07"}}));
  EXPECT_EQ(text("SELECT paid_at FROM payments"), "2024-03-07");
  db.exec("DELETE FROM payments");
  ok("unmatch_bank_txn", {{"txnId", txn}, {"companyId", kA}});
  EXPECT_EQ(lines(imported)[0]["status"], "UNMATCHED");
}

// A match stopped after its payment is written and before its line is flagged, with no
// chance to clean up (as when the program is killed there), keeps no payment: matching the
// line again pays the invoice once.
TEST_F(BankImport, AMatchStoppedBeforeItsFlagKeepsNoPayment) {
  const std::string inv = invoice("150.00");
  const std::string rcv = received("500.00");
  const Json imported = import(csv("05.03.2024;In;150,00\n05.03.2024;Out;-500,00\n"), "CSV");
  const Json stored = lines(imported);
  db.exec(
      "CREATE TRIGGER no_flag BEFORE UPDATE ON bank_transactions "
      "BEGIN SELECT RAISE(ABORT, 'stopped'); END");
  for (const char* table : {"payments", "received_invoice_payments"}) {
    db.exec(std::string("CREATE TRIGGER no_undo_") + table + " BEFORE DELETE ON " + table +
            " BEGIN SELECT RAISE(ABORT, 'stopped'); END");
  }
  const std::pair<std::string, std::string> cases[] = {{inv, "issued"}, {rcv, "received"}};
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(fails("match_bank_txn", match(stored[i]["id"], cases[i].first, cases[i].second)),
              database());
  }
  EXPECT_EQ(payments(), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM received_invoice_payments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM bank_transactions WHERE status = 'UNMATCHED'"), 2);

  db.exec("DROP TRIGGER no_flag");
  for (std::size_t i = 0; i < 2; ++i) {
    ok("match_bank_txn", match(stored[i]["id"], cases[i].first, cases[i].second));
  }
  EXPECT_EQ(text("SELECT group_concat(amount) FROM payments"), "150.00");
  EXPECT_EQ(text("SELECT group_concat(amount) FROM received_invoice_payments"), "500.00");
}

TEST_F(BankImport, MatchFollowsTheSignAndTheCurrency) {
  const std::string inv = invoice("150.00");
  const std::string rcv = received("500.00");
  InvoiceRow eur;
  eur.total = "150.00";
  eur.currency = "EUR";
  const std::string inv_eur = invoice(eur);
  const Json imported = import(csv("05.03.2024;In;150,00\n05.03.2024;Out;-500,00\n"), "CSV");
  const Json stored = lines(imported);
  const std::string in = stored[0]["id"], out = stored[1]["id"];
  const Json wrong_side = validation(
      "Direcția nu corespunde tranzacției: o încasare (sumă pozitivă) se potrivește doar cu o "
      "factură emisă, iar o plată (sumă negativă) doar cu o factură primită.");
  EXPECT_EQ(fails("match_bank_txn", match(in, rcv, "received")), wrong_side);
  EXPECT_EQ(fails("match_bank_txn", match(out, inv, "issued")), wrong_side);
  EXPECT_EQ(fails("match_bank_txn", match(in, inv_eur, "issued")),
            validation("Tranzacția este în RON iar factura în EUR — indicați cursul de schimb "
                       "pentru a înregistra plata."));
  EXPECT_EQ(payments(), 0);
  ok("match_bank_txn", match(in, inv_eur, "issued", {{"exchangeRate", 0.2012}}));
  EXPECT_EQ(text("SELECT exchange_rate FROM payments"), "0.2012");

  // Money out pays the received invoice; the supplier payment is its absolute amount.
  EXPECT_EQ(stored[1]["suggestions"][0]["direction"], "received");
  ok("match_bank_txn", match(out, rcv, "received"));
  EXPECT_EQ(text("SELECT amount FROM received_invoice_payments"), "500.00");
}

TEST_F(BankImport, LockedMonthAndIgnoring) {
  const std::string inv = invoice("10.00");
  const Json imported = import(csv("05.03.2024;A;10\n06.03.2024;B;11\n"), "CSV");
  const Json stored = lines(imported);
  lock(kA, "2024-03");
  const Json refused = fails("match_bank_txn", match(stored[0]["id"], inv, "issued"));
  EXPECT_NE(refused["message"].get<std::string>().find("Perioada martie 2024 este blocată"),
            std::string::npos);
  EXPECT_EQ(lines(imported)[0]["status"], "UNMATCHED");
  EXPECT_EQ(payments(), 0);

  const Json ignore = {{"txnId", stored[1]["id"]}, {"companyId", kA}};
  ok("ignore_bank_txn", ignore);
  EXPECT_EQ(lines(imported)[1]["status"], "IGNORED");
  EXPECT_EQ(lines(imported)[1]["suggestions"], Json::array());
  EXPECT_EQ(fails("ignore_bank_txn", ignore),
            validation("Tranzacția nu a fost găsită sau nu este în starea UNMATCHED."));
}

TEST_F(BankImport, SuggestionRules) {
  const std::string paid_down = invoice("1190.00");
  stored_payment(paid_down, "1189.99");
  const std::string two_cents = invoice("0.02");
  InvoiceRow other;
  other.total = "0.03";
  other.contact = "ct-a";
  other.issue_date = "2026-01-01";
  const std::string older = invoice(other);
  auto suggest = [&](const char* amount, const char* currency = "RON",
                     std::optional<std::string> reference = std::nullopt,
                     std::optional<std::string> cui = std::nullopt) {
    std::vector<std::string> ids;
    for (const auto& s :
         bank::match_bank_suggestions(*db.pool, kA, amount, currency, reference, cui)) {
      ids.push_back(s.invoice_id + ":" + s.confidence);
    }
    return ids;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(suggest("0.01"), (V{two_cents + ":LOW"}));
  EXPECT_EQ(suggest("0.03"), (V{two_cents + ":LOW", older + ":LOW"}));
  EXPECT_EQ(suggest("0.04"), (V{older + ":LOW"}));
  EXPECT_EQ(suggest("0"), V{});
  EXPECT_EQ(suggest("garbage"), V{});
  EXPECT_EQ(suggest("0.03", "eur"), V{});
  EXPECT_EQ(suggest("0.03", ""), (V{two_cents + ":LOW", older + ":LOW"}));
  // The older invoice is FACT-0004, found by "004" in the reference; the fiscal code
  // matches with leading zeros aside but not against an RO prefix on one side.
  EXPECT_EQ(suggest("0.03", "RON", "OP 004"), (V{older + ":HIGH", two_cents + ":LOW"}));
  EXPECT_EQ(suggest("0.03", "RON", std::nullopt, " 0012345674 "),
            (V{two_cents + ":LOW", older + ":LOW"}));
  db.exec("UPDATE contacts SET cui = '12345674' WHERE id = 'ct-a'");
  EXPECT_EQ(suggest("0.03", "RON", std::nullopt, " 0012345674 "),
            (V{two_cents + ":HIGH", older + ":HIGH"}));
}

// Payments are summed as exact decimals: 0.10 + 0.20 leaves 0.02 of 0.32, one cent from a line
// of 0.03, where a floating-point sum left 0.01999… and missed it.
TEST_F(BankImport, SuggestionsSumPaymentsExactly) {
  const std::string split = invoice("0.32");
  stored_payment(split, "0.10");
  stored_payment(split, "0.20");
  const auto found =
      bank::match_bank_suggestions(*db.pool, kA, "0.03", "RON", std::nullopt, std::nullopt);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].invoice_id, split);
}

// A statement goes to the company's account of its IBAN; an IBAN the company does not
// hold needs an account chosen for it, and a chosen account takes no other account's
// statement. A refusal stores nothing.
TEST_F(BankImport, StatementsAreFiledUnderTheAccountOfTheirIban) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency) VALUES "
      "('acc-ron', 'co-a', 'RO49AAAA1B31007593840000', 'RON'), "
      "('acc-eur', 'co-a', 'RO66BACX0000001234567890', 'EUR'), "
      "('acc-chf', 'co-a', 'RO12 BACX 0000 0098 7654 3210', 'CHF')");
  const std::string unknown =
      ":20:X1\n:25:RO36RZBR0000060012345678\n:60F:C240301RON0,00\n:61:240301C1,00NTRF\n"
      ":62F:C240301RON1,00\n";
  EXPECT_EQ(fails("import_bank_statement", import_args(unknown, "MT940")),
            validation("Contul RO36RZBR0000060012345678 al extrasului nu se află printre "
                       "conturile bancare ale companiei. Alegeți contul în care se importă "
                       "extrasul sau adăugați-l la conturile bancare — nu a fost importat nimic."));
  Json other = import_args(two_accounts(), "MT940");
  other["bankAccountId"] = "acc-ron";
  EXPECT_EQ(fails("import_bank_statement", other),
            validation("Extrasul este al contului RO66BACX0000001234567890, nu al contului "
                       "bancar ales — nu a fost importat nimic."));
  EXPECT_EQ(statements(), 0);

  Json chosen = import_args(unknown, "MT940");
  chosen["bankAccountId"] = "acc-ron";
  EXPECT_EQ(ok("import_bank_statement", chosen)["statement"]["bankAccountId"], "acc-ron");
  const Json by_iban = import(testing::corpus_file("mt940/one_line.sta"), "MT940");
  EXPECT_EQ(by_iban["statement"]["bankAccountId"], "acc-ron");
  const Json two = import(two_accounts(), "MT940");
  ASSERT_EQ(two["statements"].size(), 2u);
  EXPECT_EQ(two["statements"][0]["statement"]["bankAccountId"], "acc-eur");
  EXPECT_EQ(two["statements"][1]["statement"]["bankAccountId"], "acc-chf");
}

// The accounts a file names are read without importing it, each marked as the company's or
// not, so the screen can offer to add the missing one; adding it lets the import file it.
TEST_F(BankImport, AccountsOfAFileBeforeItsImport) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency) VALUES "
      "('acc-eur', 'co-a', 'ro66 bacx 0000 0012 3456 7890', 'EUR')");
  EXPECT_EQ(ok("read_statement_accounts", base64_args(two_accounts(), "mt940")),
            Json::parse(R"([{"iban":"RO66BACX0000001234567890","currency":"EUR","known":true},
                            {"iban":"RO12BACX0000009876543210","currency":"CHF","known":false}])"));
  EXPECT_EQ(ok("read_statement_accounts", base64_args(csv("05.03.2024;A;10\n"), "CSV")),
            Json::array());
  EXPECT_EQ(fails("read_statement_accounts", base64_args(two_accounts(), "MT940", "nobody")),
            not_found());
  EXPECT_EQ(statements(), 0);

  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency, gl_account) VALUES "
      "('acc-chf', 'co-a', 'RO12BACX0000009876543210', 'CHF', '5124')");
  const Json both = import(two_accounts(), "MT940");
  ASSERT_EQ(both["statements"].size(), 2u);
  EXPECT_EQ(both["statements"][1]["statement"]["bankAccountId"], "acc-chf");
}

// Each statement of a file is stored on its own with its balances, currency and check; the
// same statements come again as duplicates whatever the line ends or texts of the copy.
TEST_F(BankImport, EachStatementOfAFileAndItsDuplicates) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban, currency) VALUES "
      "('acc-eur', 'co-a', 'RO66BACX0000001234567890', 'EUR'), "
      "('acc-chf', 'co-a', 'RO12BACX0000009876543210', 'CHF')");
  const Json first = import(two_accounts(), "MT940");
  EXPECT_EQ(first["importedTxns"], 2);
  EXPECT_EQ(first["duplicate"], false);
  EXPECT_EQ(first["integrityOk"], false);
  const Json& parts = first["statements"];
  ASSERT_EQ(parts.size(), 2u);
  const Json& eur = parts[0]["statement"];
  EXPECT_EQ(eur["statementRef"], "EUR1");
  EXPECT_EQ(eur["currency"], "EUR");
  EXPECT_EQ(eur["openingBalance"], "500.00");
  EXPECT_EQ(eur["closingBalance"], "525.50");
  EXPECT_EQ(parts[0]["integrityOk"], true);
  EXPECT_EQ(parts[0]["warnings"], Json::array());
  const Json& chf = parts[1]["statement"];
  EXPECT_EQ(chf["currency"], "CHF");
  EXPECT_EQ(chf["closingBalance"], "70.00");
  EXPECT_EQ(parts[1]["integrityOk"], false);
  const std::string check =
      "Verificarea soldurilor: sold inițial(80,00) + rulaj(-5,00) ≠ sold final(70,00), "
      "diferență 5,00";
  EXPECT_EQ(parts[1]["warnings"], Json::array({check}));
  EXPECT_EQ(first["warnings"], Json::array({"Extrasul CHF1: " + check}));
  EXPECT_EQ(lines(parts[1])[0]["currency"], "CHF");
  EXPECT_EQ(eur["contentHash"], bank::content_hash(two_accounts()));
  EXPECT_EQ(chf["contentHash"], bank::content_hash(two_accounts()) + "-1");
  EXPECT_EQ(ok("list_bank_statements", {{"companyId", kA}}).size(), 2u);

  // The same bytes, a copy with LF line ends, a re-export with another :86: text.
  for (const std::string& copy : {two_accounts(), without_cr(two_accounts()),
                                  two_accounts("INCASARE FACT. 7 DE LA CLIENT")}) {
    const Json again = import(copy, "MT940");
    EXPECT_EQ(again["duplicate"], true);
    EXPECT_EQ(again["importedTxns"], 0);
    ASSERT_EQ(again["statements"].size(), 2u);
    EXPECT_EQ(again["statements"][0]["statement"]["id"], eur["id"]);
    EXPECT_EQ(again["statements"][1]["statement"]["id"], chf["id"]);
  }
  EXPECT_EQ(statements(), 2);
  EXPECT_EQ(txns(), 2);

  // A file holding one of them and a new day stores only the new day.
  const std::string next = without_cr(two_accounts()) +
                           "{4:\n:20:EUR2\n:25:RO66BACX0000001234567890\n:60F:C240302EUR525,50\n"
                           ":61:2403020302D0,50NTRF\n:62F:C240302EUR525,00\n-}";
  const Json mixed = import(next, "MT940");
  EXPECT_EQ(mixed["duplicate"], false);
  EXPECT_EQ(mixed["importedTxns"], 1);
  ASSERT_EQ(mixed["statements"].size(), 3u);
  EXPECT_EQ(mixed["statements"][0]["duplicate"], true);
  EXPECT_EQ(mixed["statements"][2]["duplicate"], false);
  EXPECT_EQ(mixed["statements"][2]["statement"]["statementRef"], "EUR2");
  EXPECT_EQ(statements(), 3);
}

TEST_F(BankImport, CamtArchivesAndNotifications) {
  db.exec(
      "INSERT INTO bank_accounts (id, company_id, iban) VALUES "
      "('acc-1', 'co-a', 'RO49AAAA1B31007593840000'), "
      "('acc-2', 'co-a', 'RO66BACX0000001234567890')");
  // Three statements in two XML entries, beside a text entry and an entry that inflates
  // past the statement limit, which is told and skipped.
  const std::string archive = zip_of(
      {{"readme.txt", "nu este un extras"},
       {"extras_1.xml", camt_document(camt_statement("S1", "RO49AAAA1B31007593840000", "10.00"))},
       {"bomb.xml", std::string(bank::kMaxStatementBytes + 1, ' ')},
       {"extras_2.XML", camt_document(camt_statement("S2", "RO49AAAA1B31007593840000", "20.00") +
                                      camt_statement("S3", "RO66BACX0000001234567890", "30.00"))}});
  const Json imported = import(archive, "CAMT053");
  EXPECT_EQ(imported["importedTxns"], 3);
  EXPECT_EQ(imported["integrityOk"], true);
  const Json& parts = imported["statements"];
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]["statement"]["statementRef"], "S1");
  EXPECT_EQ(parts[1]["statement"]["closingBalance"], "20.00");
  EXPECT_EQ(parts[2]["statement"]["bankAccountId"], "acc-2");
  EXPECT_EQ(parts[0]["warnings"],
            Json::array({"Intrarea „bomb.xml” a arhivei depășește limita de dezarhivare; nu a "
                         "fost citită."}));
  EXPECT_EQ(import(archive, "CAMT053")["duplicate"], true);

  const std::string notification =
      "<Document><BkToCstmrDbtCdtNtfctn><Ntfctn><Id>N1</Id><Ntry><Amt Ccy=\"RON\">1.00</Amt>"
      "<CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-05</Dt></BookgDt></Ntry></Ntfctn>"
      "</BkToCstmrDbtCdtNtfctn></Document>";
  const Json notice = validation(
      "Fișierul este o notificare de debitare/creditare (camt.054), nu un extras de cont "
      "(camt.053) — nu a fost importat nimic.");
  EXPECT_EQ(fails("import_bank_statement", import_args(notification, "CAMT053")), notice);
  EXPECT_EQ(
      fails("import_bank_statement", import_args(zip_of({{"n.xml", notification}}), "CAMT053")),
      notice);
  EXPECT_EQ(fails("import_bank_statement", import_args("PK\x03\x04"
                                                       "broken",
                                                       "CAMT053")),
            validation("Arhiva ZIP a extraselor nu poate fi citită — nu a fost importat nimic."));
  EXPECT_EQ(statements(), 3);
}

// The screen sends the file as base64; its size is checked before it is decoded.
TEST_F(BankImport, FileAsBase64SizeFirstAndTheCompany) {
  const std::string file = csv("05.03.2024;Taxa;-1,00\n");
  const Json done = ok("import_bank_statement", base64_args(file, "CSV"));
  EXPECT_EQ(done["importedTxns"], 1);
  EXPECT_EQ(done["statement"]["contentHash"], bank::content_hash(file));

  Json broken = base64_args(file, "CSV");
  broken["fileBase64"] = "QUJD*";
  EXPECT_EQ(fails("import_bank_statement", broken),
            validation("Conținutul fișierului nu a ajuns întreg (base64 invalid) — nu a fost "
                       "importat nimic."));
  EXPECT_EQ(fails("import_bank_statement", {{"companyId", kA}, {"sourceFormat", "CSV"}}),
            validation("Fișierul extrasului lipsește — nu a fost importat nimic."));
  Json large = {{"companyId", kA},
                {"sourceFormat", "MT940"},
                {"fileBase64", std::string(40 * 1024 * 1024, 'A')}};
  EXPECT_EQ(fails("import_bank_statement", large),
            validation("Fișierul extrasului are 31457280 octeți, peste limita de 20 MiB "
                       "(20971520 octeți) — nu a fost importat."));
  EXPECT_EQ(fails("import_bank_statement", base64_args(file, "CSV", "no-such-company")),
            not_found());
  EXPECT_EQ(statements(), 1);
}

// Hundreds of thousands of unreadable lines give a bounded list and the count of the rest.
TEST_F(BankImport, WarningsAreCappedWithACount) {
  std::string file = ":20:MANY\n:61:240301C1,00NTRF\n";
  for (int i = 0; i < 300'000; ++i) file += ":61:X\n";
  const Json imported = import(file, "MT940");
  EXPECT_EQ(imported["importedTxns"], 1);
  const Json& warnings = imported["warnings"];
  ASSERT_EQ(warnings.size(), 201u);
  EXPECT_EQ(warnings[0], "Eticheta :61: nu poate fi citită: X");
  EXPECT_EQ(warnings[200], "… și încă 299800 avertismente, neafișate.");
  EXPECT_EQ(imported["statements"][0]["warnings"], warnings);
}

// One export of each bank's layout, read as the bank wrote it: each statement with its
// account, currency and balances, its lines and their sum, and the first line's
// counterparty and description. Every file imported again adds nothing.
TEST_F(BankImport, EachBanksExportReadsAsWritten) {
  const char* ibans[] = {"RO52RNCB0082000012340001", "RO65BRDE445SV12345678900",
                         "RO21INGB0000999901234567", "RO54RZBR0000060012345678",
                         "RO73BUCU1012345678901RON", "RO49AAAA1B31007593840000",
                         "NL34RABO0142623393",       "RO02RZBR0000060055555555"};
  for (const char* iban : ibans) {
    db.exec(
        fmt::format("INSERT INTO bank_accounts (id, company_id, iban) VALUES ('{}', 'co-a', '{}')",
                    iban, iban));
  }
  struct Statement {
    const char *ref, *account, *currency, *opening, *closing;
    std::size_t lines;
    const char* sum;
    // The first line's; nullptr where the statement names nothing.
    const char *name, *iban, *description;
  };
  struct File {
    std::string label, bytes;
    const char* format;
    std::vector<Statement> statements;
    std::vector<std::string> warnings;
  };
  const std::string zip =
      zip_of({{"extras_0307.xml",
               camt_document(camt_statement("Z1", "RO02RZBR0000060055555555", "10.00"))},
              {"extras_0308.xml",
               camt_document(camt_statement("Z2", "RO02RZBR0000060055555555", "20.00"))}});
  const std::vector<File> files = {
      {"BCR",
       testing::corpus_file("mt940/bcr.sta"),
       "MT940",
       {{"BCR2403050001", "RO52RNCB0082000012340001", "RON", "12500.00", "13665.00", 2, "1165",
         "ALFA DISTRIBUTIE SRL", "RO48BTRL01301202925689XX",
         "Incasare OP - canal electronic; Platitor: ALFA DISTRIBUTIE SRL; CUI:14399840; IBAN: "
         "RO48BTRL01301202925689XX; Detalii: Plata factura FCT-0015 din 01.03.2024"}},
       {}},
      {"BRD",
       testing::corpus_file("mt940/brd.sta"),
       "MT940",
       {{"BRD05032024", "RO65BRDE445SV12345678900", "RON", "3000.00", "2250.50", 2, "-749.5",
         "BETA CONSTRUCT SRL", "RO86BACX0000000987654321",
         "/ORDP/BETA CONSTRUCT SRL/ /ACC/RO86BACX0000000987654321 /REMI/CONTRAVALOARE FACTURA "
         "FCT-0016/"}},
       {}},
      {"ING",
       testing::corpus_file("mt940/ing.sta"),
       "MT940",
       {{"ING240305", "RO21INGB0000999901234567", "RON", "800.00", "3155.00", 2, "2355",
         "NEXTERP ROMANIA SRL", "RO23INGB0001000000000222",
         "Plata factura FCT-0017 conform contract 12/2024"}},
       {}},
      {"Raiffeisen",
       testing::corpus_file("mt940/raiffeisen.sta"),
       "MT940",
       {{"RZB0305", "RO54RZBR0000060012345678", "EUR", "1000.00", "1150.00", 1, "150",
         "GAMMA TRADE SRL", "RO23RZBR0000060099887766", "F.2059628 Ref.Doc 2268/OPMC"}},
       {}},
      {"Alpha",
       testing::corpus_file("mt940/alpha.sta"),
       "MT940",
       {{"ALPHA240305", "RO73BUCU1012345678901RON", "RON", "500.00", "575.00", 1, "75",
         "DELTA SERVICE SRL", nullptr, "PLATA FACTURA FCT-0018"}},
       {}},
      {"MT940 of two statements",
       testing::corpus_file("mt940/several.sta"),
       "MT940",
       {{"MULTI1", "RO49AAAA1B31007593840000", "RON", "100.00", "150.00", 1, "50", "ONE SRL",
         nullptr, "/ORDP/ONE SRL/"},
        {"MULTI2", "NL34RABO0142623393", "EUR", "10.00", "7.50", 1, "-2.5", "TWO BV", nullptr,
         "/BENM/TWO BV/"}},
       {}},
      {"CAMT.053 with details",
       testing::corpus_file("camt053/details.xml"),
       "CAMT053",
       {{"CAMT-20240305", "RO02RZBR0000060055555555", "RON", "2000.00", "2937.50", 2, "937.5",
         "OMEGA LOGISTIC SRL", "RO86BACX0000000987654321",
         "Plata conform FCT-0019 OP 311 din 04.03.2024"}},
       {}},
      {"CAMT.053 without entries",
       testing::corpus_file("camt053/no_entries.xml"),
       "CAMT053",
       {{"CAMT-20240306", "RO02RZBR0000060055555555", "RON", "2937.50", "2937.50", 0, "0", nullptr,
         nullptr, nullptr}},
       {"Extrasul nu are mișcări în perioada sa: au fost înregistrate doar soldurile."}},
      {"ZIP of CAMT.053 files",
       zip,
       "CAMT053",
       {{"Z1", "RO02RZBR0000060055555555", "RON", "0.00", "10.00", 1, "10", nullptr, nullptr,
         nullptr},
        {"Z2", "RO02RZBR0000060055555555", "RON", "0.00", "20.00", 1, "20", nullptr, nullptr,
         nullptr}},
       {}},
  };
  const auto optional_text = [](const char* text) { return text ? Json(text) : Json(nullptr); };
  for (const File& file : files) {
    SCOPED_TRACE(file.label);
    const Json imported = import(file.bytes, file.format);
    EXPECT_EQ(imported["duplicate"], false);
    EXPECT_EQ(imported["warnings"], Json(file.warnings));
    const Json& parts = imported["statements"];
    ASSERT_EQ(parts.size(), file.statements.size());
    std::size_t total = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Statement& want = file.statements[i];
      const Json& st = parts[i]["statement"];
      EXPECT_EQ(st["statementRef"], want.ref);
      EXPECT_EQ(st["bankAccountId"], want.account);
      EXPECT_EQ(st["currency"], want.currency);
      EXPECT_EQ(st["openingBalance"], want.opening);
      EXPECT_EQ(st["closingBalance"], want.closing);
      EXPECT_EQ(parts[i]["integrityOk"], true);
      EXPECT_EQ(parts[i]["importedTxns"], want.lines);
      const Json stored = lines(parts[i]);
      ASSERT_EQ(stored.size(), want.lines);
      util::Decimal sum;
      for (const Json& line : stored) {
        sum += *util::Decimal::parse(line["amount"].get<std::string>());
        EXPECT_EQ(line["currency"], want.currency);
      }
      EXPECT_EQ(sum.normalize().to_string(), want.sum);
      total += want.lines;
      if (stored.empty()) continue;
      EXPECT_EQ(stored[0]["counterpartyName"], optional_text(want.name));
      EXPECT_EQ(stored[0]["counterpartyIban"], optional_text(want.iban));
      EXPECT_EQ(stored[0]["reference"], optional_text(want.description));
    }
    EXPECT_EQ(imported["importedTxns"], total);
  }
  const std::int64_t kept_statements = statements(), kept_txns = txns();
  for (const File& file : files) {
    const Json again = import(file.bytes, file.format);
    EXPECT_EQ(again["duplicate"], true) << file.label;
    EXPECT_EQ(again["importedTxns"], 0) << file.label;
    EXPECT_EQ(again["warnings"], Json::array({kAlready})) << file.label;
  }
  EXPECT_EQ(statements(), kept_statements);
  EXPECT_EQ(txns(), kept_txns);
}

TEST(InvoiceNumberInReference, DigitRuns) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"Plata FCT 0015", "FCT-2024-0015", true},
      {"fact. 15 / 2024", "FCT-2024-0015", true},
      {"OP 015", "FCT-2024-0015", true},
      {"fact 5", "FCT-2024-0015", false},
      {"F-150", "FCT-2024-0015", false},
      {"FCT-2024", "FCT-2024-0015", false},
      {"ref 15", "A-0015", true},
      {"ref 5", "A-5", false},
      {"anything", "", false},
      {"00", "X-00", true},
      {"000", "X-00", false},
      {"15x", "NR15ABC", true},
  };
  for (const auto& [reference, number, expected] : cases) {
    EXPECT_EQ(bank::reference_matches_invoice_number(reference, number), expected)
        << reference << " / " << number;
  }
}

}  // namespace
}  // namespace tovanel
