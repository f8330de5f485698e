#include "error/app_error.hpp"

#include <gtest/gtest.h>

#include "core/log.hpp"
#include "ipc/error_reply.hpp"

namespace tovanel {
namespace {

struct Row {
  AppError error;
  std::string kind;
  std::string display;
  std::string message;
  bool logged;
};

TEST(ErrorReply, EveryKindHasItsTextsAndOnlyWrappingKindsLog) {
  const std::vector<Row> rows = {
      {AppError::not_found(), "NotFound", "Înregistrare inexistentă", "Înregistrare inexistentă",
       false},
      {AppError::validation("CUI lipsă."), "Validation", "Date invalide: CUI lipsă.",
       "Date invalide: CUI lipsă.", false},
      {AppError::database("no such table: x", 1), "Database",
       "Eroare bază de date: no such table: x", "Eroare la accesarea bazei de date.", true},
      {AppError::migration("checksum mismatch"), "Migration", "Migrație eșuată: checksum mismatch",
       "Eroare la accesarea bazei de date.", true},
      {AppError::io("permission denied"), "Io", "Eroare I/O: permission denied",
       "Eroare de intrare/ieșire.", true},
      {AppError::json("unexpected end"), "Json", "Serializare JSON: unexpected end",
       "Eroare la procesarea datelor.", true},
      {AppError::shell("window gone"), "Shell", "Eroare shell desktop: window gone",
       "Eroare internă a aplicației.", true},
      {AppError::conflict("Factura a fost modificată."), "Conflict",
       "Conflict: Factura a fost modificată.", "Conflict: Factura a fost modificată.", false},
      {AppError::xml("lipsă"), "Xml", "XML: lipsă", "XML: lipsă", false},
      {AppError::pdf("font"), "Pdf", "PDF: font", "PDF: font", false},
      {AppError::xlsx("foaie"), "Xlsx", "Excel: foaie", "Excel: foaie", false},
      {AppError::archive("zip"), "Archive", "Arhivă: zip", "Arhivă: zip", false},
      {AppError::other("Text liber."), "Other", "Text liber.", "Text liber.", false},
      {AppError::session_expired("Sesiune expirată."), "SessionExpired", "Sesiune expirată.",
       "Sesiune expirată.", false},
  };
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kErrorKindCount));

  auto sink = std::make_shared<log::MemorySink>();
  log::install(log::Filter::default_filter(), {sink});
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    sink->clear();
    EXPECT_EQ(error_kind_name(row.error.kind()), row.kind);
    EXPECT_EQ(format_app_error(row.error), row.display);
    EXPECT_EQ(client_error_message(row.error), row.message);

    auto reply = serialize_app_error(row.error);
    EXPECT_EQ(reply.dump(),
              nlohmann::ordered_json({{"kind", row.kind}, {"message", row.message}}).dump());
    auto records = sink->records();
    if (row.logged) {
      ASSERT_EQ(records.size(), 1u);
      EXPECT_EQ(records[0].level, log::Level::Error);
      EXPECT_EQ(records[0].target, "zelvoran_desktop_lib::error");
      EXPECT_EQ(records[0].message, "internal error (masked for client)");
      ASSERT_EQ(records[0].fields.size(), 2u);
      EXPECT_EQ(records[0].fields[0], (std::pair<std::string, std::string>{"kind", row.kind}));
      EXPECT_EQ(records[0].fields[1], (std::pair<std::string, std::string>{"detail", row.display}));
    } else {
      EXPECT_TRUE(records.empty());
    }
  }
  log::install(log::Filter::default_filter(), {});
}

TEST(ErrorReply, MemberOrderIsKindThenMessage) {
  log::install(log::Filter::default_filter(), {});
  EXPECT_EQ(serialize_app_error(AppError::not_found()).dump(),
            R"({"kind":"NotFound","message":"Înregistrare inexistentă"})");
}

// A refusal the user can act on says what to do: a busy database (extended codes too),
// memory run out, a full disk; any other database fault stays the generic text.
TEST(ErrorReply, BusyMemoryAndFullDiskAreNamed) {
  const std::string busy =
      "Baza de date este ocupată de o altă operație. Încercați din nou peste câteva momente.";
  const std::string memory =
      "Memorie insuficientă pentru această operație. Închideți alte programe și încercați din "
      "nou.";
  const std::string full =
      "Spațiu insuficient pe disc. Eliberați spațiu pe disc și încercați din nou.";
  const std::pair<AppError, std::string> cases[] = {
      {AppError::database("database is locked", 5), busy},
      {AppError::database("database is locked", 517), busy},
      {AppError::database("database table is locked", 6), busy},
      {AppError::database("out of memory", 7), memory},
      {AppError::io("out of memory", 12), memory},
      {AppError::database("database or disk is full", 13), full},
      {AppError::database("constraint failed", 19), "Eroare la accesarea bazei de date."},
  };
  for (const auto& [error, message] : cases)
    EXPECT_EQ(client_error_message(error), message) << error.display_text();
}

}  // namespace
}  // namespace tovanel
