#include <gtest/gtest.h>

#include "commands/companies/auth.hpp"
#include "support/command_fixture.hpp"

namespace tovanel {
namespace {

using util::Json;

constexpr const char* kWrong =
    "Validation: Date invalide: Nume de utilizator sau parolă incorectă.";
constexpr const char* kDisabled =
    "Validation: Date invalide: Contul este dezactivat. Contactați administratorul.";
constexpr const char* kLastAdmin =
    "Validation: Date invalide: Nu puteți dezactiva/retrograda ultimul administrator activ.";

std::string locked(int minutes) {
  return "Validation: Date invalide: Contul este blocat temporar. Încercați din nou în " +
         std::to_string(minutes) + " minut(e).";
}

class AuthCommands : public testing::CommandFixture {
 protected:
  // The first administrator, then one more user made by them; answers the new id.
  std::string setup_with_user(const std::string& name, const std::string& role) {
    call("auth_setup_admin", {{"username", "root"}, {"password", "root-pass-1"}});
    const Json u =
        call("create_user",
             {{"input", {{"username", name}, {"password", "good-pass-1"}, {"role", role}}}});
    return u["id"].get<std::string>();
  }
  Json login(const std::string& name, const std::string& password) {
    return call("auth_login", {{"username", name}, {"password", password}});
  }
  std::string failed_login(const std::string& name, const std::string& password) {
    return refusal("auth_login", {{"username", name}, {"password", password}});
  }
  std::int64_t column(const std::string& id, const std::string& col) {
    return db.scalar("SELECT COALESCE(" + col + ", -1) FROM users WHERE id = '" + id + "'");
  }
};

TEST_F(AuthCommands, FirstAdministratorWithPaddedNameThenStatus) {
  EXPECT_EQ(
      call("auth_status"),
      Json::parse(
          R"({"needsSetup":true,"authenticated":false,"currentUser":null,"lastCompanyId":null})"));
  EXPECT_EQ(failed_login("anyone", "whatever-1"), kWrong);

  const Json admin =
      call("auth_setup_admin", {{"username", " admin "}, {"password", "parola-ăîț"}});
  const std::string id = admin["id"].get<std::string>();
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(admin, (Json{{"id", id}, {"username", "admin"}, {"role", "admin"}}));
  EXPECT_EQ(state().role_code(), kRoleAdmin);
  EXPECT_EQ(call("auth_status"), (Json{{"needsSetup", false},
                                       {"authenticated", true},
                                       {"currentUser", admin},
                                       {"lastCompanyId", nullptr}}));
  EXPECT_EQ(
      db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'SETUP_ADMIN' AND user_id = '" + id +
                "' AND metadata = 'First admin created: admin' AND user_label = 'admin'"),
      1);

