// The audit file (D406): periods and value elements by table, a month of a small company
// written by hand (its quarter, the empty month and the year too) checked against the
// authority's schema, the mended faults, and the official export with its filing.

#include "domain/declarations/saft/saft.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "app/startup.hpp"
#include "commands/declarations/preview_pages.hpp"
#include "core/paths.hpp"
#include "db/declarations/saft_rows.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "declarations/support/declaration_schema.hpp"
#include "domain/declarations/duk.hpp"
#include "domain/declarations/saft/parts.hpp"
#include "domain/declarations/saft/sections.hpp"
#include "domain/declarations/saft/writer.hpp"
#include "error/app_error.hpp"
#include "support/command_fixture.hpp"
#include "support/fake_kit.hpp"
#include "util/saft_codes.hpp"
#include "util/xml.hpp"

namespace tovanel::testing {
namespace {

namespace fs = std::filesystem;
using domain::SaftKind;
using util::Decimal;

Decimal saft_dec(const char* text) { return *Decimal::parse(text); }

// The text of the first <name> element after `from`, or "<none>".
std::string value_of(const std::string& xml, const std::string& name, std::size_t from = 0) {
  const std::string open = "<" + name + ">";
  const auto at = xml.find(open, from);
  if (at == std::string::npos) return "<none>";
  const auto end = xml.find("</" + name + ">", at);
  return xml.substr(at + open.size(), end - at - open.size());
}

// The section from <name> to its end tag.
std::string section(const std::string& xml, const std::string& name) {
  const auto at = xml.find("<" + name + ">");
  if (at == std::string::npos) return {};
  const std::string close = "</" + name + ">";
  return xml.substr(at, xml.find(close, at) + close.size() - at);
}

int count(const std::string& xml, const std::string& needle) {
  int n = 0;
  for (auto at = xml.find(needle); at != std::string::npos; at = xml.find(needle, at + 1)) ++n;
  return n;
}

TEST(SaftPeriod, BoundsByTable) {
  struct Case {
    std::int64_t year;
    std::optional<std::int64_t> month, quarter;
    const char *first, *last;
    SaftKind kind;
  };
  const Case cases[] = {
      {2025, std::nullopt, 2, "2025-04-01", "2025-06-30", SaftKind::Quarter},
      {2025, std::nullopt, 4, "2025-10-01", "2025-12-31", SaftKind::Quarter},
      {2025, 7, 1, "2025-01-01", "2025-03-31", SaftKind::Quarter},
      {2024, 2, std::nullopt, "2024-02-01", "2024-02-29", SaftKind::Month},
      {2100, 2, std::nullopt, "2100-02-01", "2100-02-28", SaftKind::Month},
      {2000, 2, std::nullopt, "2000-02-01", "2000-02-29", SaftKind::Month},
      {2025, 4, std::nullopt, "2025-04-01", "2025-04-30", SaftKind::Month},
      {2025, std::nullopt, std::nullopt, "2025-01-01", "2025-12-31", SaftKind::Year},
  };
  for (const auto& c : cases) {
    const auto p = domain::saft_period_bounds(c.year, c.month, c.quarter);
    EXPECT_EQ(p.first, c.first);
    EXPECT_EQ(p.last, c.last);
    EXPECT_EQ(p.kind, c.kind);
  }
  EXPECT_EQ(domain::saft_period_months({"2025-04-01", "2025-06-30", SaftKind::Quarter}),
            (std::vector<std::string>{"2025-04", "2025-05", "2025-06"}));
  struct Bad {
    std::int64_t year;
    std::optional<std::int64_t> month, quarter;
    const char* message;
  };
  const Bad refused[] = {
      {2025, 13, std::nullopt, "Luna D406 trebuie să fie 1-12."},
      {2025, 0, std::nullopt, "Luna D406 trebuie să fie 1-12."},
      {2025, std::nullopt, 0, "Trimestrul D406 trebuie să fie 1-4."},
      {2025, std::nullopt, 5, "Trimestrul D406 trebuie să fie 1-4."},
      {1969, 5, std::nullopt, "Anul D406 trebuie să fie între 1970 și 2100."},
      {2101, std::nullopt, std::nullopt, "Anul D406 trebuie să fie între 1970 și 2100."},
  };
  for (const auto& c : refused) {
    try {
      domain::saft_period_bounds(c.year, c.month, c.quarter);
      ADD_FAILURE() << c.year;
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
      EXPECT_EQ(e.text(), c.message);
    }
  }
  EXPECT_EQ(domain::saft_header_comment(SaftKind::Month), "L");
  EXPECT_EQ(domain::saft_header_comment(SaftKind::Quarter), "T");
  EXPECT_EQ(domain::saft_header_comment(SaftKind::Year), "A");
}

TEST(SaftValues, AmountsRoundHalfAwayFromZeroAndForeignNeedsARate) {
  const std::pair<const char*, const char*> texts[] = {
      {"2.345", "2.35"},     {"-2.345", "-2.35"}, {"2.349", "2.35"}, {"-0.004", "0.00"},
      {"1234.5", "1234.50"}, {"7", "7.00"},       {"0.129", "0.13"},
  };
  for (const auto& [in, out] : texts) EXPECT_EQ(domain::money_text(saft_dec(in)), out) << in;
  EXPECT_EQ(domain::fixed_text(saft_dec("1.2345675"), 6), "1.234568");
  const auto rate = std::optional<Decimal>(saft_dec("4.9765"));
  EXPECT_EQ(domain::lei_of(saft_dec("119"), "EUR", rate, "F1").to_string(), "592.20");
  EXPECT_EQ(domain::lei_of(saft_dec("100.123"), "ron", rate, "F1").to_string(), "100.123");
  try {
    domain::lei_of(saft_dec("100"), "RONX", std::nullopt, "factura FA-0009");
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("factura FA-0009"), std::string::npos) << e.what();
  }
  std::string out;
  domain::SaftWriter w([&](std::string_view b) { out += b; });
  w.start("A");
  w.text("Name", std::string("Alfa & Fiii\x0B") + "\xEF\xBF\xBE SRL");
  w.empty("E");
  w.tax_information("300", "310309", saft_dec("9"), saft_dec("100.5"), saft_dec("9.045"));
  w.end("A");
  w.finish();
  EXPECT_EQ(out,
            "\n<A>\n  <Name>Alfa &amp; Fiii SRL</Name>\n  <E>\n  </E>\n  <TaxInformation>\n"
            "    <TaxType>300</TaxType>\n    <TaxCode>310309</TaxCode>\n"
            "    <TaxPercentage>9.00</TaxPercentage>\n    <TaxBase>100.50</TaxBase>\n"
            "    <TaxAmount>\n      <Amount>9.05</Amount>\n      <CurrencyCode>RON</CurrencyCode>\n"
            "      <CurrencyAmount>9.05</CurrencyAmount>\n    </TaxAmount>\n"
            "  </TaxInformation>\n</A>\n");
  // An element larger than the writer's buffer goes out whole and in order, escaped or not.
  for (const std::string& big : {std::string(200'000, 'x'), std::string(70'000, '&')}) {
    std::string bytes;
    std::size_t flushes = 0;
    domain::SaftWriter b([&](std::string_view chunk) {
      bytes += chunk;
      ++flushes;
    });
    b.text("A", "a");
    b.text("Big", big);
    b.text("Z", "z");
    b.finish();
    const std::string body = big[0] == '&' ? util::xml_escape(big) : big;
    EXPECT_EQ(bytes, "\n<A>a</A>\n<Big>" + body + "</Big>\n<Z>z</Z>\n");
    EXPECT_EQ(flushes, 2u);
  }
  // Letters past ASCII are kept as they are and count as one character each against the
  // limit; what XML forbids or no UTF-8 reads goes.
  const struct {
    std::string value;
    std::size_t max_chars;
    std::string written;
  } cleaned[] = {
      {"Încasare ăîșțâ", 256, "Încasare ăîșțâ"},
      {"ăîșțâ", 5, "ăîșțâ"},
      {"Încasare", 3, "Înc"},
      {"ș\xEF\xBF\xBFț", 256, "șț"},
      {std::string("a\xC3") + "b", 256, "ab"},
      {"ă<b", 256, "ă&lt;b"},
  };
  for (const auto& t : cleaned) {
    std::string bytes;
    domain::SaftWriter one([&](std::string_view b) { bytes += b; });
    one.text("T", t.value, t.max_chars);
    one.finish();
    EXPECT_EQ(bytes, "\n<T>" + t.written + "</T>\n") << t.value;
  }
}

// `path` opened with `flags`, past the cache when `direct` and the file system allows it: one
// without direct writes (tmpfs) is written through the cache.
int open_audit_file(const fs::path& path, int flags, bool direct) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC | (direct ? O_DIRECT : 0), 0600);
  if (fd >= 0 || !direct) return fd;
  return ::open(path.c_str(), flags | O_CLOEXEC, 0600);
}

// The file's bytes land in order whatever the pieces' sizes: across the direct blocks, at a
// block's exact end, after bytes written past the writer (a section's own file), and in the
// tail; and the same through the cache alone.
TEST(SaftFileOut, TheFileHoldsEveryByteInOrder) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "through the cache");
    TempDir dir;
    const fs::path path = dir.path() / "d406.xml";
    const int fd = open_audit_file(path, O_WRONLY | O_CREAT | O_TRUNC, direct);
    ASSERT_GE(fd, 0);
    std::string expected;
    std::size_t at = 0;
    const auto bytes = [&](std::size_t n) {
      std::string b(n, '\0');
      for (char& c : b) c = static_cast<char>('a' + at++ % 23);
      expected += b;
      return b;
    };
    {
      domain::SaftFileOut out(fd, direct,
                              [](int err) { throw std::runtime_error(std::strerror(err)); });
      // Past 32 MB the disk's threads may also sync what they wrote, while no block waits.
      for (const std::size_t n : {std::size_t{1}, std::size_t{4095}, 4 * kMiB - 4096, 4 * kMiB,
                                  3 * kMiB + 7, 36 * kMiB + 11})
        out.put(bytes(n));
      out.end_direct();
      const std::string past = bytes(kMiB + 5);
      ASSERT_EQ(::write(fd, past.data(), past.size()), static_cast<ssize_t>(past.size()));
      out.moved(past.size());
      out.put(bytes(5 * kMiB + 3));
      out.end_direct();
    }
    ASSERT_EQ(::close(fd), 0);
    std::string written(fs::file_size(path), '\0');
    std::ifstream(path, std::ios::binary)
        .read(written.data(), static_cast<std::streamsize>(written.size()));
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);
  }
}

// A write the disk refuses is thrown on the file's thread, by the call that meets it or at
// the file's end, whether the blocks went to the disk's thread or through the cache.
TEST(SaftFileOut, ARefusedWriteIsThrown) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  for (const bool direct : {true, false}) {
    SCOPED_TRACE(direct ? "direct" : "through the cache");
    TempDir dir;
    const fs::path path = dir.path() / "d406.xml";
    std::ofstream(path).put('x');
    // Read only: every write is refused.
    const int fd = open_audit_file(path, O_RDONLY, direct);
    ASSERT_GE(fd, 0);
    const std::string bytes(3 * kMiB, 'x');
    EXPECT_THROW(
        {
          domain::SaftFileOut out(fd, direct,
                                  [](int err) { throw std::runtime_error(std::strerror(err)); });
          for (int k = 0; k < 8; ++k) out.put(bytes);
          out.end_direct();
        },
        std::runtime_error);
    ASSERT_EQ(::close(fd), 0);
    EXPECT_EQ(fs::file_size(path), 1u);
  }
}

