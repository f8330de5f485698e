#pragma once
// The D112 declaration XML ("declaratieUnica"): the employer's obligations, their medical-
// leave and per-office roll-ups, and one block per insured employee.
//
// The writer does the declaration's own arithmetic on whole-lei records (recomputed
// contributions of employees with certificates, CAM on the summed base, obligation lines)
// and takes the namespace and root of the form version of the declared month. It never
// fails and writes no file.

#include <cstdint>
#include <string>
#include <vector>

#include "util/decimal.hpp"

namespace tovanel::domain {

struct D112Header {
  std::string nume_declar;
  std::string prenume_declar;
  std::string functie_declar;
  std::string cif;
  std::string caen;
  std::string den;
  std::string casa_ang;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  bool d_rec = false;
  std::string namespace_uri;
  std::string root;
};

// The contribution rates of the declared month, as the payroll's table gives them.
struct D112Rates {
  util::Decimal cas;
  util::Decimal cass;
  util::Decimal cam;
};

struct D112MedicalLeave {
  std::string serie, numar, cod_indemnizatie, data_acordare, data_inceput, data_sfarsit, cod_boala;
  std::int64_t zile_angajator = 0, zile_fnuass = 0;
  std::int64_t baza_calcul = 0;
  std::int64_t zile_baza = 0;
  std::int64_t suma_angajator = 0, suma_fnuass = 0;
  std::int64_t procent = 0, loc_prescriere = 0;
};

struct D112Employee {
  std::string cnp, nume, prenume, data_angajare, tip_asigurat, tip_contract, exceptie_cas_min,
      sediu_cif;
  std::vector<D112MedicalLeave> concedii;
  std::int64_t venit_brut = 0, cas = 0, cass = 0, impozit = 0, baza_cas = 0, baza_cass = 0,
               baza_cam = 0, sal1 = 0, baza_impozit = 0, deducere_totala = 0, deducere_copii = 0,
               venit_suplimentar = 0, baza_diferenta_pt = 0, cas_diferenta_pt = 0,
               cass_diferenta_pt = 0;
  std::uint32_t zile_lucrate = 0, ore_norma = 8;
  bool pensionar = false;
};

// The whole declaration, beginning with the XML declaration, ending with a line break.
std::string write_d112_xml(const D112Header& header, const D112Rates& rates,
                           const std::vector<D112Employee>& employees);

}  // namespace tovanel::domain
