// Card restore and withdrawal. A spoken answer may reach a card after an
// agent withdrew it, or after its file is gone; the answer is kept anyway.
// A withdrawn card gains one line saying it was answered after withdrawal; a
// card whose file was gone is brought back (from the vault's history, from
// this computer's copy, or rebuilt from the front-matter lines the card
// routes record kept) and reopened with a line saying so. Pure: the caller
// finds the old text, writes the file and passes the date text.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

// A card as this computer last saw it, in `card-routes.json`.
struct CardRoute {
  std::optional<std::string> identity;
  std::vector<std::string> lines;  // the card's front-matter lines
  std::optional<std::string> seen_at;
};

struct CardRoutes {
  std::optional<std::int64_t> version;
  std::map<std::string, CardRoute> cards;  // by slug
};

// Dismissed by anyone but the person, the app or the Zembrel edition.
bool is_withdrawn(std::string_view status, std::optional<std::string_view> dismissed_by);

// The note with "Answered on {date} after this card was withdrawn." added
// once at its end.
std::string mark_answered_after_withdrawal(std::string_view note, std::string_view date);

// The note to write back for a card whose file was gone: an open or withdrawn
// card (or one without status) is reopened with a restore line naming where
// it came from; a closed card comes back as it was. None without front matter.
std::optional<std::string> reopen_restored_card(std::string_view note, std::string_view date,
                                                bool from_this_computer);

// A new open card from the kept front-matter lines; none when they do not
// say who asked.
std::optional<std::string> rebuild_card_from_route(std::string_view slug, const CardRoute& route,
                                                   std::optional<std::string_view> question,
                                                   std::string_view date);

// The record of a `card-routes.json` text; an empty record when the text is
// not a valid record.
CardRoutes parse_card_routes(std::string_view text);

}  // namespace tessaly::decisions::cards