TEST(SaftCodes, PartnerIdsAndTaxCodesByTable) {
  const std::tuple<const char*, const char*, const char*> ids[] = {
      {"x", "RO12345678", "0012345678"},
      {"x", "12345678", "0012345678"},
      {"x", " ro 123 ", "00123"},
      {"x", "RO-123", "04123"},
      {"x", "123 456", "04123456"},
      {"x", "DE123456789", "04DE123456789"},
      {"x", "FR 12 345", "04FR12345"},
      {"0b9c1f2e-7a4d-4e1b-9c3a-5f6e7d8c9b0a", "RO", "040b9c1f2e7a4d4e1b9c3a5f6e7d8c9b0a"},
      {"", "", "0"},
      {"id-1", "---", "04id1"},
      {"", "1234567890123456789012345678901234567890",
       "001234567890123456789012345678901234567890"},
      {"", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ",
       "04ABCDEFGHIJABCDEFGHIJABCDEFGHIJABC"},
  };
  for (const auto& [fallback, code, want] : ids)
    EXPECT_EQ(util::format_saft_partner_id(fallback, code), want) << code;
  const std::tuple<const char*, const char*, bool, const char*> codes[] = {
      {"S", "19", false, "310309"},    {"S", "21", false, "310344"},
      {"S", "11", false, "310351"},    {"S", "0", false, "310324"},
      {"S", "19.5", false, "310344"},  {"AE", "19", false, "310312"},
      {"S", "19.00", false, "310309"}, {"X", "11", false, "310344"},
      {"K", "0", false, "310301"},     {"S", "19", true, "301101"},
      {"S", "0", true, "308302"},      {"K", "19", true, "300201"},
      {"AE", "19", true, "300901"},    {"X", "11", true, "301104"},
      {"s", "19", false, "310309"},
  };
  for (const auto& [category, rate, purchase, want] : codes)
    EXPECT_EQ(util::map_saft_tax_code(category, saft_dec(rate), purchase), want)
        << category << " " << rate << " " << purchase;
}

// March 2026 of a small company: a sale in lei and a partial storno of it, an intra-EU sale
// in EUR, a draft that is not reported, a purchase, and the sale's payment on the last day
// of the month with a time of day.
class SaftMonth : public CommandFixture {
 protected:
  SaftMonth() {
    login_as("u1", "ana", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county, postal_code, phone, "
        "contact_person, email, iban, vat_payer) VALUES ('c1', ' RO14399840 ', 'Alfa & Fiii SRL', "
        "'Str. A 1', 'Cluj-Napoca', 'cj', '400001', ' 0264 123 456 ', ' Ana Pop ', "
        "'office@alfa.ro', 'RO49AAAA1B31007593840000', 1);"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, county, "
        "country) VALUES "
        "('k1', 'c1', 'CUSTOMER', 'RO12345678', 'Client Unu SRL', 'Cluj-Napoca', 'CJ', 'RO'),"
        "('k2', 'c1', 'CUSTOMER', 'DE811128135', 'Kunde GmbH', 'Berlin', 'BE', 'DE'),"
        "('f1', 'c1', 'SUPPLIER', 'RO23456789', 'Furnizor SRL', '', '', 'RO');"
        "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, "
        "account_class, active) VALUES ('a1', 'c1', '4111', 'Clienți', 4, 1),"
        "('a2', 'c1', '704', 'Venituri din servicii', 7, 1),"
        "('a3', 'c1', '6xx', 'Cont fără rulaj', 6, 1);");
    invoice("i1", 1, "2026-03-05", "STORNED", "k1", "RON", "NULL", "1000.00", "210.00", "1210.00");
    line("i1", 1, "S", "21", "1000.00", "210.00", "1210.00", "service");
    invoice("i2", 2, "2026-03-10", "VALIDATED", "k2", "EUR", "4.9765", "100.00", "0.00", "100.00");
    line("i2", 1, "K", "0", "100.00", "0.00", "100.00", "goods");
    invoice("i3", 3, "2026-03-20", "VALIDATED", "k1", "RON", "NULL", "-200.00", "-42.00",
            "-242.00");
    db.exec("UPDATE invoices SET storno_of_invoice_id = 'i1' WHERE id = 'i3'");
    line("i3", 1, "S", "21", "-200.00", "-42.00", "-242.00", "service");
    invoice("i4", 4, "2026-03-12", "DRAFT", "k1", "RON", "NULL", "500.00", "105.00", "605.00");
    line("i4", 1, "S", "21", "500.00", "105.00", "605.00", "goods");
    db.exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
        "issue_date, xml_path, status) VALUES ('r1', 'c1', 'dl-r1', 'RO23456789', "
        "'Furnizor SRL', 'FF', '77', '363.00', '300.00', '63.00', 'RON', '2026-03-15', '/x', "
        "'NEW');"
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('v1', 'r1', '21', 'S', '300.00', "
        "'63.00');"
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
        "VALUES ('p1', 'i1', 'c1', '968.00', '2026-03-31T16:30:00', 'transfer', 'OP 12');");
  }

  void invoice(const std::string& id, int number, const std::string& date,
               const std::string& status, const std::string& contact, const std::string& currency,
               const std::string& rate, const std::string& net, const std::string& vat,
               const std::string& total) {
    db.exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES ('" +
        id + "', 'c1', '" + contact + "', 'FA', " + std::to_string(number) + ", 'FA" +
        std::to_string(number) + "', '" + date + "', '" + date + "', '" + currency + "', " + rate +
        ", '" + net + "', '" + vat + "', '" + total + "', '" + status + "')");
  }

  void line(const std::string& invoice, int position, const std::string& category,
            const std::string& rate, const std::string& net, const std::string& vat,
            const std::string& total, const std::string& kind) {
    db.exec(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, "
        "unit, unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES ('" +
        invoice + "-" + std::to_string(position) + "', '" + invoice + "', " +
        std::to_string(position) + ", 'Serviciu', '', '1', 'buc', '" + net + "', '" + rate +
        "', '" + category + "', '" + net + "', '" + vat + "', '" + total + "', '" + kind + "')");
  }

  util::Json params(std::optional<int> month, std::optional<int> quarter, int year = 2026,
                    const std::string& dest = "") {
    util::Json p = {{"companyId", "c1"}, {"year", year}, {"destPath", dest}};
    p["month"] = month ? util::Json(*month) : util::Json(nullptr);
    p["quarter"] = quarter ? util::Json(*quarter) : util::Json(nullptr);
    return p;
  }

  std::string preview(std::optional<int> month, std::optional<int> quarter, int year = 2026) {
    const util::Json answer =
        call("preview_saft_official_xml", {{"params", params(month, quarter, year)}});
    return answer.is_string() ? answer.get<std::string>() : std::string();
  }
};

TEST_F(SaftMonth, TheMonthEqualsItsBooksAndPassesTheSchema) {
  const std::string xml = preview(3, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(xml), "") << xml;
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AuditFile xmlns=\"mfp:anaf:"
                      "dgti:d406:declaratie:v1\">",
                      0),
            0u);
  EXPECT_EQ(xml.substr(xml.size() - 13), "</AuditFile>\n");
  EXPECT_EQ(value_of(xml, "HeaderComment"), "L");
  EXPECT_EQ(value_of(xml, "RegistrationNumber"), "14399840");
  EXPECT_EQ(value_of(xml, "Name"), "Alfa &amp; Fiii SRL");
  EXPECT_EQ(value_of(xml, "Region"), "RO-CJ");
  EXPECT_EQ(value_of(xml, "Telephone"), "0264 123 456");
  EXPECT_EQ(value_of(xml, "FirstName"), "NotUsed");
  EXPECT_EQ(value_of(xml, "LastName"), "Ana Pop");
  EXPECT_EQ(value_of(xml, "Email"), "office@alfa.ro");

  // The ledger: one Transaction per note (three sales, the purchase, the payment).
  const std::string gl = section(xml, "GeneralLedgerEntries");
  EXPECT_EQ(value_of(gl, "NumberOfEntries"), "5");
  EXPECT_EQ(count(gl, "<Transaction>"), 5);
  EXPECT_EQ(value_of(gl, "TotalDebit"), value_of(gl, "TotalCredit"));
  // The storno is posted on the opposite sides: 1210 + 497.65 + 242 + 363 + 968.
  EXPECT_EQ(value_of(gl, "TotalDebit"), "3280.65");
  // Journals in id order, each described.
  const auto banca = gl.find("<JournalID>BANCA</JournalID>");
  const auto cumparari = gl.find("<JournalID>CUMPARARI</JournalID>");
  const auto vanzari = gl.find("<JournalID>VANZARI</JournalID>");
  EXPECT_LT(banca, cumparari);
  EXPECT_LT(cumparari, vanzari);
  EXPECT_NE(vanzari, std::string::npos);
  EXPECT_EQ(value_of(gl, "Description", vanzari), "Jurnal vanzari");

  // Partners: balances at the month's end as the ledger holds them.
  const std::string customers = section(xml, "Customers");
  const auto k1 = customers.find("<CustomerID>0012345678</CustomerID>");
  ASSERT_NE(k1, std::string::npos) << customers;
  EXPECT_EQ(value_of(customers, "OpeningDebitBalance", k1), "0.00");
  EXPECT_EQ(value_of(customers, "ClosingDebitBalance", k1), "0.00");  // 1210 - 242 - 968
  const auto k2 = customers.find("<CustomerID>04DE811128135</CustomerID>");
  ASSERT_NE(k2, std::string::npos);
  EXPECT_EQ(value_of(customers, "ClosingDebitBalance", k2), "497.65");
  const std::string suppliers = section(xml, "Suppliers");
  EXPECT_EQ(count(suppliers, "<Supplier>"), 1);  // the contact and the issuer are one
  EXPECT_EQ(value_of(suppliers, "ClosingCreditBalance"), "363.00");
  const std::string accounts = section(xml, "GeneralLedgerAccounts");
  const auto unused = accounts.find("<AccountID>6xx</AccountID>");
  EXPECT_EQ(value_of(accounts, "OpeningDebitBalance", unused), "0.00");
  EXPECT_EQ(value_of(accounts, "AccountType", accounts.find("<AccountID>704</AccountID>")),
            "Pasiv");
  EXPECT_EQ(value_of(accounts, "ClosingCreditBalance", accounts.find("<AccountID>704</AccountID>")),
            "800.00");

  // Source documents: the draft is left out, the EUR sale is in lei.
  const std::string sales = section(xml, "SalesInvoices");
  EXPECT_EQ(value_of(sales, "NumberOfEntries"), "3");
  EXPECT_EQ(value_of(sales, "TotalDebit"), "1465.65");
  EXPECT_EQ(value_of(sales, "TotalCredit"), "1297.65");
  EXPECT_EQ(sales.find("FA-0004"), std::string::npos);
  EXPECT_EQ(value_of(sales, "InvoiceType", sales.find("FA-0003")), "381");
  EXPECT_EQ(value_of(sales, "InvoiceType", sales.find("FA-0001")), "380");
  EXPECT_EQ(value_of(sales, "NetTotal", sales.find("FA-0002")), "497.65");
  EXPECT_EQ(value_of(sales, "AccountID", sales.find("<InvoiceLine>")), "704");
  const std::string purchases = section(xml, "PurchaseInvoices");
  EXPECT_EQ(value_of(purchases, "InvoiceNo"), "FF-77");
  EXPECT_EQ(value_of(purchases, "TotalCredit"), "363.00");
  EXPECT_EQ(value_of(purchases, "TaxCode"), "301104");
  // The payment at 16:30 on the last day belongs to the month.
  const std::string payments = section(xml, "Payments");
  EXPECT_EQ(value_of(payments, "NumberOfEntries"), "1");
  EXPECT_EQ(value_of(payments, "TotalDebit"), "968.00");
  EXPECT_EQ(value_of(payments, "TransactionDate"), "2026-03-31");
  EXPECT_EQ(value_of(payments, "Description"), "Plată 03 OP 12");
  EXPECT_EQ(value_of(section(xml, "TaxTable"), "TaxCode"), "310301");
}

