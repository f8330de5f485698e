#pragma once
// The informative statement D394 (declaratie394): its sections from a period's partner
// groups and the user's header, and its XML. The sections refuse what the form cannot
// carry truthfully (a rate outside the form's list, more rates than its summary holds)
// naming the partner and the document; what they leave out or replace is answered as
// warnings, so the user sees it before filing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/declarations/d394_data.hpp"
#include "domain/declarations/duk.hpp"
#include "domain/declarations/form_versions.hpp"
#include "util/json.hpp"

namespace tovanel::domain {

// Per-rate amounts typed by the user (cash receipts I1/I2, simplified invoices, fiscal
// receipts), whole lei, in the order of the form's summary.
struct D394CashRow {
  std::int64_t cota = 0;
  std::int64_t baza_i1 = 0, tva_i1 = 0, baza_i2 = 0, tva_i2 = 0;
  std::int64_t baza_fsl = 0, tva_fsl = 0, baza_fsl_cod = 0, tva_fsl_cod = 0;
  std::int64_t baza_fsa = 0, tva_fsa = 0, baza_fsai = 0, tva_fsai = 0;
  std::int64_t baza_bfai = 0, tva_bfai = 0;
};

// The header answers the books cannot give.
struct D394Submission {
  std::string tip_d394;
  bool sistem_tva = false;
  bool op_efectuate = false;
  std::string caen;
  std::string telefon;
  std::string den_r;
  std::string functie_reprez;
  std::string adresa_r;
  std::int32_t tip_intocmit = 0;
  std::string den_intocmit;
  std::int64_t cif_intocmit = 0;
  std::optional<std::string> calitate_intocmit;
  bool optiune = false;
  bool prs_afiliat = false;
  bool solicit = false;
  std::int64_t nr_bf_i1 = 0;
  std::vector<D394CashRow> cash_rows;
  // The cash-register takings (I1) month by month; absent: the posted Z reports' figures.
  std::optional<std::vector<db::D394CashRegisterMonth>> op2;
};

// Object form (keys exact, unknown keys ignored, defaults for the optional ones) or array
// form (values by position; at least the ten up to denIntocmit, at most 18).
void from_json(const util::Json& value, D394CashRow& out);
void from_json(const util::Json& value, D394Submission& out);
void to_json(util::Json& out, const D394CashRow& row);
void to_json(util::Json& out, const D394Submission& submission);

struct D394Op11 {
  std::optional<std::int64_t> tva_pr;
  std::int64_t nr_fact_pr = 0;
  std::int64_t cod_pr = 0;
  std::int64_t baza_pr = 0;
};

struct D394Op1 {
  std::optional<std::int64_t> tva;
  std::string tip;
  std::string cui_p;
  std::string den_p;
  std::vector<D394Op11> op11;
  std::int32_t tip_partener = 1;
  std::int64_t cota = 0;
  std::int64_t nr_fact = 0;
  std::int64_t baza = 0;
};

struct D394Detaliu {
  std::optional<std::int64_t> nr_liv_v, baza_liv_v, nr_achiz_c, baza_achiz_c, tva_achiz_c;
  std::int64_t bun = 0;
};

struct D394Rezumat1 {
  // facturiL … bazaN in the form's order; absent figures are not written.
  std::array<std::optional<std::int64_t>, 21> figures;
  std::vector<D394Detaliu> detaliu;
  std::int32_t tip_partener = 1;
  std::int64_t cota = 0;
};

struct D394Rezumat2 {
  std::int64_t cota = 0;
  std::int64_t nr_facturi_l = 0, baza_l = 0, tva_l = 0;
  std::int64_t nr_facturi_a = 0, baza_a = 0, tva_a = 0;
  std::int64_t nr_facturi_ai = 0, baza_ai = 0, tva_ai = 0;
  D394CashRow cash;  // the per-rate sums of the cash rows (its cota unused)
};

// One month of cash-register takings (tip I1): registers, receipts, the total and base and
// VAT at each rate the section has, in kD394Op2Rates order.
inline constexpr std::array<std::int64_t, 6> kD394Op2Rates = {20, 9, 5, 19, 21, 11};
struct D394Op2 {
  std::int64_t luna = 0;
  std::int64_t nr_amef = 0;
  std::int64_t nr_bf = 0;
  std::int64_t total = 0;
  std::array<std::int64_t, 6> baza{}, tva{};
};

struct D394SerieFacturi {
  std::int32_t tip = 1;
  std::string serie_i;
  std::string nr_i;
  std::string nr_f;
};

// The rates of the per-rate header figures, in the form's order.
inline constexpr std::array<std::int64_t, 7> kD394HeaderRates = {24, 21, 11, 20, 19, 9, 5};

struct D394Sections {
  std::array<std::optional<std::int64_t>, 7> tva_col;  // by kD394HeaderRates
  std::array<std::optional<std::int64_t>, 7> tva_ded;
  std::array<std::int64_t, 7> tva_ded_ai{};
  std::optional<std::int64_t> efectuat;
  std::int64_t nr_cui1 = 0, nr_cui2 = 0, nr_cui3 = 0, nr_cui4 = 0;
  std::int64_t nr_bf_i1 = 0;
  std::int64_t incasari_i1 = 0, incasari_i2 = 0;
  std::int64_t nr_facturi = 0;
  std::int64_t solicit = 0;
  std::vector<D394SerieFacturi> serie_facturi;
  std::vector<D394Rezumat1> rezumat1;
  std::vector<D394Rezumat2> rezumat2;
  std::vector<D394Op1> op1;
  std::vector<D394Op2> op2;
  std::int64_t total_plata_a = 0;
  std::uint32_t luna = 1;
  std::int32_t an = 0;
};

// 1 registered for VAT, 2 other identifier, 3 none, 4 foreign VAT number.
int classify_d394_partner(std::string_view cui);

// `period_start` is the first day (YYYY-MM-DD). Validation: a rate the form cannot carry,
// more rates than its summary holds, a cash-register month outside the period, twice, with
// a negative figure or a rate the section has no column for. Warnings name what was left out or
// replaced.
D394Sections build_d394_sections(const db::D394Data& data, const D394Submission& submission,
                                 std::string_view period_start,
                                 std::vector<ValidationIssue>& warnings);

struct D394Company {
  std::string cui, legal_name, address, city, county;
};

std::string write_d394_xml(const D394Sections& sections, const D394Submission& submission,
                           const D394Company& company, const FormVersion& version);

}  // namespace tovanel::domain
