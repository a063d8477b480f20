#include "decisions/src/cards/agent_acceptance.h"

#include "core/src/serial/serial.h"

namespace tessaly::decisions::cards {
namespace {

std::string sessions_text(std::string_view id, const i18n::Locale& locale,
                          const i18n::Placeholders& pairs = {}) {
  return i18n::i18n_lookup_pc("sessions", id, pairs, locale);
}

}  // namespace

const serial::Schema<AgentAcceptance>& serial_schema(const AgentAcceptance*) {
  static const serial::Schema<AgentAcceptance> s("AgentAcceptance", [](auto& s) {
    s.field("acceptedAt", &AgentAcceptance::accepted_at);
    s.field("wording", &AgentAcceptance::wording);
    s.field("product", &AgentAcceptance::product);
    s.field("atTrigger", &AgentAcceptance::at_trigger);
    s.field("atQuestion", &AgentAcceptance::at_question);
    s.field("atQuestionText", &AgentAcceptance::at_question_text);
    s.field("declined", &AgentAcceptance::declined);
  });
  return s;
}

AcceptanceTexts acceptance_texts(const edition::Edition& edition, bool quit_only,
                                 std::string_view product, std::string_view product_terms,
                                 bool provider_is_openai, const i18n::Locale& locale) {
  const std::string name(product);
  AcceptanceTexts out;
  out.question = sessions_text("acceptance_opening", locale);
  const std::string body = sessions_text("acceptance_body", locale, {{"product", name}});
  const std::string provider = provider_is_openai ? "OpenAI" : "Anthropic";
  out.terms = terms_segments(
      sessions_text("acceptance_terms", locale, {{"product", name}, {"provider", provider}}),
      {std::string(product_terms),
       std::string(provider_is_openai ? kOpenAiTerms : kAnthropicTerms)});
  const std::string_view id = edition.id;
  if (quit_only) {
    out.paragraphs = {body};
    out.decline = sessions_text("acceptance_decline_quit", locale, {{"product", name}});
  } else {
    std::string work = id == "pennrow" ? sessions_text("acceptance_work_money", locale)
                       : (id == "tallowin" || id == "corvath")
                           ? "the reading, the placing, the drafts"
                       : id == "brevant" ? "the hunting, the matching, the letter"
                                         : "the hunting, the matching, the write-up";
    out.paragraphs = {body, sessions_text("acceptance_withhold", locale, {{"work", work}})};
    out.decline = sessions_text("acceptance_decline_fetch", locale);
    const std::string where = id == "pennrow"   ? "the export in the money folder"
                              : id == "brevant" ? "the file in the period folder"
                                                : "the file in the data folder";
    out.fetch_message =
        "I will fetch this one myself — don’t sign into the portal for it. I’ll put " + where +
        ". Carry on with everything else.";
  }
  out.accept = sessions_text("acceptance_accept", locale);
  out.decline_card = sessions_text("acceptance_decline_card", locale);
  out.declined_note = sessions_text("acceptance_declined_note", locale, {{"product", name}});
  return out;
}

std::vector<TermsSegment> terms_segments(std::string_view text,
                                         const std::vector<std::string>& links) {
  std::vector<TermsSegment> out;
  std::size_t link = 0;
  while (!text.empty()) {
    const std::size_t open = text.find("[[");
    const std::size_t close = open == std::string_view::npos ? open : text.find("]]", open + 2);
    if (close == std::string_view::npos) {
      out.push_back({std::string(text), std::nullopt});
      break;
    }
    if (open > 0) out.push_back({std::string(text.substr(0, open)), std::nullopt});
    out.push_back({std::string(text.substr(open + 2, close - open - 2)),
                   link < links.size() ? std::optional(links[link]) : std::nullopt});
    ++link;
    text.remove_prefix(close + 2);
  }
  return out;
}

std::optional<AgentAcceptance> acceptance_record(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  try {
    return serial::read_json_text<AgentAcceptance>(*text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

AgentAcceptance record_acceptance(std::optional<AgentAcceptance> existing, std::string_view at,
                                  std::optional<std::string_view> trigger,
                                  std::optional<std::pair<std::string, std::string>> question,
                                  std::string_view product) {
  if (existing && existing->accepted_at) return *existing;
  AgentAcceptance out = existing.value_or(AgentAcceptance{});
  out.accepted_at = std::string(at);
  out.wording = kAcceptanceWording;
  out.product = std::string(product);
  out.at_trigger = std::string(trigger.value_or("setup:browser-check"));
  out.at_question = question ? std::optional(question->first) : std::nullopt;
  out.at_question_text = question ? std::optional(question->second) : std::nullopt;
  return out;
}

std::string write_acceptance(const AgentAcceptance& record) {
  try {
    return serial::write_json_text(record);
  } catch (const std::exception&) {
    return "{}";
  }
}

}  // namespace tessaly::decisions::cards