  EXPECT_EQ(refusal("auth_setup_admin", {{"username", "other"}, {"password", "other-pass"}}),
            "Conflict: Conflict: Un utilizator admin există deja. Folosiți pagina de administrare "
            "utilizatori.");
}

TEST_F(AuthCommands, SetupAdminChecksNameAndPasswordLength) {
  EXPECT_EQ(refusal("auth_setup_admin", {{"username", " \t "}, {"password", "long-enough"}}),
            "Validation: Date invalide: Numele de utilizator este obligatoriu.");
  // Seven characters, nine bytes.
  EXPECT_EQ(refusal("auth_setup_admin", {{"username", "a"}, {"password", "parolăț"}}),
            "Validation: Date invalide: Parola trebuie să aibă minim 8 caractere.");
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users"), 0);
  EXPECT_FALSE(state().authenticated());
}

TEST_F(AuthCommands, FiveWrongPasswordsLockForFifteenMinutesAndResetUnlocks) {
  const std::string id = setup_with_user("ana", "contabil");
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(failed_login("ana", "bad-pass-" + std::to_string(i)), kWrong);
  EXPECT_EQ(column(id, "failed_attempts"), 4);
  EXPECT_EQ(column(id, "locked_until"), -1);

  const std::int64_t before = unix_seconds_now();
  EXPECT_EQ(failed_login("ana", "bad-pass-5"), kWrong);
  const std::int64_t after = unix_seconds_now();
  EXPECT_EQ(column(id, "failed_attempts"), 5);
  EXPECT_GE(column(id, "locked_until"), before + 900);
  EXPECT_LE(column(id, "locked_until"), after + 900);

  // Locked: even the right password is refused, without counting.
  EXPECT_EQ(failed_login("ana", "good-pass-1"), locked(15));
  EXPECT_EQ(column(id, "failed_attempts"), 5);

  call("reset_password", {{"userId", id}, {"newPassword", "fresh-pass-1"}});
  EXPECT_EQ(column(id, "failed_attempts"), 0);
  EXPECT_EQ(column(id, "locked_until"), -1);  // the list no longer shows the user locked
  EXPECT_EQ(login("ana", "fresh-pass-1")["role"], "contabil");
  EXPECT_EQ(state().role_code(), kRoleContabil);
  EXPECT_GE(column(id, "last_login"), before);
}

TEST_F(AuthCommands, RemainingLockTimeInWholeMinutesRoundedUp) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {{900, 15}, {61, 2}, {60, 1}, {1, 1}};
  for (auto [seconds, minutes] : cases) EXPECT_EQ(lock_minutes_left(1000 + seconds, 1000), minutes);

  const std::string id = setup_with_user("ana", "viewer");
  for (auto [seconds, minutes] : cases) {
    SCOPED_TRACE(seconds);
    // Retried when the clock ticks between the lock and the call.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::int64_t now = unix_seconds_now();
      db.exec("UPDATE users SET locked_until = " + std::to_string(now + seconds) + " WHERE id = '" +
              id + "'");
      const std::string answer = failed_login("ana", "good-pass-1");
      if (unix_seconds_now() != now) continue;
      EXPECT_EQ(answer, locked(static_cast<int>(minutes)));
      break;
    }
  }
}

TEST_F(AuthCommands, ExpiredLockRelocksOnTheNextFailure) {
  const std::string id = setup_with_user("ana", "operator");
  const std::int64_t now = unix_seconds_now();
  db.exec("UPDATE users SET failed_attempts = 5, locked_until = " + std::to_string(now) +
          " WHERE id = '" + id + "'");
  EXPECT_EQ(failed_login("ana", "bad-pass-6"), kWrong);
  EXPECT_EQ(column(id, "failed_attempts"), 6);
  EXPECT_GE(column(id, "locked_until"), now + 900);

  db.exec("UPDATE users SET locked_until = " + std::to_string(now - 1) + " WHERE id = '" + id +
          "'");
  login("ana", "good-pass-1");
  EXPECT_EQ(column(id, "failed_attempts"), 0);
  EXPECT_EQ(column(id, "locked_until"), -1);
}

TEST_F(AuthCommands, DisabledAccountIsRefusedBeforeLockAndPassword) {
  const std::string id = setup_with_user("ana", "viewer");
  call("update_user", {{"userId", id}, {"input", {{"isActive", false}}}});
  db.exec("UPDATE users SET failed_attempts = 7, locked_until = " +
          std::to_string(unix_seconds_now() + 500) + " WHERE id = '" + id + "'");
  EXPECT_EQ(failed_login("ana", "bad-pass"), kDisabled);
  EXPECT_EQ(failed_login("ana", "good-pass-1"), kDisabled);
  EXPECT_EQ(column(id, "failed_attempts"), 7);
}

