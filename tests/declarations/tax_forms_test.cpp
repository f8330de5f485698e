// The evidence number, the year-dependent figures, and the writers of D100, D101, D700 and
// D710. D100 is checked against the authority's schema; for D101, D700 and D710 the
// authority publishes no usable schema, so their texts are compared with files written by
// hand from the forms' instructions.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/d100.hpp"
#include "domain/declarations/d101.hpp"
#include "domain/declarations/d700.hpp"
#include "domain/declarations/d710.hpp"
#include "domain/declarations/evidence.hpp"
#include "domain/declarations/tax_year.hpp"
#include "error/app_error.hpp"
#include "util/json.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {
namespace {

using util::Decimal;

Decimal tax_forms_dec(const char* t) { return *Decimal::parse(t); }

// The message of a Validation refusal, without the display prefix.
std::string validation_of(const std::function<void()>& f) {
  constexpr std::string_view kPrefix = "Date invalide: ";
  try {
    f();
  } catch (const AppError& e) {
    const std::string text = e.what();
    return text.rfind(kPrefix, 0) == 0 ? text.substr(kPrefix.size()) : "not Validation: " + text;
  }
  return "no error";
}

// What reading a form record refused, or empty when it read.
template <class T>
std::string reading_error(const std::string& json) {
  try {
    util::parse_json_as<T>(json);
  } catch (const AppError& e) {
    return e.what();
  }
  return {};
}

TEST(EvidenceNumber, BuiltFromTheDueDateOrTheFallback) {
  EXPECT_EQ(build_payment_evidence_number(3, 2025, 480, 4, 2025), "10480010325250425000042");
  struct Case {
    std::uint64_t given;
    std::uint32_t month;
    std::uint32_t code;
    const char* due;
    const char* expected_middle;  // code, month, year, due month and due year pieces
  };
  const Case cases[] = {
      {0, 3, 480, " 25.04.2025 ", "480010325250425"},
      {0, 7, 5, "1.7.2026", "005010725250726"},
      {0, 5, 480, "+25.+04.+2025", "480010525250425"},
      {0, 5, 480, "30.13.2025", "480010525251325"},
      {0, 5, 480, "2025-04-25", "480010525250625"},
      {0, 5, 480, "25.04", "480010525250625"},
      {0, 5, 480, "25.04.2025.", "480010525250625"},
      {0, 5, 480, "25. 04.2025", "480010525250625"},
      {0, 5, 480, "25.4a.2025", "480010525250625"},
      {0, 5, 480, "25.04.", "480010525250625"},
      // December's fallback falls due in January of the next year.
      {0, 12, 480, "", "480011225250126"},
  };
  for (const auto& c : cases) {
    const std::string n = obligation_evidence_number(c.given, c.month, 2025, c.code, c.due);
    ASSERT_EQ(n.size(), 23u) << c.due;
    EXPECT_EQ(n.substr(2, 15), c.expected_middle) << c.due;
    EXPECT_EQ(n.substr(0, 2), "10");
    int sum = 0;
    for (std::size_t i = 0; i < 21; ++i) sum += n[i] - '0';
    EXPECT_EQ(std::stoi(n.substr(21)), sum % 100) << c.due;
  }
  EXPECT_EQ(obligation_evidence_number(123, 3, 2025, 480, "x"), "00000000000000000000123");
  EXPECT_EQ(validation_of([] { obligation_evidence_number(0, 3, 2025, 1234, "25.04.2025"); }),
            "Numărul de evidență a plății pentru obligația 1234 ar avea 24 cifre în loc de 23 — "
            "codul obligației are cel mult trei cifre, luna cel mult două.");
}

TEST(TaxYear, MicroRateLossCapAndDueDateByYear) {
  const Decimal below = tax_forms_dec("298000");  // under EUR 60,000 at either year-end rate
  const Decimal above = tax_forms_dec("298500");
  struct Case {
    int year;
    Decimal revenue;
    bool listed;
    const char* rate;
  };
  const Case cases[] = {
      {2023, above, true, "0.01"},  {2024, below, false, "0.01"}, {2024, below, true, "0.03"},
      {2025, below, false, "0.01"}, {2025, above, false, "0.03"}, {2026, above, true, "0.01"},
  };
  const auto table_rate = [](int year) { return tax_year_figures(year).micro->eur_ron; };
  for (const auto& c : cases)
    EXPECT_EQ(micro_rate(c.year, c.revenue, c.listed, table_rate(c.year)), tax_forms_dec(c.rate))
        << c.year;
  // 60,000 × 4.9741 = 298,446: the ceiling itself is not passed.
  EXPECT_EQ(micro_rate(2025, tax_forms_dec("298446"), false, table_rate(2025)),
            tax_forms_dec("0.01"));
  EXPECT_EQ(micro_rate(2025, tax_forms_dec("298446.01"), false, table_rate(2025)),
            tax_forms_dec("0.03"));
  // A rate the books keep comes before the table's; a year the table has none for needs it.
  EXPECT_EQ(micro_eur_rate(2025, tax_forms_dec("5"), "2024-12-31"), tax_forms_dec("5"));
  EXPECT_EQ(micro_eur_rate(2025, std::nullopt, "2024-12-31"), tax_forms_dec("4.9741"));
  EXPECT_EQ(validation_of([] { micro_eur_rate(2026, std::nullopt, "2025-12-31"); }),
            "Cursul BNR pentru EUR la 31.12.2025 nu a fost găsit — plafoanele în euro ale "
            "regimului microîntreprinderilor pentru 2026 se convertesc la cursul BNR de la "
            "închiderea anului 2025 (Cod fiscal art. 47 alin. (1) lit. c)), iar cursul nu este "
            "nici în reevaluarea valutară a lunii decembrie păstrată de firmă, nici în tabelul "
            "cotelor.");
  EXPECT_EQ(validation_of([] { micro_rate(2022, Decimal(), false, std::nullopt); }),
            "Nu există o cotă a impozitului pe veniturile microîntreprinderilor înregistrată "
            "pentru anul 2022 — actualizați tabelul cotelor.");
  EXPECT_EQ(validation_of([] { tax_year_figures(2015); }),
            "Nu există cote fiscale înregistrate pentru anul 2015 — actualizați tabelul cotelor.");
  EXPECT_TRUE(is_listed_micro_activity(" 5610 "));
  EXPECT_FALSE(is_listed_micro_activity("4711"));
  EXPECT_FALSE(tax_year_figures(2023).loss_cap.has_value());
  EXPECT_EQ(*tax_year_figures(2024).loss_cap, tax_forms_dec("0.70"));
  EXPECT_EQ(d101_due_date(2020), "25.03.2021");
  EXPECT_EQ(d101_due_date(2025), "25.06.2026");
  EXPECT_EQ(d101_due_date(2026), "25.03.2027");
}

// The obligation codes the program declares are the schema's; the non-resident dividend
// tax has no D100 code and is kept out of the declaration.
TEST(D100Codes, EveryDeclaredCodeIsInTheSchemaList) {
  std::ifstream in(std::string(TOVANEL_VALIDATION_DIR) + "/declarations/d100_24022022.xsd");
  ASSERT_TRUE(in) << "D100 schema missing";
  std::stringstream text;
  text << in.rdbuf();
  const std::string xsd = text.str();
  const auto start = xsd.find("name=\"Int_listaCodObligSType\"");
  ASSERT_NE(start, std::string::npos);
  const std::string list = xsd.substr(start, xsd.find("</xs:simpleType>", start) - start);
  std::set<std::uint32_t> schema;
  const std::regex value(R"re(value="(\d+)")re");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), value);
       it != std::sregex_iterator(); ++it)
    schema.insert(static_cast<std::uint32_t>(std::stoul((*it)[1])));
  ASSERT_GT(schema.size(), 50u);
  for (const auto& c : d100_codes()) EXPECT_EQ(schema.count(c.code) == 1, c.in_d100) << c.code;
}

