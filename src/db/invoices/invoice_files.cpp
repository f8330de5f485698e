#include "db/invoices/invoice_files.hpp"

#include "core/kept_file.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {
namespace {

constexpr const char* kSelectFiles =
    "SELECT xml_path, xml_sha256, xml_size, pdf_path, pdf_sha256, pdf_size FROM invoices "
    "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kUpdateXml =
    "UPDATE invoices SET xml_path = ?2, xml_sha256 = ?3, xml_size = ?4, updated_at = ?5 "
    "WHERE id = ?1 AND company_id = ?6";
constexpr const char* kUpdatePdf =
    "UPDATE invoices SET pdf_path = ?2, pdf_sha256 = ?3, pdf_size = ?4, updated_at = ?5 "
    "WHERE id = ?1 AND company_id = ?6";

std::int64_t store(const char* sql, Pool& pool, const std::string& id,
                   const std::string& company_id, const std::string& path,
                   const std::optional<std::string>& sha256,
                   const std::optional<std::int64_t>& size, std::int64_t now) {
  auto conn = pool.acquire();
  return conn->prepare(sql)
      .bind(1, id)
      .bind(2, stored_kept_path(path))
      .bind(3, sha256)
      .bind(4, size)
      .bind(5, now)
      .bind(6, company_id)
      .exec();
}

}  // namespace

InvoiceFileColumns fetch_invoice_file_columns(Pool& pool, const std::string& id,
                                              const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSelectFiles);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::database("invoice row gone");
  return {resolved_kept_text(st.optional_text(0)), st.optional_text(1), st.optional_int64(2),
          resolved_kept_text(st.optional_text(3)), st.optional_text(4), st.optional_int64(5)};
}

std::int64_t store_invoice_xml_file(Pool& pool, const std::string& id,
                                    const std::string& company_id, const std::string& path,
                                    const std::optional<std::string>& sha256,
                                    const std::optional<std::int64_t>& size, std::int64_t now) {
  return store(kUpdateXml, pool, id, company_id, path, sha256, size, now);
}

std::int64_t store_invoice_pdf_file(Pool& pool, const std::string& id,
                                    const std::string& company_id, const std::string& path,
                                    const std::optional<std::string>& sha256,
                                    const std::optional<std::int64_t>& size, std::int64_t now) {
  return store(kUpdatePdf, pool, id, company_id, path, sha256, size, now);
}

}  // namespace tovanel::db
