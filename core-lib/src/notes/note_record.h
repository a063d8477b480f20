// An asset note cut once into its record's YAML and what follows the block,
// so whoever reads the record and rewrites the body (the caption requeue, the
// transcript repair) takes both from the same split and never mistakes part
// of the block for the body or part of the body for the block.
#pragma once

#include <optional>
#include <string_view>

#include "core/src/models/asset/asset_frontmatter.h"

namespace tessaly::notes {

struct RecordSplit {
  std::string_view yaml;  // the block as parse_asset_frontmatter reads it
  std::string_view rest;  // every byte after the three dashes of the closing line
};

// The record pattern's split (decisions/src/frontmatter/split_patterns.h)
// after a leading byte-order mark; views into `text`. None without a block.
std::optional<RecordSplit> split_record(std::string_view text);

struct RepairedNote {
  models::asset::AssetFrontmatter record;
  std::string_view rest;  // a view into the text read
};

// The record with the repairs of read_note_transcription, the transcript
// taken from `rest`. Errors: those of parse_asset_frontmatter.
RepairedNote read_repaired_note(std::string_view text);

}  // namespace tessaly::notes