D100Header tax_forms_d100_header(const std::string& obligations_json) {
  return util::parse_json_as<D100Header>(
      R"({"luna":3,"an":2025,"dAnulare":0,"cui":"14399840","den":"Alfa & \"Fiii\"\fSRL",)"
      R"("adresa":"Str. A 1","telefon":" ","fax":"","email":"a@alfa.ro","numeDeclar":"Pop",)"
      R"("prenumeDeclar":"Ana","functieDeclar":"Administrator","obligatii":)" +
      obligations_json + "}");
}

TEST(D100Xml, LayoutTotalsAndTheSchema) {
  const D100Header h = tax_forms_d100_header(
      R"([{"codOblig":121,"codBugetar":"20470101XX","scadenta":" 25.04.2025 ","nrEvid":0,)"
      R"("sumaDat":1000,"sumaPlata":"1000","cota":3},)"
      R"({"codOblig":103,"codBugetar":"20010101XX","scadenta":"25.04.2025","nrEvid":123,)"
      R"("sumaDat":200.4,"sumaDed":2.5,"sumaRedu":99999}])");
  const std::string xml = write_d100_xml(h);
  EXPECT_EQ(
      xml,
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<declaratie100 xmlns=\"mfp:anaf:dgti:d100:declaratie:v2\" luna=\"3\" an=\"2025\" "
      "d_anulare=\"0\" cui=\"14399840\" den=\"Alfa &amp; &quot;Fiii&quot;SRL\" adresa=\"Str. A "
      "1\" totalPlata_A=\"2203\" nume_declar=\"Pop\" prenume_declar=\"Ana\" "
      "functie_declar=\"Administrator\" telefon=\" \" mai=\"a@alfa.ro\">\n"
      "  <obligatie cod_oblig=\"121\" cod_bugetar=\"20470101XX\" scadenta=\" 25.04.2025 \" "
      "nr_evid=\"10121010325250425000034\" suma_dat=\"1000\" suma_plata=\"1000\" cota=\"3\"/>\n"
      "  <obligatie cod_oblig=\"103\" cod_bugetar=\"20010101XX\" scadenta=\"25.04.2025\" "
      "nr_evid=\"00000000000000000000123\" suma_dat=\"200\" suma_ded=\"3\" "
      "suma_redu=\"99999\"/>\n"
      "</declaratie100>\n");
  EXPECT_EQ(test::declaration_schema_errors("d100_24022022.xsd", xml), "");

  EXPECT_EQ(validation_of([] {
              write_d100_xml(tax_forms_d100_header(
                  R"([{"codOblig":121,"codBugetar":"x","scadenta":"25.04.2025","nrEvid":0}])"));
            }),
            "D100: obligația 121 (impozit pe veniturile microîntreprinderilor) nu are cota "
            "completată — introduceți cota aplicată (1 sau 3).");
  D100Header bad = tax_forms_d100_header("[]");
  bad.luna = 13;
  EXPECT_EQ(validation_of([&] { write_d100_xml(bad); }),
            "D100: luna 13 este invalidă — trebuie să fie 1-12.");
  bad.luna = 1;
  bad.obligatii.push_back({99, "x", "25.02.2025", 0, FormAmount{tax_forms_dec("-500")},
                           FormAmount{tax_forms_dec("-2.5")}});
  const std::string negative = write_d100_xml(bad);
  EXPECT_NE(negative.find("totalPlata_A=\"0\""), std::string::npos);
  EXPECT_NE(negative.find("suma_dat=\"-500\" suma_ded=\"-3\"/>"), std::string::npos);
}

