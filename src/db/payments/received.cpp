#include "db/payments/received.hpp"

#include <cmath>

#include "core/kept_file.hpp"
#include "db/partners/products.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"
#include "util/vat_category.hpp"

namespace tovanel::db {
namespace {

#define RECEIVED_COLUMNS                                                                           \
  "SELECT id, company_id, anaf_download_id, anaf_index, issuer_cui, issuer_name, series, "         \
  "number, total_amount, net_amount, vat_amount, vat_amount_document, currency, exchange_rate, "   \
  "issue_date, xml_path, pdf_path, status, intra_eu_kind, COALESCE(is_advance, 0) AS is_advance, " \
  "downloaded_at, created_at, net_amount_ron, vat_amount_ron, total_amount_ron, "                  \
  "tax_inclusive_amount, prepaid_amount FROM received_invoices"

// A false flag compares with NULL and never matches, so one statement serves every set of
// statuses.
#define STATUS_FILTER                                       \
  " WHERE (?1 IS NULL OR company_id = ?1) AND (NOT ?2"      \
  " OR status = CASE WHEN ?3 THEN 'NEW'      ELSE NULL END" \
  " OR status = CASE WHEN ?4 THEN 'REVIEWED' ELSE NULL END" \
  " OR status = CASE WHEN ?5 THEN 'APPROVED' ELSE NULL END" \
  " OR status = CASE WHEN ?6 THEN 'REJECTED' ELSE NULL END" \
  " OR status = CASE WHEN ?7 THEN 'ARCHIVED' ELSE NULL END)"

constexpr const char* kDbReceivedCount = "SELECT COUNT(*) FROM received_invoices" STATUS_FILTER;
constexpr const char* kPage =
    RECEIVED_COLUMNS STATUS_FILTER " ORDER BY issue_date DESC LIMIT ?8 OFFSET ?9";
constexpr const char* kSetSourceFile =
    "UPDATE received_invoices SET source_file = ?2 WHERE id = ?1";
constexpr const char* kSourceFile = "SELECT source_file FROM received_invoices WHERE id = ?1";
constexpr const char* kOne = RECEIVED_COLUMNS " WHERE id = ?1 AND company_id = ?2";
constexpr const char* kAdvanceCandidates = RECEIVED_COLUMNS
    " AS r WHERE r.company_id = ?1 AND COALESCE(r.is_advance, 0) = 1 AND r.issuer_cui = ?2"
    " AND r.id <> ?3 AND r.status = 'APPROVED'"
    " AND NOT EXISTS (SELECT 1 FROM received_invoice_vat_lines v WHERE v.received_invoice_id = r.id"
    " AND v.vat_category IN ('AE', 'K'))"
    " AND COALESCE((SELECT SUM(CAST(s.advance_base AS REAL)) FROM advance_received_settlements s"
    " WHERE s.company_id = r.company_id AND s.advance_received_id = r.id), 0) < CASE"
    " WHEN COALESCE(CAST(r.net_amount AS REAL), 0) > 0 THEN CAST(r.net_amount AS REAL)"
    " WHEN COALESCE((SELECT SUM(CAST(v.base_amount AS REAL)) FROM received_invoice_vat_lines v"
    " WHERE v.received_invoice_id = r.id), 0) > 0 THEN (SELECT SUM(CAST(v.base_amount AS REAL))"
    " FROM received_invoice_vat_lines v WHERE v.received_invoice_id = r.id)"
    " WHEN COALESCE(CAST(r.vat_amount AS REAL), 0) > 0"
    " THEN CAST(r.total_amount AS REAL) - CAST(r.vat_amount AS REAL)"
    " ELSE CAST(r.total_amount AS REAL) END"
    " ORDER BY r.issue_date DESC";
constexpr const char* kUpdateStatus =
    "UPDATE received_invoices SET status = ?2 WHERE id = ?1 AND company_id = ?3";
constexpr const char* kUpdateKind =
    "UPDATE received_invoices SET intra_eu_kind = ?1 WHERE id = ?2 AND company_id = ?3";
constexpr const char* kUpdateRate =
    "UPDATE received_invoices SET exchange_rate = ?1, net_amount_ron = ?4, vat_amount_ron = ?5, "
    "total_amount_ron = ?6 WHERE id = ?2 AND company_id = ?3";
constexpr const char* kRateInputs =
    "SELECT net_amount, vat_amount, total_amount, COALESCE(currency, 'RON') FROM "
    "received_invoices WHERE id = ?1 AND company_id = ?2";
// What the settled advances of the supplier take off the invoice, in its terms.
constexpr const char* kSettledReceivedAdvances =
    "SELECT advance_base, advance_vat FROM advance_received_settlements WHERE company_id = ?1 "
    "AND final_received_id = ?2";
constexpr const char* kCountSettlements =
    "SELECT COUNT(*) FROM advance_received_settlements WHERE company_id = ?1 AND "
    "advance_received_id = ?2";
constexpr const char* kUpdateAdvance =
    "UPDATE received_invoices SET is_advance = ?1 WHERE id = ?2 AND company_id = ?3";
constexpr const char* kWithoutNet =
    "SELECT id, xml_path, COALESCE(currency, 'RON'), issue_date, exchange_rate FROM "
    "received_invoices WHERE net_amount IS NULL AND (?1 IS NULL OR company_id = ?1)";
constexpr const char* kRereadPending =
    "SELECT r.id, r.xml_path, COALESCE(r.currency, 'RON'), r.issue_date, r.exchange_rate FROM "
    "received_reread_pending p JOIN received_invoices r ON r.id = p.received_invoice_id ORDER "
    "BY r.rowid LIMIT ?1";
constexpr const char* kClearReread =
    "DELETE FROM received_reread_pending WHERE received_invoice_id = ?1";
constexpr const char* kUpdateTotals =
    "UPDATE received_invoices SET net_amount = ?2, vat_amount = ?3, vat_amount_document = ?4, "
    "tax_inclusive_amount = ?5, prepaid_amount = ?6, net_amount_ron = ?7, vat_amount_ron = ?8, "
    "total_amount_ron = ?9, exchange_rate = COALESCE(?10, exchange_rate) WHERE id = ?1";
constexpr const char* kRateNow =
    "SELECT exchange_rate, total_amount, COALESCE(currency, 'RON') FROM received_invoices "
    "WHERE id = ?1";
constexpr const char* kDbReceivedDeleteLines =
    "DELETE FROM received_invoice_vat_lines WHERE received_invoice_id = ?1";
constexpr const char* kDbReceivedInsertLine =
    "INSERT INTO received_invoice_vat_lines (id, received_invoice_id, vat_rate, vat_category, "
    "base_amount, vat_amount, art331_code, account_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
// What the accountant gave the lines, to stay with them when the XML is read again.
constexpr const char* kDbReceivedLineCodes =
    "SELECT vat_category, vat_rate, art331_code, account_code FROM received_invoice_vat_lines "
    "WHERE received_invoice_id = ?1 AND (art331_code IS NOT NULL OR account_code IS NOT NULL) "
    "UNION ALL SELECT vat_category, vat_rate, NULL, account_code FROM "
    "received_invoice_foreign_vat WHERE received_invoice_id = ?1 AND account_code IS NOT NULL";
constexpr const char* kDbReceivedLineOfCompany =
    "SELECT 1 FROM (SELECT id, received_invoice_id FROM received_invoice_vat_lines UNION ALL "
    "SELECT id, received_invoice_id FROM received_invoice_foreign_vat) v JOIN received_invoices "
    "r ON r.id = v.received_invoice_id WHERE v.id = ?1 AND r.id = ?2 AND r.company_id = ?3";
constexpr const char* kDbReceivedAccountKnown =
    "SELECT 1 FROM chart_of_accounts WHERE company_id = ?1 AND account_code = ?2";
constexpr const char* kDbReceivedSetAccount =
    "UPDATE received_invoice_vat_lines SET account_code = ?2 WHERE id = ?1";
constexpr const char* kDbReceivedSetForeignAccount =
    "UPDATE received_invoice_foreign_vat SET account_code = ?2 WHERE id = ?1";
// The supplier's last choice of account, on its latest invoice that has one.
constexpr const char* kDbReceivedLastAccount =
    "SELECT v.account_code FROM (SELECT received_invoice_id, account_code FROM "
    "received_invoice_vat_lines WHERE account_code IS NOT NULL UNION ALL SELECT "
    "received_invoice_id, account_code FROM received_invoice_foreign_vat WHERE account_code IS "
    "NOT NULL) v JOIN received_invoices r ON r.id = v.received_invoice_id WHERE r.company_id = "
    "?1 AND r.issuer_cui = ?2 ORDER BY r.issue_date DESC, r.created_at DESC LIMIT 1";
constexpr const char* kDbReceivedLineOfInvoice =
    "SELECT TRIM(v.vat_category), r.issuer_cui FROM received_invoice_vat_lines v JOIN "
    "received_invoices r ON r.id = v.received_invoice_id WHERE v.id = ?1 AND r.id = ?2 AND "
    "r.company_id = ?3";
constexpr const char* kDbReceivedSetCode =
    "UPDATE received_invoice_vat_lines SET art331_code = ?2 WHERE id = ?1";
constexpr const char* kDbReceivedDeleteForeign =
    "DELETE FROM received_invoice_foreign_vat WHERE received_invoice_id = ?1";
constexpr const char* kDbReceivedInsertForeign =
    "INSERT INTO received_invoice_foreign_vat (id, received_invoice_id, state, vat_rate, "
    "vat_category, base_amount, vat_amount, account_code) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
    "?8)";
constexpr const char* kDbReceivedForeign =
    "SELECT state, vat_rate, vat_category, base_amount, vat_amount, id, account_code FROM "
    "received_invoice_foreign_vat WHERE received_invoice_id = ?1 ORDER BY rowid";
constexpr const char* kDbReceivedIssuer = "SELECT issuer_cui FROM received_invoices WHERE id = ?1";
constexpr const char* kDbReceivedLines =
    "SELECT vat_rate, vat_category, base_amount, vat_amount, art331_code, id, account_code FROM "
    "received_invoice_vat_lines WHERE received_invoice_id = ?1 ORDER BY rowid";
constexpr const char* kDbReceivedInsertInvoice =
    "INSERT OR IGNORE INTO received_invoices (id, company_id, anaf_download_id, anaf_index, "
    "issuer_cui, issuer_name, series, number, total_amount, currency, issue_date, xml_path, "
    "status, net_amount, vat_amount, exchange_rate, downloaded_at, created_at, "
    "vat_amount_document, tax_inclusive_amount, prepaid_amount, net_amount_ron, vat_amount_ron, "
    "total_amount_ron) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?16, ?17, ?7, ?8, ?9, ?10, 'NEW', "
    "?11, ?12, ?13, ?14, ?14, ?15, ?18, ?19, ?20, ?21, ?22)";
constexpr const char* kExport =
    "SELECT issuer_name, issuer_cui, COALESCE(series, '') AS series, COALESCE(number, '') AS "
    "number, issue_date, COALESCE(net_amount, '') AS net_amount, COALESCE(vat_amount, '') AS "
    "vat_amount, total_amount, COALESCE(currency, 'RON') AS currency, status, id FROM "
    "received_invoices WHERE company_id = ?1 ORDER BY issue_date ASC";

std::vector<ReceivedXmlRef> db_received_xml_refs(Statement& st) {
  std::vector<ReceivedXmlRef> out;
  while (st.step()) {
    ReceivedXmlRef r{st.text(0), st.is_null(1) ? std::string() : st.text(1), st.text(2),
                     st.is_null(3) ? std::string() : st.text(3), std::nullopt};
    if (!st.is_null(4) && std::isfinite(st.real(4))) r.exchange_rate = st.real(4);
    out.push_back(std::move(r));
  }
  return out;
}

ReceivedInvoice db_received_read_invoice(const Statement& st) {
  ReceivedInvoice r;
  r.id = text(st, 0, "id");
  r.company_id = text(st, 1, "company_id");
  r.anaf_download_id = text(st, 2, "anaf_download_id");
  r.anaf_index = st.optional_text(3);
  r.issuer_cui = text(st, 4, "issuer_cui");
  r.issuer_name = text(st, 5, "issuer_name");
  r.series = st.optional_text(6);
  r.number = st.optional_text(7);
  r.total_amount = text(st, 8, "total_amount");
  r.net_amount = st.optional_text(9);
  r.vat_amount = st.optional_text(10);
  r.vat_amount_document = st.optional_text(11);
  r.currency = text(st, 12, "currency");
  if (!st.is_null(13)) {
    const double rate = st.real(13);
    if (std::isfinite(rate)) r.exchange_rate = rate;
  }
  r.issue_date = text(st, 14, "issue_date");
  r.xml_path = resolved_kept_text(text(st, 15, "xml_path"));
  r.pdf_path = resolved_kept_text(st.optional_text(16));
  r.status = text(st, 17, "status");
  r.intra_eu_kind = text(st, 18, "intra_eu_kind");
  r.is_advance = flag(st, 19, "is_advance");
  r.downloaded_at = int64(st, 20, "downloaded_at");
  r.created_at = int64(st, 21, "created_at");
  r.net_amount_ron = st.optional_text(22);
  r.vat_amount_ron = st.optional_text(23);
  r.total_amount_ron = st.optional_text(24);
  r.tax_inclusive_amount = st.optional_text(25);
  r.prepaid_amount = st.optional_text(26);
  return r;
}

void bind_filter(Statement& st, const ReceivedQuery& q) {
  st.bind(1, q.company_id);
  st.bind(2, !q.statuses.empty());
  for (std::size_t i = 0; i < kReceivedStatuses.size(); ++i) {
    bool wanted = false;
    for (const auto& s : q.statuses) wanted = wanted || s == kReceivedStatuses[i];
    st.bind(static_cast<int>(3 + i), wanted);
  }
}

// Another state's VAT goes to its own table, out of the returns' reach.
void db_received_insert_lines(Connection& conn, const std::string& id,
                              const std::string& issuer_cui,
                              const std::vector<ReceivedVatLine>& lines) {
  auto st = conn.prepare(kDbReceivedInsertLine);
  auto foreign = conn.prepare(kDbReceivedInsertForeign);
  for (const auto& l : lines) {
    if (const auto state = util::foreign_vat_state(issuer_cui, l.vat_category)) {
      foreign.reset();
      foreign.bind(1, util::uuid_v7())
          .bind(2, id)
          .bind(3, *state)
          .bind(4, l.vat_rate)
          .bind(5, l.vat_category)
          .bind(6, l.base_amount)
          .bind(7, l.vat_amount)
          .bind(8, l.account_code)
          .exec();
      continue;
    }
    st.reset();
    st.bind(1, util::uuid_v7())
        .bind(2, id)
        .bind(3, l.vat_rate)
        .bind(4, l.vat_category)
        .bind(5, l.base_amount)
        .bind(6, l.vat_amount)
        .bind(7, l.art331_code)
        .bind(8, l.account_code)
        .exec();
  }
}

std::vector<ReceivedVatLine> db_received_lines(Connection& conn, const std::string& id) {
  auto st = conn.prepare(kDbReceivedLines);
  st.bind(1, id);
  std::vector<ReceivedVatLine> out;
  while (st.step())
    out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.optional_text(4), st.text(5),
                   st.optional_text(6)});
  return out;
}

