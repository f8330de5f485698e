#pragma once
// Stock counts: a session per count of one warehouse (or of all of them), its count list,
// the inventory register written when the session is finalized, and the posting of the
// differences.
//
// Every change reads the session's status inside its own write transaction, so finalizing,
// editing lines, prefilling, deleting and posting one session never interleave; a FINALIZED
// session's lines never change. The differences are posted once: adjustment rows of the
// counted warehouses written through the stock write path and the INVENTORY note commit
// together, and a repeated posting only re-posts the note.
//
// Errors: Validation (the Romanian text of the failed rule, locked months), NotFound,
// Database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct InventorySession {
  std::string id;
  std::string company_id;
  std::string reference_date;
  std::int64_t fiscal_year = 0;
  std::string type;
  std::optional<std::string> gestiune;
  std::string status;
  std::string comisie_members;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::string> gestiune_id;
};

struct InventoryLine {
  std::string id;
  std::string session_id;
  std::string account_code;
  std::string item_name;
  std::string um;
  std::string qty_scriptic;
  std::string qty_faptic;
  std::string unit_price;
  std::string value_contabila;
  std::string value_inventar;
  std::string diff_value;
  std::optional<std::string> diff_cause;
  std::int64_t imputable = 0;
  std::optional<std::string> product_id;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
  std::optional<std::string> gestiune_id;
};

struct CreateSessionInput {
  std::string company_id;
  std::string reference_date;
  std::int64_t fiscal_year = 0;
  std::optional<std::string> type;
  std::optional<std::string> gestiune;
  std::optional<std::string> comisie_members;
  std::optional<std::string> notes;
  std::optional<std::string> gestiune_id;
};

struct UpdateLineFapticInput {
  std::string line_id;
  std::string session_id;
  std::string company_id;
  std::string qty_faptic;
  std::optional<std::string> diff_cause;
  std::optional<bool> imputable;
};

// A line the prefill did not list: any stocked product of the company, in the session's
// warehouse (or the one named, for a count of all warehouses; the default one when none).
// The line takes the book stock of the card at the count date and its price; the given unit
// price values a product the card holds none of (a surplus found with no book stock).
struct AddInventoryLineInput {
  std::string company_id;
  std::string session_id;
  std::string product_id;
  std::string qty_faptic;
  std::optional<std::string> unit_price;
  std::optional<std::string> gestiune_id;
  std::optional<std::string> diff_cause;
};

struct RegistruInventarEntry {
  std::string id;
  std::string company_id;
  std::int64_t fiscal_year = 0;
  std::int64_t seq_no = 0;
  std::string recap_text;
  std::string value_contabila;
  std::string value_inventar;
  std::string diff_value;
  std::string diff_cause;
  std::optional<std::string> source_session_id;
  std::int64_t created_at = 0;
  // The reference date of the count that wrote the row.
  std::optional<std::string> count_date;
};

InventorySession fetch_inventory_session(Connection& conn, std::string_view session_id,
                                         std::string_view company_id);
// Ordered by account, then name; NotFound as fetch_inventory_session.
std::vector<InventoryLine> fetch_inventory_lines(Connection& conn, std::string_view session_id,
                                                 std::string_view company_id);

InventorySession create_inventory_session(Pool& pool, const CreateSessionInput& input);
std::vector<InventorySession> list_inventory_sessions(Pool& pool, std::string_view company_id,
                                                      std::optional<std::int64_t> fiscal_year);
InventorySession get_inventory_session(Pool& pool, std::string_view id,
                                       std::string_view company_id);
void delete_inventory_session(Pool& pool, std::string_view id, std::string_view company_id);
// Replaces the lines by the book stock at the reference date: one line per product and
// warehouse counted.
std::vector<InventoryLine> prefill_inventory_session(Pool& pool, std::string_view session_id,
                                                     std::string_view company_id);
std::vector<InventoryLine> list_inventory_lines(Pool& pool, std::string_view session_id,
                                                std::string_view company_id);
InventoryLine update_inventory_line_faptic(Pool& pool, const UpdateLineFapticInput& input);
InventoryLine add_inventory_line(Pool& pool, const AddInventoryLineInput& input);
InventorySession finalize_inventory_session(Pool& pool, std::string_view session_id,
                                            std::string_view company_id);
std::vector<RegistruInventarEntry> list_registru_inventar(Pool& pool, std::string_view company_id,
                                                          std::int64_t fiscal_year);
void post_inventory_diffs(Pool& pool, std::string_view session_id, std::string_view company_id);

// Re-posts a count's INVENTORY note from its adjustment rows as they are valued now (and the
// differences of lines that moved no stock), inside the caller's write transaction. The
// stock re-valuation calls it when it changes one of those rows.
void post_inventory_note(Connection& conn, std::string_view company_id,
                         std::string_view session_id);

}  // namespace tovanel::db
