#pragma once
// The authority's message lists: the e-Factura listing of one message type, page by page,
// and the SPV web service's listing of every kind of message, in one request. Both answer
// SpvMessageRaw records with every value held as text exactly as received.
//
//   auto listed = list_messages_typed(anaf_base_url(test), token, company.cui, "P", 60);
//   if (!listed) -> listed.error() ("ANAF_UNAUTHORIZED" after a 401: refresh, list again)
//
// Neither call refreshes a token or writes anything. The listing's waits (429, 5xx) go
// through the client's clock and block the calling thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anaf/client.hpp"

namespace tovanel::anaf {

struct SpvMessageRaw {
  std::string id;
  std::string tip;
  std::string data_creare;
  std::string cif;
  std::optional<std::string> id_solicitare;
  std::optional<std::string> detalii;

  bool operator==(const SpvMessageRaw&) const = default;
};

// At most this many pages are read from one listing.
inline constexpr std::uint32_t kMaxMessagePages = 1000;

struct MessagesPage {
  std::vector<SpvMessageRaw> messages;
  std::optional<std::uint32_t> total_pages;  // "numar_total_pagini", when stated
  // The authority's "eroare" of an answer without messages, other than "no messages"
  // (no right for the fiscal code, a refused parameter, the daily limit), ready for the user.
  std::optional<std::string> refusal;
};

// One answer page: the messages of "mesaje" (none when absent or null) and the page count.
// A message without one of the four required strings, or with a value of another JSON
// type, makes the page unreadable: the JSON reader's text is answered.
Outcome<MessagesPage> read_listing_page(std::string_view text);
// The messages of one page; a refusal is a failure with its text.
Outcome<std::vector<SpvMessageRaw>> read_messages_page(std::string_view text);

// GET {base}/FCTEL/rest/listaMesajePaginatieFactura?startTime=&endTime=&cif=&pagina=&filtru=
// (the last `days` days in Unix milliseconds, the fiscal code's digits, the message type:
// "E" errors, "P" received, "T" sent, "R" buyer messages) until an empty page or the
// stated last one, at most kMaxMessagePages pages. A failure or a refusal on any page
// answers only that.
Outcome<std::vector<SpvMessageRaw>> list_messages_typed(const AnafClient& client,
                                                        const std::string& token,
                                                        std::string_view cif, std::string_view tip,
                                                        std::uint32_t days);

// Where the SPV web service lives: its fixed host, or TOVANEL_ANAF_SPV_URL (tests).
std::string spv_service_base();

// GET {spv base}/SPVWS2/rest/listaMesaje?zile=&cif= once: no retry of any kind.
Outcome<std::vector<SpvMessageRaw>> list_spv_messages(const AnafClient& client,
                                                      const std::string& token,
                                                      std::string_view cif, std::uint32_t days);

// The inbox category of a message type: "somatie", "recipisa", "decizie", "notificare",
// "factura" or "altele", tested in that order on the upper-cased type.
std::string spv_category(std::string_view tip);

}  // namespace tovanel::anaf
