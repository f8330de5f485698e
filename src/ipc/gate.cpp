#include "ipc/gate.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

namespace tovanel {
namespace {

using namespace std::string_view_literals;

constexpr std::array kExempt = {
    "auth_login"sv, "auth_status"sv, "auth_logout"sv, "auth_setup_admin"sv, "get_app_info"sv,
};

constexpr std::array kAdminOnly = {
    "create_user"sv,       "list_users"sv,        "reset_password"sv,
    "set_dividend_rate"sv, "set_payroll_rates"sv, "update_user"sv,
};

constexpr std::array kOperatorDenied = {
    "anaf_authorize"sv,
    "anaf_logout"sv,
    "anaf_refresh_certificate"sv,
    "anaf_revoke_certificate"sv,
    "anaf_set_oauth_client_secret"sv,
    "anaf_submit_invoice"sv,
    "approve_expense_report"sv,
    "change_archive_location"sv,
    "close_period"sv,
    "close_vat_period"sv,
    "collect_payment_instrument"sv,
    "compute_fx_revaluation"sv,
    "convert_aviz_to_invoice"sv,
    "create_accrual"sv,
    "create_advance_received_settlement"sv,
    "create_advance_settlement"sv,
    "create_dividend"sv,
    "create_manual_journal"sv,
    "create_payment_instrument"sv,
    "create_provision"sv,
    "create_treasury_advance"sv,
    "create_vat_rate"sv,
    "delete_account"sv,
    "delete_accrual"sv,
    "delete_advance_received_settlement"sv,
    "delete_advance_settlement"sv,
    "delete_all_read_notifications"sv,
    "delete_bank_account"sv,
    "delete_bank_statement"sv,
    "delete_bom"sv,
    "delete_capital_good"sv,
    "delete_company"sv,
    "delete_contact"sv,
    "delete_contract"sv,
    "delete_declaration_filing"sv,
    "delete_dividend"sv,
    "delete_employee"sv,
    "delete_expense_report"sv,
    "delete_fiscal_receipt"sv,
    "delete_fixed_asset"sv,
    "delete_gestiune"sv,
    "delete_inventory_session"sv,
    "delete_invoice"sv,
    "delete_manual_journal"sv,
    "delete_medical_leave"sv,
    "delete_notification"sv,
    "delete_order"sv,
    "delete_payment"sv,
    "delete_payment_instrument"sv,
    "delete_pontaj"sv,
    "delete_product"sv,
    "delete_product_group"sv,
    "delete_provision"sv,
    "delete_quote"sv,
    "delete_receipt"sv,
    "delete_received_payment"sv,
    "delete_recurring_invoice"sv,
    "delete_retinere"sv,
    "delete_secondary_office"sv,
    "delete_spor"sv,
    "delete_stock_movement"sv,
    "delete_treasury_advance"sv,
    "delete_vat_rate"sv,
    "deposit_payment_instrument"sv,
    "dev_seed"sv,
    "devalidate_invoice"sv,
    "discount_payment_instrument"sv,
    "dishonor_payment_instrument"sv,
    "dispose_asset"sv,
    "etransport_submit"sv,
    "execute_order"sv,
    "export_all_my_data"sv,
    "export_backup"sv,
    "export_bilant_xml"sv,
    "export_d100_xml"sv,
    "export_d101_xml"sv,
    "export_d112_xml"sv,
    "export_d205_official"sv,
    "export_d207_official"sv,
    "export_d300_official"sv,
    "export_d301_xml"sv,
    "export_d390"sv,
    "export_d394_official"sv,
    "export_d700_xml"sv,
    "export_d710_xml"sv,
    "export_reges_register"sv,
    "export_saft_official"sv,
    "finalize_inventory_session"sv,
    "finalize_nir"sv,
    "generate_gl_entries"sv,
    "import_backup"sv,
    "issue_aviz"sv,
    "link_nir_received_invoice"sv,
    "lock_period"sv,
    "pay_payment_instrument"sv,
    "post_annual_close"sv,
    "post_dezmembrare"sv,
    "post_income_tax"sv,
    "post_inventory_diffs"sv,
    "preview_saft_official_file"sv,
    "preview_saft_official_page"sv,
    "preview_saft_official_xml"sv,
    "produce"sv,
    "reconcile_gl"sv,
    "record_capital_good_adjustment"sv,
    "record_stock_issue"sv,
    "record_stock_receipt"sv,
    "reopen_rejected_invoice"sv,
    "return_treasury_advance"sv,
    "revalue_fixed_asset"sv,
    "reverse_provision"sv,
    "run_accruals"sv,
    "run_depreciation"sv,
    "run_payroll"sv,
    "search_saft_official_preview"sv,
    "set_autostart"sv,
    "set_bank_account_active"sv,
    "set_fiscal_receipt_status"sv,
    "set_setting"sv,
    "set_smartbill_credentials"sv,
    "set_stock_valuation"sv,
    "set_vat_rate_active"sv,
    "settle_fiscal_receipt_pos"sv,
    "smartbill_push_invoice"sv,
    "transfer_stock"sv,
    "unlock_period"sv,
    "unmatch_bank_txn"sv,
    "update_payment_instrument"sv,
    "update_vat_rate"sv,
    "wipe_all_data"sv,
};

constexpr std::array kReadOnlyPrefixes = {
    "get_"sv,   "list_"sv,   "preview_"sv,  "compute_"sv, "export_"sv, "check_"sv,
    "fetch_"sv, "search_"sv, "validate_"sv, "count_"sv,   "load_"sv,
};

constexpr std::array kReadOnlyCommands = {
    "aging_report"sv,
    "bilant"sv,
    "cash_vat_plafon_status"sv,
    "etva_fetch_precompletat"sv,
    "gather_diagnostic"sv,
    "general_ledger"sv,
    "generate_vat_report"sv,
    "intrastat_status"sv,
    "is_period_locked"sv,
    "journal_register"sv,
    "nir_from_received_invoice"sv,
    "open_archive_folder"sv,
    "open_doc_in_browser"sv,
    "partner_ledger"sv,
    "preflight_declaration"sv,
    "profit_and_loss"sv,
    "remember_active_company"sv,  // the user's own choice, open to every role
    "resolve_accounts"sv,
    "stock_ledger"sv,
    "stock_on_hand"sv,
    "tax_regime_status"sv,
    "trial_balance"sv,
    "unread_notification_count"sv,
    "vat_rate_note"sv,
    "vat_registration_status"sv,
    "verify_archive_integrity"sv,
    "verify_invoice_files"sv,
};

static_assert(kExempt.size() == 5 && kAdminOnly.size() == 6 && kOperatorDenied.size() == 130 &&
              kReadOnlyPrefixes.size() == 11 && kReadOnlyCommands.size() == 27);

// A table sorted at compile time, searched by binary search: no allocation, a handful of
// exact comparisons per lookup.
template <std::size_t N>
constexpr std::array<std::string_view, N> sorted(std::array<std::string_view, N> names) {
  std::sort(names.begin(), names.end());
  return names;
}

constexpr auto kExemptSorted = sorted(kExempt);
constexpr auto kAdminOnlySorted = sorted(kAdminOnly);
constexpr auto kOperatorDeniedSorted = sorted(kOperatorDenied);
constexpr auto kReadOnlyCommandsSorted = sorted(kReadOnlyCommands);

template <std::size_t N>
bool gate_contains(const std::array<std::string_view, N>& table, std::string_view name) {
  return std::binary_search(table.begin(), table.end(), name);
}

bool read_only(std::string_view name) {
  for (auto prefix : kReadOnlyPrefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return gate_contains(kReadOnlyCommandsSorted, name);
}

constexpr std::string_view kServiceUnavailable = "\"SERVICE_UNAVAILABLE\"";
constexpr std::string_view kUnauthorized = "\"UNAUTHORIZED\"";
constexpr std::string_view kForbidden = "\"FORBIDDEN\"";

constexpr std::string_view kSessionExpiredText =
    "Sesiunea a expirat din cauza inactivității. Vă rugăm să vă autentificați din nou.";

const std::string& expiry_refusal() {
  static const std::string text = [] {
    AppError error = AppError::session_expired(std::string(kSessionExpiredText));
    util::Json reply = util::Json::object();
    reply["kind"] = std::string(error_kind_name(error.kind()));
    reply["message"] = client_error_message(error);
    return util::Json(reply.dump()).dump();
  }();
  return text;
}

}  // namespace

std::int64_t parse_idle_limit(std::optional<std::string_view> text) {
  if (!text || text->empty()) return kDefaultIdleTimeoutSecs;
  std::string_view digits = *text;
  bool negative = false;
  if (digits.front() == '+' || digits.front() == '-') {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return kDefaultIdleTimeoutSecs;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefaultIdleTimeoutSecs;
  }
  if (negative) return kDefaultIdleTimeoutSecs;  // zero or below, or out of range
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0) {
    return kDefaultIdleTimeoutSecs;
  }
  return value;
}

std::int64_t idle_limit_from_env() {
  const char* value = std::getenv(kIdleTimeoutEnvVar);
  if (value == nullptr) return kDefaultIdleTimeoutSecs;
  return parse_idle_limit(std::string_view(value));
}

bool role_allows(std::uint8_t role_code, std::string_view command) {
  switch (role_code) {
    case kRoleAdmin:
      return true;
    case kRoleContabil:
      return !gate_contains(kAdminOnlySorted, command);
    case kRoleOperator:
      return !gate_contains(kAdminOnlySorted, command) &&
             !gate_contains(kOperatorDeniedSorted, command);
    default:
      return !gate_contains(kAdminOnlySorted, command) &&
             !gate_contains(kOperatorDeniedSorted, command) && read_only(command);
  }
}

std::optional<Answer> gate_check(const App& app, std::string_view command, CallFlags flags,
                                 const Clock& clock) {
  if (gate_contains(kExemptSorted, command)) return std::nullopt;

  const AppState* state = app.state();
  if (state == nullptr) return Answer::rejected(std::string(kServiceUnavailable));

  auto& cells = state->cells();
  const bool authenticated = cells.authenticated.load();
  const std::uint8_t role = cells.role_code.load();

  if (authenticated) {
    const std::int64_t now = clock ? clock() : unix_seconds_now();
    const std::int64_t limit = idle_limit_from_env();
    const std::int64_t last = cells.last_activity.load();
    // now >= 0 and last > 0, so the difference cannot overflow.
    if (last != 0 && now - last > limit) {
      cells.role_code.store(kRoleNone);
      cells.last_activity.store(0);
      cells.authenticated.store(false);
      return Answer::rejected(expiry_refusal());
    }
    if (!flags.background_poll) cells.last_activity.store(now);
  }

  if (!authenticated) return Answer::rejected(std::string(kUnauthorized));
  if (!role_allows(role, command)) return Answer::rejected(std::string(kForbidden));
  return std::nullopt;
}

GateTables gate_tables() {
  return {kExempt, kAdminOnly, kOperatorDenied, kReadOnlyPrefixes, kReadOnlyCommands};
}

}  // namespace tovanel
