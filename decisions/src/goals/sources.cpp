#include "decisions/src/goals/sources.h"

#include <algorithm>

#include "core/src/text/letter_case.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/goals/note_text.h"
#include "decisions/src/goals/periods.h"

namespace tessaly::decisions::goals {
namespace {

using text::trim_white_space;

// A section as found in the note, with the line its heading is on.
struct FoundSection {
  SourceSection section;
  std::size_t heading_line;  // index into the lines of the whole note
};

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (true) {
    auto nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl == std::string_view::npos ? nl : nl - pos));
    if (nl == std::string_view::npos) break;
    pos = nl + 1;
  }
  return lines;
}

std::optional<std::string> item_value(std::string_view raw) {
  std::string_view v = trim_white_space(raw);
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
  }
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

// Reads every "## " section of the note's body, outside HTML comments.
std::vector<FoundSection> read_sections(std::string_view note) {
  // Dropping the mark leaves the line count as it is, so heading lines
  // found here index the lines of the note as given.
  std::string text = plain_note_text(note);
  std::string_view body = text;
  std::size_t first_line = 0;
  if (auto split = frontmatter::split_frontmatter(text)) {
    // The body is the end of the text; its lines follow the front matter's.
    body = std::string_view(text).substr(text.size() - split->body.size());
    std::string_view before = std::string_view(text).substr(0, text.size() - body.size());
    first_line = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  }
  std::vector<FoundSection> found;
  bool in_comment = false;
  const auto lines = split_lines(body);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string_view line = trim_white_space(lines[i]);
    if (in_comment) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.size() <= 1) continue;
    if (line.starts_with("<!--")) {
      in_comment = line.find("-->") == std::string_view::npos;
      continue;
    }
    if (line.starts_with("## ") && line.size() > 3) {
      found.push_back(
          {{std::string(trim_white_space(line.substr(3))), {}, {}, {}}, first_line + i});
      continue;
    }
    if (!line.starts_with("- ") || found.empty()) continue;
    std::string_view item = line.substr(2);
    auto colon = item.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = text::ascii_lower(trim_white_space(item.substr(0, colon)));
    auto value = item_value(item.substr(colon + 1));
    SourceSection& s = found.back().section;
    if (key == "kind") {
      s.kind = value;
    } else if (key == "path" || key == "folder") {
      s.path = value;
    } else if (key == "assignment") {
      s.assignment = value;
    }
  }
  return found;
}

}  // namespace

std::optional<SourceKind> team_source_kind(std::string_view word) {
  const std::string w = text::ascii_lower(trim_white_space(word));
  if (w == "meetings" || w == "meeting" || w == "transcripts" || w == "meeting transcripts") {
    return SourceKind::Meetings;
  }
  if (w == "chat" || w == "slack" || w == "teams" || w == "team chat" || w == "messages") {
    return SourceKind::Chat;
  }
  return std::nullopt;
}

std::vector<GoalSource> finish_goal_sources(const std::vector<SourceSection>& sections) {
  std::vector<GoalSource> out;
  for (const auto& s : sections) {
    if (!s.path) continue;
    std::string base = title_slug(s.title);
    if (base.empty()) base = "source";
    std::string slug = base;
    auto taken = [&](const std::string& candidate) {
      return std::any_of(out.begin(), out.end(),
                         [&](const GoalSource& g) { return g.slug == candidate; });
    };
    for (int n = 2; taken(slug); ++n) slug = base + "-" + std::to_string(n);
    SourceKind kind =
        s.kind ? team_source_kind(*s.kind).value_or(SourceKind::Meetings) : SourceKind::Meetings;
    out.push_back({slug, s.title, *s.path, s.assignment, kind});
  }
  return out;
}

std::vector<GoalSource> parse_goal_sources(std::string_view note) {
  std::vector<SourceSection> sections;
  for (auto& f : read_sections(note)) sections.push_back(std::move(f.section));
  return finish_goal_sources(sections);
}

