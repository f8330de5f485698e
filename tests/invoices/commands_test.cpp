#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/kept_file.hpp"
#include "support/command_output.hpp"
#include "support/invoice_backend.hpp"
#include "support/official.hpp"
#include "util/decimal.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;

std::string commands_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class DocumentCommands : public InvoiceBackend {
 protected:
  std::string make_invoice() {
    db.exec(
        "UPDATE contacts SET address = 'Str. Lungă 3', city = 'Brașov', county = 'Brașov', "
        "country = 'RO', vat_payer = 1 WHERE id = 'ct-a'");
    return create_simple()["id"].get<std::string>();
  }
  util::Json key(const std::string& id, const char* company = kA) {
    return {{"invoiceId", id}, {"companyId", company}};
  }
  util::Json id_key(const std::string& id, const char* company = kA) {
    return {{"id", id}, {"companyId", company}};
  }
};

TEST_F(DocumentCommands, XmlFileIsWrittenFingerprintedAndVerified) {
  const std::string id = make_invoice();
  EXPECT_EQ(ok("verify_invoice_files", id_key(id)),
            (util::Json{{"xml", "not_applicable"}, {"pdf", "not_applicable"}}));
  const std::string path = ok("generate_invoice_xml", key(id)).get<std::string>();
  EXPECT_TRUE(fs::path(path).is_absolute()) << path;
  EXPECT_NE(path.find("/invoices/co-a/" + id + ".xml"), std::string::npos);
  const std::string bytes = commands_read(path);
  EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBF<?xml"));
  EXPECT_EQ(text("SELECT xml_size FROM invoices WHERE id = '" + id + "'"),
            std::to_string(bytes.size()));
  // Twice: one file, matching its row.
  ok("generate_invoice_xml", key(id));
  ok("generate_invoice_pdf", key(id));
  EXPECT_EQ(ok("verify_invoice_files", id_key(id)), (util::Json{{"xml", "ok"}, {"pdf", "ok"}}));

  std::string changed = bytes;
  changed[changed.size() - 3] ^= 1;  // one byte, same size
  std::ofstream(path, std::ios::binary) << changed;
  const fs::path pdf =
      resolve_kept_path(text("SELECT pdf_path FROM invoices WHERE id = '" + id + "'"));
  fs::remove(pdf);
  EXPECT_EQ(ok("verify_invoice_files", id_key(id)),
            (util::Json{{"xml", "corrupted"}, {"pdf", "missing"}}));
  db.exec("UPDATE invoices SET xml_sha256 = NULL WHERE id = '" + id + "'");
  EXPECT_EQ(ok("verify_invoice_files", id_key(id))["xml"], "not_fingerprinted");

  // Another company's id: nothing written.
  EXPECT_EQ(fails("generate_invoice_xml", key(id, kB)), not_found());
  EXPECT_EQ(fails("verify_invoice_files", id_key(id, kB)), not_found());
}

// The row names the file; whatever it names, reading it never waits and never leaves the
// program's folders: a Romanian refusal at once.
TEST_F(DocumentCommands, StoredXmlThatIsNoKeptFileIsRefusedAtOnce) {
  const std::string id = make_invoice();
  const fs::path path(ok("generate_invoice_xml", key(id)).get<std::string>());
  const fs::path folder = path.parent_path();
  const fs::path fifo = folder / "fifo.xml";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path dir = folder / "dir.xml";
  fs::create_directory(dir);
  const fs::path outside = fs::temp_directory_path() / ("tovanel-outside-" + id + ".xml");
  fs::copy_file(path, outside, fs::copy_options::overwrite_existing);
  const fs::path link = folder / "link.xml";
  fs::create_symlink(outside, link);
  const fs::path huge = folder / "huge.xml";
  std::ofstream(huge).close();
  fs::resize_file(huge, kKeptXmlMaxBytes + 1);
  const struct {
    fs::path path;
    std::string says;
    const char* verified;  // past the XML cap, but within the cap of any kept file
  } cases[] = {{fifo, "nu este un fișier obișnuit", "missing"},
               {dir, "nu este un fișier obișnuit", "missing"},
               {link, "se află în afara dosarelor programului", "missing"},
               {huge, "depășește limita de 50 MiB", "corrupted"}};
  for (const auto& c : cases) {
    db.exec("UPDATE invoices SET xml_path = '" + c.path.string() + "' WHERE id = '" + id + "'");
    EXPECT_EQ(fails("validate_invoice_xml", key(id)),
              error("Other", "Fișierul " + c.path.string() + " nu poate fi citit: " + c.says +
                                 (c.says.starts_with("nu este")
                                      ? " (este un dosar, un FIFO sau un dispozitiv)."
                                      : ".")))
        << c.path;
    EXPECT_EQ(ok("verify_invoice_files", id_key(id))["xml"], c.verified) << c.path;
  }
  fs::remove(outside);
}

