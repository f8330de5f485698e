#include "db/payroll/offices.hpp"

#include "db/row.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kOfficesList =
    "SELECT id, company_id, cif, name, created_at FROM secondary_offices WHERE company_id=?1 "
    "ORDER BY cif";
constexpr const char* kOfficesInsert =
    "INSERT INTO secondary_offices (id, company_id, cif, name, created_at) VALUES "
    "(?1,?2,?3,?4,?5)";
constexpr const char* kOfficesDelete =
    "DELETE FROM secondary_offices WHERE id=?1 AND company_id=?2";

}  // namespace

std::vector<SecondaryOffice> list_secondary_offices(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kOfficesList);
  st.bind(1, company_id);
  std::vector<SecondaryOffice> out;
  while (st.step()) {
    out.push_back({text(st, 0, "id"), text(st, 1, "company_id"), text(st, 2, "cif"),
                   text(st, 3, "name"), int64(st, 4, "created_at")});
  }
  return out;
}

void insert_secondary_office(Pool& pool, const SecondaryOffice& o) {
  auto conn = pool.acquire();
  conn->prepare(kOfficesInsert)
      .bind(1, o.id)
      .bind(2, o.company_id)
      .bind(3, o.cif)
      .bind(4, o.name)
      .bind(5, o.created_at)
      .exec();
}

void delete_secondary_office(Pool& pool, const std::string& id, const std::string& company_id) {
  auto conn = pool.acquire();
  conn->prepare(kOfficesDelete).bind(1, id).bind(2, company_id).exec();
}

}  // namespace tovanel::db
