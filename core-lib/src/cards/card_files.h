// Putting new cards into a questions folder. Every writer of a new card goes
// through here, so a card never replaces another and never lands outside the
// folder.
//
// Blocking file work on the caller's thread; any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace tessaly::cards {

// Whether a slug may name a card file: 1 to 160 bytes of a-z, 0-9 and "-"
// (new_question_slug makes only such slugs, possibly starting with "-").
bool is_card_file_slug(std::string_view slug);

struct WrittenCard {
  std::string slug;
  std::filesystem::path path;
};

// Writes a new card "<slug>.md" into `questions` (created with its parents).
// When that name is taken, the next free one of "<slug>-2", "<slug>-3", ...
// is used; `render` gets the slug finally chosen and returns the whole card
// text. The name is claimed before the text is written, so two writers never
// pick the same one, and the text is written through the atomic writer.
//
// Throws tessaly::Error when the slug is not a card file slug ("... is not a
// card name: ..."), when no name is free after 99 tries, or when the folder
// or the file cannot be written; nothing is then left behind and no other
// card is touched.
WrittenCard write_new_card(const std::filesystem::path& questions, std::string_view slug,
                           const std::function<std::string(std::string_view slug)>& render);

}  // namespace tessaly::cards
