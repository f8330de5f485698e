#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "commands/import/import_wave_c/dbf.hpp"
#include "commands/import/import_wave_c/saga_dbf.hpp"
#include "support/backend.hpp"
#include "util/json.hpp"

namespace tovanel {
namespace {

using util::Json;

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A table built byte by byte: fields of (name, type, length, decimals) and records of raw
// field texts, each padded with blanks; a record starting with '*' is deleted.
struct Column {
  std::string name;
  char type = 'C';
  int length = 10;
  int decimals = 0;
};

std::string table_bytes(const std::vector<Column>& columns,
                        const std::vector<std::vector<std::string>>& records,
                        std::uint8_t language_driver = 0, std::uint8_t version = 0x03) {
  std::size_t record_length = 1;
  for (const auto& c : columns) record_length += static_cast<std::size_t>(c.length);
  const std::size_t header_length = 32 + 32 * columns.size() + 1;
  std::string b(32, '\0');
  b[0] = static_cast<char>(version);
  const auto n = static_cast<std::uint32_t>(records.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  b[8] = static_cast<char>(header_length & 0xFF);
  b[9] = static_cast<char>(header_length >> 8);
  b[10] = static_cast<char>(record_length & 0xFF);
  b[11] = static_cast<char>(record_length >> 8);
  b[29] = static_cast<char>(language_driver);
  for (const auto& c : columns) {
    std::string d(32, '\0');
    d.replace(0, c.name.size(), c.name);
    d[11] = c.type;
    d[16] = static_cast<char>(c.length);
    d[17] = static_cast<char>(c.decimals);
    b += d;
  }
  b += '\r';
  for (const auto& r : records) {
    std::size_t first = 0;
    if (!r.empty() && r[0] == "*") {
      b += '*';
      first = 1;
    } else {
      b += ' ';
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      std::string v = i + first < r.size() ? r[i + first] : std::string();
      v.resize(static_cast<std::size_t>(columns[i].length), ' ');
      b += v;
    }
  }
  return b + '\x1A';
}

std::vector<std::string> texts(const Record& r) {
  std::vector<std::string> out;
  for (const auto& v : r) out.push_back(dbf_value_text(v));
  return out;
}

std::vector<std::vector<std::string>> read_all(Table& t) {
  std::vector<std::vector<std::string>> out;
  while (auto r = t.next()) out.push_back(texts(*r));
  return out;
}

// Tables written by python3-dbf, compared with what python3-dbfread reads from them.
class WrittenTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    const std::string cmd = "/usr/bin/python3 '" TOVANEL_SOURCE_DIR
                            "/tests/import/dbf_fixtures.py' '" +
                            dir_->path().string() + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << "python3-dbf and python3-dbfread are needed";
    tables_ = new Json(util::parse_json(slurp(dir_->path() / "tables.json")));
  }
  static void TearDownTestSuite() {
    delete tables_;
    delete dir_;
  }
  static std::string file(const std::string& name) { return slurp(dir_->path() / name); }

  // The fields and records that dbfread gave for one table.
  static void expect_as_dbfread(const std::string& name, Table& t, std::size_t drop_last = 0) {
    const Json& expected = (*tables_)[name];
    std::vector<std::string> names;
    for (const auto& f : t.fields()) names.push_back(f.name);
    EXPECT_EQ(Json(names), expected["fields"]) << name;
    const auto got = read_all(t);
    const std::size_t want = expected["records"].size() - drop_last;
    ASSERT_EQ(got.size(), want) << name;
    for (std::size_t r = 0; r < want; ++r) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(got[r][i], expected["records"][r][names[i]].get<std::string>())
            << name << " record " << r << " field " << names[i];
      }
    }
  }

  static testing::TempDir* dir_;
  static Json* tables_;
};
testing::TempDir* WrittenTables::dir_ = nullptr;
Json* WrittenTables::tables_ = nullptr;

TEST_F(WrittenTables, ReadAsDbfreadReadsThem) {
  const std::string dbt = file("p1250.dbt");
  const std::string fpt = file("pvfp.fpt");
  const std::string fox = file("pfox.fpt");
  struct Case {
    const char* name;
    std::optional<Memo> memo;
  };
  const Case cases[] = {{"p1250", Memo{dbt, false}},
                        {"pvfp", Memo{fpt, true}},
                        {"pfox", Memo{fox, true}},
                        {"pascii", std::nullopt},
                        {"countpast", Memo{dbt, false}}};
  for (const auto& c : cases) {
    const std::string bytes = file(std::string(c.name) + ".dbf");
    Table t = Table::open(bytes, std::nullopt, c.memo);
    expect_as_dbfread(c.name, t);
  }
  // dbfread hands back the record cut short with values made up from the missing bytes;
  // the reader stops before it.
  const std::string cut = file("truncated.dbf");
  Table t = Table::open(cut, std::nullopt, Memo{dbt, false});
  expect_as_dbfread("truncated", t, 1);
}

