#pragma once
// The registration of fiscal mentions (D700): the form the user fills, its checks and its
// XML. Of the sections only their presence and content, and section A's code and name,
// reach the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/json.hpp"

namespace tovanel::domain {

enum class TvaMentiune {
  Inregistrare,
  Anulare,
  TrecereaLaLunar,
  TrecereaLaTrimestrial,
  TvaLaIncasareInregistrare,
  TvaLaIncasareAnulare
};
enum class RegimFiscal {
  TrecereaLaMicro,
  TrecereaLaProfit,
  ModificareFrecventaProfitLunar,
  ModificareFrecventaProfitTrimestrial
};

struct D700SectA {
  std::string cui, den, adresa, judet_cod, forma_juridica, repr_nume, repr_prenume;
  std::string repr_cnp;
  std::string repr_functie;
  std::string telefon, email;
};

struct D700SectB {
  std::optional<TvaMentiune> tva_mentiune;
  std::optional<std::string> tva_data;
  std::optional<RegimFiscal> regim_fiscal;
  std::optional<std::string> regim_fiscal_data;
  std::vector<std::string> alte_mentiuni;
};

struct SediuSecundar {
  std::string judet_cod, adresa, tip;
};

struct D700SectC {
  std::vector<SediuSecundar> sedii_secundare;
  std::optional<std::string> domiciliu_fiscal_nou;
};

struct D700SectD {
  std::optional<std::string> motiv, data_radiere;
};

struct D700Input {
  std::optional<std::uint32_t> luna;
  std::optional<std::int32_t> an;
  std::optional<std::uint8_t> fel_d;
  std::optional<std::string> dec_inreg;
  std::int64_t total_plata_a = 0;
  std::string cif, den;
  std::optional<std::string> nume_decl, pren_decl, func_decl;
  bool bifa_a = false, bifa_b = false, bifa_c = false, bifa_d = false, bifa_f = false,
       bifa_g = false, bifa3b = false, bifa_b3 = false, bifa_b11 = false, bifa113b = false;
  std::optional<std::string> data3b;
  bool bifa_b8 = false;
  std::optional<std::uint8_t> bifa8b;
  std::optional<D700SectA> sect_a;
  std::optional<D700SectB> sect_b;
  std::optional<D700SectC> sect_c;
  std::optional<D700SectD> sect_d;
};

void from_json(const util::Json& in, TvaMentiune& out);
void from_json(const util::Json& in, RegimFiscal& out);
void from_json(const util::Json& in, D700SectA& out);
void from_json(const util::Json& in, D700SectB& out);
void from_json(const util::Json& in, SediuSecundar& out);
void from_json(const util::Json& in, D700SectC& out);
void from_json(const util::Json& in, D700SectD& out);
void from_json(const util::Json& in, D700Input& out);

// Validation when no section is active, or section B is active without a sub-tick; else
// the three-line document in the namespace the form-version table gives for the month.
// `today` (YYYY-MM-DD) is the day of filing, which chooses the form version.
std::string write_d700_xml(const D700Input& input, std::string_view today);

}  // namespace tovanel::domain
