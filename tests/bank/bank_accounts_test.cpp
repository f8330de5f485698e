#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

class BankAccounts : public testing::PartnersBackend {
 protected:
  Json create(Json fields) {
    Json args{{"companyId", kCompanyA},
              {"iban", "RO49AAAA1B31007593840000"},
              {"bankName", "Banca"},
              {"currency", "RON"}};
    args.update(fields);
    return ok("create_bank_account", Json{{"args", args}});
  }
};

TEST_F(BankAccounts, CreateListAndDelete) {
  db.exec(
      "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, "
      "active) VALUES ('a1', 'co-a', '5124', 'Conturi în valută', 5, 1)");
  const Json eur = create({{"currency", "EUR"}});
  EXPECT_EQ(eur["glAccount"], "5121");  // the currency chooses no ledger account
  EXPECT_EQ(eur["companyId"], kCompanyA);
  EXPECT_GT(eur["createdAt"].get<std::int64_t>(), 0);
  // Stored as banks write it: upper case, no blanks; the currency code upper case.
  const Json fx =
      create({{"currency", "usd"}, {"glAccount", "5124"}, {"iban", " nl34 rabo 0142 6233 93 "}});
  EXPECT_EQ(fx["glAccount"], "5124");
  EXPECT_EQ(fx["iban"], "NL34RABO0142623393");
  EXPECT_EQ(fx["currency"], "USD");
  // Another company may hold the same account.
  Json other{{"companyId", kCompanyB},
             {"iban", "RO49AAAA1B31007593840000"},
             {"bankName", "Banca"},
             {"currency", "RON"}};
  const Json twin = ok("create_bank_account", Json{{"args", other}});
  EXPECT_NE(twin["id"], eur["id"]);

  db.exec("UPDATE bank_accounts SET created_at = 100 WHERE id = '" + fx["id"].get<std::string>() +
          "'");
  const Json list = ok("list_bank_accounts", Json{{"companyId", kCompanyA}});
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["id"], fx["id"]);  // oldest first
  EXPECT_EQ(ok("list_bank_accounts", Json{{"companyId", kCompanyB}}).size(), 1u);

  // Statements outlive the account they were imported into.
  db.exec(
      "INSERT INTO bank_statements (id, company_id, bank_account_id, source_format, "
      "content_hash) VALUES ('st1', 'co-a', '" +
      eur["id"].get<std::string>() + "', 'MT940', 'h')");
  const Json wrong{{"id", eur["id"]}, {"companyId", kCompanyB}};
  EXPECT_EQ(fails("delete_bank_account", wrong), not_found());
  const Json right{{"id", eur["id"]}, {"companyId", kCompanyA}};
  EXPECT_EQ(ok("delete_bank_account", right), nullptr);
  EXPECT_EQ(fails("delete_bank_account", right), not_found());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bank_statements WHERE bank_account_id IS NULL"), 1);
}

