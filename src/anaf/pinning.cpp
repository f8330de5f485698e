#include "anaf/pinning.hpp"

#include <cstdlib>
#include <mutex>
#include <set>

#include <fmt/format.h>

#include "anaf/client.hpp"
#include "core/log.hpp"
#include "util/hash.hpp"
#include "util/text.hpp"

namespace tovanel::anaf {

// Until the authority's chain key is confirmed from its servers this matches no key, so
// enforce mode needs the pins of ANAF_CERT_PINS.
const std::string_view kBuiltinPin = "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=";

namespace {

constexpr const char* kEnvMode = "ANAF_PIN_MODE";
constexpr const char* kEnvDisable = "ANAF_PIN_DISABLE";
constexpr const char* kEnvPins = "ANAF_CERT_PINS";

// An environment value that is not UTF-8 counts as absent.
std::optional<std::string> env_text(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !util::is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

std::string pin_list(const std::vector<std::string>& pins) {
  std::string out = "[";
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"" + pins[i] + "\"";
  }
  return out + "]";
}

std::string pinning_joined(const std::vector<std::string>& pins, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < pins.size(); ++i) {
    if (i > 0) out += separator;
    out += pins[i];
  }
  return out;
}

bool any_match(const std::vector<std::string>& presented, const std::vector<std::string>& pins) {
  for (const auto& p : presented)
    for (const auto& q : pins)
      if (p == q) return true;
  return false;
}

// Inserts `key` into a process-wide set; true when it was new.
bool first_time(std::set<std::string>& set, std::mutex& mutex, std::string key) {
  std::lock_guard lock(mutex);
  return set.insert(std::move(key)).second;
}

std::set<std::string>& mismatch_keys() {
  static std::set<std::string> set;
  return set;
}
std::mutex mismatch_mutex;
std::set<std::string>& leaf_fingerprints() {
  static std::set<std::string> set;
  return set;
}
std::mutex leaf_mutex;

// One DER element at the start of `der`: its header length and its total length.
struct Element {
  unsigned char tag;
  std::size_t header;
  std::size_t total;
};

std::optional<Element> read_element(std::string_view der) {
  if (der.size() < 2) return std::nullopt;
  const auto tag = static_cast<unsigned char>(der[0]);
  const auto first = static_cast<unsigned char>(der[1]);
  std::size_t length = 0;
  std::size_t header = 2;
  if (first < 0x80) {
    length = first;
  } else {
    const std::size_t bytes = first & 0x7F;
    if (bytes < 1 || bytes > 4 || der.size() < 2 + bytes) return std::nullopt;
    for (std::size_t i = 0; i < bytes; ++i)
      length = (length << 8) | static_cast<unsigned char>(der[2 + i]);
    header += bytes;
  }
  if (length > der.size() - header) return std::nullopt;
  return Element{tag, header, header + length};
}

}  // namespace

std::string_view pin_mode_name(PinMode mode) {
  switch (mode) {
    case PinMode::Report:
      return "report";
    case PinMode::Enforce:
      return "enforce";
    case PinMode::Off:
      break;
  }
  return "off";
}

std::string enforce_too_few_pins_text(std::size_t pin_count) {
  return fmt::format(
      "ANAF_PIN_ENFORCE: enforce mode needs at least 2 valid pins (found {}); add the "
      "authority's keys to ANAF_CERT_PINS or set ANAF_PIN_DISABLE=1 to bypass. No request "
      "was sent.",
      pin_count);
}

std::string pin_rejected_text(const std::string& host, const std::vector<std::string>& computed) {
  return fmt::format(
      "ANAF_PIN_ENFORCE: no SPKI pin matched for host '{}' (computed: {}). Set "
      "ANAF_PIN_DISABLE=1 to bypass; verify pins per docs/ANAF_INTEGRATION_TESTING.md.",
      host, pin_list(computed));
}

std::optional<std::string_view> locate_spki(std::string_view der) {
  const auto cert = read_element(der);
  if (!cert || cert->tag != 0x30 || cert->total == cert->header) return std::nullopt;
  std::string_view inside = der.substr(cert->header, cert->total - cert->header);
  const auto tbs = read_element(inside);
  if (!tbs || tbs->tag != 0x30 || tbs->total == tbs->header) return std::nullopt;
  std::string_view rest = inside.substr(tbs->header, tbs->total - tbs->header);
  auto skip = [&rest]() -> std::optional<Element> {
    auto e = read_element(rest);
    if (e) rest.remove_prefix(e->total);
    return e;
  };
  auto first = read_element(rest);
  if (!first) return std::nullopt;
  if (first->tag == 0xA0) rest.remove_prefix(first->total);
  for (int i = 0; i < 5; ++i)
    if (!skip()) return std::nullopt;
  const auto spki = read_element(rest);
  if (!spki) return std::nullopt;
  return rest.substr(0, spki->total);
}

std::optional<std::string> certificate_pin(std::string_view der) {
  const auto spki = locate_spki(der);
  if (!spki) return std::nullopt;
  return util::base64_encode(util::sha256(*spki));
}