TEST(D100Main, WholeLeiAndTheQuarterFour) {
  struct Case {
    bool micro;
    std::uint32_t quarter;
    const char *base, *rate, *prior;
    const char *b, *pct, *due, *pay, *scadenta;
  };
  const Case cases[] = {
      {true, 1, "250000.40", "0.01", "1000", "250000", "1", "2500", "1500", "25.04.2025"},
      {true, 1, "250000.40", "0.03", "0", "250000", "3", "7500", "7500", "25.04.2025"},
      {false, 2, "10000.50", "0.16", "0", "10001", "16", "1600", "1600", "25.07.2025"},
      {false, 2, "9375", "0.16", "1499.50", "9375", "16", "1500", "1", "25.07.2025"},
      {false, 2, "-5", "0.16", "0", "0", "16", "0", "0", "25.07.2025"},
      {true, 4, "100", "0.01", "5", "100", "1", "1", "0", "25.01.2026"},
      {true, 7, "100", "0.01", "0", "100", "1", "1", "1", "25.01.2026"},
  };
  for (const auto& c : cases) {
    const auto r = d100_main_obligation({c.micro, c.quarter, 2025, tax_forms_dec(c.base),
                                         tax_forms_dec(c.rate), tax_forms_dec(c.prior)});
    EXPECT_EQ(r.cod_oblig, c.micro ? "121" : "103");
    EXPECT_EQ(r.base, c.b);
    EXPECT_EQ(r.rate_pct, c.pct);
    EXPECT_EQ(r.suma_datorata, c.due) << c.base;
    EXPECT_EQ(r.suma_de_plata, c.pay) << c.base;
    EXPECT_EQ(r.scadenta, c.scadenta);
  }
  EXPECT_EQ(
      d100_main_obligation({true, 1, 2025, tax_forms_dec("1"), tax_forms_dec("0.03"), {}}).label,
      "Impozit pe veniturile microîntreprinderilor (3%)");
  const auto q4 = d100_main_obligation(
      {false, 4, 2025, tax_forms_dec("800.6"), tax_forms_dec("0.16"), tax_forms_dec("2.5")});
  EXPECT_FALSE(q4.applicable);
  EXPECT_EQ(q4.label, "Impozit pe profit (se regularizează prin D101)");
  EXPECT_EQ(q4.base + q4.suma_datorata + q4.prior_payments + q4.suma_de_plata + q4.scadenta,
            "801030—");
  for (const char* bad : {"12,50", "abc"})
    EXPECT_EQ(validation_of([&] { parse_prior_payments(bad); }),
              "Plăți anterioare invalide — folosiți formatul 1234.56.");
  EXPECT_EQ(validation_of([] { parse_prior_payments("-5"); }),
            "Plățile anterioare nu pot fi negative.");
  EXPECT_EQ(parse_prior_payments("  "), Decimal());
}

