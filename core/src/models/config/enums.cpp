#include "core/src/models/config/enums.h"

namespace tessaly::models::config {

using serial::EnumEntry;
using serial::EnumTable;

const EnumTable<ClaudeBackend>& serial_enum(const ClaudeBackend*) {
  static constexpr EnumEntry<ClaudeBackend> entries[] = {
      {ClaudeBackend::Anthropic, "anthropic", "Anthropic"},
      {ClaudeBackend::OllamaLocal, "ollama_local", "OllamaLocal"},
      {ClaudeBackend::OllamaCloud, "ollama_cloud", "OllamaCloud"},
      {ClaudeBackend::SwiftlmLocal, "swiftlm_local", "SwiftlmLocal"},
  };
  static const EnumTable<ClaudeBackend> table{"ClaudeBackend", entries};
  return table;
}

const EnumTable<AgentHarnessKind>& serial_enum(const AgentHarnessKind*) {
  static constexpr EnumEntry<AgentHarnessKind> entries[] = {
      {AgentHarnessKind::Claude, "claude", "Claude"},
      {AgentHarnessKind::Codex, "codex", "Codex"},
  };
  static const EnumTable<AgentHarnessKind> table{"AgentHarnessKind", entries};
  return table;
}

const EnumTable<VlmBackend>& serial_enum(const VlmBackend*) {
  static constexpr EnumEntry<VlmBackend> entries[] = {
      {VlmBackend::Ollama, "ollama", "Ollama"},
      {VlmBackend::Swiftlm, "swiftlm", "Swiftlm"},
  };
  static const EnumTable<VlmBackend> table{"VlmBackend", entries};
  return table;
}

const EnumTable<PowerPolicy>& serial_enum(const PowerPolicy*) {
  static constexpr EnumEntry<PowerPolicy> entries[] = {
      {PowerPolicy::Always, "always", "Always"},
      {PowerPolicy::HighPowerOnly, "high_power_only", "HighPowerOnly"},
      {PowerPolicy::AcOnly, "ac_only", "AcOnly"},
      {PowerPolicy::Manual, "manual", "Manual"},
  };
  static const EnumTable<PowerPolicy> table{"PowerPolicy", entries};
  return table;
}

const EnumTable<PowerState>& serial_enum(const PowerState*) {
  static constexpr EnumEntry<PowerState> entries[] = {
      {PowerState::Ac, "ac", "Ac"},
      {PowerState::BatteryHighPower, "battery_high_power", "BatteryHighPower"},
      {PowerState::BatteryAutoPower, "battery_auto_power", "BatteryAutoPower"},
      {PowerState::BatteryLowPower, "battery_low_power", "BatteryLowPower"},
  };
  static const EnumTable<PowerState> table{"PowerState", entries};
  return table;
}

const EnumTable<HostArch>& serial_enum(const HostArch*) {
  static constexpr EnumEntry<HostArch> entries[] = {
      {HostArch::AppleSilicon, "apple_silicon", "AppleSilicon"},
      {HostArch::Intel, "intel", "Intel"},
  };
  static const EnumTable<HostArch> table{"HostArch", entries};
  return table;
}

}  // namespace tessaly::models::config