// Services bought go to the account the company's mapping names for services.
std::string received_default_account(Connection& conn, const std::string& company_id,
                                     const std::string& intra_eu_kind) {
  if (util::trim(intra_eu_kind) != "services") return "607";
  return fetch_account_mapping(conn, company_id, "serviciu").expense_account.value_or("628");
}

}  // namespace

ReceivedPage list_received_invoices(Pool& pool, const ReceivedQuery& query) {
  ReceivedPage page;
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(kDbReceivedCount);
    bind_filter(st, query);
    if (st.step()) page.total = st.int64(0);
  }
  auto st = conn->prepare(kPage);
  bind_filter(st, query);
  st.bind(8, query.limit).bind(9, query.offset);
  while (st.step()) page.items.push_back(db_received_read_invoice(st));
  return page;
}

ReceivedInvoice fetch_received_invoice(Pool& pool, const std::string& id,
                                       const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kOne);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  ReceivedInvoice r = db_received_read_invoice(st);
  {
    auto source = conn->prepare(kSourceFile);
    source.bind(1, id);
    if (source.step()) r.source_file = source.optional_text(0);
  }
  {
    auto foreign = conn->prepare(kDbReceivedForeign);
    foreign.bind(1, id);
    while (foreign.step())
      r.foreign_vat.push_back({foreign.text(0), foreign.text(1), foreign.text(2), foreign.text(3),
                               foreign.text(4), foreign.text(5), foreign.optional_text(6)});
  }
  r.vat_lines = db_received_lines(*conn, id);
  r.default_account = received_default_account(*conn, company_id, r.intra_eu_kind);
  r.suggested_account = r.default_account;
  {
    auto last = conn->prepare(kDbReceivedLastAccount);
    last.bind(1, company_id).bind(2, r.issuer_cui);
    if (last.step() && !last.is_null(0)) r.suggested_account = last.text(0);
  }
  const auto prepaid = r.prepaid_amount ? util::Decimal::parse(*r.prepaid_amount) : std::nullopt;
  if (prepaid && !prepaid->is_zero()) {
    util::Decimal covered;
    auto settled = conn->prepare(kSettledReceivedAdvances);
    settled.bind(1, company_id).bind(2, id);
    while (settled.step()) {
      for (int c : {0, 1})
        if (const auto d = util::Decimal::parse(settled.is_null(c) ? "" : settled.text(c)))
          covered += *d;
    }
    r.prepaid_uncovered = covered.abs() < prepaid->abs();
  }
  return r;
}

