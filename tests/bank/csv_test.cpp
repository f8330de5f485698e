#include "bank/csv.hpp"

#include <gtest/gtest.h>

#include "bank/corpus.hpp"

namespace tovanel::bank {
namespace {

TEST(CsvHelpers, Dates) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"2024-03-05", "2024-03-05"},
      {"2024-03-05T10:22:00", "2024-03-05"},
      {"05.03.2024", "2024-03-05"},
      {"5.3.2024", "2024-03-05"},
      {"05.03.2024 10:22", std::nullopt},
      {"5 Martie 2024", "2024-03-05"},
      {"5 mai 2024", "2024-05-05"},
      {"32 martie 2024", std::nullopt},
      {"5 mar. 2024", std::nullopt},
      // Dates that do not exist are no dates.
      {"31.13.24", std::nullopt},
      {"2025-13-45", std::nullopt},
      {"2024-00-00", std::nullopt},
      {"99.99.-5", std::nullopt},
      {"01.01.-5", std::nullopt},
      {"30.02.2024", std::nullopt},
      {"29.02.2024", "2024-02-29"},
      {"2024/03/05", "2024-03-05"},
      {"05/03/2024", "2024-03-05"},
      {"05-03-2024", "2024-03-05"},
      {"5.3.24", std::nullopt},
      {"", std::nullopt},
      {"..........", std::nullopt},
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(parse_statement_date(text), date) << text;
}

TEST(CsvHelpers, Amounts) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"1,234.56", "1234.56"},
      {"1.234,56", "1234.56"},
      {"1,5", "1.5"},
      {"1,234", "1.234"},
      {"1.234.567", std::nullopt},
      {"1 234,56", std::nullopt},
      {"1\xC2\xA0"
       "234,56",
       "1234.56"},
      {"-1.234,56", "-1234.56"},
      {"+12", "12"},
      {"1e3", "1000"},
      {"", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& [text, amount] : cases) {
    const auto value = parse_statement_amount(text);
    EXPECT_EQ(value ? std::optional(value->to_string()) : std::nullopt, amount) << text;
  }
}

TEST(CsvHelpers, DelimiterCellsAndHeader) {
  EXPECT_EQ(detect_csv_delimiter("a;b,c;d"), ';');
  EXPECT_EQ(detect_csv_delimiter("a;b,c"), ',');
  EXPECT_EQ(detect_csv_delimiter(""), ',');
  // Quotes do not hide delimiters from the count.
  EXPECT_EQ(detect_csv_delimiter("\"a,b,c,d\";x"), ',');
  EXPECT_EQ(split_csv_line("a;;b;", ';'), (std::vector<std::string>{"a", "", "b", ""}));
  EXPECT_EQ(split_csv_line(" \"x;y\" ; \"say \"\"hi\"\"\"", ';'),
            (std::vector<std::string>{"x;y", "say hi"}));
  EXPECT_TRUE(is_header_row({"Data", "Sumă"}));
  EXPECT_TRUE(is_header_row({"Booking date", "Amount"}));
  EXPECT_FALSE(is_header_row({"Data", "Descriere"}));
}

TEST(CsvGeneric, PreambleHeaderAndSemicolons) {
  const auto s = parse_bank_csv(testing::corpus_file("csv/generic.csv"));
  ASSERT_FALSE(s.warnings.empty());
  EXPECT_EQ(s.warnings[0], "CSV: 2 rând(uri) de preambul ignorate înainte de antetul coloanelor.");
  EXPECT_EQ(s.statement_date, "2024-03-05");
  EXPECT_EQ(s.integrity_ok, std::nullopt);
  ASSERT_EQ(s.transactions.size(), 2u);
  EXPECT_EQ(s.transactions[0].amount.to_string(), "-1234.56");
  EXPECT_EQ(s.transactions[0].reference, "Plata");
  EXPECT_EQ(s.transactions[0].currency, "");
  EXPECT_EQ(s.transactions[1].reference, "Incasare; FACT-0015");
  EXPECT_EQ(s.transactions[1].amount.to_string(), "1000.00");
}

