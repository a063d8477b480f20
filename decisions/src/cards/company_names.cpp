#include "decisions/src/cards/company_names.h"

#include <algorithm>
#include <array>

#include "core/src/text/letter_case.h"
#include "core/src/text/letters.h"
#include "core/src/text/utf8.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::array<std::string_view, 28> kLegalForms = {
    "ab",  "aktiebolag", "aktiebolaget", "publ", "oy",          "oyj", "abp", "as",  "asa",  "aps",
    "ltd", "limited",    "plc",          "llp",  "gmbh",        "ag",  "sa",  "sas", "sarl", "nv",
    "bv",  "inc",        "llc",          "corp", "corporation", "co",  "kb",  "hb"};

bool is_legal_form(std::string_view word) {
  return std::find(kLegalForms.begin(), kLegalForms.end(), word) != kLegalForms.end();
}

}  // namespace

std::vector<std::string> company_name_words(std::string_view name) {
  // "a/s" goes before punctuation does, or it would leave the word "a".
  // Copied into a new text rather than replaced in place: GCC 12 at -O2
  // warns (-Wrestrict) on the inlined in-place replace.
  const std::string folded = text::unicode_lower(name);
  std::string lower;
  lower.reserve(folded.size());
  for (std::size_t at = 0; at < folded.size();) {
    if (folded.compare(at, 3, "a/s") == 0) {
      lower += ' ';
      at += 3;
    } else {
      lower += folded[at++];
    }
  }
  std::vector<std::string> words;
  std::string word;
  auto flush = [&] {
    if (!word.empty() && !is_legal_form(word)) words.push_back(word);
    word.clear();
  };
  std::size_t i = 0;
  while (i < lower.size()) {
    std::size_t start = i;
    char32_t c = text::decode_utf8(lower, i);
    if (c == '&' || text::is_letter_or_digit(c)) {
      word.append(lower, start, i - start);
    } else {
      flush();
    }
  }
  flush();
  return words;
}

bool company_names_differ(std::string_view searched, std::string_view hit) {
  auto wanted = company_name_words(searched);
  if (wanted.empty()) return true;
  return wanted != company_name_words(hit);
}

}  // namespace tessaly::decisions::cards
