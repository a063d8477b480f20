// Two small readers that turn what a person wrote into a decision: the agent
// engine picked on the engine card, and the pause flag of a workstream note.
// Pure.
#pragma once

#include <optional>
#include <string_view>

namespace tessaly::decisions::cards {

enum class EngineChoice { ClaudeCode, Codex };

// The engine card's answer labels, in the order offered.
inline constexpr std::string_view kClaudeLabel = "Claude (Anthropic)";
inline constexpr std::string_view kChatGptLabel = "ChatGPT (OpenAI)";

// The engine whose label, or short form before " (", equals the trimmed
// answer in any ASCII case; none for any other answer.
std::optional<EngineChoice> engine_choice_from_label(std::string_view answer);

// True when the note's front-matter `paused` reads "true" in any ASCII case.
bool is_paused(std::string_view note_text);

}  // namespace tessaly::decisions::cards
