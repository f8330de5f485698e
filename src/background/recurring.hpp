#pragma once
// The daily generation of recurring invoices: every due template (active, next issue date
// not after the local today, its contract active and not ended) gives one DRAFT invoice
// dated today, its next issue date moves past today (missed periods are not invoiced),
// and the window hears of it. A template that cannot make an invoice (no usable line, a
// VAT rate refused on the date, a locked month) stays due and leaves one stored notice.

#include <optional>
#include <string>
#include <string_view>

#include "db/invoices/recurring.hpp"
#include "state/app.hpp"

namespace tovanel::background {

// At most this many steps of catching up a template's next issue date.
inline constexpr int kMaxCatchup = 120;

struct GeneratedInvoice {
  std::string invoice_id;
  std::string full_number;
};

// One template, in one transaction (number, invoice, lines, event, next date). Logs its
// failures and answers nothing for a skipped or failed template; the skip notice is sent
// after the rollback.
std::optional<GeneratedInvoice> generate_recurring_invoice(db::Pool& pool,
                                                           const db::RecurringInvoice& t,
                                                           std::string_view today,
                                                           std::int64_t now);

// Stores one "recurring_skipped" notice per template id (none while one exists, read or
// not); swallows its own failures.
void notify_recurring_skipped(db::Pool& pool, std::string_view template_id,
                              std::string_view template_name, std::string_view reason,
                              std::int64_t now);

// One run over every due template; the pass of the task generate_recurring.
void run_recurring_generation(App& app);

}  // namespace tovanel::background
