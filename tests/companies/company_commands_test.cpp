#include <gtest/gtest.h>

#include "support/command_fixture.hpp"
#include "util/decimal.hpp"

namespace tovanel {
namespace {

using util::Json;

Json required(const std::string& cui) {
  return {{"cui", cui},
          {"legalName", "Alfa SRL"},
          {"address", "Str. Mare 1"},
          {"city", "Iași"},
          {"county", "IS"}};
}

class CompanyCommands : public testing::CommandFixture {
 protected:
  CompanyCommands() { login_as("u-admin", "ana", "admin"); }
  Json create(Json input) { return call("create_company", {{"input", std::move(input)}}); }
  std::int64_t audits(const std::string& action, const std::string& id) {
    return db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = '" + action +
                     "' AND entity_id = '" + id + "' AND company_id = '" + id + "'");
  }
};

TEST_F(CompanyCommands, CreateWithRequiredKeysTakesDefaults) {
  const Json c = create(required("12345674"));
  const std::string id = c["id"];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(c["country"], "RO");
  EXPECT_EQ(c["invoiceSeries"], "FACT");
  EXPECT_EQ(c["taxRegime"], "micro");
  EXPECT_EQ(c["vatPayer"], true);
  EXPECT_EQ(c["cashVat"], false);
  EXPECT_EQ(c["spvEnabled"], false);
  EXPECT_EQ(c["isActive"], true);
  EXPECT_EQ(c["lastInvoiceNumber"], 0);
  EXPECT_TRUE(c["tradeName"].is_null());
  EXPECT_TRUE(c["logoPath"].is_null());
  EXPECT_TRUE(c["contactPerson"].is_null());
  EXPECT_EQ(c["vatPeriod"], "monthly");
  EXPECT_EQ(c.size(), 26u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'company_created' AND "
                      "metadata = '12345674'"),
            1);
  EXPECT_EQ(call("get_company", {{"id", id}}), c);
  EXPECT_EQ(call("get_next_invoice_number", {{"companyId", id}}), 1);

  Json empty_country = required("19");
  empty_country["country"] = "";
  EXPECT_EQ(create(empty_country)["country"], "");
}

TEST_F(CompanyCommands, CreateRefusesBadCodesAndActiveDuplicates) {
  EXPECT_EQ(refusal("create_company", {{"input", required("125")}}),
            "Validation: Date invalide: CUI invalid (cifra de control nu corespunde).");
  EXPECT_EQ(refusal("create_company", {{"input", required("RO")}}),
            "Validation: Date invalide: CUI invalid: 'RO'. Format așteptat: 2-10 cifre, cu sau "
            "fără prefix RO.");
  create(required("124"));
  EXPECT_EQ(refusal("create_company", {{"input", required("124")}}),
            "Conflict: Conflict: Există deja o companie cu CUI 124");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM companies"), 1);

  Json missing = required("19");
  missing.erase("county");
  EXPECT_EQ(refusal("create_company", {{"input", missing}})
                .rfind("Date invalide pentru câmpul „input” al comenzii create_company: ", 0),
            0u);
}

