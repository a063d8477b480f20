// Acceptance of AI work done as the person: the texts of the consent card
// `may-i-work-as-you` in the person's language (PC wording), and the
// acceptance record kept in `browser-handover.json`, which remembers that,
// when and on what the person accepted. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/src/edition.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::cards {

inline constexpr std::uint32_t kAcceptanceWording = 4;

// Part of the terms sentence: plain words, or words that open `link`.
struct TermsSegment {
  std::string text;
  std::optional<std::string> link;
  bool operator==(const TermsSegment&) const = default;
};

struct AcceptanceTexts {
  std::string question;
  std::vector<std::string> paragraphs;
  std::vector<TermsSegment> terms;
  std::string accept;
  std::string decline;        // quitting, or fetching by hand
  std::string fetch_message;  // typed to the agent when the person fetches; empty when quit-only
  std::string decline_card;   // the short answer that does not accept
  std::string declined_note;
  std::uint32_t wording = kAcceptanceWording;
};

// The terms pages of the two AI providers.
inline constexpr std::string_view kAnthropicTerms =
    "https://www.anthropic.com/legal/consumer-terms";
inline constexpr std::string_view kOpenAiTerms = "https://openai.com/policies/terms-of-use";

AcceptanceTexts acceptance_texts(const edition::Edition& edition, bool quit_only,
                                 std::string_view product, std::string_view product_terms,
                                 bool provider_is_openai, const i18n::Locale& locale);

// The sentence split at "[[...]]": each bracketed part is linked to the next
// of `links` (none when they run out); an unclosed "[[" stays plain text.
std::vector<TermsSegment> terms_segments(std::string_view text,
                                         const std::vector<std::string>& links);

// The acceptance record of `browser-handover.json`.
struct AgentAcceptance {
  std::optional<std::string> accepted_at;
  std::optional<std::uint32_t> wording;
  std::optional<std::string> product;
  std::optional<std::string> at_trigger;
  std::optional<std::string> at_question;
  std::optional<std::string> at_question_text;
  std::vector<std::string> declined;
  bool operator==(const AgentAcceptance&) const = default;
};

// The record in a file's text; none when absent or not such a JSON object.
std::optional<AgentAcceptance> acceptance_record(std::optional<std::string_view> text);

// The record after the person accepted at `at`; an earlier acceptance stands.
// `question` is the card's id and question text.
AgentAcceptance record_acceptance(std::optional<AgentAcceptance> existing, std::string_view at,
                                  std::optional<std::string_view> trigger,
                                  std::optional<std::pair<std::string, std::string>> question,
                                  std::string_view product);

// The record as indented JSON, every member present (null when empty); "{}"
// when it cannot be written.
std::string write_acceptance(const AgentAcceptance& record);

}  // namespace tessaly::decisions::cards
