// The configuration's enums. Their texts are their serialised forms; the
// display names are how log lines name them.
#pragma once

#include "core/src/serial/enum_table.h"

namespace tessaly::models::config {

// Where Claude Code's model runs.
enum class ClaudeBackend { Anthropic, OllamaLocal, OllamaCloud, SwiftlmLocal };
// Which agent program runs the agent sessions.
enum class AgentHarnessKind { Claude, Codex };
// Which local model server captions photos.
enum class VlmBackend { Ollama, Swiftlm };
// When a kind of background work may run, by power source.
enum class PowerPolicy { Always, HighPowerOnly, AcOnly, Manual };
// The computer's power state as last reported by the shell.
enum class PowerState { Ac, BatteryHighPower, BatteryAutoPower, BatteryLowPower };
// The processor family that selects the recommended local models.
enum class HostArch { AppleSilicon, Intel };

const serial::EnumTable<ClaudeBackend>& serial_enum(const ClaudeBackend*);
const serial::EnumTable<AgentHarnessKind>& serial_enum(const AgentHarnessKind*);
const serial::EnumTable<VlmBackend>& serial_enum(const VlmBackend*);
const serial::EnumTable<PowerPolicy>& serial_enum(const PowerPolicy*);
const serial::EnumTable<PowerState>& serial_enum(const PowerState*);
const serial::EnumTable<HostArch>& serial_enum(const HostArch*);

}  // namespace tessaly::models::config
