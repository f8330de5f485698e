#include "net/bnr_rates.hpp"

#include <cstdlib>
#include <mutex>

#include <curl/curl.h>
#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "error/app_error.hpp"
#include "net/https_post.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"

namespace tovanel::net {
namespace {

std::string bnr_rates_text_of(const xmlChar* value) {
  return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::string bnr_rates_attribute(xmlTextReaderPtr reader, const char* name, bool& present) {
  xmlChar* value = xmlTextReaderGetAttribute(reader, BAD_CAST name);
  present = value != nullptr;
  std::string text = bnr_rates_text_of(value);
  xmlFree(value);
  return text;
}

// 1 unless the attribute is a whole number above zero.
util::Decimal multiplier_of(const std::string& text, bool present) {
  if (!present) return util::Decimal(1);
  const std::string trimmed = util::trim(text);
  if (trimmed.empty() || trimmed.size() > 18) return util::Decimal(1);
  std::int64_t value = 0;
  for (char c : trimmed) {
    if (c < '0' || c > '9') return util::Decimal(1);
    value = value * 10 + (c - '0');
  }
  return value == 0 ? util::Decimal(1) : util::Decimal(value);
}

}  // namespace

std::optional<util::Decimal> parse_bnr_rates_xml(std::string_view xml, std::string_view currency,
                                                 std::string_view date,
                                                 std::string_view not_before) {
  // No network, no DTD, no entity substitution: nothing outside the file is read.
  xmlTextReaderPtr reader =
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (reader == nullptr) return std::nullopt;
  const std::string wanted = util::ascii_lower(currency);
  std::optional<util::Decimal> best;
  std::optional<std::string> best_date;
  std::optional<std::string> day;  // the open day, when it counts
  bool in_day = false;
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    const std::string name = bnr_rates_text_of(xmlTextReaderConstLocalName(reader));
    bool present = false;
    if (name == "Cube") {
      std::string cube_date = bnr_rates_attribute(reader, "date", present);
      if (present) {
        in_day = true;
        const std::string_view d(cube_date);
        day = d <= date && d >= not_before ? std::optional(std::move(cube_date)) : std::nullopt;
      }
      continue;
    }
    if (name != "Rate" || !in_day || !day) continue;
    // The first rate of a day wins over later ones of the same date.
    if (best_date && *day <= *best_date) continue;
    if (util::ascii_lower(bnr_rates_attribute(reader, "currency", present)) != wanted || !present)
      continue;
    const std::string multiplier_text = bnr_rates_attribute(reader, "multiplier", present);
    const util::Decimal multiplier = multiplier_of(multiplier_text, present);
    xmlChar* content = xmlTextReaderReadString(reader);
    const std::string value_text = util::trim(bnr_rates_text_of(content));
    xmlFree(content);
    const auto value = util::Decimal::parse(value_text);
    if (!value) continue;
    const auto rate = value->checked_div(multiplier);
    if (!rate) continue;
    best = rate->round_dp(4, util::RoundingMode::HalfAwayFromZero);
    best_date = *day;
  }
  xmlFreeTextReader(reader);
  return best;
}

std::optional<std::string> latest_bnr_publication_date(std::string_view xml) {
  xmlTextReaderPtr reader =
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (reader == nullptr) return std::nullopt;
  std::optional<std::string> latest;
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    if (bnr_rates_text_of(xmlTextReaderConstLocalName(reader)) != "Cube") continue;
    bool present = false;
    std::string date = bnr_rates_attribute(reader, "date", present);
    if (present && (!latest || date > *latest)) latest = std::move(date);
  }
  xmlFreeTextReader(reader);
  return latest;
}

