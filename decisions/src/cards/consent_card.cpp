#include "decisions/src/cards/consent_card.h"

#include <algorithm>

#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::decisions::cards {
namespace {

using frontmatter::frontmatter_field;
using frontmatter::yaml_quote;

void field(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(": ").append(value).append("\n");
}

// Whether the card's `key`, trimmed, is non-empty and equals its trimmed answer.
bool answered_with(std::string_view card, std::string_view key) {
  const auto expected = frontmatter_field(card, key);
  const auto answer = frontmatter_field(card, "answer");
  if (!expected || !answer) return false;
  const std::string_view want = text::trim_white_space(*expected);
  return !want.empty() && want == text::trim_white_space(*answer);
}

}  // namespace

AcceptanceWording acceptance_wording(const edition::Edition& edition, std::string_view product,
                                     std::string_view terms_page, bool provider_is_openai,
                                     const i18n::Locale& locale) {
  AcceptanceTexts texts =
      acceptance_texts(edition, true, product, terms_page, provider_is_openai, locale);
  AcceptanceWording out;
  out.question = std::move(texts.question);
  for (const auto& paragraph : texts.paragraphs) {
    if (!out.opening.empty()) out.opening += "\n\n";
    out.opening += paragraph;
  }
  out.pieces = std::move(texts.terms);
  out.accept = std::move(texts.accept);
  out.decline = std::move(texts.decline_card);
  out.declined_note = std::move(texts.declined_note);
  out.version = texts.wording;
  return out;
}

std::string join_wording_pieces(const std::vector<TermsSegment>& pieces) {
  std::string out;
  for (const auto& piece : pieces) {
    out += piece.text;
    if (piece.link) out.append(" (").append(*piece.link).append(")");
  }
  return out;
}

std::string render_consent_card(const AcceptanceWording& wording, std::string_view asked_at,
                                bool declined) {
  std::string note = wording.opening + "\n\n" + join_wording_pieces(wording.pieces);
  if (declined) note = wording.declined_note + "\n\n" + note;
  std::string out = "---\n";
  field(out, "entity_type", "question");
  field(out, "slug", kConsentSlug);
  field(out, "question", yaml_quote(wording.question));
  field(out, "status", "open");
  field(out, "asked_by", "app:consent");
  field(out, "asked_at", asked_at);
  field(out, "urgency", "high");
  field(out, "kind", "consent");
  field(out, "note", yaml_quote(note));
  field(out, "suggested_actions", yaml_quote(wording.accept + " | " + wording.decline));
  field(out, "accept_answer", yaml_quote(wording.accept));
  field(out, "decline_answer", yaml_quote(wording.decline));
  if (declined) field(out, "declined_at", yaml_quote(asked_at));
  field(out, "wording", std::to_string(wording.version));
  out += "---\n# Question\n\n";
  out.append(wording.question).append("\n\n").append(note).append("\n");
  return out;
}

ConsentAnswer consent_answer_state(std::string_view card) {
  const auto keys = frontmatter::frontmatter_keys(card);
  if (frontmatter_field(card, "slug") != kConsentSlug ||
      std::find(keys.begin(), keys.end(), "consent_recorded") != keys.end()) {
    return ConsentAnswer::NotApplicable;
  }
  const auto status = frontmatter_field(card, "status");
  if (status == "answered") {
    return answered_with(card, "accept_answer") ? ConsentAnswer::Accepted : ConsentAnswer::Declined;
  }
  if (status == "dismissed") return ConsentAnswer::Declined;
  return ConsentAnswer::NotApplicable;
}

bool is_answered_with_decline(std::string_view card) {
  return frontmatter_field(card, "status") == "answered" && answered_with(card, "decline_answer");
}

}  // namespace tessaly::decisions::cards
