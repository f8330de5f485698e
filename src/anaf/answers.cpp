#include "anaf/answers.hpp"

#include <vector>

#include <fmt/format.h>
#include <libxml/xmlreader.h>

#include "util/text.hpp"

namespace tovanel::anaf {
namespace {

constexpr std::string_view kStatusInvalid = "JSON status invalid: {}";
constexpr std::string_view kServiceErrors = "Eroare ANAF: {}";

// The root element of an answer: its attributes, and the errorMessage of each <Errors>.
struct XmlHeader {
  std::string root;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<std::string> errors;
  bool has_errors = false;

  const std::string* attribute(std::string_view name) const {
    for (const auto& [key, value] : attributes) {
      if (key == name) return &value;
    }
    return nullptr;
  }
};

std::string answers_text_of(const xmlChar* value) {
  return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

std::string answers_local_name(std::string name) {
  const auto colon = name.rfind(':');
  return colon == std::string::npos ? name : name.substr(colon + 1);
}

// Reads the whole document; the text of the first parse error, if any, goes to `error`.
std::optional<XmlHeader> read_xml_header(std::string_view body, std::string& error) {
  // No network, no DTD, no entity substitution: nothing outside the answer is read.
  xmlTextReaderPtr reader = xmlReaderForMemory(body.data(), static_cast<int>(body.size()), nullptr,
                                               "UTF-8", XML_PARSE_NONET);
  if (reader == nullptr) {
    error = "răspuns XML ilizibil";
    return std::nullopt;
  }
  xmlTextReaderSetStructuredErrorHandler(
      reader,
      [](void* context, xmlErrorPtr e) {
        auto* first = static_cast<std::string*>(context);
        if (first->empty() && e && e->message) *first = util::trim(e->message);
      },
      &error);
  XmlHeader header;
  int depth_of_root = -1;
  bool ok = true;
  while (true) {
    const int status = xmlTextReaderRead(reader);
    if (status == 0) break;
    if (status < 0) {
      ok = false;
      break;
    }
    if (xmlTextReaderNodeType(reader) != XML_READER_TYPE_ELEMENT) continue;
    const std::string name = answers_local_name(answers_text_of(xmlTextReaderConstName(reader)));
    const int depth = xmlTextReaderDepth(reader);
    if (depth_of_root < 0) {
      depth_of_root = depth;
      header.root = name;
      while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
        const std::string key = answers_text_of(xmlTextReaderConstName(reader));
        if (key == "xmlns" || key.starts_with("xmlns:")) continue;
        header.attributes.emplace_back(answers_local_name(key),
                                       answers_text_of(xmlTextReaderConstValue(reader)));
      }
      xmlTextReaderMoveToElement(reader);
    } else if (depth == depth_of_root + 1 && name == "Errors") {
      header.has_errors = true;
      xmlChar* message = xmlTextReaderGetAttribute(reader, BAD_CAST "errorMessage");
      if (message) {
        header.errors.push_back(util::trim(answers_text_of(message)));
        xmlFree(message);
      }
    }
  }
  xmlFreeTextReader(reader);
  if (!ok || header.root.empty()) {
    if (error.empty()) error = "răspunsul nu este un document XML";
    return std::nullopt;
  }
  if (!util::is_valid_utf8(header.root)) {
    error = "răspuns XML ilizibil";
    return std::nullopt;
  }
  return header;
}

std::string answers_joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += "; ";
    out += part;
  }
  return out;
}

bool looks_like_json(std::string_view body) {
  const std::string trimmed = util::trim(body);
  return !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '[');
}

UploadAnswer read_upload_json(std::string_view body) {
  try {
    const util::Json value = util::parse_json(body);
    if (!value.is_object()) return {UploadAnswer::Kind::Unreadable, "expected an object"};
    const auto response = value.find("dateResponse");
    if (response == value.end()) {
      return {UploadAnswer::Kind::Unreadable, "missing field `dateResponse`"};
    }
    if (!response->is_object()) {
      return {UploadAnswer::Kind::Unreadable, "`dateResponse` is not an object"};
    }
    const auto index = response->find("index_incarcare");
    if (index == response->end()) {
      return {UploadAnswer::Kind::Unreadable, "missing field `index_incarcare`"};
    }
    if (!index->is_string()) {
      return {UploadAnswer::Kind::Unreadable, "`index_incarcare` is not a string"};
    }
    return {UploadAnswer::Kind::Accepted, index->get<std::string>()};
  } catch (const util::JsonFieldError& e) {
    return {UploadAnswer::Kind::Unreadable, e.what()};
  } catch (const AppError& e) {
    return {UploadAnswer::Kind::Unreadable, e.text()};
  }
}

}  // namespace

UploadAnswer read_upload_answer(std::string_view body) {
  if (looks_like_json(body)) return read_upload_json(body);
  std::string error;
  const auto header = read_xml_header(body, error);
  if (!header) return {UploadAnswer::Kind::Unreadable, error};
  if (header->root != "header") {
    return {UploadAnswer::Kind::Unreadable,
            fmt::format("element rădăcină neașteptat: {}", header->root)};
  }
  const std::string* status = header->attribute("ExecutionStatus");
  const std::string* index = header->attribute("index_incarcare");
  if (header->has_errors || (status && *status != "0")) {
    std::string messages = answers_joined(header->errors);
    if (messages.empty()) messages = "fără detalii";
    return {UploadAnswer::Kind::Refused, messages};
  }
  if (!status) return {UploadAnswer::Kind::Unreadable, "lipsește ExecutionStatus"};
  if (!index) return {UploadAnswer::Kind::Unreadable, "lipsește index_incarcare"};
  return {UploadAnswer::Kind::Accepted, *index};
}

std::variant<StatusResponse, std::string> read_status_answer(std::string_view body) {
  if (looks_like_json(body)) {
    try {
      return util::parse_json(body).get<StatusResponse>();
    } catch (const util::JsonFieldError& e) {
      return fmt::format(fmt::runtime(kStatusInvalid), e.what());
    } catch (const AppError& e) {
      return fmt::format(fmt::runtime(kStatusInvalid), e.text());
    } catch (const nlohmann::json::exception& e) {
      return fmt::format(fmt::runtime(kStatusInvalid), e.what());
    }
  }
  std::string error;
  const auto header = read_xml_header(body, error);
  if (!header) return fmt::format(fmt::runtime(kStatusInvalid), error);
  const std::string* stare = header->attribute("stare");
  if (!stare) {
    if (header->has_errors && !answers_joined(header->errors).empty()) {
      return fmt::format(fmt::runtime(kServiceErrors), answers_joined(header->errors));
    }
    return fmt::format(fmt::runtime(kStatusInvalid), "missing field `stare`");
  }
  StatusResponse response;
  response.stare = *stare;
  if (const std::string* index = header->attribute("id_descarcare")) {
    response.index_incarcare = *index;
  }
  if (const std::string* description = header->attribute("descriere")) {
    response.descriere = *description;
  }
  const std::string errors = answers_joined(header->errors);
  if (!errors.empty()) response.erori = errors;
  return response;
}

}  // namespace tovanel::anaf
