// Product editions. One code base builds eight editions; each build carries
// exactly one, chosen when the build is configured (-DEDITION=...). The table
// of all editions is data, so every row can be checked without rebuilding.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tessaly::edition {

struct Edition {
  std::string_view id;            // "tallowin"
  std::string_view display_name;  // "Tallowin"
  std::string_view dot_folder;    // ".tallowin": the vault's configuration folder
  std::string_view engine_name;   // "tallowind": the engine executable without extension
  std::uint16_t default_port;     // the engine's port when none is chosen
  std::string_view bundle_id;     // the built-in bundle identifier
  std::string_view vault_folder;  // the default vault folder's name in the profile folder
};

// Every edition, in the order in which the engine lists them.
std::span<const Edition> all();

// The edition with this id (exact, case-sensitive), or nullptr.
const Edition* find(std::string_view id);

// The edition compiled into this build.
const Edition& current();

}  // namespace tessaly::edition
