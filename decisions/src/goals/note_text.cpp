#include "decisions/src/goals/note_text.h"

#include "core/src/text/line_ends.h"

namespace tessaly::decisions::goals {

std::string plain_note_text(std::string_view text) {
  return text::crlf_to_lf(text::strip_bom(text));
}

}  // namespace tessaly::decisions::goals