std::vector<ReceivedInvoice> list_received_advance_candidates(Pool& pool,
                                                              const std::string& company_id,
                                                              const std::string& issuer_cui,
                                                              const std::string& exclude_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kAdvanceCandidates);
  st.bind(1, company_id).bind(2, issuer_cui).bind(3, exclude_id);
  std::vector<ReceivedInvoice> out;
  while (st.step()) out.push_back(db_received_read_invoice(st));
  return out;
}

bool update_received_status(Pool& pool, const std::string& id, const std::string& company_id,
                            const std::string& status) {
  auto conn = pool.acquire();
  return conn->prepare(kUpdateStatus).bind(1, id).bind(2, status).bind(3, company_id).exec() > 0;
}

bool set_received_intra_eu_kind(Pool& pool, const std::string& id, const std::string& company_id,
                                const std::string& kind) {
  auto conn = pool.acquire();
  return conn->prepare(kUpdateKind).bind(1, kind).bind(2, id).bind(3, company_id).exec() > 0;
}

bool set_received_exchange_rate(Pool& pool, const std::string& id, const std::string& company_id,
                                double rate) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  auto in = conn->prepare(kRateInputs);
  in.bind(1, id).bind(2, company_id);
  if (!in.step()) return false;
  ReceivedTotals totals;
  totals.net_amount = in.optional_text(0);
  totals.vat_amount = in.optional_text(1);
  totals = with_lei_figures(std::move(totals), in.text(2), in.text(3), rate);
  const bool changed = conn->prepare(kUpdateRate)
                           .bind(1, rate)
                           .bind(2, id)
                           .bind(3, company_id)
                           .bind(4, totals.net_amount_ron)
                           .bind(5, totals.vat_amount_ron)
                           .bind(6, totals.total_amount_ron)
                           .exec() > 0;
  tx.commit();
  return changed;
}

