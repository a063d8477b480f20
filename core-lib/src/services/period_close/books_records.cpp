#include "core-lib/src/services/period_close/books_records.h"

namespace tessaly::services::period_close {

using serial::Schema;

const Schema<Interruption>& serial_schema(const Interruption*) {
  static const Schema<Interruption> s("Interruption", [](auto& s) {
    s.field("started", &Interruption::started).required();
    s.field("stopped", &Interruption::stopped).required();
  });
  return s;
}

const Schema<RunSummary>& serial_schema(const RunSummary*) {
  static const Schema<RunSummary> s("RunSummary", [](auto& s) {
    s.field("period", &RunSummary::period).required();
    s.field("books", &RunSummary::books).skip_if_empty();
    s.field("status", &RunSummary::status);
    s.field("phase", &RunSummary::phase);
    s.field("current_activity", &RunSummary::current_activity);
    s.field("started_at", &RunSummary::started_at);
    s.field("updated_at", &RunSummary::updated_at);
    s.field("closed_via", &RunSummary::closed_via).skip_if_empty();
    s.field("interruptions", &RunSummary::interruptions).skip_if_empty();
  });
  return s;
}

const Schema<SetSummary>& serial_schema(const SetSummary*) {
  static const Schema<SetSummary> s("SetSummary", [](auto& s) {
    s.field("slug", &SetSummary::slug).required();
    s.field("name", &SetSummary::name).required();
    s.field("recipient", &SetSummary::recipient);
  });
  return s;
}

}  // namespace tessaly::services::period_close
