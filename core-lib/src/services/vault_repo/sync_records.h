// The records a pull and its plan share: one file's line in a plan
// (`PlanEntry`), what happens to that file (`PlanAction`), and the answer of a
// pull (`PullOutcome`). Plan entries travel as JSON in the sync plan's reply,
// members in declaration order.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::services::vault_repo {

// Serialised as "taken-from-theirs", "merged-by-lines", "resolved-by-rule",
// "kept-change", "conflict", "kept-both-copies".
enum class PlanAction {
  taken_from_theirs,
  merged_by_lines,
  resolved_by_rule,
  kept_change,
  conflict,
  kept_both_copies,
};
const serial::EnumTable<PlanAction>& serial_enum(const PlanAction*);

struct PlanEntry {
  // The repository path ("/" separated), or for an adoption a description
  // of the branch.
  std::string path;
  PlanAction action = PlanAction::taken_from_theirs;
  // One sentence for the person.
  std::string detail;

  bool operator==(const PlanEntry&) const = default;
};
const serial::Schema<PlanEntry>& serial_schema(const PlanEntry*);

// The variants of a pull's answer. A pull that fails answers an error instead.
namespace pull {

// The remote branch holds nothing HEAD lacks.
struct UpToDate {
  bool operator==(const UpToDate&) const = default;
};

// The branch was adopted from the remote or fast-forwarded to it.
struct FastForwarded {
  std::string commit;  // 40 lowercase hexadecimal digits
  bool operator==(const FastForwarded&) const = default;
};

// Both sides moved and were merged.
struct Merged {
  std::string commit;
  // The paths settled by rule or by keeping a change, in plan order.
  std::vector<std::string> settled;
  bool operator==(const Merged&) const = default;
};

// A file a merge refused to settle.
struct ConflictedFile {
  std::string path;
  std::string detail;
  bool operator==(const ConflictedFile&) const = default;
};

// A merge was refused; nothing was written.
struct Conflicted {
  std::vector<ConflictedFile> files;
  bool operator==(const Conflicted&) const = default;
};

// There is no remote-tracking branch to follow.
struct NoUpstream {
  bool operator==(const NoUpstream&) const = default;
};

}  // namespace pull

using PullOutcome = std::variant<pull::UpToDate, pull::FastForwarded, pull::Merged,
                                 pull::Conflicted, pull::NoUpstream>;

}  // namespace tessaly::services::vault_repo
