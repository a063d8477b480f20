#include "decisions/src/cards/work_records.h"

#include "core/src/serial/serial.h"

namespace tessaly::decisions::cards {

using serial::Schema;

const Schema<ProgressStep>& serial_schema(const ProgressStep*) {
  static const Schema<ProgressStep> s("ProgressStep", [](auto& s) {
    s.field("at", &ProgressStep::at).required();
    s.field("kind", &ProgressStep::kind).required();
    s.field("count", &ProgressStep::count).default_to([] { return 1u; }).skip_if([](auto n) {
      return n == 1;
    });
    s.field("words", &ProgressStep::words).skip_if_empty();
  });
  return s;
}

const Schema<LiveProgress>& serial_schema(const LiveProgress*) {
  static const Schema<LiveProgress> s("LiveProgress", [](auto& s) {
    s.field("started_at", &LiveProgress::started_at).skip_if_empty();
    s.field("last_step_at", &LiveProgress::last_step_at).skip_if_empty();
    s.field("steps", &LiveProgress::steps).skip_if_empty();
    s.field("health", &LiveProgress::health).skip_if_false();
  });
  return s;
}

namespace activity {

const Schema<Working>& serial_schema(const Working*) {
  static const Schema<Working> s("Working", [](auto& s) {
    s.field("what", &Working::what).skip_if_empty();
    s.field("since", &Working::since).skip_if_empty();
    s.field("live", &Working::live).skip_if_empty();
  });
  return s;
}

const Schema<Next>& serial_schema(const Next*) {
  static const Schema<Next> s("Next", [](auto& s) {
    s.field("at", &Next::at).required();
    s.field("repeat", &Next::repeat).skip_if_empty();
  });
  return s;
}

const Schema<Idle>& serial_schema(const Idle*) {
  static const Schema<Idle> s("Idle", [](auto&) {});
  return s;
}

const serial::TaggedTable<WorkActivity>& serial_tagged(const WorkActivity*) {
  static const serial::TaggedTable<WorkActivity> t{
      "WorkActivity", "state", {"working", "next", "idle"}};
  return t;
}

}  // namespace activity

const Schema<WorkStatus>& serial_schema(const WorkStatus*) {
  static const Schema<WorkStatus> s("WorkStatus", [](auto& s) {
    s.field("doing", &WorkStatus::doing).skip_if_empty();
    s.field("you_said", &WorkStatus::you_said).skip_if_empty();
    s.field("since", &WorkStatus::since).skip_if_empty();
  });
  return s;
}

const serial::EnumTable<CountState>& serial_enum(const CountState*) {
  static constexpr serial::EnumEntry<CountState> entries[] = {
      {CountState::Exact, "exact", "Exact"},
      {CountState::AtLeast, "at_least", "At least"},
      {CountState::Unknown, "unknown", "Unknown"},
  };
  static const serial::EnumTable<CountState> table{"CountState", entries};
  return table;
}

const Schema<CountEstimate>& serial_schema(const CountEstimate*) {
  static const Schema<CountEstimate> s("CountEstimate", [](auto& s) {
    s.field("state", &CountEstimate::state).required();
    s.field("n", &CountEstimate::n);
  });
  return s;
}

}  // namespace tessaly::decisions::cards
