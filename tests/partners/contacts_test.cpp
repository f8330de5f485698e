#include <gtest/gtest.h>

#include "support/partners_backend.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kOwnMessage = "Nu puteți adăuga propria companie ca și contact.";
constexpr const char* kCheckDigit = "CUI invalid (cifra de control nu corespunde).";
constexpr const char* kDuplicate = "Există deja un contact cu acest CUI pentru această companie.";
constexpr const char* kSelectCompany = "Selectați o companie activă.";
// A code with a valid check digit, and the same digits with the last one changed.
constexpr const char* kC = "12345674";
constexpr const char* kCBad = "12345675";

class Contacts : public testing::PartnersBackend {
 protected:
  Json create(Json input) { return ok("create_contact", Json{{"input", std::move(input)}}); }
  Json contact(const char* company, const char* name, Json extra = Json::object()) {
    Json input = {{"companyId", company}, {"contactType", "CUSTOMER"}, {"legalName", name}};
    input.update(extra);
    return input;
  }
  std::int64_t count() { return db.scalar("SELECT COUNT(*) FROM contacts"); }
};

TEST_F(Contacts, FiscalCodeRulesOnCreation) {
  create(contact(kCompanyA, "Existent SRL", {{"cui", kC}}));
  create(contact(kCompanyB, "Altă firmă SRL", {{"cui", "22334451"}}));

  struct Case {
    Json extra;
    const char* refusal;  // nullptr: accepted
    const char* stored_cui;
  };
  const Case cases[] = {
      // Own company, whatever the prefix and spacing; reported before the other rules.
      {{{"cui", kOwnCui}}, kOwnMessage, nullptr},
      {{{"cui", std::string(" ro") + kOwnCui + " "}}, kOwnMessage, nullptr},
      // Check digit for a Romanian legal person only.
      {{{"cui", kCBad}}, kCheckDigit, nullptr},
      {{{"cui", kCBad}, {"country", " ro "}}, kCheckDigit, nullptr},
      {{{"cui", kCBad}, {"country", "DE"}}, nullptr, kCBad},
      {{{"cui", "12345676"}, {"isIndividual", true}}, nullptr, "12345676"},
      {{{"cui", "12345677"}, {"country", ""}}, nullptr, "12345677"},
      // One contact per code in the company, with or without RO.
      {{{"cui", std::string("RO") + kC}}, kDuplicate, nullptr},
      {{{"cui", std::string("ro ") + kC}}, kDuplicate, nullptr},
      // The same number in another country is another partner; in the same country (any
      // case, Greece as GR or EL) it is a duplicate.
      {{{"cui", std::string(kCBad)}, {"country", "AT"}}, nullptr, kCBad},
      {{{"cui", std::string(kCBad)}, {"country", " de"}}, kDuplicate, nullptr},
      {{{"cui", "123456789"}, {"country", "DE"}}, nullptr, "123456789"},
      {{{"cui", "123456789"}, {"country", "GR"}}, nullptr, "123456789"},
      {{{"cui", "123456789"}, {"country", "EL"}}, kDuplicate, nullptr},
      {{{"cui", "123456789"}, {"country", "de"}}, kDuplicate, nullptr},
      // Another company's partner does not count.
      {{{"cui", "22334451"}}, nullptr, "22334451"},
      // Forms outside the check-digit test are stored as given (trimmed).
      {{{"cui", "123456789012"}}, nullptr, "123456789012"},
      {{{"cui", "12A45674"}}, nullptr, "12A45674"},
      {{{"cui", "RO5"}}, nullptr, "RO5"},
      {{{"cui", " ro98765438 "}}, nullptr, "ro98765438"},
      // EU VAT numbers with letters; Greece keeps GR as country and EL as prefix.
      {{{"cui", "ATU13585627"}, {"country", "AT"}}, nullptr, "ATU13585627"},
      {{{"cui", "NL004495445B01"}, {"country", "NL"}}, nullptr, "NL004495445B01"},
      {{{"cui", "FR40303265045"}, {"country", "FR"}}, nullptr, "FR40303265045"},
      {{{"cui", "EL094014201"}, {"country", "GR"}}, nullptr, "EL094014201"},
      // No code: no rule applies.
      {{{"cui", nullptr}}, nullptr, nullptr},
      {{{"cui", "   "}}, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    const auto before = count();
    Answer a = call("create_contact", Json{{"input", contact(kCompanyA, "Nou SRL", c.extra)}});
    if (c.refusal) {
      ASSERT_FALSE(a.ok);
      EXPECT_EQ(a.value(), validation(c.refusal));
      EXPECT_EQ(count(), before);
    } else {
      ASSERT_TRUE(a.ok) << a.json;
      const Json v = a.value();
      EXPECT_EQ(v["cui"], c.stored_cui ? Json(c.stored_cui) : Json(nullptr));
      if (c.extra.contains("country")) {
        EXPECT_EQ(v["country"], c.extra["country"]);
      }
    }
  }
}

TEST_F(Contacts, CreationDefaultsAndUnknownCompany) {
  const Json v = create(contact(kCompanyA, "  Gamma SRL "));
  EXPECT_EQ(v["id"].get<std::string>().size(), 36u);
  EXPECT_EQ(v["legalName"], "  Gamma SRL ");
  EXPECT_EQ(v["country"], "RO");
  EXPECT_EQ(v["vatPayer"], false);
  EXPECT_EQ(v["isIndividual"], false);
  EXPECT_EQ(v["cashVat"], false);
  EXPECT_EQ(v["paymentTermDays"], nullptr);
  EXPECT_EQ(v["createdAt"], v["updatedAt"]);
  EXPECT_EQ(v, ok("get_contact", Json{{"id", v["id"]}, {"companyId", kCompanyA}}));

  // With a code the company is looked up first; without one the foreign key refuses.
  EXPECT_EQ(fails("create_contact", Json{{"input", contact("nope", "X", {{"cui", kC}})}}),
            not_found());
  EXPECT_EQ(fails("create_contact", Json{{"input", contact("nope", "X")}}), database());

  Json bad = contact(kCompanyA, "X");
  bad["contactType"] = "customer";
  const Json text = fails("create_contact", Json{{"input", bad}});
  ASSERT_TRUE(text.is_string());
  EXPECT_EQ(text.get<std::string>().rfind(
                "Date invalide pentru câmpul „input” al comenzii create_contact: ", 0),
            0u);
  bad["contactType"] = "BOTH";
  bad["paymentTermDays"] = 1.5;
  EXPECT_TRUE(fails("create_contact", Json{{"input", bad}}).is_string());
}

TEST_F(Contacts, UpdateMergesAndRechecksTheResultingCode) {
  const Json stored = create(contact(kCompanyA, "Delta SRL",
                                     {{"cui", kC},
                                      {"email", "a@b.ro"},
                                      {"paymentTermDays", 30},
                                      {"isIndividual", true},
                                      {"contactType", "SUPPLIER"}}));
  const Json key = {{"id", stored["id"]}, {"companyId", kCompanyA}};
  auto update = [&](Json input) {
    Json args = key;
    args["input"] = std::move(input);
    return args;
  };

  Json v = ok("update_contact", update({{"legalName", "Delta Nou SRL"}, {"email", nullptr}}));
  EXPECT_EQ(v["legalName"], "Delta Nou SRL");
  for (const char* k :
       {"cui", "email", "paymentTermDays", "isIndividual", "contactType", "country"}) {
    EXPECT_EQ(v[k], stored[k]) << k;
  }
  EXPECT_EQ(ok("update_contact", update({{"email", ""}}))["email"], "");

  // Edits keep the code as sent and skip the check-digit test.
  EXPECT_EQ(ok("update_contact", update({{"cui", std::string(" ") + kCBad + " "}}))["cui"],
            std::string(" ") + kCBad + " ");
  EXPECT_EQ(ok("update_contact", update({{"cui", kC}}))["cui"], kC);  // its own code again

  create(contact(kCompanyA, "Epsilon SRL", {{"cui", "98765438"}}));
  EXPECT_EQ(fails("update_contact", update({{"cui", "RO98765438"}})), validation(kDuplicate));
  EXPECT_EQ(fails("update_contact", update({{"cui", std::string("RO") + kOwnCui}})),
            validation(kOwnMessage));

  // A stored code shared with another row refuses any edit, even an empty one.
  db.exec(std::string("INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) "
                      "VALUES ('twin', 'co-a', 'CUSTOMER', 'RO") +
          kC + "', 'Geamăn SRL')");
  EXPECT_EQ(fails("update_contact", update(Json::object())), validation(kDuplicate));
  EXPECT_EQ(ok("get_contact", key)["legalName"], "Delta Nou SRL");

  Json other = update(Json::object());
  other["companyId"] = kCompanyB;
  EXPECT_EQ(fails("update_contact", other), not_found());
}

// A Romanian address takes its county from the official list and stores the code; a blank
// county stays blank and other countries keep theirs as typed.
TEST_F(Contacts, RomanianCountiesOnCreateAndUpdate) {
  const std::string unknown =
      "Județ necunoscut: '{}'. Alegeți județul din listă (codul auto, de ex. BV, CJ sau B pentru "
      "București).";
  auto refusal_for = [&](const std::string& county) {
    std::string text = unknown;
    text.replace(text.find("{}"), 2, county);
    return validation(text);
  };
  struct Case {
    Json extra;
    const char* refused_county;  // nullptr: accepted
    Json stored;
  };
  const Case cases[] = {
      {{{"county", "cj"}}, nullptr, "CJ"},
      {{{"county", "Iași"}, {"country", "RO"}}, nullptr, "IS"},
      {{{"county", "Bucuresti"}, {"city", "Sector 3"}}, nullptr, "B"},
      {{{"county", "ZZ"}}, "ZZ", nullptr},
      {{{"county", "Brasov"}, {"country", "ro"}}, nullptr, "BV"},
      {{{"county", "Ilfovia"}}, "Ilfovia", nullptr},
      {{{"county", "Wien"}, {"country", "AT"}}, nullptr, "Wien"},
      {{{"county", ""}}, nullptr, ""},
      {Json::object(), nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.dump());
    const auto before = count();
    Answer a = call("create_contact", Json{{"input", contact(kCompanyA, "Nou SRL", c.extra)}});
    if (c.refused_county) {
      ASSERT_FALSE(a.ok);
      EXPECT_EQ(a.value(), refusal_for(c.refused_county));
      EXPECT_EQ(count(), before);
    } else {
      ASSERT_TRUE(a.ok) << a.json;
      EXPECT_EQ(a.value()["county"], c.stored);
    }
  }

  const Json stored = create(contact(kCompanyA, "Zeta SRL", {{"county", "AB"}}));
  const Json key = {{"id", stored["id"]}, {"companyId", kCompanyA}};
  auto update = [&](Json input) {
    Json args = key;
    args["input"] = std::move(input);
    return args;
  };
  EXPECT_EQ(ok("update_contact", update({{"county", "mures"}}))["county"], "MS");
  EXPECT_EQ(fails("update_contact", update({{"county", "Transilvania"}})),
            refusal_for("Transilvania"));
  EXPECT_EQ(ok("update_contact", update({{"country", "HU"}, {"county", "Pest"}}))["county"],
            "Pest");
  EXPECT_EQ(fails("update_contact", update({{"country", "RO"}})), refusal_for("Pest"));
  EXPECT_EQ(ok("get_contact", key)["country"], "HU");
}

TEST_F(Contacts, ListingAndSearch) {
  const Json ion = create(contact(kCompanyA, "ION IMPEX SRL", {{"cui", kC}, {"city", "Cluj"}}));
  const Json santier = create(contact(kCompanyA, "Șantier SRL"));
  create(contact(kCompanyA, "Reducere 50% SRL"));
  create(contact(kCompanyA, "500 KG SRL"));
  create(contact(kCompanyA, "A_B SRL"));
  create(contact(kCompanyA, "AXB SRL"));
  const Json other = create(contact(kCompanyB, "ION B SRL"));

  auto names = [](const Json& list) {
    std::vector<std::string> out;
    for (const auto& c : list) out.push_back(c["legalName"]);
    return out;
  };
  auto list = [&](Json filter) { return names(ok("list_contacts", Json{{"filter", filter}})); };
  auto search = [&](const char* q) {
    return names(ok("search_contacts", Json{{"query", q}, {"companyId", kCompanyA}}));
  };

  for (Json args :
       {Json::object(), Json{{"filter", Json::object()}}, Json{{"filter", {{"companyId", ""}}}}}) {
    EXPECT_EQ(fails("list_contacts", args), validation(kSelectCompany)) << args.dump();
  }
  using V = std::vector<std::string>;
  const V all = {"500 KG SRL",    "AXB SRL",          "A_B SRL",
                 "ION IMPEX SRL", "Reducere 50% SRL", "Șantier SRL"};
  EXPECT_EQ(list({{"companyId", kCompanyA}}), all);
  EXPECT_EQ(list({{"companyId", kCompanyA}, {"limit", -1}}), all);
  EXPECT_EQ(list({{"companyId", kCompanyA}, {"limit", 0}}), V{});
  EXPECT_EQ(list({{"companyId", kCompanyA}, {"offset", 6}}), V{});
  EXPECT_EQ(list({{"companyId", kCompanyA}, {"limit", 2}, {"offset", 1}}),
            (V{"AXB SRL", "A_B SRL"}));
  // By id: only the company's own, by name, an id asked twice or unknown changing nothing.
  EXPECT_EQ(list({{"companyId", kCompanyA},
                  {"ids", {santier["id"], other["id"], ion["id"], santier["id"], "nu-exista"}}}),
            (V{"ION IMPEX SRL", "Șantier SRL"}));
  EXPECT_EQ(list({{"companyId", kCompanyA}, {"ids", Json::array()}}), V{});

  EXPECT_EQ(search("ion"), V{"ION IMPEX SRL"});
  // Case and diacritics are ignored on both sides.
  EXPECT_EQ(search("șan"), V{"Șantier SRL"});
  EXPECT_EQ(search("santier"), V{"Șantier SRL"});
  EXPECT_EQ(search("ŞANTIER"), V{"Șantier SRL"});  // the cedilla form of the letter too
  EXPECT_EQ(search("cluj"), V{"ION IMPEX SRL"});
  EXPECT_EQ(search("2345"), V{"ION IMPEX SRL"});
  // The typed text is matched literally: % and _ are not wildcards.
  EXPECT_EQ(search("50%"), V{"Reducere 50% SRL"});
  EXPECT_EQ(search("%"), V{"Reducere 50% SRL"});
  EXPECT_EQ(search("A_B"), V{"A_B SRL"});
  EXPECT_EQ(search(""), all);

  // A search always stays inside one company.
  EXPECT_EQ(fails("search_contacts", Json{{"query", "ION"}, {"companyId", ""}}),
            validation(kSelectCompany));
}

TEST_F(Contacts, DeletionCountsDocumentsAndLeavesTheRestToForeignKeys) {
  const Json quoted = create(contact(kCompanyA, "Client Oferte SRL"));
  const std::string id = quoted["id"];
  db.exec(
      "INSERT INTO quotes (id, company_id, contact_id, number, issue_date, subtotal_amount, "
      "vat_amount, total_amount) VALUES "
      "('q1', 'co-a', '" +
      id +
      "', 1, '2026-01-05', '10', '2.1', '12.1'), "
      "('q2', 'co-a', '" +
      id + "', 2, '2026-01-06', '10', '2.1', '12.1')");
  db.exec(
      "INSERT INTO orders (id, company_id, contact_id, number, order_date, subtotal_amount, "
      "vat_amount, total_amount) VALUES "
      "('o1', 'co-a', '" +
      id + "', 1, '2026-01-07', '10', '2.1', '12.1')");
  EXPECT_EQ(fails("delete_contact", Json{{"id", id}, {"companyId", kCompanyA}}),
            validation("Partenerul este referențiat de 2 ofertă/oferte, 1 comandă/comenzi — "
                       "ștergeți sau reasignați-le mai întâi."));

  const Json paid = create(contact(kCompanyA, "Client Chitanță SRL"));
  const std::string paid_id = paid["id"];
  db.exec(
      "INSERT INTO receipts (id, company_id, number, contact_id, amount, issue_date) VALUES "
      "('r1', 'co-a', 1, '" +
      paid_id + "', '50.00', '2026-01-08')");
  EXPECT_EQ(fails("delete_contact", Json{{"id", paid_id}, {"companyId", kCompanyA}}), database());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM contacts WHERE id = '" + paid_id + "'"), 1);

  const Json free = create(contact(kCompanyA, "Liber SRL"));
  EXPECT_EQ(fails("delete_contact", Json{{"id", free["id"]}, {"companyId", kCompanyB}}),
            not_found());
  EXPECT_EQ(ok("delete_contact", Json{{"id", free["id"]}, {"companyId", kCompanyA}}), nullptr);
  EXPECT_EQ(fails("delete_contact", Json{{"id", free["id"]}, {"companyId", kCompanyA}}),
            not_found());
  EXPECT_EQ(fails("get_contact", Json{{"id", free["id"]}, {"companyId", kCompanyA}}), not_found());
}

}  // namespace
}  // namespace tovanel
