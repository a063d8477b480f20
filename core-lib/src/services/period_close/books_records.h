// What the period-close listings reply with: the summary of one period's
// close and of one set of books. Their JSON forms come from the field tables
// in books_records.cpp (include core/src/serial/serial.h to use them).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::services::period_close {

// One interrupted session of a close.
struct Interruption {
  std::string started;
  std::string stopped;
  bool operator==(const Interruption&) const = default;
};

// One period's close as its run file records it. JSON: members in this
// order; `books` and `closed_via` left out when absent, `interruptions` when
// empty, other absent texts written as null.
struct RunSummary {
  std::string period;
  std::optional<std::string> books;
  std::optional<std::string> status;
  std::optional<std::string> phase;
  std::optional<std::string> current_activity;
  std::optional<std::string> started_at;
  std::optional<std::string> updated_at;
  std::optional<std::string> closed_via;
  std::vector<Interruption> interruptions;
  bool operator==(const RunSummary&) const = default;
};

// One set of books. JSON: all three members, `recipient` null when absent.
struct SetSummary {
  std::string slug;
  std::string name;  // the slug when the set file names none
  std::optional<std::string> recipient;
  bool operator==(const SetSummary&) const = default;
};

const serial::Schema<Interruption>& serial_schema(const Interruption*);
const serial::Schema<RunSummary>& serial_schema(const RunSummary*);
const serial::Schema<SetSummary>& serial_schema(const SetSummary*);

}  // namespace tessaly::services::period_close
