// The program's own verdict on an invoice's XML against the UBL 2.1 schema and the two
// official stylesheets, for every document the tests build and for the authority's samples
// with one rule broken at a time. A document is refused officially when the schema fails
// or any fatal finding is reported. Where the program mirrors a rule, both must also name it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "support/official.hpp"
#include "ubl/generator.hpp"
#include "ubl/support/fixtures.hpp"
#include "ubl/validator.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

struct Verdict {
  bool valid = true;
  std::vector<std::string> errors;
};

std::string differential_read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The rule codes the program writes and the ids the stylesheets give the same rule.
const std::map<std::string, std::set<std::string>>& mirrored() {
  static const std::map<std::string, std::set<std::string>> rules = {
      {"BR-RO-L050", {"BR-RO-L0501", "BR-RO-L0502", "BR-RO-L0504"}},
      {"BR-RO-L100", {"BR-RO-L1024"}},
      {"BR-RO-L150", {"BR-RO-L151", "BR-RO-L152", "BR-RO-L154"}},
      {"BR-RO-L200",
       {"BR-RO-L155", "BR-RO-L201", "BR-RO-L202", "BR-RO-L203", "BR-RO-L204", "BR-RO-L212"}},
      {"BR-RO-L300", {"BR-RO-L302", "BR-RO-L303"}},
      {"BR-RO-211", {"BR-RO-211"}},
  };
  return rules;
}

std::set<std::string> program_codes(const std::vector<std::string>& errors) {
  std::set<std::string> codes;
  for (const std::string& text : errors) {
    if (text.starts_with('[')) codes.insert(text.substr(1, text.find(']') - 1));
  }
  return codes;
}

std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) out += "\n    " + text;
  return out;
}

std::string joined(const std::set<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += " " + id;
  return out;
}

std::string padded(std::string_view start, std::size_t length) {
  std::string text(start);
  while (text.size() < length) text += 'x';
  return text;
}

// Replaces the one occurrence of `from`; a sample that changed under the test fails it.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class Differential : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::validators_installed()) << "run scripts/install-deps";
    dir_ = fs::temp_directory_path() / ("tovanel-diff-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "in");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void add(const std::string& name, const std::string& xml, Verdict program) {
    std::ofstream(dir_ / "in" / (name + ".xml"), std::ios::binary) << xml;
    program_[name + ".xml"] = std::move(program);
  }
  void add_built(const std::string& name, const ubl::UblInvoiceData& data) {
    const std::string xml = ubl::write_ubl_invoice(data);
    const ubl::ValidationReport report = ubl::check_invoice_document(xml, data);
    add(name, xml, {report.valid, report.errors});
  }
  // A sample's stored XML: only the text is the program's to judge.
  void add_sample(const std::string& name, const std::string& xml) {
    const ubl::ValidationReport report = ubl::validate_ubl_structure(xml);
    add(name, xml, {report.valid, report.errors});
  }

  // Every document through the official checks, compared with the program's verdict. For
  // the authority's own samples a finding of the newer CEN release that the authority's
  // bundle does not carry at all is shown but does not decide: the bundle decides there.
  void compare(const std::set<std::string>& stricter = {}, bool samples = false) {
    const auto national =
        test::fatal_findings(test::cius_ro_stylesheet(), dir_ / "in", dir_ / "ro");
    const auto european =
        test::fatal_findings(test::en16931_stylesheet(), dir_ / "in", dir_ / "en");
    ASSERT_FALSE(national.contains("saxon")) << "Saxon did not run";
    ASSERT_FALSE(european.contains("saxon")) << "Saxon did not run";
    const std::string bundle = differential_read(test::cius_ro_stylesheet());
    for (const auto& [name, program] : program_) {
      std::set<std::string> fatal = national.at(name);
      std::set<std::string> second;
      for (const std::string& id : european.at(name)) {
        const bool authority_has = bundle.find("\"" + id + "\"") != std::string::npos;
        (samples && !authority_has ? second : fatal).insert(id);
      }
      const bool schema = test::schema_valid(dir_ / "in" / name);
      const bool official = schema && fatal.empty();
      const std::string detail = "\n  program:" + joined(program.errors) +
                                 "\n  schema: " + (schema ? "valid" : "invalid") +
                                 "\n  stylesheets:" + joined(fatal) +
                                 "\n  newer CEN rules only:" + joined(second);
      if (stricter.contains(name)) {
        EXPECT_TRUE(official && !program.valid) << name << detail;
        continue;
      }
      EXPECT_EQ(program.valid, official) << name << detail;
      const std::set<std::string> codes = program_codes(program.errors);
      for (const auto& [code, ids] : mirrored()) {
        bool named = false;
        for (const std::string& id : ids) named = named || fatal.contains(id);
        EXPECT_EQ(codes.contains(code), named) << name << " rule " << code << detail;
      }
    }
  }

  fs::path dir_;
  std::map<std::string, Verdict> program_;
};

ubl::InvoiceDocLine only_line(std::string name, std::string category) {
  ubl::InvoiceDocLine l;
  l.position = 1;
  l.name = std::move(name);
  l.quantity = "2";
  l.unit = "buc";
  l.unit_price = "150.00";
  l.vat_rate = "0";
  l.vat_category = std::move(category);
  l.subtotal_amount = "300.00";
  l.vat_amount = "0.00";
  return l;
}