TEST_F(DocumentCommands, ValidationReportsAndPreCheck) {
  const std::string id = make_invoice();
  EXPECT_EQ(fails("validate_invoice_xml", key(id)),
            validation("XML nu a fost generat încă pentru această factură."));
  ok("generate_invoice_xml", key(id));
  const util::Json report = ok("validate_invoice_xml", key(id));
  // The companies of the fixture have no IBAN: a transfer cannot be paid.
  ASSERT_FALSE(report["valid"].get<bool>()) << report;
  const auto& errors = report["errors"];
  ASSERT_EQ(errors.size(), 1u) << report;
  EXPECT_TRUE(errors[0].get<std::string>().starts_with("[BR-61] ")) << report;

  db.exec("UPDATE companies SET iban = 'RO49AAAA1B31007593840000' WHERE id = 'co-a'");
  lock(kA, "2026-01");
  const util::Json check = ok("validate_invoice_draft", id_key(id));
  EXPECT_TRUE(check["isValid"].get<bool>()) << check;
  ASSERT_EQ(check["warnings"].size(), 1u) << check;
  EXPECT_TRUE(check["warnings"][0].get<std::string>().starts_with(
      "Factura este datată în perioada ianuarie 2026, BLOCATĂ"));
  EXPECT_EQ(fails("validate_invoice_draft", id_key(id, kB)), not_found());

  // A line name over the limit: both checks find it, the pre-check says it once.
  db.exec("UPDATE invoice_line_items SET name = '" + std::string(120, 'x') +
          "' WHERE invoice_id = '" + id + "'");
  const util::Json twice = ok("validate_invoice_draft", id_key(id));
  ASSERT_EQ(twice["errors"].size(), 1u) << twice;
  EXPECT_TRUE(twice["errors"][0].get<std::string>().starts_with("[BR-RO-L100] ")) << twice;
}

// One counter numbers every series: a draft dated before an invoice its series already
// issued would carry a larger number with an earlier date.
TEST_F(DocumentCommands, PreCheckWarnsWhenADraftBreaksTheDateOrderOfItsSeries) {
  db.exec("UPDATE companies SET iban = 'RO49AAAA1B31007593840000' WHERE id = 'co-a'");
  make_invoice();
  const std::string issued = create_simple("2026-02-10")["id"].get<std::string>();
  set_status(issued, "VALIDATED");
  const std::string other = create_simple("2026-03-01")["id"].get<std::string>();
  db.exec("UPDATE invoices SET series = 'ALT', status = 'VALIDATED' WHERE id = '" + other + "'");
  const std::string draft = create_simple("2026-01-20")["id"].get<std::string>();
  const std::string number = text("SELECT full_number FROM invoices WHERE id = '" + issued + "'");

  const util::Json check = ok("validate_invoice_draft", id_key(draft));
  EXPECT_TRUE(check["isValid"].get<bool>()) << check;
  ASSERT_EQ(check["warnings"].size(), 1u) << check;
  EXPECT_EQ(
      check["warnings"][0].get<std::string>().rfind(
          "Factura este datată 20.01.2026, înaintea facturii " + number + " din 10.02.2026", 0),
      0u)
      << check;
  // Dated after it (an edited draft), or once issued itself, it warns no more.
  db.exec("UPDATE invoices SET issue_date = '2026-02-12' WHERE id = '" + draft + "'");
  EXPECT_TRUE(ok("validate_invoice_draft", id_key(draft))["warnings"].empty());
  db.exec("UPDATE invoices SET issue_date = '2026-01-20' WHERE id = '" + draft + "'");
  set_status(draft, "VALIDATED");
  EXPECT_TRUE(ok("validate_invoice_draft", id_key(draft))["warnings"].empty());
}

