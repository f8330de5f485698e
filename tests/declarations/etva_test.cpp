// The pre-filled VAT return against the loopback authority, its reconciliation with the
// books, and the forms catalogue check against a loopback release server.

// g++ 12 reports members left to their defaults in designated initializers.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "anaf/client.hpp"
#include "anaf/oauth.hpp"
#include "anaf/token_store.hpp"
#include "domain/declarations/form_versions.hpp"
#include "support/anaf_fake.hpp"
#include "support/command_fixture.hpp"
#include "support/https_fake.hpp"
#include "ubl/invoice_archive.hpp"

namespace tovanel::testing {
namespace {

constexpr const char* kInfo = "/prod/decont/ws/v1/info";

std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_SOURCE_DIR) + "/tests/fixtures/etva/" + name,
                   std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A ZIP of the given entries, stored deflated.
std::string zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_zip(a.get());
  archive_write_set_bytes_in_last_block(a.get(), 1);
  std::string out;
  archive_write_open2(
      a.get(), &out, nullptr,
      [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr, nullptr);
  for (const auto& [name, data] : entries) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a.get(), e);
    archive_write_data(a.get(), data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a.get());
  return out;
}

class Etva : public CommandFixture {
 protected:
  Etva() {
    login_as("u1", "ana", "operator");
    fake.use();
    fake.set_oauth_client(std::string(anaf::kBuiltinClientId), "s3cret");
    anaf::set_oauth_client_secret(backend.app().credentials(), "s3cret");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('c1', "
        "' RO14399840 ', 'Alfa SRL', '', '', ''), ('c2', 'Ro14399840', 'Beta SRL', '', '', '')");
    const std::int64_t later = std::time(nullptr) + 3600;
    for (const char* c : {"c1", "c2"})
      EXPECT_TRUE(
          anaf::save_company_token(backend.app().credentials(), c, {"tok-old", "ref-1", later})
              .ok());
    fake.add_access_token("tok-old");
    fake.add_refresh_token("ref-1");
    fake.set_etva_archive("14399840", 2026, 3, fixture("precompletat_2026_03.zip"));
  }
  ~Etva() override { anaf::set_endpoints({}); }

  util::Json args(int luna = 3, bool test = false, const char* company = "c1") {
    return {{"companyId", company}, {"an", 2026}, {"luna", luna}, {"testMode", test}};
  }

  AnafFake fake;
};

TEST_F(Etva, DownloadsTheJsonEntriesOfTheArchiveInOrder) {
  const util::Json files = call("etva_fetch_precompletat", args());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["name"], "D300.JSON");  // readme.txt is skipped
  EXPECT_EQ(util::parse_json(files[0]["json"].get<std::string>())["tva_colectata"], "31500.00");
  EXPECT_EQ(files[1]["name"], "detalii/facturi.json");
  EXPECT_EQ(files[0].begin().key(), "name");

  const auto seen = fake.requests_to(kInfo);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].param("cui"), "14399840");
  EXPECT_EQ(seen[0].param("an"), "2026");
  EXPECT_EQ(seen[0].param("luna"), "3");
  EXPECT_EQ(seen[0].authorization(), "Bearer tok-old");

  // The test environment on request; a mixed-case prefix is no "RO" prefix.
  refusal("etva_fetch_precompletat", args(3, true, "c2"));
  const auto test = fake.requests_to("/test/decont/ws/v1/info");
  ASSERT_EQ(test.size(), 1u);
  EXPECT_EQ(test[0].param("cui"), "Ro14399840");
}

TEST_F(Etva, ARefusedTokenIsRefreshedOnce) {
  fake.script("GET", kInfo, {{.status = 401}});
  EXPECT_EQ(call("etva_fetch_precompletat", args()).size(), 2u);
  const auto seen = fake.requests_to(kInfo);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].authorization(), "Bearer tok-old");

  fake.script("GET", kInfo, {{.status = 401}, {.status = 401}});
  EXPECT_EQ(refusal("etva_fetch_precompletat", args()), "Other: ANAF_UNAUTHORIZED");
  EXPECT_EQ(fake.requests_to(kInfo).size(), 4u);
}

