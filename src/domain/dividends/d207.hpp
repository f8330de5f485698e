#pragma once
// D207: the yearly statement of dividends paid to non-resident beneficiaries and the tax
// withheld, one row per beneficiary, built from the dividend register.

#include <cstdint>
#include <string>

#include "db/companies/companies.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::domain {

// The pretty-printed declaration. Validation for a non-resident without name or country,
// no non-resident in the year, or a company CUI without digits.
std::string build_d207_xml(db::Pool& pool, const db::Company& company, std::int32_t year,
                           bool is_rectificative);

}  // namespace tovanel::domain