TEST_F(DocumentCommands, PdfReadsTheTemplateSettings) {
  const std::string id = make_invoice();
  db.exec(
      "INSERT INTO settings (key, value, updated_at) VALUES "
      "('invoice_template_show_words', '0', 0), ('invoice_template_footer_note', 'Subsol ț', 0)");
  const std::string path = ok("generate_invoice_pdf", key(id)).get<std::string>();
  EXPECT_NE(path.find("/invoices/co-a/" + id + ".pdf"), std::string::npos);
  const std::string bytes = commands_read(path);
  EXPECT_TRUE(bytes.starts_with("%PDF-"));
  EXPECT_EQ(text("SELECT pdf_size FROM invoices WHERE id = '" + id + "'"),
            std::to_string(bytes.size()));
  const std::string shown = command_output("pdftotext -enc UTF-8 " + path + " -");
  EXPECT_NE(shown.find("Subsol ț"), std::string::npos) << shown;
  EXPECT_EQ(shown.find(" lei"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Detaliu TVA:"), std::string::npos) << shown;
  EXPECT_EQ(fails("generate_invoice_pdf", key(id, kB)), not_found());
}

TEST_F(DocumentCommands, PreviewUsesTheArguments) {
  const util::Json args = {{"companyId", kA},       {"preset", "modern"}, {"accentHex", "#1E88E5"},
                           {"headerNote", ""},      {"footerNote", ""},   {"showWords", true},
                           {"showVatDetail", false}};
  const std::string path = ok("preview_invoice_template", args).get<std::string>();
  EXPECT_EQ(fs::path(path).filename(), "tovanel-sablon-preview-co-a.pdf");
  const std::string pdf = commands_read(path);
  EXPECT_TRUE(pdf.starts_with("%PDF-"));
  fs::remove(path);
}

// Invoices made through the invoicing commands, a storno included, pass the official
// schema and both stylesheets.
TEST_F(DocumentCommands, InvoicesOfTheInvoicingCommandsPassTheOfficialValidators) {
  ASSERT_TRUE(test::validators_installed()) << "run scripts/install-deps";
  db.exec(
      "UPDATE companies SET iban = 'RO49AAAA1B31007593840000', country = 'RO' WHERE id = 'co-a'");
  const std::string id = make_invoice();
  const std::string two = create(input(util::Json::array(
      {line("Montaj", 2.5, 80, 21), line("Carte", 3, 20, 11), line("Piesă", 7, 0.33, 21)})))["id"]
                              .get<std::string>();
  set_status(id, "VALIDATED");
  const util::Json storno =
      ok("storno_invoice", {{"invoiceId", id}, {"companyId", kA}, {"reason", "Retur"}});
  const std::string storno_id =
      storno.is_object() && storno.contains("id") ? storno["id"].get<std::string>() : "";
  ASSERT_FALSE(storno_id.empty()) << storno;
  const fs::path in = fs::temp_directory_path() / ("tovanel-cmd-ubl-" + std::to_string(::getpid()));
  fs::remove_all(in);
  fs::create_directories(in / "in");
  for (const std::string& invoice : {id, two, storno_id}) {
    const std::string path = ok("generate_invoice_xml", key(invoice)).get<std::string>();
    fs::copy_file(path, in / "in" / fs::path(path).filename());
    EXPECT_TRUE(test::schema_valid(path)) << path;
  }
  const std::string storno_xml = commands_read(in / "in" / (storno_id + ".xml"));
  EXPECT_NE(storno_xml.find("<CreditNote "), std::string::npos);
  // The corrected invoice by its number and its issue date.
  EXPECT_NE(storno_xml.find("<cac:BillingReference><cac:InvoiceDocumentReference><cbc:ID>" +
                            text("SELECT full_number FROM invoices WHERE id = '" + id + "'") +
                            "</cbc:ID><cbc:IssueDate>" +
                            text("SELECT issue_date FROM invoices WHERE id = '" + id + "'") +
                            "</cbc:IssueDate></cac:InvoiceDocumentReference>"),
            std::string::npos)
      << storno_xml;
  for (const auto& xslt : {test::cius_ro_stylesheet(), test::en16931_stylesheet()}) {
    for (const auto& [name, ids] : test::fatal_findings(xslt, in / "in", in / "out")) {
      EXPECT_EQ(ids, std::set<std::string>{}) << name << " " << xslt;
    }
    fs::remove_all(in / "out");
  }
  fs::remove_all(in);
}

// Awkward quantities and prices over many lines: each rate's VAT is its base times the rate,
// rounded once, the stored lines of a rate add up to it, and the document passes both
// stylesheets.
TEST_F(DocumentCommands, VatOfEachRateIsItsBaseTimesTheRate) {
  ASSERT_TRUE(test::validators_installed()) << "run scripts/install-deps";
  db.exec(
      "UPDATE companies SET iban = 'RO49AAAA1B31007593840000', country = 'RO' WHERE id = 'co-a'");
  make_invoice();
  const double quantities[] = {0.333, 1.005, 2.675, 0.125, 7.777, 1.5};
  const double prices[] = {1.005, 0.335, 12.345, 3.3333, 0.995, 2.675, 0.125};
  util::Json lines = util::Json::array();
  for (int i = 0; i < 300; ++i)
    lines.push_back(line("Articol", quantities[i % 6], prices[i % 7], i % 3 == 0 ? 11 : 21));
  const std::string id = create(input(std::move(lines)))["id"].get<std::string>();
  const std::string path = ok("generate_invoice_xml", key(id)).get<std::string>();
  const std::string xml = commands_read(path);

  using util::Decimal;
  const auto dec = [](const std::string& t) { return Decimal::parse(t).value(); };
  const std::regex subtotal(
      "<cac:TaxSubtotal><cbc:TaxableAmount currencyID=\"RON\">([-0-9.]+)</cbc:TaxableAmount>"
      "<cbc:TaxAmount currencyID=\"RON\">([-0-9.]+)</cbc:TaxAmount><cac:TaxCategory><cbc:ID>S"
      "</cbc:ID><cbc:Percent>([0-9.]+)</cbc:Percent>");
  Decimal document_vat;
  int rates = 0;
  for (std::sregex_iterator m(xml.begin(), xml.end(), subtotal), end; m != end; ++m, ++rates) {
    const Decimal base = dec((*m)[1]), vat = dec((*m)[2]), rate = dec((*m)[3]);
    SCOPED_TRACE((*m)[3].str());
    EXPECT_EQ(vat, (base * rate / Decimal(100)).round_dp(2, util::RoundingMode::HalfAwayFromZero))
        << vat.to_string() << " of " << base.to_string();
    EXPECT_EQ(vat, dec(text("SELECT printf('%.2f', SUM(CAST(vat_amount AS REAL))) FROM "
                            "invoice_line_items WHERE invoice_id = '" +
                            id + "' AND CAST(vat_rate AS REAL) = " + (*m)[3].str())));
    document_vat += vat;
  }
  EXPECT_EQ(rates, 2);
  EXPECT_EQ(document_vat, dec(text("SELECT vat_amount FROM invoices WHERE id = '" + id + "'")));
  EXPECT_EQ(
      dec(text("SELECT total_amount FROM invoices WHERE id = '" + id + "'")),
      dec(text("SELECT subtotal_amount FROM invoices WHERE id = '" + id + "'")) + document_vat);

  const fs::path in = fs::temp_directory_path() / ("tovanel-rates-" + std::to_string(::getpid()));
  fs::remove_all(in);
  fs::create_directories(in / "in");
  fs::copy_file(path, in / "in" / "rates.xml");
  EXPECT_TRUE(test::schema_valid(path));
  for (const auto& xslt : {test::cius_ro_stylesheet(), test::en16931_stylesheet()}) {
    // One run of the stylesheet: no fatal finding, and the rounding rule not even as a warning.
    for (const auto& [name, ids] : test::findings(xslt, in / "in", in / "out", false)) {
      EXPECT_EQ(test::report_ids(in / "out" / name, true), std::set<std::string>{}) << xslt;
      EXPECT_FALSE(ids.contains("BR-CO-17")) << xslt;
    }
    fs::remove_all(in / "out");
  }
  fs::remove_all(in);
}

}  // namespace
}  // namespace tovanel::testing