// Received documents as the file states them: an ID stored whole beside its series is not
// written twice; a credit note (stored negative) is a 381; a supplier's country is its
// contact's, else its code's prefix, and Romania only for a Romanian one.
TEST_F(SaftMonth, PurchaseInvoicesKeepTheirNumberTypeAndSuppliersCountry) {
  db.exec(
      "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city, country) "
      "VALUES ('f2', 'c1', 'SUPPLIER', '15300077', 'Wien Handel', 'Wien', 'AT');"
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
      "issue_date, xml_path, status) VALUES "
      "('r2', 'c1', 'dl-r2', 'RO23456789', 'Furnizor SRL', 'FMB', 'FMB-2026-0311', '121.00', "
      "'100.00', '21.00', 'RON', '2026-03-16', '/x', 'NEW'),"
      "('r3', 'c1', 'dl-r3', 'DE129273398', 'Lieferant GmbH', 'GS', 'GS-55', '-50.00', "
      "'-50.00', '0.00', 'RON', '2026-03-17', '/x', 'NEW'),"
      "('r4', 'c1', 'dl-r4', '15300077', 'Wien Handel', NULL, '8', '70.00', '70.00', '0.00', "
      "'RON', '2026-03-18', '/x', 'NEW');"
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
      "base_amount, vat_amount) VALUES ('v2', 'r2', '21', 'S', '100.00', '21.00'),"
      "('v3', 'r3', '0', 'O', '-50.00', '0.00'), ('v4', 'r4', '0', 'O', '70.00', '0.00')");
  const std::string xml = preview(3, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(xml), "") << xml;
  const std::string purchases = section(xml, "PurchaseInvoices");
  const struct {
    const char* number;
    const char* type;
    const char* country;
  } expected[] = {{"FF-77", "380", "RO"},
                  {"FMB-2026-0311", "380", "RO"},
                  {"GS-55", "381", "DE"},
                  {"8", "380", "AT"}};
  for (const auto& e : expected) {
    const auto at = purchases.find(std::string("<InvoiceNo>") + e.number + "</InvoiceNo>");
    ASSERT_NE(at, std::string::npos) << e.number << "\n" << purchases;
    EXPECT_EQ(value_of(purchases, "InvoiceType", at), e.type) << e.number;
    EXPECT_EQ(value_of(purchases, "Country", at), e.country) << e.number;
  }
  EXPECT_EQ(purchases.find("FMB-FMB"), std::string::npos);
  EXPECT_EQ(value_of(purchases, "TotalCredit"), "504.00");  // 363 + 121 - 50 + 70
}

// A service coded AE to the German customer is supplied in Germany: its invoice line and its
// note carry the intra-community code, as a K line would, and the file still validates.
TEST_F(SaftMonth, AServiceCodedAeToAnotherStatesBusinessCarriesTheKCode) {
  invoice("i5", 5, "2026-03-21", "VALIDATED", "k2", "RON", "NULL", "300.00", "0.00", "300.00");
  line("i5", 1, "AE", "0", "300.00", "0.00", "300.00", "service");
  const std::string xml = preview(3, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(xml), "") << xml;
  const std::string sales = section(xml, "SalesInvoices");
  EXPECT_EQ(value_of(sales, "TaxCode", sales.find("FA-0005")), "310301") << sales;
  const std::string gl = section(xml, "GeneralLedgerEntries");
  EXPECT_EQ(gl.find("310312"), std::string::npos);
}

// The codes of every TaxInformation outside the tax table, the ledger's placeholder
// "000000" left out, and the codes the table lists.
std::set<std::string> used_tax_codes(const std::string& xml) {
  std::set<std::string> used;
  const std::string table = section(xml, "TaxTable");
  const auto table_at = xml.find("<TaxTable>");
  const auto table_end = table_at + table.size();
  for (auto at = xml.find("<TaxCode>"); at != std::string::npos;
       at = xml.find("<TaxCode>", at + 1)) {
    if (at > table_at && at < table_end) continue;
    const std::string code = value_of(xml, "TaxCode", at);
    if (code != "000000") used.insert(code);
  }
  return used;
}

std::set<std::string> listed_tax_codes(const std::string& xml) {
  std::set<std::string> listed;
  const std::string table = section(xml, "TaxTable");
  for (auto at = table.find("<TaxCode>"); at != std::string::npos;
       at = table.find("<TaxCode>", at + 1))
    listed.insert(value_of(table, "TaxCode", at));
  return listed;
}

// The EUR sale, a receipt in lei and one in EUR, a payment to the supplier, and a partner
// abroad: what the authority reads is the currency each document is in, each payment once
// with its own partner, and a tax table of exactly the codes the file uses.
// A quarter's notes are made once: a second file of it generates nothing while no document
// changed, nor after its months were locked by a filing and unlocked again, and a changed
// document has its note made again.
TEST_F(SaftMonth, AQuarterIsGeneratedAgainOnlyOnceADocumentChanged) {
  const auto lei_of_i2 = [&] {
    return db.scalar(
        "SELECT e.debit_bani FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
        "WHERE j.source_id = 'i2' AND e.account_code = '4111'");
  };
  preview(std::nullopt, 1);
  EXPECT_EQ(lei_of_i2(), 49765);
  // Written behind the generator's back: any run over March would put the note's text back.
  db.exec("UPDATE gl_journal SET description = 'neatins' WHERE source_id = 'i2'");
  EXPECT_NE(preview(std::nullopt, 1).find("neatins"), std::string::npos);
  EXPECT_NE(preview(3, std::nullopt).find("neatins"), std::string::npos);
  for (const char* month : {"2026-01", "2026-02", "2026-03"})
    db::insert_period_lock(*db.pool, "c1", month, "DECLARATION", std::nullopt, std::nullopt);
  for (const char* month : {"2026-01", "2026-02", "2026-03"})
    db::delete_period_lock(*db.pool, "c1", month);
  EXPECT_NE(preview(std::nullopt, 1).find("neatins"), std::string::npos);

  db.exec("UPDATE invoices SET exchange_rate = 5.0000 WHERE id = 'i2'");
  const std::string xml = preview(std::nullopt, 1);
  EXPECT_EQ(xml.find("neatins"), std::string::npos);
  EXPECT_EQ(lei_of_i2(), 50000);

  // Generating the month on its own leaves it current as well.
  db.exec("UPDATE contacts SET city = 'Dej' WHERE id = 'k1'");
  call("generate_gl_entries",
       {{"companyId", "c1"}, {"periodFrom", "2026-03-01"}, {"periodTo", "2026-03-31"}});
  db.exec("UPDATE gl_journal SET description = 'neatins' WHERE source_id = 'i2'");
  EXPECT_NE(preview(std::nullopt, 1).find("neatins"), std::string::npos);
}

// The partners' balances of a period as its lines give them, summed here from every line.
db::SaftPartnerBalances balances_of_lines(MigratedDb& db, const std::string& first,
                                          const std::string& last) {
  db::SaftPartnerBalances out;
  auto conn = db.pool->acquire();
  auto st = conn->prepare(
      "SELECT substr(j.transaction_date, 1, 10), COALESCE(e.customer_id, ''), "
      "COALESCE(e.supplier_id, ''), e.debit, e.credit FROM gl_entry e "
      "JOIN gl_journal j ON j.id = e.journal_pk WHERE j.company_id = 'c1'");
  while (st.step()) {
    const std::string date = st.text(0);
    if (date > last) continue;
    const Decimal net = saft_dec(st.text(3).c_str()) - saft_dec(st.text(4).c_str());
    for (auto [side, column] : {std::pair{&out.customers, 1}, std::pair{&out.suppliers, 2}}) {
      if (st.text(column).empty()) continue;
      auto& b = (*side)[st.text(column)];
      if (date < first) b.opening += net;
      b.closing += net;
    }
  }
  return out;
}

void expect_same_balances(const db::SaftPartnerBalances& kept,
                          const db::SaftPartnerBalances& lines) {
  for (auto [a, b] : {std::pair{&kept.customers, &lines.customers},
                      std::pair{&kept.suppliers, &lines.suppliers}}) {
    EXPECT_EQ(a->size(), b->size());
    for (const auto& [id, balance] : *b) {
      SCOPED_TRACE(id);
      ASSERT_EQ(a->count(id), 1u);
      EXPECT_EQ(a->at(id).opening, balance.opening);
      EXPECT_EQ(a->at(id).closing, balance.closing);
    }
  }
}

// The partners' balances the file states are those of the ledger's lines, to the ban, after
// the quarter is generated, a note is posted by hand and another is deleted, and for a
// line whose amount has more decimals than bani.
TEST_F(SaftMonth, PartnerBalancesAreThoseOfTheLines) {
  preview(std::nullopt, 1);
  db::post_gl_note(*db.pool,
                   {"c1", "NC", "MANUAL", "MANUAL", "m1", "2026-02-27", "Compensare", "RO12345678"},
                   {{"4111", saft_dec("150.10"), 0}, {"401", 0, saft_dec("150.10")}});
  db::post_gl_note(*db.pool,
                   {"c1", "NC", "MANUAL", "MANUAL", "m2", "2026-03-02", "Avans", "RO23456789"},
                   {{"409", saft_dec("40.00"), 0}, {"5121", 0, saft_dec("40.00")}});
  db::post_gl_note(*db.pool,
                   {"c1", "NC", "MANUAL", "MANUAL", "m3", "2026-03-03", "Greșit", "RO12345678"},
                   {{"4111", saft_dec("9.99"), 0}, {"707", 0, saft_dec("9.99")}});
  EXPECT_TRUE(db::delete_gl_note(*db.pool, "c1", "MANUAL", "m3"));
  const std::pair<std::string, std::string> periods[] = {
      {"2026-03-01", "2026-03-31"}, {"2026-01-01", "2026-03-31"}, {"2026-02-01", "2026-02-28"}};
  const auto expect_periods = [&] {
    auto conn = db.pool->acquire();
    for (const auto& [first, last] : periods) {
      SCOPED_TRACE(first);
      expect_same_balances(db::saft_partner_balances(*conn, "c1", first, last),
                           balances_of_lines(db, first, last));
    }
  };
  expect_periods();
  {
    auto conn = db.pool->acquire();
    const auto march = db::saft_partner_balances(*conn, "c1", "2026-03-01", "2026-03-31");
    EXPECT_EQ(march.customers.at("0012345678").opening, saft_dec("150.10"));
    EXPECT_EQ(march.suppliers.at("0023456789").closing, saft_dec("-323.00"));  // 40 - 363
  }
  // They are read from the partners' month totals, not from the lines.
  db.exec(
      "UPDATE gl_partner_month_totals SET debit_bani = debit_bani + 1 "
      "WHERE customer_id = '0012345678' AND month = '2026-02'");
  {
    auto conn = db.pool->acquire();
    EXPECT_EQ(db::saft_partner_balances(*conn, "c1", "2026-03-01", "2026-03-31")
                  .customers.at("0012345678")
                  .opening,
              saft_dec("150.11"));
  }
  db.exec(
      "UPDATE gl_partner_month_totals SET debit_bani = debit_bani - 1 "
      "WHERE customer_id = '0012345678' AND month = '2026-02'");
  // Month totals whose sum leaves the integers are summed from the lines too.
  db.exec(
      "UPDATE gl_partner_month_totals SET debit_bani = debit_bani + 9223372036854000000 "
      "WHERE customer_id = '0012345678' AND month IN ('2026-02', '2026-03')");
  {
    auto conn = db.pool->acquire();
    expect_same_balances(db::saft_partner_balances(*conn, "c1", "2026-03-01", "2026-03-31"),
                         balances_of_lines(db, "2026-03-01", "2026-03-31"));
  }
  db.exec(
      "UPDATE gl_partner_month_totals SET debit_bani = debit_bani - 9223372036854000000 "
      "WHERE customer_id = '0012345678' AND month IN ('2026-02', '2026-03')");
  // A line with more decimals than bani is summed from the lines.
  db.exec(
      "UPDATE gl_entry SET debit = '150.105' WHERE account_code = '4111' AND journal_pk = "
      "(SELECT id FROM gl_journal WHERE source_id = 'm1')");
  expect_periods();
}

