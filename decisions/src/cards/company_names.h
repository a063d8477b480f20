// Company name match: a company database hit is labelled "exact" when its
// significant words equal those of the name searched for, once case,
// punctuation and legal-form words (AB, Oy, GmbH, Ltd, Inc, ...) are set
// aside, and "partial" otherwise. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaly::decisions::cards {

// The significant words of a name, lower-cased, in order; "&" is a word.
std::vector<std::string> company_name_words(std::string_view name);

// True when the hit only partly matches the searched name (label "partial"),
// false for an exact match. A searched name without significant words never
// matches exactly.
bool company_names_differ(std::string_view searched, std::string_view hit);

}  // namespace tessaly::decisions::cards
