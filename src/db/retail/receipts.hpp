#pragma once
// Cash receipts: numbered forms per company and series. The number comes from the
// series' counter (receipt_counters), advanced inside the creating IMMEDIATE transaction,
// and a unique key holds (company, series, number) apart, so concurrent creators never
// share a number and a deleted receipt's number is never given out again.
//
// Errors: NotFound for a receipt missing or of another company, Validation with the
// Romanian sentence of the refused rule, Database for SQL failures.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Receipt {
  std::string id;
  std::string company_id;
  std::string series;
  std::int64_t number = 0;
  std::optional<std::string> contact_id;
  std::optional<std::string> invoice_id;
  std::string amount;
  std::string currency;
  std::string issue_date;
  std::optional<std::string> payer_name;
  std::optional<std::string> notes;
  std::optional<std::string> pdf_path;
  std::int64_t created_at = 0;
};

struct ReceiptInput {
  std::optional<std::string> series;
  std::optional<std::string> contact_id;
  std::optional<std::string> invoice_id;
  std::string amount;
  std::optional<std::string> currency;
  std::string issue_date;
  std::optional<std::string> payer_name;
  std::optional<std::string> notes;
};

// By id and company; NotFound for another company's receipt.
Receipt fetch_receipt(Pool& pool, const std::string& id, const std::string& company_id);
// Newest first; within one second the higher number first.
std::vector<Receipt> list_receipts(Pool& pool, const std::string& company_id);

// Checks the amount (plain or scientific, above zero), the issue date (not blank, stored
// trimmed) and the payer (a contact or a name); the contact and the invoice, when given,
// must be the company's. Answers the stored receipt.
Receipt create_receipt(Pool& pool, const std::string& company_id, const ReceiptInput& input);

// NotFound when the company has no such receipt. The series' counter stays.
void delete_receipt(Pool& pool, const std::string& id, const std::string& company_id);

// Records the path of the receipt's last printed form.
void set_receipt_pdf_path(Pool& pool, const std::string& id, const std::string& company_id,
                          const std::string& path);

}  // namespace tovanel::db