TEST_F(SaftMonth, ForeignAmountsPaymentsBothWaysAndTheTaxTableOfUsedCodes) {
  db.exec(
      "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference, "
      "exchange_rate) VALUES ('p2', 'i2', 'c1', '50.00', '2026-03-28', 'transfer', 'SEPA 1', "
      "5.0);"
      "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
      "paid_at, method, reference) VALUES ('rp1', 'r1', 'c1', '363.00', '2026-03-25', "
      "'transfer', 'OP 7')");
  const std::string xml = preview(3, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(xml), "") << xml;

  // The EUR sale's line: 100 EUR at 4.9765 is 497.65 lei.
  const std::string sales = section(xml, "SalesInvoices");
  const std::string eur = sales.substr(sales.find("FA-0002"));
  const std::string amount = section(eur, "InvoiceLineAmount");
  EXPECT_EQ(value_of(amount, "Amount"), "497.65");
  EXPECT_EQ(value_of(amount, "CurrencyCode"), "EUR");
  EXPECT_EQ(value_of(amount, "CurrencyAmount"), "100.00");
  EXPECT_EQ(value_of(amount, "ExchangeRate"), "4.9765");
  // A lei sale stays in lei.
  const std::string lei = section(sales.substr(sales.find("FA-0001")), "InvoiceLineAmount");
  EXPECT_EQ(value_of(lei, "CurrencyCode"), "RON");
  EXPECT_EQ(value_of(lei, "CurrencyAmount"), "1000.00");

  const std::string payments = section(xml, "Payments");
  EXPECT_EQ(value_of(payments, "NumberOfEntries"), "3");
  EXPECT_EQ(value_of(payments, "TotalDebit"), "1581.00");  // 968 + 250 + 363
  EXPECT_EQ(value_of(payments, "TotalCredit"), "1581.00");
  struct Side {
    const char *reference, *account, *customer, *supplier, *indicator;
  };
  const Side sides[] = {
      {"OP 12", "5121", "0012345678", "0", "D"},
      {"SEPA 1", "5124", "04DE811128135", "0", "D"},
      {"OP 7", "401", "0", "0023456789", "D"},
  };
  for (const auto& side : sides) {
    const auto at = payments.find(std::string("<PaymentRefNo>") + side.reference);
    ASSERT_NE(at, std::string::npos) << side.reference;
    const std::string payment = section(payments.substr(at), "PaymentLine");
    EXPECT_EQ(value_of(payment, "AccountID"), side.account) << side.reference;
    EXPECT_EQ(value_of(payment, "CustomerID"), side.customer) << side.reference;
    EXPECT_EQ(value_of(payment, "SupplierID"), side.supplier) << side.reference;
    EXPECT_EQ(value_of(payment, "DebitCreditIndicator"), side.indicator) << side.reference;
  }
  // Every partner a payment names is in the master files.
  EXPECT_NE(section(xml, "Suppliers").find("<SupplierID>0023456789</SupplierID>"),
            std::string::npos);
  const std::string sepa = section(payments.substr(payments.find("SEPA 1")), "PaymentLineAmount");
  EXPECT_EQ(value_of(sepa, "Amount"), "250.00");
  EXPECT_EQ(value_of(sepa, "CurrencyCode"), "EUR");
  EXPECT_EQ(value_of(sepa, "CurrencyAmount"), "50.00");
  EXPECT_EQ(value_of(sepa, "ExchangeRate"), "5.0000");

  // The ledger holds both payments too, the EUR one on 5124 in euro.
  const std::string gl = section(xml, "GeneralLedgerEntries");
  EXPECT_NE(gl.find("<TransactionID>rp1</TransactionID>"), std::string::npos);
  const std::string treasury = gl.substr(gl.find("<AccountID>5124</AccountID>"));
  EXPECT_EQ(value_of(treasury, "CurrencyCode"), "EUR");
  EXPECT_EQ(value_of(treasury, "CurrencyAmount"), "50.00");

  // The tax table: the codes of the sales, the purchase (301104) and the ledger, no other.
  const auto used = used_tax_codes(xml);
  EXPECT_EQ(listed_tax_codes(xml), used);
  EXPECT_TRUE(used.count("301104")) << xml;
  EXPECT_TRUE(used.count("310301"));
  EXPECT_EQ(count(section(xml, "TaxTable"), "<TaxCode>310344</TaxCode>"), 1);

  // A partner abroad keeps its own region; a Romanian one has its county code.
  const std::string customers = section(xml, "Customers");
  EXPECT_EQ(value_of(customers, "Region", customers.find("Kunde GmbH")), "BE");
  EXPECT_EQ(value_of(customers, "Region", customers.find("Client Unu SRL")), "RO-CJ");
}

// The ledger's lines of a foreign invoice, issued or received, and of a storno of one are in
// the invoice's currency at its rate beside the lei; a lei document's lines stay in lei.
TEST_F(SaftMonth, TheLedgerStatesForeignInvoicesInTheirCurrency) {
  // 200 EUR + 42 EUR VAT at 5.09, half of it storned; 100 EUR + 21 EUR VAT bought at 5.00.
  invoice("i5", 5, "2026-03-18", "VALIDATED", "k2", "EUR", "5.09", "200.00", "42.00", "242.00");
  line("i5", 1, "S", "21", "200.00", "42.00", "242.00", "service");
  invoice("i6", 6, "2026-03-19", "VALIDATED", "k2", "EUR", "5.09", "-100.00", "-21.00", "-121.00");
  db.exec("UPDATE invoices SET storno_of_invoice_id = 'i5' WHERE id = 'i6'");
  line("i6", 1, "S", "21", "-100.00", "-21.00", "-121.00", "service");
  db.exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
      "exchange_rate, issue_date, xml_path, status) VALUES ('r2', 'c1', 'dl-r2', 'RO23456789', "
      "'Furnizor SRL', 'FF', '78', '121.00', '100.00', '21.00', 'EUR', 5.0, '2026-03-16', '/x', "
      "'NEW');"
      "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
      "vat_category, base_amount, vat_amount) VALUES ('v2', 'r2', '21', 'S', '100.00', '21.00')");
  const std::string xml = preview(3, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(xml), "") << xml;
  const std::string gl = section(xml, "GeneralLedgerEntries");
  EXPECT_EQ(value_of(gl, "TotalDebit"), value_of(gl, "TotalCredit"));

  struct Case {
    const char *note, *account, *side, *lei, *currency, *foreign, *rate;
  };
  const Case cases[] = {
      {"FA5", "4111", "DebitAmount", "1231.78", "EUR", "242.00", "5.0900"},
      {"FA5", "704", "CreditAmount", "1018.00", "EUR", "200.00", "5.0900"},
      {"FA5", "4427", "CreditAmount", "213.78", "EUR", "42.00", "5.0900"},
      // The storno takes each amount back on the other side.
      {"FA6", "4111", "CreditAmount", "615.89", "EUR", "121.00", "5.0900"},
      {"FA6", "704", "DebitAmount", "509.00", "EUR", "100.00", "5.0900"},
      {"FA6", "4427", "DebitAmount", "106.89", "EUR", "21.00", "5.0900"},
      {"78", "607", "DebitAmount", "500.00", "EUR", "100.00", "5.0000"},
      {"78", "4426", "DebitAmount", "105.00", "EUR", "21.00", "5.0000"},
      {"78", "401", "CreditAmount", "605.00", "EUR", "121.00", "5.0000"},
      // The intra-EU sale without VAT of the month, and documents in lei.
      {"FA2", "4111", "DebitAmount", "497.65", "EUR", "100.00", "4.9765"},
      {"FA1", "4111", "DebitAmount", "1210.00", "RON", "1210.00", "<none>"},
      {"FA1", "4427", "CreditAmount", "210.00", "RON", "210.00", "<none>"},
      {"77", "401", "CreditAmount", "363.00", "RON", "363.00", "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.note) + " " + c.account);
    const auto note = gl.find(std::string("<TransactionID>") + c.note + "</TransactionID>");
    ASSERT_NE(note, std::string::npos);
    const std::string transaction = gl.substr(note, gl.find("</Transaction>", note) - note);
    const auto at = transaction.find(std::string("<AccountID>") + c.account + "</AccountID>");
    ASSERT_NE(at, std::string::npos) << transaction;
    const std::string amount = section(transaction.substr(at), c.side);
    EXPECT_EQ(value_of(amount, "Amount"), c.lei) << amount;
    EXPECT_EQ(value_of(amount, "CurrencyCode"), c.currency);
    EXPECT_EQ(value_of(amount, "CurrencyAmount"), c.foreign);
    EXPECT_EQ(value_of(amount, "ExchangeRate"), c.rate);
  }
}

// The header's contact is the firm's own: without its telephone or its contact person the
// file is refused and the preflight says which is missing.
TEST_F(SaftMonth, TheFileNeedsTheCompanysTelephoneAndContactPerson) {
  struct Case {
    const char* column;
    const char* code;
    const char* refusal;
  };
  const Case cases[] = {
      {"phone", "TELEFON_FIRMA",
       "Telefonul firmei lipsește: completați-l în Companii înainte de a genera D406."},
      {"contact_person", "PERSOANA_CONTACT",
       "Persoana de contact a firmei lipsește: completați-o în Companii înainte de a genera "
       "D406."},
  };
  for (const auto& c : cases) {
    db.exec(std::string("UPDATE companies SET phone = '0264 123 456', contact_person = 'Ana Pop';"
                        "UPDATE companies SET ") +
            c.column + " = '  ' WHERE id = 'c1'");
    EXPECT_EQ(refusal("preview_saft_official_xml", {{"params", params(3, std::nullopt)}}),
              std::string("Validation: Date invalide: ") + c.refusal);
    std::vector<std::string> codes;
    for (const auto& issue : call("preflight_declaration", {{"companyId", "c1"},
                                                            {"kind", "D406"},
                                                            {"periodFrom", "2026-03-01"},
                                                            {"periodTo", "2026-03-31"}}))
      if (issue["severity"] == "error") codes.push_back(issue["code"]);
    EXPECT_EQ(codes, std::vector<std::string>{c.code}) << c.column;
  }
  db.exec("UPDATE companies SET contact_person = NULL WHERE id = 'c1'");
  EXPECT_EQ(refusal("preview_saft_official_xml", {{"params", params(3, std::nullopt)}}),
            std::string("Validation: Date invalide: ") + cases[1].refusal);
}