TEST_F(WrittenTables, MemoFileIsOptionalAndCodePageIsChosen) {
  const std::string bytes = file("p1250.dbf");
  Table bare = Table::open(bytes, std::nullopt);
  const auto first = bare.next();
  ASSERT_TRUE(first);
  EXPECT_EQ(dbf_value_text((*first)[4]), "");  // the memo, without its file

  EXPECT_EQ(choose_code_page(bytes, 16), Candidate::Cp1250);
  EXPECT_EQ(choose_code_page(file("pvfp.dbf"), 16), Candidate::Cp852);
  EXPECT_EQ(choose_code_page(file("pascii.dbf"), 16), std::nullopt);
}

TEST(DbfReader, RefusesWhatIsNoTable) {
  const std::string good = table_bytes({{"COD"}}, {{"A"}});
  std::string unknown_page = good;
  unknown_page[29] = '\x68';  // Kamenicky: no converter
  std::string long_header = good;
  long_header[8] = '\xFF';
  std::string bad_type = good;
  bad_type[32 + 11] = 'Q';
  const std::string cases[] = {"",
                               "plain text, long enough to pass for a header of 32 bytes",
                               good.substr(0, 40),
                               unknown_page,
                               long_header,
                               bad_type};
  for (const auto& bytes : cases) {
    EXPECT_THROW(Table::open(bytes, std::nullopt), DbfError) << bytes.size();
  }
  // Every value is read inside the buffer: a record count far past the data ends cleanly.
  std::string past = good;
  past[7] = '\x7F';
  Table t = Table::open(past, std::nullopt);
  EXPECT_EQ(read_all(t), (std::vector<std::vector<std::string>>{{"A"}}));
}

TEST(DbfReader, ValuesOfEveryKind) {
  const std::string bytes = table_bytes(
      {{"PRET", 'N', 24, 7}, {"F", 'F', 8, 2}, {"D", 'D', 8}, {"L", 'L', 1}, {"STAR", 'N', 6, 0}},
      {{"123456789012345.1234500", "  19.00", "20240229", "T", "******"},
       {"", "", "        ", "?", ""},
       {"1,5", "-0.50", "00000000", "n", "7"}});
  Table t = Table::open(bytes, std::nullopt);
  EXPECT_EQ(read_all(t), (std::vector<std::vector<std::string>>{
                             {"123456789012345.12345", "19", "20240229", "true", ""},
                             {"", "", "", "", ""},
                             {"1.5", "-0.5", "", "false", "7"}}));

  // A bad date or number makes its record unreadable, not the records after it.
  const std::string bad = table_bytes({{"D", 'D', 8}, {"N", 'N', 5}},
                                      {{"20240230", "1"}, {"20240101", "x1"}, {"", "2"}});
  Table b = Table::open(bad, std::nullopt);
  EXPECT_THROW(b.next(), DbfError);
  EXPECT_THROW(b.next(), DbfError);
  const auto last = b.next();
  ASSERT_TRUE(last);
  EXPECT_EQ(texts(*last), (std::vector<std::string>{"", "2"}));
  EXPECT_FALSE(b.next());
}