// A dividend's tax is declared for the month it was paid, due the 25th of the next month: the
// deadline given here is that 25th.
TEST(D100Dividends, RowsByPaymentMonthAndCategory) {
  const std::vector<D100Dividend> d = {
      {"a", "80.00", true, false, "PF", "2025-05-25"},  // paid in April
      {"b", "40.00", true, false, "PF", "2025-05-25"},
      {"c", "100", true, false, "PJ", "2025-04-25"},     // paid in March: the first quarter's
      {"d", "100", true, true, "PJ", "2025-05-25"},      // exempt: no row
      {"e", "16.005", false, true, "PF", "2025-06-25"},  // non-resident, exemption not looked at
      {"f", "1", true, false, "PF", "2025-07-25"},       // paid in June
      {"g", "5", true, false, "PF", "2026-01-25"},       // unpaid at the year's end: December
  };
  const auto shown = [](const std::vector<D100DividendObligation>& rows) {
    std::string out;
    for (const auto& r : rows)
      out += r.cod_oblig + " " + r.amount + " " + r.deadline + " " + std::to_string(r.count) + "\n";
    return out;
  };
  EXPECT_EQ(shown(d100_dividend_rows(2, 2025, d)),
            "604 120.00 25.05.2025 2\n"
            "631 16.01 25.06.2025 1\n"
            "604 1 25.07.2025 1\n");
  EXPECT_EQ(shown(d100_dividend_rows(1, 2025, d)), "150 100 25.04.2025 1\n");
  EXPECT_EQ(shown(d100_dividend_rows(0, 2025, d)), shown(d100_dividend_rows(1, 2025, d)));
  EXPECT_EQ(shown(d100_dividend_rows(4, 2025, d)), "604 5 25.01.2026 1\n");
  EXPECT_EQ(validation_of([] {
              d100_dividend_rows(2, 2025, {{"Ion Pop", "x", true, false, "PF", "2025-05-25"}});
            }),
            "Impozitul dividendului Ion Pop nu este o sumă validă: „x”. Corectați dividendul în "
            "registru.");
}

