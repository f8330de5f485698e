#pragma once
// Disassembly: a quantity of one product leaves stock at its carrying cost and reclaimed
// components enter at their fair value. Creating a draft and posting it each commit whole.
// The rows carry STOCK notes of their own (so the ledger follows later re-valuations);
// the document's note moves the components' counter accounts to the income of 7588.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct Dezmembrare {
  std::string id;
  std::string company_id;
  std::string gestiune_id;
  std::string dismantled_product_id;
  std::string dismantled_qty;
  std::string dismantled_carrying_cost;
  std::string dezmembrare_date;
  std::string status;
  std::optional<std::string> notes;
  std::int64_t created_at = 0;
  std::int64_t updated_at = 0;
};

struct DezmembrareLine {
  std::string id;
  std::string dezmembrare_id;
  std::int64_t position = 0;
  std::string product_id;
  std::string qty;
  std::string unit_fair_value;
  std::string total_fair_value;
};

struct DezmembrareDetail {
  Dezmembrare dezmembrare;
  std::vector<DezmembrareLine> lines;
};

struct DezmembrareLineInput {
  std::string product_id;
  double qty = 0;
  double unit_fair_value = 0;
};

struct CreateDezmembrareInput {
  std::string company_id;
  std::optional<std::string> gestiune_id;
  std::string dismantled_product_id;
  double dismantled_qty = 0;
  std::string dezmembrare_date;
  std::optional<std::string> notes;
  std::vector<DezmembrareLineInput> lines;
};

Dezmembrare fetch_dezmembrare(Connection& conn, std::string_view company_id, std::string_view id);
std::vector<DezmembrareLine> fetch_dezmembrare_lines(Connection& conn, std::string_view id);

DezmembrareDetail create_dezmembrare(Pool& pool, const CreateDezmembrareInput& input);
DezmembrareDetail get_dezmembrare(Pool& pool, std::string_view company_id, std::string_view id);
std::vector<Dezmembrare> list_dezmembrari(Pool& pool, std::string_view company_id);
Dezmembrare post_dezmembrare(Pool& pool, std::string_view company_id, std::string_view id);

}  // namespace tovanel::db
