#pragma once
// A supplier's e-invoice added by hand from its UBL file: import_invoice_xml_from_file and
// import_invoice_xml.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_ubl_import_commands(CommandRegistry& registry);

}  // namespace tovanel
