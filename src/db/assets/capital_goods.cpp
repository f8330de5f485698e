#include "db/assets/capital_goods.hpp"

#include <cmath>

#include <fmt/format.h>

#include "db/adjustments/provisions.hpp"
#include "db/gl/helper_postings.hpp"
#include "db/gl/posting.hpp"
#include "db/period_locks.hpp"
#include "db/row.hpp"
#include "error/app_error.hpp"
#include "util/amount_text.hpp"
#include "util/dates.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel::db {
namespace {

using util::Decimal;
using util::RoundingMode;

constexpr std::string_view kCapitalGoodsNoDescription = "Descrierea este obligatorie.";
constexpr std::string_view kCapitalGoodsBadKind =
    "Tipul trebuie 'movable' (5 ani) sau 'immovable' (20 ani).";
constexpr std::string_view kCapitalGoodsBadAcquisition =
    "Data achiziției trebuie în format AAAA-LL-ZZ.";
constexpr std::string_view kBadInitialPct = "Procentul inițial de deducere trebuie între 0 și 100.";
constexpr std::string_view kBadBase = "Valoarea de bază este invalidă.";
constexpr std::string_view kBadVat = "TVA dedusă este invalidă.";
constexpr std::string_view kBadPurchaseVat = "TVA totală a achiziției este invalidă.";
constexpr std::string_view kCapitalGoodsNegative = "Valorile nu pot fi negative.";
constexpr std::string_view kCapitalGoodsDeleteLocked =
    "Perioada {} este blocată ({lock}) — bunul de capital nu poate fi șters. "
    "Deblocați perioada pentru a înregistra o corecție.";
constexpr std::string_view kBadNewPct = "Procentul de deducere trebuie între 0 și 100.";
constexpr std::string_view kCapitalGoodsBadYear =
    "Anul ajustării trebuie între 1 și {} (perioada de ajustare).";
constexpr std::string_view kCapitalGoodsBadPeriod = "Perioada trebuie în format AAAA-LL.";
constexpr std::string_view kBadAdjustment =
    "Ajustarea de bun de capital {} are suma „{}”, care nu poate fi citită — corectați-o.";

constexpr const char* kGoodColumns =
    "SELECT id, company_id, asset_id, description, kind, acquisition_date, base_value, "
    "vat_deducted, adjustment_years, initial_deduction_pct, status, disposed_date, notes, "
    "created_at, updated_at, purchase_vat FROM capital_goods ";
constexpr const char* kGoodById = "WHERE id = ?1 AND company_id = ?2";
constexpr const char* kGoodsOfCompany =
    "WHERE company_id = ?1 ORDER BY acquisition_date DESC, created_at DESC, id DESC";
constexpr const char* kInsertGood =
    "INSERT INTO capital_goods (id, company_id, asset_id, description, kind, acquisition_date, "
    "base_value, vat_deducted, adjustment_years, initial_deduction_pct, status, notes, "
    "created_at, updated_at, purchase_vat) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
    "'active', ?11, ?12, ?12, ?13)";
constexpr const char* kCapitalGoodsNoteMonths =
    "SELECT DISTINCT substr(transaction_date, 1, 7) FROM gl_journal WHERE company_id = ?1 AND "
    "source_type = 'CAPGOOD_ADJ' AND source_id IN (SELECT id FROM capital_good_adjustments "
    "WHERE company_id = ?1 AND capital_good_id = ?2) ORDER BY 1";
constexpr const char* kGoodExists =
    "SELECT 1 FROM capital_goods WHERE id = ?1 AND company_id = ?2 LIMIT 1";
constexpr const char* kAdjustmentIds =
    "SELECT id FROM capital_good_adjustments WHERE company_id = ?1 AND capital_good_id = ?2";
constexpr const char* kDeleteGood = "DELETE FROM capital_goods WHERE id = ?1 AND company_id = ?2";
constexpr const char* kAdjustmentColumns =
    "SELECT id, company_id, capital_good_id, year, new_deduction_pct, adjustment_amount, period, "
    "posted, notes, created_at FROM capital_good_adjustments ";
constexpr const char* kAdjustmentOfYear =
    "WHERE company_id = ?1 AND capital_good_id = ?2 AND year = ?3";
constexpr const char* kAdjustmentsOfGood =
    "WHERE capital_good_id = ?1 AND company_id = ?2 ORDER BY year";
constexpr const char* kUpsertAdjustment =
    "INSERT INTO capital_good_adjustments (id, company_id, capital_good_id, year, "
    "new_deduction_pct, adjustment_amount, period, posted, notes, created_at) VALUES (?1, ?2, "
    "?3, ?4, ?5, ?6, ?7, 0, ?8, ?9) ON CONFLICT (company_id, capital_good_id, year) DO UPDATE "
    "SET new_deduction_pct = excluded.new_deduction_pct, adjustment_amount = "
    "excluded.adjustment_amount, period = excluded.period, notes = excluded.notes";
constexpr const char* kSetPosted =
    "UPDATE capital_good_adjustments SET posted = ?3 WHERE id = ?1 AND company_id = ?2";
constexpr const char* kSumAdjustments =
    "SELECT id, adjustment_amount FROM capital_good_adjustments WHERE company_id = ?1 AND "
    "period >= ?2 AND period <= ?3 ORDER BY id";

std::string two_decimals(const Decimal& value) {
  return value.rescale(2, RoundingMode::TowardZero).to_string();
}

std::optional<std::string> capital_goods_trimmed(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return util::trim(*text);
}

CapitalGood read_good(const Statement& st) {
  CapitalGood g;
  g.id = text(st, 0, "id");
  g.company_id = text(st, 1, "company_id");
  g.asset_id = st.optional_text(2);
  g.description = text(st, 3, "description");
  g.kind = text(st, 4, "kind");
  g.acquisition_date = text(st, 5, "acquisition_date");
  g.base_value = text(st, 6, "base_value");
  g.vat_deducted = text(st, 7, "vat_deducted");
  g.adjustment_years = int64(st, 8, "adjustment_years");
  g.initial_deduction_pct = st.real(9);
  g.status = text(st, 10, "status");
  g.disposed_date = st.optional_text(11);
  g.notes = st.optional_text(12);
  g.created_at = int64(st, 13, "created_at");
  g.updated_at = int64(st, 14, "updated_at");
  g.purchase_vat = text(st, 15, "purchase_vat");
  return g;
}

CapitalGoodAdjustment read_adjustment(const Statement& st) {
  CapitalGoodAdjustment a;
  a.id = text(st, 0, "id");
  a.company_id = text(st, 1, "company_id");
  a.capital_good_id = text(st, 2, "capital_good_id");
  a.year = int64(st, 3, "year");
  a.new_deduction_pct = st.real(4);
  a.adjustment_amount = text(st, 5, "adjustment_amount");
  a.period = text(st, 6, "period");
  a.posted = flag(st, 7, "posted");
  a.notes = st.optional_text(8);
  a.created_at = int64(st, 9, "created_at");
  return a;
}

CapitalGood fetch_good(Connection& conn, std::string_view id, std::string_view company_id) {
  auto st = conn.prepare(std::string(kGoodColumns) + kGoodById);
  st.bind(1, id).bind(2, company_id);
  if (!st.step()) throw AppError::not_found();
  return read_good(st);
}

bool valid_percent(double pct) { return std::isfinite(pct) && pct >= 0 && pct <= 100; }

}  // namespace

