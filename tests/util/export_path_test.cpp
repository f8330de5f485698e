#include "util/export_path.hpp"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_env.hpp"

namespace tovanel::util {
namespace {

namespace fs = std::filesystem;

constexpr const char* kOk = "";
constexpr const char* kNotAbsolute = "Calea trebuie să fie absolută.";
constexpr const char* kNetwork = "Locațiile de rețea (UNC/SMB) nu sunt permise.";
constexpr const char* kDotDot = "Calea nu poate conține componente '..'.";
constexpr const char* kMissing = "Directorul țintă nu există.";

std::string bad_extension(const std::string& ext) {
  return "Extensie fișier nepermisă: ." + ext + ". Permise: csv, xlsx, xml, txt, zip.";
}

struct Case {
  std::string path;   // "@" stands for the temporary folder
  std::string error;  // empty when the path passes
};

TEST(ExportPath, RulesApplyInOrderAgainstTheRealFileSystem) {
  testing::TempDir tmp;
  const fs::path desktop = tmp.path() / "Desktop";
  fs::create_directory(desktop);
  std::ofstream(desktop / "existing.csv") << "x";
  fs::create_directory_symlink(desktop, tmp.path() / "link");
  fs::create_directory_symlink(tmp.path() / "gone", tmp.path() / "dangling");

  const Case cases[] = {
      {"@/Desktop/d300.xml", kOk},
      {"@/Desktop/existing.csv", kOk},  // an existing file is not refused
      {"@/link/d300.zip", kOk},         // parent resolved through the link
      {"@/Desktop/a..b.csv", kOk},
      {"@//Desktop/./raport.xlsx", kOk},
      {"@/Desktop/.x.txt", kOk},
      {"relative\\..\\x.exe", kNotAbsolute},
      {"relative/d300.xml", kNotAbsolute},
      {"\\exports\\d300.xml", kNotAbsolute},
      {"", kNotAbsolute},
      {"//nas/share/d300.xml", kNetwork},
      {"\\\\nas\\share\\d300.xml", kNetwork},
      {"\\\\?\\C:\\out\\d300.xml", kNetwork},
      {"@/Desktop/../d300.xml", kDotDot},  // refused although the folder resolves
      {"@/Desktop\\..\\d300.xml", kDotDot},
      {"@/Desktop/d300.XML", bad_extension("XML")},
      {"@/Desktop/REPORT.CSV", bad_extension("CSV")},
      {"@/Desktop/raport", bad_extension("")},
      {"@/Desktop/.csv", bad_extension("")},
      {"@/Desktop/raport.", bad_extension("")},
      {"@/Desktop/d300.xml\\raport", bad_extension("")},
      {"@/Desktop/x.exe", bad_extension("exe")},
      {"/", bad_extension("")},
      {"@/missing/d300.xml", kMissing},
      {"@/dangling/d300.xml", kMissing},
  };

  for (const Case& c : cases) {
    std::string path = c.path;
    if (const auto at = path.find('@'); at != std::string::npos) {
      path.replace(at, 1, tmp.path().string());
    }
    SCOPED_TRACE(path);
    if (c.error.empty()) {
      EXPECT_EQ(validate_export_path(path).native(), path);
      continue;
    }
    try {
      validate_export_path(path);
      ADD_FAILURE() << "accepted";
    } catch (const AppError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::Validation);
      EXPECT_EQ(e.text(), c.error);
    }
  }
}

// The books' own places are never an export's destination, whatever the path's spelling
// or a link on the way; a link elsewhere passes (the writer replaces it).
TEST(ExportPath, TheBooksOwnFoldersAreRefused) {
  testing::TempDir tmp;
  const fs::path data = tmp.path() / "data";
  const fs::path archive = tmp.path() / "Arhiva";
  const fs::path out = tmp.path() / "out";
  for (const auto& d : {data / "archive" / "received", archive / "sent", out})
    fs::create_directories(d);
  std::ofstream(data / "data.db") << "books";
  fs::create_symlink(data / "data.db", out / "d300.xml");
  fs::create_symlink(tmp.path() / "elsewhere.xml", out / "other.xml");
  fs::create_directory_symlink(archive, out / "arh");
  set_protected_places([&] { return std::vector<ProtectedPlace>{{data, false}, {archive, true}}; });
  const std::string in_data = "se află în dosarul de date";
  const std::string in_archive = "se află în dosarul arhivei";
  const std::pair<fs::path, std::string> cases[] = {
      {data / "x.xml", in_data},
      {data / "archive" / "received" / "r.xml", in_data},
      {data / "." / "data.db.csv", in_data},
      {out / "d300.xml", in_data},  // a link to the database
      {archive / "sent" / "f.xml", in_archive},
      {out / "arh" / "f.xml", in_archive},  // through a linked folder
      {out / "other.xml", ""},
      {out / "new.zip", ""},
  };
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path.string());
    std::string got;
    try {
      validate_export_path(path.string());
    } catch (const AppError& e) {
      got = e.text();
    }
    if (error.empty()) {
      EXPECT_EQ(got, "");
    } else {
      EXPECT_NE(got.find(error), std::string::npos) << got;
    }
  }
  set_protected_places(nullptr);
}

TEST(ExportPath, ErrorConstructorsGiveTheirValidationTexts) {
  const AppError missing =
      missing_directory_error(std::make_error_code(std::errc::permission_denied));
  EXPECT_EQ(missing.kind(), ErrorKind::Validation);
  EXPECT_EQ(missing.text(), kMissing);
  EXPECT_EQ(missing.display_text(), "Date invalide: Directorul țintă nu există.");
  EXPECT_EQ(invalid_path_error().text(), "Cale invalidă.");
}

}  // namespace
}  // namespace tovanel::util
