#include "db/accounts.hpp"

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kCodeTaken = "Contul cu codul '{}' există deja pentru această companie.";

constexpr const char* kList =
    "SELECT id, company_id, account_code, account_name, account_class, parent_code, active, "
    "created_at, updated_at FROM chart_of_accounts WHERE company_id = ?1 ORDER BY account_code";
constexpr const char* kSelectOne =
    "SELECT id, company_id, account_code, account_name, account_class, parent_code, active, "
    "created_at, updated_at FROM chart_of_accounts WHERE id = ?1";
constexpr const char* kInsert =
    "INSERT INTO chart_of_accounts (id, company_id, account_code, account_name, account_class, "
    "parent_code, active, created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8)";
constexpr const char* kUpdate =
    "UPDATE chart_of_accounts SET account_code = ?2, account_name = ?3, account_class = ?4, "
    "parent_code = ?5, active = ?6, updated_at = ?7 WHERE id = ?1 AND company_id = ?8";
constexpr const char* kDelete = "DELETE FROM chart_of_accounts WHERE id = ?1 AND company_id = ?2";
constexpr const char* kCount = "SELECT COUNT(*) FROM chart_of_accounts WHERE company_id = ?1";
constexpr const char* kSeedInsert =
    "INSERT OR IGNORE INTO chart_of_accounts (id, company_id, account_code, account_name, "
    "account_class, parent_code, active, created_at, updated_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1, ?7, ?7)";

std::int64_t now_seconds() { return util::unix_seconds_now(); }

Account read_account(const Statement& st) {
  Account a;
  a.id = row::text(st, 0, "id");
  a.company_id = row::text(st, 1, "company_id");
  a.account_code = row::text(st, 2, "account_code");
  a.account_name = row::text(st, 3, "account_name");
  a.account_class = st.optional_int64(4);
  a.parent_code = st.optional_text(5);
  a.active = row::flag(st, 6, "active");
  a.created_at = row::int64(st, 7, "created_at");
  a.updated_at = row::int64(st, 8, "updated_at");
  return a;
}

// Runs a write whose only expected refusal is the unique code of the company.
void exec_unique_code(Statement& st, const std::string& code) {
  try {
    st.exec();
  } catch (const AppError& e) {
    if (e.text().find("UNIQUE") != std::string::npos) {
      throw AppError::conflict(fmt::format(fmt::runtime(kCodeTaken), code));
    }
    throw;
  }
}

}  // namespace

std::vector<Account> list_chart_accounts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kList);
  st.bind(1, company_id);
  std::vector<Account> accounts;
  while (st.step()) accounts.push_back(read_account(st));
  return accounts;
}

Account fetch_account(Connection& conn, const std::string& id, const std::string& company_id) {
  auto st = conn.prepare(kSelectOne);
  st.bind(1, id);
  if (!st.step()) throw AppError::not_found();
  Account a = read_account(st);
  if (a.company_id != company_id) throw AppError::not_found();
  return a;
}

Account fetch_account(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  return fetch_account(*conn, id, company_id);
}

Account insert_account(Connection& conn, const std::string& company_id, const AccountInput& input) {
  const std::string id = util::uuid_v7();
  auto st = conn.prepare(kInsert);
  st.bind(1, id)
      .bind(2, company_id)
      .bind(3, input.account_code)
      .bind(4, input.account_name)
      .bind(5, input.account_class)
      .bind(6, input.parent_code)
      .bind(7, input.active.value_or(true))
      .bind(8, now_seconds());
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
  const Account current = fetch_account(*conn, id, company_id);
  const std::string code = input.account_code.value_or(current.account_code);
  auto st = conn->prepare(kUpdate);
  st.bind(1, id)
      .bind(2, code)
      .bind(3, input.account_name.value_or(current.account_name))
      .bind(4, input.account_class ? input.account_class : current.account_class)
      .bind(5, input.parent_code ? input.parent_code : current.parent_code)
      .bind(6, input.active.value_or(current.active))
      .bind(7, now_seconds())
      .bind(8, company_id);
  exec_unique_code(st, code);
  return fetch_account(*conn, id, company_id);
}

void delete_account(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  fetch_account(*conn, id, company_id);
  if (conn->prepare(kDelete).bind(1, id).bind(2, company_id).exec() == 0) {
    throw AppError::not_found();
  }
}

std::int64_t seed_standard_accounts(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  auto count = conn->prepare(kCount);
  count.bind(1, company_id);
  count.step();
  if (count.int64(0) > 0) return 0;

  const std::int64_t now = now_seconds();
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
    st.exec();
    ++written;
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
      {"765", "Venituri din diferențe de curs valutar", 7, std::nullopt},
      {"766", "Venituri din dobânzi", 7, std::nullopt},
  };
  return list;
}

}  // namespace tovanel::db
