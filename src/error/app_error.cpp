#include "error/app_error.hpp"

namespace tovanel {
namespace {

struct KindInfo {
  std::string_view name;
  std::string_view prefix;
};

// Indexed by ErrorKind.
constexpr KindInfo kKinds[kErrorKindCount] = {
    {"NotFound", "Înregistrare inexistentă"},
    {"Validation", "Date invalide: "},
    {"Database", "Eroare bază de date: "},
    {"Migration", "Migrație eșuată: "},
    {"Io", "Eroare I/O: "},
    {"Json", "Serializare JSON: "},
    {"Shell", "Eroare shell desktop: "},
    {"Conflict", "Conflict: "},
    {"Xml", "XML: "},
    {"Pdf", "PDF: "},
    {"Xlsx", "Excel: "},
    {"Archive", "Arhivă: "},
    {"Other", ""},
    {"SessionExpired", ""},
};

constexpr std::string_view kDatabaseMessage = "Eroare la accesarea bazei de date.";
constexpr std::string_view kIoMessage = "Eroare de intrare/ieșire.";
constexpr std::string_view kJsonMessage = "Eroare la procesarea datelor.";
constexpr std::string_view kShellMessage = "Eroare internă a aplicației.";
constexpr std::string_view kDiskFullMessage =
    "Spațiu insuficient pe disc. Eliberați spațiu pe disc și încercați din nou.";
constexpr std::string_view kDatabaseBusyMessage =
    "Baza de date este ocupată de o altă operație. Încercați din nou peste câteva momente.";
constexpr std::string_view kOutOfMemoryMessage =
    "Memorie insuficientă pentru această operație. Închideți alte programe și încercați din "
    "nou.";

// ENOSPC and EDQUOT on Linux; SQLITE_FULL (13) for the database, its extended codes
// included.
constexpr int kNoSpace = 28;
constexpr int kQuotaExceeded = 122;
constexpr int kSqliteFull = 13;
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteNoMem = 7;
constexpr int kOutOfMemory = 12;  // ENOMEM

const KindInfo& info(ErrorKind kind) { return kKinds[static_cast<int>(kind)]; }

}  // namespace

std::string_view error_kind_name(ErrorKind kind) { return info(kind).name; }

bool is_wrapping_kind(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Database:
    case ErrorKind::Migration:
    case ErrorKind::Io:
    case ErrorKind::Json:
    case ErrorKind::Shell:
      return true;
    default:
      return false;
  }
}

AppError::AppError(ErrorKind kind, std::string text, int code)
    : kind_(kind), text_(std::move(text)), code_(code) {
  display_ = std::string(info(kind).prefix);
  if (kind != ErrorKind::NotFound) display_ += text_;
}

std::string format_app_error(const AppError& error) { return error.display_text(); }

std::string client_error_message(const AppError& error) {
  switch (error.kind()) {
    case ErrorKind::Database:
      switch (error.code() & 0xff) {
        case kSqliteFull:
          return std::string(kDiskFullMessage);
        case kSqliteBusy:
        case kSqliteLocked:
          return std::string(kDatabaseBusyMessage);
        case kSqliteNoMem:
          return std::string(kOutOfMemoryMessage);
        default:
          return std::string(kDatabaseMessage);
      }
    case ErrorKind::Migration:
      return std::string(kDatabaseMessage);
    case ErrorKind::Io:
      if (error.code() == kNoSpace || error.code() == kQuotaExceeded)
        return std::string(kDiskFullMessage);
      if (error.code() == kOutOfMemory) return std::string(kOutOfMemoryMessage);
      return std::string(kIoMessage);
    case ErrorKind::Json:
      return std::string(kJsonMessage);
    case ErrorKind::Shell:
      return std::string(kShellMessage);
    default:
      return error.display_text();
  }
}

}  // namespace tovanel
