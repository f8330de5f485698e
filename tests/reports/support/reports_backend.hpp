#pragma once
// The back end over two companies with customers, helpers that write issued and received
// invoices directly, and readers that take exported files back with outside tools
// (Python's csv module, LibreOffice), so a test checks what a spreadsheet user would see.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "support/partners_backend.hpp"
#include "util/json.hpp"

namespace tovanel::testing {

class ReportsBackend : public PartnersBackend {
 protected:
  ReportsBackend() {
    db.exec(
        "INSERT INTO contacts (id, company_id, contact_type, cui, legal_name, city) VALUES "
        "('ct-a', 'co-a', 'CUSTOMER', 'RO12345674', 'Client Mare SRL', 'Cluj'), "
        "('ct-q', 'co-a', 'CUSTOMER', '998', 'Alfa, \"Beta\" SRL', NULL), "
        "('ct-f', 'co-a', 'CUSTOMER', '997', '=HYPERLINK(1)', 'Dej'), "
        "('ct-b', 'co-b', 'CUSTOMER', '22334451', 'Client Beta SRL', 'Iasi')");
  }

  struct Invoice {
    std::string number;  // full number
    std::string issue_date = "2026-03-10";
    std::string status = "VALIDATED";
    std::string subtotal = "100.00";
    std::string vat = "21.00";
    std::string total = "121.00";
    std::string contact = "ct-a";  // empty: none (a removed contact)
    std::string currency = "RON";
    std::string rate = "NULL";  // SQL literal
    std::string company = kCompanyA;
    std::string due_date = "2026-04-10";
  };

  std::string invoice(const Invoice& r) {
    const std::string id = fmt::format("inv-{}", ++serial_);
    // No contact: one whose row is gone, as an older database may hold.
    db.exec(fmt::format(
        "PRAGMA foreign_keys = OFF; INSERT INTO invoices (id, company_id, contact_id, series, "
        "number, full_number, "
        "issue_date, due_date, currency, exchange_rate, subtotal_amount, vat_amount, "
        "total_amount, status) VALUES ('{0}', '{1}', {2}, 'F', {3}, '{4}', '{5}', '{6}', '{7}', "
        "{8}, '{9}', '{10}', '{11}', '{12}'); PRAGMA foreign_keys = ON",
        id, r.company, r.contact.empty() ? "'ct-gone'" : "'" + r.contact + "'", serial_, r.number,
        r.issue_date, r.due_date, r.currency, r.rate, r.subtotal, r.vat, r.total, r.status));
    return id;
  }

  void line(const std::string& invoice_id, const std::string& rate, const std::string& category,
            const std::string& base, const std::string& vat) {
    db.exec(fmt::format(
        "INSERT INTO invoice_line_items (id, invoice_id, position, name, quantity, unit, "
        "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount) VALUES "
        "('l-{0}', '{1}', {0}, 'x', '1', 'H87', '{3}', '{2}', '{4}', '{3}', '{5}', '{3}')",
        ++serial_, invoice_id, rate, base, category, vat));
  }

  struct Received {
    std::string issuer = "Furnizor SRL";
    std::string cui = "RO998877";
    std::string number;
    std::string issue_date = "2026-03-10";
    std::string total = "121.00";
    std::string net = "NULL";  // SQL literals
    std::string vat = "NULL";
    std::string currency = "RON";
    std::string rate = "NULL";
    std::string status = "NEW";
  };

  std::string received(const Received& r) {
    const std::string id = fmt::format("rcv-{}", ++serial_);
    db.exec(fmt::format(
        "INSERT INTO received_invoices (id, company_id, anaf_download_id, issuer_cui, "
        "issuer_name, series, number, total_amount, net_amount, vat_amount, currency, "
        "exchange_rate, issue_date, xml_path, status) VALUES ('{0}', 'co-a', 'dl-{0}', '{1}', "
        "'{2}', 'S', '{3}', '{4}', {5}, {6}, '{7}', {8}, '{9}', '/x/{0}.xml', '{10}')",
        id, r.cui, r.issuer, r.number, r.total, r.net, r.vat, r.currency, r.rate, r.issue_date,
        r.status));
    return id;
  }

  void vat_line(const std::string& received_id, const std::string& rate,
                const std::string& category, const std::string& base, const std::string& vat) {
    db.exec(fmt::format(
        "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, "
        "vat_category, base_amount, vat_amount) VALUES ('vl-{0}', '{1}', '{2}', '{3}', '{4}', "
        "'{5}')",
        ++serial_, received_id, rate, category, base, vat));
  }

  std::filesystem::path out(const std::string& name) { return db.dir.path() / name; }

  static std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // The rows as Python's csv module reads them (BOM dropped by utf-8-sig).
  std::vector<std::vector<std::string>> python_csv(const std::filesystem::path& file) {
    const auto json = out("csv.json");
    const std::string cmd = fmt::format(
        "python3 -c \"import csv,json,sys; "
        "rows=list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline=''))); "
        "json.dump(rows, open(sys.argv[2], 'w'))\" '{}' '{}'",
        file.string(), json.string());
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return util::Json::parse(read_file(json)).get<std::vector<std::vector<std::string>>>();
  }

  // A workbook's first sheet as LibreOffice writes it to CSV, read back with Python's csv.
  std::vector<std::vector<std::string>> libreoffice_csv(const std::filesystem::path& xlsx) {
    const auto dir = out("lo");
    std::filesystem::create_directories(dir);
    const std::string cmd = fmt::format(
        "cd '{0}' && HOME='{0}' LC_ALL=C.UTF-8 soffice -env:UserInstallation=file://{0}/profile "
        "--headless "
        "--convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 --outdir '{0}' '{1}' "
        ">/dev/null 2>&1",
        dir.string(), xlsx.string());
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return python_csv(dir / (xlsx.stem().string() + ".csv"));
  }

 private:
  int serial_ = 0;
};

}  // namespace tovanel::testing
