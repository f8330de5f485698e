#pragma once
// Builds the authority's message archive in memory: the invoice XML and its signature.

#include <archive.h>
#include <archive_entry.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

namespace tovanel::testing {

inline std::string read_sample(const std::string& name) {
  std::ifstream in(std::string(TOVANEL_VALIDATION_DIR) + "/samples/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string message_zip(const std::string& xml, const std::string& name = "4100.xml") {
  std::unique_ptr<archive, int (*)(archive*)> a(archive_write_new(), archive_write_free);
  archive_write_set_format_zip(a.get());
  archive_write_set_bytes_in_last_block(a.get(), 1);
  std::string out;
  archive_write_open2(
      a.get(), &out, nullptr,
      [](archive*, void* sink, const void* data, size_t size) -> la_ssize_t {
        static_cast<std::string*>(sink)->append(static_cast<const char*>(data), size);
        return static_cast<la_ssize_t>(size);
      },
      nullptr, nullptr);
  for (const auto& [entry_name, data] :
       {std::pair<std::string, std::string>{name, xml}, {"semnatura_" + name, "<Signature/>"}}) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, entry_name.c_str());
    archive_entry_set_size(e, static_cast<la_int64_t>(data.size()));
    archive_entry_set_filetype(e, AE_IFREG);
    archive_entry_set_perm(e, 0644);
    archive_write_header(a.get(), e);
    archive_write_data(a.get(), data.data(), data.size());
    archive_entry_free(e);
  }
  archive_write_close(a.get());
  return out;
}

// The document as the authority would deliver it to the company with code `cui`: every
// code of its buyer set to it, and a buyer without any code given one.
inline std::string addressed_to(std::string xml, const std::string& cui) {
  const std::string open = "<cac:AccountingCustomerParty>";
  const std::string close = "</cac:AccountingCustomerParty>";
  const auto start = xml.find(open);
  if (start == std::string::npos) {
    const std::string supplier_end = "</cac:AccountingSupplierParty>";
    const auto at = xml.find(supplier_end);
    if (at == std::string::npos) return xml;
    return xml.insert(at + supplier_end.size(),
                      open + "<cac:Party><cac:PartyTaxScheme><cbc:CompanyID>" + cui +
                          "</cbc:CompanyID></cac:PartyTaxScheme></cac:Party>" + close);
  }
  const auto end = xml.find(close, start);
  std::string party = xml.substr(start, end - start);
  static const std::regex code("(<cbc:CompanyID[^>]*>)[^<]*(</cbc:CompanyID>)");
  if (std::regex_search(party, code)) {
    std::string out;
    auto from = party.cbegin();
    for (std::sregex_iterator m(party.begin(), party.end(), code), none; m != none; ++m) {
      out.append(from, (*m)[0].first).append((*m)[1].str()).append(cui).append((*m)[2].str());
      from = (*m)[0].second;
    }
    party = out.append(from, party.cend());
  } else {
    const auto p = party.find("<cac:Party>");
    party.insert(p + 11, "<cac:PartyTaxScheme><cbc:CompanyID>" + cui +
                             "</cbc:CompanyID></cac:PartyTaxScheme>");
  }
  return xml.replace(start, end - start, party);
}

}  // namespace tovanel::testing
