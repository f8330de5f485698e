#include "db/production/dezmembrari.hpp"

#include <fmt/format.h>

#include "db/gl/amounts.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/production/manufacturing/orders.hpp"
#include "db/row.hpp"
#include "db/stock/gestiune.hpp"
#include "db/stock/stock_document.hpp"
#include "db/stock/stock_valuation.hpp"
#include "error/app_error.hpp"
#include "util/dates.hpp"
#include "util/decimal.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;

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
constexpr const char* kMarkPosted =
    "UPDATE dezmembrari SET status='POSTED', dismantled_carrying_cost=?3, updated_at=?4 "
    "WHERE id=?1 AND company_id=?2 AND status='DRAFT'";

Dezmembrare dezmembrari_read_doc(const Statement& st) {
  Dezmembrare d;
  d.id = text(st, 0, "id");
  d.company_id = text(st, 1, "company_id");
  d.gestiune_id = text(st, 2, "gestiune_id");
  d.dismantled_product_id = text(st, 3, "dismantled_product_id");
  d.dismantled_qty = text(st, 4, "dismantled_qty");
  d.dismantled_carrying_cost = text(st, 5, "dismantled_carrying_cost");
  d.dezmembrare_date = text(st, 6, "dezmembrare_date");
  d.status = text(st, 7, "status");
  d.notes = st.optional_text(8);
  d.created_at = int64(st, 9, "created_at");
  d.updated_at = int64(st, 10, "updated_at");
  return d;
}

DezmembrareLine dezmembrari_read_line(const Statement& st) {
  return {text(st, 0, "id"),
          text(st, 1, "dezmembrare_id"),
          int64(st, 2, "position"),
          text(st, 3, "product_id"),
          text(st, 4, "qty"),
          text(st, 5, "unit_fair_value"),
          text(st, 6, "total_fair_value")};
}

std::string stock_account(Connection& conn, std::string_view company_id,
                          std::string_view product_id) {
  const auto product = stock_product(conn, company_id, product_id);
  return product ? product->stock_account : "371";
}

}  // namespace

Dezmembrare fetch_dezmembrare(Connection& conn, std::string_view company_id, std::string_view id) {
  return fetch(conn, kDezmembrariColumns, id, company_id, dezmembrari_read_doc);
}

std::vector<DezmembrareLine> fetch_dezmembrare_lines(Connection& conn, std::string_view id) {
  return rows(conn, kDezmembrariLines, id, dezmembrari_read_line);
}

DezmembrareDetail create_dezmembrare(Pool& pool, const CreateDezmembrareInput& input) {
  const Decimal qty = typed(input.dismantled_qty, kDezmembrariBadQty);
  if (qty <= Decimal()) throw AppError::validation(std::string(kDezmembrariQtyNotPositive));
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
    const Decimal line_qty = typed(l.qty, fmt::format(fmt::runtime(kDezmembrariBadLineQty), n));
    if (line_qty <= Decimal())
      throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariLineNotPositive), n));
    const Decimal unit = typed(l.unit_fair_value, fmt::format(fmt::runtime(kBadFair), n));
    checked.push_back({line_qty, unit});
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
  if (on_hand < qty)
    throw AppError::validation(
        fmt::format(fmt::runtime(kShortCreate), qty_text(on_hand), qty_text(qty)));
  // The stock card orders rows by date, so the day must be real too.
  open_month(*conn, company, input.dezmembrare_date, kDezmembrariBadDate, kLockedCreate);

  const std::string id = util::uuid_v7();
  const std::int64_t now = util::unix_seconds_now();
  conn->prepare(kDezmembrariInsertDoc)
      .bind(1, id)
      .bind(2, company)
      .bind(3, gestiune)
      .bind(4, input.dismantled_product_id)
      .bind(5, qty_text(qty))
      .bind(6, input.dezmembrare_date)
      .bind(7, input.notes)
      .bind(8, now)
      .bind(9, now)
      .exec();
  DezmembrareDetail out;
  for (std::size_t i = 0; i < input.lines.size(); ++i) {
    const Decimal total = round2(checked[i].qty * checked[i].unit);
    DezmembrareLine line{util::uuid_v7(),
                         id,
                         static_cast<std::int64_t>(i + 1),
                         input.lines[i].product_id,
                         qty_text(checked[i].qty),
                         money_text(checked[i].unit),
                         money_text(total)};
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
  return rows(*conn,
              std::string(kDezmembrariColumns) +
                  "WHERE company_id=?1 ORDER BY dezmembrare_date DESC, created_at DESC",
              company_id, dezmembrari_read_doc);
}