Decimal percent_decimal(double percent) {
  if (!std::isfinite(percent)) return Decimal();
  return Decimal::parse_with_exponent(fmt::format("{}", percent)).value_or(Decimal());
}

Decimal compute_capital_good_adjustment(const Decimal& purchase_vat, std::int64_t years,
                                        const Decimal& initial_pct, const Decimal& new_pct) {
  if (years <= 0) return Decimal();
  const Decimal difference = new_pct - initial_pct;
  return (purchase_vat / Decimal(years) * difference / Decimal(100))
      .round_dp(2, RoundingMode::HalfAwayFromZero);
}

std::int64_t sum_capital_good_adjustments(Pool& pool, std::string_view company_id,
                                          std::string_view first, std::string_view last) {
  auto conn = pool.acquire();
  auto st = conn->prepare(kSumAdjustments);
  st.bind(1, company_id).bind(2, first).bind(3, last);
  Decimal sum;
  while (st.step()) {
    // The VAT return counts this sum: an amount it cannot read must not pass as 0.
    const std::string text = st.text(1);
    const auto v = Decimal::parse_with_exponent(util::trim(text));
    if (!v) throw AppError::validation(fmt::format(kBadAdjustment, st.text(0), text));
    sum += *v;
  }
  return sum.round_dp(0, RoundingMode::HalfAwayFromZero).to_int64().value_or(0);
}

