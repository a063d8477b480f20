// Merging a note that both Macs changed by what its front-matter fields
// mean, when git cannot merge its lines: a three-way merge of the YAML front
// matter key by key (statuses by rank, timestamps by age, lists united,
// per-device and diagnostic fields kept here, caption and transcription
// groups decided whole), then the text below it. Pure: no files, no clock.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::vault_merge {

enum class MergeKind { clean, conflict };

// One decision the merge took: a front-matter key, a group name ("caption",
// "transcription"), "body" or "file", and the rule's words. Shown as
// "{field}: {reason}".
struct MergeDecision {
  std::string field;
  std::string reason;
  bool operator==(const MergeDecision&) const = default;
};

struct MergeOutcome {
  MergeKind kind = MergeKind::conflict;
  // Clean: the merged note. Conflict: one line that starts with the path and
  // says what was left unsettled.
  std::string text;
  // In the order they were taken, with either kind.
  std::vector<MergeDecision> decisions;
};

// `path` is the vault-relative path with "/" (it selects the mirror folders
// and the entity kind); `ancestor` is absent when the file has no common
// ancestor. Never fails: what it cannot settle is a conflict outcome.
MergeOutcome merge_frontmatter_fields(std::string_view path,
                                      std::optional<std::string_view> ancestor,
                                      std::string_view ours, std::string_view theirs);

// The building blocks, for their own tests.

// 2 when either is absent; else 1 when `a` is a strictly later instant than
// `b` (both RFC 3339 with an offset), or, when either does not read as one,
// when `a` sorts after `b` byte by byte; else 0.
int is_later_timestamp(const std::optional<std::string>& a, const std::optional<std::string>& b);

// "done" 5, "not_applicable" 4, "pending" 3, "cancelled" 2, "failed" 1, else 0.
int status_rank(std::optional<std::string_view> status);

// A name the app made for an unnamed group: "Ann + 3 others", optionally
// followed by " (family)" or " (colleagues)".
bool is_generated_group_name(std::string_view name);

// "people", "places", "events" or "groups" for Registry/<identity>/<kind>/<file>.md.
std::optional<std::string> entity_kind_of_path(std::string_view path);

}  // namespace tessaly::decisions::vault_merge
