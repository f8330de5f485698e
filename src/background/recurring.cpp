#include "background/recurring.hpp"

#include <fmt/format.h>

#include "background/template_lines.hpp"
#include "core/log.hpp"
#include "db/invoices/invoices.hpp"
#include "db/notifications/notifications.hpp"
#include "db/period_locks.hpp"
#include "db/settings.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/json.hpp"
#include "util/uuid.hpp"

namespace tovanel::background {
namespace {

constexpr std::string_view kBackgroundRecurringTarget =
    "zelvoran_desktop_lib::background::recurring";

// Due on the local date, ?1: the database's own date('now') is the UTC date.
constexpr const char* kSelectDue =
    "SELECT r.id, r.company_id, r.template_name, r.client_id, r.frequency, r.next_issue_date, "
    "r.day_of_month, r.auto_submit_anaf, r.active, r.series, r.lines_json, r.notes, "
    "r.created_at, r.updated_at FROM recurring_invoices r "
    "LEFT JOIN contracts c ON r.contract_id = c.id "
    "WHERE r.active = 1 AND r.next_issue_date <= ?1 AND (r.contract_id IS NULL OR "
    "(c.status = 'active' AND (c.end_date IS NULL OR c.end_date >= ?1))) "
    "ORDER BY r.next_issue_date ASC, r.id ASC";
constexpr const char* kBackgroundRecurringInsertLine =
    "INSERT INTO invoice_line_items (id, invoice_id, position, name, description, quantity, unit, "
    "unit_price, vat_rate, vat_category, subtotal_amount, vat_amount, total_amount, cpv_code) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, NULL)";
constexpr const char* kBackgroundRecurringInsertEvent =
    "INSERT INTO invoice_events (id, invoice_id, event_type, message, created_at) "
    "VALUES (?1, ?2, 'CREATED', ?3, ?4)";
constexpr const char* kAdvanceNextDate =
    "UPDATE recurring_invoices SET next_issue_date = ?1, updated_at = unixepoch() WHERE id = ?2";

constexpr const char* kBackgroundRecurringCreatedMessage =
    "Factură creată automat din șablon recurent";
constexpr const char* kBackgroundRecurringNoValidLines = "nu are linii valide.";
constexpr const char* kRateBlockedReason =
    "cota TVA {}% nu mai este validă pentru facturi emise la {}, (Legea 141/2025) — folosiți "
    "21% sau 11%.";
constexpr const char* kLockedMonthReason =
    "luna {} este blocată, iar factura ar fi datată {}. Deblocați luna sau amânați data "
    "următoarei emiteri.";
constexpr const char* kSkippedType = "recurring_skipped";
constexpr const char* kSkippedTitle = "Factură recurentă negenerată";
constexpr const char* kSkippedBody =
    "Șablonul recurent „{}” nu a putut genera factura: {} Editați șablonul pentru a relua "
    "generarea automată.";
constexpr const char* kAutoSubmitType = "auto_submit_failed";
constexpr const char* kAutoSubmitTitle = "Trimitere automată eșuată: {}";
constexpr const char* kAutoSubmitBody =
    "Factura {} nu a putut fi trimisă automat la ANAF: {}. A fost salvată ca DRAFT — trimitere "
    "manuală necesară.";

std::string background_recurring_error_text(const std::exception& e) {
  if (const auto* app_error = dynamic_cast<const AppError*>(&e)) return app_error->display_text();
  return e.what();
}

void log_error(std::string_view message, const std::exception& e, std::string_view template_id) {
  log::error(
      kBackgroundRecurringTarget, message,
      {{"error", background_recurring_error_text(e)}, {"template_id", std::string(template_id)}});
}

std::string due_date_of(std::string_view today) {
  auto date = util::parse_iso_date(today);
  if (!date) date = util::parse_iso_date(util::today_local_iso());
  const auto due = std::chrono::sys_days(*date) + std::chrono::days(30);
  const std::chrono::year_month_day ymd(due);
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(ymd.year()),
                     static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
}

std::string next_issue_date_after(const db::RecurringInvoice& t, std::string_view today) {
  const auto day = static_cast<std::uint32_t>(std::max<std::int64_t>(t.day_of_month, 0));
  std::string current = t.next_issue_date;
  for (int i = 0; i < kMaxCatchup; ++i) {
    std::string next = db::next_recurring_date(current, t.frequency, day);
    if (next > today) return next;
    current = std::move(next);
  }
  log::warn(kBackgroundRecurringTarget,
            fmt::format("Recurring template catch-up hit MAX_CATCHUP ({}) — advancing "
                        "next_issue_date from today to avoid infinite loop",
                        kMaxCatchup),
            {{"template_id", t.id},
             {"next_issue_date", t.next_issue_date},
             {"iterations", std::to_string(kMaxCatchup)}});
  return db::next_recurring_date(today, t.frequency, day);
}

db::RecurringInvoice background_recurring_read_template(const db::Statement& st) {
  db::RecurringInvoice t;
  t.id = st.text(0);
  t.company_id = st.text(1);
  t.template_name = st.text(2);
  t.client_id = st.text(3);
  t.frequency = st.text(4);
  t.next_issue_date = st.text(5);
  t.day_of_month = st.int64(6);
  t.auto_submit_anaf = st.int64(7) != 0;
  t.active = st.int64(8) != 0;
  t.series = st.text(9);
  t.lines_json = st.text(10);
  t.notes = st.optional_text(11);
  t.created_at = st.int64(12);
  t.updated_at = st.int64(13);
  return t;
}

std::int64_t background_recurring_unix_seconds(std::chrono::system_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::seconds>(t.time_since_epoch()).count();
}

void auto_submit(App& app, const db::RecurringInvoice& t, const GeneratedInvoice& made,
                 std::int64_t now) {
  const AppState& state = *app.state();
  bool has_token = false;
  try {
    has_token = app.sync().has_company_token(state, t.company_id);
  } catch (const std::exception&) {
  }
  if (!has_token) {
    log::warn(kBackgroundRecurringTarget,
              "auto_submit_anaf=true but no ANAF token found — invoice left as DRAFT",
              {{"template_id", t.id}});
    return;
  }
  const auto& submit = app.sync().submit_invoice;
  if (!submit) {
    log::info(kBackgroundRecurringTarget,
              "auto_submit_anaf=true but invoice submission is not available in this build — "
              "invoice left as DRAFT",
              {{"template_id", t.id}, {"invoice_id", made.invoice_id}});
    return;
  }
  bool test_env = false;
  try {
    test_env = db::get_setting_bool(state.pool(), "use_anaf_test_env", false);
  } catch (const std::exception&) {
  }
  try {
    const std::string upload_id = submit(app, t.company_id, made.invoice_id, test_env);
    log::info(kBackgroundRecurringTarget, "Recurring invoice auto-submitted to ANAF",
              {{"invoice_id", made.invoice_id}, {"upload_id", upload_id}});
    return;
  } catch (const std::exception& e) {
    const std::string error = background_recurring_error_text(e);
    log::warn(
        kBackgroundRecurringTarget, "Auto-submit ANAF failed; invoice remains DRAFT",
        {{"invoice_id", made.invoice_id}, {"full_number", made.full_number}, {"error", error}});
    util::Json data = {{"fullNumber", made.full_number}, {"invoiceId", made.invoice_id}};
    try {
      db::insert_notification(
          state.pool(), kAutoSubmitType, fmt::format(kAutoSubmitTitle, made.full_number),
          fmt::format(kAutoSubmitBody, made.full_number, error), data.dump(), now);
    } catch (const std::exception& store) {
      log::error(
          kBackgroundRecurringTarget, "Failed to persist auto_submit_failed notification",
          {{"invoice_id", made.invoice_id}, {"error", background_recurring_error_text(store)}});
    }
  }
  util::Json payload = {
      {"invoiceId", made.invoice_id}, {"newStatus", "DRAFT"}, {"reason", "auto_submit_failed"}};
  try {
    app.events().emit("invoice_status_changed", payload.dump());
  } catch (...) {
  }
}

}  // namespace

void notify_recurring_skipped(db::Pool& pool, std::string_view template_id,
                              std::string_view template_name, std::string_view reason,
                              std::int64_t now) {
  std::int64_t existing = 0;
  try {
    existing = db::count_notifications_with_data(pool, kSkippedType, template_id);
  } catch (const std::exception&) {
  }
  if (existing > 0) return;
  try {
    db::insert_notification(pool, kSkippedType, kSkippedTitle,
                            fmt::format(kSkippedBody, template_name, reason),
                            std::string(template_id), now);
  } catch (const std::exception&) {
  }
}

std::optional<GeneratedInvoice> generate_recurring_invoice(db::Pool& pool,
                                                           const db::RecurringInvoice& t,
                                                           std::string_view today,
                                                           std::int64_t now) {
  std::vector<util::Json> values;
  try {
    values = parse_template_lines(t.lines_json);
  } catch (const std::invalid_argument& e) {
    log::error(kBackgroundRecurringTarget,
               "Failed to parse lines_json for recurring template — skipping",
               {{"error", e.what()}, {"template_id", t.id}});
    notify_recurring_skipped(pool, t.id, t.template_name, kBackgroundRecurringNoValidLines, now);
    return std::nullopt;
  }
  if (values.empty()) {
    log::warn(kBackgroundRecurringTarget, "Recurring template has no lines — skipping",
              {{"template_id", t.id}});
    notify_recurring_skipped(pool, t.id, t.template_name, kBackgroundRecurringNoValidLines, now);
    return std::nullopt;
  }

  std::optional<std::string> skip_reason;
  std::optional<GeneratedInvoice> made;
  {
    std::optional<db::PooledConnection> conn;
    std::optional<db::Transaction> tx;
    try {
      conn.emplace(pool.acquire());
      tx.emplace(**conn);
    } catch (const std::exception& e) {
      log_error("Failed to begin transaction — skipping", e, t.id);
      return std::nullopt;
    }
    db::Connection& c = **conn;

    std::int64_t number = 0;
    try {
      number = db::allocate_invoice_number(c, t.company_id);
    } catch (const std::exception& e) {
      log_error("Failed to allocate invoice number — skipping", e, t.id);
      return std::nullopt;
    }

    const std::string invoice_id = util::uuid_v7();
    const std::string full_number = db::format_full_number(t.series, number);
    const std::string due_date = due_date_of(today);

    // A draft may not be dated in a locked month; the template waits for it to open.
    bool locked = false;
    const std::string period(today.substr(0, 7));
    try {
      locked = db::check_period_lock(c, t.company_id, period, db::Booking::kVat);
    } catch (const std::exception& e) {
      log_error("Failed to check the period lock — skipping", e, t.id);
      return std::nullopt;
    }

    TemplateLinesResult lines = read_template_lines(values, t.id, today);
    if (locked) {
      log::warn(kBackgroundRecurringTarget,
                "Recurring template issue date falls in a locked month — skipping invoice "
                "generation and NOT advancing next_issue_date",
                {{"template_id", t.id}, {"template_name", t.template_name}, {"period", period}});
      skip_reason = fmt::format(kLockedMonthReason, util::iso_to_ro_month(period),
                                util::iso_to_ro_dot_date(today));
    } else if (auto* blocked = std::get_if<RateBlocked>(&lines)) {
      log::warn(kBackgroundRecurringTarget,
                "Recurring template uses a VAT rate blocked at the issue date (Legea 141/2025) — "
                "skipping invoice generation and NOT advancing next_issue_date",
                {{"template_id", t.id},
                 {"template_name", t.template_name},
                 {"vat_rate", blocked->rate.to_string()},
                 {"issue_date", std::string(today)}});
      skip_reason = fmt::format(kRateBlockedReason, blocked->rate.to_string(), today);
    } else if (std::holds_alternative<NoValidLines>(lines)) {
      log::warn(kBackgroundRecurringTarget,
                "Recurring template: all lines failed validation — skipping invoice generation "
                "and NOT advancing next_issue_date",
                {{"template_id", t.id}, {"template_name", t.template_name}});
      skip_reason = kBackgroundRecurringNoValidLines;
    }

    if (!skip_reason) {
      const auto& ok = std::get<TemplateLines>(lines);
      try {
        db::NewInvoiceRow row;
        row.id = invoice_id;
        row.company_id = t.company_id;
        row.contact_id = t.client_id;
        row.series = t.series;
        row.number = number;
        row.full_number = full_number;
        row.issue_date = std::string(today);
        row.due_date = due_date;
        row.subtotal = ok.subtotal_amount;
        row.vat = ok.vat_amount;
        row.total = ok.total_amount;
        row.notes = t.notes.value_or("");
        row.now = now;
        db::insert_invoice_row(c, row);
      } catch (const std::exception& e) {
        log_error("Failed to insert recurring invoice header — skipping", e, t.id);
        return std::nullopt;
      }
      try {
        int position = 0;
        for (const auto& line : ok.lines) {
          c.prepare(kBackgroundRecurringInsertLine)
              .bind(1, util::uuid_v7())
              .bind(2, invoice_id)
              .bind(3, ++position)
              .bind(4, line.name)
              .bind(5, line.description)
              .bind(6, line.quantity)
              .bind(7, line.unit)
              .bind(8, line.unit_price)
              .bind(9, line.vat_rate)
              .bind(10, line.vat_category)
              .bind(11, line.subtotal_amount)
              .bind(12, line.vat_amount)
              .bind(13, line.total_amount)
              .exec();
        }
      } catch (const std::exception& e) {
        log_error("Failed to insert line item — aborting template", e, t.id);
        return std::nullopt;
      }
      try {
        c.prepare(kBackgroundRecurringInsertEvent)
            .bind(1, util::uuid_v7())
            .bind(2, invoice_id)
            .bind(3, kBackgroundRecurringCreatedMessage)
            .bind(4, now)
            .exec();
      } catch (const std::exception&) {
        // The history line is not worth losing the invoice over.
      }
      try {
        c.prepare(kAdvanceNextDate).bind(1, next_issue_date_after(t, today)).bind(2, t.id).exec();
      } catch (const std::exception& e) {
        log_error("Failed to advance next_issue_date — aborting template", e, t.id);
        return std::nullopt;
      }
      try {
        tx->commit();
      } catch (const std::exception& e) {
        log_error("Failed to commit recurring invoice transaction", e, t.id);
        return std::nullopt;
      }
      made = GeneratedInvoice{invoice_id, full_number};
    }
  }
  if (skip_reason) {
    notify_recurring_skipped(pool, t.id, t.template_name, *skip_reason, now);
    return std::nullopt;
  }
  log::info(kBackgroundRecurringTarget, "Generated recurring invoice",
            {{"invoice_id", made->invoice_id},
             {"full_number", made->full_number},
             {"template_id", t.id},
             {"template_name", t.template_name}});
  return made;
}

void run_recurring_generation(App& app) {
  const AppState* state = app.state();
  if (state == nullptr) {
    log::warn(kBackgroundRecurringTarget,
              "Recurring invoice processing error: AppState not available");
    return;
  }
  const auto instant = app.time().now();
  const std::string today = local_date_iso(instant, app.time().zone());
  std::vector<db::RecurringInvoice> due;
  try {
    auto conn = state->pool().acquire();
    auto st = conn->prepare(kSelectDue);
    st.bind(1, today);
    while (st.step()) due.push_back(background_recurring_read_template(st));
  } catch (const AppError& e) {
    log::warn(kBackgroundRecurringTarget,
              "Recurring invoice processing error: " + e.display_text());
    return;
  }
  const std::int64_t now = background_recurring_unix_seconds(instant);
  for (const auto& t : due) {
    auto made = generate_recurring_invoice(state->pool(), t, today, now);
    if (!made) continue;
    util::Json payload = {{"invoiceId", made->invoice_id},
                          {"templateId", t.id},
                          {"templateName", t.template_name},
                          {"fullNumber", made->full_number}};
    try {
      app.events().emit("recurring_invoice_generated", payload.dump());
    } catch (...) {
    }
    if (t.auto_submit_anaf) auto_submit(app, t, *made, now);
  }
}

}  // namespace tovanel::background
