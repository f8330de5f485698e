#pragma once
// The month's intra-EU operations for the recapitulative statement: acquisitions from
// received invoices and supplies from issued ones, of category "K" or, with a partner of an
// EU code, of category "AE" (services taxed where the customer is), grouped by type,
// partner country and partner number. Read-only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/pool/pool.hpp"

namespace tovanel::db {

struct D390Operation {
  std::string tip;   // "A", "S", "L" or "P"
  std::string tara;  // EU country code, Greece "EL"
  std::string cod_o;
  std::string den_o;
  std::int64_t baza = 0;  // whole lei, above 0
};

// What the statement leaves out, so the user can correct it: a document whose partner has
// no usable EU code (reason "partener"), or a group whose net base is negative (reason
// "baza_negativa", a reversal outweighing the month; it belongs in a corrective statement).
struct D390Excluded {
  std::string reason;
  std::optional<std::string> document;  // the document's number, for "partener"
  std::string tip;
  std::string partner_code;
  std::string partner_name;
  std::optional<std::int64_t> baza;  // the negative base, for "baza_negativa"
};

struct D390Data {
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::vector<D390Operation> operations;
  std::uint64_t dropped = 0;
  std::vector<D390Excluded> excluded;
};

// `from` and `to` are the first and last day (YYYY-MM-DD); both are checked, `to` may not
// be before `from` (Validation). Unreadable amounts and foreign documents without a usable
// rate are refused naming the document.
// The year and month of `from`, checked as collect_d390_data checks them.
std::pair<std::int32_t, std::uint32_t> d390_period(std::string_view from, std::string_view to);

D390Data collect_d390_data(Pool& pool, std::string_view company_id, std::string_view from,
                           std::string_view to);

}  // namespace tovanel::db
