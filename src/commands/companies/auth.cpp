#include "commands/companies/auth.hpp"

#include <mutex>

#include <fmt/format.h>

#include "db/audit.hpp"
#include "db/companies/companies.hpp"
#include "error/app_error.hpp"
#include "ipc/dispatcher.hpp"
#include "util/password.hpp"
#include "util/text.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

constexpr const char* kUsernameRequired = "Numele de utilizator este obligatoriu.";
constexpr const char* kPasswordTooShort = "Parola trebuie să aibă minim 8 caractere.";
constexpr const char* kRoleInvalidLong =
    "Rol invalid: '{}'. Roluri acceptate: admin, contabil, operator, viewer.";
constexpr const char* kRoleInvalidShort = "Rol invalid: '{}'.";
constexpr const char* kUsernameTaken = "Există deja un utilizator cu numele '{}'.";
constexpr const char* kLastAdmin = "Nu puteți dezactiva/retrograda ultimul administrator activ.";
constexpr const char* kAdminExists =
    "Un utilizator admin există deja. Folosiți pagina de administrare utilizatori.";
constexpr const char* kWrongCredentials = "Nume de utilizator sau parolă incorectă.";
constexpr const char* kAccountDisabled = "Contul este dezactivat. Contactați administratorul.";
constexpr const char* kAccountLocked =
    "Contul este blocat temporar. Încercați din nou în {} minut(e).";

constexpr const char* kNotSignedIn = "Nu sunteți autentificat.";
constexpr std::size_t kMinPasswordChars = 8;

// The equaliser's inputs: unknown names cost one verification, like known ones.
constexpr const char* kDummySource = "quiet-balance-filler-word";
constexpr const char* kDummyProbe = "stale-wicket-doughnuts";
constexpr const char* kDummyFallback =
    "$argon2id$v=19$m=19456,t=2,p=1$bW9ja3NlZWRtb2Nrc2VlZA$"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

struct LoginArgs {
  std::string username;
  std::string password;
};
TOVANEL_JSON_RECORD(LoginArgs, username, password)

struct CreateUserArgs {
  CreateUserInput input;
};
TOVANEL_JSON_RECORD(CreateUserArgs, input)

struct UpdateUserArgs {
  std::string user_id;
  UpdateUserInput input;
};
TOVANEL_JSON_RECORD(UpdateUserArgs, user_id, input)

struct ResetPasswordArgs {
  std::string user_id;
  std::string new_password;
};
TOVANEL_JSON_RECORD(ResetPasswordArgs, user_id, new_password)

bool is_role(std::string_view role) {
  return role == "admin" || role == "contabil" || role == "operator" || role == "viewer";
}

void check_password_length(std::string_view password) {
  if (util::count_code_points(password) < kMinPasswordChars)
    throw AppError::validation(kPasswordTooShort);
}

std::string required_username(std::string_view given) {
  std::string name = util::trim(given);
  if (name.empty()) throw AppError::validation(kUsernameRequired);
  return name;
}

const std::string& dummy_password_hash() {
  static const std::string hash = [] {
    try {
      return util::hash_password(kDummySource);
    } catch (const AppError&) {
      return std::string(kDummyFallback);
    }
  }();
  return hash;
}

struct Actor {
  std::optional<std::string> id;
  std::optional<std::string> label;
};

Actor acting_user(const AppState& state) {
  auto user = current_session_user(state);
  if (!user) return {};
  return {user->id, user->username};
}

// ---- session ------------------------------------------------------------------------------

AuthStatus auth_status(const AppState& state) {
  AuthStatus status;
  status.needs_setup = db::count_users(state.pool()) == 0;
  status.authenticated = state.authenticated();
  if (status.authenticated) status.current_user = current_session_user(state);
  if (status.current_user)
    status.last_company_id = db::last_company_of(state.pool(), status.current_user->id);
  return status;
}

struct RememberCompanyArgs {
  std::string company_id;
};
TOVANEL_JSON_RECORD(RememberCompanyArgs, company_id)

// Keeps the active company with the signed-in user, so the next sign-in starts there.
void remember_active_company(const AppState& state, const RememberCompanyArgs& args) {
  const auto user = current_session_user(state);
  if (!user) throw AppError::validation(std::string(kNotSignedIn));
  db::fetch_company(state.pool(), args.company_id);  // NotFound for a company the file lacks
  db::remember_last_company(state.pool(), user->id, args.company_id);
}

SessionUser auth_setup_admin(const AppState& state, const LoginArgs& args) {
  auto& pool = state.pool();
  if (db::count_users(pool) != 0) throw AppError::conflict(kAdminExists);
  const std::string username = required_username(args.username);
  check_password_length(args.password);
  db::NewUser user{util::uuid_v7(), username, util::hash_password(args.password), "admin",
                   unix_seconds_now()};
  // The count is taken again with the insert in one transaction: of two simultaneous
  // first-run setups only one gets through.
  if (!db::insert_first_user(pool, user)) throw AppError::conflict(kAdminExists);
  SessionUser session{user.id, username, "admin"};
  set_session_user(state, session);
  db::write_audit_log_attributed(pool, "SETUP_ADMIN", "user", user.id, std::nullopt,
                                 fmt::format("First admin created: {}", username), user.id,
                                 username);
  return session;
}

