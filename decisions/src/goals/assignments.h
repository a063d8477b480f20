// Assignment notes (`Notes/goals/assignments/<slug>.md`): one per job,
// employer, client or side project of the person. These rules read the
// notes' identities (slug and display name), order a vault's assignments and
// find the one a person or a goal names. Pure; callers read the files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly::decisions::goals {

struct Assignment {
  std::string id;    // the slug: the file name without ".md"
  std::string name;  // display name, never empty
  bool operator==(const Assignment&) const = default;
};

// The note `text` read under the slug `id`. The name is the front matter's
// `name` (trimmed, quotes removed; blank counts as absent), else the first
// "# " title of the body outside HTML comments, else the id. A byte-order
// mark and CR LF line ends are accepted. Never fails.
Assignment parse_assignment(std::string_view id, std::string_view text);

// Every (file stem, note text) pair read with parse_assignment, ordered by
// the name in lower case (Unicode), then by slug byte by byte.
std::vector<Assignment> assignments_from_notes(
    const std::vector<std::pair<std::string, std::string>>& notes);

// The assignment `name` means. A name that is not blank after trimming
// matches the first assignment whose slug equals the name's slug form, whose
// name's slug form equals it, or whose name equals the trimmed name in any
// ASCII case. Without a name (or a blank one), the only assignment when
// there is exactly one. None otherwise.
std::optional<Assignment> find_assignment(const std::optional<std::string>& name,
                                          const std::vector<Assignment>& assignments);

}  // namespace tessaly::decisions::goals
