#include "core/src/models/timeline/timeline_export.h"

#include <fmt/format.h>

#include <optional>

#include "core/src/serial/serial.h"

namespace tessaly::models::timeline {
namespace {

// The key of the first field of `r` that cannot be written, if any.
template <class R>
std::optional<std::string> failing_key(const R& r) {
  for (const auto& f : serial::schema_of<R>().fields()) {
    std::string scratch;
    serial::JsonTextSink k(scratch, {.indent = 0});
    k.begin_object();
    k.key(f.key);
    try {
      f.write(k, r);
    } catch (const serial::SerialError&) {
      return f.key;
    }
  }
  return std::nullopt;
}

// Where in the document a write failed. Only texts can fail, and texts live
// in the items and the year bands.
std::string place_of_fault(const TimelineData& d) {
  for (std::size_t i = 0; i < d.items.size(); ++i) {
    if (auto key = failing_key(d.items[i])) return fmt::format("items[{}].{}", i, *key);
  }
  const auto& bands = d.stats.year_bands;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (auto key = failing_key(bands[i])) return fmt::format("stats.year_bands[{}].{}", i, *key);
  }
  return {};
}

}  // namespace

void write_timeline_export(const TimelineData& data, std::string& out) {
  // Written aside first, so a failure leaves no half document in `out`.
  std::string text;
  try {
    text = serial::write_json_text(data, {.indent = 2});
  } catch (const serial::SerialError& e) {
    std::string place = place_of_fault(data);
    if (place.empty()) throw;
    throw serial::SerialError(place + ": " + e.bare_message());
  }
  out += text;
}

}  // namespace tessaly::models::timeline
