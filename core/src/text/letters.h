// Letters and digits in any script, for the rules that tell words and keys
// from punctuation.
#pragma once

namespace tessaly::text {

// Letters, numbers (digits, letter-like numerals such as Roman numerals,
// fractions) and the marks that belong to letters, in any script: the marks
// are there for scripts whose vowels are written as marks. False for
// kBadByte and every value that is not a character.
bool is_letter_or_digit(char32_t c);

}  // namespace tessaly::text
