// The goals sources note `goals/sources.md` of the Zembrel edition: the
// places where the team's talk lands (meeting transcripts, team chat
// exports), one "## <name>" section per source with "- kind:", "- path:" (or
// "- folder:") and "- assignment:" items. These rules read the note into
// sources, add one and remove one. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tessaly::decisions::goals {

enum class SourceKind { Meetings, Chat };

// "meetings", "meeting", "transcripts", "meeting transcripts" or "chat",
// "slack", "teams", "team chat", "messages", trimmed and in any ASCII case;
// none for any other word.
std::optional<SourceKind> team_source_kind(std::string_view word);

struct GoalSource {
  std::string slug;  // from the title, unique within the note
  std::string title;
  std::string path;
  std::optional<std::string> assignment;
  SourceKind kind = SourceKind::Meetings;
  bool operator==(const GoalSource&) const = default;
};

// One "## " section as read, before sections without a path are dropped.
struct SourceSection {
  std::string title;
  std::optional<std::string> path;
  std::optional<std::string> kind;
  std::optional<std::string> assignment;
};

// The sources of the sections that have a path, with unique slugs ("team-chat",
// "team-chat-2", ...; "source" for a title without letters or digits).
std::vector<GoalSource> finish_goal_sources(const std::vector<SourceSection>& sections);

// The sources of the note, in note order. Front matter and HTML comments are
// not read.
std::vector<GoalSource> parse_goal_sources(std::string_view note);

// The note without the section that was read as the source `slug`; none when
// no source has that slug. Front matter and text before the first heading
// stay; the note comes back with line feeds and one final line feed.
std::optional<std::string> remove_goal_source(std::string_view note, std::string_view slug);

// The note a vault starts with: front matter `record: sources`, the heading
// "# Sources" and, in an HTML comment, how a section is written.
std::string_view starter_sources_note();

// A sentence for the person saying why a source was not added.
struct SourceRefusal {
  std::string message;
  bool operator==(const SourceRefusal&) const = default;
};

// The note with one more source: `current` (the starter note when there is
// none or it is blank), trailing white space removed, a blank line, then
//   ## <name>
//   - kind: meetings | chat
//   - folder: <folder>
//   - assignment: <slug>      (only with a slug that is not blank)
// each line ending with a line feed. The name is "Meeting transcripts" or
// "Team chat", with " 2", " 3", ... added while a section of that name (in
// any ASCII case) exists. Refuses "Pick a folder." for a blank folder, "That
// folder is a source already." when a section's folder is the same (a
// trailing "/" on either side ignored), and a folder or slug holding a line
// break, which would spill into sections of its own.
std::variant<std::string, SourceRefusal> add_source_section(
    const std::optional<std::string>& current, bool is_chat, std::string_view folder,
    const std::optional<std::string>& assignment_slug);

}  // namespace tessaly::decisions::goals
