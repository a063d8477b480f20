// The person's assignments as the vault holds them: one note per assignment
// directly in `Notes/goals/assignments`, named "<slug>.md".
#pragma once

#include <filesystem>
#include <vector>

#include "decisions/src/goals/assignments.h"

namespace tessaly::services::vault_notes {

// Every assignment note of the vault read and ordered as
// decisions::goals::assignments_from_notes does. Only files whose extension
// is exactly "md" count, and not hidden ones (a stem starting with ".").
// Never fails: a missing or unlistable folder gives none, an unreadable
// note or entry is left out, and nothing is logged. Blocks on file reads.
std::vector<decisions::goals::Assignment> list_assignments(const std::filesystem::path& vault_root);

}  // namespace tessaly::services::vault_notes
