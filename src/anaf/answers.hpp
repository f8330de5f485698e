#pragma once
// Readers of the e-Factura service's answer bodies, for the upload and the status check.
// The service answers both calls with an XML <header> element; the JSON form of the same
// fields is read too. Pure functions: no I/O, no logging.
//
//   read_upload_answer(R"(<header ExecutionStatus="0" index_incarcare="3828"/>)")
//     -> {UploadAnswer::Kind::Accepted, "3828"}

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "util/json_record.hpp"

namespace tovanel::anaf {

struct UploadAnswer {
  enum class Kind {
    Accepted,    // text: the upload index, as given (an empty text included)
    Refused,     // the service read the file and refused it; text: its messages, "; "-joined
    Unreadable,  // neither; text: the reader's error
  };
  Kind kind;
  std::string text;
};

// The body of a 2xx answer of the upload. XML: a <header> whose ExecutionStatus is "0" and
// which carries index_incarcare is accepted; one with ExecutionStatus "1" or with <Errors>
// children is refused. JSON: {"dateResponse": {"index_incarcare": "..."}}, a key given twice
// or a non-string index making it unreadable.
UploadAnswer read_upload_answer(std::string_view body);

// The processing state of an upload. stare: "ok" accepted, "nok" rejected, any other text
// while processing. index_incarcare is the download index of an accepted invoice (the XML
// answer calls it id_descarcare).
struct StatusResponse {
  std::string stare;
  std::optional<std::string> descriere;
  std::optional<std::string> index_incarcare;
  std::optional<std::string> erori;

  bool operator==(const StatusResponse&) const = default;
};
TOVANEL_JSON_RECORD_NAMED(StatusResponse, (stare, "stare"), (descriere, "descriere"),
                          (index_incarcare, "index_incarcare"), (erori, "erori"))

// The body of a 2xx answer of the status check, or the failure text: "JSON status invalid: "
// and the reader's error for a body without a readable state; "Eroare ANAF: " and the
// service's own messages for an XML answer that carries only <Errors> (no rights for the
// index, unknown index, the daily limit).
std::variant<StatusResponse, std::string> read_status_answer(std::string_view body);

}  // namespace tovanel::anaf