std::vector<std::string> parse_cert_pins(std::string_view text) {
  std::vector<std::string> pins;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string piece =
        util::trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    if (piece.empty()) continue;
    // Canonical padded base64 only: it must read back to the same text.
    const auto bytes = util::base64_decode(piece);
    if (bytes && util::base64_encode(*bytes) == piece) {
      pins.push_back(piece);
    } else {
      log::warn(kTargetPinning, "ANAF_CERT_PINS: invalid base64 entry ignored", {{"pin", piece}});
    }
  }
  return pins;
}

PinConfig read_pin_config() {
  PinConfig config;
  const bool disabled = env_text(kEnvDisable) == std::optional<std::string>("1");
  if (const auto mode = env_text(kEnvMode)) {
    const std::string m = util::ascii_lower(util::trim(*mode));
    if (m == "enforce") config.mode = PinMode::Enforce;
    if (m == "report") config.mode = PinMode::Report;
  }
  if (disabled) config.mode = PinMode::Off;
  config.pins = parse_cert_pins(env_text(kEnvPins).value_or(""));
  bool has_builtin = false;
  for (const auto& p : config.pins) has_builtin = has_builtin || p == kBuiltinPin;
  if (!has_builtin) config.pins.emplace_back(kBuiltinPin);
  return config;
}

PinningVerifier::PinningVerifier(PinMode mode, std::vector<std::string> pins)
    : mode_(mode), pins_(std::move(pins)) {}

std::string PinningVerifier::debug_text() const {
  static constexpr const char* kNames[] = {"Off", "Report", "Enforce"};
  return fmt::format("PinningVerifier {{ mode: {}, pin_count: {} }}",
                     kNames[static_cast<int>(mode_)], pins_.size());
}

std::optional<std::string> PinningVerifier::check(const std::vector<std::string>& certificates,
                                                  const std::string& host) const {
  if (mode_ == PinMode::Off) return std::nullopt;
  std::vector<std::string> presented;
  for (const auto& der : certificates)
    if (auto pin = certificate_pin(der)) presented.push_back(std::move(*pin));
  if (any_match(presented, pins_)) return std::nullopt;

  if (mode_ == PinMode::Enforce) {
    // Fewer than two pins never reach here through the builder (the client refuses);
    // a verifier made so still refuses rather than letting the connection through.
    log::error(kTargetPinning,
               "ANAF TLS: SPKI pin enforcement — no pin match, connection REJECTED "
               "(ANAF_PIN_MODE=enforce); set ANAF_PIN_DISABLE=1 to bypass",
               {{"host", host},
                {"computed_pins", pin_list(presented)},
                {"configured_pins", pin_list(pins_)}});
    return pin_rejected_text(host, presented);
  }

  if (first_time(mismatch_keys(), mismatch_mutex, host + "|" + pinning_joined(presented, ","))) {
    log::warn(kTargetPinning,
              "ANAF TLS: no SPKI pin match — possible certificate rotation or misconfigured "
              "pins (connection NOT blocked)",
              {{"host", host},
               {"computed_pins", pin_list(presented)},
               {"configured_pins", pin_list(pins_)},
               {"mode", std::string(pin_mode_name(mode_))}});
  }
  return std::nullopt;
}

HttpClient build_anaf_http_client(std::uint64_t timeout_secs) {
  PinConfig pins = read_pin_config();
  const Endpoints where = endpoints();
  log::info(kTargetPinning, "ANAF TLS pinning verifier initialised",
            {{"mode", std::string(pin_mode_name(pins.mode))},
             {"pin_count", std::to_string(pins.pins.size())}});
  ClientConfig config;
  config.timeout = std::chrono::seconds(timeout_secs);
  config.ca_file = where.ca_file;
  if (pins.mode == PinMode::Enforce && pins.pins.size() < 2) {
    const std::string text = enforce_too_few_pins_text(pins.pins.size());
    log::error(kTargetPinning, text);
    config.refusal = text;
  }
  config.verifier = std::make_shared<PinningVerifier>(pins.mode, std::move(pins.pins));
  return HttpClient(std::move(config));
}

void log_leaf_certificate(const HttpResponse& response) {
  if (!response.leaf_certificate) return;
  const std::string sha = util::to_hex(util::sha256(*response.leaf_certificate));
  std::string host = "?";
  const std::string& url = response.url;
  if (const auto scheme = url.find("://"); scheme != std::string::npos) {
    const auto start = scheme + 3;
    const auto end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? url.npos : end - start);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    if (!authority.empty() && authority.front() == '[') {
      authority = authority.substr(0, authority.find(']') + 1);
    } else if (const auto colon = authority.find(':'); colon != std::string::npos) {
      authority.erase(colon);
    }
    if (!authority.empty()) host = authority;
  }
  if (first_time(leaf_fingerprints(), leaf_mutex, host + "|" + sha))
    log::info(kTargetPinning, "ANAF TLS leaf certificate observed (legacy)",
              {{"host", host}, {"sha256", sha}});
}

}  // namespace tovanel::anaf
