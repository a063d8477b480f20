// Small questions asked of one question card's file: has it been closed, and
// when; what should the agent that asked be told now that it is answered.
// The card's front matter is read as a YAML mapping (a key counts only when
// its value is a YAML string); nothing is ever written. None of these fails:
// what cannot be read gives no answer.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/serial/yaml_value.h"

namespace tessaly::cards {

// "{slug}@{closing time}" from a card's front matter, the time being a
// non-empty `answered_at`, else `dismissed_at` (possibly empty), else empty;
// none without a non-empty `slug`.
std::optional<std::string> question_closed_at(const serial::YamlValue& card);

// The general reply to the agent for an answered card: what it asked (its
// first 140 characters) and what the person answered.
std::optional<std::string> answer_relay_message(const serial::YamlValue& card);

// question_closed_at of the card file; none when it cannot be read.
std::optional<std::string> question_closed_signature(const std::filesystem::path& card);

// The replies that other services give for cards they raised, asked before
// the general reply. Either may be left empty.
struct CardReplies {
  // The guard rails' reply for an automation-permission or home-guard card.
  std::function<std::optional<std::string>(const std::filesystem::path& card)> guard_card_reply;
  // The studio-note rules' reply for a card sent back as off.
  std::function<std::optional<std::string>(std::string_view card_text)> card_off_labels;
};

// The text for the agent that asked, for an answered card (its status read
// by decisions::cards::card_status, as every card rule reads it) with a
// non-empty `answer`: the first reply of the guard rails,
// the studio-note rules and the general reply; none otherwise.
std::optional<std::string> answered_question_message(const std::filesystem::path& card,
                                                     const CardReplies& replies = {});

}  // namespace tessaly::cards
