// Card identifiers and other-card phrases found in texts, and the company
// name comparison behind "exact" and "partial" hits.
#include <gtest/gtest.h>

#include "decisions/src/cards/card_links.h"
#include "decisions/src/cards/company_names.h"

namespace tessaly::decisions::cards {
namespace {

using Ids = std::vector<std::string>;

TEST(CardLinks, FindsCardIdentifiers) {
  struct Row {
    const char* name;
    std::string text;
    Ids ids;
  };
  const Row rows[] = {
      {"same id twice", "see q-20260301-rent and again q-20260301-rent", {"q-20260301-rent"}},
      {"order of first appearance",
       "q-20260302-b-2, then q-20260301-a, then q-20260302-b-2",
       {"q-20260302-b-2", "q-20260301-a"}},
      {"in parentheses", "(q-20260301-rent)", {"q-20260301-rent"}},
      {"after a path slash", "/cards/q-20260301-rent", {}},
      {"after a dot", "x.q-20260301-rent", {}},
      {"in an address", "mail@q-20260301-rent", {}},
      {"glued to a word", "seeq-20260301-rent", {}},
      {"after an underscore", "_q-20260301-rent", {}},
      {"seven date digits", "q-2026030-rent", {}},
      {"nine date digits", "q-202603011-rent", {}},
      {"no group", "q-20260301 is it", {}},
      {"ends right after the date", "q-20260301", {}},
      {"followed by an uppercase letter", "q-20260301-rentX", {}},
      {"followed by an underscore", "q-20260301-rent_2", {}},
      {"trailing hyphen and space", "q-20260301-rent- is open", {"q-20260301-rent"}},
      {"shortest form", "q-20260301-a", {"q-20260301-a"}},
      {"uppercase group", "q-20260301-Rent", {}},
      {"at the end of a sentence", "Answer q-20260301-rent.", {"q-20260301-rent"}},
      {"two groups", "q-20260301-rent-march ok", {"q-20260301-rent-march"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(card_ids_in_text(r.text), r.ids);
  }
}

TEST(CardLinks, FindsPhrasesPointingAtAnotherCard) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::string> phrase;
  };
  const Row rows[] = {
      {"plain", "Please see the other card first.", "the other card"},
      {"mixed case and doubled spaces", "See The  Other\tCard", "the other card"},
      {"line break inside", "see the other\ncard", "the other card"},
      {"plural is its own phrase", "see the other cards", "the other cards"},
      {"followed by a fee", "the other card fee was high", std::nullopt},
      {"comma then number", "that card, number 4", std::nullopt},
      {"comma then another word", "that card, please", "that card"},
      {"visa anywhere", "the other card is a Visa", std::nullopt},
      {"credit card", "that card is my credit card", std::nullopt},
      {"kort with a space", "kort that card", std::nullopt},
      {"word holding visa", "improvisation on the other card", std::nullopt},
      {"glued to a word", "xthe other card", std::nullopt},
      {"followed by a hyphen", "the other card-holder", std::nullopt},
      {"later occurrence counts", "the card above fee, and the card above too", "the card above"},
      {"nothing follows", "answered on the previous card", "the previous card"},
      {"no phrase", "What is the rent?", std::nullopt},
      {"non-ASCII before counts as a boundary", "é the card below", "the card below"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(other_card_phrase(r.text), r.phrase);
  }
}

TEST(CompanyNames, LabelsHitsExactOrPartial) {
  struct Row {
    const char* searched;
    const char* hit;
    bool differ;
  };
  const Row rows[] = {
      {"Nordvik", "NORDVIK AB", false},        {"Nordvik, Inc.", "nordvik inc", false},
      {"Nordvik A/S", "Nordvik", false},       {"Nordvik a/s", "nordvik", false},
      {"Berg & Lund", "Berg Lund", true},      {"Berg & Lund", "berg & lund oy", false},
      {"Nordvik", "Nordvik Consulting", true}, {"Lund Berg", "Berg Lund", true},
      {"AB Oy Ltd", "anything", true},         {"...", "...", true},
      {"Müller GmbH", "MÜLLER", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(company_names_differ(r.searched, r.hit), r.differ) << r.searched << " / " << r.hit;
  }
  EXPECT_EQ(company_name_words("Berg & Lund Aktiebolaget (publ)"),
            (std::vector<std::string>{"berg", "&", "lund"}));
}

}  // namespace
}  // namespace tessaly::decisions::cards