TEST(CsvGeneric, PreferredDateColumnAndDebitCredit) {
  const auto s = parse_bank_csv(testing::corpus_file("csv/debit_credit.csv"));
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].booking_date, "2024-03-03");
  EXPECT_EQ(s.transactions[0].value_date, "2024-03-01");
  EXPECT_EQ(s.transactions[0].amount.to_string(), "100.00");

  const auto rows = parse_bank_csv(
      "Data;Debit;Credit;Beneficiar;IBAN\n01.03.2024;50;;ACME;RO49X\n02.03.2024;0;;;\n"
      "03.03.2024;x;5\nzz;1;\n;1;\n2025-13-45;1;\n");
  ASSERT_EQ(rows.transactions.size(), 2u);
  EXPECT_EQ(rows.transactions[0].amount.to_string(), "-50");
  EXPECT_EQ(rows.transactions[0].counterparty_name, "ACME");
  EXPECT_EQ(rows.transactions[0].counterparty_iban, "RO49X");
  EXPECT_EQ(rows.transactions[1].amount.to_string(), "5");
  EXPECT_EQ(rows.transactions[1].counterparty_name, std::nullopt);
  EXPECT_EQ(rows.warnings, (std::vector<std::string>{
                               "Rândul 3: debitul și creditul sunt zero sau goale — ignorat.",
                               "Rândul 5: data 'zz' nu poate fi citită — ignorat.",
                               "Rândul 7: data '2025-13-45' nu poate fi citită — ignorat."}));
}

TEST(CsvGeneric, AmountColumnWinsAndEmptyFiles) {
  const auto s =
      parse_bank_csv("Data,Suma,Debit,Credit\n2024-01-01,\"-7,5\",1,2\n2024-01-02,x,1,2\n");
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].amount.to_string(), "-7.5");
  EXPECT_EQ(s.warnings,
            std::vector<std::string>{"Rândul 3: suma 'x' nu poate fi citită — ignorat."});
  const auto empty = parse_bank_csv(" \r\n\n\t\n");
  EXPECT_EQ(empty.warnings, std::vector<std::string>{"Fișier CSV gol."});
  EXPECT_TRUE(empty.transactions.empty());
}

TEST(CsvGeneric, Windows1250File) {
  const auto s = parse_bank_csv("Data;Descriere;Sum\xe3\n05.03.2024;Plat\xe3 \xaatefan;10\n");
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].reference, "Plată Ştefan");
  EXPECT_EQ(s.transactions[0].amount.to_string(), "10");
}

TEST(BankProfiles, Detection) {
  struct Case {
    std::vector<std::string> lines;
    std::optional<BankProfileKind> kind;
    std::size_t header = 0;
  } cases[] = {
      {{"Extras", "x", "y",
        "Data finalizarii tranzactiei;Tranzactii finalizate (detalii);Debit (suma);Credit (suma)"},
       BankProfileKind::BcrGeorge,
       3},
      {{"Data finalizarii tranzactiei,Tranzactii finalizate (detalii),Debit (suma),Credit "
        "(suma),Data tranzactie,Descriere,Referinta tranzactiei"},
       BankProfileKind::BcrGeorge,
       0},
      {{"Data tranzactie,Descriere,Referinta tranzactiei,Debit,Credit"}, BankProfileKind::Bt24, 0},
      {{"ING Bank N.V.", "Data;Detalii tranzactie;Debit;Credit"}, BankProfileKind::IngHomeBank, 1},
      {{"Titular cont: X", "Data;Detalii tranzactie;Debit;Credit"},
       BankProfileKind::IngHomeBank,
       1},
      {{"Data;Detalii tranzactie;Debit;Credit"}, std::nullopt, 0},
  };
  for (const auto& c : cases) {
    const auto p = detect_bank_profile(c.lines);
    ASSERT_EQ(p.has_value(), c.kind.has_value()) << c.lines.back();
    if (!p) continue;
    EXPECT_EQ(p->kind, *c.kind);
    EXPECT_EQ(p->header_index, c.header);
  }
}

TEST(BankProfiles, HelpersForIbanAndCounterparty) {
  EXPECT_TRUE(is_iban_like("ro49 aaaa 1b31 0075 9384 0000"));
  EXPECT_FALSE(is_iban_like("RO49AAAA1B3100"));
  EXPECT_FALSE(is_iban_like("RO49-AAAA-1B31-0075-9384"));
  const auto ids = extract_counterparty_ids(
      "Beneficiar: ACME SRL; RO49 AAAA 1B31 0075 9384 0000; codfiscal RO12345678 - Plata factura",
      {"beneficiar:"});
  ASSERT_TRUE(ids);
  EXPECT_EQ(ids->name, "ACME SRL");
  EXPECT_EQ(ids->iban, "RO49 AAAA 1B31 0075 9384 0000");
  EXPECT_EQ(ids->cui, "12345678");
  EXPECT_EQ(extract_counterparty_ids("BENEFICIAR: X; codfisc 1", {"beneficiar:"})->cui,
            std::nullopt);
  EXPECT_EQ(extract_counterparty_ids("beneficiar: X; codfisc 12345678901", {"beneficiar:"})->cui,
            std::nullopt);
  EXPECT_FALSE(extract_counterparty_ids("Plata", {"platitor:"}));
}