TEST(DbfReader, CodePageChoice) {
  // ş ţ ă in Windows-1250; the same bytes are other letters in CP852 and no UTF-8.
  const std::string w1250 = table_bytes({{"DEN", 'C', 20}}, {{"\xBA\xFE\xE3"}});
  EXPECT_EQ(choose_code_page(w1250, 16), Candidate::Cp1250);
  // î alone (0xEE) is ţ in CP852: both pages count one letter. The header decides, and
  // without a Romanian page declared the tie does not go to CP852.
  const std::vector<std::vector<std::string>> i_only = {{"\xEEnchiriere"}};
  EXPECT_EQ(choose_code_page(table_bytes({{"DEN", 'C', 20}}, i_only, 0xC8), 16), Candidate::Cp1250);
  EXPECT_EQ(choose_code_page(table_bytes({{"DEN", 'C', 20}}, i_only, 0x00), 16), Candidate::Cp1250);
  EXPECT_EQ(choose_code_page(table_bytes({{"DEN", 'C', 20}}, i_only, 0x64), 16), Candidate::Cp852);
  // UTF-8 text is refused by nothing but scores only as UTF-8.
  const std::string utf8 = table_bytes({{"DEN", 'C', 20}}, {{"Ștefan Țară"}});
  EXPECT_EQ(choose_code_page(utf8, 16), Candidate::Utf8);

  // The first 16 records without a letter: all records decide.
  std::vector<std::vector<std::string>> late(20, {"plain"});
  late.push_back({"\xBA\xFE"});
  const std::string late_table = table_bytes({{"DEN", 'C', 20}}, late);
  EXPECT_EQ(choose_code_page(late_table, 16), std::nullopt);
  Table t = open_for_import(late_table);
  std::optional<Record> r;
  while (auto next = t.next()) r = next;
  EXPECT_EQ(dbf_value_text((*r)[0]), "şţ");
}

// The adapter over hand-built tables.
ParsedImport staged(const std::vector<Column>& columns,
                    const std::vector<std::vector<std::string>>& records,
                    std::optional<Json> map = std::nullopt) {
  return import_saga_dbf(table_bytes(columns, records, 0xC8), map);
}  // namespace

TEST(SagaDbf, PartnerOrArticleTable) {
  // SAGA's own article table: COD and DENUMIRE name partners too, but nothing here is a
  // fiscal code while UM, TVA and PRET_VANZ only articles have.
  const auto articles = staged({{"COD"},
                                {"DENUMIRE", 'C', 30},
                                {"UM", 'C', 5},
                                {"TVA", 'N', 5, 2},
                                {"PRET_VANZ", 'N', 10, 2}},
                               {{"A1", "H\xE2rtie A4", "top", "19.00", "12.50"}});
  ASSERT_EQ(articles.products.size(), 1u);
  EXPECT_TRUE(articles.contacts.empty());
  EXPECT_TRUE(articles.warnings.empty());
  const auto& p = articles.products[0];
  EXPECT_EQ(p.source, "SAGA_DBF_ARTICOL");
  EXPECT_EQ(p.code, "A1");
  EXPECT_EQ(p.dedup_key, "A1");
  EXPECT_EQ(p.name, "Hârtie A4");
  EXPECT_EQ(p.vat_rate, "19");
  EXPECT_EQ(p.unit_price, "12.5");
  EXPECT_EQ(p.raw_json,
            R"({"COD":"A1","DENUMIRE":"Hârtie A4","PRET_VANZ":12.5,"TVA":19,"UM":"top"})");

  // A fiscal-code column makes it a partner table whatever else it holds.
  const auto partners = staged({{"COD"},
                                {"DENUMIRE", 'C', 30},
                                {"Cod_Fiscal", 'C', 16},
                                {"REG_COM", 'C', 14},
                                {"PF", 'C', 2},
                                {"UM", 'C', 5}},
                               {{"P1", "Alfa", " ro 0012345 ", "J12/1/2000", "da"},
                                {"", "Beta", "RO", "J40/2/2001", "N"},
                                {"", "", "", "", ""}});
  EXPECT_TRUE(partners.products.empty());
  EXPECT_TRUE(partners.warnings.empty());
  ASSERT_EQ(partners.contacts.size(), 3u);
  const auto& a = partners.contacts[0];
  EXPECT_EQ(a.source, "SAGA_DBF_PARTNER");
  EXPECT_EQ(a.cui_raw, "ro 0012345");
  EXPECT_EQ(a.cui_canonical, "12345");
  EXPECT_EQ(a.dedup_key, "12345");
  EXPECT_EQ(a.source_code, "P1");  // the code over the registration number
  EXPECT_EQ(a.is_individual, true);
  EXPECT_EQ(a.contact_type, "INDIVIDUAL");
  const auto& b = partners.contacts[1];
  EXPECT_EQ(b.cui_canonical, "");
  EXPECT_EQ(b.dedup_key, std::nullopt);
  EXPECT_EQ(b.source_code, "J40/2/2001");
  EXPECT_EQ(b.is_individual, false);
  EXPECT_EQ(b.contact_type, "COMPANY");
  EXPECT_EQ(partners.contacts[2].is_individual, std::nullopt);
  EXPECT_EQ(partners.contacts[2].legal_name, std::nullopt);

  // Partner columns without a fiscal code still make partners, with the warning.
  const auto unnamed = staged({{"DEN", 'C', 20}, {"ORAS", 'C', 20}}, {{"Gama", "Iasi"}});
  ASSERT_EQ(unnamed.contacts.size(), 1u);
  EXPECT_EQ(unnamed.warnings,
            std::vector<std::string>{"SAGA DBF parteneri: câmpul CUI/CIF nu a fost găsit "
                                     "(COD_FISCAL/CUI/CIF). Deduplicarea după CUI va fi "
                                     "indisponibilă."});
  const auto nothing = staged({{"COD FISCAL", 'C', 12}, {"CODFISC", 'C', 12}}, {{"1", "2"}});
  EXPECT_TRUE(nothing.contacts.empty() && nothing.products.empty());
  ASSERT_EQ(nothing.warnings.size(), 1u);
  EXPECT_TRUE(nothing.warnings[0].starts_with("SAGA DBF: nicio coloană recunoscută"));
}

