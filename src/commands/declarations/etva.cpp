#include "commands/declarations/etva.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <cstdlib>
#include <memory>

#include <fmt/format.h>

#include "anaf/client.hpp"
#include "anaf/etva.hpp"
#include "anaf/token_guard.hpp"
#include "db/companies/companies.hpp"
#include "db/declarations/vat/period_totals.hpp"
#include "domain/declarations/form_versions.hpp"
#include "error/app_error.hpp"
#include "net/https_post.hpp"
#include "state/app.hpp"
#include "ubl/invoice_archive.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/json_record.hpp"
#include "util/text.hpp"

#ifndef TOVANEL_RELEASE_SERVER
#define TOVANEL_RELEASE_SERVER "https://releases.tovanel.ro"
#endif

namespace tovanel::domain {
TOVANEL_JSON_RECORD(FormVersionCheck, form, bundled, latest)
TOVANEL_JSON_RECORD(FormVersionStatus, status, forms)
}  // namespace tovanel::domain

namespace tovanel {
namespace {

constexpr std::string_view kCataloguePath = "/zelvoran/anaf-forms.json";
constexpr std::chrono::seconds kCatalogueTimeout{5};

constexpr std::string_view kDeclarationsEtvaBadMonth =
    "Luna {} nu este validă: alegeți o lună între 1 și 12.";
constexpr std::string_view kBadArchive = "Arhivă e-TVA invalidă: {}";
constexpr std::string_view kBadEntry = "Intrare zip {}: {}";
constexpr std::string_view kDeclarationsEtvaReadFailed = "Citire {}: {}";
constexpr std::string_view kNoJson = "Arhiva e-TVA nu conține fișiere JSON.";
constexpr std::string_view kDeclarationsEtvaNotUtf8 = "conținutul nu este UTF-8 valid";
constexpr std::string_view kDeclarationsEtvaTooLarge =
    "depășește limita de {} octeți a arhivei (posibilă arhivă-bombă)";
constexpr std::string_view kBadFigure =
    "Cifra „{}” din decontul precompletat ({}) nu este un număr — scrieți suma în lei, de "
    "exemplu 1234.56.";

constexpr std::string_view kLineCollected = "TVA colectată";
constexpr std::string_view kLineDeductible = "TVA deductibilă";
constexpr std::string_view kLineBalance = "TVA de plată / de recuperat";
constexpr std::string_view kCashVatNote =
    "TVA la încasare: divergența față de precompletat (construit pe datele e-Factura, nu pe "
    "încasare) este așteptată.";

// ---- forms catalogue ---------------------------------------------------------------------

std::string env_or(const char* name, std::string fallback) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? std::string(v) : fallback;
}

domain::FormVersionStatus check_form_versions(const AppState&) {
  std::string base = env_or("TOVANEL_RELEASE_URL", TOVANEL_RELEASE_SERVER);
  while (!base.empty() && base.back() == '/') base.pop_back();
  net::PostOptions options;
  options.timeout = kCatalogueTimeout;
  if (const char* ca = std::getenv("TOVANEL_RELEASE_CA_FILE"); ca != nullptr && *ca != '\0')
    options.ca_file = ca;
  net::PostResponse response;
  try {
    response = net::get(base + std::string(kCataloguePath), options);
  } catch (const std::exception&) {
    return {"unreachable", {}};
  }
  // Any status whose body is a catalogue counts; an error page is not one.
  auto forms = domain::compare_form_catalogue(response.body, util::today_local_iso());
  if (!forms) return {"unreadable", {}};
  return {"ok", std::move(*forms)};
}

// ---- e-TVA download ----------------------------------------------------------------------

struct EtvaArgs {
  std::string company_id;
  std::int32_t an = 0;
  std::uint32_t luna = 0;
  bool test_mode = false;
};
TOVANEL_JSON_RECORD(EtvaArgs, company_id, an, luna, test_mode)

struct EtvaJsonFile {
  std::string name;
  std::string json;
};
TOVANEL_JSON_RECORD(EtvaJsonFile, name, json)

struct DeclarationsEtvaArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "eroare necunoscută";
}

bool is_json_name(const std::string& name) {
  return name.size() >= 5 && util::ascii_lower(name).ends_with(".json");
}

