#pragma once
// The D112 declaration of a company's payroll month, from the same computation as the
// payroll run and its note.
//
// Refuses (Validation): a CAEN that is not four digits, a month the rate table or the
// form-version table lacks, an employee with an invalid CNP or without a hiring date
// (both named), a month without employees. Warnings for the user go into `warnings`.

#include <cstdint>
#include <string>
#include <vector>

#include "db/companies/companies.hpp"
#include "db/pool/pool.hpp"
#include "domain/declarations/duk.hpp"

namespace tovanel::domain {

// day.month.year of a YYYY-MM-DD text; any other text unchanged.
std::string d112_dot_date(const std::string& text);

// The person who signs the declaration, as the other returns ask for it.
struct D112Declarant {
  std::string nume;
  std::string prenume;
  std::string functie;
};

// The indented declaration XML.
std::string build_d112(db::Pool& pool, const db::Company& company, std::int32_t year,
                       std::uint32_t month, const std::string& caen, bool is_rectificative,
                       const D112Declarant& declarant, std::vector<ValidationIssue>& warnings);

}  // namespace tovanel::domain
