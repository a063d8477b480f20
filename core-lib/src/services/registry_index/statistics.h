// The questions the command line, the timeline service, the retry service
// and the import of recordings ask of the index: counts per item type, the
// spread of captured items over years and weeks, the items whose captioning
// or transcription failed, and whether a recording is already in the vault.
//
// Each call locks the index's connection for its queries. SQLite errors are
// thrown unchanged; callers add their context.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core-lib/src/services/registry_index/registry_index.h"
#include "core-lib/src/services/registry_index/year_band_rows.h"
#include "core/src/models/config/app_config.h"
#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::services::registry_index {

struct ItemTypeCounts {
  std::int64_t photos = 0;
  std::int64_t videos = 0;
  std::int64_t voice_memos = 0;
  std::int64_t time_entries = 0;
  bool operator==(const ItemTypeCounts&) const = default;
};

// Rows of each item type over all of registry_items; zeros on an empty table.
ItemTypeCounts count_by_item_type(RegistryIndex& index);

using WeekBand = models::timeline::WeekCounts;

// One band per UTC year that has dated items (time entries left out), newest
// first, each with exactly 52 weeks (SQLite's "%W" weeks 0 to 51; items of
// weeks 52 and 53 count in the year only). With `identity_id`, only that
// identity's rows count. Logs a diagnostic line first. Rows dated outside
// the years 0000 to 9999 count in no band. A row that cannot be read fails
// the whole call (UnreadableRow naming the column).
std::vector<YearBand> registry_stats(RegistryIndex& index,
                                     const std::optional<std::string>& identity_id);

// A failed item: its note path and item type.
struct FailedItem {
  std::string file_path;
  std::string item_type;
  bool operator==(const FailedItem&) const = default;
};

// Photos and videos whose captioning failed / voice memos and videos whose
// transcription failed, newest capture first. A row whose path or type is
// not text is logged and skipped.
std::vector<FailedItem> failed_caption_items(RegistryIndex& index);
std::vector<FailedItem> failed_transcription_items(RegistryIndex& index);

// Kind "visual" or "audio" (anything else: none), restricted to the active
// identity of `config`: a path inside the registry folder stays only when it
// lies in the identity's folder, compared by whole path components (a folder
// "alice2" is not inside "alice"); paths outside the registry folder stay.
std::vector<FailedItem> list_failed_items(RegistryIndex& index, std::string_view kind,
                                          const models::config::AppConfig& config);

// Where a recording about to be imported already is. A recording inside
// `media_folder` is a vault file already: the note naming it as its source
// (found in the index), else the recording itself. A recording elsewhere is
// looked up by its content hash: the newest note with that hash. None when
// nothing is known. Never fails: look-up errors count as not found.
struct ExistingSource {
  std::filesystem::path path;
  bool found_in_index = false;
  bool operator==(const ExistingSource&) const = default;
};
std::optional<ExistingSource> find_existing_for_source(const std::filesystem::path& source,
                                                       std::string_view content_hash,
                                                       const std::filesystem::path& media_folder,
                                                       RegistryIndex* index);

}  // namespace tessaly::services::registry_index