TEST_F(Etva, RefusalsNameTheirCause) {
  const std::string big(ubl::kArchiveXmlCap + 1, ' ');
  const struct {
    const char* what;
    std::vector<FakeReply> replies;
    int luna;
    std::string expected;
  } cases[] = {
      {"forbidden",
       {{.status = 403, .body = "{}"}},
       3,
       "Other: Eroare comunicare ANAF e-TVA (403 Forbidden). Verificați perioada/permisiunile."},
      {"no json entry",
       {{.status = 200, .body = fixture("fara_json.zip"), .content_type = "application/zip"}},
       3,
       "Other: Arhiva e-TVA nu conține fișiere JSON."},
      {"not valid utf-8",
       {{.status = 200, .body = zip_of({{"a.json", "{\"x\":\"\xff\"}"}})}},
       3,
       "Other: Citire a.json: conținutul nu este UTF-8 valid"},
      {"inflates past the cap",
       {{.status = 200, .body = zip_of({{"mare.json", big}})}},
       3,
       "Other: Citire mare.json: depășește limita de 52428800 octeți a arhivei (posibilă "
       "arhivă-bombă)"},
      {"month out of range",
       {},
       13,
       "Validation: Date invalide: Luna 13 nu este validă: alegeți o lună între 1 și 12."},
      {"month zero",
       {},
       0,
       "Validation: Date invalide: Luna 0 nu este validă: alegeți o lună între 1 și 12."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::size_t before = fake.requests_to(kInfo).size();
    if (!c.replies.empty()) fake.script("GET", kInfo, c.replies);
    EXPECT_EQ(refusal("etva_fetch_precompletat", args(c.luna)), c.expected);
    EXPECT_EQ(fake.requests_to(kInfo).size(), before + c.replies.size());
  }
  // The authority's JSON error document for a month without a return is no archive.
  EXPECT_EQ(refusal("etva_fetch_precompletat", args(4)).rfind("Other: Arhivă e-TVA invalidă: ", 0),
            0u);
}

// ---- reconciliation -----------------------------------------------------------------------

class Reconcile : public CommandFixture {
 protected:
  Reconcile() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES ('c1', "
        "'14399840', 'Alfa SRL', '', '', '');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, country) VALUES "
        "('k1', 'c1', 'customer', 'RO12345678', 'Client SRL', 'RO')");
  }
  int number = 0;
  // One sale of the month carrying `vat` lei of VAT.
  void sale(const std::string& month, const std::string& vat) {
    const std::string id = "i" + month;
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status) "
        "VALUES ('" +
        id + "', 'c1', 'k1', 'F', " + std::to_string(++number) + ", '" + id + "', '" + month +
        "-10', '" + month + "-10', 'RON', '0', '" + vat + "', '" + vat +
        "', 'VALIDATED');"
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('l" +
        id + "', '" + id + "', 1, 'x', '1', 'buc', '0', '21', 'S', '0', '" + vat + "', '" + vat +
        "')");
  }
  util::Json reconcile(const std::string& month, util::Json precompletat) {
    return call("reconcile_etva", {{"companyId", "c1"},
                                   {"periodFrom", month + "-01"},
                                   {"periodTo", month + "-28"},
                                   {"precompletat", std::move(precompletat)}});
  }
};

TEST_F(Reconcile, DivergenceIsSignificantFromFiveThousandLeiAndTwentyPercent) {
  const struct {
    const char* month;
    const char* books;
    const char* prefilled;
    const char* diff;
    const char* pct;
    bool significant;
  } cases[] = {
      {"2026-01", "100000.00", "90000", "10000.00", "11.1", false},
      {"2026-02", "30000", "20000", "10000.00", "50.0", true},
      {"2026-03", "4999.99", "", "4999.99", "100", false},
      {"2026-04", "5000", " 0 ", "5000.00", "100", true},
      {"2026-05", "1500", "1.5e3", "0.00", "0.0", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.month);
    sale(c.month, c.books);
    const util::Json r = reconcile(c.month, {{"collectedVat", c.prefilled}});
    const util::Json& line = r["lines"][0];
    EXPECT_EQ(line["label"], "TVA colectată");
    EXPECT_EQ(line["diff"], c.diff);
    EXPECT_EQ(line["diffPct"], c.pct);
    EXPECT_EQ(line["significant"], c.significant);
    EXPECT_EQ(r["anySignificant"], c.significant);
    EXPECT_TRUE(line["note"].is_null());
  }
}