ubl::UblInvoiceData untaxed(std::string category) {
  ubl::UblInvoiceData d = test::base_invoice();
  d.lines = {only_line("Servicii " + category, category)};
  d.invoice.subtotal_amount = "300.00";
  d.invoice.vat_amount = "0.00";
  d.invoice.total_amount = "300.00";
  return d;
}

TEST_F(Differential, BuiltInvoicesAreJudgedAsTheAuthorityJudgesThem) {
  for (const test::UblFixture& fixture : test::ubl_fixtures())
    add_built(fixture.name, fixture.data);

  add_built("cat_ae", untaxed("AE"));
  add_built("cat_e", untaxed("E"));
  add_built("cat_z", untaxed("Z"));
  {
    ubl::UblInvoiceData g = untaxed("G");
    g.customer.cui = "US47-1234567";
    g.customer.vat_payer = false;
    g.customer.address = "350 Fifth Avenue";
    g.customer.city = "New York";
    g.customer.county = "NY";
    g.customer.country = "US";
    g.invoice.currency = "USD";
    g.invoice.exchange_rate = 4.4312;
    add_built("cat_g", g);
  }

  ubl::UblInvoiceData name = test::base_invoice();
  name.lines[0].name = padded("Profil PVC alb ", 151);
  add_built("long_item_name", name);
  ubl::UblInvoiceData street = test::base_invoice();
  street.customer.address = padded("Bd. Independenței nr. 5 ", 165);
  add_built("long_street", street);
  ubl::UblInvoiceData city = test::base_invoice();
  city.customer.city = padded("Brașov ", 62);
  add_built("long_city", city);
  ubl::UblInvoiceData description = test::base_invoice();
  description.lines[1].description = padded("Montaj la sediul clientului ", 210);
  add_built("long_description", description);
  // Exactly at the limits the authority still accepts.
  ubl::UblInvoiceData limits = test::base_invoice();
  limits.lines[0].name = padded("Profil ", 100);
  limits.lines[1].description = padded("Montaj ", 200);
  limits.customer.address = padded("Bd. ", 150);
  add_built("at_the_limits", limits);

  for (const test::UblFixture& fixture : test::ubl_fixtures()) {
    if (fixture.name != "k_line") continue;
    ubl::UblInvoiceData k = fixture.data;
    k.customer.county.reset();
    add_built("k_without_region", k);
  }
  compare();
}

TEST_F(Differential, AuthoritySamplesWithOneRuleBrokenAtATime) {
  const fs::path samples = test::kValidationDir / "samples";
  for (const auto& entry : fs::recursive_directory_iterator(samples)) {
    if (entry.path().extension() == ".xml") {
      add_sample("sample_" + entry.path().stem().string(), differential_read(entry.path()));
    }
  }

  const std::string base = differential_read(samples / "ubl_b2g_example0.xml");
  struct Mutation {
    std::string name, from, to;
  };
  const Mutation mutations[] = {
      {"old_customization", "CIUS-RO:1.0.1<", "CIUS-RO:1.0.0<"},
      {"no_issue_date", "<cbc:IssueDate>2021-11-12</cbc:IssueDate><!--BT-2-->", ""},
      {"long_number", ">TOSL108<", ">" + padded("TOSL108", 201) + "<"},
      {"long_supplier_name", ">The Sellercompany Incorporated<",
       ">" + padded("The Sellercompany Incorporated ", 201) + "<"},
      {"long_supplier_city", ">Big city<", ">" + padded("Big city ", 62) + "<"},
      {"long_customer_street", ">BLD. Libertatii, Nr.16<",
       ">" + padded("BLD. Libertatii, Nr.16 ", 165) + "<"},
      {"long_delivery_street", ">Deliverystreet<", ">" + padded("Deliverystreet ", 151) + "<"},
      {"long_item_name", ">Labtop computer<", ">" + padded("Labtop computer ", 151) + "<"},
      {"long_description", ">Processor: Intel", ">" + std::string(190, 'p') + " Processor: Intel"},
      {"long_line_note", ">Scratch on box<", ">" + padded("Scratch on box ", 301) + "<"},
      {"long_invoice_note", ">Ordered in our booth at the convention.<",
       ">" + padded("Ordered in our booth at the convention. ", 301) + "<"},
      {"delivery_without_region", "<cbc:CountrySubentity>RegionC</cbc:CountrySubentity>", ""},
      // Spaces are counted as the authority counts them: runs as one, ends not at all.
      {"spaced_item_name", ">Labtop computer<",
       ">   " + std::string(50, 'a') + "     " + std::string(49, 'b') + "   <"},
  };
  for (const Mutation& m : mutations) add_sample("mut_" + m.name, replaced(base, m.from, m.to));

  // The program asks for a due date on every invoice it checks; the authority accepts
  // payment terms in its place. These two samples carry only the terms.
  compare({"sample_ubl_b2g_example3.xml", "sample_ubl_b2g_example9.xml"}, true);
}

}  // namespace
}  // namespace tovanel
