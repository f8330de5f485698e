#include "support/official.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace tovanel::test {
namespace {

namespace fs = std::filesystem;
constexpr const char* kSaxon = "/usr/share/java/Saxon-HE.jar";

void collect_fatal(xmlNode* node, std::set<std::string>& ids, bool fatal_only = true) {
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    const std::string name = reinterpret_cast<const char*>(node->name);
    if (name == "failed-assert" || name == "successful-report") {
      xmlChar* flag = xmlGetProp(node, BAD_CAST "flag");
      xmlChar* id = xmlGetProp(node, BAD_CAST "id");
      if (!fatal_only || (flag && std::string(reinterpret_cast<char*>(flag)) == "fatal")) {
        ids.insert(id ? reinterpret_cast<char*>(id) : "?");
      }
      xmlFree(flag);
      xmlFree(id);
    }
    collect_fatal(node->children, ids, fatal_only);
  }
}

}  // namespace

std::set<std::string> report_ids(const fs::path& svrl, bool fatal_only) {
  std::set<std::string> ids;
  xmlDocPtr doc = xmlReadFile(svrl.c_str(), nullptr, XML_PARSE_NONET);
  if (!doc) return {"unreadable SVRL"};
  collect_fatal(xmlDocGetRootElement(doc), ids, fatal_only);
  xmlFreeDoc(doc);
  return ids;
}

bool validators_installed() {
  return fs::exists(kSaxon) &&
         std::system("command -v xmllint >/dev/null && command -v java >/dev/null") == 0;
}

bool schema_valid(const fs::path& document) {
  std::ifstream in(document, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const bool credit = text.str().find("<CreditNote ") != std::string::npos;
  const fs::path xsd = kValidationDir / "ubl-2.1/xsdrt/maindoc" /
                       (credit ? "UBL-CreditNote-2.1.xsd" : "UBL-Invoice-2.1.xsd");
  const std::string command = "xmllint --noout --nonet --schema " + xsd.string() + " " +
                              document.string() + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

std::map<std::string, std::set<std::string>> fatal_findings(const fs::path& xslt,
                                                            const fs::path& in,
                                                            const fs::path& out) {
  return findings(xslt, in, out, true);
}

std::map<std::string, std::set<std::string>> findings(const fs::path& xslt, const fs::path& in,
                                                      const fs::path& out, bool fatal_only) {
  fs::create_directories(out);
  // One short run: the quick compiler alone and one collector thread spend about a third
  // of the CPU that the JVM's default tiers spend compiling a stylesheet they run once.
  const std::string command = "java -XX:TieredStopAtLevel=1 -XX:+UseSerialGC -cp " +
                              std::string(kSaxon) +
                              " net.sf.saxon.Transform -xsl:" + xslt.string() +
                              " -s:" + in.string() + " -o:" + out.string() + " >/dev/null 2>&1";
  std::map<std::string, std::set<std::string>> result;
  if (std::system(command.c_str()) != 0) return {{"saxon", {"failed to run"}}};
  for (const auto& entry : fs::directory_iterator(in)) {
    result[entry.path().filename().string()] =
        report_ids(out / entry.path().filename(), fatal_only);
  }
  return result;
}

fs::path cius_ro_stylesheet() {
  return kValidationDir / "cius-ro-1.0.9/EN16931-CIUS_RO-UBL-validation.xslt";
}
fs::path en16931_stylesheet() {
  return kValidationDir / "en16931-1.3.16/EN16931-UBL-validation.xslt";
}

}  // namespace tovanel::test