SessionUser auth_login(const AppState& state, const LoginArgs& args) {
  auto& pool = state.pool();
  const std::string username = util::trim(args.username);
  const std::int64_t now = unix_seconds_now();
  const auto row = db::find_login_row(pool, username);
  if (!row) {
    (void)util::verify_password(kDummyProbe, dummy_password_hash());
    throw AppError::validation(kWrongCredentials);
  }
  if (row->is_active == 0) throw AppError::validation(kAccountDisabled);
  if (row->locked_until && *row->locked_until > now) {
    throw AppError::validation(
        fmt::format(kAccountLocked, lock_minutes_left(*row->locked_until, now)));
  }
  if (!util::verify_password(args.password, row->password_hash)) {
    db::record_failed_login(pool, row->id, now);
    throw AppError::validation(kWrongCredentials);
  }
  db::record_successful_login(pool, row->id, now);
  SessionUser session{row->id, username, row->role};
  set_session_user(state, session, now);
  db::write_audit_log_attributed(pool, "LOGIN", "user", row->id, std::nullopt, std::nullopt,
                                 row->id, username);
  return session;
}

void auth_logout(const AppState& state) {
  const auto user = current_session_user(state);
  clear_session(state);
  if (user) {
    db::write_audit_log_attributed(state.pool(), "LOGOUT", "user", user->id, std::nullopt,
                                   std::nullopt, user->id, user->username);
  }
}

// ---- administration -----------------------------------------------------------------------

std::vector<db::User> list_users(const AppState& state) { return db::list_users(state.pool()); }

db::User create_user(const AppState& state, const CreateUserArgs& args) {
  const Actor actor = acting_user(state);
  const auto& in = args.input;
  const std::string username = required_username(in.username);
  check_password_length(in.password);
  if (!is_role(in.role)) throw AppError::validation(fmt::format(kRoleInvalidLong, in.role));
  auto& pool = state.pool();
  db::NewUser user{util::uuid_v7(), username, util::hash_password(in.password), in.role,
                   unix_seconds_now()};
  try {
    db::insert_user(pool, user);
  } catch (const AppError& e) {
    if (e.text().find("UNIQUE") != std::string::npos)
      throw AppError::conflict(fmt::format(kUsernameTaken, username));
    throw;
  }
  auto created = db::find_user(pool, user.id);
  if (!created) throw AppError::database("users: inserted row not found");
  db::write_audit_log_attributed(pool, "USER_CREATE", "user", user.id, std::nullopt,
                                 fmt::format("Created user: {}", created->username), actor.id,
                                 actor.label);
  return *created;
}

db::User update_user(const AppState& state, const UpdateUserArgs& args) {
  const Actor actor = acting_user(state);
  const auto& in = args.input;
  if (in.role && !is_role(*in.role))
    throw AppError::validation(fmt::format(kRoleInvalidShort, *in.role));
  auto& pool = state.pool();
  switch (db::update_user_row(pool, args.user_id, in.role, in.is_active)) {
    case db::UpdateUserOutcome::NotFound:
      throw AppError::not_found();
    case db::UpdateUserOutcome::LastAdmin:
      throw AppError::validation(kLastAdmin);
    case db::UpdateUserOutcome::Updated:
      break;
  }
  auto updated = db::find_user(pool, args.user_id);
  if (!updated) throw AppError::not_found();
  db::write_audit_log_attributed(pool, "USER_UPDATE", "user", args.user_id, std::nullopt,
                                 std::nullopt, actor.id, actor.label);
  return *updated;
}

void reset_password(const AppState& state, const ResetPasswordArgs& args) {
  const Actor actor = acting_user(state);
  check_password_length(args.new_password);
  const std::string hash = util::hash_password(args.new_password);
  auto& pool = state.pool();
  if (!db::reset_user_password(pool, args.user_id, hash)) throw AppError::not_found();
  db::write_audit_log_attributed(pool, "PASSWORD_RESET", "user", args.user_id, std::nullopt,
                                 std::nullopt, actor.id, actor.label);
}

}  // namespace

std::int64_t lock_minutes_left(std::int64_t locked_until, std::int64_t now) {
  return (locked_until - now + 59) / 60;
}

void register_auth_commands(CommandRegistry& registry) {
  registry.add("auth_status", auth_status);
  registry.add("auth_setup_admin", auth_setup_admin);
  registry.add("auth_login", auth_login);
  registry.add("auth_logout", auth_logout);
  registry.add("remember_active_company", remember_active_company);
  registry.add("list_users", list_users);
  registry.add("create_user", create_user);
  registry.add("update_user", update_user);
  registry.add("reset_password", reset_password);
}

}  // namespace tovanel
