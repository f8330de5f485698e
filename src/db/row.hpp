#pragma once
// Column readers for decoding rows into records: a NULL where the record wants a value is
// a Database failure rather than an empty text or a zero.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "error/app_error.hpp"

namespace tovanel::db {

inline std::string text(const Statement& st, int column, const char* name) {
  if (st.is_null(column)) throw AppError::database(std::string("NULL in column ") + name);
  return st.text(column);
}

// The text without a copy, valid until the statement's next step or reset.
inline std::string_view text_view(const Statement& st, int column, const char* name) {
  const auto text = st.optional_text_view(column);
  if (!text) throw AppError::database(std::string("NULL in column ") + name);
  return *text;
}

inline std::int64_t int64(const Statement& st, int column, const char* name) {
  if (st.is_null(column)) throw AppError::database(std::string("NULL in column ") + name);
  return st.int64(column);
}

inline bool flag(const Statement& st, int column, const char* name) {
  return int64(st, column, name) != 0;
}

}  // namespace tovanel::db
