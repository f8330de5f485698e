#pragma once
// The Romanian VAT rates and the days each one may be used on: the one dated table that
// issued and received documents, self-assessment and the returns all read.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "util/decimal.hpp"

namespace tovanel::util {

enum class VatRateKind { Standard, Reduced };

struct DatedVatRate {
  int percent;
  VatRateKind kind;
  std::string_view from;  // first day, inclusive
  std::string_view to;    // last day, inclusive; empty when still in force
};

// Every rate with its range, the latest standard rate first.
std::span<const DatedVatRate> vat_rate_table();

// The standard rate in force on `date` (YYYY-MM-DD, compared as text); nullopt before the
// first range the table knows.
std::optional<int> standard_vat_rate_on(std::string_view date);

// True when a whole percent of `rate` (0 always, and any rate the table lists) may be used
// on `date`. An empty date is taken as the last day before every change. A rate the
// table never lists answers false.
bool vat_rate_in_force(const Decimal& rate, std::string_view date);

// The first day of the rates in force now: the day the standard rate last changed.
std::string_view latest_vat_change_day();

// True when `rate` may be used on `date` or on some later day the table knows: the rates a
// document may still carry, a correction of an operation before a change included. An empty
// date is taken as above. Zero is not asked about here (the callers' categories decide it)
// and answers false.
bool vat_rate_in_force_from(const Decimal& rate, std::string_view date);

// The whole percents a document line may carry, ascending: 0 and every rate the table lists
// for a day since the first day of the documents the program takes. The screens read the
// same table through a module generated from this file (ui/scripts/vat-rates.mjs).
std::span<const int> accepted_vat_rates();

// Those percents as a refusal lists them, "0, 5, ..., 21".
const std::string& accepted_vat_rates_text();

// True when the whole percent is one of them.
bool is_accepted_vat_percent(std::int64_t percent);

// The last day `percent` may be used on; nullopt when the table lists no end for it (or
// does not know it).
std::optional<std::string_view> vat_rate_last_day(int percent);

// The reduced rates in force on `date`, highest first (at most two).
struct ReducedRates {
  int first = 0;   // 9 until 2025-07-31, 11 from 2025-08-01
  int second = 0;  // 5 until 2025-07-31, 9 (housing, transitional) until 2026-07-31
};
ReducedRates reduced_vat_rates_on(std::string_view date);

}  // namespace tovanel::util
