// Small questions about single items and short spans of time: when a note's
// item was captured, which note holds a photo, how far the captioning of a
// period's photos has got, how many photos and time entries there are,
// which photos are newest, and who and which places appear in a period.
// (The look-up by source file lives in item_writes.h.)
//
// Ranges are half-open: start <= captured_at < end, epoch seconds. Each call
// locks the index's connection until its last row is read and blocks
// meanwhile. Look-ups, counts and uuid lists fail on any error: SQLite's own
// (SQLite::Exception, unchanged) or a row that cannot be read
// (UnreadableRow). The caption progress and the name counts skip and log an
// unreadable row; an error while stepping still fails them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

// The capture time of the note at `file_path`; none when there is no such
// row or its captured_at is NULL.
std::optional<std::int64_t> captured_at_for_file(RegistryIndex& index, std::string_view file_path);

struct NoteCapture {
  std::string file_path;
  std::optional<std::int64_t> captured_at;
  bool operator==(const NoteCapture&) const = default;
};

// The (first) note holding the photo library's picture `photo_uuid`.
std::optional<NoteCapture> find_by_photo_uuid(RegistryIndex& index, std::string_view photo_uuid);

// The photos and videos captured in [start, end): how many, and those whose
// visual_status is exactly "pending" or "processing".
struct CaptionProgress {
  std::uint32_t total = 0;
  std::vector<NoteCapture> unfinished;
  bool operator==(const CaptionProgress&) const = default;
};
CaptionProgress photos_in_range(RegistryIndex& index, std::int64_t start, std::int64_t end);

// Photos (not videos) with a photo_uuid that are not hidden.
std::int64_t count_visible_photos(RegistryIndex& index);
// Their uuids, newest capture first, at most `limit` (negative: all).
std::vector<std::string> photo_uuids_of_kind(RegistryIndex& index, std::int64_t limit);
// The first of photo_uuids_of_kind; none when no photo is visible.
std::optional<std::string> newest_photo_uuid(RegistryIndex& index);

// Rows of item type "time_entry".
std::int64_t count_time_entry_rows(RegistryIndex& index);

struct NameCount {
  std::string name;
  std::uint64_t count = 0;
  bool operator==(const NameCount&) const = default;
};

// The people named on the photos and videos of [start, end): each name of
// the comma-separated `people`, trimmed of white space, counted once per
// mention (exact spelling). Largest count first, equal counts by name.
std::vector<NameCount> people_counts_between(RegistryIndex& index, std::int64_t start,
                                             std::int64_t end);

// The places of the photos and videos of [start, end): a row counts under
// its location_name, else its locality. Largest count first, equal counts
// by name.
std::vector<NameCount> location_counts_between(RegistryIndex& index, std::int64_t start,
                                               std::int64_t end);

}  // namespace tessaly::services::registry_index
