#include "ipc/error_reply.hpp"

#include "core/log.hpp"

namespace tovanel {

nlohmann::ordered_json serialize_app_error(const AppError& error) {
  auto kind = error_kind_name(error.kind());
  if (is_wrapping_kind(error.kind())) {
    log::error("zelvoran_desktop_lib::error", "internal error (masked for client)",
               {{"kind", std::string(kind)}, {"detail", error.display_text()}});
  }
  nlohmann::ordered_json reply;
  reply["kind"] = kind;
  reply["message"] = client_error_message(error);
  return reply;
}

}  // namespace tovanel
