#include "core-lib/src/cards/people_lookups.h"

#include <algorithm>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/text/letter_case.h"
#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_fields.h"

namespace tessaly::cards {
namespace {

using text::unicode_lower;

constexpr auto kCoolDown = std::chrono::seconds(180);

bool alnum_before(std::string_view s, std::size_t at) {
  return at > 0 && text::is_letter_or_digit(text::decode_utf8_before_checked(s, at));
}

bool alnum_at(std::string_view s, std::size_t at) {
  return at < s.size() && text::is_letter_or_digit(text::decode_utf8(s, at));
}

bool names_as_word(std::string_view lower_text, std::string_view lower_name) {
  for (auto at = lower_text.find(lower_name); at != std::string_view::npos;
       at = lower_text.find(lower_name, at + 1)) {
    if (!alnum_before(lower_text, at) && !alnum_at(lower_text, at + lower_name.size())) return true;
  }
  return false;
}

std::string relative_text(const std::filesystem::path& path, const std::filesystem::path& vault) {
  return path.lexically_relative(vault).generic_string();
}

}  // namespace

std::vector<std::string> people_named_in_text(std::string_view text,
                                              const std::vector<PeopleEntry>& people) {
  const std::string lower = unicode_lower(text);
  std::vector<std::string> names;
  for (const auto& p : people) {
    if (!p.name.empty() && names_as_word(lower, unicode_lower(p.name))) names.push_back(p.name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> lowered;
  for (const auto& n : names) lowered.push_back(unicode_lower(n));
  std::vector<std::string> out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    bool inside_another = false;
    for (std::size_t j = 0; j < names.size() && !inside_another; ++j) {
      inside_another =
          j != i && lowered[j] != lowered[i] && lowered[j].find(lowered[i]) != std::string::npos;
    }
    if (!inside_another) out.push_back(names[i]);
  }
  return out;
}

std::optional<PeopleEntry> person_named_in_text(std::string_view text,
                                                const std::vector<PeopleEntry>& people) {
  const auto names = people_named_in_text(text, people);
  if (names.size() == 1) {
    auto it = std::find_if(people.begin(), people.end(),
                           [&](const PeopleEntry& p) { return p.name == names[0]; });
    if (it == people.end()) return std::nullopt;
    if (people_named_in_text(text::join_words(text), {*it}).empty()) return std::nullopt;
    return *it;
  }
  if (!names.empty()) return std::nullopt;
  const std::string lower = unicode_lower(text);
  const std::size_t text_chars = text::utf8_length(text);
  const PeopleEntry* best = nullptr;
  std::size_t best_len = 0;
  for (const auto& p : people) {
    std::string_view alt = text::trim_white_space(p.alt_name);
    const std::size_t len = text::utf8_length(alt);
    if (len < 4 || lower.find(unicode_lower(alt)) == std::string::npos) continue;
    if (text::utf8_length(p.alt_name) + 4 < text_chars) continue;
    if (len > best_len) {
      best = &p;
      best_len = len;
    }
  }
  if (!best) return std::nullopt;
  return *best;
}

bool file_names_person(std::string_view file_name, const std::vector<PeopleEntry>& people,
                       std::string_view person) {
  if (file_name.find(".captions.") != std::string_view::npos) return false;
  const auto names = people_named_in_text(file_name, people);
  return std::find(names.begin(), names.end(), person) != names.end();
}

bool cool_down_over(const std::map<std::string, std::chrono::steady_clock::time_point>& seen,
                    const std::string& key, std::chrono::steady_clock::time_point now) {
  auto it = seen.find(key);
  if (it == seen.end()) return true;
  return std::chrono::duration_cast<std::chrono::seconds>(now - it->second) >= kCoolDown;
}

std::string circle_of(const PeopleEntry& entry) {
  return entry.circle.empty() ? "everyone" : entry.circle;
}

PersonFilmView person_film_view(const PeopleEntry& entry, const std::filesystem::path& folder,
                                const CircleMap& circles, const std::filesystem::path& vault) {
  const std::string circle = circle_of(entry);
  auto it = circles.find(circle);
  return {entry.name, circle, it != circles.end() && it->second == entry.name,
          relative_text(folder, vault)};
}

ReviewedFolderView reviewed_folder_view(const std::filesystem::path& vault,
                                        const std::filesystem::path& note, std::string_view text,
                                        const StoryRecord& story) {
  namespace fs = std::filesystem;
  const fs::path full_note = note.is_absolute() ? note : vault / note;
  const fs::path folder = full_note.has_parent_path() ? full_note.parent_path() : vault;

  CircleMap circles;
  for (const auto& p : story.people) {
    if (p.marked) circles[circle_of(p)] = p.name;
  }

  std::vector<std::pair<std::string, std::string>> answers;  // (answered_at, answer)
  std::error_code ec;
  for (fs::directory_iterator kinds(vault / "Registry", ec), end; !ec && kinds != end;
       kinds.increment(ec)) {
    std::error_code inner;
    for (fs::directory_iterator cards(kinds->path() / "questions", inner), done;
         !inner && cards != done; cards.increment(inner)) {
      std::string card_text;
      try {
        card_text = notes::read_note_file(cards->path());
      } catch (const std::exception&) {
        continue;
      }
      const auto front = notes::read_frontmatter_value(card_text).mapping;
      auto field = [&](std::string_view key) -> std::optional<std::string> {
        const serial::YamlValue* v = front.find(key);
        return v ? v->as_string() : std::nullopt;
      };
      auto answer = field("answer");
      auto review = field("review");
      if (!decisions::cards::is_answered_card(card_text) || !answer || answer->empty() || !review) {
        continue;
      }
      fs::path reviewed(*review);
      if (!reviewed.is_absolute()) reviewed = vault / reviewed;
      if (reviewed.parent_path() != folder) continue;
      answers.emplace_back(field("answered_at").value_or(""), *answer);
    }
  }
  std::sort(answers.begin(), answers.end());
  for (const auto& [at, answer] : answers) {
    if (auto person = person_named_in_text(answer, story.people)) {
      circles.try_emplace(circle_of(*person), person->name);
    }
  }

  ReviewedFolderView view{relative_text(full_note, vault),
                          std::string(text),
                          story.title,
                          story.period,
                          story.note,
                          {}};
  for (const auto& p : story.people)
    view.people.push_back(person_film_view(p, folder, circles, vault));
  return view;
}

}  // namespace tessaly::cards
