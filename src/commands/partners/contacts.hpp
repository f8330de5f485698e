#pragma once
// The partner commands: list_contacts, search_contacts, get_contact, create_contact,
// update_contact, delete_contact.

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_contact_commands(CommandRegistry& registry);

}  // namespace tovanel
