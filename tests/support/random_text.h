// Seeded random texts for round-trip tests of the YAML and front-matter
// writers: mixes of the characters those writers must quote, escape or
// indent around (blanks, tabs and line breaks at either end, comment and
// indicator characters, quotes, backslashes, document markers, words that
// read as null, booleans or numbers, non-ASCII text, control characters).
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace tessaly::testing {

class RandomText {
 public:
  explicit RandomText(std::uint32_t seed) : rng_(seed) {}

  // A text of up to `max_pieces` pieces; with `controls`, also control
  // characters, carriage returns, line and paragraph separators and
  // byte-order marks. Always valid UTF-8.
  std::string next(std::size_t max_pieces = 12, bool controls = true) {
    static constexpr std::string_view kPieces[] = {
        "a",    "b",    "Zed",  "0",    "1",  " ",    "  ",   "\t",      "\n",  "\n\n",
        "\n  ", "\n\t", " \n",  "#",    " #", "# ",   ":",    ": ",      "-",   "- ",
        "'",    "\"",   "\\",   "\\n",  "|",  ">",    "?",    "? ",      "!",   "&a",
        "*a",   "%",    "@",    "`",    "[",  "]",    "{",    "}",       ",",   "---",
        "...",  "~",    "null", "true", "No", "12",   "007",  "0x1F",    "1.5", ".inf",
        "é",    "日本", "😀",    "ü ",   "—",  "key:", "x: y", "\xC2\xA0"};
    static constexpr std::string_view kControls[] = {
        "\r",       "\r\n",         "\x01",         "\x1B",        "\x7F",
        "\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xBB\xBF"};
    std::string out;
    std::size_t n = pick(max_pieces + 1);
    for (std::size_t i = 0; i < n; ++i) {
      if (controls && pick(8) == 0) {
        out += kControls[pick(std::size(kControls))];
      } else {
        out += kPieces[pick(std::size(kPieces))];
      }
    }
    return out;
  }

  std::size_t pick(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }

 private:
  std::mt19937 rng_;
};

}  // namespace tessaly::testing
