#pragma once
// The electronic-invoice document commands: the XML file and its validation, the PDF and
// the template preview, the pre-submission check and the file verification.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_ubl_commands(CommandRegistry& registry);

}  // namespace tovanel
