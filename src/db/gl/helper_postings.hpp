#pragma once
// Posting routines other accounting subsystems call for their own documents: a valued
// stock movement, a fixed-asset revaluation, and a note given as account pairs.
//
// Each keeps the one posting procedure of post_gl_note (real date, locked month refused,
// the key's earlier note replaced in one transaction, balanced on the written amounts),
// with its own messages, and posts no note when its amounts come to zero: the key's
// earlier note is then only deleted, so a source never keeps a stale note.

#include <string>
#include <vector>

#include "db/pool/pool.hpp"
#include "util/decimal.hpp"

namespace tovanel::db {

using util::Decimal;

struct StockMovementPosting {
  std::string company_id;
  std::string source_id;  // the stock-ledger row
  std::string date;
  std::string stock_account;
  Decimal value;  // kept with its sign
  bool inbound = true;
  bool delete_only = false;  // the row must have no note of its own
};

// Source type STOCK, journal STOCURI, two lines between the stock account and its
// counter account.
void post_stock_movement(Pool& pool, const StockMovementPosting& movement);
// The same inside the caller's open write transaction, so a document's stock rows and
// their notes commit together.
void post_stock_movement(Connection& conn, const StockMovementPosting& movement);

// The counter account of a stock account, from its first three characters.
std::string stock_expense_account(std::string_view stock_account);

struct AssetRevaluationPosting {
  std::string company_id;
  std::string source_id;
  std::string date;
  std::string asset_account;
  std::string depreciation_account;
  Decimal gross_value;
  Decimal accumulated_depreciation;
  Decimal fair_value;
  Decimal reserve_movement;  // on 105: positive credited, negative debited
  Decimal income;            // credited to 7558
  Decimal expense;           // debited to 655
  Decimal reserve_realised;  // moved from 105 to 1175
};

// Source type ASSET_REVAL, journal REEVALUARE, net-value method. The caller's split of
// the surplus or deficit must add up, or the note is refused as unbalanced.
void post_asset_revaluation_gl(Pool& pool, const AssetRevaluationPosting& revaluation);
// The same inside the caller's open write transaction, so a writer's own rows and the note
// commit together.
void post_asset_revaluation_gl(Connection& conn, const AssetRevaluationPosting& revaluation);

struct AccountPair {
  std::string debit_account;
  std::string credit_account;
  Decimal amount;
};

struct PairNote {
  std::string company_id;
  std::string journal_id;
  std::string source_type;  // also the journal kind
  std::string source_id;
  std::string date;
  std::string description;
  std::vector<AccountPair> pairs;
};

struct NotePostingResult {
  std::string total;  // sum of the pairs, two decimals cut off
  std::string date;
  bool posted = false;
};

// One debit and one credit line per pair of non-zero amount; numbered
// "<source type>-<source id>".
NotePostingResult post_gl_note_from_pairs(Pool& pool, const PairNote& note);
// The same inside the caller's open write transaction.
NotePostingResult post_gl_note_from_pairs(Connection& conn, const PairNote& note);

}  // namespace tovanel::db
