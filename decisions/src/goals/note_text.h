// The goals notes are written by hand on any system: they are read without
// a byte-order mark and with carriage-return line ends made plain.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::decisions::goals {

// The text without a leading byte-order mark, every CR LF made LF.
std::string plain_note_text(std::string_view text);

}  // namespace tessaly::decisions::goals
