// Reading an asset note with the repairs that older notes need.
#include "core-lib/src/notes/asset_note.h"
#include "core/src/text/white_space.h"

namespace tessaly::notes {
namespace {

// The newer heading first; older notes carry the second.
constexpr std::string_view kHeadings[] = {"## Transcription\n\n", "## Audio Transcription\n\n"};

// What a fresh voice-memo note holds until its transcript arrives.
constexpr std::string_view kPlaceholders[] = {"_Pending transcription..._",
                                              "*Pending transcription...*"};

}  // namespace

std::optional<std::string> transcript_section(std::string_view body) {
  for (std::string_view heading : kHeadings) {
    std::size_t at = body.find(heading);
    if (at == std::string_view::npos) continue;
    std::string_view rest = body.substr(at + heading.size());
    rest = rest.substr(0, rest.find("\n## "));
    std::string_view text = text::trim_white_space(rest);
    if (text.empty() || text == kPlaceholders[0] || text == kPlaceholders[1]) continue;
    return std::string(text);
  }
  return std::nullopt;
}

models::asset::AssetFrontmatter read_note_transcription(std::string_view text) {
  auto record = parse_asset_frontmatter(text);
  if (record.latitude == 0.0 && record.longitude == 0.0) {
    record.latitude.reset();
    record.longitude.reset();
    record.no_location = true;
  }
  if (!record.transcription) {
    try {
      record.transcription = transcript_section(extract_frontmatter(text).body);
    } catch (const Error&) {
      // A body that cannot be split off (closing line without a line break)
      // simply has no transcript to offer.
    }
  }
  return record;
}

}  // namespace tessaly::notes