// The files of the temporary folder, by name.
std::vector<std::string> temp_files() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(temp_dir(), ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The preview too large for one answer: a private temporary file read a page at a time,
// the same document as the one-answer preview; only the newest is kept, and a request reaches
// nothing but a page of it.
TEST_F(SaftMonth, ThePagedPreviewIsTheSameDocumentAndKeepsOnlyTheNewestFile) {
  const std::string whole = preview(std::nullopt, 1);
  const util::Json first =
      call("preview_saft_official_file", {{"params", params(std::nullopt, 1)}});
  const std::string id = first["previewId"];
  EXPECT_EQ(first["pageCount"], 1);
  EXPECT_EQ(first["byteCount"], whole.size());
  const util::Json page = call("preview_saft_official_page", {{"previewId", id}, {"page", 1}});
  EXPECT_EQ(page["text"], whole);
  EXPECT_EQ(page["pageCount"], 1);
  ASSERT_EQ(temp_files(), std::vector<std::string>{"d406-preview-" + id + ".xml"});
  EXPECT_EQ(fs::status(temp_dir()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(temp_dir() / temp_files()[0]).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const std::string gone =
      "Validation: Date invalide: Previzualizarea cerută nu mai este disponibilă — generați-o "
      "din nou.";
  for (const std::string& other :
       {std::string("../data.db"), std::string("/etc/passwd"), id + "0", std::string()})
    EXPECT_EQ(refusal("preview_saft_official_page", {{"previewId", other}, {"page", 1}}), gone);
  for (int bad : {0, 2, -1})
    EXPECT_EQ(refusal("preview_saft_official_page", {{"previewId", id}, {"page", bad}}),
              fmt::format("Validation: Date invalide: Pagina {} nu există: previzualizarea are "
                          "1 pagini.",
                          bad));

  // A left-over file of a program that did not end goes with the next preview, as does the
  // file of the preview before.
  std::ofstream(temp_dir() / "d406-preview-left.xml") << "<AuditFile/>";
  const util::Json second =
      call("preview_saft_official_file", {{"params", params(3, std::nullopt)}});
  const std::string second_id = second["previewId"];
  EXPECT_EQ(temp_files(), std::vector<std::string>{"d406-preview-" + second_id + ".xml"});
  EXPECT_EQ(refusal("preview_saft_official_page", {{"previewId", id}, {"page", 1}}), gone);
  EXPECT_EQ(call("preview_saft_official_page", {{"previewId", second_id}, {"page", 1}})["text"],
            preview(3, std::nullopt));

  login_as("u9", "ion", "operator");
  EXPECT_EQ(refusal("preview_saft_official_page", {{"previewId", second_id}, {"page", 1}}),
            "FORBIDDEN");
  EXPECT_EQ(refusal("preview_saft_official_file", {{"params", params(3, std::nullopt)}}),
            "FORBIDDEN");
}

// A preview is a whole audit file of the books: it goes with the session that made it and
// with a wipe, and what a killed program left goes at the next start.
TEST_F(SaftMonth, NoPreviewOutlivesItsSessionAWipeOrAKill) {
  const std::string gone =
      "Validation: Date invalide: Previzualizarea cerută nu mai este disponibilă — generați-o "
      "din nou.";
  auto publish = [&] {
    return call("preview_saft_official_file", {{"params", params(3, std::nullopt)}})["previewId"]
        .get<std::string>();
  };
  auto page_of = [&](const std::string& id) {
    return refusal("preview_saft_official_page", {{"previewId", id}, {"page", 1}});
  };
  // A logout, or another login of the same user, ends the session: the id answers nobody.
  std::string id = publish();
  login_as("u1", "ana", "contabil");
  EXPECT_EQ(page_of(id), gone);
  EXPECT_TRUE(temp_files().empty());
  id = publish();
  backend.logout();
  login_as("u1", "ana", "contabil");
  EXPECT_EQ(page_of(id), gone);
  EXPECT_TRUE(temp_files().empty());

  // The wipe takes the current preview and whatever else the temp folder held; a newly set
  // up administrator reads nothing through the old id.
  login_as("u0", "admin", "admin");
  id = publish();
  std::ofstream(temp_dir() / "other.tmp") << "x";
  EXPECT_EQ(call("wipe_all_data", {{"acknowledgeRetention", true}}), util::Json());
  EXPECT_TRUE(temp_files().empty());
  login_as("u0", "admin", "admin");
  EXPECT_EQ(page_of(id), gone);

  // A program killed while it writes a preview, and one killed while its preview is current:
  // the next start removes both files.
  for (const bool whole : {true, false}) {
    const pid_t child = fork();
    if (child == 0) {
      publish_paged_preview("d406-preview-", [&](const fs::path& file) {
        std::ofstream(file) << "<AuditFile>";
        if (!whole) ::raise(SIGKILL);
      });
      ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  ASSERT_EQ(temp_files().size(), 2u);
  recover_interrupted_work(state());
  EXPECT_TRUE(temp_files().empty());
}

// Pages end after a line break, else before a character that would not fit, and together
// they are the document; a writer that fails leaves the current document as it was.
TEST_F(SaftMonth, PreviewPagesEndOnLinesOrWholeCharacters) {
  const std::string text = "<a>ăîș</a>\n" + std::string(19, 'x') + "șțșțșțșț\n\n<b/>\n";
  struct Case {
    std::string text;
    std::int64_t pages;
  };
  for (const Case& c :
       {Case{text, 4}, Case{"0123456789abcde\n", 1}, Case{"0123456789abcdef\nz", 2}}) {
    SCOPED_TRACE(c.text);
    const auto doc = publish_paged_preview(
        "d406-preview-", [&](const fs::path& file) { std::ofstream(file) << c.text; }, 16);
    EXPECT_EQ(doc.page_count, c.pages);
    std::string joined;
    for (std::int64_t k = 1; k <= doc.page_count; ++k) {
      const std::string page = read_preview_page(doc.preview_id, k).text;
      EXPECT_LE(page.size(), 16u);
      EXPECT_TRUE(page.back() == '\n' || k == doc.page_count ||
                  (static_cast<unsigned char>(c.text[joined.size() + page.size()]) & 0xC0) != 0x80)
          << k;
      joined += page;
    }
    EXPECT_EQ(joined, c.text);
  }
  const auto kept = publish_paged_preview(
      "d406-preview-", [](const fs::path& file) { std::ofstream(file) << "kept\n"; });
  EXPECT_THROW(publish_paged_preview("d406-preview-",
                                     [](const fs::path&) { throw AppError::other("disc plin"); }),
               AppError);
  EXPECT_EQ(read_preview_page(kept.preview_id, 1).text, "kept\n");
  EXPECT_EQ(temp_files(), std::vector<std::string>{"d406-preview-" + kept.preview_id + ".xml"});
}

// A large preview is answered on its first page and read while the rest is written: a later
// page comes once written, the counts once the file is whole; a failure after the answer
// reaches every read, and a newer document stops the writer of the one before.
TEST_F(SaftMonth, AStreamedPreviewIsReadWhileItIsWritten) {
  const std::string head = "<Header>\n0123456789\n", tail = "<Body>\n</Body>\n</AuditFile>\n";
  auto streamed = [&](std::shared_future<void> go, bool fail) {
    return publish_streamed_preview(
        "d406-preview-",
        [&, go, fail](const fs::path& file, const PreviewGrowth& grown) {
          std::ofstream out(file);
          out << head << std::flush;
          grown(head.size(), 1000);
          go.wait();
          if (fail) throw AppError::other("disc plin");
          out << tail << std::flush;
          grown(head.size() + tail.size(), head.size() + tail.size());
        },
        40, 16);
  };
  std::promise<void> release;
  const PreviewDocument doc = streamed(release.get_future().share(), false);
  EXPECT_FALSE(doc.complete);
  EXPECT_EQ(doc.page_count, 1);
  EXPECT_EQ(doc.byte_count, static_cast<std::int64_t>(head.size()));
  EXPECT_EQ(read_preview_page(doc.preview_id, 1).text, "<Header>\n");
  auto second =
      std::async(std::launch::async, [&] { return read_preview_page(doc.preview_id, 2); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  const PreviewDocument whole = finished_preview(doc.preview_id);
  EXPECT_TRUE(whole.complete);
  EXPECT_EQ(whole.byte_count, static_cast<std::int64_t>(head.size() + tail.size()));
  EXPECT_EQ(second.get().text, "0123456789\n");
  std::string joined;
  for (std::int64_t k = 1; k <= whole.page_count; ++k)
    joined += read_preview_page(doc.preview_id, k).text;
  EXPECT_EQ(joined, head + tail);

  std::promise<void> fail;
  const PreviewDocument failing = streamed(fail.get_future().share(), true);
  EXPECT_EQ(read_preview_page(failing.preview_id, 1).text, "<Header>\n");
  fail.set_value();
  EXPECT_THROW(finished_preview(failing.preview_id), AppError);
  EXPECT_THROW(read_preview_page(failing.preview_id, 1), AppError);

  auto endless = [&](std::promise<void>& stopped) {
    return publish_streamed_preview(
        "d406-preview-",
        [&](const fs::path& file, const PreviewGrowth& grown) {
          std::ofstream(file) << head << std::flush;
          try {
            for (;;) grown(head.size(), 1000);
          } catch (const AppError&) {
            stopped.set_value();
            throw;
          }
        },
        40, 16);
  };
  std::promise<void> replaced;
  const PreviewDocument first = endless(replaced);
  EXPECT_FALSE(first.complete);
  const auto kept = publish_paged_preview(
      "d406-preview-", [](const fs::path& file) { std::ofstream(file) << "kept\n"; });
  EXPECT_EQ(replaced.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_THROW(read_preview_page(first.preview_id, 1), AppError);
  EXPECT_EQ(read_preview_page(kept.preview_id, 1).text, "kept\n");
  // The program's end stops a writer and waits for it.
  std::promise<void> ended;
  auto at_end = ended.get_future();
  endless(ended);
  stop_preview_writers();
  EXPECT_EQ(at_end.wait_for(std::chrono::seconds(0)), std::future_status::ready);
}

// A search goes from the page asked for to the end and round from the first, without case,
// and names the page with how often the term is on it.
TEST_F(SaftMonth, SearchFindsTheNextPageHoldingTheTerm) {
  const auto doc = publish_paged_preview(
      "d406-preview-",
      [](const fs::path& file) {
        std::ofstream(file) << "<Header>\n<Cui>RO1</Cui>\n"
                            << std::string(20, 'x') << "\n"
                            << "<cui>ro2</cui><CUI/>\n";
      },
      24);
  ASSERT_EQ(doc.page_count, 3);
  struct Case {
    std::string term;
    std::int64_t from, page, matches;
  };
  for (const Case& c : {Case{"cui", 1, 1, 2}, Case{"CUI", 2, 3, 3}, Case{"header", 2, 1, 1},
                        Case{"Absent", 1, 0, 0}}) {
    SCOPED_TRACE(c.term);
    const PreviewHit hit = search_preview_pages(doc.preview_id, c.term, c.from);
    EXPECT_EQ(hit.page, c.page);
    EXPECT_EQ(hit.matches, c.matches);
  }
  EXPECT_THROW(search_preview_pages(doc.preview_id, "", 1), AppError);
  EXPECT_THROW(search_preview_pages(doc.preview_id, "cui", 4), AppError);
  EXPECT_THROW(search_preview_pages("another", "cui", 1), AppError);
}

TEST_F(SaftMonth, QuarterEmptyMonthAndYearAreWrittenToo) {
  const std::string quarter = preview(std::nullopt, 1);
  EXPECT_EQ(test::saft_schema_errors(quarter), "");
  EXPECT_EQ(value_of(quarter, "HeaderComment"), "T");
  EXPECT_EQ(value_of(quarter, "SelectionEndDate"), "2026-03-31");
  EXPECT_EQ(value_of(section(quarter, "GeneralLedgerEntries"), "NumberOfEntries"), "5");

  // A month without documents uses no tax code, and its tax table lists none.
  const std::string empty = preview(4, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(empty), "");
  EXPECT_EQ(value_of(section(empty, "GeneralLedgerEntries"), "NumberOfEntries"), "0");
  EXPECT_EQ(value_of(section(empty, "SalesInvoices"), "TotalDebit"), "0.00");
  EXPECT_EQ(section(empty, "TaxTable"), "<TaxTable>\n    </TaxTable>");
  // Its customers still carry the balances brought forward from March.
  EXPECT_EQ(value_of(section(empty, "Customers"), "OpeningDebitBalance",
                     section(empty, "Customers").find("04DE811128135")),
            "497.65");

  const std::string year = preview(std::nullopt, std::nullopt);
  EXPECT_EQ(test::saft_schema_errors(year), "");
  EXPECT_EQ(value_of(year, "HeaderComment"), "A");
  EXPECT_EQ(section(year, "GeneralLedgerEntries"),
            "<GeneralLedgerEntries>\n  </GeneralLedgerEntries>");
  EXPECT_EQ(section(year, "Payments"), "<Payments>\n    </Payments>");
  EXPECT_EQ(value_of(year, "NumberOfAssetTransactions"), "0");
}

// The fixed-asset register of 2025: a purchase with a revaluation deficit, a three-month
// life bought in September, a disposal in September after nine register months, and an
// explicit sale recorded with a time of day on the year's last day.
TEST_F(SaftMonth, TheYearStatesTheAssetRegister) {
  db.exec(
      "INSERT INTO fixed_assets (id, company_id, asset_code, description, date_of_acquisition, "
      "start_up_date, acquisition_cost, life_months, disposal_date, active) VALUES "
      "('a1', 'c1', 'MF001', 'Laptop', '2025-05-10', '2025-05-10', '1000', 60, NULL, 1),"
      "('a2', 'c1', 'MF002', 'Licență', '2025-09-05', '2025-09-05', '1000.00', 3, NULL, 1),"
      "('a3', 'c1', 'MF003', 'Strung', '2024-01-10', '2024-01-10', '1000.00', 60, "
      "'2025-09-15', 0);"
      "WITH RECURSIVE m(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM m WHERE i < 9) "
      "INSERT INTO asset_depreciation (id, company_id, asset_id, period, amount, book_value) "
      "SELECT 'd' || i, 'c1', 'a3', '2025-0' || i, '100', '0' FROM m;"
      "INSERT INTO asset_revaluations (id, company_id, asset_id, revaluation_date, fair_value, "
      "prior_net_value, prior_cost, prior_accumulated, surplus_or_deficit, created_at) VALUES "
      "('rv1', 'c1', 'a1', '2025-06-30', '750', '1000', '1000', '0', '-250', 0);"
      "INSERT INTO asset_transactions (id, company_id, asset_id, transaction_code, "
      "transaction_type, transaction_date, description, acq_prod_cost, book_value, amount) "
      "VALUES ('t1', 'c1', 'a2', 'SALE-MF002', 'Sale', '2025-12-31T10:00', '', '1000', '0', "
      "'1200')");
  const std::string year = preview(std::nullopt, std::nullopt, 2025);
  EXPECT_EQ(test::saft_schema_errors(year), "") << section(year, "Assets");
  const std::string moves = section(year, "AssetTransactions");
  EXPECT_EQ(value_of(moves, "NumberOfAssetTransactions"), "14");  // 3 + 9 AMORT + SALE + DISP
  const auto acq = moves.find("<AssetTransactionID>ACQ-MF001</AssetTransactionID>");
  EXPECT_EQ(value_of(moves, "AssetTransactionType", acq), "10");
  EXPECT_EQ(value_of(moves, "Description", acq), "Achiziție MF001");
  EXPECT_EQ(value_of(moves, "BookValueOnTransaction", acq), "1000.00");
  const auto disp = moves.find("<AssetTransactionID>DISP-MF003</AssetTransactionID>");
  EXPECT_EQ(value_of(moves, "BookValueOnTransaction", disp), "-100.00");
  const auto reval = moves.find("<AssetTransactionID>REVAL-MF001-2025-06</AssetTransactionID>");
  EXPECT_EQ(value_of(moves, "AssetTransactionType", reval), "60");
  EXPECT_EQ(value_of(moves, "AssetTransactionAmount", reval), "-250.00");
  const auto sale = moves.find("<AssetTransactionID>SALE-MF002</AssetTransactionID>");
  EXPECT_EQ(value_of(moves, "AssetTransactionType", sale), "130");
  EXPECT_EQ(value_of(moves, "AssetTransactionDate", sale), "2025-12-31");
  EXPECT_EQ(moves.find("<Description></Description>", sale), std::string::npos);
  // Entries of one day run by id: on 2025-03-01 only the register charge of MF003.
  EXPECT_LT(moves.find("AMORT-MF003-2025-01"), moves.find("ACQ-MF001"));

  const std::string assets = section(year, "Assets");
  const auto mf2 = assets.find("<AssetID>MF002</AssetID>");
  EXPECT_EQ(value_of(assets, "DepreciationForPeriod", mf2),
            "1000.00");  // the full life, not 999.99
  EXPECT_EQ(value_of(assets, "BookValueEnd", mf2), "0.00");
  EXPECT_EQ(value_of(assets, "AcquisitionAndProductionCostsBegin", mf2), "0.00");
  EXPECT_EQ(value_of(assets, "AssetAddition", mf2), "1000.00");
  EXPECT_EQ(value_of(assets, "DepreciationPercentage", mf2), "400.0000");
  const auto mf3 = assets.find("<AssetID>MF003</AssetID>");
  EXPECT_EQ(value_of(assets, "AssetDisposal", mf3), "100.00");
  EXPECT_EQ(value_of(assets, "BookValueEnd", mf3), "0.00");
  EXPECT_EQ(value_of(assets, "AcquisitionAndProductionCostsEnd", mf3), "0.00");
  const auto mf1 = assets.find("<AssetID>MF001</AssetID>");
  EXPECT_EQ(value_of(assets, "AcquisitionAndProductionCostsEnd", mf1), "750.00");
  EXPECT_EQ(value_of(assets, "DepreciationPercentage", mf1), "20.0000");
  // A month's file carries no asset register.
  EXPECT_EQ(section(preview(3, std::nullopt), "Assets"), "<Assets>\n    </Assets>");
}

TEST_F(SaftMonth, DocumentsTheFileCannotStateAreRefusedByName) {
  invoice("i5", 5, "2026-03-25", "VALIDATED", "k2", "USD", "NULL", "10.00", "0.00", "10.00");
  std::string refused = refusal("preview_saft_official_xml", {{"params", params(3, std::nullopt)}});
  EXPECT_NE(refused.find("Validation"), std::string::npos) << refused;
  EXPECT_NE(refused.find("FA-0005"), std::string::npos) << refused;
  db.exec("UPDATE invoices SET currency = 'RON', total_amount = 'zece' WHERE id = 'i5'");
  refused = refusal("preview_saft_official_xml", {{"params", params(3, std::nullopt)}});
  EXPECT_NE(refused.find("FA-0005"), std::string::npos) << refused;
  EXPECT_NE(refused.find("zece"), std::string::npos) << refused;
}

TEST_F(SaftMonth, ReceivedVatIsAlreadyInLei) {
  // 100 EUR at 5.00 with 20 EUR of VAT, stored as 100.00 lei; no breakdown lines.
  db.exec(
      "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
      "issuer_name, series, number, total_amount, net_amount, vat_amount, vat_amount_document, "
      "currency, exchange_rate, issue_date, xml_path, status) VALUES ('r2', 'c1', 'dl-r2', "
      "'DE1', 'Lieferant', NULL, '9', '120.00', '100.00', '100.00', '20.00', 'EUR', 5.0, "
      "'2026-03-16', '/x', 'NEW')");
  auto conn = db.pool->acquire();
  std::string out;
  domain::SaftWriter w([&](std::string_view b) { out += b; });
  domain::write_saft_purchase_entries(w, {*conn, "c1", "2026-03-16", "2026-03-16"});
  w.finish();
  EXPECT_EQ(value_of(out, "NetTotal"), "500.00");
  EXPECT_EQ(value_of(out, "GrossTotal"), "600.00");
  EXPECT_EQ(value_of(out, "TaxPercentage"), "20.00");
  EXPECT_EQ(value_of(section(out, "TaxInformation"), "Amount"), "100.00");
}

// Notes written straight into the ledger (no preparation), more than the database binds
// in one statement, with balances that rounding in binary floating point gets wrong. The
// first day holds more notes than the file keeps in memory for one day.
TEST_F(SaftMonth, LargeLedgersAndExactBalances) {
  const auto day_of = [](int i) { return i <= 9000 ? 1 : 1 + i % 28; };
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 33000) "
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) SELECT 'n' || i, 'c1', "
      "'DIVERSE', 'DIV', 'N' || i, '2026-05-' || printf('%02d', CASE WHEN i <= 9000 THEN 1 "
      "ELSE 1 + i % 28 END), 'nota', 'MANUAL', 'n' || i FROM n;"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
      "SELECT 'e' || substr(id, 2), id, 1, '4111', '1.005', '0' FROM gl_journal "
      "WHERE id LIKE 'n%';"
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES ('x1', 'c1', 'DIVERSE', "
      "'DIV', 'X1', '2026-04-30', 'sold', 'MANUAL', 'x1'), ('x2', 'c1', 'DIVERSE', 'DIV', 'X2', "
      "'2026-05-31', 'storno in rosu', 'MANUAL', 'x2');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('x1a', 'x1', 1, '6xx', '1.005', '0'), ('x1b', 'x1', 2, '704', '0', '1.005'),"
      "('x2a', 'x2', 1, '4111', '-5.00', '0'), ('x2b', 'x2', 2, '704', '0', '-5.00')");
  db.recount_day_totals();
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const auto period = domain::saft_period_bounds(2026, 5, std::nullopt);
  const std::string may = domain::saft_audit_text(*db.pool, company, period);
  // Written to a file, the same bytes; a reader is told at once that the file is large (past
  // the 4 MB a screen opens whole), and never told it will hold more than it does.
  const fs::path file =
      fs::path(::testing::TempDir()) / ("saft-large-may-" + std::to_string(::getpid()) + ".xml");
  std::vector<std::uint64_t> at_least;
  domain::write_saft_audit_file(*db.pool, company, period, file,
                                [&](std::uint64_t, std::uint64_t bytes) {
                                  static std::mutex told;
                                  const std::lock_guard guard(told);
                                  at_least.push_back(bytes);
                                });
  std::ifstream in(file, std::ios::binary);
  const std::string written_file(std::istreambuf_iterator<char>(in), {});
  // Compared without printing tens of megabytes: the first difference is shown.
  const auto differ =
      std::mismatch(written_file.begin(), written_file.end(), may.begin(), may.end());
  EXPECT_TRUE(written_file == may)
      << written_file.size() << " bytes against " << may.size() << ", first apart at "
      << (differ.first - written_file.begin()) << ": "
      << written_file.substr(static_cast<std::size_t>(differ.first - written_file.begin()), 200);
  fs::remove(file);
  ASSERT_FALSE(at_least.empty());
  EXPECT_GT(at_least.front(), 4u << 20);
  EXPECT_LE(*std::max_element(at_least.begin(), at_least.end()), may.size());
  const std::string gl = section(may, "GeneralLedgerEntries");
  EXPECT_EQ(value_of(gl, "NumberOfEntries"), "33001");
  // Every note once, by date and number.
  std::vector<std::pair<int, std::string>> expected;
  for (int i = 1; i <= 33000; ++i) expected.emplace_back(day_of(i), "N" + std::to_string(i));
  expected.emplace_back(31, "X2");
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> written;
  for (auto at = gl.find("<TransactionID>"); at != std::string::npos;
       at = gl.find("<TransactionID>", at + 1))
    written.push_back(value_of(gl, "TransactionID", at));
  ASSERT_EQ(written.size(), expected.size());
  for (std::size_t k = 0; k < written.size(); ++k)
    ASSERT_EQ(written[k], expected[k].second) << "note " << k;
  EXPECT_EQ(value_of(gl, "TotalDebit"), "33160.00");  // 33000 x 1.005 - 5
  // A red storno keeps its amount on its own side, signed.
  const std::string red = gl.substr(gl.find("<TransactionID>X2</TransactionID>"));
  EXPECT_EQ(value_of(red, "Amount", red.find("<DebitAmount>")), "-5.00");
  EXPECT_EQ(value_of(red, "Amount", red.find("<CreditAmount>")), "-5.00");
  const std::string accounts = section(may, "GeneralLedgerAccounts");
  EXPECT_EQ(value_of(accounts, "OpeningDebitBalance", accounts.find("<AccountID>6xx")), "1.01");
  EXPECT_EQ(value_of(accounts, "OpeningCreditBalance", accounts.find("<AccountID>704")), "1.01");
}

// A day's notes by number as the database orders its values, a number stored as bytes after
// every text.
TEST_F(SaftMonth, ADaysNotesComeByNumberAsTheDatabaseOrdersThem) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES "
      "('n1', 'c1', 'DIVERSE', 'DIV', 'B', '2026-05-04', 'b', 'MANUAL', 'n1'),"
      "('n2', 'c1', 'DIVERSE', 'DIV', X'41', '2026-05-04', 'bytes', 'MANUAL', 'n2'),"
      "('n3', 'c1', 'DIVERSE', 'DIV', 'A', '2026-05-04', 'a', 'MANUAL', 'n3');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) "
      "SELECT 'e' || id, id, 1, '4111', '1.00', '0' FROM gl_journal WHERE id LIKE 'n%'");
  db.recount_day_totals();
  const std::string gl = section(preview(5, std::nullopt), "GeneralLedgerEntries");
  std::vector<std::string> written;
  for (auto at = gl.find("<Description>"); at != std::string::npos;
       at = gl.find("<Description>", at + 1))
    // The notes' own, not their journal's or their lines'.
    if (const std::string d = value_of(gl, "Description", at); d == "a" || d.starts_with("b"))
      written.push_back(d);
  EXPECT_EQ(written, (std::vector<std::string>{"a", "b", "bytes"}));
}

TEST_F(SaftMonth, AnUnreadableLedgerDateNamesItsNote) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES ('x1', 'c1', 'DIVERSE', "
      "'DIV', 'N-7', '2026-05-3x', 'nota', 'MANUAL', 'x1');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
      "('x1a', 'x1', 1, '6xx', '1', '0')");
  db.recount_day_totals();
  const db::Company company = db::fetch_company(*db.pool, "c1");
  try {
    domain::saft_audit_text(*db.pool, company, domain::saft_period_bounds(2026, 5, std::nullopt));
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("N-7"), std::string::npos) << e.what();
  }
  // An amount that is no number is named by its note too, never counted as 0.
  db.exec(
      "UPDATE gl_journal SET transaction_date = '2026-05-30' WHERE id = 'x1';"
      "UPDATE gl_entry SET debit = 'unu' WHERE id = 'x1a'");
  try {
    domain::saft_audit_text(*db.pool, company, domain::saft_period_bounds(2026, 5, std::nullopt));
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::Validation);
    EXPECT_NE(std::string(e.what()).find("N-7"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("unu"), std::string::npos) << e.what();
  }
}

// A ledger line's tax figures are written with two decimals whatever form they were stored
// in; those stored so already go out as they are.
TEST_F(SaftMonth, LedgerTaxFiguresAreWrittenWithTwoDecimals) {
  struct Case {
    const char* percentage;
    const char* base;
    const char* tax;
    const char* written_percentage;
    const char* written_base;
    const char* written_tax;
  };
  const Case cases[] = {
      {"21.00", "100.00", "21.00", "21.00", "100.00", "21.00"},
      {"21", "100.5", "21.105", "21.00", "100.50", "21.11"},
      {"09.00", "0100.00", "-0.00", "9.00", "100.00", "0.00"},
      {"-5.00", "-100.00", "-5.00", "-5.00", "-100.00", "-5.00"},
  };
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES ('x1', 'c1', 'DIVERSE', "
      "'DIV', 'N-9', '2026-05-20', 'nota', 'MANUAL', 'x1');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, tax_code) "
      "VALUES ('x1a', 'x1', 1, '4427', '0.00', '21.00', '310309')");
  db.recount_day_totals();
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const auto may = domain::saft_period_bounds(2026, 5, std::nullopt);
  for (const Case& c : cases) {
    db.exec(
        fmt::format("UPDATE gl_entry SET tax_percentage = '{}', tax_base = '{}', "
                    "tax_amount = '{}' WHERE id = 'x1a'",
                    c.percentage, c.base, c.tax));
    const std::string line =
        section(domain::saft_audit_text(*db.pool, company, may), "TransactionLine");
    const std::string tax = section(line, "TaxInformation");
    EXPECT_EQ(value_of(tax, "TaxPercentage"), c.written_percentage) << c.percentage;
    EXPECT_EQ(value_of(tax, "TaxBase"), c.written_base) << c.base;
    EXPECT_EQ(value_of(section(tax, "TaxAmount"), "Amount"), c.written_tax) << c.tax;
    EXPECT_EQ(value_of(section(tax, "TaxAmount"), "CurrencyAmount"), c.written_tax) << c.tax;
  }
}

// An issued line's quantity and rate are written with six and two places, rounded half away
// from zero, whatever form they were stored in; its amounts as their two-place figures.
TEST_F(SaftMonth, InvoiceLineQuantitiesAndRatesAreWrittenWithTheirPlaces) {
  struct Case {
    const char* quantity;
    const char* rate;
    const char* price;
    const char* written_quantity;
    const char* written_rate;
    const char* written_price;
  };
  const Case cases[] = {
      {"2", "21", "500.00", "2.000000", "21.00", "500.00"},
      {"2.5", "9.5", "-0.00", "2.500000", "9.50", "0.00"},
      {"0.1234565", "19.005", "10.00", "0.123457", "19.01", "10.00"},
      {"1", "21", "10.005", "1.000000", "21.00", "10.01"},
      {"007", "05", "07.50", "7.000000", "5.00", "7.50"},
      {"-0", "-0.0", "0.00", "0.000000", "0.00", "0.00"},
      {"-1.25", "0", "-3.10", "-1.250000", "0.00", "-3.10"},
  };
  const auto march = domain::saft_period_bounds(2026, 3, std::nullopt);
  const db::Company company = db::fetch_company(*db.pool, "c1");
  for (const Case& c : cases) {
    db.exec(fmt::format(
        "UPDATE invoice_line_items SET quantity = '{}', vat_rate = '{}', unit_price = '{}' "
        "WHERE id = 'i1-1'",
        c.quantity, c.rate, c.price));
    const std::string xml = domain::saft_audit_text(*db.pool, company, march);
    const std::string line =
        section(xml.substr(xml.find("<InvoiceNo>FA-0001</InvoiceNo>")), "InvoiceLine");
    EXPECT_EQ(value_of(line, "Quantity"), c.written_quantity) << c.quantity;
    EXPECT_EQ(value_of(line, "TaxPercentage"), c.written_rate) << c.rate;
    EXPECT_EQ(value_of(line, "UnitPrice"), c.written_price) << c.price;
    EXPECT_EQ(value_of(section(line, "InvoiceLineAmount"), "Amount"), "1000.00");
    EXPECT_EQ(value_of(section(line, "TaxAmount"), "CurrencyAmount"), "210.00");
  }
}

// The sections are read at once, but a file more than one of them refuses names what the
// first refusal in the file's order names: the ledger before the invoices, the issued
// invoices before the received ones, and an invoice whose totals do not read before a line
// of an earlier invoice.
TEST_F(SaftMonth, ARefusalNamesTheDocumentFirstInTheFile) {
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const auto march = domain::saft_period_bounds(2026, 3, std::nullopt);
  struct Case {
    const char* what;
    std::string spoil, mend, named, not_named;
  };
  const Case cases[] = {
      {"ledger before received invoices",
       "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
       "transaction_date, description, source_type, source_id) VALUES ('x1', 'c1', 'DIVERSE', "
       "'DIV', 'N-7', '2026-03-3x', 'nota', 'MANUAL', 'x1');"
       "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
       "('x1a', 'x1', 1, '6xx', '1', '0');"
       "UPDATE received_invoice_vat_lines SET vat_rate = '21%' WHERE id = 'v1'",
       "DELETE FROM gl_journal WHERE id = 'x1';"
       "UPDATE received_invoice_vat_lines SET vat_rate = '21' WHERE id = 'v1'",
       "N-7", "FF-77"},
      {"issued before received invoices",
       "UPDATE invoices SET currency = 'USD', exchange_rate = NULL WHERE id = 'i3';"
       "UPDATE received_invoice_vat_lines SET vat_rate = '21%' WHERE id = 'v1'",
       "UPDATE invoices SET currency = 'RON' WHERE id = 'i3';"
       "UPDATE received_invoice_vat_lines SET vat_rate = '21' WHERE id = 'v1'",
       "FA-0003", "FF-77"},
      {"a later invoice's totals before an earlier invoice's line",
       "UPDATE invoice_line_items SET vat_rate = 'nouă' WHERE id = 'i2-1';"
       "UPDATE invoices SET total_amount = 'zece' WHERE id = 'i3'",
       "UPDATE invoice_line_items SET vat_rate = '0' WHERE id = 'i2-1';"
       "UPDATE invoices SET total_amount = '-242.00' WHERE id = 'i3'",
       "zece", "nouă"},
      {"two invoices of a day in the file's order, not the index's",
       "UPDATE invoices SET number = 9, issue_date = '2026-03-20', total_amount = 'alfa' "
       "WHERE id = 'i1'; UPDATE invoices SET total_amount = 'beta' WHERE id = 'i3'",
       "UPDATE invoices SET number = 1, issue_date = '2026-03-05', total_amount = '1210.00' "
       "WHERE id = 'i1'; UPDATE invoices SET total_amount = '-242.00' WHERE id = 'i3'",
       "alfa", "beta"},
      {"two payments of a moment in the file's order, not the index's",
       "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, reference) "
       "VALUES ('p0', 'i1', 'c1', 'alfa', '2026-03-31T16:30:00', 'transfer', 'OP 11');"
       "UPDATE payments SET amount = 'beta' WHERE id = 'p1'",
       "DELETE FROM payments WHERE id = 'p0'; UPDATE payments SET amount = '968.00' "
       "WHERE id = 'p1'",
       "alfa", "beta"},
  };
  const std::string clean = domain::saft_audit_text(*db.pool, company, march);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec(c.spoil);
    try {
      domain::saft_audit_text(*db.pool, company, march);
      ADD_FAILURE() << "written";
    } catch (const AppError& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find(c.not_named), std::string::npos) << e.what();
    }
    db.exec(c.mend);
  }
  EXPECT_EQ(domain::saft_audit_text(*db.pool, company, march), clean);
}

