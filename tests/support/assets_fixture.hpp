#pragma once
// Two companies, a contabil logged in, and readers of the ledger and the register.

#include <string>

#include "db/gl/posting.hpp"
#include "support/command_fixture.hpp"
#include "util/decimal.hpp"

namespace tovanel::testing {

class AssetsFixture : public CommandFixture {
 protected:
  AssetsFixture() {
    login_as("u7", "maria", "contabil");
    db.exec(
        "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
        "('c1', '14399840', 'Alfa SRL', 'Str. A 1', 'Cluj-Napoca', 'CJ'), "
        "('c2', '18547290', 'Beta SRL', 'Str. B 2', 'București', 'B')");
  }

  util::Json asset(const char* code, const char* account, const char* cost, int life,
                   const char* method, const char* start_up) {
    return {{"assetCode", code},       {"accountId", account},
            {"description", code},     {"dateOfAcquisition", start_up},
            {"startUpDate", start_up}, {"acquisitionCost", cost},
            {"lifeMonths", life},      {"depreciationMethod", method}};
  }

  std::string create(util::Json input, const char* company = "c1") {
    return call("create_fixed_asset", {{"companyId", company}, {"input", std::move(input)}})
        .at("id")
        .get<std::string>();
  }

  util::Json run(const std::string& from, const std::string& to) {
    return call("run_depreciation", {{"companyId", "c1"}, {"periodFrom", from}, {"periodTo", to}});
  }

  // Runs `count` whole months from year-month on.
  void run_months(int year, int month, int count) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    for (int i = 0; i < count; ++i) {
      const int y = year + (month - 1 + i) / 12;
      const int m = (month - 1 + i) % 12 + 1;
      const int last = m == 2 && y % 4 == 0 ? 29 : days[m - 1];
      run(fmt::format("{:04}-{:02}-01", y, m), fmt::format("{:04}-{:02}-{:02}", y, m, last));
    }
  }

  void lock(const char* period) {
    db.exec(
        fmt::format("INSERT INTO period_locks (id, company_id, period, locked_at, source) "
                    "VALUES ('l-{0}', 'c1', '{0}', 0, 'manual')",
                    period));
  }

  // Debits minus credits of an account over every note of the company, summed exactly.
  util::Decimal balance(const char* account) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT e.debit, e.credit FROM gl_entry e JOIN gl_journal j ON j.id = e.journal_pk "
        "WHERE j.company_id = 'c1' AND e.account_code = ?1 ORDER BY e.id");
    st.bind(1, account);
    util::Decimal sum;
    while (st.step()) sum += *util::Decimal::parse(st.text(0)) - *util::Decimal::parse(st.text(1));
    return sum;
  }

  // The notes of a source type, one per line: "source|date|n:account:debit:credit;...".
  std::string notes(const char* source_type) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(
        "SELECT j.source_id, j.transaction_date, e.record_id, e.account_code, e.debit, e.credit "
        "FROM gl_journal j JOIN gl_entry e ON e.journal_pk = j.id WHERE j.company_id = 'c1' "
        "AND j.source_type = ?1 ORDER BY j.source_id, e.record_id");
    st.bind(1, source_type);
    std::string out;
    std::string last;
    while (st.step()) {
      const std::string head = st.text(0) + "|" + st.text(1);
      if (head != last) {
        out += (out.empty() ? "" : "\n") + head + "|";
        last = head;
      }
      out += st.text(2) + ":" + st.text(3) + ":" + st.text(4) + ":" + st.text(5) + ";";
    }
    return out;
  }

  std::int64_t count(const std::string& sql) {
    auto conn = db.pool->acquire();
    auto st = conn->prepare(sql);
    st.step();
    return st.int64(0);
  }

  // The purchase of an asset, so its account has a balance to take out again.
  void post_purchase(const char* account, const char* cost) {
    const auto value = *util::Decimal::parse(cost);
    db::post_gl_note(*db.pool,
                     {"c1", "NC", "MANUAL", "MANUAL", std::string("buy-") + account, "2024-12-01",
                      "Achiziție", std::nullopt, std::nullopt},
                     {{account, value, 0}, {"404", 0, value}});
  }
};

}  // namespace tovanel::testing