TEST_F(Reconcile, LinesOrderTheBalanceAndTheCashVatNote) {
  sale("2026-06", "100");
  db.exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, issuer_name, "
      "series, number, total_amount, currency, issue_date, xml_path, status, net_amount, "
      "vat_amount) VALUES ('r1', 'c1', 'd1', 'RO18', 'Furnizor', 'A', '1', '1452', 'RON', "
      "'2026-06-12', '/x', 'NEW', '1200', '252');"
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
      "vat_category, base_amount, vat_amount) VALUES ('v1', 'r1', '21', 'S', '1200', '252')");
  util::Json r = reconcile("2026-06", util::Json::array({"100", "252"}));
  ASSERT_EQ(r["lines"].size(), 3u);
  EXPECT_EQ(r["lines"][1]["d300"], "252.00");
  EXPECT_EQ(r["lines"][2]["label"], "TVA de plată / de recuperat");
  EXPECT_EQ(r["lines"][2]["d300"], "-152.00");
  EXPECT_EQ(r["lines"][2]["precompletat"], "-152.00");
  EXPECT_EQ(r["lines"][2]["diff"], "0.00");
  EXPECT_EQ(r["cashVat"], false);

  db.exec("UPDATE companies SET cash_vat = 1");
  r = reconcile("2026-06", util::Json::object());
  EXPECT_EQ(r["cashVat"], true);
  for (const auto& line : r["lines"])
    EXPECT_EQ(line["note"],
              "TVA la încasare: divergența față de precompletat (construit pe datele e-Factura, "
              "nu pe încasare) este așteptată.");
}

TEST_F(Reconcile, AnUnreadableFigureIsRefusedNamingIt) {
  sale("2026-07", "100");
  EXPECT_EQ(refusal("reconcile_etva", {{"companyId", "c1"},
                                       {"periodFrom", "2026-07-01"},
                                       {"periodTo", "2026-07-31"},
                                       {"precompletat", {{"deductibleVat", "1.234,56"}}}}),
            "Validation: Date invalide: Cifra „1.234,56” din decontul precompletat "
            "(deductibleVat) nu este un număr — scrieți suma în lei, de exemplu 1234.56.");
  EXPECT_NE(refusal("reconcile_etva", {{"companyId", "c1"},
                                       {"periodFrom", "2026-07-01"},
                                       {"periodTo", "2026-07-31"},
                                       {"precompletat", {{"collectedVat", 100}}}}),
            "");
}

// ---- forms catalogue ----------------------------------------------------------------------

TEST(FormCatalogue, ReportsPublishedVersionsThatDiffer) {
  const auto forms = [](const char* body) {
    std::string out;
    const auto r = domain::compare_form_catalogue(body, "2026-03-01");
    if (!r) return std::string("unreadable");
    for (const auto& f : *r) out += f.form + ":" + f.bundled + "->" + f.latest + ";";
    return out;
  };
  EXPECT_EQ(forms(R"({"D300":"v13","D394":"v5"})"), "D300:v12->v13;");
  EXPECT_EQ(forms(R"({"D300":"v11","D112":"v7","X":"v1"})"), "D300:v12->v11;");
  EXPECT_EQ(forms(R"({"d300":"v13"})"), "");
  EXPECT_EQ(forms(R"({"D300":"v13","D300":"v12"})"), "");  // the last value counts
  EXPECT_EQ(forms(R"({"D406":1})"), "unreadable");
  EXPECT_EQ(forms(R"(["D300"])"), "unreadable");
  EXPECT_EQ(forms(R"({"D300":"v12"} x)"), "unreadable");
}

TEST(FormCatalogue, AnUnreachableOrUnreadableCatalogueIsNotUpToDate) {
  HttpsFake server;
  ScopedEnv url("TOVANEL_RELEASE_URL", server.base_url());
  ScopedEnv ca("TOVANEL_RELEASE_CA_FILE", server.ca_file());
  Backend backend;
  const auto status = [&] {
    const util::Json v = backend.call("check_form_versions", util::Json::object()).value();
    return v["status"].get<std::string>() + " " + v["forms"].dump();
  };
  server.reply({500, R"({"D300":"v13"})"});  // any status whose body is a catalogue
  EXPECT_EQ(status(), R"(ok [{"form":"D300","bundled":"v12","latest":"v13"}])");
  EXPECT_EQ(server.last_request().path, "/zelvoran/anaf-forms.json");
  EXPECT_EQ(server.last_request().method, "GET");
  server.reply({502, "<html>Bad Gateway</html>", "text/html"});
  EXPECT_EQ(status(), "unreadable []");
  {
    // A server whose certificate is not trusted is not reached.
    ScopedEnv no_ca("TOVANEL_RELEASE_CA_FILE", std::nullopt);
    EXPECT_EQ(status(), "unreachable []");
  }
  ScopedEnv closed("TOVANEL_RELEASE_URL", "https://127.0.0.1:1");
  EXPECT_EQ(status(), "unreachable []");
}

}  // namespace
}  // namespace tovanel::testing
