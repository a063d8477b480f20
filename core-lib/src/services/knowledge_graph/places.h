// The knowledge graph of this edition: the person's semantic places, each
// one small note directly in `life/places` whose front matter names the place
// and where it is. People and agents write the notes; the engine only reads
// them (the media library's geocoding uses them).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tessaly::services::knowledge_graph {

struct PlaceEntry {
  std::string name;  // required; the empty text is refused
  double latitude = 0;
  double longitude = 0;
  double radius_meters = 200.0;
  std::vector<std::string> aliases;
  // When the place applies, passed through as written; the consumer reads them.
  std::optional<std::string> active_from;
  std::optional<std::string> active_until;
  bool operator==(const PlaceEntry&) const = default;
};

// One place note's text read as a place. The note must begin with "---";
// its YAML runs to the next "---" found anywhere after that (not only at a
// line start), and the rest is ignored. Unknown keys are ignored, a key given
// twice fails. Throws tessaly::Error: "No frontmatter found", "No closing
// frontmatter delimiter", "Place name is empty" or the YAML reader's message.
PlaceEntry parse_place_note(std::string_view text);

// The places of `root`/life/places (root is the notes folder of a vault), in
// the order the folder lists them; no sorting, no de-duplication. Only files
// whose extension is exactly "md" are read. A note that cannot be read or
// parsed is skipped with a warning; a missing folder gives none, silently.
// Throws tessaly::Error with the system's message when the folder cannot be
// listed or one of its entries cannot be read. Reads only; blocks on file
// reads, so callers on the runtime use the blocking pool. Any thread.
std::vector<PlaceEntry> load_places(const std::filesystem::path& root);

}  // namespace tessaly::services::knowledge_graph
