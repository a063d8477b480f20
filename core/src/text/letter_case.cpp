#include "core/src/text/letter_case.h"

#include <unicode/locid.h>
#include <unicode/stringpiece.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>

#include "core/src/text/utf8.h"

namespace tessaly::text {
namespace {

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// `s` as ICU text. ICU would replace an ill-formed sequence as a whole; the
// toolkit replaces each ill-formed byte, so the text is repaired first.
icu::UnicodeString to_icu(std::string_view s) {
  std::string repaired;
  if (!is_valid_utf8(s)) {
    repaired = lossy_utf8(s);
    s = repaired;
  }
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string to_utf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

}  // namespace

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(x) == ascii_lower(y);
         });
}

std::string unicode_lower(std::string_view s) {
  if (is_ascii(s)) return ascii_lower(s);
  // The root locale: no Turkish or Lithuanian tailoring.
  return to_utf8(to_icu(s).toLower(icu::Locale::getRoot()));
}

std::string unicode_fold(std::string_view s) {
  if (is_ascii(s)) return ascii_lower(s);
  return to_utf8(to_icu(s).foldCase(U_FOLD_CASE_DEFAULT));
}

}  // namespace tessaly::text