// The same fiscal code typed with or without "RO", in another case or with blanks is the
// same company: refused while it is active, brought back in place once deleted.
TEST_F(CompanyCommands, DuplicateCodesCompareWithoutThePrefix) {
  struct Case {
    const char* stored;
    const char* typed;
  };
  const Case cases[] = {{"RO18590303", "18590303"},
                        {"18590303", "RO18590303"},
                        {"ro 18590303", "18590303"},
                        {"18590303", " Ro18590303 "},
                        {"RO18590303", "RO18590303"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.stored) + " / " + c.typed);
    db.exec("DELETE FROM audit_log; DELETE FROM companies");
    const std::string id = create(required(c.stored))["id"];
    EXPECT_EQ(refusal("create_company", {{"input", required(c.typed)}}),
              std::string("Conflict: Conflict: Există deja o companie cu CUI ") + c.typed);
    call("delete_company", {{"id", id}});
    const Json back = create(required(c.typed));
    EXPECT_EQ(back["id"], id);
    EXPECT_EQ(back["cui"], "18590303");
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM companies"), 1);
  }
  // Another code is another company.
  create(required("124"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM companies"), 2);
}

// The code is stored as the declarations write it, digits only; "RO" in front of it marks
// a VAT payer. A company stored before, with the prefix and blanks, still declares digits.
TEST_F(CompanyCommands, TheFiscalCodeIsStoredAsTheFormsWantIt) {
  struct Case {
    const char* typed;
    bool vat_payer_given;
    const char* stored;
    bool vat_payer;
  };
  const Case cases[] = {{"RO 14186770", false, "14186770", true},
                        {" ro14186770 ", false, "14186770", true},
                        {"14186770", false, "14186770", false},
                        {"14186770", true, "14186770", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    db.exec("DELETE FROM audit_log; DELETE FROM companies");
    Json input = required(c.typed);
    input["vatPayer"] = c.vat_payer_given;
    const Json created = create(input);
    EXPECT_EQ(created["cui"], c.stored);
    EXPECT_EQ(created["vatPayer"], c.vat_payer);
  }
}

// Romanian addresses name their county by the official code; the code is stored.
TEST_F(CompanyCommands, RomanianCountiesComeFromTheOfficialList) {
  struct Case {
    const char* county;
    const char* country;  // nullptr: not sent (Romania)
    const char* stored;   // nullptr: refused
  };
  const Case cases[] = {
      {"BV", nullptr, "BV"},
      {"bv", "RO", "BV"},
      {" B ", "ro", "B"},
      {"Brașov", nullptr, "BV"},
      {"Brasov", nullptr, "BV"},
      {"Bucuresti", nullptr, "B"},
      {"Municipiul București", nullptr, "B"},
      {"Satu Mare", nullptr, "SM"},
      {"bistrita nasaud", nullptr, "BN"},
      {"xx", nullptr, nullptr},
      {"BR ", nullptr, "BR"},
      {"ZZ", "RO", nullptr},
      {"Brasovia", nullptr, nullptr},
      {"Bayern", "DE", "Bayern"},
      {"", "AT", ""},
  };
  const std::string code = "18590303";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.county) + " / " + (c.country ? c.country : "-"));
    db.exec("DELETE FROM audit_log; DELETE FROM companies");
    Json input = required(code);
    input["county"] = c.county;
    if (c.country) input["country"] = c.country;
    if (!c.stored) {
      EXPECT_EQ(refusal("create_company", {{"input", input}}),
                std::string("Validation: Date invalide: Județ necunoscut: '") + c.county +
                    "'. Alegeți județul din listă (codul auto, de ex. BV, CJ sau B pentru "
                    "București).");
      EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM companies"), 0);
      continue;
    }
    EXPECT_EQ(create(input)["county"], c.stored);
  }

  Json blank = required(code);
  blank["county"] = " ";
  EXPECT_EQ(refusal("create_company", {{"input", blank}}),
            "Validation: Date invalide: Județul este obligatoriu pentru o adresă din România.");

  // An update checks the county when it changes the county or the country.
  db.exec("DELETE FROM audit_log; DELETE FROM companies");
  const std::string id = create(required(code))["id"];
  EXPECT_EQ(call("update_company", {{"id", id}, {"input", {{"county", "cluj"}}}})["county"], "CJ");
  EXPECT_EQ(refusal("update_company", {{"id", id}, {"input", {{"county", "Ardeal"}}}}),
            "Validation: Date invalide: Județ necunoscut: 'Ardeal'. Alegeți județul din listă "
            "(codul auto, de ex. BV, CJ sau B pentru București).");
  EXPECT_EQ(call("update_company",
                 {{"id", id}, {"input", {{"country", "HU"}, {"county", "Pest"}}}})["county"],
            "Pest");
  EXPECT_EQ(refusal("update_company", {{"id", id}, {"input", {{"country", "RO"}}}}),
            "Validation: Date invalide: Județ necunoscut: 'Pest'. Alegeți județul din listă "
            "(codul auto, de ex. BV, CJ sau B pentru București).");
  EXPECT_EQ(call("get_company", {{"id", id}})["county"], "Pest");
}

