#pragma once
// The VAT return D300: its rows from a period's figures and the user's submission, and
// its XML. Rows follow the form of the period: periods from 2026-01 use the current form;
// an earlier period is refused naming it, since its own form is not generated here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/declarations/d300_data.hpp"
#include "domain/declarations/form_versions.hpp"

namespace tovanel::domain {

// What the books cannot know: declarant, bank, period type, options, balances carried
// from the previous return and optional overrides of the old-rate rows.
struct D300Submission {
  std::string nume_declar;
  std::string prenume_declar;
  std::string functie_declar;
  std::string caen;
  std::string banca;
  std::string cont;
  std::string tip_decont;
  std::optional<std::int32_t> temei;
  std::optional<bool> depus_reprezentant;
  std::optional<bool> bifa_interne;
  std::optional<bool> bifa_cereale;
  std::optional<bool> bifa_mob;
  std::optional<bool> bifa_disp;
  std::optional<bool> bifa_cons;
  std::optional<bool> solicit_ramb;
  std::optional<std::string> nr_evid;
  std::optional<double> pro_rata;
  std::optional<std::int64_t> reg_sold_anterior_plata;
  std::optional<std::int64_t> reg_regularizari_plata;
  std::optional<std::int64_t> reg_sold_anterior_negativ;
  std::optional<std::int64_t> reg_regularizari_negativ;
  std::optional<std::int64_t> reg_colectata_baza;
  std::optional<std::int64_t> reg_colectata_tva;
  std::optional<std::int64_t> reg_dedusa_baza;
  std::optional<std::int64_t> reg_dedusa_tva;
};

struct D300Company {
  std::string cui, legal_name, address, city, county;
};

struct D300Rows {
  std::int32_t luna = 0;
  std::int32_t an = 0;
  std::int32_t depus_reprezentant = 0;
  std::int32_t bifa_interne = 0;
  std::int32_t temei = 0;
  std::string nume_declar, prenume_declar, functie_declar, cui, den, adresa, banca, cont, caen,
      tip_decont;
  std::string bifa_cereale, bifa_mob, bifa_disp, bifa_cons, solicit_ramb;
  std::string nr_evid;
  double pro_rata = 100;
  std::int64_t total_plata_a = 0;
  // Row and cash-VAT fields in the writer's order; 0 is absent.
  std::vector<std::pair<std::string, std::int64_t>> rows;

  // The value of a row field, 0 when absent.
  std::int64_t row(std::string_view name) const;
};

// The months of a D300 period that its type allows: L one month, T a calendar quarter,
// S a half-year, A a year, each from its first to its last day. Anything else is refused
// (Validation naming the type and the period). Answers the months, YYYY-MM.
std::vector<std::string> d300_period_months(std::string_view tip_decont, std::string_view from,
                                            std::string_view to);
// The same rule for any declaration typed L/T/S/A; none when the period does not fit.
std::optional<std::vector<std::string>> period_months_of_type(std::string_view tip,
                                                              std::string_view from,
                                                              std::string_view to);

// Validation: year outside 2017..2100, a company code the schema refuses, both previous
// balances above 0, a period before the current form.
D300Rows compute_d300_rows(const db::D300Data& data, const D300Submission& submission,
                           const D300Company& company, std::string_view period_date,
                           std::int64_t capital_goods);

std::string write_d300_xml(const D300Rows& rows, const FormVersion& version);

}  // namespace tovanel::domain
