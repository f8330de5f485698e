#pragma once
// The special VAT return of a company not registered for VAT (declaratie301): its rows as
// the user confirms them, the declarant's header from the company record, and the writer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/declarations/form_versions.hpp"
#include "util/decimal.hpp"

namespace tovanel::domain {

struct D301Sectiune {
  std::uint8_t tip_operatie = 0;  // 1 to 5; 2 is a means of transport
  std::string nr_doc;
  std::string data_doc;
  util::Decimal val_valuta;
  std::string tip_valuta;
  util::Decimal curs_valutar;
  util::Decimal baza;
  util::Decimal tva;
};

struct D301Header {
  std::string cif, denumire, adresa, telefon, fax, email, banca, cont;
  std::string nume_declarant, prenume_declarant, functia_declarant;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::uint8_t d_rec = 0;
  std::uint8_t temei = 2;
  std::uint8_t pers_inreg = 1;
};

struct D301Company {
  std::string legal_name, address, city, county;
  std::optional<std::string> phone, email, iban, bank_name;
  bool vat_payer = false;
};

// `cif_digits` are the digits of the company's fiscal code.
D301Header build_d301_header(const D301Company& company, std::string cif_digits, std::uint32_t luna,
                             std::int32_t an, std::uint8_t d_rec);

// The payment evidence number: 21 digits of month, year and due day, then a check pair.
std::string d301_nr_evid(std::uint32_t luna, std::int32_t an, bool transport);

// Validation for an empty list, a corrective flag against its legal basis, an operation
// type outside 1-5 (naming the row), and a missing bank or IBAN; otherwise the text.
std::string write_d301_xml(const D301Header& header, const std::vector<D301Sectiune>& rows,
                           const FormVersion& version);

}  // namespace tovanel::domain