// The same account twice (however typed), a currency that is no code, a ledger account the
// chart lacks and a company that does not exist are refused, and nothing is stored.
TEST_F(BankAccounts, WhatCannotBeAnAccountIsRefused) {
  create(Json::object());
  struct Case {
    Json fields;
    Json refusal;
  } cases[] = {
      {{{"iban", "RO49AAAA1B31007593840000"}},
       validation("Contul IBAN RO49AAAA1B31007593840000 există deja pentru această firmă.")},
      {{{"iban", " ro49 aaaa 1b31 0075 9384 0000 "}},
       validation("Contul IBAN RO49AAAA1B31007593840000 există deja pentru această firmă.")},
      {{{"iban", "NL34RABO0142623393"}, {"currency", "XXXX"}},
       validation("Moneda „XXXX” nu este un cod de monedă valid (trei litere, de exemplu RON "
                  "sau EUR).")},
      {{{"iban", "NL34RABO0142623393"}, {"currency", ""}},
       validation("Moneda „” nu este un cod de monedă valid (trei litere, de exemplu RON sau "
                  "EUR).")},
      {{{"iban", "NL34RABO0142623393"}, {"currency", std::string(1000, 'E')}},
       validation("Moneda „" + std::string(20, 'E') +
                  "” nu este un cod de monedă valid (trei litere, de exemplu RON sau EUR).")},
      {{{"iban", "NL34RABO0142623393"}, {"glAccount", "../.."}},
       validation("Contul contabil ../.. nu există în planul de conturi al firmei.")},
      {{{"iban", "NL34RABO0142623393"}, {"glAccount", "5125"}},
       validation("Contul contabil 5125 nu există în planul de conturi al firmei.")},
      {{{"iban", "NL34RABO0142623393"}, {"companyId", "nobody"}}, not_found()},
  };
  for (const auto& c : cases) {
    Json args{{"companyId", kCompanyA},
              {"iban", "RO49AAAA1B31007593840000"},
              {"bankName", "Banca"},
              {"currency", "RON"}};
    args.update(c.fields);
    EXPECT_EQ(fails("create_bank_account", Json{{"args", args}}), c.refusal) << c.fields.dump();
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bank_accounts"), 1);
}

// An account that holds statements is set aside instead of deleted: it stays listed with
// its statements, marked inactive, and can be taken back.
TEST_F(BankAccounts, SetAsideAndBack) {
  const Json account = create(Json::object());
  const Json id = account["id"];
  EXPECT_EQ(account["active"], true);
  EXPECT_EQ(account["statementCount"], 0);
  db.exec(
      "INSERT INTO bank_statements (id, company_id, bank_account_id, source_format, "
      "content_hash) VALUES ('st1', 'co-a', '" +
      id.get<std::string>() + "', 'MT940', 'h')");
  const auto listed = [&] { return ok("list_bank_accounts", Json{{"companyId", kCompanyA}})[0]; };
  EXPECT_EQ(listed()["statementCount"], 1);
  EXPECT_EQ(
      ok("set_bank_account_active", {{"id", id}, {"companyId", kCompanyA}, {"active", false}}),
      nullptr);
  EXPECT_EQ(listed()["active"], false);
  EXPECT_EQ(
      fails("set_bank_account_active", {{"id", id}, {"companyId", kCompanyB}, {"active", true}}),
      not_found());
  EXPECT_EQ(listed()["active"], false);
  ok("set_bank_account_active", {{"id", id}, {"companyId", kCompanyA}, {"active", true}});
  EXPECT_EQ(listed()["active"], true);
}

// An IBAN whose check digits do not agree with the rest is refused, as the company form
// refuses it; nothing is stored.
TEST_F(BankAccounts, WrongCheckDigitsAreRefused) {
  for (const char* iban : {"RO48AAAA1B31007593840000", "RO49AAAA1B31007593840001",
                           "RO49AAAA1B3100759384000", "49AAAA1B31007593840000", "", "x"}) {
    Json args{{"companyId", kCompanyA}, {"iban", iban}, {"bankName", "Banca"}, {"currency", "RON"}};
    EXPECT_EQ(fails("create_bank_account", Json{{"args", args}}),
              validation("IBAN invalid (checksum incorect sau format greșit)."))
        << iban;
  }
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM bank_accounts"), 0);
  EXPECT_EQ(create({{"iban", "NL34RABO0142623393"}})["iban"], "NL34RABO0142623393");
}

class PaymentOrder : public testing::PartnersBackend {
 protected:
  static constexpr const char* kPayment = "0192f3ab-7c41-7d2e-9a10-5b6c7d8e9f00";

  PaymentOrder() {
    db.exec(
        "UPDATE companies SET iban = 'RO11PAYER', bank_name = 'Banca A' WHERE id = 'co-a';"
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path) VALUES "
        "('ri1', 'co-a', 'd1', '445566', 'Furnizor SRL', ' FA ', 'FA 123', 100, 'RON', "
        "'2025-03-01', 'x.xml');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, iban, bank_name) "
        "VALUES ('c1', 'co-a', 'supplier', ' 445566 ', 'Alt nume', 'RO22SUP', 'Banca S');");
    payment("100.00", "RON", "NULL");
  }
  void payment(const std::string& amount, const std::string& currency,
               const std::string& reference) {
    db.exec(
        "DELETE FROM received_invoice_payments;"
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "currency, paid_at, reference) VALUES ('" +
        std::string(kPayment) + "', 'ri1', 'co-a', '" + amount + "', '" + currency +
        "', '2025-03-07T10:00:00', " + reference + ")");
  }
  Json order(const char* company = kCompanyA) {
    return call("get_ordin_plata_data",
                Json{{"args", {{"paymentId", kPayment}, {"companyId", company}}}})
        .value();
  }
};

