#include "core/src/models/config/preferences.h"

#include <fmt/format.h>

#include <array>

#include "core/src/log.h"
#include "core/src/text/letter_case.h"

namespace tessaly::models::config {

using serial::Schema;

const Schema<LifeDomain>& serial_schema(const LifeDomain*) {
  static const Schema<LifeDomain> s("LifeDomain", [](auto& s) {
    s.field("name", &LifeDomain::name).required();
    s.field("description", &LifeDomain::description).required();
    s.field("check_in", &LifeDomain::check_in).required();
    s.field("icon", &LifeDomain::icon);
  });
  return s;
}

const Schema<BrevantAsks>& serial_schema(const BrevantAsks*) {
  static const Schema<BrevantAsks> s("BrevantAsks", [](auto& s) {
    s.field("silenced", &BrevantAsks::silenced);
    s.field("silenced_at", &BrevantAsks::silenced_at);
    s.field("silenced_reason", &BrevantAsks::silenced_reason);
  });
  return s;
}

const Schema<AppFeatures>& serial_schema(const AppFeatures*) {
  static const Schema<AppFeatures> s("AppFeatures", [](auto& s) {
    s.field("capture_voice_memos", &AppFeatures::capture_voice_memos);
    s.field("capture_photos", &AppFeatures::capture_photos);
    s.field("capture_videos", &AppFeatures::capture_videos);
    s.field("capture_time_logs", &AppFeatures::capture_time_logs);
    s.field("capture_breadcrumbs", &AppFeatures::capture_breadcrumbs);
    s.field("transcribe_audio", &AppFeatures::transcribe_audio);
    s.field("caption_photos", &AppFeatures::caption_photos);
    s.field("generate_rollups", &AppFeatures::generate_rollups);
    s.field("time_reporting", &AppFeatures::time_reporting);
    s.field("claude_code", &AppFeatures::claude_code);
  });
  return s;
}

const Schema<ProcessingPolicy>& serial_schema(const ProcessingPolicy*) {
  static const Schema<ProcessingPolicy> s("ProcessingPolicy", [](auto& s) {
    s.field("vlm_captioning", &ProcessingPolicy::vlm_captioning);
    s.field("voice_transcription", &ProcessingPolicy::voice_transcription);
    s.field("triage", &ProcessingPolicy::triage);
    s.field("llm_dreamer", &ProcessingPolicy::llm_dreamer);
  });
  return s;
}

// ---------------------------------------------------------------- launch lines

namespace {

bool is_plain_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == '/' || c == ':' || c == '@' || c == '+' || c == ',' ||
         c == '=';
}

constexpr std::array<std::string_view, 6> kPermissionModes = {
    "acceptEdits", "auto", "bypassPermissions", "default", "dontAsk", "plan"};

auto logger() {
  return log::get("tessaly::models::config");
}

// A permission mode outside the known set never reaches the line: it falls back
// to Claude Code's own default, which asks before acting.
std::string checked_mode(std::string_view mode) {
  if (is_known_permission_mode(mode)) return std::string(mode);
  logger()->warn("Permission mode {:?} is not one Claude Code knows; using \"default\" instead.",
                 std::string(mode));
  return "default";
}

// A model name with characters no model name has is left out rather than
// passed to the shell.
std::string checked_model(std::string_view model) {
  if (is_safe_model_name(model)) return std::string(model);
  logger()->warn("Model name {:?} holds characters model names do not use; it is left out.",
                 std::string(model));
  return {};
}

std::string ollama_word(const ClaudeLaunch& l) {
  auto first = l.ollama_program.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "ollama";
  auto last = l.ollama_program.find_last_not_of(" \t\r\n");
  return shell_word(std::string_view(l.ollama_program).substr(first, last - first + 1));
}

}  // namespace

