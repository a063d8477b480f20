// Assignment notes read as data.
#include <gtest/gtest.h>

#include "decisions/src/goals/assignments.h"

namespace tessaly::decisions::goals {
namespace {

TEST(Assignments, NameFromFrontMatterTitleOrSlug) {
  const struct {
    const char* text;
    const char* name;
  } rows[] = {
      {"", "acme"},
      {"Just words, no title.\n", "acme"},
      {"---\nname: Acme Corp\n---\n# Other\n", "Acme Corp"},
      {"---\nname: \"Quoted \\\"Co\\\"\"\n---\n", "Quoted \"Co\""},
      {"---\nname:   \n---\n# From the title \n", "From the title"},
      {"\xEF\xBB\xBF---\r\nname: With mark\r\n---\r\n", "With mark"},
      {"# Title without front matter\n", "Title without front matter"},
      {"<!-- # Hidden -->\n# Shown\n", "Shown"},
      {"<!--\n# Hidden\n-->\n## Section\n# Shown\n", "Shown"},
      {"## Only a section\n", "acme"},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_assignment("acme", r.text).name, r.name) << r.text;
}

TEST(Assignments, OrderedByLowerCaseNameThenSlug) {
  const auto list = assignments_from_notes({
      {"zeta", "---\nname: beta\n---\n"},
      {"alpha", "---\nname: Beta\n---\n"},
      {"c", "---\nname: Ärger\n---\n"},
      {"d", "---\nname: ärger\n---\n"},
      {"side", "# Apple\n"},
  });
  std::vector<std::string> slugs;
  for (const auto& a : list) slugs.push_back(a.id);
  EXPECT_EQ(slugs, (std::vector<std::string>{"side", "alpha", "zeta", "c", "d"}));
}

TEST(Assignments, FindsTheOneANameMeans) {
  const std::vector<Assignment> two{{"partner-portal", "Acme client work"}, {"home", "Home"}};
  const std::vector<Assignment> one{{"home", "Home"}};
  const struct {
    std::optional<std::string> name;
    const std::vector<Assignment>* list;
    std::optional<std::string> found;
  } rows[] = {
      {"Acme: client work", &two, "partner-portal"},  // same slug form
      {" partner-portal ", &two, "partner-portal"},   // the slug itself
      {"HOME", &two, "home"},
      {"nobody", &two, std::nullopt},
      {std::nullopt, &two, std::nullopt},
      {std::nullopt, &one, "home"},
      {"   ", &one, "home"},
      {"nobody", &one, std::nullopt},
  };
  for (const auto& r : rows) {
    auto a = find_assignment(r.name, *r.list);
    EXPECT_EQ(a ? std::optional(a->id) : std::nullopt, r.found) << r.name.value_or("(none)");
  }
}

}  // namespace
}  // namespace tessaly::decisions::goals
