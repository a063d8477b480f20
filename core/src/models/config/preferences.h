// The person's preferences nested in the configuration, and the command lines
// that start Claude Code for a model backend.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/src/models/config/enums.h"
#include "core/src/serial/codec.h"

namespace tessaly::models::config {

// One area of the person's life.
struct LifeDomain {
  std::string name;
  std::string description;
  std::string check_in;
  std::string icon;
};

// The person's switch for favour asks.
struct BrevantAsks {
  bool silenced = false;
  std::optional<std::string> silenced_at;      // RFC 3339, UTC
  std::optional<std::string> silenced_reason;  // "user", "agent", ...
};

// The capture and processing switches.
struct AppFeatures {
  bool capture_voice_memos = false;
  bool capture_photos = false;
  bool capture_videos = false;
  bool capture_time_logs = false;
  bool capture_breadcrumbs = false;
  bool transcribe_audio = false;
  bool caption_photos = false;
  bool generate_rollups = false;
  bool time_reporting = false;
  bool claude_code = false;

  bool operator==(const AppFeatures&) const = default;
};

// A power policy for each kind of background work.
struct ProcessingPolicy {
  PowerPolicy vlm_captioning = PowerPolicy::HighPowerOnly;
  PowerPolicy voice_transcription = PowerPolicy::Always;
  PowerPolicy triage = PowerPolicy::Always;
  PowerPolicy llm_dreamer = PowerPolicy::Manual;
};

const serial::Schema<LifeDomain>& serial_schema(const LifeDomain*);
const serial::Schema<BrevantAsks>& serial_schema(const BrevantAsks*);
const serial::Schema<AppFeatures>& serial_schema(const AppFeatures*);
const serial::Schema<ProcessingPolicy>& serial_schema(const ProcessingPolicy*);

// What the Claude Code command lines are built from. The lines are typed into
// a bash pane, so every value is quoted for bash here; callers pass values as
// they are (the prompt with its apostrophes untouched).
struct ClaudeLaunch {
  std::string prompt;
  std::string claude_program;
  std::string ollama_model;
  std::string swiftlm_model;
  std::string base_url;
  std::string ollama_program;   // may be empty: "ollama" from the PATH
  std::string permission_mode;  // one of the modes Claude Code knows
  std::string extra;            // further arguments, already shell-safe; begins with a space
  std::uint16_t ollama_port = 21434;
  ClaudeBackend backend = ClaudeBackend::Anthropic;
};

// " --session-id <id>", the leading space included.
std::string session_id_argument(std::string_view session_id);

// The line that starts an unattended Claude Code session with its prompt.
std::string claude_launch_command(const ClaudeLaunch& launch);
// The line that starts Claude Code for the person: no permission mode, no prompt.
std::string claude_interactive_command(const ClaudeLaunch& launch);
// The unattended line with "-p " before the quoted prompt: one answer, then exit.
std::string claude_one_shot_command(const ClaudeLaunch& launch);
// True when the output shows Claude Code refusing the permission mode.
bool permission_mode_rejected(std::string_view output);

// Quotes `s` as one bash word (single quotes; an apostrophe becomes '\'').
std::string shell_quote(std::string_view s);
// `s` unchanged when it is a plain word of safe characters, else shell_quote(s).
std::string shell_word(std::string_view s);
// Whether `mode` is one of the permission modes Claude Code accepts.
bool is_known_permission_mode(std::string_view mode);
// Whether a model name holds only the characters model names use.
bool is_safe_model_name(std::string_view model);

}  // namespace tessaly::models::config
