// Keeping secrets of remote URLs out of messages. A remote URL may carry a
// password or an access token ("https://ann:s3cret@host/x.git",
// "https://ghp_token@host/x.git"); git and libgit2 repeat the URL in their
// errors, and the engine shows errors and writes them to its log.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::services::vault_repo {

// `text` with the credentials of every "<scheme>://<userinfo>@" in it
// replaced: a password after the user name becomes "***"
// ("https://ann:***@host"); a user part alone becomes "***" for http and
// https, where it is a token ("https://***@host"), and stays for other
// schemes, where it is an account name ("ssh://git@host"). Text without
// such URLs comes back unchanged.
std::string redact_credentials(std::string_view text);

}  // namespace tessaly::services::vault_repo
