#pragma once
// The payment-obligations declaration (declaratie100): the one list of its obligation
// codes, the quarter's figures worked out from the books, and the form record the user
// fills and its XML.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "domain/declarations/form_json.hpp"
#include "domain/declarations/tax_year.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"

namespace tovanel::domain {

// The obligations the program computes. Every code with `in_d100` set is one of the D100
// schema's codes; the non-resident dividend tax is reported with the D207 statement and has
// no D100 code.
struct D100Code {
  std::uint32_t code = 0;
  std::string_view label;
  bool in_d100 = true;
};

inline constexpr std::uint32_t kD100Micro = 121;
inline constexpr std::uint32_t kD100Profit = 103;
inline constexpr std::uint32_t kD100DividendPf = 604;
inline constexpr std::uint32_t kD100DividendPj = 150;
inline constexpr std::uint32_t kD100DividendNonResident = 631;

std::span<const D100Code> d100_codes();
const D100Code& d100_code(std::uint32_t code);

struct D100Obligatie {
  std::uint32_t cod_oblig = 0;
  std::string cod_bugetar;
  std::string scadenta;
  std::uint64_t nr_evid = 0;
  std::optional<FormAmount> suma_dat;
  std::optional<FormAmount> suma_ded;
  std::optional<FormAmount> suma_plata;
  std::optional<FormAmount> suma_rest;
  std::optional<std::uint8_t> cota;
  std::optional<FormAmount> suma_redu;
};

struct D100Header {
  std::uint32_t luna = 0;
  std::int32_t an = 0;
  std::uint8_t d_anulare = 0;
  std::string cui;
  std::string den;
  std::string adresa;
  std::optional<std::string> telefon;
  std::optional<std::string> fax;
  std::optional<std::string> email;
  std::string nume_declar;
  std::string prenume_declar;
  std::string functie_declar;
  std::vector<D100Obligatie> obligatii;
};

TOVANEL_JSON_RECORD(D100Obligatie, cod_oblig, cod_bugetar, scadenta, nr_evid, suma_dat, suma_ded,
                    suma_plata, suma_rest, cota, suma_redu)
TOVANEL_JSON_RECORD(D100Header, luna, an, d_anulare, cui, den, adresa, telefon, fax, email,
                    nume_declar, prenume_declar, functie_declar, obligatii)

// The declaration text in the namespace the form-version table gives for the month.
// Validation for a month outside 1-12, a period the table lacks, a micro-tax row (121)
// without its rate, or an evidence number that cannot be built.
std::string write_d100_xml(const D100Header& header);

struct D100DividendObligation {
  std::string cod_oblig;
  std::string label;
  std::string amount;
  std::string deadline;
  std::uint32_t count = 0;
};

struct D100ComputeResult {
  bool applicable = true;
  std::optional<std::string> note;
  std::string cod_oblig;
  std::string label;
  std::string base;
  std::string rate_pct;
  std::string suma_datorata;
  std::string prior_payments;
  std::string suma_de_plata;
  std::string scadenta;
  std::vector<D100DividendObligation> dividend_obligations;
};

// What the main obligation of a quarter is worked out from.
struct D100MainFigures {
  bool micro = true;
  std::uint32_t quarter = 1;
  std::int32_t year = 0;
  util::Decimal base;  // revenue or gross result, before the floor at 0
  util::Decimal rate;  // micro rate of the quarter, or the profit rate
  util::Decimal prior_payments;
};

// The main obligation's part of the answer (every field but the dividend rows).
D100ComputeResult d100_main_obligation(const D100MainFigures& f);

// The micro regime's ceiling on the quarter's answer: past it the micro tax is not due
// (applicable false, nothing to pay, the reason in the note: the quarter owes profit tax).
void apply_micro_ceiling(D100ComputeResult& r, const MicroCeiling& ceiling,
                         const util::Decimal& revenue_to_date, std::int32_t year);

// The prior payments typed by the user: blank is 0; Validation for text that is no
// decimal or a negative amount.
util::Decimal parse_prior_payments(std::string_view text);

// One dividend as the quarter's rows read it.
struct D100Dividend {
  std::string id;
  std::string tax_amount;
  bool resident = true;
  bool exempt_art43_4 = false;
  std::string beneficiary_type;
  std::string tax_deadline;  // YYYY-MM-DD
};

// The dividend-tax rows of the quarter's three months, by month and then category.
// Validation naming the dividend when a tax amount is no decimal.
std::vector<D100DividendObligation> d100_dividend_rows(std::uint32_t quarter, std::int32_t year,
                                                       const std::vector<D100Dividend>& dividends);

}  // namespace tovanel::domain