Dezmembrare post_dezmembrare(Pool& pool, std::string_view company_id, std::string_view id) {
  auto conn = pool.acquire();
  // The write lock comes first: a second posting waits, then finds the document POSTED.
  Transaction tx(*conn);
  const Dezmembrare doc = fetch_dezmembrare(*conn, company_id, id);
  if (doc.status != "DRAFT")
    throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariNotDraft), doc.status));
  open_month(*conn, company_id, doc.dezmembrare_date, kDezmembrariBadDate, kDezmembrariLockedPost);
  const auto lines = fetch_dezmembrare_lines(*conn, doc.id);
  if (lines.empty()) throw AppError::validation(std::string(kNoLinesPost));
  const Decimal needed = stored(doc.dismantled_qty);
  const Decimal on_hand =
      fetch_warehouse_run_qty(*conn, company_id, doc.dismantled_product_id, doc.gestiune_id);
  if (on_hand < needed)
    throw AppError::validation(
        fmt::format(fmt::runtime(kShortPost), qty_text(on_hand), qty_text(needed)));

  const std::string company(company_id);
  record_movement(*conn,
                  {company, doc.dismantled_product_id, doc.dezmembrare_date, qty_text(needed),
                   std::nullopt, "DEZMEMBRARE", doc.id, doc.gestiune_id},
                  Dir::Out);
  // Each component enters at its line's fair value, so its row and the note agree.
  Decimal total_fair;
  std::vector<GlNoteLine> note;
  for (const auto& l : lines) {
    const Decimal fair = stored(l.total_fair_value);
    record_movement(*conn,
                    {company, l.product_id, doc.dezmembrare_date, qty_text(stored(l.qty)),
                     money_text(stored(l.unit_fair_value)), "DEZMEMBRARE", doc.id, doc.gestiune_id},
                    Dir::In, {fair, std::nullopt});
    note.push_back(
        {stock_expense_account(stock_account(*conn, company_id, l.product_id)), fair, Decimal()});
    total_fair += fair;
  }
  total_fair = round2(total_fair);
  Decimal carrying;
  {
    auto st = conn->prepare(kOutValue);
    st.bind(1, company_id).bind(2, doc.id);
    if (st.step()) carrying = round2(stored(st.text(0)));
  }
  if (total_fair.is_zero()) {
    delete_gl_note(*conn, company_id, "DEZMEMBRARE", doc.id);
  } else {
    note.push_back({"7588", Decimal(), total_fair});
    post_gl_note(
        *conn,
        {company, "STOCURI", "STOCK_DISMANTLING", "DEZMEMBRARE", doc.id, doc.dezmembrare_date,
         "Dezmembrare stoc " + short_reference(doc.id), std::nullopt, std::nullopt},
        note);
  }
  if (conn->prepare(kMarkPosted)
          .bind(1, doc.id)
          .bind(2, company_id)
          .bind(3, money_text(carrying))
          .bind(4, util::unix_seconds_now())
          .exec() != 1)
    throw AppError::validation(fmt::format(fmt::runtime(kDezmembrariNotDraft), "POSTED"));
  Dezmembrare out = fetch_dezmembrare(*conn, company_id, id);
  tx.commit();
  return out;
}

}  // namespace tovanel::db