D101Input d101(const char* gross, const char* turnover, const char* non_taxable,
               const char* non_deductible, const char* prior_loss, const char* sponsorship,
               const char* prepaid) {
  return {
      {tax_forms_dec(gross)},          {tax_forms_dec(non_taxable)}, {Decimal()},
      {tax_forms_dec(non_deductible)}, {tax_forms_dec(prior_loss)},  {tax_forms_dec(sponsorship)},
      {tax_forms_dec(turnover)},       {tax_forms_dec(prepaid)}};
}

TEST(D101Figures, TheWorkedCasesAndTheYearOfTheCap) {
  struct Case {
    D101Input in;
    int year;
    // fiscalResult lossUsed lossRemaining taxableProfit tax16 sponsorshipCap balanceDue
    // balanceRecoverable
    const char* expected;
  };
  const Case cases[] = {
      {d101("100000.00", "800000.00", "5000", "2500.50", "40000", "2000", "3000"), 2025,
       "97500.50 40000.00 0.00 57500.50 9200.08 1840.02 4360.06 0.00"},
      {d101("10000.00", "0", "0", "0", "50000", "0", "0"), 2025,
       "10000.00 7000.00 43000.00 3000.00 480.00 0.00 480.00 0.00"},
      {d101("-20000.00", "0", "0", "0", "1000", "0", "1500"), 2025,
       "-20000.00 0.00 1000.00 0.00 0.00 0.00 0.00 1500.00"},
      {d101("1000.15", "0", "0", "0", "5000", "0", "0"), 2025,
       "1000.15 700.11 4299.89 300.04 48.01 0.00 48.01 0.00"},
      {d101("50000.00", "200000.00", "0", "0", "0", "10000", "20000"), 2025,
       "50000.00 0.00 0.00 50000.00 8000.00 1500.00 0.00 13500.00"},
      // Before 2024 a loss carried forward may absorb the whole result.
      {d101("10000.00", "0", "0", "0", "50000", "0", "0"), 2023,
       "10000.00 10000.00 40000.00 0.00 0.00 0.00 0.00 0.00"},
      {d101("0", "6.00", "-0.001", "0", "-5", "-1", "0"), 2025,
       "0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00"},
  };
  for (const auto& c : cases) {
    const D101Result r = compute_d101_figures(c.in, c.year);
    EXPECT_EQ(r.fiscal_result + " " + r.loss_used + " " + r.loss_remaining + " " +
                  r.taxable_profit + " " + r.tax16 + " " + r.sponsorship_cap + " " + r.balance_due +
                  " " + r.balance_recoverable,
              c.expected);
  }
  const D101Result r =
      compute_d101_figures(d101("0", "6.00", "-0.001", "0", "-5", "-1", "0"), 2025);
  EXPECT_EQ(r.non_taxable_revenue + " " + r.prior_loss + " " + r.sponsorship_credit,
            "0.00 -5.00 0.00");
  EXPECT_EQ(r.scadenta, "25.06.2026");
}

D101Header d101_header(std::int32_t an) {
  D101Header h;
  h.luna_i = 1;
  h.luna = 12;
  h.an = an;
  h.an_i = an;
  h.d_rec = 1;
  h.data_i = "01.01." + std::to_string(an);
  h.data_s = "31.12." + std::to_string(an);
  h.cod_obligatie = "103";
  h.scadenta = d101_due_date(an);
  h.cod_bug = "20010101XX";
  h.nr_evid = "10103011224250625000035";
  h.total_plata_a = -5;
  h.cif = "14399840";
  h.caen = "6201";
  h.denumire = "A & B < C\x01";
  h.adresa = "Str.\tA";
  h.fax = "";
  h.email = "a@alfa.ro";
  h.nume_declar = "Pop";
  h.prenume_declar = "Ana";
  h.functie_declar = "Administrator";
  h.p3 = 0;
  h.p1 = 100;
  return h;
}

