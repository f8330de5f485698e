#include "db/partners/accounts.hpp"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kDbAccountsCodeTaken =
    "Contul cu codul '{}' există deja pentru această companie.";
constexpr std::string_view kCodeInvalid =
    "Cod de cont invalid: '{}'. Un cont sintetic are 3-6 cifre (de ex. 401, 4111), iar un cont "
    "analitic se scrie cont.sufix (de ex. 5121.01).";
constexpr std::string_view kClassMismatch =
    "Clasa {} nu corespunde contului {}: clasa unui cont este prima cifră a codului ({}).";
constexpr std::string_view kAnalyticNeedsClass =
    "Contul analitic {} trebuie să aibă clasa {}, prima cifră a codului.";
constexpr std::string_view kParentMissing =
    "Contul părinte {} nu există în planul de conturi al companiei.";
constexpr std::string_view kParentNotPrefix =
    "Contul {} nu poate fi subordonat contului {}: codul unui cont începe cu codul contului "
    "părinte (de ex. 4111 sub 411, 5121.01 sub 5121).";
constexpr std::string_view kInUse = "Contul {} nu poate fi {}: {}.";
constexpr std::string_view kDeleted = "șters";
constexpr std::string_view kRecoded = "recodificat";

constexpr const char* kDbAccountsList =
    "SELECT id, company_id, account_code, account_name, account_class, parent_code, active, "
    "created_at, updated_at FROM chart_of_accounts WHERE company_id = ?1 ORDER BY account_code";
constexpr const char* kDbAccountsSelectOne =
    "SELECT id, company_id, account_code, account_name, account_class, parent_code, active, "
    "created_at, updated_at FROM chart_of_accounts WHERE id = ?1";
constexpr const char* kDbAccountsInsert =
    "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, "
    "parent_code, active, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";
constexpr const char* kDbAccountsUpdate =
    "UPDATE chart_of_accounts SET account_code = ?2, account_name = ?3, account_class = ?4, "
    "parent_code = ?5, active = ?6, updated_at = ?7 WHERE id = ?1 AND company_id = ?8";
constexpr const char* kDbAccountsDelete =
    "DELETE FROM chart_of_accounts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kChildren =
    "SELECT account_code FROM chart_of_accounts WHERE company_id = ?1 AND parent_code = ?2 "
    "ORDER BY account_code LIMIT 3";
constexpr const char* kCodeExists =
    "SELECT 1 FROM chart_of_accounts WHERE company_id = ?1 AND account_code = ?2";
constexpr const char* kJournalLines =
    "SELECT COUNT(*) FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
    "WHERE j.company_id = ?1 AND e.account_code = ?2";
constexpr const char* kMappingUses =
    "SELECT COUNT(*) FROM account_mapping WHERE company_id = ?1 AND (stock_account = ?2 OR "
    "expense_account = ?2 OR income_account = ?2)";
constexpr const char* kProductUses =
    "SELECT COUNT(*) FROM products WHERE company_id = ?1 AND stock_account = ?2";
constexpr const char* kAssetUses =
    "SELECT COUNT(*) FROM fixed_assets WHERE company_id = ?1 AND account_id = ?2";
// Standard rows that older backfills wrote without a class or parent, or under a parent
// that names no account of the company (427 under "42", 462 under "46"), take the
// standard values.
constexpr const char* kRepairClass =
    "UPDATE chart_of_accounts SET account_class = ?3 WHERE company_id = ?1 AND account_code = ?2 "
    "AND account_class IS NULL";
constexpr const char* kRepairParent =
    "UPDATE chart_of_accounts SET parent_code = ?3 WHERE company_id = ?1 AND account_code = ?2 "
    "AND (parent_code IS NULL OR parent_code NOT IN "
    "(SELECT account_code FROM chart_of_accounts WHERE company_id = ?1))";
constexpr const char* kSeedInsert =
    "INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, "
    "account_class, parent_code, active, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?7)";

std::int64_t db_accounts_now_seconds() { return util::unix_seconds_now(); }

Account db_accounts_read_account(const Statement& st) {
  Account a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.account_code = text(st, 2, "account_code");
  a.account_name = text(st, 3, "account_name");
  a.account_class = st.optional_int64(4);
  a.parent_code = st.optional_text(5);
  a.active = flag(st, 6, "active");
  a.created_at = int64(st, 7, "created_at");
  a.updated_at = int64(st, 8, "updated_at");
  return a;
}

// Runs a write whose only expected refusal is the unique code of the company.
void exec_unique_code(Statement& st, const std::string& code) {
  try {
    st.exec();
  } catch (const AppError& e) {
    if (e.text().find("UNIQUE") != std::string::npos) {
      throw AppError::conflict(fmt::format(fmt::runtime(kDbAccountsCodeTaken), code));
    }
    throw;
  }
}

