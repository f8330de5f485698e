#pragma once
// The recapitulative statement of intra-EU operations (declaratie390) written from the
// month's operations, the declarant's header and the company record.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/declarations/d390_data.hpp"
#include "domain/declarations/form_versions.hpp"

namespace tovanel::domain {

// Goods sent to another member state under call-off stock (the customer draws them later):
// "A" the transfer to the intended customer, "B" the intended customer replaced (`motiv`
// 1 to 3, the new customer in `tara_m2`/`cod_m2`). The books hold no call-off arrangement,
// so the user gives these lines.
struct D390CallOff {
  std::string tip;
  std::string tara_m1;
  std::string cod_m1;
  std::optional<std::int32_t> motiv;
  std::optional<std::string> tara_m2;
  std::optional<std::string> cod_m2;
};

// The header typed by the user; blank names fall back to the company's.
struct D390Submission {
  std::string nume_declar;
  std::string prenume_declar;
  std::string functie_declar;
  bool d_rec = false;
  std::vector<D390CallOff> cos;
};

// Refuses a call-off line the form cannot carry (Validation, naming the line by position).
void check_d390_call_off(const std::vector<D390CallOff>& lines);

struct D390Company {
  std::string cui, legal_name, address, city, county;
  std::optional<std::string> phone, email;
};

// The statement's text: the declaration, the root with its attributes, `rezumat`, one `cos`
// per call-off line and one `operatie` per operation, each on its own line, with no line break
// after the end tag.
std::string write_d390_xml(const db::D390Data& data, const D390Submission& submission,
                           const D390Company& company, const FormVersion& version);

}  // namespace tovanel::domain
