#include "domain/declarations/form_versions.hpp"

#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "error/app_error.hpp"
#include "util/text.hpp"

namespace tovanel::domain {
namespace {

constexpr std::string_view kNoVersion =
    "Nu există o versiune de schemă înregistrată pentru {} în perioada {} — actualizați "
    "anaf_decl::version.";

constexpr std::array<std::string_view, 15> kFormVersionsCodes = {
    "D300", "D394", "D406", "D112",  "D205",  "D301",  "D700", "D710",
    "D100", "D101", "D390", "S1005", "S1003", "S1002", "D207"};

// The forms whose version the published catalogue lists, in the order they are reported.
constexpr std::array<DeclKind, 4> kCataloguedForms = {DeclKind::D300, DeclKind::D394,
                                                      DeclKind::D406, DeclKind::D112};

}  // namespace

std::string_view decl_kind_code(DeclKind kind) {
  return kFormVersionsCodes[static_cast<std::size_t>(kind)];
}

std::optional<DeclKind> parse_decl_kind(std::string_view code) {
  const std::string upper = util::ascii_upper(code);
  for (std::size_t i = 0; i < kFormVersionsCodes.size(); ++i)
    if (kFormVersionsCodes[i] == upper) return static_cast<DeclKind>(i);
  return std::nullopt;
}

const std::vector<FormVersion>& form_version_table() {
  static const std::vector<FormVersion> table = {
      {"mfp:anaf:dgti:d300:declaratie:v11", "declaratie300", "D300 v11 (≤2025-12)", "D300",
       "2023-01-01", "2025-12-31", DeclKind::D300},
      {"mfp:anaf:dgti:d300:declaratie:v12", "declaratie300", "D300 v12 (≥2026-01)", "D300",
       "2026-01-01", std::nullopt, DeclKind::D300},
      {"mfp:anaf:dgti:d394:declaratie:v5", "declaratie394",
       "D394 v5 (informatii/rezumat1/rezumat2/op1/op2/op11)", "D394", "2025-08-01", std::nullopt,
       DeclKind::D394},
      {"mfp:anaf:dgti:d406:declaratie:v1", "AuditFile", "SAF-T RO v2.4.9 (d406:v1)", "D406",
       "2022-01-01", std::nullopt, DeclKind::D406},
      {"mfp:anaf:dgti:declaratie_unica:declaratie:v6", "declaratieUnica", "D112 v6 (2025)", "D112",
       "2025-01-01", "2025-12-31", DeclKind::D112},
      {"mfp:anaf:dgti:declaratie_unica:declaratie:v7", "declaratieUnica", "D112 v7 (≤2026-06)",
       "D112", "2026-01-01", "2026-06-30", DeclKind::D112},
      {"mfp:anaf:dgti:declaratie_unica:declaratie:v7", "declaratieUnica",
       "D112 v7 (≥2026-07, model Ordin 605/2026)", "D112", "2026-07-01", std::nullopt,
       DeclKind::D112},
      {"mfp:anaf:dgti:d205:declaratie:v3", "declaratie205", "D205 v3 (≥2025, OPANAF 102/2025)",
       "D205", "2025-01-01", std::nullopt, DeclKind::D205},
      {"mfp:anaf:dgti:d301:declaratie:v1", "declaratie301", "D301 v1 (≥2020, OPANAF 592/2016)",
       "D301", "2020-01-01", std::nullopt, DeclKind::D301},
      {"mfp:anaf:dgti:d700:declaratie:v4", "D700", "D700 v4 (≥2026-01, OPANAF 15/2026)", "D700",
       "2026-01-01", std::nullopt, DeclKind::D700},
      {"mfp:anaf:dgti:d710:declaratie:v1", "declaratie710", "D710 v1 (≥2016, OPANAF 587/2016)",
       "D710", "2016-01-01", std::nullopt, DeclKind::D710},
      {"mfp:anaf:dgti:d100:declaratie:v2", "declaratie100", "D100 v2 (≥2011, OPANAF 57/2026)",
       "D100", "2011-01-01", std::nullopt, DeclKind::D100},
      {"mfp:anaf:dgti:d101:declaratie:v9", "declaratie101", "D101 v9 (2012–2023, DUK-confirmed)",
       "D101", "2012-01-01", "2023-12-31", DeclKind::D101},
      {"mfp:anaf:dgti:d101:declaratie:v10", "declaratie101",
       "D101 v10 (≥2024, OPANAF 206/2025, DUK-confirmed)", "D101", "2024-01-01", std::nullopt,
       DeclKind::D101},
      {"mfp:anaf:dgti:d390:declaratie:v3", "declaratie390", "D390 v3 (≥2020)", "D390", "2020-01-01",
       std::nullopt, DeclKind::D390},
      // The balance-sheet forms are looked up by the last day of the financial year.
      {"mfp:anaf:dgti:s1005:declaratie:v14", "Bilant1005", "S1005 v14 (exercițiul ≥2025)", "S1005",
       "2025-12-31", std::nullopt, DeclKind::S1005},
      {"mfp:anaf:dgti:s1003:declaratie:v15", "Bilant1003", "S1003 v15 (exercițiul ≥2025)", "S1003",
       "2025-12-31", std::nullopt, DeclKind::S1003},
      {"mfp:anaf:dgti:s1002:declaratie:v15", "Bilant1002", "S1002 v15 (exercițiul ≥2025)", "S1002",
       "2025-12-31", std::nullopt, DeclKind::S1002},
  };
  return table;
}

FormVersion lookup_form_version(DeclKind kind, std::string_view date) {
  for (const auto& row : form_version_table()) {
    if (row.kind != kind || row.valid_from > date) continue;
    if (row.valid_to && *row.valid_to < date) continue;
    return row;
  }
  throw AppError::validation(fmt::format(kNoVersion, decl_kind_code(kind), date));
}

std::optional<std::vector<FormVersionCheck>> compare_form_catalogue(std::string_view body,
                                                                    std::string_view today) {
  // A repeated member keeps its last value, as the plain parser does.
  const nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  for (const auto& [code, value] : doc.items())
    if (!value.is_string()) return std::nullopt;
  std::vector<FormVersionCheck> out;
  for (const DeclKind kind : kCataloguedForms) {
    const std::string code(decl_kind_code(kind));
    const auto it = doc.find(code);
    if (it == doc.end()) continue;
    // The version is the namespace's last segment ("...:v12").
    const std::string ns = lookup_form_version(kind, today).namespace_uri;
    const std::string bundled = ns.substr(ns.rfind(':') + 1);
    const std::string latest = it->get<std::string>();
    if (latest != bundled) out.push_back({code, bundled, latest});
  }
  return out;
}

}  // namespace tovanel::domain
