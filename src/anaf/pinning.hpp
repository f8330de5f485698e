#pragma once
// Public-key pins of the tax authority's servers and the builder of the pinned client.
//
// A pin is the standard base64 (padded, 44 characters) of the SHA-256 of a certificate's
// DER SubjectPublicKeyInfo. The check runs after the platform's chain validation, which it
// can never turn from a failure into a success. Three environment variables, read anew
// for every client built:
//   ANAF_PIN_MODE     off (default) | report | enforce   (trimmed, any case)
//   ANAF_PIN_DISABLE  exactly "1": mode off whatever ANAF_PIN_MODE says
//   ANAF_CERT_PINS    extra pins, comma-separated; the built-in pin is always added
// Enforce needs at least two pins (the built-in one and one more): with fewer, the client
// refuses every request with kEnforceTooFewPins rather than running unchecked.
//
// Thread safety: a verifier is immutable and may run on several connections at once; the
// sets of already reported mismatches and leaf fingerprints are process-wide, each behind
// its own mutex.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anaf/http.hpp"

namespace tovanel::anaf {

enum class PinMode : std::uint8_t { Off = 0, Report = 1, Enforce = 2 };

// "off", "report", "enforce".
std::string_view pin_mode_name(PinMode mode);

// The pin compiled into the program (a key of the authority's certificate chain).
extern const std::string_view kBuiltinPin;

// The refusal text of an enforcing client with fewer than two pins.
std::string enforce_too_few_pins_text(std::size_t pin_count);

// The DER SubjectPublicKeyInfo element (tag and length included) of a DER certificate,
// or none when the structure is not what a certificate holds.
std::optional<std::string_view> locate_spki(std::string_view der_certificate);

// The pin of a DER certificate, or none when its SubjectPublicKeyInfo cannot be located.
std::optional<std::string> certificate_pin(std::string_view der_certificate);

// The valid entries of an ANAF_CERT_PINS text, in order, duplicates kept. A piece that
// is not canonical padded base64 is logged at WARN and skipped.
std::vector<std::string> parse_cert_pins(std::string_view text);

struct PinConfig {
  PinMode mode = PinMode::Off;
  std::vector<std::string> pins;  // never empty: the built-in pin is always there
};

// Reads the three variables as described above.
PinConfig read_pin_config();

class PinningVerifier {
 public:
  PinningVerifier(PinMode mode, std::vector<std::string> pins);
  PinMode mode() const { return mode_; }
  const std::vector<std::string>& pins() const { return pins_; }

  // "PinningVerifier { mode: Enforce, pin_count: 2 }" (the pins never appear).
  std::string debug_text() const;

  // The decision after the platform accepted the chain: none to accept, or the refusal
  // text. `certificates` are DER, the end-entity first, then the intermediates as sent;
  // `host` is the DNS name or "<non-dns>". Logs the mismatch warnings of report mode.
  std::optional<std::string> check(const std::vector<std::string>& certificates,
                                   const std::string& host) const;

 private:
  PinMode mode_;
  std::vector<std::string> pins_;
};

// The refusal of an enforcing verifier: "ANAF_PIN_ENFORCE: no SPKI pin matched for host
// '{host}' (computed: ["…", "…"]). Set ANAF_PIN_DISABLE=1 to bypass; …".
std::string pin_rejected_text(const std::string& host, const std::vector<std::string>& computed);

// The client for one operation: pins from the environment, TLS 1.2 and 1.3 only, the
// given total time limit per request. Never fails; an unusable configuration gives a
// client that refuses to send (see ClientConfig::refusal).
HttpClient build_anaf_http_client(std::uint64_t timeout_secs);

// Logs the SHA-256 of the response's leaf certificate once per host and fingerprint, when
// the client captured it.
void log_leaf_certificate(const HttpResponse& response);

}  // namespace tovanel::anaf
