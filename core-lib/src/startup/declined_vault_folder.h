// The declined vault folder: the default vault folder that a fresh-install
// bootstrap left untouched because it already held someone else's files.
// One process-wide slot, written by the bootstrap and read for the status
// report. Any thread may call.
#pragma once

#include <optional>
#include <string>

namespace tessaly::startup {

// Stores `folder`, replacing any earlier value.
void set_declined_vault_folder(std::string folder);

// The stored folder; none while nothing was stored.
std::optional<std::string> declined_vault_folder();

// Empties the slot. Tests only.
void reset_declined_vault_folder_for_testing();

}  // namespace tessaly::startup
