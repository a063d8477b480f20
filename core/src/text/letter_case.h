// Letter case. The ASCII helpers are for protocol and file-format words where
// only English letters are meant (header names, kind words, flags, language
// tags); they leave every other byte as it is. The Unicode forms are for
// what people write (answers, names, phrases), in any script, and follow
// Unicode's own rules, not any locale's tailoring.
#pragma once

#include <string>
#include <string_view>

namespace tessaly::text {

inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
inline char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ascii_lower(std::string_view s);
std::string ascii_upper(std::string_view s);

// Whether `a` and `b` are equal when ASCII letters are compared without case.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

// The full lower-case form of UTF-8 text: a character may become several
// ("İ" becomes "i" and a combining dot above), and a capital sigma at the end
// of a word becomes a final sigma. Each ill-formed byte becomes U+FFFD.
std::string unicode_lower(std::string_view s);

// The case-folded form, for comparing texts without regard to case: like the
// lower case, but without context ("Σ" and "ς" both fold to "σ") and with
// the foldings that have no lower case ("ẞ" and "ß" fold to "ss"). Each
// ill-formed byte becomes U+FFFD.
std::string unicode_fold(std::string_view s);

}  // namespace tessaly::text