bool db_accounts_all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

bool letters_or_digits(std::string_view text) {
  for (char c : text) {
    const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!ok) return false;
  }
  return !text.empty();
}

// "4111" -> {"4111"}; "5121.01" -> {"5121", "01"}.
std::vector<std::string_view> code_parts(std::string_view code) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = code.find('.', start);
    parts.push_back(code.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

bool is_valid_code(std::string_view code) {
  const auto parts = code_parts(code);
  const auto synthetic = parts.front();
  if (!db_accounts_all_digits(synthetic) || synthetic.size() < 3 || synthetic.size() > 6 ||
      synthetic.front() == '0') {
    return false;
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (!letters_or_digits(parts[i]) || parts[i].size() > 10) return false;
  }
  return true;
}

bool is_analytic(std::string_view code) { return code.find('.') != std::string_view::npos; }

// The account an analytic details: "5121.01" -> "5121", "5121.01.02" -> "5121.01".
std::string detailed_account(std::string_view code) {
  return std::string(code.substr(0, code.rfind('.')));
}

// A parent is a higher-ranked account of the same code: 411 of 4111, 5121 of 5121.01.
bool is_parent_code(std::string_view parent, std::string_view code) {
  if (parent.empty() || parent.size() >= code.size()) return false;
  if (is_analytic(parent)) {
    return code.substr(0, parent.size()) == parent && code[parent.size()] == '.';
  }
  const auto synthetic = code_parts(code).front();
  return synthetic.substr(0, parent.size()) == parent &&
         (synthetic.size() > parent.size() || is_analytic(code));
}

bool code_exists(Connection& conn, const std::string& company_id, const std::string& code) {
  auto st = conn.prepare(kCodeExists);
  st.bind(1, company_id).bind(2, code);
  return st.step();
}

// Refuses a code, class or parent that a chart of accounts cannot hold; fills the parent
// of an analytic account with the account it details when none is given.
void check_account(Connection& conn, const std::string& company_id, const std::string& code,
                   const std::optional<std::int64_t>& account_class,
                   std::optional<std::string>& parent) {
  if (!is_valid_code(code))
    throw AppError::validation(fmt::format(fmt::runtime(kCodeInvalid), code));
  const int first_digit = code.front() - '0';
  if (account_class && *account_class != first_digit) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kClassMismatch), *account_class, code, first_digit));
  }
  if (is_analytic(code)) {
    if (!account_class) {
      throw AppError::validation(fmt::format(fmt::runtime(kAnalyticNeedsClass), code, first_digit));
    }
    if (!parent || parent->empty()) parent = detailed_account(code);
  }
  if (!parent || parent->empty()) return;
  if (!is_parent_code(*parent, code)) {
    throw AppError::validation(fmt::format(fmt::runtime(kParentNotPrefix), code, *parent));
  }
  if (!code_exists(conn, company_id, *parent)) {
    throw AppError::validation(fmt::format(fmt::runtime(kParentMissing), *parent));
  }
}

std::int64_t count_of(Connection& conn, const char* sql, const std::string& company_id,
                      const std::string& code) {
  auto st = conn.prepare(sql);
  st.bind(1, company_id).bind(2, code);
  st.step();
  return st.int64(0);
}

// Refuses to remove or recode an account that other accounts detail or records use.
void refuse_if_used(Connection& conn, const std::string& company_id, const std::string& code,
                    std::string_view action) {
  std::vector<std::string> reasons;
  {
    auto st = conn.prepare(kChildren);
    st.bind(1, company_id).bind(2, code);
    std::vector<std::string> children;
    while (st.step()) children.push_back(st.text(0));
    if (!children.empty()) {
      reasons.push_back(fmt::format("are conturi subordonate ({})", fmt::join(children, ", ")));
    }
  }
  if (const auto n = count_of(conn, kJournalLines, company_id, code); n > 0)
    reasons.push_back(fmt::format("are {} înregistrări în registrul jurnal", n));
  if (count_of(conn, kMappingUses, company_id, code) > 0)
    reasons.push_back("este folosit în conturile tipurilor de produs");
  if (count_of(conn, kProductUses, company_id, code) > 0)
    reasons.push_back("este contul de stoc al unor produse");
  if (count_of(conn, kAssetUses, company_id, code) > 0)
    reasons.push_back("este contul unor mijloace fixe");
  if (!reasons.empty()) {
    throw AppError::validation(
        fmt::format(fmt::runtime(kInUse), code, action, fmt::join(reasons, "; ")));
  }
}

