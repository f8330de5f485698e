// The expiry notices, the audit archiving and the archive check.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "background/audit.hpp"
#include "background/expiry.hpp"
#include "core/clock.hpp"
#include "support/invoice_backend.hpp"

namespace tovanel::background {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

class Upkeep : public testing::InvoiceBackend {
 protected:
  Upkeep() {
    backend.app().set_time(time);
    backend.app().set_notifier(notifier);
  }
  std::int64_t now() { return duration_cast<seconds>(time->now().time_since_epoch()).count(); }
  std::vector<std::string> shown() {
    std::vector<std::string> out;
    for (auto& n : notifier->shown()) out.push_back(n.title + " | " + n.body);
    return out;
  }

  // 10:00 in Bucharest on 2 March 2026.
  std::shared_ptr<VirtualTimekeeper> time =
      std::make_shared<VirtualTimekeeper>(sys_days(2026y / 3 / 2) + 8h);
  std::shared_ptr<RecordingOsNotifier> notifier = std::make_shared<RecordingOsNotifier>();
};

TEST(CertificateNotice, AnnouncedDaysAndKinds) {
  constexpr std::int64_t h = 3600, d = 86'400;
  struct Case {
    std::int64_t left;
    const char* kind;  // nullptr: not announced
  };
  const Case cases[] = {
      {14 * d + 3 * h, "cert_expiring"},
      {7 * d + 23 * h, "cert_expired"},
      {10 * d, nullptr},
      {-5 * h, "cert_expired"},
      {-25 * h, nullptr},
      {-86'399, "cert_expired"},
      {-86'400, nullptr},
      {5 * h, "cert_expired"},
      {8 * d, "cert_expiring"},
      {29 * d, "cert_expiring"},
      {3 * d, nullptr},
      {16 * d, nullptr},
  };
  for (auto c : cases) {
    const char* kind = certificate_notice_kind(c.left);
    if (c.kind == nullptr)
      EXPECT_EQ(kind, nullptr) << c.left;
    else
      EXPECT_STREQ(kind, c.kind) << c.left;
  }
}

TEST_F(Upkeep, CertificatesOfActiveRecordsAreShownWithTheCompanyName) {
  const auto t = now();
  db.exec(
      "INSERT INTO certificates (id, company_id, keychain_ref, issued_at, expires_at, "
      "refreshable_until, is_active) VALUES "
      "('c1', 'co-a', 'k1', 0, " +
      std::to_string(t + 14 * 86'400 + 3 * 3600) +
      ", 0, 1), "
      "('c2', 'co-b', 'k2', 0, " +
      std::to_string(t + 2 * 86'400) +
      ", 0, 0), "
      "('c3', 'co-b', 'k3', 0, " +
      std::to_string(t + 30 * 86'400) +
      ", 0, 1), "
      "('c4', 'co-b', 'k4', 0, " +
      std::to_string(t - 5 * 3600) + ", 0, 1)");
  run_certificate_expiry_check(backend.app());
  EXPECT_EQ(shown(), (std::vector<std::string>{
                         "⏰ Certificat SPV expiră | Certificatul pentru Beta SRL expiră în 0 "
                         "zile. Reautorizați din Setări.",
                         "⏰ Certificat SPV expiră | Certificatul pentru Alfa SRL expiră în 14 "
                         "zile. Reautorizați din Setări."}));
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 0);
}

TEST_F(Upkeep, ContractNoticesOncePerContractWithinItsPeriod) {
  // Today is 2026-03-02.
  db.exec(
      "INSERT INTO contracts (id, company_id, number, title, start_date, end_date, status, "
      "renewal_notice_days, created_at, updated_at) VALUES "
      "('k30', 'co-a', 'C-30', 'Mentenanță', '2025-01-01', '2026-04-01', 'active', 30, 0, 0), "
      "('k31', 'co-a', 'C-31', 'Curățenie', '2025-01-01', '2026-04-02', 'active', 30, 0, 0), "
      "('k0', 'co-b', NULL, 'Chirie', '2025-01-01', '2026-03-02', 'active', 30, 0, 0), "
      "('kpast', 'co-a', 'C-P', 'Vechi', '2025-01-01', '2026-03-01', 'active', 30, 0, 0), "
      "('kterm', 'co-a', 'C-T', 'Închis', '2025-01-01', '2026-03-10', 'terminated', 30, 0, 0), "
      "('kbad', 'co-a', 'C-B', 'Greșit', '2025-01-01', '2026-3-10', 'active', 30, 0, 0)");
  run_contract_expiry_check(backend.app());
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications WHERE notification_type = 'contract_expiry'"),
            2);
  EXPECT_EQ(text("SELECT title || ' | ' || body FROM notifications WHERE data = 'k30'"),
            "Contract C-30 expiră în 30 zile | Contractul „Mentenanță” expiră pe 2026-04-01 (în 30 "
            "zile). Verificați dacă este necesară reînnoirea.");
  EXPECT_EQ(text("SELECT title FROM notifications WHERE data = 'k0'"),
            "Contract Chirie expiră în 0 zile");

  // The next day C-31 enters its period; C-30's notice, unread and then read, is not
  // repeated; once deleted, a new one comes.
  time->advance(24h);
  run_contract_expiry_check(backend.app());
  EXPECT_EQ(text("SELECT group_concat(data) FROM (SELECT data FROM notifications ORDER BY data)"),
            "k0,k30,k31");
  db.exec("UPDATE notifications SET is_read = 1");
  run_contract_expiry_check(backend.app());
  EXPECT_EQ(count("SELECT COUNT(*) FROM notifications"), 3);
  db.exec("DELETE FROM notifications WHERE data = 'k30'");
  run_contract_expiry_check(backend.app());
  EXPECT_EQ(text("SELECT title FROM notifications WHERE data = 'k30'"),
            "Contract C-30 expiră în 29 zile");
}

TEST_F(Upkeep, AuditEntriesOlderThanTwoYearsMoveToTheArchiveWithTheirAttribution) {
  const std::int64_t cutoff = now() - kAuditRetentionSeconds;
  db.exec(
      "INSERT INTO audit_log (id, action, entity_type, entity_id, metadata, created_at, "
      "company_id, user_id, user_label) VALUES "
      "('at-cutoff', 'a', 'invoice', 'i1', NULL, " +
      std::to_string(cutoff) +
      ", 'co-a', 'u1', 'Ana'), "
      "('older', 'b', 'invoice', 'i2', '{\"x\":1}', " +
      std::to_string(cutoff - 1) +
      ", 'co-a', 'u1', 'Ana'), "
      "('again', 'c', 'invoice', 'i3', NULL, " +
      std::to_string(cutoff - 5) + ", NULL, NULL, NULL)");
  db.exec(
      "INSERT INTO audit_archive (id, action, entity_type, entity_id, created_at, archived_at) "
      "VALUES ('again', 'kept', 'invoice', 'i3', 1, 7)");

  run_audit_cleanup(backend.app());
  EXPECT_EQ(text("SELECT group_concat(id) FROM audit_log"), "at-cutoff");
  EXPECT_EQ(text("SELECT action || ' ' || metadata || ' ' || company_id || ' ' || user_id || ' ' "
                 "|| user_label FROM audit_archive WHERE id = 'older'"),
            "b {\"x\":1} co-a u1 Ana");
  EXPECT_EQ(text("SELECT action || ' ' || archived_at FROM audit_archive WHERE id = 'again'"),
            "kept 7");

  // One second later the entry at the cut-off is old enough.
  time->advance(1s);
  EXPECT_EQ(archive_audit_entries(*db.pool, now() - kAuditRetentionSeconds), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log"), 0);
}

TEST_F(Upkeep, AFailedCopyDeletesNothing) {
  db.exec(
      "INSERT INTO audit_log (id, action, entity_type, entity_id, created_at) "
      "VALUES ('old', 'a', 'x', 'y', 1)");
  db.exec(
      "CREATE TRIGGER refuse_archive BEFORE INSERT ON audit_archive "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  run_audit_cleanup(backend.app());
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_log WHERE id = 'old'"), 1);
}

TEST_F(Upkeep, ArchiveCheckCountsMissingXmlFiles) {
  run_archive_check(backend.app());
  EXPECT_TRUE(shown().empty());

  const auto dir = db.dir.path();
  std::ofstream(dir / "present.xml") << "<Invoice/>";
  auto a = create_simple()["id"].get<std::string>();
  auto b = create_simple()["id"].get<std::string>();
  auto c = create_simple()["id"].get<std::string>();
  auto d = create_simple()["id"].get<std::string>();
  auto set_path = [&](const std::string& id, const std::string& path) {
    db.exec("UPDATE invoices SET xml_path = '" + path + "' WHERE id = '" + id + "'");
  };
  set_path(a, (dir / "present.xml").string());
  set_path(b, dir.string());  // a folder counts as present
  set_path(c, (dir / "gone.xml").string());
  set_path(d, "");
  run_archive_check(backend.app());
  EXPECT_EQ(shown(),
            (std::vector<std::string>{"Verificare arhivă | 2 fișiere XML lipsesc din arhivă."}));
}

}  // namespace
}  // namespace tovanel::background
