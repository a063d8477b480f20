// Small records that several views carry as members: what a piece of work is
// doing (`activity`), what it says of itself (`status`), a count that may be
// exact, a lower bound or unknown (`count`), and an agent's live progress
// (`live`). Each is declared once as a field table, so its JSON text and its
// JSON value are written alike (serial::write_json_text / write_json_value).
// Time stamps pass through as the views give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::decisions::cards {

// One step of live progress; `count` is left out at 1.
struct ProgressStep {
  std::int64_t at = 0;
  std::string kind;
  std::uint32_t count = 1;
  std::optional<std::string> words;
  bool operator==(const ProgressStep&) const = default;
};

// Every member is left out when unset (an empty object when none is set).
struct LiveProgress {
  std::optional<std::int64_t> started_at;
  std::optional<std::int64_t> last_step_at;
  std::vector<ProgressStep> steps;
  bool health = false;
  bool operator==(const LiveProgress&) const = default;
};

namespace activity {
struct Working {
  std::optional<std::string> what;
  std::optional<std::int64_t> since;
  std::optional<LiveProgress> live;
  bool operator==(const Working&) const = default;
};
struct Next {
  std::int64_t at = 0;
  std::optional<std::string> repeat;
  bool operator==(const Next&) const = default;
};
struct Idle {
  bool operator==(const Idle&) const = default;
};
}  // namespace activity

// {"state": "working" | "next" | "idle", ...the state's members}.
using WorkActivity = std::variant<activity::Working, activity::Next, activity::Idle>;

// `doing`, `you_said`, `since`, each only when present.
struct WorkStatus {
  std::optional<std::string> doing;
  std::optional<std::string> you_said;
  std::optional<std::int64_t> since;
  bool operator==(const WorkStatus&) const = default;
};

enum class CountState { Exact, AtLeast, Unknown };

// {"state": "exact" | "at_least" | "unknown", "n": number, or null when unknown}.
struct CountEstimate {
  CountState state = CountState::Unknown;
  std::optional<std::uint64_t> n;
  static CountEstimate exact(std::uint64_t n) { return {CountState::Exact, n}; }
  static CountEstimate at_least(std::uint64_t n) { return {CountState::AtLeast, n}; }
  static CountEstimate unknown() { return {}; }
  bool operator==(const CountEstimate&) const = default;
};

const serial::Schema<ProgressStep>& serial_schema(const ProgressStep*);
const serial::Schema<LiveProgress>& serial_schema(const LiveProgress*);
const serial::Schema<WorkStatus>& serial_schema(const WorkStatus*);
const serial::Schema<CountEstimate>& serial_schema(const CountEstimate*);
const serial::EnumTable<CountState>& serial_enum(const CountState*);
namespace activity {
const serial::Schema<Working>& serial_schema(const Working*);
const serial::Schema<Next>& serial_schema(const Next*);
const serial::Schema<Idle>& serial_schema(const Idle*);
// Beside the alternatives, where argument-dependent lookup finds it.
const serial::TaggedTable<WorkActivity>& serial_tagged(const WorkActivity*);
}  // namespace activity

}  // namespace tessaly::decisions::cards
