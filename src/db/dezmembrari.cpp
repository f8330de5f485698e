#include "db/dezmembrari.hpp"

#include <ctime>

#include <fmt/format.h>

#include "db/gestiune.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/productie/orders.hpp"
#include "db/row.hpp"
#include "db/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kDezmembrariBadQty = "Cantitate invalidă pentru produsul dezasamblat.";
constexpr std::string_view kDezmembrariQtyNotPositive =
    "Cantitatea dezasamblată trebuie să fie > 0.";
constexpr std::string_view kDezmembrariNoLines =
    "Dezmembrarea trebuie să conțină cel puțin o componentă recuperată.";
constexpr std::string_view kNegativeFair = "Valoarea justă a componentei {} nu poate fi negativă.";
constexpr std::string_view kDezmembrariBadLineQty = "Cantitate invalidă la linia {}.";
constexpr std::string_view kBadFair = "Valoare justă invalidă la linia {}.";
constexpr std::string_view kDezmembrariLineNotPositive =
    "Cantitatea componentei {} trebuie să fie > 0.";
constexpr std::string_view kShortCreate = "Stoc insuficient: disponibil {}, necesar {}.";
constexpr std::string_view kDezmembrariBadDate =
    "Data dezmembrării este invalidă (aștept formatul AAAA-LL-ZZ).";
constexpr std::string_view kLockedCreate =
    "Perioada {} este blocată. Nu se pot crea dezmembrări în această perioadă.";
constexpr std::string_view kDezmembrariNotDraft =
    "Dezmembrarea este deja '{}'. Doar bonurile DRAFT pot fi postate.";
constexpr std::string_view kDezmembrariLockedPost =
    "Perioada {} este blocată. Nu se poate posta dezmembrarea.";
constexpr std::string_view kNoLinesPost =
    "Dezmembrarea nu are linii de componente. Nu se poate posta.";
constexpr std::string_view kShortPost = "Stoc insuficient la postare: disponibil {}, necesar {}.";

constexpr const char* kDezmembrariColumns =
    "SELECT id, company_id, gestiune_id, dismantled_product_id, dismantled_qty, "
    "dismantled_carrying_cost, dezmembrare_date, status, notes, created_at, updated_at "
    "FROM dezmembrari ";
constexpr const char* kDezmembrariLines =
    "SELECT id, dezmembrare_id, position, product_id, qty, unit_fair_value, total_fair_value "
    "FROM dezmembrare_lines WHERE dezmembrare_id=?1 ORDER BY position";
constexpr const char* kDezmembrariInsertDoc =
    "INSERT INTO dezmembrari (id, company_id, gestiune_id, dismantled_product_id, dismantled_qty, "
    "dismantled_carrying_cost, dezmembrare_date, status, notes, created_at, updated_at) "
    "VALUES (?1,?2,?3,?4,?5,'0.00',?6,'DRAFT',?7,?8,?9)";
constexpr const char* kDezmembrariInsertLine =
    "INSERT INTO dezmembrare_lines (id, dezmembrare_id, position, product_id, qty, "
    "unit_fair_value, total_fair_value) VALUES (?1,?2,?3,?4,?5,?6,?7)";
constexpr const char* kOutValue =
    "SELECT value FROM stock_ledger WHERE company_id=?1 AND doc_ref=?2 AND direction='OUT' "
    "AND doc_type='DEZMEMBRARE' ORDER BY created_at DESC, rowid DESC LIMIT 1";
constexpr const char* kStockAccount =
    "SELECT COALESCE(stock_account,'371') FROM products WHERE id=?1 AND company_id=?2";
constexpr const char* kMarkPosted =
    "UPDATE dezmembrari SET status='POSTED', dismantled_carrying_cost=?3, updated_at=?4 "
    "WHERE id=?1 AND company_id=?2 AND status='DRAFT'";

std::string dezmembrari_qty6(const Decimal& d) {
  return d.to_string_fixed(6, RoundingMode::TowardZero);
}
std::string dezmembrari_money(const Decimal& d) {
  return d.to_string_fixed(2, RoundingMode::TowardZero);
}
Decimal dezmembrari_round2(const Decimal& v) {
  return v.round_dp(2, RoundingMode::HalfAwayFromZero);
}
Decimal loose(std::string_view text) {
  return Decimal::parse_with_exponent(util::trim(text)).value_or(Decimal());
}
std::int64_t dezmembrari_now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

