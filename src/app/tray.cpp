#include "app/tray.hpp"

#include <nlohmann/json.hpp>

#include "state/app.hpp"

namespace tovanel {
namespace {

constexpr TrayEntry kMenu[] = {
    {"show", "Deschide Tovanel"},
    {"", ""},
    {"new_invoice", "Factură nouă"},
    {"new_receipt", "Chitanță nouă"},
    {"new_contact", "Client / Furnizor nou"},
    {"", ""},
    {"sync", "Sincronizare ANAF"},
    {"", ""},
    {"quit", "Ieșire"},
};

}  // namespace

std::span<const TrayEntry> tray_menu() { return kMenu; }

void emit_tray_navigate(App& app, std::string_view route) {
  try {
    app.events().emit("tray_navigate", nlohmann::json(std::string(route)).dump());
  } catch (const std::exception&) {
  }
}

void handle_tray_menu_event(App& app, TrayActions& actions, std::string_view id) {
  std::string_view route;
  if (id == "new_invoice")
    route = "/invoices/new";
  else if (id == "new_receipt")
    route = "/receipts";
  else if (id == "new_contact")
    route = "/contacts";

  if (id == "show") {
    actions.show_and_focus();
  } else if (!route.empty()) {
    if (actions.show_and_focus()) emit_tray_navigate(app, route);
  } else if (id == "sync") {
    actions.start_sync();
  } else if (id == "quit") {
    actions.quit(0);
  }
}

}  // namespace tovanel
