// The lock a worker writes into an asset note's `lock` field while it works on
// the note: "host:pid:seconds" (this computer's host name, the engine's process
// id, the UTC time taken in seconds since 1970). The lock is advisory: a value
// in the front matter, not a file or process lock.
#pragma once

#include <string>

#include "core/src/models/asset/asset_frontmatter.h"

namespace tessaly::models::asset {

// A lock held by this process now. The host is "unknown" when the name cannot
// be read.
std::string new_record_lock();

// Whether the record's lock may be ignored: its holder on this computer is no
// longer running, or it comes from another computer (or names no readable
// process) and is more than an hour old. False when there is no lock, when it
// is this process's own, and when it cannot be judged (fewer than three parts,
// an unreadable time). Logs one warning when it says true. Never fails.
bool check_record_lock(const AssetFrontmatter& record);

}  // namespace tessaly::models::asset