std::string shell_quote(std::string_view s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

std::string shell_word(std::string_view s) {
  if (s.empty()) return "''";
  for (char c : s) {
    if (!is_plain_char(c)) return shell_quote(s);
  }
  return std::string(s);
}

bool is_known_permission_mode(std::string_view mode) {
  for (auto m : kPermissionModes) {
    if (m == mode) return true;
  }
  return false;
}

bool is_safe_model_name(std::string_view model) {
  for (char c : model) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.' || c == '/' || c == ':' || c == '@' || c == '+';
    if (!ok) return false;
  }
  return true;
}

std::string session_id_argument(std::string_view session_id) {
  return fmt::format(" --session-id {}", shell_word(session_id));
}

std::string claude_launch_command(const ClaudeLaunch& l) {
  const std::string mode = checked_mode(l.permission_mode);
  const std::string prompt = shell_quote(l.prompt);
  switch (l.backend) {
    case ClaudeBackend::Anthropic:
      return fmt::format("{} --permission-mode {}{} {}", shell_word(l.claude_program), mode,
                         l.extra, prompt);
    case ClaudeBackend::OllamaLocal:
    case ClaudeBackend::OllamaCloud:
      return fmt::format(
          "OLLAMA_HOST=127.0.0.1:{} {} launch claude --model {} -- --permission-mode {}{} {}",
          l.ollama_port, ollama_word(l), shell_word(checked_model(l.ollama_model)), mode, l.extra,
          prompt);
    case ClaudeBackend::SwiftlmLocal:
      return fmt::format("ANTHROPIC_BASE_URL={} CLAUDE_LOCAL_MODEL={} {} --permission-mode {}{} {}",
                         shell_quote(l.base_url), shell_quote(checked_model(l.swiftlm_model)),
                         shell_word(l.claude_program), mode, l.extra, prompt);
  }
  return {};
}

std::string claude_interactive_command(const ClaudeLaunch& l) {
  switch (l.backend) {
    case ClaudeBackend::Anthropic:
      return shell_word(l.claude_program) + l.extra;
    case ClaudeBackend::OllamaLocal:
    case ClaudeBackend::OllamaCloud:
      return fmt::format("OLLAMA_HOST=127.0.0.1:{} {} launch claude --model {}{}", l.ollama_port,
                         ollama_word(l), shell_word(checked_model(l.ollama_model)),
                         l.extra.empty() ? std::string() : " --" + l.extra);
    case ClaudeBackend::SwiftlmLocal:
      return fmt::format("ANTHROPIC_BASE_URL={} CLAUDE_LOCAL_MODEL={} {}{}",
                         shell_quote(l.base_url), shell_quote(checked_model(l.swiftlm_model)),
                         shell_word(l.claude_program), l.extra);
  }
  return {};
}

std::string claude_one_shot_command(const ClaudeLaunch& l) {
  std::string line = claude_launch_command(l);
  std::string quoted = shell_quote(l.prompt);
  auto at = line.rfind(quoted);
  if (at == std::string::npos) return line;
  return line.substr(0, at) + "-p " + line.substr(at);
}

bool permission_mode_rejected(std::string_view output) {
  static constexpr std::array<std::string_view, 5> kRefusals = {
      "is invalid", "allowed choices", "invalid choice", "unknown option", "invalid value"};
  std::size_t start = 0;
  while (start <= output.size()) {
    auto end = output.find('\n', start);
    std::string_view line =
        output.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    auto b = line.find_first_not_of(" \t\r\n\f\v");
    auto e = line.find_last_not_of(" \t\r\n\f\v");
    std::string lower;
    if (b != std::string_view::npos) {
      lower = text::ascii_lower(line.substr(b, e - b + 1));
    }
    if (lower.rfind("error:", 0) == 0 && lower.find("permission-mode") != std::string::npos) {
      for (auto r : kRefusals) {
        if (lower.find(r) != std::string::npos) return true;
      }
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return false;
}

}  // namespace tessaly::models::config
