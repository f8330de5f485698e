#pragma once
// The back end over a migrated database with two companies, each with one customer, and
// helpers that write issued and received invoices, payments and ledger notes directly,
// so a test states only the rows its case needs.

#include <string>

#include <fmt/format.h>

#include "support/partners_backend.hpp"

namespace tovanel::testing {

class PaymentsBackend : public PartnersBackend {
 protected:
  static constexpr const char* kA = kCompanyA;
  static constexpr const char* kB = kCompanyB;

  PaymentsBackend() {
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('ct-a', 'co-a', 'CUSTOMER', 'RO12345674', 'Client Mare SRL'), "
        "('ct-b', 'co-b', 'CUSTOMER', '22334451', 'Client Beta SRL')");
  }

  struct InvoiceRow {
    std::string total = "1000.00";
    std::string status = "VALIDATED";
    std::string issue_date = "2026-01-10";
    std::string due_date = "2026-02-10";
    std::string contact = "ct-a";
    std::string company = kCompanyA;
    std::string currency = "RON";
    std::string storno_of{};  // empty: none
  };

  // Inserts an issued invoice and answers its id.
  std::string invoice(const InvoiceRow& r) {
    const std::string id = fmt::format("inv-{}", ++serial_);
    db.exec(fmt::format(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, subtotal_amount, vat_amount, total_amount, status, "
        "storno_of_invoice_id) VALUES ('{0}', '{1}', '{2}', 'FACT', {3}, 'FACT-{3:04}', '{4}', "
        "'{5}', '{6}', '{7}', '0', '{7}', '{8}', {9})",
        id, r.company, r.contact, serial_, r.issue_date, r.due_date, r.currency, r.total, r.status,
        r.storno_of.empty() ? "NULL" : "'" + r.storno_of + "'"));
    return id;
  }
  std::string invoice(const std::string& total = "1000.00") {
    InvoiceRow r;
    r.total = total;
    return invoice(r);
  }

  // Inserts a received invoice and answers its id.
  std::string received(const std::string& total, const std::string& issuer_cui = "RO998877",
                       const std::string& issue_date = "2026-01-10",
                       const std::string& status = "NEW", const std::string& company = kA,
                       const std::string& issuer_name = "Furnizor SRL") {
    const std::string id = fmt::format("rcv-{}", ++serial_);
    db.exec(fmt::format(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, total_amount, currency, issue_date, xml_path, status) VALUES ('{0}', "
        "'{1}', 'dl-{0}', '{2}', '{3}', '{4}', 'RON', '{5}', '/x/{0}.xml', '{6}')",
        id, company, issuer_cui, issuer_name, total, issue_date, status));
    return id;
  }

  // A payment row written directly (as an older build or another writer may have left it).
  void stored_payment(const std::string& invoice_id, const std::string& amount,
                      const std::string& paid_at = "2026-01-20", const char* company = kA) {
    db.exec(
        fmt::format("INSERT INTO payments (id, invoice_id, company_id, amount, paid_at) VALUES "
                    "('pay-{0}', '{1}', '{2}', '{3}', '{4}')",
                    ++serial_, invoice_id, company, amount, paid_at));
  }
  void stored_received_payment(const std::string& received_id, const std::string& amount,
                               const std::string& paid_at = "2026-01-20") {
    db.exec(fmt::format(
        "INSERT INTO received_invoice_payments (id, received_invoice_id, company_id, amount, "
        "paid_at) VALUES ('rpay-{0}', '{1}', 'co-a', '{2}', '{3}')",
        ++serial_, received_id, amount, paid_at));
  }

  // A ledger note with one line, for the source given.
  void ledger_note(const std::string& source_type, const std::string& source_id,
                   const char* company = kA) {
    const std::string id = fmt::format("gl-{}", ++serial_);
    db.exec(fmt::format(
        "INSERT INTO gl_journal (id, company_id, journal_id, journal_type, transaction_id, "
        "transaction_date, source_type, source_id) VALUES ('{0}', '{1}', 'J', 'BANCA', 'T', "
        "'2026-01-20', '{2}', '{3}');"
        "INSERT INTO gl_entry (id, journal_pk, record_id, account_code, debit, credit) VALUES "
        "('{0}-1', '{0}', 1, '5121', '10.00', '0.00')",
        id, company, source_type, source_id));
    db.recount_day_totals();
  }

  void lock(const char* company, const std::string& period) {
    db.exec(
        fmt::format("INSERT INTO period_locks (id, company_id, period, locked_at, source) VALUES "
                    "('{0}{1}', '{0}', '{1}', 0, 'test')",
                    company, period));
  }

  std::int64_t count(const std::string& sql) { return db.scalar(sql); }
  std::string text(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    if (!st.step()) return "<none>";
    return st.is_null(0) ? "<null>" : st.text(0);
  }

 private:
  int serial_ = 0;
};

}  // namespace tovanel::testing