TEST_F(PaymentOrder, GathersTheFormFields) {
  const Json d = order();
  EXPECT_EQ(d, (Json{{"opNumber", "1"},
                     {"issueDate", "2025-03-07"},
                     {"platitorName", "Alfa SRL"},
                     {"platitorCui", "RO11223342"},
                     {"platitorIban", "RO11PAYER"},
                     {"platitorBanca", "Banca A"},
                     {"beneficiarName", "Furnizor SRL"},
                     {"beneficiarCui", "445566"},
                     {"beneficiarIban", "RO22SUP"},
                     {"beneficiarBanca", "Banca S"},
                     {"amount", "100.00"},
                     {"currency", "RON"},
                     {"amountWords", "O sută de lei"},
                     {"reference", "Plată factură FA 123"},
                     {"notes", ""}}));
  std::vector<std::string> keys;
  for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys.front(), "opNumber");

  struct Case {
    std::string amount, currency, reference, words, explanation;
  };
  for (const Case& c : std::vector<Case>{
           {"1234.565", " ron ", "'  '",
            "O mie două sute treizeci și patru de lei și cincizeci și șapte de bani",
            "Plată factură FA 123"},
           {"50", "EUR", "' Avans 3 '", "", " Avans 3 "},
           {"abc", "RON", "NULL", "zero lei", "Plată factură FA 123"},
       }) {
    payment(c.amount, c.currency, c.reference);
    const Json r = order();
    EXPECT_EQ(r["amountWords"], c.words) << c.amount;
    EXPECT_EQ(r["reference"], c.explanation) << c.amount;
    EXPECT_EQ(r["currency"], c.currency);
  }
  db.exec("UPDATE received_invoices SET series = NULL");  // the number keeps its own
  EXPECT_EQ(order()["reference"], "Plată factură FA 123");
  db.exec("UPDATE received_invoices SET number = NULL");
  EXPECT_EQ(order()["reference"], "");
  db.exec("DELETE FROM contacts");
  EXPECT_EQ(order()["beneficiarIban"], "");
}

TEST_F(PaymentOrder, OtherCompanyOrInactiveCompanyIsNotFound) {
  EXPECT_EQ(order(kCompanyB), not_found());
  db.exec("UPDATE companies SET is_active = 0 WHERE id = 'co-a'");
  EXPECT_EQ(order(), not_found());
  // A refused order takes no number.
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payment_order_counters"), 0);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payment_order_numbers"), 0);
}

TEST_F(PaymentOrder, NumbersComeFromTheCompanysCounterAndSurviveAReprint) {
  auto pay = [&](const std::string& id, const std::string& company, const std::string& invoice) {
    db.exec(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at) VALUES ('" +
        id + "', '" + invoice + "', '" + company + "', '10', '2025-03-08')");
  };
  auto number = [&](const std::string& id, const char* company) {
    return call("get_ordin_plata_data", Json{{"args", {{"paymentId", id}, {"companyId", company}}}})
        .value()["opNumber"];
  };
  db.exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, total_amount, currency, issue_date, xml_path) VALUES "
      "('rb1', 'co-b', 'd2', '445566', 'Furnizor SRL', 10, 'RON', '2025-03-01', 'y.xml')");
  pay("p2", kCompanyA, "ri1");
  pay("p3", kCompanyA, "ri1");
  pay("pb", kCompanyB, "rb1");

  EXPECT_EQ(number(kPayment, kCompanyA), "1");
  EXPECT_EQ(number("p3", kCompanyA), "2");
  EXPECT_EQ(number(kPayment, kCompanyA), "1");  // printed again: same order, same number
  EXPECT_EQ(number("pb", kCompanyB), "1");      // each company counts its own orders
  EXPECT_EQ(number("p2", kCompanyA), "3");
  // A deleted payment's number is never given out again.
  db.exec("DELETE FROM received_invoice_payments WHERE id = 'p2'");
  pay("p4", kCompanyA, "ri1");
  EXPECT_EQ(number("p4", kCompanyA), "4");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM payment_order_numbers"), 4);
}

}  // namespace
}  // namespace tovanel