TEST(SagaDbf, ColumnMap) {
  const std::vector<Column> columns = {
      {"X1", 'C', 12}, {"NUME", 'C', 20}, {"COTA", 'N', 5, 2}, {"PRET", 'N', 8, 2}};
  const std::vector<std::vector<std::string>> rows = {{"RO12345674", "Delta", "21", "9.99"}};
  // The wizard's targets: its "(skip)" leaves a column out, its "vatRate" is the VAT rate.
  const auto wizard =
      staged(columns, rows,
             Json{{"X1", "(skip)"}, {"NUME", "name"}, {"COTA", "vatRate"}, {"PRET", "(skip)"}});
  ASSERT_EQ(wizard.products.size(), 1u);  // NUME is no article column by itself
  EXPECT_EQ(wizard.products[0].vat_rate, "21");
  EXPECT_EQ(wizard.products[0].name, "Delta");
  EXPECT_EQ(wizard.products[0].unit_price, std::nullopt);
  // A map key in upper case matches a column in any case; cif makes X1 the fiscal code.
  const auto mapped = staged(columns, rows, Json{{"X1", "cif"}});
  ASSERT_EQ(mapped.contacts.size(), 1u);
  EXPECT_EQ(mapped.contacts[0].cui_canonical, "12345674");
  EXPECT_EQ(mapped.contacts[0].legal_name, "Delta");
  // A target neither table knows leaves the column to its own name.
  const auto unknown = staged({{"CUI", 'C', 12}, {"NUME", 'C', 20}}, rows, Json{{"CUI", "colour"}});
  ASSERT_EQ(unknown.contacts.size(), 1u);
  EXPECT_EQ(unknown.contacts[0].cui_canonical, "12345674");
}

TEST(SagaDbf, RecordsThatCannotBeRead) {
  // UTF-8 text with one record of stray bytes: two rows and one warning.
  const std::string bytes =
      table_bytes({{"CUI", 'C', 12}, {"DEN", 'C', 20}},
                  {{"1", "Ștefan"}, {"*", "2", "Șters"}, {"3", "\xC8\x01rău"}, {"4", "Țiglă"}}, 0);
  const auto parsed = import_saga_dbf(bytes, std::nullopt);
  ASSERT_EQ(parsed.contacts.size(), 2u);
  EXPECT_EQ(parsed.contacts[1].legal_name, "Țiglă");
  ASSERT_EQ(parsed.warnings.size(), 1u);
  EXPECT_TRUE(parsed.warnings[0].starts_with("SAGA DBF: rând necitibil: ")) << parsed.warnings[0];

  try {
    import_saga_dbf("", std::nullopt);
    ADD_FAILURE();
  } catch (const AppError& e) {
    EXPECT_TRUE(std::string(e.what()).find("SAGA DBF: nu se poate deschide fișierul: ") !=
                std::string::npos)
        << e.what();
  }
  const auto no_fields = import_saga_dbf(table_bytes({}, {}), std::nullopt);
  EXPECT_EQ(no_fields.warnings, std::vector<std::string>{"SAGA DBF: fișier fără coloane."});
}

class DbfCommands : public ::testing::Test {
 protected:
  DbfCommands() {
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('co-a', 'RO11223342', 'Alfa SRL', 'Str. 1', 'Cluj', 'CJ')");
  }
  std::string write(const std::string& name, const std::string& content) {
    const auto path = files.path() / name;
    std::ofstream(path, std::ios::binary) << content;
    return path.string();
  }
  testing::Backend backend;
  testing::MigratedDb& db = backend.db;
  testing::TempDir files;
};