// Whole numbers in their numeric order ("9" before "10"), anything else as text.
int compare_segment(std::string_view a, std::string_view b) {
  if (db_accounts_all_digits(a) && db_accounts_all_digits(b)) {
    auto strip = [](std::string_view s) {
      while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
      return s;
    };
    const auto x = strip(a);
    const auto y = strip(b);
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    if (const int c = x.compare(y); c != 0) return c;
  }
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool account_code_before(std::string_view a, std::string_view b) {
  const auto x = code_parts(a);
  const auto y = code_parts(b);
  // The synthetic part in text order keeps a family together: 401, 401.01, 4011, 402.
  if (const int c = x.front().compare(y.front()); c != 0) return c < 0;
  for (std::size_t i = 1; i < x.size() && i < y.size(); ++i) {
    if (const int c = compare_segment(x[i], y[i]); c != 0) return c < 0;
  }
  if (x.size() != y.size()) return x.size() < y.size();
  return a < b;
}

std::vector<Account> list_chart_accounts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbAccountsList);
  st.bind(1, company_id);
  std::vector<Account> accounts;
  while (st.step()) accounts.push_back(db_accounts_read_account(st));
  std::stable_sort(accounts.begin(), accounts.end(), [](const Account& a, const Account& b) {
    return account_code_before(a.account_code, b.account_code);
  });
  return accounts;
}

Account fetch_account(Connection& conn, const std::string& id, const std::string& company_id) {
  auto st = conn.prepare(kDbAccountsSelectOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  Account a = db_accounts_read_account(st);
  if (a.company_id != company_id) throw AppError::not_found();
  return a;
}

Account fetch_account(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_account(*conn, id, company_id);
}

Account insert_account(Connection& conn, const std::string& company_id, const AccountInput& input) {
  std::optional<std::string> parent = input.parent_code;
  check_account(conn, company_id, input.account_code, input.account_class, parent);
  const std::string id = util::uuid_v7();
  auto st = conn.prepare(kDbAccountsInsert);
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, input.account_code)
      .bind(4, input.account_name)
      .bind(5, input.account_class)
      .bind(6, parent)
      .bind(7, input.active.value_or(true))
      .bind(8, db_accounts_now_seconds());
  exec_unique_code(st, input.account_code);
  return fetch_account(conn, id, company_id);
}

Account insert_account(Pool& pool, const std::string& company_id, const AccountInput& input) {
  auto conn = pool.acquire();
  return insert_account(*conn, company_id, input);
}

Account update_account(Pool& pool, const std::string& id, const std::string& company_id,
                       const UpdateAccountInput& input) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Account current = fetch_account(*conn, id, company_id);
  const std::string code = input.account_code.value_or(current.account_code);
  const auto account_class = input.account_class ? input.account_class : current.account_class;
  std::optional<std::string> parent = input.parent_code ? input.parent_code : current.parent_code;
  if (code != current.account_code)
    refuse_if_used(*conn, company_id, current.account_code, kRecoded);
  check_account(*conn, company_id, code, account_class, parent);
  auto st = conn->prepare(kDbAccountsUpdate);
  st.bind(1, id)
      .bind(2, code)
      .bind(3, input.account_name.value_or(current.account_name))
      .bind(4, account_class)
      .bind(5, parent)
      .bind(6, input.active.value_or(current.active))
      .bind(7, db_accounts_now_seconds())
      .bind(8, company_id);
  exec_unique_code(st, code);
  Account updated = fetch_account(*conn, id, company_id);
  tx.commit();
  return updated;
}

