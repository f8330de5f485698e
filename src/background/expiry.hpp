#pragma once
// The daily expiry notices. Certificates: a desktop notification for each active access
// record whose expiry is 0-2, 6-8, 13-15 or 29 whole days away (or passed less than a
// day ago); nothing is stored, so the day windows alone limit repetition. Contracts: one
// stored notice per active contract within its notice period, keyed by the contract id,
// so a notice that still exists (read or not) is not repeated.

#include <cstdint>

#include "state/app.hpp"

namespace tovanel::background {

// The kind of the certificate notice, or none when `seconds_left` is not announced.
const char* certificate_notice_kind(std::int64_t seconds_left);

// One run of check_certificate_expiry; skipped without a state.
void run_certificate_expiry_check(App& app);
// One run of check_contract_expiry; skipped without a state.
void run_contract_expiry_check(App& app);

}  // namespace tovanel::background