// While another writer holds the books the sections cannot all begin at one moment: the
// file is then read on one connection, and it is the same file.
TEST_F(SaftMonth, WhileAnotherWriterHoldsTheBooksTheFileIsReadOnOneConnection) {
  preview(std::nullopt, 1);
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const auto quarter = domain::saft_period_bounds(2026, std::nullopt, 1);
  const std::string at_once = domain::saft_audit_text(*db.pool, company, quarter);
  auto writer = db.pool->acquire();
  writer->exec("BEGIN IMMEDIATE");
  const std::string alone = domain::saft_audit_text(*db.pool, company, quarter);
  writer->exec("ROLLBACK");
  EXPECT_EQ(alone, at_once);
  EXPECT_EQ(value_of(at_once, "NumberOfEntries", at_once.find("<SalesInvoices>")), "3");
}

// A stored amount or rate that does not read stops the file naming its document; it is
// never declared as 0.
TEST_F(SaftMonth, UnreadableStoredAmountsAreRefusedByTheirDocument) {
  db.exec(
      "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
      "transaction_date, description, source_type, source_id) VALUES ('x1', 'c1', 'DIVERSE', "
      "'DIV', 'N-8', '2026-05-20', 'nota', 'MANUAL', 'x1');"
      "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit, tax_base, "
      "tax_amount) VALUES ('x1a', 'x1', 1, '4111', '121.00', '0.00', '100.00', '21.00');"
      "INSERT INTO fixed_assets (id, company_id, asset_code, description, date_of_acquisition, "
      "start_up_date, acquisition_cost, life_months, active) VALUES ('a9', 'c1', 'MF009', "
      "'Laptop', '2025-05-10', '2025-05-10', '1000.00', 60, 1)");
  db.recount_day_totals();
  const db::Company company = db::fetch_company(*db.pool, "c1");
  const auto may = domain::saft_period_bounds(2026, 5, std::nullopt);
  const auto march = domain::saft_period_bounds(2026, 3, std::nullopt);
  const auto year = domain::saft_period_bounds(2025, std::nullopt, std::nullopt);
  struct Case {
    const char* what;
    std::string spoil, mend;
    const domain::SaftPeriod* period;  // none: the sales-only file of March
    std::string document, text;
  };
  const Case cases[] = {
      {"ledger tax amount", "UPDATE gl_entry SET tax_amount = 'zece' WHERE id = 'x1a'",
       "UPDATE gl_entry SET tax_amount = '21.00' WHERE id = 'x1a'", &may, "N-8", "zece"},
      {"ledger tax base", "UPDATE gl_entry SET tax_base = '1OO' WHERE id = 'x1a'",
       "UPDATE gl_entry SET tax_base = '100.00' WHERE id = 'x1a'", &may, "N-8", "1OO"},
      {"issued line rate", "UPDATE invoice_line_items SET vat_rate = 'nouă' WHERE id = 'i2-1'",
       "UPDATE invoice_line_items SET vat_rate = '0' WHERE id = 'i2-1'", &march, "FA-0002", "nouă"},
      {"received line rate",
       "UPDATE received_invoice_vat_lines SET vat_rate = '21%' WHERE id = 'v1'",
       "UPDATE received_invoice_vat_lines SET vat_rate = '21' WHERE id = 'v1'", &march, "FF-77",
       "21%"},
      {"asset cost", "UPDATE fixed_assets SET acquisition_cost = 'o mie' WHERE id = 'a9'",
       "UPDATE fixed_assets SET acquisition_cost = '1000.00' WHERE id = 'a9'", &year, "MF009",
       "o mie"},
      {"sales-only quantity", "UPDATE invoice_line_items SET quantity = 'doi' WHERE id = 'i2-1'",
       "UPDATE invoice_line_items SET quantity = '1' WHERE id = 'i2-1'", nullptr, "FA-0002", "doi"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    db.exec(c.spoil);
    std::string refused;
    if (c.period) {
      try {
        domain::saft_audit_text(*db.pool, company, *c.period);
        ADD_FAILURE() << "written";
      } catch (const AppError& e) {
        EXPECT_EQ(e.kind(), ErrorKind::Validation);
        refused = e.what();
      }
    } else {
      refused = refusal("export_saft_d406",
                        {{"params", {{"companyId", "c1"}, {"year", 2026}, {"month", 3}}}});
      EXPECT_NE(refused.find("Validation"), std::string::npos) << refused;
    }
    EXPECT_NE(refused.find(c.document), std::string::npos) << refused;
    EXPECT_NE(refused.find(c.text), std::string::npos) << refused;
    db.exec(c.mend);
    if (c.period) {
      EXPECT_NO_THROW(domain::saft_audit_text(*db.pool, company, *c.period));
    }
  }
}

// An invoice's lines come by position, then id, however they were stored; where a position
// is no whole number, in the order the database gives them.
TEST_F(SaftMonth, AnInvoicesLinesComeByPositionThenId) {
  const auto add = [&](const std::string& invoice, const std::string& id,
                       const std::string& position, const std::string& name) {
    db.exec(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) "
        "VALUES ('" +
        id + "', '" + invoice + "', " + position + ", '" + name +
        "', '1', 'buc', '0.00', '0', 'K', '0.00', '0.00', '0.00')");
  };
  add("i2", "i2-z3", "3", "Third");
  add("i2", "i2-c", "2", "Second b");
  add("i2", "i2-b", "2", "Second a");
  add("i2", "i2-0", "0", "First");
  add("i3", "i3-t", "'x'", "After the numbers");
  add("i3", "i3-0", "0", "Before the first");
  const std::string xml = preview(3, std::nullopt);
  const auto names = [&](const std::string& number) {
    std::vector<std::string> out;
    const auto begin = xml.find("<InvoiceNo>" + number + "</InvoiceNo>");
    const auto end = xml.find("</Invoice>", begin);
    for (auto at = xml.find("<Description>", begin); at < end;
         at = xml.find("<Description>", at + 1))
      out.push_back(value_of(xml, "Description", at));
    return out;
  };
  EXPECT_EQ(names("FA-0002"),
            (std::vector<std::string>{"First", "Serviciu", "Second a", "Second b", "Third"}));
  EXPECT_EQ(names("FA-0003"),
            (std::vector<std::string>{"Before the first", "Serviciu", "After the numbers"}));
}