void delete_account(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Account account = fetch_account(*conn, id, company_id);
  refuse_if_used(*conn, company_id, account.account_code, kDeleted);
  if (conn->prepare(kDbAccountsDelete).bind(1, id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
  tx.commit();
}

std::int64_t seed_standard_accounts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const std::int64_t now = db_accounts_now_seconds();
  std::int64_t written = 0;
  auto st = conn->prepare(kSeedInsert);
  for (const auto& entry : standard_accounts()) {
    st.reset();
    st.bind(1, util::uuid_v7())
        .bind(2, company_id)
        .bind(3, entry.code)
        .bind(4, entry.name)
        .bind(5, static_cast<std::int64_t>(entry.account_class))
        .bind(7, now);
    if (entry.parent) {
      st.bind(6, *entry.parent);
    } else {
      st.bind_null(6);
    }
    written += st.exec();
  }
  auto repair_class = conn->prepare(kRepairClass);
  auto repair_parent = conn->prepare(kRepairParent);
  for (const auto& entry : standard_accounts()) {
    repair_class.reset();
    repair_class.bind(1, company_id)
        .bind(2, entry.code)
        .bind(3, static_cast<std::int64_t>(entry.account_class))
        .exec();
    repair_parent.reset();
    repair_parent.bind(1, company_id).bind(2, entry.code);
    if (entry.parent) {
      repair_parent.bind(3, *entry.parent);
    } else {
      repair_parent.bind_null(3);
    }
    repair_parent.exec();
  }
  tx.commit();
  return written;
}

const std::vector<StandardAccount>& standard_accounts() {
  static const std::vector<StandardAccount> list = {
      {"101", "Capital", 1, std::nullopt},
      {"1012", "Capital subscris vărsat", 1, "101"},
      {"104", "Prime de capital", 1, std::nullopt},
      {"105", "Rezerve din reevaluare", 1, std::nullopt},
      {"106", "Rezerve", 1, std::nullopt},
      {"121", "Profit sau pierdere", 1, std::nullopt},
      {"129", "Repartizarea profitului", 1, std::nullopt},
      {"117", "Rezultatul reportat", 1, std::nullopt},
      {"1175", "Rezultatul reportat reprezentând surplusul realizat din rezerve din reevaluare", 1,
       "117"},
      {"4411", "Impozitul pe profit", 4, std::nullopt},
      {"4418", "Impozitul pe venit", 4, std::nullopt},
      {"691", "Cheltuieli cu impozitul pe profit", 6, std::nullopt},
      {"698", "Cheltuieli cu impozitul pe venit și cu alte impozite", 6, std::nullopt},
      {"161", "Împrumuturi din emisiuni de obligațiuni", 1, std::nullopt},
      {"162", "Credite bancare pe termen lung", 1, std::nullopt},
      {"201", "Cheltuieli de constituire", 2, std::nullopt},
      {"205", "Concesiuni, brevete, licențe, mărci comerciale și active similare", 2, std::nullopt},
      {"212", "Construcții", 2, std::nullopt},
      {"213", "Instalații tehnice și mijloace de transport", 2, std::nullopt},
      {"214", "Mobilier, aparatură birotică și alte active corporale", 2, std::nullopt},
      {"231", "Imobilizări corporale în curs de execuție", 2, std::nullopt},
      {"281", "Amortizări privind imobilizările corporale", 2, std::nullopt},
      {"2812", "Amortizarea construcțiilor", 2, "281"},
      {"2813", "Amortizarea instalațiilor tehnice", 2, "281"},
      {"2814", "Amortizarea altor imobilizări corporale", 2, "281"},
      {"6811", "Cheltuieli de exploatare privind amortizarea imobilizărilor", 6, std::nullopt},
      {"6583", "Cheltuieli privind activele cedate și alte operații de capital", 6, std::nullopt},
      {"301", "Materii prime", 3, std::nullopt},
      {"302", "Materiale consumabile", 3, std::nullopt},
      {"371", "Mărfuri", 3, std::nullopt},
      {"401", "Furnizori", 4, std::nullopt},
      {"404", "Furnizori de imobilizări", 4, std::nullopt},
      {"411", "Clienți", 4, std::nullopt},
      {"4111", "Clienți", 4, "411"},
      {"419", "Clienți — creditori", 4, std::nullopt},
      {"421", "Personal — salarii datorate", 4, std::nullopt},
      {"425", "Avansuri acordate personalului", 4, std::nullopt},
      {"4315", "Contribuția de asigurări sociale (CAS)", 4, std::nullopt},
      {"4316", "Contribuția de asigurări sociale de sănătate (CASS)", 4, std::nullopt},
      {"4373", "Contribuția pentru concedii și indemnizații", 4, std::nullopt},
      {"4382", "Alte creanțe privind asigurările sociale", 4, std::nullopt},
      {"436", "Contribuția asiguratorie pentru muncă (CAM)", 4, std::nullopt},
      {"444", "Impozitul pe venituri de natura salariilor", 4, std::nullopt},
      {"646", "Cheltuieli privind contribuția asiguratorie pentru muncă", 6, std::nullopt},
      {"423", "Personal — ajutoare materiale datorate", 4, std::nullopt},
      {"431", "Asigurări sociale", 4, std::nullopt},
      {"441", "Impozitul pe profit și impozitul pe venit", 4, std::nullopt},
      {"4423", "TVA de plată", 4, std::nullopt},
      {"4424", "TVA de recuperat", 4, std::nullopt},
      {"4426", "TVA deductibilă", 4, std::nullopt},
      {"4427", "TVA colectată", 4, std::nullopt},
      {"4428", "TVA neexigibilă", 4, std::nullopt},
      {"461", "Debitori diverși", 4, std::nullopt},
      {"462", "Creditori diverși", 4, std::nullopt},
      {"413", "Efecte de primit de la clienți", 4, std::nullopt},
      {"403", "Efecte de plătit", 4, std::nullopt},
      {"405", "Efecte de plătit pentru imobilizări", 4, std::nullopt},
      {"5112", "Cecuri de încasat", 5, std::nullopt},
      {"5113", "Efecte de încasat", 5, std::nullopt},
      {"5114", "Efecte remise spre scontare", 5, std::nullopt},
      {"5121", "Conturi la bănci în lei", 5, std::nullopt},
      {"5124", "Conturi la bănci în valută", 5, std::nullopt},
      {"531", "Casa", 5, std::nullopt},
      {"542", "Avansuri de trezorerie", 5, std::nullopt},
      {"5311", "Casa în lei", 5, "531"},
      {"5314", "Casa în valută", 5, "531"},
      {"601", "Cheltuieli cu materiile prime", 6, std::nullopt},
      {"602", "Cheltuieli cu materialele consumabile", 6, std::nullopt},
      {"604", "Cheltuieli privind materialele nestocate", 6, std::nullopt},
      {"607", "Cheltuieli privind mărfurile", 6, std::nullopt},
      {"611", "Cheltuieli cu întreținerea și reparațiile", 6, std::nullopt},
      {"612", "Cheltuieli cu redevențele, locațiile de gestiune și chiriile", 6, std::nullopt},
      {"613", "Cheltuieli cu primele de asigurare", 6, std::nullopt},
      {"621", "Cheltuieli cu colaboratorii", 6, std::nullopt},
      {"622", "Cheltuieli privind comisioanele și onorariile", 6, std::nullopt},
      {"623", "Cheltuieli de protocol, reclamă și publicitate", 6, std::nullopt},
      {"6022", "Cheltuieli privind combustibilii", 6, std::nullopt},
      {"624", "Cheltuieli cu transportul de bunuri și personal", 6, std::nullopt},
      {"625", "Cheltuieli cu deplasări, detașări și transferări", 6, std::nullopt},
      {"626", "Cheltuieli poștale și taxe de telecomunicații", 6, std::nullopt},
      {"627", "Cheltuieli cu serviciile bancare și asimilate", 6, std::nullopt},
      {"628", "Alte cheltuieli cu serviciile executate de terți", 6, std::nullopt},
      {"635", "Cheltuieli cu alte impozite, taxe și vărsăminte", 6, std::nullopt},
      {"641", "Cheltuieli cu salariile personalului", 6, std::nullopt},
      {"645", "Cheltuieli privind asigurările și protecția socială", 6, std::nullopt},
      {"6458", "Alte cheltuieli privind asigurările și protecția socială", 6, "645"},
      {"655", "Cheltuieli din reevaluarea imobilizărilor corporale", 6, std::nullopt},
      {"658", "Alte cheltuieli de exploatare", 6, std::nullopt},
      {"665", "Cheltuieli din diferențe de curs valutar", 6, std::nullopt},
      {"667", "Cheltuieli privind sconturile acordate", 6, std::nullopt},
      {"666", "Cheltuieli privind dobânzile", 6, std::nullopt},
      {"681", "Cheltuieli de exploatare privind amortizările, provizioanele și ajustările", 6,
       std::nullopt},
      {"701", "Venituri din vânzarea produselor finite", 7, std::nullopt},
      {"702", "Venituri din vânzarea semifabricatelor", 7, std::nullopt},
      {"703", "Venituri din vânzarea produselor reziduale", 7, std::nullopt},
      {"704", "Venituri din servicii prestate", 7, std::nullopt},
      {"705", "Venituri din studii și cercetări", 7, std::nullopt},
      {"706", "Venituri din redevențe, locații de gestiune și chirii", 7, std::nullopt},
      {"707", "Venituri din vânzarea mărfurilor", 7, std::nullopt},
      {"708", "Venituri din activități diverse", 7, std::nullopt},
      {"709", "Reduceri comerciale acordate", 7, std::nullopt},
      {"758", "Alte venituri din exploatare", 7, std::nullopt},
      {"7558", "Alte venituri din exploatare — venituri din reevaluarea imobilizărilor corporale",
       7, "758"},
      {"7583", "Venituri din vânzarea activelor și alte operații de capital", 7, "758"},
      {"7588", "Alte venituri din exploatare", 7, "758"},
      {"765", "Venituri din diferențe de curs valutar", 7, std::nullopt},
      {"766", "Venituri din dobânzi", 7, std::nullopt},
      // Accounts that the schema's backfills give every company of their time, so a chart
      // seeded today holds them too.
      {"427", "Rețineri din remunerații datorate terților", 4, std::nullopt},
      {"428", "Alte datorii și creanțe în legătură cu personalul", 4, std::nullopt},
      {"4282", "Alte creanțe în legătură cu personalul", 4, "428"},
      {"471", "Cheltuieli înregistrate în avans", 4, std::nullopt},
      {"472", "Venituri înregistrate în avans", 4, std::nullopt},
      {"151", "Provizioane", 1, std::nullopt},
      {"1511", "Provizioane pentru litigii", 1, std::nullopt},
      {"1512", "Provizioane pentru garanții acordate clienților", 1, std::nullopt},
      {"1513", "Provizioane pentru dezafectare imobilizări", 1, std::nullopt},
      {"1514", "Provizioane pentru restructurare", 1, std::nullopt},
      {"1515", "Provizioane pentru pensii și obligații similare", 1, std::nullopt},
      {"1518", "Alte provizioane", 1, std::nullopt},
      {"6812", "Cheltuieli de exploatare privind provizioanele", 6, std::nullopt},
      {"7812", "Venituri din provizioane", 7, std::nullopt},
      // Accounts that the product types and the postings of stock, banking, treasury and
      // dividends use.
      {"345", "Produse finite", 3, std::nullopt},
      {"378", "Diferențe de preț la mărfuri", 3, std::nullopt},
      {"711", "Venituri aferente costurilor stocurilor de produse", 7, std::nullopt},
      {"408", "Furnizori — facturi nesosite", 4, std::nullopt},
      {"409", "Furnizori — debitori", 4, std::nullopt},
      {"418", "Clienți — facturi de întocmit", 4, std::nullopt},
      {"442", "Taxa pe valoarea adăugată", 4, std::nullopt},
      {"446", "Alte impozite, taxe și vărsăminte asimilate", 4, std::nullopt},
      {"457", "Dividende de plată", 4, std::nullopt},
      {"512", "Conturi curente la bănci", 5, std::nullopt},
      {"5125", "Sume în curs de decontare", 5, std::nullopt},
      {"581", "Viramente interne", 5, std::nullopt},
      {"609", "Reduceri comerciale primite", 6, std::nullopt},
      // The rest of what the postings, closings, declarations and balance-sheet rows use.
      {"1011", "Capital subscris nevărsat", 1, "101"},
      {"1171", "Rezultatul reportat reprezentând profitul nerepartizat sau pierderea neacoperită",
       1, "117"},
      {"1621", "Credite bancare pe termen lung", 1, "162"},
      {"203", "Cheltuieli de dezvoltare", 2, std::nullopt},
      {"206", "Active necorporale de explorare și evaluare a resurselor minerale", 2, std::nullopt},
      {"207", "Fond comercial", 2, std::nullopt},
      {"2071", "Fond comercial pozitiv", 2, "207"},
      {"208", "Alte imobilizări necorporale", 2, std::nullopt},
      {"211", "Terenuri și amenajări de terenuri", 2, std::nullopt},
      {"2131", "Echipamente tehnologice (mașini, utilaje și instalații de lucru)", 2, "213"},
      {"2132", "Aparate și instalații de măsurare, control și reglare", 2, "213"},
      {"2133", "Mijloace de transport", 2, "213"},
      {"215", "Investiții imobiliare", 2, std::nullopt},
      {"216", "Active corporale de explorare și evaluare a resurselor minerale", 2, std::nullopt},
      {"217", "Active biologice productive", 2, std::nullopt},
      {"223", "Instalații tehnice și mijloace de transport în curs de aprovizionare", 2,
       std::nullopt},
      {"224", "Mobilier, aparatură birotică și alte active corporale în curs de aprovizionare", 2,
       std::nullopt},
      {"227", "Active biologice productive în curs de aprovizionare", 2, std::nullopt},
      {"235", "Investiții imobiliare în curs de execuție", 2, std::nullopt},
      {"261", "Acțiuni deținute la filiale", 2, std::nullopt},
      {"263", "Interese de participare", 2, std::nullopt},
      {"265", "Alte titluri imobilizate", 2, std::nullopt},
      {"266", "Certificate verzi amânate", 2, std::nullopt},
      {"267", "Creanțe imobilizate", 2, std::nullopt},
      {"280", "Amortizări privind imobilizările necorporale", 2, std::nullopt},
      {"2801", "Amortizarea cheltuielilor de constituire", 2, "280"},
      {"2803", "Amortizarea cheltuielilor de dezvoltare", 2, "280"},
      {"2805",
       "Amortizarea concesiunilor, brevetelor, licențelor, mărcilor comerciale și "
       "activelor similare",
       2, "280"},
      {"2806", "Amortizarea activelor necorporale de explorare și evaluare a resurselor minerale",
       2, "280"},
      {"2807", "Amortizarea fondului comercial", 2, "280"},
      {"2808", "Amortizarea altor imobilizări necorporale", 2, "280"},
      {"2811", "Amortizarea amenajărilor de terenuri", 2, "281"},
      {"2815", "Amortizarea investițiilor imobiliare", 2, "281"},
      {"2816", "Amortizarea activelor corporale de explorare și evaluare a resurselor minerale", 2,
       "281"},
      {"2817", "Amortizarea activelor biologice productive", 2, "281"},
      {"290", "Ajustări pentru deprecierea imobilizărilor necorporale", 2, std::nullopt},
      {"2903", "Ajustări pentru deprecierea cheltuielilor de dezvoltare", 2, "290"},
      {"2905",
       "Ajustări pentru deprecierea concesiunilor, brevetelor, licențelor, mărcilor "
       "comerciale și activelor similare",
       2, "290"},
      {"2906",
       "Ajustări pentru deprecierea activelor necorporale de explorare și evaluare a "
       "resurselor minerale",
       2, "290"},
      {"2908", "Ajustări pentru deprecierea altor imobilizări necorporale", 2, "290"},
      {"291", "Ajustări pentru deprecierea imobilizărilor corporale", 2, std::nullopt},
      {"2911", "Ajustări pentru deprecierea terenurilor și amenajărilor de terenuri", 2, "291"},
      {"2912", "Ajustări pentru deprecierea construcțiilor", 2, "291"},
      {"2913", "Ajustări pentru deprecierea instalațiilor și mijloacelor de transport", 2, "291"},
      {"2914", "Ajustări pentru deprecierea altor imobilizări corporale", 2, "291"},
      {"2915", "Ajustări pentru deprecierea investițiilor imobiliare", 2, "291"},
      {"2916",
       "Ajustări pentru deprecierea activelor corporale de explorare și evaluare a "
       "resurselor minerale",
       2, "291"},
      {"2917", "Ajustări pentru deprecierea activelor biologice productive", 2, "291"},
      {"293", "Ajustări pentru deprecierea imobilizărilor în curs de execuție", 2, std::nullopt},
      {"2931", "Ajustări pentru deprecierea imobilizărilor corporale în curs de execuție", 2,
       "293"},
      {"2935", "Ajustări pentru deprecierea investițiilor imobiliare în curs de execuție", 2,
       "293"},
      {"296", "Ajustări pentru pierderea de valoare a imobilizărilor financiare", 2, std::nullopt},
      {"2961", "Ajustări pentru pierderea de valoare a acțiunilor deținute la filiale", 2, "296"},
      {"303", "Materiale de natura obiectelor de inventar", 3, std::nullopt},
      {"348", "Diferențe de preț la produse", 3, std::nullopt},
      {"381", "Ambalaje", 3, std::nullopt},
      {"4091", "Furnizori — debitori pentru cumpărări de bunuri de natura stocurilor", 4, "409"},
      {"4093", "Avansuri acordate pentru imobilizări corporale", 4, "409"},
      {"4094", "Avansuri acordate pentru imobilizări necorporale", 4, "409"},
      {"424", "Prime reprezentând participarea personalului la profit", 4, std::nullopt},
      {"426", "Drepturi de personal neridicate", 4, std::nullopt},
      {"437", "Ajutor de șomaj", 4, std::nullopt},
      {"438", "Alte datorii și creanțe sociale", 4, std::nullopt},
      {"440", "Impozitul pe profit la nivelul impozitului minim pe cifra de afaceri", 4,
       std::nullopt},
      {"447", "Fonduri speciale — taxe și vărsăminte asimilate", 4, std::nullopt},
      {"448", "Alte datorii și creanțe cu bugetul statului", 4, std::nullopt},
      {"455", "Sume datorate acționarilor/asociaților", 4, std::nullopt},
      {"4551", "Acționari/asociați — conturi curente", 4, "455"},
      {"456", "Decontări cu acționarii/asociații privind capitalul", 4, std::nullopt},
      {"458", "Decontări din operațiuni în participație", 4, std::nullopt},
      {"466", "Decontări din operațiuni de fiducie", 4, std::nullopt},
      {"467", "Datorii aferente distribuirilor interimare de dividende", 4, std::nullopt},
      {"473", "Decontări din operațiuni în curs de clarificare", 4, std::nullopt},
      {"475", "Subvenții pentru investiții", 4, std::nullopt},
      {"478", "Venituri în avans aferente activelor primite prin transfer de la clienți", 4,
       std::nullopt},
      {"508", "Alte investiții pe termen scurt și creanțe asimilate", 5, std::nullopt},
      {"509", "Vărsăminte de efectuat pentru investițiile pe termen scurt", 5, std::nullopt},
      {"511", "Valori de încasat", 5, std::nullopt},
      {"518", "Dobânzi", 5, std::nullopt},
      {"5186", "Dobânzi de plătit", 5, "518"},
      {"5187", "Dobânzi de încasat", 5, "518"},
      {"519", "Credite bancare pe termen scurt", 5, std::nullopt},
      {"5191", "Credite bancare pe termen scurt", 5, "519"},
      {"5198", "Dobânzi aferente creditelor bancare pe termen scurt", 5, "519"},
      {"532", "Alte valori", 5, std::nullopt},
      {"5328", "Alte valori", 5, "532"},
      {"603", "Cheltuieli privind materialele de natura obiectelor de inventar", 6, std::nullopt},
      {"605", "Cheltuieli privind energia și apa", 6, std::nullopt},
      {"608", "Cheltuieli privind ambalajele", 6, std::nullopt},
      {"686",
       "Cheltuieli financiare privind amortizările, provizioanele și ajustările pentru "
       "pierdere de valoare",
       6, std::nullopt},
      {"741", "Venituri din subvenții de exploatare", 7, std::nullopt},
      {"7411", "Venituri din subvenții de exploatare aferente cifrei de afaceri", 7, "741"},
      {"7584", "Venituri din subvenții pentru investiții", 7, "758"},
      {"761", "Venituri din imobilizări financiare", 7, std::nullopt},
      {"762", "Venituri din investiții financiare pe termen scurt", 7, std::nullopt},
      {"768", "Alte venituri financiare", 7, std::nullopt},
      {"781", "Venituri din ajustări pentru depreciere privind activitatea de exploatare", 7,
       std::nullopt},
      {"786", "Venituri financiare din ajustări pentru pierdere de valoare", 7, std::nullopt},
      // The reserves the year's profit is distributed to (129 = 106x).
      {"1061", "Rezerve legale", 1, "106"},
      {"1063", "Rezerve statutare sau contractuale", 1, "106"},
      {"1068", "Alte rezerve", 1, "106"},
  };
  return list;
}

const std::vector<std::string_view>& accounts_in_use() {
  static const std::vector<std::string_view> list = {
      // Postings of documents: invoices and receipts, received invoices, payments and
      // instruments, stock (the product types' accounts and their counter accounts),
      // production, disassembly and counts, fixed assets, payroll, treasury, expense
      // reports, provisions, accruals, capital goods, dividends and the revaluations.
      "105",
      "1175",
      "151",
      "1511",
      "1512",
      "1513",
      "1514",
      "1515",
      "1518",
      "205",
      "208",
      "212",
      "213",
      "2131",
      "214",
      "2805",
      "2808",
      "2812",
      "2813",
      "2814",
      "301",
      "302",
      "303",
      "345",
      "348",
      "371",
      "378",
      "381",
      "401",
      "403",
      "404",
      "408",
      "409",
      "4091",
      "411",
      "4111",
      "413",
      "418",
      "419",
      "421",
      "423",
      "427",
      "4282",
      "4315",
      "4316",
      "436",
      "4373",
      "4382",
      "444",
      "446",
      "457",
      "461",
      "462",
      "471",
      "472",
      "4426",
      "4427",
      "4428",
      "5112",
      "5113",
      "5114",
      "5121",
      "5124",
      "5125",
      "5311",
      "5314",
      "5328",
      "542",
      "601",
      "602",
      "6022",
      "603",
      "607",
      "608",
      "624",
      "625",
      "627",
      "628",
      "635",
      "641",
      "6458",
      "646",
      "655",
      "6583",
      "665",
      "667",
      "6811",
      "6812",
      "701",
      "704",
      "707",
      "709",
      "711",
      "7558",
      "7583",
      "7588",
      "765",
      "7812",
      // The month and year closings, and the legal reserve the year's profit funds.
      "1061",
      "117",
      "1171",
      "121",
      "4411",
      "4418",
      "4423",
      "4424",
      "686",
      "691",
      "698",
      "7411",
      // Declarations: the turnover a company's tax regime is judged by, the audit file.
      "609",
      "741",
      "7584",
      "761",
      "762",
      "768",
      "781",
      "786",
      // Balance-sheet rows that name an account (a row's prefixes of one or two digits name
      // a group, not an account).
      "101",
      "1011",
      "1012",
      "104",
      "106",
      "1621",
      "201",
      "203",
      "206",
      "2071",
      "211",
      "215",
      "216",
      "217",
      "223",
      "224",
      "227",
      "231",
      "235",
      "261",
      "263",
      "265",
      "266",
      "267",
      "280",
      "2801",
      "2803",
      "2806",
      "2807",
      "281",
      "2811",
      "2815",
      "2816",
      "2817",
      "290",
      "2903",
      "2905",
      "2906",
      "2908",
      "291",
      "2911",
      "2912",
      "2913",
      "2914",
      "2915",
      "2916",
      "2917",
      "2931",
      "2935",
      "296",
      "2961",
      "405",
      "4093",
      "4094",
      "424",
      "426",
      "428",
      "431",
      "437",
      "438",
      "440",
      "441",
      "442",
      "447",
      "448",
      "455",
      "456",
      "458",
      "466",
      "467",
      "473",
      "475",
      "478",
      "508",
      "509",
      "511",
      "512",
      "518",
      "5186",
      "5187",
      "519",
      "5191",
      "5198",
      "605",
      "681",
  };
  return list;
}

}  // namespace tovanel::db