std::optional<std::string> remove_goal_source(std::string_view note, std::string_view slug) {
  // The section removed is the one that was read as the source: its heading
  // line is known from the reading walk, so commented headings and sections
  // without a path that share the title cannot be taken for it.
  const auto found = read_sections(note);
  std::vector<std::size_t> source_headings;
  std::vector<SourceSection> sections;
  for (const auto& f : found) {
    if (f.section.path) source_headings.push_back(f.heading_line);
    sections.push_back(f.section);
  }
  const auto sources = finish_goal_sources(sections);
  auto it = std::find_if(sources.begin(), sources.end(),
                         [&](const GoalSource& s) { return s.slug == slug; });
  if (it == sources.end()) return std::nullopt;
  const std::size_t start = source_headings[static_cast<std::size_t>(it - sources.begin())];
  // It ends where the next section read begins, or at the end of the note.
  std::size_t end = std::string_view::npos;
  for (const auto& f : found) {
    if (f.heading_line > start) {
      end = f.heading_line;
      break;
    }
  }

  const std::string text = text::crlf_to_lf(note);
  const auto lines = split_lines(text);
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i >= start && i < end) continue;
    std::string_view line = lines[i];
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.append(line);
    out += '\n';
  }
  out.resize(text::trim_white_space_end(out).size());
  out += '\n';
  return out;
}

namespace {

std::string_view without_trailing_slashes(std::string_view folder) {
  folder = trim_white_space(folder);
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  return folder;
}

bool holds_line_break(std::string_view s) {
  return s.find('\n') != std::string_view::npos || s.find('\r') != std::string_view::npos;
}

}  // namespace

std::string_view starter_sources_note() {
  return "---\n"
         "record: sources\n"
         "---\n"
         "# Sources\n"
         "\n"
         "<!--\n"
         "Folders outside the vault where work for you arrives, one section each:\n"
         "\n"
         "  ## Meeting transcripts\n"
         "  - kind: meetings      (meeting transcripts; \"chat\" for a team chat export)\n"
         "  - folder: ~/Transcripts\n"
         "  - assignment: acme    (optional: the assignment the source belongs to)\n"
         "-->\n";
}

std::variant<std::string, SourceRefusal> add_source_section(
    const std::optional<std::string>& current, bool is_chat, std::string_view folder,
    const std::optional<std::string>& assignment_slug) {
  if (text::is_blank(folder)) return SourceRefusal{"Pick a folder."};
  const std::string_view slug =
      assignment_slug ? trim_white_space(*assignment_slug) : std::string_view();
  if (holds_line_break(folder) || holds_line_break(slug)) {
    return SourceRefusal{
        "That folder name holds a line break, which the sources note cannot keep. Rename the "
        "folder or pick another."};
  }
  const bool has_text = current && !text::is_blank(*current);
  const std::string_view base_text = has_text ? std::string_view(*current) : starter_sources_note();
  const auto sections = read_sections(base_text);
  const std::string_view wanted = without_trailing_slashes(folder);
  for (const auto& f : sections) {
    if (f.section.path && without_trailing_slashes(*f.section.path) == wanted) {
      return SourceRefusal{"That folder is a source already."};
    }
  }
  const std::string base_name = is_chat ? "Team chat" : "Meeting transcripts";
  std::string name = base_name;
  auto taken = [&](const std::string& candidate) {
    return std::any_of(sections.begin(), sections.end(), [&](const FoundSection& f) {
      return text::equals_ascii_nocase(f.section.title, candidate);
    });
  };
  for (int n = 2; taken(name); ++n) name = base_name + " " + std::to_string(n);

  std::string out(text::trim_white_space_end(base_text));
  out += "\n\n## ";
  out += name;
  out += is_chat ? "\n- kind: chat\n" : "\n- kind: meetings\n";
  out += "- folder: ";
  out += folder;
  out += '\n';
  if (!slug.empty()) {
    out += "- assignment: ";
    out += slug;
    out += '\n';
  }
  return out;
}

}  // namespace tessaly::decisions::goals