// The series, a dash and the number in four digits at least, whatever kind of value the number
// was stored as.
TEST_F(SaftMonth, AnInvoiceNumberIsItsSeriesADashAndFourDigits) {
  const std::pair<const char*, const char*> cases[] = {
      {"12345", "FA-12345"}, {"-5", "FA--005"},  {"'12'", "FA-0012"},
      {"'B7'", "FA-0000"},   {"2.5", "FA-0002"},
  };
  for (const auto& [stored, written] : cases) {
    db.exec(std::string("UPDATE invoices SET number = ") + stored + " WHERE id = 'i2'");
    const std::string xml = preview(3, std::nullopt);
    EXPECT_NE(xml.find(std::string("<InvoiceNo>") + written + "</InvoiceNo>"), std::string::npos)
        << stored;
    EXPECT_NE(xml.find("<InvoiceNo>FA-0003</InvoiceNo>"), std::string::npos) << stored;
  }
}

TEST_F(SaftMonth, SalesOnlyFileIsCleanedOfForbiddenCharacters) {
  db.exec("UPDATE contacts SET legal_name = 'Client\x0B Unu & <Co>' WHERE id = 'k1'");
  const util::Json answer =
      call("export_saft_d406", {{"params", {{"companyId", "c1"}, {"year", 2026}, {"month", 3}}}});
  const std::string xml = answer.get<std::string>();
  EXPECT_EQ(xml.rfind("\xEF\xBB\xBF<?xml", 0), 0u);
  EXPECT_EQ(value_of(xml, "CustomerName"), "Client Unu &amp; &lt;Co&gt;");
  EXPECT_EQ(count(xml, "<Invoice>"), 3);
  EXPECT_EQ(value_of(xml, "NetTotal", xml.find("FA-0002")), "497.65");
  EXPECT_EQ(value_of(xml, "Currency", xml.find("FA-0002")), "EUR");
}