ReceivedTotals with_lei_figures(ReceivedTotals totals, const std::string& total_amount,
                                const std::string& currency, const std::optional<double>& rate) {
  using util::Decimal;
  const bool lei = currency.empty() || currency == "RON";
  const auto in_lei = [&](const std::optional<std::string>& amount) -> std::optional<std::string> {
    if (!amount) return std::nullopt;
    if (lei) return amount;
    const auto value = Decimal::parse(*amount);
    const auto factor = rate ? Decimal::from_double(*rate) : std::nullopt;
    if (!value || !factor) return std::nullopt;
    return (*value * *factor).to_string_fixed(2, util::RoundingMode::HalfAwayFromZero);
  };
  totals.net_amount_ron = in_lei(totals.net_amount);
  if (!totals.vat_amount_ron || lei) totals.vat_amount_ron = in_lei(totals.vat_amount);
  totals.total_amount_ron = in_lei(total_amount);
  return totals;
}

bool set_received_advance_flag(Pool& pool, const std::string& id, const std::string& company_id,
                               bool is_advance) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  if (!is_advance) {
    auto st = conn->prepare(kCountSettlements);
    st.bind(1, company_id).bind(2, id);
    if (st.step() && st.int64(0) > 0) {
      throw AppError::validation(
          "Factura este referită ca avans într-o regularizare — nu poate fi demarcată.");
    }
  }
  const bool changed =
      conn->prepare(kUpdateAdvance).bind(1, is_advance).bind(2, id).bind(3, company_id).exec() > 0;
  tx.commit();
  return changed;
}

