// The consent card `may-i-work-as-you`: the one card through which the person
// accepts that an AI agent works as them. Its wording, its fixed text, and
// what the person's answer on it means. The file work is the consent card
// service's (core-lib/src/services/consent_card). Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/src/edition.h"
#include "decisions/src/cards/agent_acceptance.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

inline constexpr std::string_view kConsentSlug = "may-i-work-as-you";

struct AcceptanceWording {
  std::string question;
  std::string opening;  // may be empty
  std::vector<TermsSegment> pieces;
  std::string accept;
  std::string decline;
  std::string declined_note;
  std::uint32_t version = kAcceptanceWording;
};

// The card's wording in the person's language: the question, the body as the
// opening, the terms sentence as the pieces, and the card's own answers.
AcceptanceWording acceptance_wording(const edition::Edition& edition, std::string_view product,
                                     std::string_view terms_page, bool provider_is_openai,
                                     const i18n::Locale& locale);

// Each piece's text, followed by " (link)" when it has one.
std::string join_wording_pieces(const std::vector<TermsSegment>& pieces);

// The whole card, open, asked at `asked_at`. A card raised again after a
// refusal (`declined`) carries `declined_at` and starts its note with the
// declined note.
std::string render_consent_card(const AcceptanceWording& wording, std::string_view asked_at,
                                bool declined);

enum class ConsentAnswer { Accepted, Declined, NotApplicable };

// What the card's state says: accepted when answered with its accept answer
// (spaces around ignored), declined when answered otherwise or dismissed;
// not applicable for another card, an open one, or one already recorded.
ConsentAnswer consent_answer_state(std::string_view card);

// Whether the card is answered with exactly its decline answer (spaces
// around ignored): only then is it asked again with the declined wording.
bool is_answered_with_decline(std::string_view card);

}  // namespace tessaly::decisions::cards