CapitalGood fetch_capital_good(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  return fetch_good(*conn, id, company_id);
}

CapitalGood create_capital_good(Pool& pool, const CreateCapitalGoodInput& in) {
  const std::string description = util::trim(in.description);
  if (description.empty()) throw AppError::validation(std::string(kCapitalGoodsNoDescription));
  std::int64_t years = 0;
  if (in.kind == "movable")
    years = 5;
  else if (in.kind == "immovable")
    years = 20;
  else
    throw AppError::validation(std::string(kCapitalGoodsBadKind));
  // A real calendar date: year 1 of the adjustment period is read from it.
  if (!util::parse_iso_date(in.acquisition_date))
    throw AppError::validation(std::string(kCapitalGoodsBadAcquisition));
  const double initial = in.initial_deduction_pct.value_or(100);
  if (!valid_percent(initial)) throw AppError::validation(std::string(kBadInitialPct));
  const auto base = util::parse_amount_text(in.base_value);
  if (!base) throw AppError::validation(std::string(kBadBase));
  // The purchase's whole VAT is the base of every adjustment; the VAT deducted is its initial
  // share. Given only the deducted VAT, the whole is worked back from the share.
  const Decimal pct = percent_decimal(initial);
  std::optional<Decimal> purchase, vat;
  if (in.purchase_vat && !util::trim(*in.purchase_vat).empty()) {
    purchase = util::parse_amount_text(*in.purchase_vat);
    if (!purchase) throw AppError::validation(std::string(kBadPurchaseVat));
    vat = (*purchase * pct / Decimal(100)).round_dp(2, RoundingMode::HalfAwayFromZero);
  } else {
    vat = util::parse_amount_text(in.vat_deducted.value_or(""));
    if (!vat) throw AppError::validation(std::string(kBadVat));
    purchase = pct.is_zero() ? *vat : *vat * Decimal(100) / pct;
  }
  if (vat->is_negative() || purchase->is_negative() || base->is_negative())
    throw AppError::validation(std::string(kCapitalGoodsNegative));

  const std::string id = util::uuid_v7();
  const std::string company_id = util::trim(in.company_id);
  auto conn = pool.acquire();
  conn->prepare(kInsertGood)
      .bind(1, id)
      .bind(2, company_id)
      .bind(3, capital_goods_trimmed(in.asset_id))
      .bind(4, description)
      .bind(5, in.kind)
      .bind(6, in.acquisition_date)
      .bind(7, two_decimals(*base))
      .bind(8, two_decimals(*vat))
      .bind(9, years)
      .bind(10, initial)
      .bind(11, capital_goods_trimmed(in.notes))
      .bind(12, util::unix_seconds_now())
      .bind(13, two_decimals(purchase->round_dp(2, RoundingMode::HalfAwayFromZero)))
      .exec();
  return fetch_good(*conn, id, company_id);
}

std::vector<CapitalGood> list_capital_goods(Pool& pool, std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kGoodColumns) + kGoodsOfCompany);
  st.bind(1, company_id);
  std::vector<CapitalGood> out;
  while (st.step()) out.push_back(read_good(st));
  return out;
}

