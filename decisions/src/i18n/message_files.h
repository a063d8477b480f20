// The message catalogue's source files as compiled into the program: one row
// per (locale tag, namespace) with the file's JSON text. The rows are
// generated at build time from decisions/data/messages/<locale>/<namespace>.json.
#pragma once

#include <span>
#include <string_view>

namespace tessaly::decisions::i18n {

struct MessageFile {
  std::string_view locale;     // "sv", "sv-FI"
  std::string_view ns;         // "app", "shell", ...
  std::string_view json_text;  // a flat JSON object of strings
};

// Every compiled file, in the catalogue's stored order.
std::span<const MessageFile> message_files();

}  // namespace tessaly::decisions::i18n
