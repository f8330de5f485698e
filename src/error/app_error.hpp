#pragma once
// The one error type of the back end. Commands and helpers throw AppError; only the
// dispatcher and the background loops catch it.

#include <exception>
#include <string>
#include <string_view>

namespace tovanel {

// Declared order; the name of each kind is also its wire name.
enum class ErrorKind {
  NotFound,
  Validation,
  Database,
  Migration,
  Io,
  Json,
  Shell,
  Conflict,
  Xml,
  Pdf,
  Xlsx,
  Archive,
  Other,
  SessionExpired,
};

inline constexpr int kErrorKindCount = 14;

std::string_view error_kind_name(ErrorKind kind);

// True for the five kinds that wrap a failing layer (database, migrations, I/O, JSON,
// desktop shell); their detail is logged and never shown to the user.
bool is_wrapping_kind(ErrorKind kind);

class AppError : public std::exception {
 public:
  // `text` is the payload: a Romanian sentence for the text kinds, the failing layer's
  // own description for the wrapping kinds, ignored for NotFound. `code` keeps the
  // layer's numeric error (SQLite result code, errno) where there is one.
  AppError(ErrorKind kind, std::string text, int code = 0);

  static AppError not_found() { return {ErrorKind::NotFound, {}}; }
  static AppError validation(std::string text) { return {ErrorKind::Validation, std::move(text)}; }
  static AppError conflict(std::string text) { return {ErrorKind::Conflict, std::move(text)}; }
  static AppError database(std::string text, int code = 0) {
    return {ErrorKind::Database, std::move(text), code};
  }
  static AppError migration(std::string text) { return {ErrorKind::Migration, std::move(text)}; }
  static AppError io(std::string text, int code = 0) {
    return {ErrorKind::Io, std::move(text), code};
  }
  static AppError json(std::string text) { return {ErrorKind::Json, std::move(text)}; }
  static AppError shell(std::string text) { return {ErrorKind::Shell, std::move(text)}; }
  static AppError xml(std::string text) { return {ErrorKind::Xml, std::move(text)}; }
  static AppError pdf(std::string text) { return {ErrorKind::Pdf, std::move(text)}; }
  static AppError xlsx(std::string text) { return {ErrorKind::Xlsx, std::move(text)}; }
  static AppError archive(std::string text) { return {ErrorKind::Archive, std::move(text)}; }
  static AppError other(std::string text) { return {ErrorKind::Other, std::move(text)}; }
  static AppError session_expired(std::string text) {
    return {ErrorKind::SessionExpired, std::move(text)};
  }

  ErrorKind kind() const { return kind_; }
  const std::string& text() const { return text_; }
  int code() const { return code_; }

  // The display text: the kind's prefix followed by the payload.
  const std::string& display_text() const { return display_; }
  const char* what() const noexcept override { return display_.c_str(); }

 private:
  ErrorKind kind_;
  std::string text_;
  int code_;
  std::string display_;
};

// The full text, for the log and for callers that keep a failure as text.
std::string format_app_error(const AppError& error);

// What the user may see: the display text, or one of four generic sentences for the
// wrapping kinds.
std::string client_error_message(const AppError& error);

}  // namespace tovanel
