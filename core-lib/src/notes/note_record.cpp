#include "core-lib/src/notes/note_record.h"

#include "core-lib/src/notes/asset_note.h"
#include "core/src/error.h"
#include "core/src/text/line_ends.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::notes {

std::optional<RecordSplit> split_record(std::string_view text) {
  namespace split = decisions::frontmatter;
  const std::string_view note = text::strip_bom(text);
  auto yaml = split::match_frontmatter(note);
  if (!yaml) return std::nullopt;
  // The block ends before the line break of the closing line (its carriage
  // return too); the closing line starts with three dashes.
  std::size_t after = static_cast<std::size_t>(yaml->data() - note.data()) + yaml->size();
  if (note[after] == '\r') ++after;
  after += 1 + 3;
  return RecordSplit{*yaml, note.substr(after)};
}

RepairedNote read_repaired_note(std::string_view text) {
  auto split = split_record(text);
  if (!split) throw Error("No frontmatter found in markdown");
  RepairedNote note{{}, split->rest};
  try {
    note.record = models::asset::asset_frontmatter_from_yaml(split->yaml);
  } catch (const std::exception& e) {
    throw Error("Failed to parse YAML frontmatter", e);
  }
  auto& record = note.record;
  if (record.latitude == 0.0 && record.longitude == 0.0) {
    record.latitude.reset();
    record.longitude.reset();
    record.no_location = true;
  }
  if (!record.transcription) record.transcription = transcript_section(split->rest);
  return note;
}

}  // namespace tessaly::notes
