#include "db/anaf/certificates.hpp"

#include "db/sqlite.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kCertificatesSelectCertificates =
    "SELECT id, company_id, keychain_ref, issued_at, expires_at, refreshable_until, is_active, "
    "last_refreshed_at, last_used_at, created_at, updated_at FROM certificates "
    "WHERE company_id = ?1 ORDER BY created_at DESC";
constexpr const char* kDeactivateCertificates =
    "UPDATE certificates SET is_active = 0, updated_at = unixepoch() WHERE company_id = ?1";
constexpr const char* kUpsertCertificate =
    "INSERT INTO certificates (id, company_id, keychain_ref, issued_at, expires_at, "
    "refreshable_until, is_active) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1) "
    "ON CONFLICT(keychain_ref) DO UPDATE SET issued_at = excluded.issued_at, "
    "expires_at = excluded.expires_at, refreshable_until = excluded.refreshable_until, "
    "is_active = 1, last_refreshed_at = excluded.issued_at, updated_at = unixepoch()";
constexpr const char* kDeactivateOtherCertificates =
    "UPDATE certificates SET is_active = 0, updated_at = unixepoch() "
    "WHERE company_id = ?1 AND keychain_ref <> ?2 AND is_active = 1";
constexpr const char* kEnableCompanySpv =
    "UPDATE companies SET spv_enabled = 1, updated_at = unixepoch() WHERE id = ?1";
constexpr const char* kDisableCompanySpv =
    "UPDATE companies SET spv_enabled = 0, updated_at = unixepoch() WHERE id = ?1";

}  // namespace

std::vector<Certificate> list_certificates(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kCertificatesSelectCertificates);
  st.bind(1, company_id);
  std::vector<Certificate> out;
  while (st.step()) {
    out.push_back({st.text(0), st.text(1), st.text(2), st.int64(3), st.int64(4), st.int64(5),
                   st.int64(6) != 0, st.optional_int64(7), st.optional_int64(8), st.int64(9),
                   st.int64(10)});
  }
  return out;
}

void record_certificate(Pool& pool, std::string_view company_id, std::string_view keychain_ref,
                        std::int64_t issued_at, std::int64_t expires_at,
                        std::int64_t refreshable_until) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  conn->prepare(kUpsertCertificate)
      .bind(1, util::uuid_v7())
      .bind(2, company_id)
      .bind(3, keychain_ref)
      .bind(4, issued_at)
      .bind(5, expires_at)
      .bind(6, refreshable_until)
      .exec();
  conn->prepare(kDeactivateOtherCertificates).bind(1, company_id).bind(2, keychain_ref).exec();
  tx.commit();
}

void enable_company_spv(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  conn->prepare(kEnableCompanySpv).bind(1, company_id).exec();
}

void deactivate_certificates(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  conn->prepare(kDeactivateCertificates).bind(1, company_id).exec();
}

void disable_company_spv(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  conn->prepare(kDisableCompanySpv).bind(1, company_id).exec();
}

}  // namespace tovanel::db