// No usable D101 schema is published (the authority's files do not compile): the text is
// checked against the form's attribute list written out by hand.
TEST(D101Xml, VersionGroupAndRecByYear) {
  EXPECT_EQ(write_d101_xml(d101_header(2024)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<declaratie101 xmlns=\"mfp:anaf:dgti:d101:declaratie:v10\" d_recN=\"1\" "
            "d_prof=\"0\" d_reg=\"0\" temei=\"1\" d_grup=\"1\" luna_i=\"1\" luna=\"12\" "
            "an=\"2024\" an_i=\"2024\" d_rec=\"2\" d_anulare=\"0\" d_succ=\"0\" d_alte=\"0\" "
            "d_reglem=\"0\" Data_I=\"01.01.2024\" Data_S=\"31.12.2024\" cod_obligatie=\"103\" "
            "scadenta=\"25.06.2025\" cod_bug=\"20010101XX\" nr_evid=\"10103011224250625000035\" "
            "totalPlata_A=\"-5\" cif=\"14399840\" caen=\"6201\" denumire=\"A &amp; B &lt; C\" "
            "adresa=\"Str.\tA\" nume_declar=\"Pop\" prenume_declar=\"Ana\" "
            "functie_declar=\"Administrator\" email=\"a@alfa.ro\" P1=\"100\" P3=\"0\"/>\n");
  const std::string y2023 = write_d101_xml(d101_header(2023));
  EXPECT_NE(y2023.find("declaratie:v9\" d_recN=\"1\" d_prof=\"0\" d_reg=\"0\" temei=\"1\" "
                       "d_grup=\"1\" "),
            std::string::npos);
  EXPECT_NE(y2023.find(" d_rec=\"1\" "), std::string::npos);
  EXPECT_EQ(write_d101_xml(d101_header(2021)).find("d_grup"), std::string::npos);
}

D710Input d710(const std::string& json) { return util::parse_json_as<D710Input>(json); }

const char* kD710Header =
    R"({"cui":" 14399840 ","den":"Alfa SRL","adresa":"Str. A 1","luna":3,"an":2025,)"
    R"("dAnulare":0,"numeDeclar":"Pop","prenumeDeclar":"Ana","functieDeclar":"Administrator")";

TEST(D710, ChecksInOrder) {
  const std::string h = kD710Header;
  struct Case {
    std::string json;
    const char* message;
  };
  const Case cases[] = {
      {R"({"header":)" + h + R"(},"obligations":[]})",
       "D710: lista de obligații rectificate este goală. Adăugați cel puțin o obligație "
       "(cod_oblig + cod_bugetar + scadenta)."},
      {R"({"header":)" + std::regex_replace(h, std::regex("\"luna\":3"), "\"luna\":0") +
           R"(},"obligations":[{"codOblig":103,"codBugetar":"x","scadenta":"","nrEvid":0,"sumaDatC":1}]})",
       "D710: luna 0 este invalidă — trebuie să fie 1-12."},
      {R"({"header":)" + h +
           R"(},"obligations":[{"codOblig":103,"codBugetar":"x","scadenta":"","nrEvid":0,"sumaRestC":0},)"
           R"({"codOblig":121,"codBugetar":"x","scadenta":"","nrEvid":0,"sumaDatI":5}]})",
       "D710: obligația 2 (cod_oblig=121) nu are nicio sumă corectă (C) completată. Introduceți "
       "cel puțin suma datorată corectă (suma_dat_C) — aceasta reprezintă totalul corect, NU "
       "diferența față de suma inițial declarată."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validation_of([&] { write_d710_xml(d710(c.json)); }), c.message);
  // Reading: null for a defaulted key, a fraction for a month and a missing nrEvid refuse.
  struct Bad {
    std::string replacement;
    const char* reason;
  };
  const Bad bad[] = {
      {R"("luna":3,"rectificativa":null)", "null, expected a boolean at `header.rectificativa`"},
      {R"("luna":3.0)", "expected an unsigned 32-bit integer at `header.luna`"},
      {R"("luna":"3")", "expected an unsigned 32-bit integer at `header.luna`"},
      {R"("luna":3,"denOblig":null)", ""},  // unknown at this level: ignored
  };
  for (const auto& b : bad) {
    const std::string json = R"({"header":)" +
                             std::regex_replace(h, std::regex("\"luna\":3"), b.replacement) +
                             R"(},"obligations":[]})";
    const std::string error = reading_error<D710Input>(json);
    if (*b.reason == '\0')
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(b.reason), std::string::npos) << error;
  }
  EXPECT_NE(reading_error<D710Input>(
                R"({"header":)" + h +
                R"(},"obligations":[{"codOblig":1,"codBugetar":"x","scadenta":""}]})")
                .find("missing field `nrEvid` at `obligations[0]`"),
            std::string::npos);
  EXPECT_NE(
      reading_error<D710Input>(
          R"({"header":)" + h +
          R"(},"obligations":[{"codOblig":1,"codBugetar":"x","scadenta":"","nrEvid":0,"denOblig":null}]})")
          .find("`obligations[0].denOblig`"),
      std::string::npos);
}

// No D710 schema is available to check against: the text follows the form's attribute
// list, written out by hand.
TEST(D710, DocumentAttributesAndTotal) {
  const std::string json =
      R"({"header":)" + std::string(kD710Header) +
      R"(,"rectificativa":true,"telefon":" 0722 000 000 111 222 ","fax":"","cifS":" 1 "},)"
      R"("obligations":[{"codOblig":121,"codBugetar":" 20470101XX12 ","scadenta":" 25.04.2025 ",)"
      R"("nrEvid":0,"sumaDatI":100.4,"sumaDatC":"100.6","cota":1,"denOblig":"micro"},)"
      R"({"codOblig":604,"codBugetar":"x","scadenta":"25.04.2025","nrEvid":7,"sumaRestC":-1234.5}]})";
  EXPECT_EQ(write_d710_xml(d710(json)),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<declaratie710 xmlns=\"mfp:anaf:dgti:d710:declaratie:v1\" luna=\"3\" an=\"2025\" "
            "d_anulare=\"0\" d_recN=\"1\" nume_declar=\"Pop\" prenume_declar=\"Ana\" "
            "functie_declar=\"Administrator\" cui=\"14399840\" cifS=\"1\" den=\"Alfa SRL\" "
            "adresa=\"Str. A 1\" telefon=\"0722 000 000 11\" fax=\"\" totalPlata_A=\"0\">\n"
            "  <obligatie cod_oblig=\"121\" cod_bugetar=\"20470101XX\" scadenta=\"25.04.2025\" "
            "nr_evid=\"10121010325250425000034\" suma_dat_I=\"100\" suma_dat_C=\"101\" "
            "cota=\"1\"/>\n"
            "  <obligatie cod_oblig=\"604\" cod_bugetar=\"x\" scadenta=\"25.04.2025\" "
            "nr_evid=\"00000000000000000000007\" suma_rest_C=\"-1235\"/>\n"
            "</declaratie710>\n");
}

D700Input d700(const std::string& json) { return util::parse_json_as<D700Input>(json); }

// No D700 schema is public: the text follows the form's attribute list, written by hand.
TEST(D700, ActiveSectionsTicksAndMessages) {
  EXPECT_EQ(write_d700_xml(d700(R"({"an":2026,"luna":1,"cif":" 14399840 ","den":"Alfa SRL",)"
                                R"("bifaB":true,"bifaB3":true,"numeDecl":"  "})"),
                           "2026-12-16"),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<D700 xmlns=\"mfp:anaf:dgti:d700:declaratie:v4\" an=\"2026\" luna=\"1\" felD=\"2\" "
            "totalPlata_A=\"1\" cif=\"14399840\" den=\"Alfa SRL\" Bifa_B=\"1\" Bifa_B3=\"1\">\n"
            "</D700>\n");
  const std::string sect_a =
      R"("sectA":{"cui":" 123 ","den":"Beta","adresa":"a","judetCod":"CJ","formaJuridica":"SRL",)"
      R"("reprNume":"P","reprPrenume":"A","reprFunctie":"adm"})";
  const std::string agc = write_d700_xml(
      d700("{" + sect_a +
           R"(,"bifaG":true,"sectB":{"alteMentiuni":["x"]},"bifaB8":true,"bifa8b":4,)"
           R"("data3b":"1.1.2026","decInreg":"","felD":0})"),
      "2026-12-16");
  EXPECT_NE(agc.find("felD=\"0\" dec_inreg=\"\" totalPlata_A=\"3\" cif=\"123\" den=\"Beta\" "
                     "Bifa_A=\"1\" Bifa_B=\"1\" Bifa_G=\"1\" Bifa_B8=\"1\" Bifa_8b=\"4\">"),
            std::string::npos)
      << agc;
  struct Case {
    std::string json;
    const char* message;
  };
  const char* none = "D700: nicio bifă activă (A, B, C, D, F, G). Selectați cel puțin o secțiune.";
  const char* r51 =
      "D700 R51: Bifa_B=1 necesită cel puțin o sub-bifă activă (Bifa_B3=TVA la încasare, "
      "Bifa_B11=anulare TVA la încasare, sau Bifa_B8=altă obligație din secțiunea B). Selectați "
      "sub-bifa corespunzătoare mențiunii.";
  const Case cases[] = {
      {"{}", none},
      {R"({"sectB":{"tvaData":"1.1.2026","regimFiscalData":"x"},"sectD":{}})", none},
      {R"({"bifaB":true})", r51},
      {R"({"sectB":{"regimFiscal":{"trecerea_la_micro":null}}})", r51},
  };
  for (const auto& c : cases)
    EXPECT_EQ(validation_of([&] { write_d700_xml(d700(c.json), "2026-12-16"); }), c.message)
        << c.json;
  struct Bad {
    const char* json;
    const char* reason;
  };
  const Bad bad[] = {
      {R"({"cif":null})", "invalid type: null, expected a string at `cif`"},
      {R"({"bifaA":null})", "invalid type: null, expected a boolean at `bifaA`"},
      {R"({"sectA":{}})", "missing field `cui` at `sectA`"},
      {R"({"luna":-1})", "expected an unsigned 32-bit integer at `luna`"},
      {R"({"felD":256})", "expected an unsigned 8-bit integer at `felD`"},
      {R"({"sectB":{"tvaMentiune":"Anulare"}})", "unknown variant `Anulare`"},
      {R"({"sectB":{"alteMentiuni":[null]}})", "at `sectB.alteMentiuni[0]`"},
      {R"({"sectC":{"sediiSecundare":[{"judetCod":"B","adresa":"x"}]}})",
       "missing field `tip` at `sectC.sediiSecundare[0]`"},
  };
  for (const auto& b : bad)
    EXPECT_NE(reading_error<D700Input>(b.json).find(b.reason), std::string::npos)
        << reading_error<D700Input>(b.json);
  for (const char* good : {R"({"numeDecl":null,"luna":null,"sectA":null,"x":1})",
                           R"({"sectB":{"tvaMentiune":{"anulare":null}}})"})
    EXPECT_EQ(reading_error<D700Input>(good), "") << good;
  EXPECT_NE(write_d700_xml(d700(R"({"sectC":{"domiciliuFiscalNou":""},"an":-5})"), "2026-12-16")
                .find("an=\"-5\" felD=\"2\" totalPlata_A=\"1\" cif=\"\" den=\"\" Bifa_C=\"1\""),
            std::string::npos);
}

}  // namespace
}  // namespace tovanel::domain