// The JSON entries of the pre-filled return's archive, in archive order. What is kept is
// held to the invoice-archive reader's cap, so a small download cannot inflate without end.
std::vector<EtvaJsonFile> read_etva_archive(const std::string& bytes) {
  std::unique_ptr<archive, DeclarationsEtvaArchiveCloser> a(archive_read_new());
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_filter_none(a.get());
  if (archive_read_open_memory(a.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
    throw AppError::other(fmt::format(kBadArchive, archive_error(a.get())));
  std::vector<EtvaJsonFile> out;
  std::size_t kept = 0;
  std::vector<char> buffer(1 << 16);
  for (std::size_t index = 0;; ++index) {
    archive_entry* entry = nullptr;
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK && rc != ARCHIVE_WARN)
      throw AppError::other(fmt::format(kBadEntry, index, archive_error(a.get())));
    const char* raw = archive_entry_pathname(entry);
    const std::string name = raw ? raw : "";
    if (archive_entry_filetype(entry) == AE_IFDIR || !is_json_name(name)) continue;
    std::string content;
    for (;;) {
      const la_ssize_t got = archive_read_data(a.get(), buffer.data(), buffer.size());
      if (got < 0)
        throw AppError::other(
            fmt::format(kDeclarationsEtvaReadFailed, name, archive_error(a.get())));
      if (got == 0) break;
      if (kept + content.size() + static_cast<std::size_t>(got) > ubl::kArchiveXmlCap)
        throw AppError::other(
            fmt::format(kDeclarationsEtvaReadFailed, name,
                        fmt::format(kDeclarationsEtvaTooLarge, ubl::kArchiveXmlCap)));
      content.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (!util::is_valid_utf8(content))
      throw AppError::other(
          fmt::format(kDeclarationsEtvaReadFailed, name, kDeclarationsEtvaNotUtf8));
    kept += content.size();
    out.push_back({name, std::move(content)});
  }
  if (out.empty()) throw AppError::other(std::string(kNoJson));
  return out;
}

std::vector<EtvaJsonFile> etva_fetch_precompletat(const AppState& state, App& app,
                                                  const EtvaArgs& args) {
  // The authority answers a month outside the year with an error page at best.
  if (args.luna < 1 || args.luna > 12)
    throw AppError::validation(fmt::format(kDeclarationsEtvaBadMonth, args.luna));
  db::Pool& pool = state.pool();
  const db::Company company = db::fetch_company(pool, args.company_id);
  auto token = anaf::require_anaf_token(pool, state.token_refresh_lock(), app.credentials(),
                                        args.company_id);
  if (!token) throw AppError::other(token.error());
  const anaf::AnafClient client = anaf::anaf_base_url(args.test_mode);
  auto body = anaf::fetch_etva_info(client, *token, company.cui, args.an, args.luna);
  if (!body && body.error() == anaf::kUnauthorized) {
    auto fresh = anaf::ensure_company_token(pool, state.token_refresh_lock(), app.credentials(),
                                            args.company_id, *token);
    if (fresh) body = anaf::fetch_etva_info(client, *fresh, company.cui, args.an, args.luna);
  }
  if (!body) throw AppError::other(body.error());
  return read_etva_archive(*body);
}

// ---- reconciliation ----------------------------------------------------------------------

struct EtvaPrecompletat {
  std::string collected_vat;
  std::string deductible_vat;
};

void to_json(util::Json& out, const EtvaPrecompletat& p) {
  out = {{"collectedVat", p.collected_vat}, {"deductibleVat", p.deductible_vat}};
}

// An object with optional `collectedVat` and `deductibleVat` texts, or an array of up to
// two texts in that order.
void from_json(const util::Json& value, EtvaPrecompletat& out) {
  const auto text = [](const util::Json& v, std::string_view key) {
    if (!v.is_string()) {
      auto e = util::JsonFieldError::wrong_type(v, "a string");
      e.prepend_key(key);
      throw e;
    }
    return v.get<std::string>();
  };
  if (value.is_array()) {
    if (value.size() > 2)
      throw util::JsonFieldError::bad_value("expected at most 2 elements in the array");
    if (value.size() > 0) out.collected_vat = text(value[0], "collectedVat");
    if (value.size() > 1) out.deductible_vat = text(value[1], "deductibleVat");
    return;
  }
  if (!value.is_object()) throw util::JsonFieldError::wrong_type(value, "an object");
  if (auto it = value.find("collectedVat"); it != value.end())
    out.collected_vat = text(*it, "collectedVat");
  if (auto it = value.find("deductibleVat"); it != value.end())
    out.deductible_vat = text(*it, "deductibleVat");
}

struct ReconcileArgs {
  std::string company_id;
  std::string period_from;
  std::string period_to;
  EtvaPrecompletat precompletat;
};
TOVANEL_JSON_RECORD(ReconcileArgs, company_id, period_from, period_to, precompletat)

struct EtvaReconLine {
  std::string label;
  std::string d300;
  std::string precompletat;
  std::string diff;
  std::string diff_pct;
  bool significant = false;
  std::optional<std::string> note;
};
TOVANEL_JSON_RECORD(EtvaReconLine, label, d300, precompletat, diff, diff_pct, significant, note)

struct EtvaReconciliation {
  std::string period_from;
  std::string period_to;
  std::vector<EtvaReconLine> lines;
  bool any_significant = false;
  bool cash_vat = false;
};
TOVANEL_JSON_RECORD(EtvaReconciliation, period_from, period_to, lines, any_significant, cash_vat)

// An empty figure counts as 0; one that does not read is refused, naming the field, so
// a mistyped amount never shows as a divergence of the whole book value.
util::Decimal read_figure(const std::string& text, std::string_view field) {
  const std::string t = util::trim(text);
  if (t.empty()) return {};
  const auto d = util::Decimal::parse_with_exponent(t);
  if (!d) throw AppError::validation(fmt::format(kBadFigure, text, field));
  return *d;
}

std::string declarations_etva_money2(const util::Decimal& d) {
  const util::Decimal r = d.round_dp(2, util::RoundingMode::HalfAwayFromZero);
  return (r.is_zero() ? util::Decimal() : r)
      .to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
}

EtvaReconLine recon_line(std::string_view label, const util::Decimal& book,
                         const util::Decimal& prefilled, bool cash_vat) {
  static const util::Decimal kMinDiff(5000);
  static const util::Decimal kMinPct(20);
  const util::Decimal diff = book - prefilled;
  util::Decimal pct;
  if (!prefilled.is_zero())
    pct = diff.abs() / prefilled.abs() * util::Decimal(100);
  else if (!diff.is_zero())
    pct = util::Decimal(100);
  EtvaReconLine line;
  line.label = label;
  line.d300 = declarations_etva_money2(book);
  line.precompletat = declarations_etva_money2(prefilled);
  line.diff = declarations_etva_money2(diff);
  line.diff_pct = pct.round_dp(1, util::RoundingMode::HalfAwayFromZero).to_string();
  line.significant = diff.abs() >= kMinDiff && pct >= kMinPct;
  if (cash_vat) line.note = std::string(kCashVatNote);
  return line;
}

EtvaReconciliation reconcile_etva(const AppState& state, const ReconcileArgs& a) {
  const auto totals =
      db::sum_issued_received_vat(state.pool(), a.company_id, a.period_from, a.period_to);
  const bool cash_vat = db::load_cash_vat_window(state.pool(), a.company_id).enabled;
  const util::Decimal ec = read_figure(a.precompletat.collected_vat, "collectedVat");
  const util::Decimal ed = read_figure(a.precompletat.deductible_vat, "deductibleVat");
  EtvaReconciliation out{a.period_from, a.period_to, {}, false, cash_vat};
  out.lines.push_back(recon_line(kLineCollected, totals.vat_collected, ec, cash_vat));
  out.lines.push_back(recon_line(kLineDeductible, totals.vat_deductible, ed, cash_vat));
  out.lines.push_back(
      recon_line(kLineBalance, totals.vat_collected - totals.vat_deductible, ec - ed, cash_vat));
  for (const auto& l : out.lines) out.any_significant = out.any_significant || l.significant;
  return out;
}

}  // namespace

void register_etva_commands(CommandRegistry& registry) {
  registry.add("check_form_versions", check_form_versions);
  registry.add("etva_fetch_precompletat", etva_fetch_precompletat);
  registry.add("reconcile_etva", reconcile_etva);
}

}  // namespace tovanel
