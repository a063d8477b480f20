// The one reader of a card's front matter that every card rule uses, so no
// two rules disagree on what a card says (whether it is open or answered
// above all). Pure.
//
// A card is read the way the front-matter editors of frontmatter/fields.h
// see it: a leading byte-order mark is skipped, split_frontmatter finds the
// block, and its entries are the key lines that the editors' walk reaches,
// each with the lines of its value (a block scalar, a double-quoted text over
// several lines, indented or dashed lines under a plain key). A value is read
// as YAML reads it: plain, 'single' or "double" quoted, or a block scalar,
// with a trailing comment and surrounding blanks dropped. An entry YAML
// cannot read on its own gives the text after its colon, trimmed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

struct CardEntry {
  std::string_view key;
  std::size_t first_line = 0;  // the key line, an index into CardBlock::lines
  std::size_t end_line = 0;    // one past the last line of its value
};

// Views into the card text it was read from; valid while that text lives.
struct CardBlock {
  std::vector<std::string_view> lines;  // the YAML lines, carriage returns removed
  std::vector<CardEntry> entries;       // in order, repeats included
  std::string_view body;                // after the closing line, untouched
};

// None without front matter.
std::optional<CardBlock> read_card_block(std::string_view card);

// The value of `entry` as text; none when it is empty, null or a collection.
std::optional<std::string> card_entry_value(const CardBlock& block, const CardEntry& entry);

// The value of the first entry named `key`, as card_entry_value reads it.
std::optional<std::string> card_field(const CardBlock& block, std::string_view key);
std::optional<std::string> card_field(std::string_view card, std::string_view key);

// The card's `status`, trimmed; none when absent or empty.
std::optional<std::string> card_status(std::string_view card);
bool is_answered_card(std::string_view card);

// The entries the spoken-answer rules own: every `answer_recording` and
// `answer_recording_seconds`, and every `answer_pending` whose value is
// "spoken" or "recording_unreadable".
std::vector<CardEntry> spoken_answer_entries(const CardBlock& block);

}  // namespace tessaly::decisions::cards
