#include "decisions/src/cards/card_restore.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/src/serial/serial.h"
#include "core/src/text/letters.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_fields.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/frontmatter/fields.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::decisions::cards {
namespace {

using text::trim_white_space;

constexpr std::string_view kWithdrawnTail = "after this card was withdrawn.";
constexpr std::string_view kFromVaultHistory = "the vault's history";
constexpr std::string_view kFromThisComputer = "what this computer kept of it";

std::string restore_line(std::string_view date, std::string_view source) {
  return "Restored on " + std::string(date) + " from " + std::string(source) +
         ": it was answered after its file was gone.";
}

bool key_start(char32_t c) {
  return c == '_' || (c < 0x80 ? ((c | 0x20) >= 'a' && (c | 0x20) <= 'z')
                               : text::is_letter_or_digit(c) && !(c >= '0' && c <= '9'));
}

// The key of a line by the strict rule (a letter or "_" first, then letters,
// digits, "-" and "_"), or an empty view.
std::string_view strict_key(std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string_view key = line.substr(0, colon);
  std::size_t i = 0;
  if (!key_start(text::decode_utf8(key, i))) return {};
  while (i < key.size()) {
    char32_t c = text::decode_utf8(key, i);
    if (!(c == '-' || c == '_' || text::is_letter_or_digit(c))) return {};
  }
  return key;
}

}  // namespace

bool is_withdrawn(std::string_view status, std::optional<std::string_view> dismissed_by) {
  if (status != "dismissed") return false;
  if (!dismissed_by) return true;
  std::string_view by = trim_white_space(*dismissed_by);
  return by != "app" && by != "user" && by != "zembrel";
}

std::string mark_answered_after_withdrawal(std::string_view note, std::string_view date) {
  if (note.find(kWithdrawnTail) != std::string_view::npos) return std::string(note);
  std::string out(trim_trailing_line_feeds(note));
  out += "\n\nAnswered on " + std::string(date) + " " + std::string(kWithdrawnTail) + "\n";
  return out;
}

std::optional<std::string> reopen_restored_card(std::string_view note, std::string_view date,
                                                bool from_this_computer) {
  auto block = read_card_block(note);
  if (!block) return std::nullopt;
  auto status = card_status(note);
  if (status && *status != "open" && !is_withdrawn(*status, card_field(*block, "dismissed_by"))) {
    return std::string(note);
  }
  auto reopened = frontmatter::set_frontmatter_fields(text::strip_bom(note), {{"status", "open"}});
  if (!reopened) return std::nullopt;
  std::string out(trim_trailing_line_feeds(*reopened));
  out += "\n\n" + restore_line(date, from_this_computer ? kFromThisComputer : kFromVaultHistory) +
         "\n";
  return out;
}

std::optional<std::string> rebuild_card_from_route(std::string_view slug, const CardRoute& route,
                                                   std::optional<std::string_view> question,
                                                   std::string_view date) {
  std::vector<std::string> lines{"entity_type: question", "slug: " + card_field_value(slug)};
  std::vector<std::string> keys{"entity_type", "slug"};
  for (const auto& line : route.lines) {
    // A kept line is one line; one holding a line break would add lines.
    if (line.find_first_of("\r\n") != std::string::npos) continue;
    std::string key(strict_key(line));
    if (key.empty() || key == "slug" || key == "status" || key == "entity_type") continue;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    lines.push_back(line);
  }
  if (question && !trim_white_space(*question).empty() &&
      std::find(keys.begin(), keys.end(), "question") == keys.end()) {
    lines.push_back("question: " + frontmatter::yaml_quote(trim_white_space(*question)));
  }
  auto asked_by = std::find_if(lines.begin(), lines.end(),
                               [](const std::string& l) { return strict_key(l) == "asked_by"; });
  if (asked_by == lines.end() ||
      trim_white_space(std::string_view(*asked_by).substr(std::string_view("asked_by:").size()))
          .empty()) {
    return std::nullopt;
  }
  lines.push_back("status: open");
  std::string out = "---\n";
  for (const auto& line : lines) out += line + "\n";
  out += "---\n\n" + restore_line(date, kFromThisComputer) + "\n";
  return out;
}

CardRoutes parse_card_routes(std::string_view text) {
  CardRoutes routes;
  try {
    // Our reader, not nlohmann's: it refuses nesting deep enough to make
    // dump() below run out of stack.
    auto doc = serial::read_json_text<nlohmann::json>(text);
    if (!doc.is_object()) return {};
    if (auto v = doc.find("version"); v != doc.end() && !v->is_null()) {
      routes.version = v->get<std::int64_t>();
    }
    auto cards = doc.find("cards");
    if (cards == doc.end()) return routes;
    if (!cards->is_object()) return {};
    for (auto& [slug, value] : cards->items()) {
      CardRoute route;
      if (!value.is_object()) return {};
      if (auto v = value.find("identity"); v != value.end() && !v->is_null()) {
        route.identity = v->get<std::string>();
      }
      if (auto v = value.find("lines"); v != value.end()) {
        route.lines = v->get<std::vector<std::string>>();
      }
      if (auto v = value.find("seen_at"); v != value.end() && !v->is_null()) {
        route.seen_at = v->is_string() ? v->get<std::string>() : v->dump();
      }
      routes.cards.emplace(slug, std::move(route));
    }
  } catch (const nlohmann::json::exception&) {
    return {};
  } catch (const serial::SerialError&) {
    return {};
  }
  return routes;
}

}  // namespace tessaly::decisions::cards
