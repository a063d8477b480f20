// Spoken answers on cards. While a recorded answer is on its way, the card
// carries its state in three front-matter keys: `answer_pending` ("spoken" or
// "recording_unreadable"), `answer_recording` (the audio file) and
// `answer_recording_seconds`. The keys only matter on an open card. These
// rules write and read them (reading with card_fields; a rewritten card loses
// a leading byte-order mark), and the small rules the spoken-answer routes
// share. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "decisions/src/cards/off_reasons.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

using FieldPairs = std::vector<std::pair<std::string, std::string>>;

// Marks an open card as answered by the recording; any earlier spoken-answer
// keys go first. None when the card is not open or has no front matter.
std::optional<std::string> mark_answer_spoken(std::string_view card, std::string_view recording,
                                              std::uint32_t seconds);

// Clears the spoken-answer keys and, when the card is still open, marks the
// recording unreadable. None without front matter.
std::optional<std::string> mark_recording_unreadable(std::string_view card);

bool is_recording_unreadable(std::string_view card);

struct SpokenAnswerState {
  std::string recording;
  std::uint32_t seconds = 0;  // 0 when not given or not a number
  bool operator==(const SpokenAnswerState&) const = default;
};

// The recording waiting to be applied to an open card, or none.
std::optional<SpokenAnswerState> question_card_answer_state(std::string_view card);

// A decimal number of 32 bits, trimmed, one leading "+" allowed.
std::optional<std::uint32_t> parse_card_number(std::string_view text);

// Sets the fields like set_frontmatter_fields, but keeps the body byte for
// byte (its leading blank lines too). None without front matter.
std::optional<std::string> set_card_fields_keep_body(std::string_view card,
                                                     const FieldPairs& fields);

// Removes the spoken-answer keys (spoken_answer_entries: `answer_recording`,
// `answer_recording_seconds` and an `answer_pending` of "spoken" or
// "recording_unreadable"; another `answer_pending` stays), each entry whole
// with the lines of its value. Lines inside another key's value stay, however
// they read. The body is kept. None without front matter.
std::optional<std::string> clear_spoken_answer_keys(std::string_view card);

// The answer composed from typed and spoken words and the attachments; none
// when it comes out empty.
std::optional<std::string> compose_card_answer(std::optional<std::string_view> first,
                                               std::optional<std::string_view> second,
                                               const std::vector<std::string>& attachments,
                                               const i18n::Locale& locale);

// Where a recorded answer goes, as the spoken-answer routes build it.
namespace spoken {
struct Card {
  std::string slug;
};
struct CardWithReasons {
  std::string slug;
  std::vector<OffReason> reasons;
};
struct Map {
  std::string first, second;
};
struct Studio {
  std::string name;
};
struct Period {
  std::string first, second;
};
struct Other {
  std::string text;
};
}  // namespace spoken
using SpokenDestination = std::variant<spoken::Card, spoken::CardWithReasons, spoken::Map,
                                       spoken::Studio, spoken::Period, spoken::Other>;

// What the destination lacks: "no card", "no reason picked", "no map",
// "no studio" or "no period"; none when it is complete.
std::optional<std::string> spoken_destination_gap(const SpokenDestination& destination);

// "running" unless the status is one of "sent", "done", "filed", "review".
std::optional<std::string> card_running_label(std::optional<std::string_view> status);

}  // namespace tessaly::decisions::cards