ParsedStatement profile_statement(const std::string& bytes) {
  const auto p = detect_bank_profile(statement_lines(decode_statement_text(bytes)));
  EXPECT_TRUE(p);
  return p ? parse_bank_profile_rows(bytes, *p) : ParsedStatement{};
}

TEST(BankProfiles, Bt24) {
  const auto s = profile_statement(testing::corpus_file("csv/bt24.csv") +
                                   "bad date,,x,,1,\n07.03.2024,,,,0,\n");
  ASSERT_EQ(s.transactions.size(), 2u);
  EXPECT_EQ(s.transactions[0].amount.to_string(), "-150.00");
  EXPECT_EQ(s.transactions[0].counterparty_name, "ACME SRL");
  EXPECT_EQ(s.transactions[0].counterparty_iban, "RO49AAAA1B31007593840000");
  EXPECT_EQ(s.transactions[0].reference, "BT123");
  EXPECT_EQ(s.transactions[0].value_date, "2024-03-05");
  EXPECT_EQ(s.transactions[1].counterparty_name, "CLIENT SRL");
  EXPECT_EQ(s.transactions[1].counterparty_iban, std::nullopt);
  EXPECT_EQ(s.transactions[1].reference, "Incasare;a;b;CLIENT SRL;nu-iban");
  EXPECT_EQ(s.warnings,
            (std::vector<std::string>{"Format detectat: Banca Transilvania (BT24)",
                                      "Rând 4: dată neparsabilă „bad date” — ignorat.",
                                      "Rând 5: debit și credit ambele zero/goale — ignorat."}));
}

TEST(BankProfiles, BcrGeorgeBalancesAndCounterparty) {
  const std::string header =
      "Preambul\nData finalizarii tranzactiei;Tranzactii finalizate (detalii);Debit (suma);"
      "Credit (suma);Valuta;Sold contabil initial;Sold contabil final\n";
  const std::string line =
      "05.03.2024;\"Platitor: CLIENT SA; codfisc 998877 - Incasare\";;200;ron;1000;";
  const auto good = profile_statement(header + line + "1200\n");
  ASSERT_EQ(good.transactions.size(), 1u);
  EXPECT_EQ(good.currency, "RON");
  EXPECT_EQ(good.integrity_ok, true);
  EXPECT_EQ(good.transactions[0].counterparty_name, "CLIENT SA");
  EXPECT_EQ(good.transactions[0].counterparty_cui, "998877");
  EXPECT_EQ(good.warnings,
            (std::vector<std::string>{
                "Format detectat: BCR (George)",
                "CSV: 1 rând(uri) de preambul ignorate înainte de antetul coloanelor."}));
  const auto bad = profile_statement(header + line + "1300\n");
  EXPECT_EQ(bad.integrity_ok, false);
  EXPECT_EQ(bad.warnings.back(),
            "Verificare integritate BCR: soldul inițial + tranzacții ≠ sold final, diferență "
            "100,00.");
  // Money in without a payer marker takes the beneficiary's data.
  const auto in = profile_statement(
      header + "05.03.2024;\"Beneficiar: ACME SRL; RO49 AAAA 1B31 0075 9384 0000\";;50;RON;;\n");
  ASSERT_EQ(in.transactions.size(), 1u);
  EXPECT_EQ(in.transactions[0].counterparty_name, "ACME SRL");
  EXPECT_EQ(in.transactions[0].counterparty_iban, "RO49 AAAA 1B31 0075 9384 0000");
  EXPECT_EQ(in.transactions[0].amount.to_string(), "50");
}

TEST(BankProfiles, IngContinuationLinesAndShiftedColumns) {
  const auto s = profile_statement(
      "ING Bank\nData;Detalii tranzactie;Debit;Credit\n05.03.2024;Plata;;10,00\n;factura 12;;\n"
      "Titular cont;;;\n");
  ASSERT_EQ(s.transactions.size(), 1u);
  EXPECT_EQ(s.transactions[0].reference, "Plata factura 12");
  EXPECT_EQ(s.transactions[0].txn_hash, compute_txn_hash("2024-03-05", s.transactions[0].amount,
                                                         std::string("Plata factura 12")));
  // Amounts one column right of their header cells.
  const auto shifted = profile_statement(
      "ING "
      "Bank\nData;Detalii;Debit;Credit\n05.03.2024;Plata;;20,00;\n06.03.2024;Incasare;;;30,00\n");
  ASSERT_EQ(shifted.transactions.size(), 2u);
  EXPECT_EQ(shifted.transactions[0].amount.to_string(), "-20.00");
  EXPECT_EQ(shifted.transactions[1].amount.to_string(), "30.00");
}

}  // namespace
}  // namespace tovanel::bank
