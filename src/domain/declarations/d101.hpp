#pragma once
// The annual profit-tax return (declaratie101): the figures worked out from the ledger's
// result and the user's adjustments, and the form record the user fills and its XML.

#include <cstdint>
#include <optional>
#include <string>

#include "domain/declarations/form_json.hpp"

namespace tovanel::domain {

struct D101Input {
  FormAmount accounting_result;
  FormAmount non_taxable_revenue;
  FormAmount fiscal_deductions;
  FormAmount non_deductible_expenses;
  FormAmount prior_loss;
  FormAmount sponsorship;
  FormAmount turnover;
  FormAmount anticipated_payments;
};

struct D101Result {
  std::string accounting_result, non_taxable_revenue, fiscal_deductions, non_deductible_expenses;
  std::string fiscal_result, prior_loss, loss_used, loss_remaining, taxable_profit, tax16;
  std::string sponsorship_cap, sponsorship_credit, tax_after_credits, anticipated_payments;
  std::string balance_due, balance_recoverable;
  std::string scadenta;  // the return's due date, from the dated table
};

// The figures of a fiscal year; `accounting_result` and `turnover` are the ledger's. The
// loss cap and the due date are the year's (Validation for a year the table lacks).
D101Result compute_d101_figures(const D101Input& input, int fiscal_year);

struct D101Header {
  std::uint32_t luna_i = 0;
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::int32_t an_i = 0;
  std::uint8_t d_rec = 0;
  std::uint8_t d_anulare = 0;
  std::uint8_t d_succ = 0;
  std::uint8_t d_alte = 0;
  std::uint8_t d_reglem = 0;
  std::string data_i, data_s, cod_obligatie, scadenta, cod_bug, nr_evid;
  std::int64_t total_plata_a = 0;
  std::string cif, caen, denumire, adresa;
  std::optional<std::string> telefon, fax, email;
  std::string nume_declar, prenume_declar, functie_declar;
  std::optional<std::int64_t> p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12, p13, p14, p15;
};

// One declaration line and the empty root; Validation for a month outside 1-12 or a year
// the form-version table lacks.
std::string write_d101_xml(const D101Header& h);

}  // namespace tovanel::domain