Dezmembrare dezmembrari_read_doc(const Statement& st) {
  Dezmembrare d;
  d.id = row::text(st, 0, "id");
  d.company_id = row::text(st, 1, "company_id");
  d.gestiune_id = row::text(st, 2, "gestiune_id");
  d.dismantled_product_id = row::text(st, 3, "dismantled_product_id");
  d.dismantled_qty = row::text(st, 4, "dismantled_qty");
  d.dismantled_carrying_cost = row::text(st, 5, "dismantled_carrying_cost");
  d.dezmembrare_date = row::text(st, 6, "dezmembrare_date");
  d.status = row::text(st, 7, "status");
  d.notes = st.optional_text(8);
  d.created_at = row::int64(st, 9, "created_at");
  d.updated_at = row::int64(st, 10, "updated_at");
  return d;
}

// The stock card orders rows by date, so the day must be real too.
std::string dezmembrari_require_month(std::string_view date) {
  if (!util::parse_iso_date(date)) throw AppError::validation(std::string(kDezmembrariBadDate));
  return std::string(date.substr(0, 7));
}

std::string stock_account(Connection& conn, std::string_view company_id,
                          std::string_view product_id) {
  auto st = conn.cached(kStockAccount);
  st.bind(1, product_id).bind(2, company_id);
  if (!st.step()) return "371";
  const std::string account = util::trim(st.text(0));
  return account.empty() ? "371" : account;
}

}  // namespace

Dezmembrare fetch_dezmembrare(Connection& conn, std::string_view company_id, std::string_view id) {
  auto st = conn.prepare(std::string(kDezmembrariColumns) + "WHERE id=?1 AND company_id=?2");
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return dezmembrari_read_doc(st);
}

std::vector<DezmembrareLine> fetch_dezmembrare_lines(Connection& conn, std::string_view id) {
  auto st = conn.prepare(kDezmembrariLines);
  st.bind(1, id);
  std::vector<DezmembrareLine> out;
  while (st.step()) {
    out.push_back({row::text(st, 0, "id"), row::text(st, 1, "dezmembrare_id"),
                   row::int64(st, 2, "position"), row::text(st, 3, "product_id"),
                   row::text(st, 4, "qty"), row::text(st, 5, "unit_fair_value"),
                   row::text(st, 6, "total_fair_value")});
  }
  return out;
}

DezmembrareDetail create_dezmembrare(Pool& pool, const CreateDezmembrareInput& input) {
  const auto qty = Decimal::from_double(input.dismantled_qty);
  if (!qty) throw AppError::validation(std::string(kDezmembrariBadQty));
  if (*qty <= Decimal()) throw AppError::validation(std::string(kDezmembrariQtyNotPositive));
  if (input.lines.empty()) throw AppError::validation(std::string(kDezmembrariNoLines));
  struct Checked {
    Decimal qty;
    Decimal unit;
  };
  std::vector<Checked> checked;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const auto& l = input.lines[i];
    const std::size_t n = i + 1;
    if (l.unit_fair_value < 0)
      throw AppError::validation(fmt::format(fmt::runtime(kNegativeFair), n));
    const auto line_qty = Decimal::from_double(l.qty);
    if (!line_qty) throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariBadLineQty), n));
    if (*line_qty <= Decimal())
      throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariLineNotPositive), n));
    const auto unit = Decimal::from_double(l.unit_fair_value);
    if (!unit) throw AppError::validation(fmt::format(fmt::runtime(kBadFair), n));
    checked.push_back({*line_qty, *unit});
  }

  auto conn = pool.acquire();
  Transaction tx(*conn);
  const std::string& company = input.company_id;
  check_product_exists(*conn, company, input.dismantled_product_id);
  for (const auto& l : input.lines) check_product_exists(*conn, company, l.product_id);
  std::string gestiune;
  if (input.gestiune_id && !input.gestiune_id->empty()) {
    gestiune = *input.gestiune_id;
    if (!check_gestiune_exists(*conn, company, gestiune)) throw AppError::not_found();
  } else {
    gestiune = ensure_default_gestiune(*conn, company);
  }
  const Decimal on_hand =
      fetch_warehouse_run_qty(*conn, company, input.dismantled_product_id, gestiune);
  if (on_hand < *qty)
    throw AppError::validation(
        fmt::format(fmt::runtime(kShortCreate), dezmembrari_qty6(on_hand), dezmembrari_qty6(*qty)));
  const std::string month = dezmembrari_require_month(input.dezmembrare_date);
  if (check_period_lock(*conn, company, month))
    throw AppError::validation(fmt::format(fmt::runtime(kLockedCreate), month));

  const std::string id = util::uuid_v7();
  const std::int64_t now = dezmembrari_now_seconds();
  conn->prepare(kDezmembrariInsertDoc)
      .bind(1, id)
      .bind(2, company)
      .bind(3, gestiune)
      .bind(4, input.dismantled_product_id)
      .bind(5, dezmembrari_qty6(*qty))
      .bind(6, input.dezmembrare_date)
      .bind(7, input.notes)
      .bind(8, now)
      .bind(9, now)
      .exec();
  DezmembrareDetail out;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const Decimal total = dezmembrari_round2(checked[i].qty * checked[i].unit);
    DezmembrareLine line{util::uuid_v7(),
                         id,
                         static_cast<std::int64_t>(i + 1),
                         input.lines[i].product_id,
                         dezmembrari_qty6(checked[i].qty),
                         dezmembrari_money(checked[i].unit),
                         dezmembrari_money(total)};
    conn->cached(kDezmembrariInsertLine)
        .bind(1, line.id)
        .bind(2, line.dezmembrare_id)
        .bind(3, line.position)
        .bind(4, line.product_id)
        .bind(5, line.qty)
        .bind(6, line.unit_fair_value)
        .bind(7, line.total_fair_value)
        .exec();
    out.lines.push_back(std::move(line));
  }
  out.dezmembrare = fetch_dezmembrare(*conn, company, id);
  tx.commit();
  return out;
}