std::vector<ReceivedXmlRef> list_received_without_net(
    Pool& pool, const std::optional<std::string>& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kWithoutNet);
  st.bind(1, company_id);
  return db_received_xml_refs(st);
}

std::vector<ReceivedXmlRef> list_received_reread_pending(Pool& pool, std::size_t limit) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kRereadPending);
  st.bind(1, static_cast<std::int64_t>(limit));
  return db_received_xml_refs(st);
}

void clear_received_reread(Connection& conn, const std::string& id) {
  conn.prepare(kClearReread).bind(1, id).exec();
}

bool replace_received_vat(Pool& pool, const std::string& id, const ReceivedTotals& totals,
                          const std::vector<ReceivedVatLine>& lines,
                          const std::optional<double>& rate,
                          const std::optional<double>& rate_as_read) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const bool found = replace_received_vat(*conn, id, totals, lines, rate, rate_as_read);
  tx.commit();
  return found;
}

bool replace_received_vat(Connection& conn, const std::string& id, const ReceivedTotals& in,
                          const std::vector<ReceivedVatLine>& lines,
                          const std::optional<double>& rate,
                          const std::optional<double>& rate_as_read) {
  auto now = conn.prepare(kRateNow);
  now.bind(1, id);
  if (!now.step()) return false;
  std::optional<double> current;
  if (!now.is_null(0) && std::isfinite(now.real(0))) current = now.real(0);
  // A rate typed while the file was being read is the user's: it stays, and the lei
  // figures follow it rather than the rate the reader chose.
  ReceivedTotals totals = in;
  const bool typed_since = current != rate_as_read;
  if (typed_since) {
    totals.vat_amount_ron.reset();
    totals = with_lei_figures(std::move(totals), now.text(1), now.text(2), current);
  }
  static const std::optional<double> kKeepRate;
  const bool found = conn.prepare(kUpdateTotals)
                         .bind(1, id)
                         .bind(2, totals.net_amount)
                         .bind(3, totals.vat_amount)
                         .bind(4, totals.vat_amount_document)
                         .bind(5, totals.tax_inclusive_amount)
                         .bind(6, totals.prepaid_amount)
                         .bind(7, totals.net_amount_ron)
                         .bind(8, totals.vat_amount_ron)
                         .bind(9, totals.total_amount_ron)
                         .bind(10, typed_since ? kKeepRate : rate)
                         .exec() > 0;
  if (!found) return false;
  // The art. 331 categories given by hand stay with the lines of the same category and rate.
  std::vector<ReceivedVatLine> kept = lines;
  {
    auto codes = conn.prepare(kDbReceivedLineCodes);
    codes.bind(1, id);
    while (codes.step())
      for (auto& l : kept) {
        if (l.vat_category != codes.text(0) || l.vat_rate != codes.text(1)) continue;
        if (!l.art331_code) l.art331_code = codes.optional_text(2);
        if (!l.account_code) l.account_code = codes.optional_text(3);
      }
  }
  conn.prepare(kDbReceivedDeleteLines).bind(1, id).exec();
  conn.prepare(kDbReceivedDeleteForeign).bind(1, id).exec();
  std::string issuer;
  {
    auto st = conn.prepare(kDbReceivedIssuer);
    st.bind(1, id);
    if (st.step() && !st.is_null(0)) issuer = st.text(0);
  }
  db_received_insert_lines(conn, id, issuer, kept);
  return true;
}

