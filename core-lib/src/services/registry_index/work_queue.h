// What waits for the engine's background workers, read from the index: the
// voice memos and videos waiting for transcription, the photos and videos
// waiting for a caption, where each stands in line, the items waiting for
// triage, for their place to be named, for people and location, and for
// their text to be read. (The failed lists live in statistics.h.)
//
// The order of every list is the order the workers take it in, and the
// queue positions number the same order. Each call locks the index's
// connection until its last row is read and blocks meanwhile. A statement
// SQLite cannot prepare, and an error while stepping, is thrown unchanged
// (SQLite::Exception); a row whose columns cannot be read as the result's
// shape is logged and skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"

namespace tessaly::services::registry_index {

struct PendingItem {
  std::string file_path;
  std::string item_type;
  std::optional<std::int64_t> captured_at;
  bool operator==(const PendingItem&) const = default;
};

// Voice memos and videos whose audio_status is "pending" (with
// `only_app_recorded`, only voice_source "AppRecorded"): app-recorded memos
// first, then items under a "media" folder (any letter case), then other
// voice memos, then the rest; within each group the newest capture first
// (none counts as 0), then the row written last.
std::vector<PendingItem> list_voice_memos(RegistryIndex& index, bool only_app_recorded);

// Photos and videos whose visual_status is "pending" and whose
// caption_retry_after is unset or already past (by SQLite's clock): items
// under a "media" folder first, then the newest capture first.
std::vector<PendingItem> pending_visual_items(RegistryIndex& index);

// Positions in line, counting from 1, of every item of
// list_voice_memos(index, false) (`audio`) and of pending_visual_items
// (`visual`), both computed under one hold of the lock.
struct QueuePositions {
  std::map<std::string, std::int64_t> audio;
  std::map<std::string, std::int64_t> visual;
};
QueuePositions pending_queue_positions(RegistryIndex& index);

// Photos, videos and voice memos never triaged (triage_status NULL) whose
// transcription or caption is done, newest capture first.
std::vector<std::string> triage_pending_items(RegistryIndex& index);

// A position rounded to a thousandth of a degree: latitude × 1000 and
// longitude × 1000, each rounded half away from zero, as SQLite's ROUND does.
struct CoordinateKey {
  std::int64_t latitude_e3 = 0;
  std::int64_t longitude_e3 = 0;
  bool operator==(const CoordinateKey&) const = default;
};
CoordinateKey coordinate_key(double latitude, double longitude);
// "<latitude_e3>,<longitude_e3>", e.g. "12345,-67890".
std::string coordinate_key_text(const CoordinateKey& key);

// The most coordinate keys geocoding_candidates leaves out; more are ignored
// for that call (one bound parameter each).
inline constexpr std::size_t kMaxExcludedCoordinates = 5000;

struct GeocodingCandidate {
  std::string file_path;
  double latitude = 0;
  double longitude = 0;
  bool operator==(const GeocodingCandidate&) const = default;
};

// At most `limit` photos and videos (a negative limit: all) with a position
// on the globe other than (0, 0) and neither locality nor country yet,
// newest capture first, leaving out those whose coordinate key is in
// `exclude`. More than kMaxExcludedCoordinates keys are logged and none is
// left out.
std::vector<GeocodingCandidate> geocoding_candidates(RegistryIndex& index, std::int64_t limit,
                                                     const std::vector<CoordinateKey>& exclude);

struct EnrichmentCandidate {
  std::string file_path;
  std::optional<std::string> photo_uuid;
  std::optional<std::string> people;  // as stored: comma-separated
  std::optional<double> latitude;
  bool operator==(const EnrichmentCandidate&) const = default;
};

// At most `limit` photos and videos with a photo_uuid whose people were
// never looked up, or that have no latitude and are not known to have no
// location; newest capture first.
std::vector<EnrichmentCandidate> enrichment_pending_photos(RegistryIndex& index,
                                                           std::int64_t limit);

struct OcrCandidate {
  std::string file_path;
  std::string photo_uuid;
  bool operator==(const OcrCandidate&) const = default;
};

// At most `limit` photos with a photo_uuid whose text was never read,
// newest capture first.
std::vector<OcrCandidate> ocr_pending_photos(RegistryIndex& index, std::int64_t limit);

}  // namespace tessaly::services::registry_index
