#pragma once
// A company's access to the tax authority: authorise in the browser (anaf_authorize,
// anaf_refresh_certificate), whether a usable token is stored (anaf_is_authenticated),
// forget it locally (anaf_revoke_certificate) or at the authority too (anaf_logout), the
// certificates rows (anaf_get_certificates), and the installation's OAuth client secret
// (anaf_set_oauth_client_secret, anaf_has_oauth_client_secret; the secret itself is never
// answered).

#include "ipc/dispatcher.hpp"

namespace tovanel {

void register_anaf_auth_commands(CommandRegistry& registry);

}  // namespace tovanel
