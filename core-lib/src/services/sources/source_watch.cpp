#include "core-lib/src/services/sources/source_watch.h"

#include "core/src/serial/serial.h"

namespace tessaly::services::sources {

const serial::Schema<SourceWatch>& serial_schema(const SourceWatch*) {
  using R = SourceWatch;
  static const serial::Schema<R> s("SourceWatch", [](auto& s) {
    s.field("folder", &R::folder);
    s.field("seen", &R::seen);
    s.field("looked_at", &R::looked_at);
    s.field("handed_at", &R::handed_at);
    s.field("handed", &R::handed);
    s.field("handed_to", &R::handed_to);
    s.field("waiting", &R::waiting);
    s.field("error", &R::error);
    s.field("pending", &R::pending);
    s.field("pending_at", &R::pending_at);
    s.field("retry_at", &R::retry_at);
  });
  return s;
}

std::string write_source_watch(const SourceWatch& watch) {
  return serial::write_json_text(watch, serial::JsonStyle{2});
}

std::map<std::string, SourceWatch> read_source_watches(std::string_view json) {
  return serial::read_json_text<std::map<std::string, SourceWatch>>(json);
}

}  // namespace tessaly::services::sources
