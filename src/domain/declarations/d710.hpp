#pragma once
// The correction of declared obligations (declaratie710): the record the user fills, its
// checks and its XML.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/declarations/form_json.hpp"

namespace tovanel::domain {

struct D710Header {
  std::string cui, den, adresa;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::uint8_t d_anulare = 0;
  bool rectificativa = false;
  std::optional<std::uint8_t> temei;
  std::optional<std::string> telefon, fax, mail, cif_r, den_r, adr_r, tel_r, fax_r, email_r, cif_s;
  std::optional<std::uint8_t> d_succ, d_dizolv, d_energie, d_modif;
  std::string nume_declar, prenume_declar, functie_declar;
};

struct D710Obligation {
  std::uint32_t cod_oblig = 0;
  std::string cod_bugetar;
  std::string scadenta;
  std::uint64_t nr_evid = 0;
  std::optional<FormAmount> suma_dat_i, suma_dat_c, suma_ded_i, suma_ded_c, suma_plata_i,
      suma_plata_c, suma_rest_i, suma_rest_c;
  std::optional<std::uint8_t> cota;
  std::string den_oblig;
};

struct D710Input {
  D710Header header;
  std::vector<D710Obligation> obligations;
};

void from_json(const util::Json& in, D710Header& out);
void from_json(const util::Json& in, D710Obligation& out);
void from_json(const util::Json& in, D710Input& out);

// The checks (obligations present, month 1-12, a corrected amount on every row), then the
// document in the namespace the form-version table gives for the month.
std::string write_d710_xml(const D710Input& input);

}  // namespace tovanel::domain