std::vector<ReceivedVatLine> list_received_vat_lines(Pool& pool, const std::string& id) {
  auto conn = pool.acquire();
  return db_received_lines(*conn, id);
}

void set_received_line_account(Pool& pool, const std::string& invoice_id,
                               const std::string& company_id, const std::string& line_id,
                               const std::optional<std::string>& account) {
  std::optional<std::string> stored;
  if (account && !util::trim(*account).empty()) stored = util::trim(*account);
  auto conn = pool.acquire();
  {
    auto st = conn->prepare(kDbReceivedLineOfCompany);
    st.bind(1, line_id).bind(2, invoice_id).bind(3, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  if (stored) {
    auto st = conn->prepare(kDbReceivedAccountKnown);
    st.bind(1, company_id).bind(2, *stored);
    if (!st.step())
      throw AppError::validation("Contul „" + *stored +
                                 "” nu există în planul de conturi al companiei.");
  }
  Transaction tx(*conn);
  for (const char* sql : {kDbReceivedSetAccount, kDbReceivedSetForeignAccount})
    conn->prepare(sql).bind(1, line_id).bind(2, stored).exec();
  tx.commit();
}

void set_received_art331_code(Pool& pool, const std::string& invoice_id,
                              const std::string& company_id, const std::string& line_id,
                              const std::optional<std::string>& code) {
  std::optional<std::string> stored;
  if (code && !util::trim(*code).empty()) {
    stored = util::trim(*code);
    if (!util::is_art331_code(*stored))
      throw AppError::validation("Codul art. 331 „" + *stored +
                                 "” nu este în lista categoriilor de taxare inversă.");
  }
  auto conn = pool.acquire();
  auto st = conn->prepare(kDbReceivedLineOfInvoice);
  st.bind(1, line_id).bind(2, invoice_id).bind(3, company_id);
  if (!st.step()) throw AppError::not_found();
  const std::string category = st.text(0);
  const std::string issuer = st.is_null(1) ? std::string() : st.text(1);
  if (category != "AE" || util::foreign_vat_state(issuer, "S"))
    throw AppError::validation(
        "Categoria art. 331 se dă numai liniilor cu taxare inversă (AE) de la un furnizor din "
        "România.");
  conn->prepare(kDbReceivedSetCode).bind(1, line_id).bind(2, stored).exec();
}

bool insert_received_invoice(Connection& conn, const NewReceivedInvoice& in) {
  const bool inserted = conn.prepare(kDbReceivedInsertInvoice)
                            .bind(1, in.id)
                            .bind(2, in.company_id)
                            .bind(3, in.anaf_download_id)
                            .bind(4, in.anaf_index)
                            .bind(5, in.issuer_cui)
                            .bind(6, in.issuer_name)
                            .bind(7, in.total_amount)
                            .bind(8, in.currency)
                            .bind(9, in.issue_date)
                            .bind(10, stored_kept_path(in.xml_path))
                            .bind(11, in.totals.net_amount)
                            .bind(12, in.totals.vat_amount)
                            .bind(13, in.exchange_rate)
                            .bind(14, in.now)
                            .bind(15, in.totals.vat_amount_document)
                            .bind(16, in.series)
                            .bind(17, in.number)
                            .bind(18, in.totals.tax_inclusive_amount)
                            .bind(19, in.totals.prepaid_amount)
                            .bind(20, in.totals.net_amount_ron)
                            .bind(21, in.totals.vat_amount_ron)
                            .bind(22, in.totals.total_amount_ron)
                            .exec() > 0;
  if (inserted) db_received_insert_lines(conn, in.id, in.issuer_cui, in.lines);
  if (inserted && in.source_file) {
    conn.prepare(kSetSourceFile).bind(1, in.id).bind(2, *in.source_file).exec();
  }
  return inserted;
}

std::vector<ReceivedCsvRow> list_received_for_export(Pool& pool, const std::string& company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kExport);
  st.bind(1, company_id);
  std::vector<ReceivedCsvRow> out;
  while (st.step()) {
    ReceivedCsvRow r;
    r.issuer_name = st.text(0);
    r.issuer_cui = st.text(1);
    r.series = st.text(2);
    r.number = st.text(3);
    r.issue_date = st.text(4);
    r.net_amount = st.text(5);
    r.vat_amount = st.text(6);
    r.total_amount = st.text(7);
    r.currency = st.text(8);
    r.status = st.text(9);
    r.id = st.text(10);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace tovanel::db
