#include "db/stock/gestiune.hpp"

#include <ctime>

#include <fmt/format.h>

#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr std::string_view kCodeRequired = "Codul gestiunii este obligatoriu.";
constexpr std::string_view kGestiuneNameRequired = "Denumirea gestiunii este obligatorie.";
constexpr std::string_view kGestiuneDuplicateCode = "Există deja o gestiune cu codul '{}'.";
constexpr std::string_view kDefaultUndeletable =
    "Gestiunea principală (default) nu poate fi ștearsă.";
constexpr std::string_view kHasMovements =
    "Gestiunea are mișcări de stoc înregistrate și nu poate fi ștearsă.";

constexpr const char* kGestiuneColumns =
    "SELECT id, company_id, cod, denumire, tip, metoda_evaluare, cont_stoc, adresa, "
    "dispersata_teritorial, is_default, activ, created_at FROM gestiune ";
constexpr const char* kGestiuneById = "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kExists = "SELECT 1 FROM gestiune WHERE id = ?1 AND company_id = ?2";
constexpr const char* kDefault =
    "SELECT id FROM gestiune WHERE company_id = ?1 AND is_default = 1 ORDER BY created_at, id "
    "LIMIT 1";
constexpr const char* kInsertDefault =
    "INSERT OR IGNORE INTO gestiune (id, company_id, cod, denumire, tip, metoda_evaluare, "
    "cont_stoc, dispersata_teritorial, is_default, activ, created_at) "
    "VALUES (?1, ?2, 'PRINCIPALA', 'Gestiune principala', 'cantitativ_valorica', 'CMP', '371', "
    "0, 1, 1, ?3)";
constexpr const char* kGestiuneInsert =
    "INSERT INTO gestiune (id, company_id, cod, denumire, tip, metoda_evaluare, cont_stoc, "
    "adresa, dispersata_teritorial, is_default, activ, created_at) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, 1, ?10)";
constexpr const char* kGestiuneUpdate =
    "UPDATE gestiune SET cod = ?2, denumire = ?3, tip = ?4, metoda_evaluare = ?5, "
    "cont_stoc = ?6, adresa = ?7, dispersata_teritorial = ?8 WHERE id = ?1 AND company_id = ?9";
constexpr const char* kMovements =
    "SELECT COUNT(*) FROM stock_ledger WHERE gestiune_id = ?1 AND company_id = ?2";
constexpr const char* kGestiuneDelete = "DELETE FROM gestiune WHERE id = ?1 AND company_id = ?2";
constexpr const char* kGestiuneList = "WHERE company_id = ?1 ORDER BY is_default DESC, cod";

Gestiune read_gestiune(const Statement& st) {
  Gestiune g;
  g.id = text(st, 0, "id");
  g.company_id = text(st, 1, "company_id");
  g.cod = text(st, 2, "cod");
  g.denumire = text(st, 3, "denumire");
  g.tip = text(st, 4, "tip");
  g.metoda_evaluare = text(st, 5, "metoda_evaluare");
  g.cont_stoc = text(st, 6, "cont_stoc");
  g.adresa = st.optional_text(7);
  g.dispersata_teritorial = int64(st, 8, "dispersata_teritorial");
  g.is_default = int64(st, 9, "is_default");
  g.activ = int64(st, 10, "activ");
  g.created_at = int64(st, 11, "created_at");
  return g;
}

std::int64_t gestiune_now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// Code and name trimmed and required, the code's message first.
std::pair<std::string, std::string> code_and_name(const GestiuneInput& input) {
  std::string cod(util::trim(input.cod));
  std::string denumire(util::trim(input.denumire));
  if (cod.empty()) throw AppError::validation(std::string(kCodeRequired));
  if (denumire.empty()) throw AppError::validation(std::string(kGestiuneNameRequired));
  return {std::move(cod), std::move(denumire)};
}

