// The invoice PDF read back with poppler's tools, not with the writer that made it.

#include "ubl/pdf.hpp"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/command_output.hpp"
#include "ubl/support/fixtures.hpp"

namespace tovanel {
namespace {

namespace fs = std::filesystem;

std::string run(const std::string& command) { return tovanel::testing::command_output(command); }

class InvoicePdf : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v pdftotext >/dev/null && command -v pdffonts >/dev/null"), 0)
        << "poppler-utils missing: run scripts/install-deps";
    dir_ = fs::temp_directory_path() / ("tovanel-pdf-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path dir_;
};

bool pdf_contains(const std::string& haystack, std::string_view needle) {
  return haystack.find(needle) != std::string::npos;
}

// The text with its line breaks as blanks: the amount in words wraps within its column.
std::string flat(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

TEST_F(InvoicePdf, EmbedsBothFacesAndExtractsRomanianLetters) {
  ubl::UblInvoiceData data = test::ubl_fixtures()[0].data;
  ubl::InvoiceTemplateOptions options;
  options.preset = "modern";
  options.accent_hex = " ##1E88E5 ";
  options.header_note = "Mulțumim pentru comandă!";
  options.footer_note = "Linia 1\nLinia 2\nLinia 3\nLinia 4";
  const fs::path pdf = write("a.pdf", ubl::render_invoice_pdf(data, options));
  const std::string fonts = run("pdffonts " + pdf.string());
  EXPECT_TRUE(pdf_contains(fonts, "LiberationSans")) << fonts;
  EXPECT_TRUE(pdf_contains(fonts, "LiberationSans-Bold")) << fonts;
  // The writer may split one face into several subsets; every one is one of the two faces,
  // embedded, with a ToUnicode map.
  std::istringstream rows(fonts);
  std::string row;
  int faces = 0;
  for (int skip = 0; skip < 2 && std::getline(rows, row); ++skip) {
  }
  while (std::getline(rows, row)) {
    ++faces;
    const auto plus = row.find('+');
    const std::string name = row.substr(plus + 1, row.find(' ') - plus - 1);
    EXPECT_TRUE(name == "LiberationSans" || name == "LiberationSans-Bold") << row;
    EXPECT_TRUE(pdf_contains(row, "yes yes yes")) << row;
  }
  EXPECT_GE(faces, 2);
  const std::string text = run("pdftotext -enc UTF-8 " + pdf.string() + " -");
  for (const char* expected :
       {"Tehnoplast Construcții SRL", "Mobilier Țară & Stil SRL", "Brașov", "FACTURĂ Nr. FACT-0001",
        "TVA la încasare", "Detaliu TVA:", "TOTAL: 393,25 RON", "Data emiterii: 10.03.2026",
        "Scadență: 09.04.2026", "Monedă: RON", "CUMPĂRĂTOR", "Preț unitar",
        "(Trei sute nouăzeci și trei de lei și douăzeci și cinci de bani)",
        "Mulțumim pentru comandă!", "Linia 3"}) {
    EXPECT_TRUE(pdf_contains(flat(text), expected)) << expected << "\n" << text;
  }
  EXPECT_FALSE(pdf_contains(text, "Linia 4"));
  const std::string info = run("pdfinfo " + pdf.string());
  EXPECT_TRUE(pdf_contains(info, "Title:           Factură")) << info;
  EXPECT_TRUE(pdf_contains(info, "Pages:           1")) << info;
  EXPECT_TRUE(pdf_contains(info, "595.276 x 841.89 pts (A4)")) << info;
}

// A VAT payer is printed with the code its e-invoice carries, "RO" before the digits however
// the code is stored; a party outside the VAT system with its code as stored. No text of
// the page is left without its diacritics.
TEST_F(InvoicePdf, PartiesShowTheirVatCodesAndEveryTextItsDiacritics) {
  struct Case {
    bool supplier_payer, customer_payer;
    const char *supplier, *customer;
  };
  for (const Case c : {Case{true, true, "CUI: RO30128479", "CUI: RO14399840"},
                       Case{false, false, "CUI: 30128479", "CUI: 14399840"}}) {
    ubl::UblInvoiceData data = test::base_invoice();
    data.company.cui = " 30128479";
    data.company.vat_payer = c.supplier_payer;
    data.customer.cui = "14399840";
    data.customer.vat_payer = c.customer_payer;
    data.invoice.notes = "STORNO_OF:FACT-0001";
    const fs::path pdf = write("codes.pdf", ubl::render_invoice_pdf(data, {}));
    const std::string text = run("pdftotext -layout -enc UTF-8 " + pdf.string() + " -");
    EXPECT_TRUE(pdf_contains(text, c.supplier)) << c.supplier << "\n" << text;
    EXPECT_TRUE(pdf_contains(text, c.customer)) << c.customer << "\n" << text;
    for (const char* bare : {"FACTURA", "CUMPARATOR", "Pret", "Scadenta", "Moneda", "factura "})
      EXPECT_FALSE(pdf_contains(text, bare)) << bare << "\n" << text;
  }
}

TEST_F(InvoicePdf, NumberLineSitsWhereTheLayoutPutsIt) {
  // Supplier with registry number and IBAN: the table starts at y0 - 39 and the first row
  // 15 mm below it, so the row's baseline is 297 - (y0 - 54) mm from the top.
  ubl::UblInvoiceData data = test::base_invoice();
  const fs::path pdf = write("b.pdf", ubl::render_invoice_pdf(data, {}));
  // y0 = 260 - 2 = 258; first row at 258 - 39 - 10 - 5 = 204 mm; 93 mm from the top edge.
  const std::string box = run("pdftotext -bbox " + pdf.string() + " -");
  const auto at = box.find(">Profil<");
  ASSERT_NE(at, std::string::npos) << box;
  const auto line_start = box.rfind("<word", at);
  const std::string word = box.substr(line_start, at - line_start);
  const auto ymax_at = word.find("yMax=\"");
  const double ymax_pt = std::stod(word.substr(ymax_at + 6));
  EXPECT_NEAR(ymax_pt / 72.0 * 25.4, 93.0, 0.8) << word;
}

TEST_F(InvoicePdf, LongInvoiceRepeatsTheColumnHeaders) {
  ubl::UblInvoiceData data = test::base_invoice();
  data.lines.clear();
  for (int i = 1; i <= 60; ++i) {
    ubl::InvoiceDocLine l;
    l.position = i;
    l.name = "Articol cu un nume destul de lung nr " + std::to_string(i);
    l.quantity = "1";
    l.unit = "buc";
    l.unit_price = "10.00";
    l.vat_rate = "21";
    l.vat_category = "S";
    l.subtotal_amount = "10.00";
    l.vat_amount = "2.10";
    data.lines.push_back(l);
  }
  const fs::path pdf = write("c.pdf", ubl::render_invoice_pdf(data, {}));
  const std::string info = run("pdfinfo " + pdf.string());
  EXPECT_TRUE(pdf_contains(info, "Pages:           2") || pdf_contains(info, "Pages:           3"))
      << info;
  const std::string page2 = run("pdftotext -f 2 -l 2 -enc UTF-8 " + pdf.string() + " -");
  EXPECT_TRUE(pdf_contains(page2, "Denumire")) << page2;
  EXPECT_TRUE(pdf_contains(page2, "Preț unitar")) << page2;
  const std::string page1 = run("pdftotext -f 1 -l 1 -enc UTF-8 " + pdf.string() + " -");
  EXPECT_TRUE(pdf_contains(page1, "Articol cu un nume destul de lung nr 1")) << page1;
}

TEST_F(InvoicePdf, LogoIsPlacedAt300DpiAndAtMost32MmWide) {
  struct Case {
    int width;
    double mm;
  };
  for (const Case c : {Case{2000, 32.0}, Case{300, 25.4}}) {
    cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, c.width, 100);
    const fs::path png = dir_ / ("logo" + std::to_string(c.width) + ".png");
    ASSERT_EQ(cairo_surface_write_to_png(img, png.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(img);
    ubl::UblInvoiceData data = test::base_invoice();
    data.company.logo_path = png.string();
    const fs::path pdf = write("logo.pdf", ubl::render_invoice_pdf(data, {}));
    const std::string list = run("pdfimages -list " + pdf.string());
    // x-ppi = pixels / inches drawn.
    const double ppi = c.width / (c.mm / 25.4);
    EXPECT_TRUE(pdf_contains(list, std::to_string(c.width))) << list;
    EXPECT_TRUE(pdf_contains(list, " " + std::to_string(static_cast<int>(std::lround(ppi))) + " "))
        << ppi << "\n"
        << list;
  }
}

TEST_F(InvoicePdf, RefusedOrBrokenLogosAreLeftOut) {
  const fs::path junk = write("logo.png", "not an image");
  for (std::string path : {std::string("/dev/zero"), std::string("relative/logo.png"),
                           std::string("//server/share/logo.png"), junk.string(),
                           (dir_ / "missing.png").string(), (dir_ / ".." / "x.png").string()}) {
    ubl::UblInvoiceData data = test::base_invoice();
    data.company.logo_path = path;
    const fs::path pdf = write("nologo.pdf", ubl::render_invoice_pdf(data, {}));
    const std::string list = run("pdfimages -list " + pdf.string());
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 2) << path << "\n" << list;
  }
}

TEST_F(InvoicePdf, StornoNotesAndSwitches) {
  ubl::UblInvoiceData data = test::ubl_fixtures()[4].data;  // notes: STORNO_OF:FACT-0001|...
  data.billing_reference_date = "2026-01-10";
  ubl::InvoiceTemplateOptions options;
  options.show_words = false;
  options.show_vat_detail = false;
  const fs::path pdf = write("storno.pdf", ubl::render_invoice_pdf(data, options));
  const std::string text = run("pdftotext -enc UTF-8 " + pdf.string() + " -");
  // A correcting invoice names the corrected one by number and date.
  EXPECT_TRUE(pdf_contains(text, "Storno factură FACT-0001 din 10.01.2026")) << text;
  EXPECT_FALSE(pdf_contains(text, "Retur marfă")) << text;
  EXPECT_FALSE(pdf_contains(text, "lei")) << text;
  EXPECT_FALSE(pdf_contains(text, "Detaliu TVA")) << text;
  options.show_words = true;
  const fs::path words = write("storno2.pdf", ubl::render_invoice_pdf(data, options));
  const std::string spelled = run("pdftotext -enc UTF-8 " + words.string() + " -");
  // A storno is titled as one and its negative total stays negative, in figures and words.
  for (const char* expected :
       {"FACTURĂ STORNO Nr. FACT-0005", "TOTAL: -151,25 RON",
        "(minus O sută cincizeci și unu de lei și douăzeci și cinci de bani)"}) {
    EXPECT_TRUE(pdf_contains(flat(spelled), expected)) << expected << "\n" << spelled;
  }
}

TEST_F(InvoicePdf, ForeignInvoiceSpellsItsCurrencyAndGivesRateAndVatInLei) {
  const ubl::UblInvoiceData data = test::ubl_fixtures()[1].data;  // 57.68 EUR at 4.5
  const fs::path pdf = write("eur.pdf", ubl::render_invoice_pdf(data, {}));
  const std::string text = run("pdftotext -enc UTF-8 " + pdf.string() + " -");
  for (const char* expected :
       {"Curs de schimb: 1 EUR = 4,5000 RON", "TVA: 10,01 EUR", "TVA în lei: 45,05 RON",
        "TOTAL: 57,68 EUR", "(Cincizeci și șapte de euro și șaizeci și opt de cenți)",
        "47,67 EUR"}) {
    EXPECT_TRUE(pdf_contains(text, expected)) << expected << "\n" << text;
  }
  EXPECT_FALSE(pdf_contains(text, "lei)")) << text;
}

// The words of a page with their boxes, in millimetres from the left edge.
struct Word {
  std::string text;
  double x_min = 0, x_max = 0;
};

std::vector<Word> words_of(const std::string& bbox) {
  std::vector<Word> out;
  std::size_t at = 0;
  while ((at = bbox.find("<word xMin=\"", at)) != std::string::npos) {
    Word w;
    w.x_min = std::stod(bbox.substr(at + 12)) / 72.0 * 25.4;
    const auto max_at = bbox.find("xMax=\"", at);
    w.x_max = std::stod(bbox.substr(max_at + 6)) / 72.0 * 25.4;
    const auto open = bbox.find('>', at) + 1;
    w.text = bbox.substr(open, bbox.find('<', open) - open);
    out.push_back(w);
    at = open;
  }
  return out;
}

TEST_F(InvoicePdf, LongTextsWrapInsideTheirColumnsAndNothingIsCut) {
  ubl::UblInvoiceData data = test::base_invoice();
  std::string name;
  for (int i = 1; name.size() < 150; ++i) name += fmt::format("Articol{:02} ", i);
  name.resize(150);
  data.lines[0].name = name;
  data.lines[1].description = "Montaj la sediul clientului, cu materiale incluse";
  data.company.address =
      "Str. Memorandumului nr. 28, bloc A, scara 2, etaj 3, apartament 14, "
      "cartier Centru, lângă Piața Unirii";
  data.invoice.subtotal_amount = "642791552.37";
  data.invoice.vat_amount = "134986225.40";
  data.invoice.total_amount = "777777777.77";
  data.lines[0].subtotal_amount = "1400";
  data.lines[1].subtotal_amount = "1028.5";
  const fs::path pdf = write("long.pdf", ubl::render_invoice_pdf(data, {}));
  const std::string text = run("pdftotext -enc UTF-8 " + pdf.string() + " -");
  for (int i = 1; i <= 15; ++i) {
    const std::string word = fmt::format("Articol{:02}", i);
    EXPECT_TRUE(pdf_contains(text, word)) << word << "\n" << text;
  }
  EXPECT_FALSE(pdf_contains(text, "…")) << text;
  for (const char* expected :
       {"Montaj la sediul clientului,", "cu materiale incluse", "1.400,00 RON", "1.028,50 RON",
        "TOTAL: 777.777.777,77 RON", "Șapte sute șaptezeci și șapte de milioane"}) {
    EXPECT_TRUE(pdf_contains(flat(text), expected)) << expected << "\n" << text;
  }
  const std::vector<Word> words = words_of(run("pdftotext -bbox " + pdf.string() + " -"));
  ASSERT_FALSE(words.empty());
  for (const Word& w : words) {
    // Nothing runs past the right margin, the spelled total included.
    EXPECT_LE(w.x_max, 196.0) << w.text;
    // The supplier's address keeps to its column, clear of the buyer's at 110 mm.
    if (w.x_min < 100 && (w.text == "Piața" || w.text == "Unirii" || w.text == "Centru,")) {
      EXPECT_LT(w.x_max, 109.0) << w.text;
    }
  }
}

TEST(TruncateWithEllipsis, CountsCharacters) {
  EXPECT_EQ(ubl::truncate_with_ellipsis(std::string(28, 'a'), 28), std::string(28, 'a'));
  EXPECT_EQ(ubl::truncate_with_ellipsis(std::string(29, 'a'), 28), std::string(27, 'a') + "…");
  EXPECT_EQ(ubl::truncate_with_ellipsis("ășțîâășțîâ", 5), "ășțî…");
}

}  // namespace
}  // namespace tovanel