// The number the next invoice takes, as the wizard and the company form set it.
TEST_F(CompanyCommands, NextInvoiceNumberIsAPositiveWholeNumber) {
  const std::string id = create(required("19"))["id"];
  struct Case {
    const char* typed;
    std::int64_t next;  // 0: refused
  };
  const Case cases[] = {{"1", 1},
                        {"0001", 1},
                        {" 42 ", 42},
                        {"abc", 0},
                        {"-5", 0},
                        {"0", 0},
                        {"", 0},
                        {"1.5", 0},
                        {"+3", 0},
                        {"99999999999", 0},
                        {"999999999", 999999999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const Json args = {{"id", id}, {"input", {{"nextInvoiceNumber", c.typed}}}};
    if (c.next == 0) {
      EXPECT_EQ(refusal("update_company", args),
                std::string("Validation: Date invalide: Numărul următoarei facturi trebuie să fie "
                            "un număr întreg de la 1 la 999999999 (de ex. 1 sau 0001), nu '") +
                    c.typed + "'.");
      continue;
    }
    call("update_company", args);
    EXPECT_EQ(call("get_next_invoice_number", {{"companyId", id}}), c.next);
  }

  Json input = required("124");
  input["nextInvoiceNumber"] = "0100";
  const std::string other = create(input)["id"];
  EXPECT_EQ(call("get_next_invoice_number", {{"companyId", other}}), 100);
  input = required("12345674");
  input["nextInvoiceNumber"] = "abc";
  EXPECT_EQ(refusal("create_company", {{"input", input}})
                .rfind("Validation: Date invalide: Numărul următoarei facturi trebuie", 0),
            0u);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM companies"), 2);

  // Once invoices exist the counter does not go back over numbers already used.
  db.exec("INSERT INTO contacts (id, company_id, contact_type, legal_name) VALUES ('k', '" + other +
          "', 'CUSTOMER', 'C')");
  db.exec(
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, "
      "due_date, subtotal_amount, vat_amount, total_amount, status) VALUES ('i1', '" +
      other + "', 'k', 'F', 100, 'F100', '2025-05-05', '2025-05-05', '1', '0', '1', 'DRAFT')");
  db.exec("UPDATE companies SET last_invoice_number = 100 WHERE id = '" + other + "'");
  EXPECT_EQ(refusal("update_company", {{"id", other}, {"input", {{"nextInvoiceNumber", "50"}}}}),
            "Validation: Date invalide: Numărul următoarei facturi nu poate fi 50: numerele până "
            "la 100 sunt deja folosite.");
  call("update_company", {{"id", other}, {"input", {{"nextInvoiceNumber", "200"}}}});
  EXPECT_EQ(call("get_next_invoice_number", {{"companyId", other}}), 200);
}

TEST_F(CompanyCommands, DeleteThenCreateReactivatesInPlace) {
  Json given = required("12345674");
  given["contactPerson"] = "Ana Pop";
  const Json first = create(given);
  EXPECT_EQ(first["contactPerson"], "Ana Pop");
  const std::string id = first["id"];
  db.exec(
      "UPDATE companies SET last_invoice_number = 41, logo_path = '/logo.png', created_at = 5 "
      "WHERE id = '" +
      id + "'");
  EXPECT_TRUE(call("delete_company", {{"id", id}}).is_null());
  EXPECT_TRUE(call("delete_company", {{"id", id}}).is_null());  // again: still fine
  EXPECT_TRUE(call("list_companies").empty());
  EXPECT_EQ(call("get_company", {{"id", id}})["isActive"], false);
  EXPECT_EQ(call("get_next_invoice_number", {{"companyId", id}}), 42);

  Json again = required("12345674");
  again["legalName"] = "Alfa Nou SRL";
  again["contactPerson"] = "Ion Pop";
  const Json back = create(again);
  EXPECT_EQ(back["id"], id);
  EXPECT_EQ(back["legalName"], "Alfa Nou SRL");
  EXPECT_EQ(back["contactPerson"], "Ion Pop");
  EXPECT_EQ(back["isActive"], true);
  EXPECT_EQ(back["createdAt"], 5);
  EXPECT_EQ(back["logoPath"], "/logo.png");
  EXPECT_EQ(call("get_next_invoice_number", {{"companyId", id}}), 42);
  EXPECT_EQ(audits("company_created", id), 2);

  EXPECT_EQ(refusal("delete_company", {{"id", "missing"}}), "NotFound: Înregistrare inexistentă");
  EXPECT_EQ(refusal("get_next_invoice_number", {{"companyId", "missing"}}),
            "NotFound: Înregistrare inexistentă");
  EXPECT_EQ(refusal("get_company", {{"id", "missing"}}), "NotFound: Înregistrare inexistentă");
}

TEST_F(CompanyCommands, UpdateMergesGivenValuesOnly) {
  Json input = required("19");
  input["tradeName"] = "Alfa";
  const Json c = create(input);
  const std::string id = c["id"];
  db.exec("UPDATE companies SET updated_at = 7 WHERE id = '" + id + "'");

  const Json same = call("update_company", {{"id", id}, {"input", Json::object()}});
  EXPECT_GT(same["updatedAt"].get<std::int64_t>(), 7);
  Json expected = c;
  expected["updatedAt"] = same["updatedAt"];
  EXPECT_EQ(same, expected);
  EXPECT_EQ(audits("company_updated", id), 1);

  const Json changed = call("update_company", {{"id", id},
                                               {"input",
                                                {{"tradeName", nullptr},
                                                 {"email", ""},
                                                 {"contactPerson", "Maria Ionescu"},
                                                 {"cashVat", true},
                                                 {"spvEnabled", true},
                                                 {"logoPath", "/l.png"},
                                                 {"cui", "124"}}}});
  EXPECT_EQ(changed["tradeName"], "Alfa");
  EXPECT_EQ(changed["email"], "");
  EXPECT_EQ(changed["contactPerson"], "Maria Ionescu");
  EXPECT_EQ(changed["cashVat"], true);
  EXPECT_EQ(changed["spvEnabled"], true);
  EXPECT_EQ(changed["logoPath"], "/l.png");
  EXPECT_EQ(changed["cui"], "19");
  // The VAT return's period: quarterly when chosen, nothing but the two periods.
  EXPECT_EQ(
      call("update_company", {{"id", id}, {"input", {{"vatPeriod", "quarterly"}}}})["vatPeriod"],
      "quarterly");
  EXPECT_EQ(refusal("update_company", {{"id", id}, {"input", {{"vatPeriod", "yearly"}}}}),
            "Validation: Date invalide: Perioada fiscală TVA trebuie să fie lunară sau "
            "trimestrială, nu „yearly”.");
  EXPECT_EQ(call("get_company", {{"id", id}})["vatPeriod"], "quarterly");
  EXPECT_EQ(refusal("update_company", {{"id", "missing"}, {"input", Json::object()}}),
            "NotFound: Înregistrare inexistentă");
}

TEST_F(CompanyCommands, OnlyRolesThatMayDeleteChangeTheActiveFlag) {
  const std::string id = create(required("19"))["id"];
  login_as("u-op", "op", "operator");
  EXPECT_EQ(
      refusal("update_company", {{"id", id}, {"input", {{"isActive", false}, {"legalName", "X"}}}}),
      "Validation: Date invalide: Nu aveți dreptul să dezactivați sau să reactivați o companie.");
  EXPECT_EQ(call("get_company", {{"id", id}})["legalName"], "Alfa SRL");
  // Sending the flag it already has is no change.
  EXPECT_EQ(call("update_company",
                 {{"id", id}, {"input", {{"isActive", true}, {"legalName", "X"}}}})["legalName"],
            "X");

  login_as("u-c", "contabil", "contabil");
  EXPECT_EQ(call("update_company", {{"id", id}, {"input", {{"isActive", false}}}})["isActive"],
            false);
  login_as("u-op", "op", "operator");
  EXPECT_EQ(
      refusal("update_company", {{"id", id}, {"input", {{"isActive", true}}}}),
      "Validation: Date invalide: Nu aveți dreptul să dezactivați sau să reactivați o companie.");
}

TEST_F(CompanyCommands, TurnoverStatusCommands) {
  Json input = required("19");
  input["vatPayer"] = false;
  input["taxRegime"] = "profit";
  const std::string id = create(input)["id"];
  db.exec("INSERT INTO contacts (id, company_id, contact_type, legal_name) VALUES ('k', '" + id +
          "', 'CLIENT', 'C')");
  db.exec(
      "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, issue_date, "
      "due_date, "
      "subtotal_amount, vat_amount, total_amount, status) VALUES ('i1', '" +
      id +
      "', 'k', 'F', 1, 'F1', '2025-05-05', '2025-05-05', '314025', '0', '314025', 'VALIDATED')");

  const Json regime = call("tax_regime_status", {{"companyId", id}, {"year", 2025}, {"eurRon", 5}});
  EXPECT_EQ(regime["taxRegime"], "profit");
  EXPECT_EQ(regime["ytdTurnoverRon"], "314025");
  EXPECT_EQ(regime["ceilingRon"], "500000");
  EXPECT_EQ(regime["level"], "na");
  EXPECT_EQ(regime["cashVatLevel"], "na");
  EXPECT_EQ(call("tax_regime_status",
                 {{"companyId", id}, {"year", 2024}, {"eurRon", 5}})["ytdTurnoverRon"],
            "0");

  EXPECT_EQ(
      call("vat_registration_status", {{"companyId", id}, {"year", 2025}}),
      Json::parse(
          R"({"applicable":true,"level":"approaching","ytdTurnoverRon":"314025","plafonRon":"395000","pct":80})"));
  call("update_company", {{"id", id}, {"input", {{"vatPayer", true}}}});
  EXPECT_EQ(
      call("vat_registration_status", {{"companyId", id}, {"year", 2025}}),
      Json::parse(
          R"({"applicable":false,"level":"none","ytdTurnoverRon":"0","plafonRon":"395000","pct":0})"));
  EXPECT_EQ(refusal("vat_registration_status", {{"companyId", "missing"}, {"year", 2025}}),
            "NotFound: Înregistrare inexistentă");
  EXPECT_EQ(refusal("tax_regime_status", {{"companyId", id}, {"year", 2025}, {"eurRon", 1e25}}),
            "Validation: Date invalide: Cursul EUR/RON este în afara intervalului acceptat.");
}

// Without a rate given the micro ceiling takes the bank's rate kept for the previous year's
// end, and says when none is kept instead of guessing one.
TEST_F(CompanyCommands, MicroCeilingAtTheKeptRate) {
  Json input = required("12345674");
  input["taxRegime"] = "micro";
  const std::string id = create(input)["id"];
  const Json none = call("tax_regime_status", {{"companyId", id}, {"year", 2026}});
  EXPECT_EQ(none["level"], "none");
  EXPECT_EQ(none["eurRate"], nullptr);
  EXPECT_EQ(none["eurRateDate"], "2025-12-31");
  EXPECT_NE(none["note"].get<std::string>().find("Cursul BNR EUR din 31.12.2025 nu este păstrat"),
            std::string::npos);
  db.exec(
      "INSERT INTO bnr_rates (currency, rate_date, rate) VALUES ('EUR', '2025-12-31', '5.0978')");
  const Json kept = call("tax_regime_status", {{"companyId", id}, {"year", 2026}});
  EXPECT_EQ(kept["eurRate"], "5.0978");
  EXPECT_EQ(kept["level"], "ok");
  EXPECT_EQ(util::Decimal::parse(kept["ceilingRon"].get<std::string>()), util::Decimal(509780));
}

}  // namespace
}  // namespace tovanel
