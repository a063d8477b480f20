// Set-up cards answered by voice. The spoken answer arrives in two steps: a
// recording is linked to the card, then its transcribed words become the
// card's answer, or extend an answer already given under its "## Answer"
// heading. These rules rewrite the card note for each step, reading it with
// card_fields; a card rewritten here loses a leading byte-order mark. Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::decisions::cards {

// The linked recording (front-matter `answer_clip`), or none.
std::optional<std::string> setup_answer_clip(std::string_view card);

// Links a recording: `answer_clip` quoted, and `answer_pending: spoken` while
// the card is open. None without front matter.
std::optional<std::string> link_answer_clip(std::string_view card, std::string_view recording);

// Drops the `answer_clip` and `answer_pending` lines. None without front matter.
std::optional<std::string> unlink_answer_clip(std::string_view card);

// Makes the transcribed words the card's answer at `answered_at`: an open
// card is answered and gains an "## Answer" section; an answered card keeps
// its answer and gains the words after it. None when the words are blank or
// the card has no front matter.
std::optional<std::string> answer_setup_card(std::string_view card, std::string_view words,
                                             std::string_view answered_at);

// The answer recorded under the card's last "## Answer" heading, when the
// card is answered; none otherwise.
std::optional<std::string> setup_card_answer_text(std::string_view card);

// Both trimmed; the earlier answer, a blank line and the new one, or
// whichever is not empty.
std::string merge_answers(std::optional<std::string_view> earlier, std::string_view added);

}  // namespace tessaly::decisions::cards