void delete_capital_good(Pool& pool, std::string_view id, std::string_view company_id) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  {
    auto months = conn->prepare(kCapitalGoodsNoteMonths);
    months.bind(1, company_id).bind(2, id);
    refuse_locked_months(*conn, company_id, months, kCapitalGoodsDeleteLocked, Booking::kVat);
  }
  {
    auto st = conn->prepare(kGoodExists);
    st.bind(1, id).bind(2, company_id);
    if (!st.step()) throw AppError::not_found();
  }
  {
    std::vector<std::string> adjustments;
    auto st = conn->prepare(kAdjustmentIds);
    st.bind(1, company_id).bind(2, id);
    while (st.step()) adjustments.push_back(st.text(0));
    delete_gl_notes(*conn, company_id, "CAPGOOD_ADJ", adjustments);
  }
  conn->prepare(kDeleteGood).bind(1, id).bind(2, company_id).exec();
  tx.commit();
}

CapitalGoodAdjustment record_capital_good_adjustment(Pool& pool, const RecordAdjustmentInput& in) {
  auto conn = pool.acquire();
  Transaction tx(*conn);
  const CapitalGood good = fetch_good(*conn, in.capital_good_id, in.company_id);
  if (!valid_percent(in.new_deduction_pct)) throw AppError::validation(std::string(kBadNewPct));
  if (in.year < 1 || in.year > good.adjustment_years)
    throw AppError::validation(
        fmt::format(fmt::runtime(kCapitalGoodsBadYear), good.adjustment_years));
  if (!is_valid_period(in.period)) throw AppError::validation(std::string(kCapitalGoodsBadPeriod));
  const Decimal vat =
      Decimal::parse_with_exponent(util::trim(good.purchase_vat)).value_or(Decimal());
  const Decimal amount = compute_capital_good_adjustment(
      vat, good.adjustment_years, percent_decimal(good.initial_deduction_pct),
      percent_decimal(in.new_deduction_pct));
  conn->prepare(kUpsertAdjustment)
      .bind(1, util::uuid_v7())
      .bind(2, in.company_id)
      .bind(3, in.capital_good_id)
      .bind(4, in.year)
      .bind(5, in.new_deduction_pct)
      .bind(6, two_decimals(amount))
      .bind(7, in.period)
      .bind(8, capital_goods_trimmed(in.notes))
      .bind(9, util::unix_seconds_now())
      .exec();
  std::string row_id;
  {
    auto st = conn->prepare(std::string(kAdjustmentColumns) + kAdjustmentOfYear);
    st.bind(1, in.company_id).bind(2, in.capital_good_id).bind(3, in.year);
    if (!st.step()) throw AppError::database("capital good adjustment not read back");
    row_id = st.text(0);
  }
  // A zero amount posts nothing and takes away the note of an earlier recording of the year.
  const bool positive = amount > Decimal();
  const PairNote note{in.company_id,
                      "DIVERSE",
                      "CAPGOOD_ADJ",
                      row_id,
                      last_day_of_period(in.period),
                      fmt::format("Ajustare TVA bun de capital (an {}/{}): {}", in.year,
                                  good.adjustment_years, good.description),
                      {{positive ? "4426" : "635", positive ? "635" : "4426", amount.abs()}}};
  const auto posted = post_gl_note_from_pairs(*conn, note);
  conn->prepare(kSetPosted).bind(1, row_id).bind(2, in.company_id).bind(3, posted.posted).exec();
  auto st = conn->prepare(std::string(kAdjustmentColumns) + kAdjustmentOfYear);
  st.bind(1, in.company_id).bind(2, in.capital_good_id).bind(3, in.year);
  if (!st.step()) throw AppError::database("capital good adjustment not read back");
  CapitalGoodAdjustment out = read_adjustment(st);
  tx.commit();
  return out;
}

std::vector<CapitalGoodAdjustment> list_capital_good_adjustments(Pool& pool,
                                                                 std::string_view capital_good_id,
                                                                 std::string_view company_id) {
  auto conn = pool.acquire();
  auto st = conn->prepare(std::string(kAdjustmentColumns) + kAdjustmentsOfGood);
  st.bind(1, capital_good_id).bind(2, company_id);
  std::vector<CapitalGoodAdjustment> out;
  while (st.step()) out.push_back(read_adjustment(st));
  return out;
}

}  // namespace tovanel::db