DezmembrareDetail get_dezmembrare(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  DezmembrareDetail d;
  d.dezmembrare = fetch_dezmembrare(*conn, company_id, id);
  d.lines = fetch_dezmembrare_lines(*conn, id);
  return d;
}

std::vector<Dezmembrare> list_dezmembrari(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kDezmembrariColumns) +
                          "WHERE company_id=?1 ORDER BY dezmembrare_date DESC, created_at DESC");
  st.bind(1, company_id);
  std::vector<Dezmembrare> out;
  while (st.step()) out.push_back(dezmembrari_read_doc(st));
  return out;
}

Dezmembrare post_dezmembrare(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  // The write lock comes first: a second posting waits, then finds the document POSTED.
  Transaction tx(*conn);
  const Dezmembrare doc = fetch_dezmembrare(*conn, company_id, id);
  if (doc.status != "DRAFT")
    throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariNotDraft), doc.status));
  const std::string month = dezmembrari_require_month(doc.dezmembrare_date);
  if (check_period_lock(*conn, company_id, month))
    throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariLockedPost), month));
  const auto lines = fetch_dezmembrare_lines(*conn, doc.id);
  if (lines.empty()) throw AppError::validation(std::string(kNoLinesPost));
  const Decimal needed = loose(doc.dismantled_qty);
  const Decimal on_hand =
      fetch_warehouse_run_qty(*conn, company_id, doc.dismantled_product_id, doc.gestiune_id);
  if (on_hand < needed)
    throw AppError::validation(
        fmt::format(fmt::runtime(kShortPost), dezmembrari_qty6(on_hand), dezmembrari_qty6(needed)));

  const std::string company(company_id);
  record_movement(*conn,
                  {company, doc.dismantled_product_id, doc.dezmembrare_date,
                   dezmembrari_qty6(needed), std::nullopt, "DEZMEMBRARE", doc.id, doc.gestiune_id},
                  Dir::Out);
  // Each component enters at its line's fair value, so its row and the note agree.
  Decimal total_fair;
  std::vector<GlNoteLine> note;
  for (const auto& l : lines) {
    const Decimal fair = loose(l.total_fair_value);
    record_movement(
        *conn,
        {company, l.product_id, doc.dezmembrare_date, dezmembrari_qty6(loose(l.qty)),
         dezmembrari_money(loose(l.unit_fair_value)), "DEZMEMBRARE", doc.id, doc.gestiune_id},
        Dir::In, {fair, std::nullopt});
    note.push_back(
        {stock_expense_account(stock_account(*conn, company_id, l.product_id)), fair, Decimal()});
    total_fair += fair;
  }
  total_fair = dezmembrari_round2(total_fair);
  Decimal carrying;
  {
    auto st = conn->prepare(kOutValue);
    st.bind(1, company_id).bind(2, doc.id);
    if (st.step()) carrying = dezmembrari_round2(loose(st.text(0)));
  }
  if (total_fair.is_zero()) {
    delete_gl_note(*conn, company_id, "DEZMEMBRARE", doc.id);
  } else {
    note.push_back({"7588", Decimal(), total_fair});
    post_gl_note(
        *conn,
        {company, "STOCURI", "STOCK_DISMANTLING", "DEZMEMBRARE", doc.id, doc.dezmembrare_date,
         fmt::format("Dezmembrare stoc {}", doc.id), std::nullopt, std::nullopt},
        note);
  }
  if (conn->prepare(kMarkPosted)
          .bind(1, doc.id)
          .bind(2, company_id)
          .bind(3, dezmembrari_money(carrying))
          .bind(4, dezmembrari_now_seconds())
          .exec() != 1)
    throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariNotDraft), "POSTED"));
  Dezmembrare out = fetch_dezmembrare(*conn, company_id, id);
  tx.commit();
  return out;
}

}  // namespace tovanel::db
