// One date for an asset, read from its front matter, and whether its source
// file is still on disk. The registry index uses both when it turns an asset
// note into a row.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/src/models/asset/asset_frontmatter.h"

namespace tessaly::notes {

struct FrontmatterDate {
  std::string raw;   // the text read, unchanged; empty when the record has none
  std::string date;  // "YYYY-MM-DD": the local calendar day, or the text's first ten bytes
  std::int64_t timestamp_ms = 0;  // whole seconds times 1000; 0 when unreadable
  bool operator==(const FrontmatterDate&) const = default;
};

// The date of `captured_at` when present (even empty), else of `md_created_at`.
// Tries RFC 3339 with a zone, then a date and time without a zone (with or
// without a fraction) taken as UTC, then the first ten bytes as a date at UTC
// midnight. Never fails: an unreadable text gives 0 and a debug line.
FrontmatterDate parse_frontmatter_datetime(const models::asset::AssetFrontmatter& record);

// False only when the record names a source file with a voice source and that
// file cannot be found; an Apple Voice Memos recording is looked up in
// `voice_memos_folder` (true when none is given). Never fails.
bool source_file_exists(const models::asset::AssetFrontmatter& record,
                        const std::optional<std::filesystem::path>& voice_memos_folder);

}  // namespace tessaly::notes
