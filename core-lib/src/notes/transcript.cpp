// Reading an asset note with the repairs that older notes need.
#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/note_record.h"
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
  return read_repaired_note(text).record;
}

}  // namespace tessaly::notes
