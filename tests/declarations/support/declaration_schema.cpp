#include "declarations/support/declaration_schema.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/test_env.hpp"

namespace tovanel::test {

namespace fs = std::filesystem;

std::string declaration_schema_errors(const std::string& xsd, const std::string& xml) {
  const fs::path schema = fs::path(TOVANEL_VALIDATION_DIR) / "declarations" / xsd;
  if (!fs::is_regular_file(schema)) return "schema missing: " + schema.string();
  testing::TempDir dir;
  const fs::path doc = dir.path() / "declaration.xml";
  std::ofstream(doc, std::ios::binary) << xml;
  const fs::path out = dir.path() / "xmllint.txt";
  const std::string command = "xmllint --noout --nonet --schema '" + schema.string() + "' '" +
                              doc.string() + "' > '" + out.string() + "' 2>&1";
  const int rc = std::system(command.c_str());
  if (rc == 0) return {};
  std::ifstream in(out);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str().empty() ? "xmllint failed" : text.str();
}

std::string saft_schema_errors(const std::string& xml) {
  const fs::path schema =
      fs::path(TOVANEL_VALIDATION_DIR) / "saft" / "Ro_SAFT_Schema_v248_20231121.xsd";
  if (!fs::is_regular_file(schema)) return "schema missing: " + schema.string();
  constexpr std::string_view kFiled = "mfp:anaf:dgti:d406:declaratie:v1";
  std::string copy = xml;
  if (const auto at = copy.find(kFiled); at != std::string::npos)
    copy.replace(at, kFiled.size(), "mfp:anaf:dgti:d406t:declaratie:v1");
  testing::TempDir dir;
  const fs::path doc = dir.path() / "saft.xml";
  std::ofstream(doc, std::ios::binary) << copy;
  const fs::path out = dir.path() / "xmllint.txt";
  const std::string command = "xmllint --noout --nonet --stream --schema '" + schema.string() +
                              "' '" + doc.string() + "' > '" + out.string() + "' 2>&1";
  const int rc = std::system(command.c_str());
  if (rc == 0) return {};
  std::ifstream in(out);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str().empty() ? "xmllint failed" : text.str();
}

}  // namespace tovanel::test