namespace {

// Whether the document holds a publication dated from `from` to `to`.
bool bnr_publishes_between(std::string_view xml, std::string_view from, std::string_view to) {
  xmlTextReaderPtr reader =
      xmlReaderForMemory(xml.data(), static_cast<int>(xml.size()), nullptr, "UTF-8",
                         XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (reader == nullptr) return false;
  bool found = false;
  while (!found && xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    if (bnr_rates_text_of(xmlTextReaderConstLocalName(reader)) != "Cube") continue;
    bool present = false;
    const std::string date = bnr_rates_attribute(reader, "date", present);
    found = present && std::string_view(date) >= from && std::string_view(date) <= to;
  }
  xmlFreeTextReader(reader);
  return found;
}

}  // namespace

// ---- download -----------------------------------------------------------------------------

namespace {

std::mutex g_bnr_rates_settings_mutex;
BnrSettings g_bnr_rates_settings;

constexpr const char* kNetworkError = "Eroare rețea BNR ({}): {}";
constexpr const char* kHttpStatus = "BNR HTTP {} pentru {}";
constexpr const char* kBnrRatesTooLarge = "Răspuns BNR prea mare (>25 MiB)";
constexpr const char* kReadError = "Eroare citire BNR: {}";
constexpr const char* kBnrRatesNotUtf8 = "Răspuns BNR non-UTF-8: {}";
constexpr const char* kClientError = "Eroare client HTTP BNR: {}";
constexpr const char* kRedirectRefused =
    "BNR a redirecționat {} către {} — sunt acceptate doar adrese HTTPS pe aceeași gazdă.";
constexpr const char* kBnrRatesAddressRefused = "Adresa serviciului BNR nu este permisă: {}";
constexpr int kMaxRedirects = 5;

struct BnrRatesCurlGlobal {
  BnrRatesCurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

struct BnrRatesTransfer {
  std::string body;
  bool response_started = false;
  bool too_large = false;
};

size_t bnr_rates_on_body(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<BnrRatesTransfer*>(user);
  const size_t n = size * count;
  if (transfer->body.size() + n > kBnrMaxBodyBytes) {
    transfer->too_large = true;
    return 0;  // aborts the transfer
  }
  transfer->body.append(data, n);
  return n;
}

size_t bnr_rates_on_header(char*, size_t size, size_t count, void* user) {
  static_cast<BnrRatesTransfer*>(user)->response_started = true;
  return size * count;
}

std::string reason_phrase(long status) {
  switch (status) {
    case 300:
      return "Multiple Choices";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 410:
      return "Gone";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

std::string status_text(long status) {
  const std::string reason = reason_phrase(status);
  return reason.empty() ? std::to_string(status) : fmt::format("{} {}", status, reason);
}

// The lower-cased scheme and host of a URL, or nothing when it has none.
std::optional<std::pair<std::string, std::string>> scheme_and_host(const std::string& url) {
  CURLU* handle = curl_url();
  if (handle == nullptr) return std::nullopt;
  std::optional<std::pair<std::string, std::string>> out;
  if (curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
      std::string authority = util::ascii_lower(host);
      if (curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        authority += std::string(":") + port;
      out.emplace(util::ascii_lower(scheme), std::move(authority));
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(handle);
  return out;
}

}  // namespace

BnrSettings bnr_settings() {
  BnrSettings out;
  {
    std::lock_guard lock(g_bnr_rates_settings_mutex);
    out = g_bnr_rates_settings;
  }
  if (const char* url = std::getenv("TOVANEL_BNR_URL"); url != nullptr && *url != '\0')
    out.base_url = url;
  if (const char* ca = std::getenv("TOVANEL_BNR_CA_FILE"); ca != nullptr && *ca != '\0')
    out.ca_file = std::string(ca);
  return out;
}

void set_bnr_settings(BnrSettings settings) {
  std::lock_guard lock(g_bnr_rates_settings_mutex);
  g_bnr_rates_settings = std::move(settings);
}

std::string fetch_bnr_xml(const std::string& url, const BnrSettings& settings) {
  if (!is_permitted_base_url(url)) throw AppError::other(fmt::format(kBnrRatesAddressRefused, url));
  static std::once_flag once;
  static std::optional<BnrRatesCurlGlobal> global;
  std::call_once(once, [] { global.emplace(); });
  const auto origin = scheme_and_host(url);

  std::string current = url;
  for (int hop = 0;; ++hop) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) throw AppError::other(fmt::format(kClientError, "curl_easy_init"));
    struct Cleanup {
      CURL* curl;
      ~Cleanup() { curl_easy_cleanup(curl); }
    } cleanup{curl};

    BnrRatesTransfer transfer;
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, current.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.timeout.count()));
    // A declared length above the cap is refused before the body is read.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBnrMaxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, bnr_rates_on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, bnr_rates_on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    if (settings.ca_file) curl_easy_setopt(curl, CURLOPT_CAINFO, settings.ca_file->c_str());

    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_FILESIZE_EXCEEDED || transfer.too_large)
      throw AppError::other(kBnrRatesTooLarge);
    if (rc != CURLE_OK) {
      std::string text = curl_easy_strerror(rc);
      if (errbuf[0] != '\0') text += std::string(": ") + errbuf;
      if (transfer.response_started && rc != CURLE_OPERATION_TIMEDOUT)
        throw AppError::other(fmt::format(kReadError, text));
      throw AppError::other(fmt::format(kNetworkError, current, text));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300 && status < 400) {
      char* location = nullptr;
      curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location);
      if (location != nullptr && hop < kMaxRedirects) {
        const std::string target = location;
        const auto where = scheme_and_host(target);
        if (!where || !origin || where->first != "https" || where->second != origin->second)
          throw AppError::other(fmt::format(kRedirectRefused, current, target));
        current = target;
        continue;
      }
    }
    if (status < 200 || status > 299)
      throw AppError::other(fmt::format(kHttpStatus, status_text(status), current));
    if (!util::is_valid_utf8(transfer.body))
      throw AppError::other(fmt::format(kBnrRatesNotUtf8, "secvență UTF-8 invalidă"));
    return std::move(transfer.body);
  }
}

