// The watch state of one source of the sources document: what the goals
// screens' source watcher has seen in its folder, handed on and still waits
// for. The screens' code fills and interprets the fields (time stamps,
// the `seen` and `pending` maps) and keeps the records, by source name, in
// the edition folder's sources state file; this gives them their JSON form.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::services::sources {

struct SourceWatch {
  std::string folder;
  std::map<std::string, std::string> seen;
  std::optional<std::int64_t> looked_at;
  std::optional<std::int64_t> handed_at;
  std::uint64_t handed = 0;
  std::optional<std::string> handed_to;
  std::uint64_t waiting = 0;
  std::optional<std::string> error;
  std::map<std::string, std::string> pending;
  std::optional<std::int64_t> pending_at;
  std::optional<std::int64_t> retry_at;
  bool operator==(const SourceWatch&) const = default;
};

// Pretty JSON (two-space indent), every field in declaration order, absent
// ones as null.
std::string write_source_watch(const SourceWatch& watch);

// A JSON object from source name to record. Missing fields take their
// defaults, unknown ones are skipped, a field given twice fails: throws
// tessaly::serial::SerialError with the place.
std::map<std::string, SourceWatch> read_source_watches(std::string_view json);

}  // namespace tessaly::services::sources
