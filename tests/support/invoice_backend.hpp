#pragma once
// The back end over a migrated database with two companies, each with one customer,
// and helpers to make and inspect invoices through the commands.

#include <string>

#include "support/partners_backend.hpp"
#include "util/dates.hpp"

namespace tovanel::testing {

class InvoiceBackend : public PartnersBackend {
 protected:
  static constexpr const char* kA = kCompanyA;
  static constexpr const char* kB = kCompanyB;
  static constexpr const char* kCustomerA = "ct-a";
  static constexpr const char* kCustomerB = "ct-b";

  InvoiceBackend() {
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('ct-a', 'co-a', 'CUSTOMER', 'RO12345674', 'CLIENT MARE SRL'), "
        "('ct-b', 'co-b', 'CUSTOMER', '22334451', 'Client Beta SRL')");
  }

  static util::Json line(const char* name, double quantity, double price, double rate,
                         const char* category = "S") {
    return {{"name", name},       {"quantity", quantity}, {"unit", "buc"},
            {"unitPrice", price}, {"vatRate", rate},      {"vatCategory", category}};
  }

  static util::Json input(util::Json lines, const char* date = "2026-01-15",
                          const char* company = kA, const char* contact = kCustomerA) {
    return {{"companyId", company}, {"contactId", contact},    {"series", "FACT"},
            {"issueDate", date},    {"dueDate", "2026-02-15"}, {"lines", std::move(lines)}};
  }

  util::Json create(util::Json in) {
    return ok("create_invoice_draft", {{"input", std::move(in)}});
  }
  util::Json create_simple(const char* date = "2026-01-15") {
    return create(input(util::Json::array({line("Servicii", 1, 100, 21)}), date));
  }

  util::Json detail(const std::string& id, const char* company = kA) {
    return ok("get_invoice", {{"id", id}, {"companyId", company}});
  }

  void set_status(const std::string& id, const char* status) {
    db.exec("UPDATE invoices SET status = '" + std::string(status) + "' WHERE id = '" + id + "'");
  }

  void lock(const char* company, const std::string& period) {
    db.exec("INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES ('" +
            std::string(company) + period + "', '" + company + "', '" + period + "', 0, 'test')");
  }

  std::int64_t counter(const char* company = kA) {
    return db.scalar("SELECT last_invoice_number FROM companies WHERE id = '" +
                     std::string(company) + "'");
  }
  std::int64_t count(const std::string& sql) { return db.scalar(sql); }
  std::string text(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    if (!st.step()) return "<none>";
    return st.is_null(0) ? "<null>" : st.text(0);
  }

  static std::string today() { return util::today_local_iso(); }
};

}  // namespace tovanel::testing
