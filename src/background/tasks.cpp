#include "background/tasks.hpp"

#include "background/audit.hpp"
#include "background/expiry.hpp"
#include "background/polling.hpp"
#include "background/recurring.hpp"
#include "background/spv_sync.hpp"

namespace tovanel::background {

std::vector<TaskSpec> background_tasks() {
  using std::chrono::seconds;
  return {
      {"poll_submitted_invoices", Schedule::fixed_delay(seconds(900)), run_status_poll_pass},
      {"sync_spv_messages", Schedule::daily(4, 0), run_spv_sync},
      {"check_certificate_expiry", Schedule::daily(9, 0), run_certificate_expiry_check},
      {"cleanup_audit_log", Schedule::interval(seconds(604'800)), run_audit_cleanup},
      {"archive_check", Schedule::interval(seconds(2'592'000)), run_archive_check},
      {"refresh_expiring_tokens", Schedule::daily(3, 0), run_token_renewal},
      {"generate_recurring", Schedule::daily(8, 0), run_recurring_generation},
      {"check_contract_expiry", Schedule::daily(9, 10), run_contract_expiry_check},
  };
}

}  // namespace tovanel::background