TEST_F(AuthCommands, LoginTrimsNameComparesCaseAndReplacesSession) {
  const std::string id = setup_with_user("ana", "operator");
  EXPECT_EQ(state().role_code(), kRoleAdmin);  // root from the setup
  EXPECT_EQ(failed_login("ANA", "good-pass-1"), kWrong);
  EXPECT_EQ(state().role_code(), kRoleAdmin);  // a failed login keeps the session
  EXPECT_EQ(login("  ana\t", "good-pass-1"),
            (Json{{"id", id}, {"username", "ana"}, {"role", "operator"}}));
  EXPECT_EQ(state().role_code(), kRoleOperator);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'LOGIN' AND entity_id = '" +
                      id + "'"),
            1);

  EXPECT_TRUE(call("auth_logout").is_null());
  EXPECT_EQ(call("auth_status")["authenticated"], false);
  EXPECT_TRUE(call("auth_status")["currentUser"].is_null());
  EXPECT_TRUE(call("auth_logout").is_null());
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'LOGOUT'"), 1);
}

// The company a user works in is kept with that user: each user finds their own at the next
// sign-in, and a company the file does not hold is refused.
TEST_F(AuthCommands, EachUserKeepsTheCompanyTheyWorkedInLast) {
  db.exec(
      "INSERT INTO companies (id, cui, legal_name, address, city, county) VALUES "
      "('co-1', 'RO12345674', 'Firma Unu SRL', 'Str. A 1', 'Iași', 'IS'), "
      "('co-2', 'RO14399840', 'Firma Doi SRL', 'Str. B 2', 'Cluj', 'CJ')");
  setup_with_user("ana", "viewer");
  call("remember_active_company", {{"companyId", "co-2"}});
  EXPECT_EQ(refusal("remember_active_company", {{"companyId", "co-9"}}),
            "NotFound: Înregistrare inexistentă");
  login("ana", "good-pass-1");
  EXPECT_TRUE(call("auth_status")["lastCompanyId"].is_null());
  call("remember_active_company", {{"companyId", "co-1"}});
  EXPECT_EQ(call("auth_status")["lastCompanyId"], "co-1");
  login("root", "root-pass-1");
  EXPECT_EQ(call("auth_status")["lastCompanyId"], "co-2");
}

TEST_F(AuthCommands, LastActiveAdministratorCannotBeDemotedOrDisabled) {
  call("auth_setup_admin", {{"username", "a"}, {"password", "admin-pass"}});
  const std::string a = call("auth_status")["currentUser"]["id"];
  EXPECT_EQ(refusal("update_user", {{"userId", a}, {"input", {{"role", "contabil"}}}}), kLastAdmin);
  EXPECT_EQ(
      refusal("update_user", {{"userId", a}, {"input", {{"isActive", false}, {"role", "admin"}}}}),
      kLastAdmin);
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM users WHERE role = 'admin' AND is_active = 1"), 1);
  // Keeping the role and the flag never runs the guard.
  EXPECT_EQ(call("update_user",
                 {{"userId", a}, {"input", {{"role", "admin"}, {"isActive", true}}}})["role"],
            "admin");
  const Json same = call("update_user", {{"userId", a}, {"input", Json::object()}});
  EXPECT_EQ(same["username"], "a");
  EXPECT_EQ(
      db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'USER_UPDATE' AND user_id = '" + a +
                "'"),
      2);

  const std::string b =
      call("create_user",
           {{"input", {{"username", "b"}, {"password", "admin-pass"}, {"role", "admin"}}}})["id"];
  EXPECT_EQ(call("update_user", {{"userId", b}, {"input", {{"isActive", false}}}})["isActive"],
            false);
  EXPECT_EQ(refusal("update_user", {{"userId", a}, {"input", {{"role", "viewer"}}}}), kLastAdmin);
  // A disabled administrator is demoted freely.
  EXPECT_EQ(call("update_user", {{"userId", b}, {"input", {{"role", "viewer"}}}})["role"],
            "viewer");
}

