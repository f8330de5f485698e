#pragma once
// Advance settlements: which final invoice settles how much base of which advance
// invoice, at the advance's own VAT rate; the issued side (`advance_invoice_settlements`)
// and the received side (`advance_received_settlements`). Amounts are decimal text as
// given by the caller; the program checks them and caps the settled bases of an advance
// at its net amount. The cap check and the insert run in one IMMEDIATE transaction.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

struct AdvanceSettlement {
  std::string id;
  std::string company_id;
  std::string final_invoice_id;
  std::string advance_invoice_id;
  std::string advance_base;
  std::string advance_vat;
  std::string advance_vat_rate;
  std::int64_t created_at = 0;
};

struct CreateAdvanceSettlementInput {
  std::string company_id;
  std::string final_invoice_id;
  std::string advance_invoice_id;
  std::string advance_base;
  std::string advance_vat;
  std::string advance_vat_rate;
};

struct AdvanceReceivedSettlement {
  std::string id;
  std::string company_id;
  std::string final_received_id;
  std::string advance_received_id;
  std::string advance_base;
  std::string advance_vat;
  std::string advance_vat_rate;
  std::int64_t created_at = 0;
};

struct CreateAdvanceReceivedSettlementInput {
  std::string company_id;
  std::string final_received_id;
  std::string advance_received_id;
  std::string advance_base;
  std::string advance_vat;
  std::string advance_vat_rate;
};

// Creates the settlement, or answers the existing one of the same pair when its amounts
// are the same (a pair with other amounts is refused).
AdvanceSettlement create_advance_settlement(Pool& pool, const CreateAdvanceSettlementInput& in);
AdvanceSettlement fetch_advance_settlement(Pool& pool, const std::string& id,
                                           const std::string& company_id);
std::vector<AdvanceSettlement> list_advance_settlements(Pool& pool, const std::string& company_id,
                                                        const std::string& final_invoice_id);
// What a final invoice's documents print of each advance it settles: the settled base and
// VAT as stored, the advance's rate, number, issue date and VAT category.
struct SettledAdvance {
  std::string base;
  std::string vat;
  std::string vat_rate;
  std::string full_number;
  std::string issue_date;
  std::string vat_category;
};
std::vector<SettledAdvance> list_settled_advances(Pool& pool, const std::string& company_id,
                                                  const std::string& final_invoice_id);
// What the settled advances take off what a final invoice's customer pays: the settled
// bases and VAT, in the invoice's currency; 0 for an invoice that settles none. The map
// holds every final invoice of the company that settles one.
util::Decimal settled_advance_amount(Connection& conn, const std::string& company_id,
                                     const std::string& final_invoice_id);
std::unordered_map<std::string, util::Decimal> settled_advance_amounts(
    Connection& conn, const std::string& company_id);
// What a final invoice's customer owes: its stored total less `settled` (base and VAT of
// the advances it settles), in cents; the total unchanged when nothing is settled.
std::string payable_after_advances(const std::string& total, const util::Decimal& settled);
// Refused when a ledger note of the settlement lies in a locked month; removes the
// settlement and its notes in one transaction.
void delete_advance_settlement(Pool& pool, const std::string& id, const std::string& company_id);

AdvanceReceivedSettlement create_advance_received_settlement(
    Pool& pool, const CreateAdvanceReceivedSettlementInput& in);
AdvanceReceivedSettlement fetch_advance_received_settlement(Pool& pool, const std::string& id,
                                                            const std::string& company_id);
std::vector<AdvanceReceivedSettlement> list_advance_received_settlements(
    Pool& pool, const std::string& company_id, const std::string& final_received_id);
void delete_advance_received_settlement(Pool& pool, const std::string& id,
                                        const std::string& company_id);

}  // namespace tovanel::db
