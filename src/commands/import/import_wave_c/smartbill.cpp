// SmartBill's product list, as the service's JSON answer gives it.

#include <fmt/format.h>

#include "commands/import/import_wave_c/adapters.hpp"
#include "error/app_error.hpp"
#include "util/uuid.hpp"

namespace tovanel {
namespace {

constexpr const char* kSmartbillSource = "SMARTBILL_REST";
constexpr const char* kFilesRefused =
    "SmartBillRestAdapter::parse() nu acceptă Files. Transmiteți bytes-urile JSON ca "
    "ImportInput::Bytes.";
constexpr const char* kCredsRefused =
    "SmartBillRestAdapter::parse() nu acceptă RestCreds. Apelați fetch_smartbill() async în "
    "prealabil și transmiteți bytes-urile JSON ca ImportInput::Bytes.";
constexpr const char* kBadJson = "SmartBill JSON invalid: ";
constexpr const char* kNoArray =
    "SmartBill REST: răspunsul JSON nu conține un array de produse (așteptat la rădăcină sau în "
    "câmpul \"list\"/\"products\").";
constexpr const char* kNotObject =
    "SmartBill REST stocks[{}]: elementul nu este un obiect JSON, ignorat.";
constexpr const char* kSmartbillNoName =
    "SmartBill REST stocks[{}]: câmpul \"productName\" lipsește sau este gol.";

// Sorted keys, whatever order the service wrote them in.
using SortedJson = nlohmann::json;

std::optional<std::string> nonempty_string(const SortedJson& item, const char* key) {
  const auto it = item.find(key);
  if (it == item.end() || !it->is_string()) return std::nullopt;
  std::string s = it->get<std::string>();
  if (s.empty()) return std::nullopt;
  return s;
}

}  // namespace

ParsedImport parse_smartbill_rest(const ImportInput& input) {
  if (std::holds_alternative<ImportFiles>(input)) throw AppError::validation(kFilesRefused);
  if (std::holds_alternative<RestCreds>(input)) throw AppError::validation(kCredsRefused);
  const std::string_view bytes = std::get<ImportBytes>(input).bytes;
  SortedJson root;
  try {
    root = SortedJson::parse(bytes);
  } catch (const SortedJson::exception& e) {
    throw AppError::validation(std::string(kBadJson) + e.what());
  }
  ParsedImport out;
  const SortedJson* list = nullptr;
  if (root.is_array()) {
    list = &root;
  } else if (root.is_object()) {
    for (const char* key : {"list", "products", "data"}) {
      const auto it = root.find(key);
      if (it != root.end() && it->is_array()) {
        list = &*it;
        break;
      }
    }
  }
  if (list == nullptr) {
    out.warnings.push_back(kNoArray);
    return out;
  }
  std::size_t i = 0;
  for (const auto& item : *list) {
    const std::size_t index = i++;
    if (!item.is_object()) {
      out.warnings.push_back(fmt::format(fmt::runtime(kNotObject), index));
      continue;
    }
    StagedProduct p;
    p.id = util::uuid_v7();
    p.source = kSmartbillSource;
    p.raw_json = item.dump(-1, ' ', false, SortedJson::error_handler_t::replace);
    p.name = nonempty_string(item, "productName");
    if (!p.name) out.warnings.push_back(fmt::format(fmt::runtime(kSmartbillNoName), index));
    p.code = nonempty_string(item, "productCode");
    p.source_code = p.code;
    p.dedup_key = p.code;
    p.unit = nonempty_string(item, "measuringUnit");
    if (const auto q = item.find("quantity"); q != item.end()) {
      p.stock_qty = q->dump(-1, ' ', false, SortedJson::error_handler_t::replace);
    }
    if (const auto s = item.find("isService"); s != item.end() && s->is_boolean()) {
      p.is_service = s->get<bool>();
    }
    out.products.push_back(std::move(p));
  }
  return out;
}

}  // namespace tovanel
