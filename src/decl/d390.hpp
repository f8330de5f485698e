#pragma once
// The recapitulative statement of intra-EU operations (declaratie390) written from the
// month's operations, the declarant's header and the company record.

#include <optional>
#include <string>

#include "db/decl/d390_data.hpp"
#include "decl/form_versions.hpp"

namespace tovanel::decl {

// The header typed by the user; blank names fall back to the company's.
struct D390Submission {
  std::string nume_declar;
  std::string prenume_declar;
  std::string functie_declar;
  bool d_rec = false;
};

struct D390Company {
  std::string cui, legal_name, address, city, county;
  std::optional<std::string> phone, email;
};

// The statement's text: the declaration, the root with its attributes, `rezumat` and one
// `operatie` per operation, each on its own line, with no line break after the end tag.
std::string write_d390_xml(const db::decl::D390Data& data, const D390Submission& submission,
                           const D390Company& company, const FormVersion& version);

}  // namespace tovanel::decl
