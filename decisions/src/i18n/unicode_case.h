// Full Unicode lower-casing (a character may become several, "İ" becomes
// "i" and a combining dot), as answers, names and phrases are compared
// without regard to case in any script.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::decisions::i18n {

// The lower-case form of UTF-8 text, independent of any locale's tailoring.
// Ill-formed bytes become U+FFFD.
std::string to_lower_unicode(std::string_view text);

// The text's words (split at Unicode white space) joined by single spaces.
std::string join_words(std::string_view text);

}  // namespace tessaly::decisions::i18n
