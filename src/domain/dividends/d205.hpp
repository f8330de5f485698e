#pragma once
// D205: the yearly statement of dividends paid to resident natural persons and the tax
// withheld, one row per beneficiary, built from the dividend register.

#include <cstdint>
#include <string>

#include "db/companies/companies.hpp"
#include "db/pool/pool.hpp"

namespace tovanel::domain {

// The pretty-printed declaration. Validation for a register that cannot be declared (a
// resident without CNP or name, no beneficiary, a company CUI without digits).
std::string build_d205_xml(db::Pool& pool, const db::Company& company, std::int32_t year,
                           bool is_rectificative);

}  // namespace tovanel::domain