template <class Write>
void unique_code(const std::string& cod, Write&& write) {
  try {
    write();
  } catch (const AppError& e) {
    if (e.kind() == ErrorKind::Database && e.text().find("UNIQUE") != std::string_view::npos)
      throw AppError::validation(fmt::format(fmt::runtime(kGestiuneDuplicateCode), cod));
    throw;
  }
}

}  // namespace

Gestiune fetch_gestiune(Connection& conn, std::string_view company_id, std::string_view id) {
  auto st = conn.prepare(std::string(kGestiuneColumns) + kGestiuneById);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_gestiune(st);
}

bool check_gestiune_exists(Connection& conn, std::string_view company_id, std::string_view id) {
  return conn.cached(kExists).bind(1, id).bind(2, company_id).step();
}

std::string ensure_default_gestiune(Connection& conn, std::string_view company_id) {
  {
    auto st = conn.cached(kDefault);
    st.bind(1, company_id);
    if (st.step()) return text(st, 0, "id");
  }
  const std::string id = "gest-default-" + std::string(company_id);
  conn.cached(kInsertDefault)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, gestiune_now_seconds())
      .exec();
  return id;
}

std::string ensure_default_gestiune(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  return ensure_default_gestiune(*conn, company_id);
}

Gestiune create_gestiune(Pool& pool, std::string_view company_id, const GestiuneInput& input) {
  const auto [cod, denumire] = code_and_name(input);
  const std::string id = util::uuid_v7();
  auto conn = pool.acquire();
  unique_code(cod, [&] {
    conn->prepare(kGestiuneInsert)
        .bind(1, id)
        .bind(2, company_id)
        .bind(3, cod)
        .bind(4, denumire)
        .bind(5, input.tip.value_or("cantitativ_valorica"))
        .bind(6, input.metoda_evaluare.value_or("CMP"))
        .bind(7, input.cont_stoc.value_or("371"))
        .bind(8, input.adresa)
        .bind(9, input.dispersata_teritorial.value_or(false))
        .bind(10, gestiune_now_seconds())
        .exec();
  });
  return fetch_gestiune(*conn, company_id, id);
}

Gestiune update_gestiune(Pool& pool, std::string_view company_id, std::string_view id,
                         const GestiuneInput& input) {
  auto conn = pool.acquire();
  const Gestiune current = fetch_gestiune(*conn, company_id, id);
  const auto [cod, denumire] = code_and_name(input);
  unique_code(cod, [&] {
    conn->prepare(kGestiuneUpdate)
        .bind(1, id)
        .bind(2, cod)
        .bind(3, denumire)
        .bind(4, input.tip.value_or(current.tip))
        .bind(5, input.metoda_evaluare.value_or(current.metoda_evaluare))
        .bind(6, input.cont_stoc.value_or(current.cont_stoc))
        .bind(7, input.adresa ? input.adresa : current.adresa)
        .bind(8, input.dispersata_teritorial ? std::int64_t{*input.dispersata_teritorial}
                                             : current.dispersata_teritorial)
        .bind(9, company_id)
        .exec();
  });
  return fetch_gestiune(*conn, company_id, id);
}

void delete_gestiune(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const Gestiune g = fetch_gestiune(*conn, company_id, id);
  if (g.is_default != 0) throw AppError::validation(std::string(kDefaultUndeletable));
  auto count = conn->prepare(kMovements);
  count.bind(1, id).bind(2, company_id);
  if (count.step() && count.int64(0) > 0) throw AppError::validation(std::string(kHasMovements));
  conn->prepare(kGestiuneDelete).bind(1, id).bind(2, company_id).exec();
  tx.commit();
}

std::vector<Gestiune> list_gestiuni(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kGestiuneColumns) + kGestiuneList);
  st.bind(1, company_id);
  std::vector<Gestiune> out;
  while (st.step()) out.push_back(read_gestiune(st));
  return out;
}

}  // namespace tovanel::db