TEST_F(SaftMonth, OfficialExportWritesRecordsAndSaysWhenTheFilingWasNotRecorded) {
  TempDir out;
  const fs::path dest = out.path() / "d406.xml";
  {
    FakeKit kit("printf 'E: structura\\n' > \"$7\"; echo Erori", "D406");
    ScopedEnv env(std::string(domain::kDukKitVariable), kit.root().string());
    const util::Json refused = call(
        "export_saft_official",
        {{"params", params(std::nullopt, 1, 2026, dest.string())}, {"skipDukOverride", false}});
    EXPECT_FALSE(refused["written"].get<bool>());
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks"), 0);
    const util::Json forced =
        call("export_saft_official",
             {{"params", params(std::nullopt, 1, 2026, dest.string())}, {"skipDukOverride", true}});
    EXPECT_TRUE(forced["written"].get<bool>());
    EXPECT_FALSE(forced["dukPassed"].get<bool>());
    EXPECT_TRUE(fs::exists(dest));
  }
  TempDir no_kit;
  ScopedEnv env(std::string(domain::kDukKitVariable), no_kit.path().string());
  const util::Json written =
      call("export_saft_official",
           {{"params", params(std::nullopt, 1, 2026, dest.string())}, {"skipDukOverride", false}});
  EXPECT_TRUE(written["written"].get<bool>());
  EXPECT_FALSE(written["dukAvailable"].get<bool>());
  std::ifstream in(dest);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(test::saft_schema_errors(text.str()), "");
  EXPECT_EQ(value_of(text.str(), "HeaderComment"), "T");
  for (const auto& entry : fs::directory_iterator(out.path()))
    EXPECT_EQ(entry.path().filename(), "d406.xml");  // no staged copy left behind
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM declaration_filings WHERE kind = 'SAFT' AND "
                      "period = '2026-01'"),
            2);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM period_locks WHERE period IN ('2026-01', "
                      "'2026-02', '2026-03')"),
            3);

  // The same export of April when the filing cannot be recorded: written, and said so.
  db.exec("DROP TABLE declaration_filings");
  const util::Json unfiled =
      call("export_saft_official",
           {{"params", params(4, std::nullopt, 2026, dest.string())}, {"skipDukOverride", false}});
  EXPECT_TRUE(unfiled["written"].get<bool>());
  bool reported = false;
  for (const auto& issue : unfiled["issues"])
    reported = reported || (issue["code"] == "FILING" && issue["severity"] == "error");
  EXPECT_TRUE(reported) << unfiled.dump();
}

}  // namespace
}  // namespace tovanel::testing
