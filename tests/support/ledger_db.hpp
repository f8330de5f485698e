#pragma once
// A migrated database with one company and its partners, helpers that seed documents by
// plain SQL, and a text dump of the journal that tests compare with fixtures written by
// hand.

#include <string>

#include "db/sqlite.hpp"
#include "support/migrated_db.hpp"

namespace tovanel::testing {

struct LedgerDb : MigratedDb {
  LedgerDb() : MigratedDb(strict()) {
    exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ'), "
        "('c2', '18547290', 'Beta SRL', 'Str. B 2', 'București', 'B');"
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name) VALUES "
        "('k1', 'c1', 'customer', 'RO12345678', 'Client SRL'), "
        "('k2', 'c1', 'customer', NULL, 'Persoana Fizica');");
  }

  // An issued invoice; `extra` is a list of ", column = value" assignments applied after.
  void invoice(const std::string& id, const std::string& number, const std::string& date,
               const std::string& status, const std::string& currency = "RON",
               const std::string& rate = "NULL", const std::string& contact = "k1") {
    exec(
        "INSERT INTO invoices (id, company_id, contact_id, series, number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES ('" +
        id + "', 'c1', '" + contact + "', 'F', " + std::to_string(next_number++) + ", '" + number +
        "', '" + date + "', '" + date + "', '" + currency + "', " + rate + ", '0', '0', '0', '" +
        status + "')");
  }

  void line(const std::string& invoice_id, const std::string& category, const std::string& rate,
            const std::string& subtotal, const std::string& vat,
            const std::string& kind = "goods") {
    exec(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, "
        "revenue_kind) VALUES ('" +
        invoice_id + "-" + padded(next_line) + "', '" + invoice_id + "', " +
        std::to_string(next_line) + ", 'x', '1', 'buc', '" + subtotal + "', '" + rate + "', '" +
        category + "', '" + subtotal + "', '" + vat + "', '0', '" + kind + "')");
    ++next_line;
  }

  void payment(const std::string& id, const std::string& invoice_id, const std::string& amount,
               const std::string& paid_at, const std::string& method = "transfer",
               const std::string& rate = "NULL") {
    exec(
        "INSERT INTO payments (id, invoice_id, company_id, amount, paid_at, method, "
        "exchange_rate) VALUES ('" +
        id + "', '" + invoice_id + "', 'c1', '" + amount + "', '" + paid_at + "', '" + method +
        "', " + rate + ")");
  }

  // The number is stored whole, its series in front, as the reader stores a document ID.
  void received(const std::string& id, const std::string& series, const std::string& number,
                const std::string& date, const std::string& cui = "RO9000001",
                const std::string& currency = "RON", const std::string& rate = "NULL",
                const std::string& net = "'0'", int advance = 0) {
    exec(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, currency, issue_date, xml_path, status, "
        "net_amount, exchange_rate, is_advance) VALUES ('" +
        id + "', 'c1', 'dl-" + id + "', '" + cui + "', 'Furnizor', '" + series + "', '" + series +
        number + "', '0', '" + currency + "', '" + date + "', '/x.xml', 'NEW', " + net + ", " +
        rate + ", " + std::to_string(advance) + ")");
  }

  void received_line(const std::string& invoice_id, const std::string& category,
                     const std::string& rate, const std::string& base, const std::string& vat) {
    exec(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('" +
        invoice_id + "-" + padded(next_line++) + "', '" + invoice_id + "', '" + rate + "', '" +
        category + "', '" + base + "', '" + vat + "')");
  }

  // One line per ledger line: "SOURCE source_id date journal #n account debit credit",
  // by source type, source id and line number, ids left out.
  std::string journal(const std::string& company = "c1") {
    auto conn = pool->acquire();
    auto st = conn->prepare(
        "SELECT j.source_type, j.source_id, j.transaction_date, j.journal_id, e.record_id, "
        "e.account_code, e.debit, e.credit FROM gl_journal j JOIN gl_entry e ON e.journal_pk = "
        "j.id WHERE j.company_id = ?1 ORDER BY j.source_type, j.source_id, e.record_id");
    st.bind(1, company);
    std::string out;
    while (st.step()) {
      out += st.text(0) + " " + st.text(1) + " " + st.text(2) + " " + st.text(3) + " #" +
             std::to_string(st.int64(4)) + " " + st.text(5) + " " + st.text(6) + " " + st.text(7) +
             "\n";
    }
    return out;
  }

  std::string text(const std::string& sql) {
    auto conn = pool->acquire();
    auto st = conn->prepare(sql);
    if (!st.step()) return "<none>";
    return st.is_null(0) ? "<null>" : st.text(0);
  }

  static std::string padded(int n) {
    std::string s = std::to_string(n);
    return std::string(s.size() < 5 ? 5 - s.size() : 0, '0') + s;
  }

  int next_number = 1;
  int next_line = 1;
};

}  // namespace tovanel::testing