TEST_F(AuthCommands, UserAdministrationChecksAndErrors) {
  call("auth_setup_admin", {{"username", "root"}, {"password", "root-pass-1"}});
  const Json ana =
      call("create_user",
           {{"input", {{"username", "  ana "}, {"password", "ăîșțâăîș"}, {"role", "viewer"}}}});
  EXPECT_EQ(ana["username"], "ana");
  EXPECT_EQ(ana["isActive"], true);
  EXPECT_EQ(ana["failedAttempts"], 0);
  EXPECT_TRUE(ana["lockedUntil"].is_null());
  EXPECT_TRUE(ana["lastLogin"].is_null());
  EXPECT_FALSE(ana.contains("passwordHash"));
  EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM audit_log WHERE action = 'USER_CREATE' AND metadata = "
                      "'Created user: ana' "
                      "AND user_label = 'root'"),
            1);

  EXPECT_EQ(
      refusal("create_user",
              {{"input", {{"username", "ana"}, {"password", "another-1"}, {"role", "viewer"}}}}),
      "Conflict: Conflict: Există deja un utilizator cu numele 'ana'.");
  EXPECT_EQ(
      refusal("create_user",
              {{"input", {{"username", " ana "}, {"password", "another-1"}, {"role", "viewer"}}}}),
      "Conflict: Conflict: Există deja un utilizator cu numele 'ana'.");
  call("create_user",
       {{"input", {{"username", "Ana"}, {"password", "another-1"}, {"role", "viewer"}}}});
  for (const char* role : {"Admin", "viewer "}) {
    EXPECT_EQ(refusal("create_user",
                      {{"input", {{"username", "x"}, {"password", "another-1"}, {"role", role}}}}),
              std::string("Validation: Date invalide: Rol invalid: '") + role +
                  "'. Roluri acceptate: admin, contabil, operator, viewer.");
  }
  EXPECT_EQ(refusal("update_user", {{"userId", "nobody"}, {"input", {{"role", "Admin"}}}}),
            "Validation: Date invalide: Rol invalid: 'Admin'.");
  EXPECT_EQ(refusal("update_user", {{"userId", "nobody"}, {"input", {{"role", "viewer"}}}}),
            "NotFound: Înregistrare inexistentă");
  EXPECT_EQ(refusal("reset_password", {{"userId", "nobody"}, {"newPassword", "long-enough"}}),
            "NotFound: Înregistrare inexistentă");
  EXPECT_EQ(refusal("reset_password", {{"userId", ana["id"]}, {"newPassword", " short "}}),
            "Validation: Date invalide: Parola trebuie să aibă minim 8 caractere.");

  const Json users = call("list_users");
  ASSERT_EQ(users.size(), 3u);
  EXPECT_EQ(users[0]["username"], "root");
}

TEST_F(AuthCommands, RolesReachTheGate) {
  EXPECT_EQ(refusal("list_companies"), "UNAUTHORIZED");
  const std::string id = setup_with_user("op", "operator");
  call("auth_logout");
  login("op", "good-pass-1");
  EXPECT_EQ(refusal("list_users"), "FORBIDDEN");
  EXPECT_EQ(refusal("create_user",
                    {{"input", {{"username", "x"}, {"password", "another-1"}, {"role", "admin"}}}}),
            "FORBIDDEN");
  EXPECT_EQ(refusal("delete_company", {{"id", "x"}}), "FORBIDDEN");
  EXPECT_TRUE(call("list_companies").empty());

  call("auth_logout");
  login("root", "root-pass-1");
  call("update_user", {{"userId", id}, {"input", {{"role", "viewer"}}}});
  call("auth_logout");
  login("op", "good-pass-1");
  EXPECT_EQ(state().role_code(), kRoleViewer);
  EXPECT_EQ(refusal("create_company", {{"input",
                                        {{"cui", "19"},
                                         {"legalName", "x"},
                                         {"address", "a"},
                                         {"city", "c"},
                                         {"county", "j"}}}}),
            "FORBIDDEN");
}

}  // namespace
}  // namespace tovanel