// ---- rate of a date ---------------------------------------------------------------------

namespace {

constexpr std::string_view kRateDateFormat = "Data '{}' nu este în format YYYY-MM-DD";
constexpr std::string_view kRateYearInvalid = "Anul '{}' din data '{}' nu este valid";
constexpr std::string_view kBnrRatesRateNotFound = "Cursul BNR pentru {} la {} nu a fost găsit";
constexpr std::string_view kNotPublished =
    "Cursul BNR pentru {} la {} nu a fost încă publicat — reevaluarea lunii se poate face după "
    "publicarea cursului zilei.";
constexpr std::string_view kNoRateInMonth =
    "Cursul BNR pentru {} nu a fost publicat în nicio zi bancară a lunii {} — reevaluarea de "
    "sfârșit de lună folosește cursul ultimei zile bancare a lunii (OMFP 1802/2014, pct. 325), "
    "nu cursul unei luni anterioare.";

std::string joined_url(const std::string& base, const std::string& path) {
  std::string url = base;
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + path;
}

std::string bnr_rates_year_of(std::string_view date) {
  if (date.size() < 4) throw AppError::validation(fmt::format(fmt::runtime(kRateDateFormat), date));
  const std::string year(date.substr(0, 4));
  for (char c : year)
    if (c < '0' || c > '9')
      throw AppError::validation(fmt::format(fmt::runtime(kRateYearInvalid), year, date));
  return year;
}

bool bnr_rates_is_ron(std::string_view currency) {
  return currency.size() == 3 && util::ascii_lower(currency) == "ron";
}

// The rate from the daily file, else the archive; with `published`, a document whose latest
// publication is older than the date means the day has not been published yet, and only
// publications of the date's own month count (a month-end is never carried at an earlier
// month's rate).
util::Decimal lookup_rate(std::string_view currency, std::string_view date, bool published) {
  if (bnr_rates_is_ron(currency)) return util::Decimal(1);
  const net::BnrSettings settings = net::bnr_settings();
  std::optional<std::string> daily;
  try {
    daily = net::fetch_bnr_xml(joined_url(settings.base_url, settings.daily_path), settings);
  } catch (const AppError&) {
    // The archive of the year answers instead.
  }
  const auto unpublished = [&](const std::string& xml) {
    const auto latest = net::latest_bnr_publication_date(xml);
    return published && latest && std::string_view(*latest) < date;
  };
  const std::string month_start =
      published && date.size() >= 7 ? std::string(date.substr(0, 7)) + "-01" : std::string();
  if (daily) {
    if (unpublished(*daily))
      throw BnrNotPublished(
          fmt::format(fmt::runtime(kNotPublished), currency, util::iso_to_ro_dot_date(date)));
    if (auto rate = net::parse_bnr_rates_xml(*daily, currency, date, month_start)) return *rate;
  }
  const std::string year = bnr_rates_year_of(date);
  const std::string archive = net::fetch_bnr_xml(
      joined_url(settings.base_url, settings.archive_path_prefix + year + ".xml"), settings);
  if (unpublished(archive))
    throw BnrNotPublished(
        fmt::format(fmt::runtime(kNotPublished), currency, util::iso_to_ro_dot_date(date)));
  if (auto rate = net::parse_bnr_rates_xml(archive, currency, date, month_start)) return *rate;
  if (published) {
    const std::string month(date.substr(0, 7));
    const std::string text =
        fmt::format(fmt::runtime(kNoRateInMonth), currency, util::iso_to_ro_month(month));
    // A month the bank published nothing for ends the whole run; a currency it did not
    // publish that month is refused for that currency alone.
    if (!bnr_publishes_between(archive, month_start, date) &&
        !(daily && bnr_publishes_between(*daily, month_start, date)))
      throw BnrNotPublished(text);
    throw AppError::validation(text);
  }
  throw AppError::validation(
      fmt::format(fmt::runtime(kBnrRatesRateNotFound), currency, util::iso_to_ro_dot_date(date)));
}

}  // namespace

util::Decimal fetch_bnr_rate_for_date(std::string_view currency, std::string_view date) {
  return lookup_rate(currency, date, false);
}

util::Decimal fetch_month_end_rate(std::string_view currency, std::string_view date) {
  return lookup_rate(currency, date, true);
}

}  // namespace tovanel::net