TEST_F(DbfCommands, StagesEveryChosenFileWithItsMemo) {
  // Partners in Windows-1250 with a dBase III memo beside them, and an article table.
  std::string partners =
      table_bytes({{"COD_FISCAL", 'C', 12}, {"DENUMIRE", 'C', 30}, {"ADRESA", 'M', 10}},
                  {{"RO12345674", "Societatea \xBAi fiii", "         1"}}, 0xC8, 0x83);
  std::string memo(512, '\0');
  memo +=
      "Str. \xDE"
      "es\xE3torilor 3\x1A\x1A";
  write("Parteneri.dbf", partners);
  write("PARTENERI.DBT", memo);
  const std::string articles =
      table_bytes({{"CODARTICOL"}, {"DESCRIERE", 'C', 20}, {"PRET_VANZ", 'N', 10, 2}},
                  {{"A1", "Consultan\xFE\xE3", "150.00"}}, 0xC8);
  write("Articole.dbf", articles);

  const auto staged = backend.call(
      "import_wave_c_stage",
      {{"companyId", "co-a"},
       {"source", "SAGA_DBF"},
       {"filePaths",
        {(files.path() / "Parteneri.dbf").string(), (files.path() / "Articole.dbf").string()}}});
  ASSERT_TRUE(staged.ok) << staged.json;
  const std::string batch = staged.value()["batchId"];
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_staging_contact"), 1);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM import_staging_product"), 1);
  auto conn = db.pool->acquire();
  auto st =
      conn->prepare("SELECT legal_name, address FROM import_staging_contact WHERE batch_id = ?1");
  st.bind(1, batch);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "Societatea şi fiii");
  EXPECT_EQ(st.text(1), "Str. Ţesătorilor 3");
  auto pt = conn->prepare("SELECT name, unit_price FROM import_staging_product");
  ASSERT_TRUE(pt.step());
  EXPECT_EQ(pt.text(0), "Consultanţă");
  EXPECT_EQ(pt.text(1), "150");
}

TEST_F(DbfCommands, DetectColumns) {
  const std::string table = table_bytes(
      {{"Cod_Fiscal", 'C', 12}, {"COTA", 'N', 6, 2}, {"ACTIV", 'L', 1}, {"DATA", 'D', 8}},
      {{"*", "RO1", "5", "F", "20200101"}, {"RO12345674", "19.00", "T", "20240305"}});
  const std::string path = write("t.dbf", table);
  const std::string other = write("other.dbf", table_bytes({{"X"}}, {{"x"}}));
  auto detect = [&](const std::string& source, Json paths) {
    return backend.call("import_wave_c_detect_columns",
                        {{"companyId", "co-a"}, {"source", source}, {"filePaths", paths}});
  };
  const auto a = detect("saga_dbf", Json{path, other});
  ASSERT_TRUE(a.ok) << a.json;
  EXPECT_EQ(a.value(), Json::parse(R"([{"name":"Cod_Fiscal","sample":"RO12345674"},
      {"name":"COTA","sample":"19"},{"name":"ACTIV","sample":"true"},
      {"name":"DATA","sample":"20240305"}])"));

  const auto other_source = detect("WINMENTOR_TXT", Json::array());
  ASSERT_TRUE(other_source.ok);
  EXPECT_EQ(other_source.value(), Json::array());
  const auto blank = detect(" SAGA_DBF", Json{path});
  EXPECT_FALSE(blank.ok);
  EXPECT_NE(blank.json.find("Unknown import source:  SAGA_DBF"), std::string::npos) << blank.json;
  const auto empty = detect("SAGA_DBF", Json{write("empty.dbf", "")});
  EXPECT_FALSE(empty.ok);
  EXPECT_NE(empty.json.find("SAGA DBF: citire header eșuată: "), std::string::npos) << empty.json;

  // An undecodable first record leaves every sample empty, though later ones read.
  // (0x81 is a letter in CP852 and a control in Windows-1250, neither of them Romanian, so
  // the declared Windows-1252 reads the table, where 0x81 is no character.)
  const std::string broken = table_bytes({{"DEN", 'C', 8}}, {{"\x81"}, {"ok"}}, 0);
  const auto b = detect("SAGA_DBF", Json{write("broken.dbf", broken)});
  ASSERT_TRUE(b.ok) << b.json;
  EXPECT_EQ(b.value(), Json::parse(R"([{"name":"DEN","sample":""}])"));
}

}  // namespace
}  // namespace tovanel
