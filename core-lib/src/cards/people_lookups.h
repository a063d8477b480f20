// Which person of a life-story people list a text or a file name speaks of,
// and the view of the people of a story for one reviewed folder. Names are
// matched as whole words, without regard to case in any script.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::cards {

// One person of a life-story people list.
struct PeopleEntry {
  std::string name;
  std::string alt_name;  // another name the person goes by
  std::string circle;    // empty: the circle "everyone"
  bool marked = false;
  bool operator==(const PeopleEntry&) const = default;
};

// Circle name -> the name of the one person who stands for it.
using CircleMap = std::map<std::string, std::string>;

// What a story's film screen is built from.
struct StoryRecord {
  std::string title;
  std::string period;
  std::optional<std::string> note;
  std::vector<PeopleEntry> people;
  CircleMap circles;
};

// One person of the story, for a reviewed folder.
struct PersonFilmView {
  std::string name;
  std::string circle;      // "everyone" for an empty circle
  bool stands_for_circle;  // the circle map names this person for the circle
  std::string folder;      // the folder, relative to the vault, with "/"
  bool operator==(const PersonFilmView&) const = default;
};

struct ReviewedFolderView {
  std::string note;  // the note's path relative to the vault, with "/"
  std::string text;  // the caller's text, unchanged
  std::string title;
  std::string period;
  std::optional<std::string> story_note;
  std::vector<PersonFilmView> people;
};

// The names of the entries the text names as whole words, sorted by bytes,
// without duplicates, a name dropped when another found name contains it
// ("Anna" gives way to "Anna Berg").
std::vector<std::string> people_named_in_text(std::string_view text,
                                              const std::vector<PeopleEntry>& people);

// The one person the text speaks of: by name when exactly one name is found,
// else by the longest alternative name that nearly fills the text.
std::optional<PeopleEntry> person_named_in_text(std::string_view text,
                                                const std::vector<PeopleEntry>& people);

// Whether the file name names `person` and is not a captions file.
bool file_names_person(std::string_view file_name, const std::vector<PeopleEntry>& people,
                       std::string_view person);

// True when `key` was never seen, or was last seen at least 180 seconds
// before `now`.
bool cool_down_over(const std::map<std::string, std::chrono::steady_clock::time_point>& seen,
                    const std::string& key, std::chrono::steady_clock::time_point now);

std::string circle_of(const PeopleEntry& entry);

// The per-person view of one entry for a folder of the vault.
PersonFilmView person_film_view(const PeopleEntry& entry, const std::filesystem::path& folder,
                                const CircleMap& circles, const std::filesystem::path& vault);

// The story's people for the folder that holds `note`: every circle is
// decided by the marked people first, then by the answered question cards
// whose `review` lies in that folder (oldest answer first).
ReviewedFolderView reviewed_folder_view(const std::filesystem::path& vault,
                                        const std::filesystem::path& note, std::string_view text,
                                        const StoryRecord& story);

}  // namespace tessaly::cards
