#include <gtest/gtest.h>

#include "bank/corpus.hpp"
#include "bank/matching.hpp"
#include "bank/statement.hpp"
#include "payments/support/payments_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kAlready = "Statement already imported (content hash matches).";

Json bytes_of(const std::string& text) {
  Json a = Json::array();
  for (unsigned char c : text) a.push_back(static_cast<int>(c));
  return a;
}

class BankImport : public testing::PaymentsBackend {
 protected:
  Json import_args(const std::string& text, const std::string& format, const char* company = kA) {
    return {{"companyId", company}, {"sourceFormat", format}, {"fileBytes", bytes_of(text)}};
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
  std::int64_t statements() { return count("SELECT COUNT(*) FROM bank_statements"); }
  std::int64_t txns() { return count("SELECT COUNT(*) FROM bank_transactions"); }
  std::int64_t payments() { return count("SELECT COUNT(*) FROM payments"); }
};

std::string csv(const std::string& rows) { return "Data;Descriere;Suma\n" + rows; }

TEST_F(BankImport, SameFileTwiceIsAlreadyImported) {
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
  EXPECT_EQ(st["bankAccountId"], nullptr);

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

// A file read in the wrong format stores nothing, so the right format still imports it.
TEST_F(BankImport, WrongFormatIsRefusedAndTheRightOneThenWorks) {
  const std::string file = testing::corpus_file("csv/generic.csv");
  const Json refused = fails("import_bank_statement", import_args(file, "MT940"));
  EXPECT_EQ(refused["kind"], "Validation");
  EXPECT_EQ(refused["message"],
            "Date invalide: Fișierul nu conține nicio tranzacție care să poată fi citită ca MT940 "
            "— verificați formatul ales. Nu a fost importat nimic.");
  const Json as_camt = fails("import_bank_statement", import_args(file, "camt053"));
  EXPECT_NE(as_camt["message"].get<std::string>().find("XML parse error: "), std::string::npos);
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
  EXPECT_NE(refused["message"].get<std::string>().find("Perioada 2024-03 este blocată"),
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
