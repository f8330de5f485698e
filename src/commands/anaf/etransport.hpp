#pragma once
// e-Transport declarations: the strict reader of the declaration argument, its checks, the
// one-line XML the authority takes, and the register of submitted declarations.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "util/json.hpp"

namespace tovanel {

struct Good {
  std::string cod_scop_operatiune;
  std::string cod_tarifar;
  std::string denumire_marfa;
  double cantitate = 0;
  std::string cod_unitate_masura;
  std::optional<double> greutate_neta;
  double greutate_bruta = 0;
  std::optional<double> valoare_lei_fara_tva;
};

struct Partner {
  std::string cod_tara;
  std::string cod;
  std::string denumire;
};

struct Transport {
  std::string nr_vehicul;
  std::string nr_remorca1;
  std::string nr_remorca2;
  std::string cod_tara_org_transport;
  std::string cod_org_transport;
  std::string denumire_org_transport;
  std::string data_transport;
};

struct RouteLoc {
  std::optional<std::int64_t> cod_ptf;
  std::optional<std::string> cod_birou_vamal;
  std::optional<std::int64_t> cod_judet;
  std::string denumire_localitate;
  std::string denumire_strada;
  std::string numar;
  std::string cod_postal;
  std::string alte_info;
};

struct TransportDoc {
  std::string tip_document;
  std::string numar_document;
  std::string data_document;
};

struct Declaration {
  std::string cod_declarant;
  std::string ref_declarant;
  std::string cod_tip_operatiune;
  std::vector<Good> goods;
  Partner partner;
  Transport transport;
  RouteLoc loc_start;
  RouteLoc loc_final;
  std::vector<TransportDoc> documents;
};

// Strict reading: required keys, exact JSON types, texts kept as sent. Throws
// util::JsonFieldError locating the first fault.
void from_json(const util::Json& j, Declaration& d);
void to_json(util::Json& j, const Declaration& d);

// Every message of the field checks, in check order; empty for a valid declaration.
std::vector<std::string> validate_declaration(const Declaration& d);
// The transport-date window: today and the three calendar days after it.
std::optional<std::string> check_transport_date(const std::string& text,
                                                std::chrono::year_month_day today);
// Field checks, then the date check against today's local date.
std::vector<std::string> all_messages(const Declaration& d, std::chrono::year_month_day today);

// The declaration as one line of XML, attributes in fixed order, texts cut to length.
std::string write_etransport_xml(const Declaration& d);

// The declarant's code without one leading "RO"/"ro", trimmed before and after.
std::string strip_ro_prefix(std::string_view code);

}  // namespace tovanel

namespace tovanel {
void register_etransport_commands(CommandRegistry& registry);
}
