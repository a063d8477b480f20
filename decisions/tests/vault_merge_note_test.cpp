// Merging a note both Macs changed, by what its front-matter fields mean.
#include <gtest/gtest.h>

#include "decisions/src/vault_merge/note_merge.h"

namespace tessaly::decisions::vault_merge {
namespace {

using D = MergeDecision;

}  // namespace

void PrintTo(const MergeDecision& d, std::ostream* os) {
  *os << d.field << ": " << d.reason;
}

namespace {

std::string note(std::string_view fm, std::string_view body = "body\n") {
  return "---\n" + std::string(fm) + "---\n" + std::string(body);
}

MergeOutcome merge(std::string_view path, std::optional<std::string> base, std::string_view ours,
                   std::string_view theirs) {
  std::optional<std::string_view> b;
  if (base) b = *base;
  return merge_frontmatter_fields(path, b, ours, theirs);
}

constexpr std::string_view kAsset = "Registry/ann/cloud/icloud/photos/2024/a.md";

TEST(NoteMerge, SameTextAndMirrorFoldersKeepOurs) {
  auto same = merge(kAsset, std::nullopt, "no front matter", "no front matter");
  EXPECT_EQ(same.kind, MergeKind::clean);
  EXPECT_EQ(same.text, "no front matter");
  EXPECT_TRUE(same.decisions.empty());

  auto mirror = merge("Notes/questions/inbox.md", std::nullopt, "mine", note("a: 1\n"));
  EXPECT_EQ(mirror.kind, MergeKind::clean);
  EXPECT_EQ(mirror.text, "mine");
  EXPECT_EQ(mirror.decisions,
            (std::vector<D>{
                {"file", "mirror-derived: this Mac's copy, regenerated within seconds anyway"}}));
}

TEST(NoteMerge, NotesWithoutFrontMatterConflict) {
  // An opening line with a carriage return is no front matter.
  auto r = merge(kAsset, std::nullopt, "---\r\na: 1\r\n---\r\nx", "---\r\na: 2\r\n---\r\nx");
  EXPECT_EQ(r.kind, MergeKind::conflict);
  EXPECT_EQ(r.text,
            std::string(kAsset) + ": both Macs changed the text and git could not merge the lines");
}

TEST(NoteMerge, CaptionGroupFollowsTheLaterInstant) {
  const std::string base = note("caption: old\ncaptioned_at: 2024-05-01T08:00:00Z\n");
  // 10:00 at +01:00 is 09:00 UTC: later than 08:30 UTC, same as 09:00 UTC.
  const std::string ours =
      note("caption: mine\ncaptioned_at: 2024-05-01T10:00:00+01:00\ncaption_model: m1\n", "mine\n");
  const std::string later =
      note("caption: theirs\ncaptioned_at: 2024-05-01T08:30:00Z\n", "theirs\n");
  auto r = merge(kAsset, base, ours, later);
  ASSERT_EQ(r.kind, MergeKind::clean);
  EXPECT_EQ(r.text, note("caption: mine\ncaptioned_at: 2024-05-01T10:00:00+01:00\n"
                         "caption_model: m1\n",
                         "mine\n"));
  EXPECT_EQ(r.decisions, (std::vector<D>{{"caption", "newer captioned_at: ours"},
                                         {"body", "follows the caption group: ours"}}));

  const std::string same_instant =
      note("caption: theirs\ncaptioned_at: 2024-05-01T09:00:00Z\n", "theirs\n");
  auto tie = merge(kAsset, base, ours, same_instant);
  ASSERT_EQ(tie.kind, MergeKind::clean);
  // Theirs wins the whole group: caption_model, which only ours had, goes.
  EXPECT_EQ(tie.text, note("caption: theirs\ncaptioned_at: 2024-05-01T09:00:00Z\n", "theirs\n"));
  EXPECT_EQ(tie.decisions, (std::vector<D>{{"caption", "newer captioned_at: theirs"},
                                           {"body", "follows the caption group: theirs"}}));
}

TEST(NoteMerge, GroupContentBeatsANewerEmptySide) {
  auto r =
      merge(kAsset, std::nullopt, note("caption: \"  \"\ncaptioned_at: 2025-01-01T00:00:00Z\n"),
            note("caption: a dog\ncaptioned_at: 2024-01-01T00:00:00Z\n"));
  ASSERT_EQ(r.kind, MergeKind::clean);
  EXPECT_EQ(r.text, note("caption: a dog\ncaptioned_at: 2024-01-01T00:00:00Z\n"));
  EXPECT_EQ(r.decisions, (std::vector<D>{{"caption", "content beats none: theirs"}}));

  // A transcript in the body counts as transcription content.
  auto memo = merge(kAsset, std::nullopt, note("title: a\n", "## Transcription\nhello\n"),
                    note("title: b\n", "## Transcription\n\n## Notes\nx\n"));
  ASSERT_EQ(memo.kind, MergeKind::clean);
  EXPECT_EQ(memo.text, note("title: a\n", "## Transcription\nhello\n"));
  EXPECT_EQ(memo.decisions, (std::vector<D>{{"transcription", "content beats none: ours"},
                                            {"body", "follows the transcription group: ours"}}));
}

TEST(NoteMerge, KeyRules) {
  struct Row {
    std::string name, path, base, ours, theirs, merged, decision;
  };
  const std::vector<Row> rows = {
      {"status rank theirs", std::string(kAsset), "status: pending\n", "status: failed\n",
       "status: done\n", "status: done\n", "status: status rank: theirs"},
      {"status rank ours", std::string(kAsset), "status: pending\n", "status: done\n",
       "status: failed\n", "status: done\n", "status: status rank: ours"},
      {"lock dropped", std::string(kAsset), "lock: a\n", "lock: b\n", "lock: c\n", "",
       "lock: transient, dropped"},
      {"albums united", std::string(kAsset), "albums: []\n", "albums:\n- a\n- b\n",
       "albums:\n- b\n- c\n", "albums:\n- a\n- b\n- c\n", "albums: union of both"},
      {"a string adds nothing to a union", std::string(kAsset), "", "albums:\n- a\n", "albums: x\n",
       "albums:\n- a\n", "albums: union of both"},
      {"larger measurement", std::string(kAsset), "", "duration_secs: 12\n",
       "duration_secs: 12.5\n", "duration_secs: 12.5\n", "duration_secs: larger measurement wins"},
      {"measurement against a string", std::string(kAsset), "", "duration_secs: x\n",
       "duration_secs: 12\n", "duration_secs: 12\n", "duration_secs: larger measurement wins"},
      {"earliest capture", std::string(kAsset), "", "captured_at: 2024-05-01T10:00:00Z\n",
       "captured_at: 2024-05-01T09:00:00Z\n", "captured_at: 2024-05-01T09:00:00Z\n",
       "captured_at: earliest wins"},
      {"newest review", std::string(kAsset), "", "reviewed_at: 2024-05-01T10:00:00Z\n",
       "reviewed_at: 2024-05-01T09:00:00Z\n", "reviewed_at: 2024-05-01T10:00:00Z\n",
       "reviewed_at: newest wins"},
      {"per-device", std::string(kAsset), "", "photo_uuid: A\n", "photo_uuid: B\n",
       "photo_uuid: A\n", "photo_uuid: per-device: this Mac keeps its own"},
      {"diagnostic", std::string(kAsset), "error: x\n", "error: y\n", "error: z\n", "error: y\n",
       "error: diagnostic: this Mac's own"},
      {"longer OCR", std::string(kAsset), "", "ocr_text: ab\n", "ocr_text: abc\n",
       "ocr_text: abc\n", "ocr_text: longer OCR text wins"},
      {"generated group names", "Registry/ann/groups/g.md", "", "name: Ann + 3 others (family)\n",
       "name: Ann + 4 others\n", "name: Ann + 3 others (family)\n",
       "name: both are generated group names: this Mac's own"},
      {"event fields are this Mac's", "Registry/ann/events/e.md", "", "place: home\n",
       "place: work\n", "place: home\n",
       "place: computed for the events entity from this Mac's index: this Mac's own; the next "
       "pass writes it again"},
      {"status keeps its own rule in an event", "Registry/ann/events/e.md", "", "status: failed\n",
       "status: done\n", "status: done\n", "status: status rank: theirs"},
      {"deleted here, unchanged there", std::string(kAsset), "note: a\n", "", "note: a\n", "",
       "note: only ours changed"},
      {"deleted here, changed there", std::string(kAsset), "note: a\n", "", "note: b\n",
       "note: b\n", "note: content beats none: theirs"},
      {"only theirs changed", std::string(kAsset), "note: a\n", "note: a\n", "note: b\n",
       "note: b\n", "note: only theirs changed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto r = merge(row.path, note("keep: 1\n" + row.base), note("keep: 1\n" + row.ours),
                   note("keep: 1\n" + row.theirs));
    ASSERT_EQ(r.kind, MergeKind::clean) << r.text;
    EXPECT_EQ(r.text, note("keep: 1\n" + row.merged));
    ASSERT_EQ(r.decisions.size(), 1u);
    EXPECT_EQ(r.decisions[0].field + ": " + r.decisions[0].reason, row.decision);
  }
}

TEST(NoteMerge, UndecidedFieldsAndBodiesConflict) {
  auto field = merge("Registry/ann/people/p.md", note("name: A\ntitle: t\n"),
                     note("name: B\ntitle: x\n"), note("name: C\ntitle: y\n"));
  EXPECT_EQ(field.kind, MergeKind::conflict);
  EXPECT_EQ(field.text,
            "Registry/ann/people/p.md: `name` changed on both Macs: ours=B theirs=C; "
            "`title` changed on both Macs: ours=x theirs=y");

  auto body = merge(kAsset, std::nullopt, note("a: 1\n", "mine\n"), note("a: 1\n", "theirs\n"));
  EXPECT_EQ(body.kind, MergeKind::conflict);
  EXPECT_EQ(body.text, std::string(kAsset) +
                           ": both Macs changed the text below the frontmatter and no derived "
                           "fact decides it");
}

TEST(NoteMerge, KeysKeepOursOrderThenTheirsNewOnes) {
  auto r = merge(kAsset, note("b: 1\n"), note("b: 1\nz: 2\na: 3\n"), note("c: 4\nb: 1\n"));
  ASSERT_EQ(r.kind, MergeKind::clean);
  EXPECT_EQ(r.text, note("b: 1\nz: 2\na: 3\nc: 4\n"));
  EXPECT_EQ(r.decisions, (std::vector<D>{{"z", "only ours changed"},
                                         {"a", "only ours changed"},
                                         {"c", "only theirs changed"}}));
}

TEST(NoteMerge, SmallRules) {
  EXPECT_EQ(is_later_timestamp(std::nullopt, "x"), 2);
  EXPECT_EQ(is_later_timestamp("2024-05-01 10:00:00+01:00", "2024-05-01t08:59:59Z"), 1);
  EXPECT_EQ(is_later_timestamp("b", "ab"), 1);
  EXPECT_EQ(is_later_timestamp("a", "ab"), 0);
  EXPECT_TRUE(is_generated_group_name("Ann + 3 others (colleagues) (family)"));
  EXPECT_FALSE(is_generated_group_name("Ann + others"));
  EXPECT_FALSE(is_generated_group_name("Ann + 3 friends"));
  EXPECT_EQ(entity_kind_of_path("Registry/ann/groups/g.md"), "groups");
  EXPECT_EQ(entity_kind_of_path("Registry/ann/groups/x/g.md"), std::nullopt);
  EXPECT_EQ(entity_kind_of_path("Registry/ann/cloud/g.md"), std::nullopt);
}

}  // namespace
}  // namespace tessaly::decisions::vault_merge
