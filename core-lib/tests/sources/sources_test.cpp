// The sources document: safe writes, adding folders, and the watch records.
#include <gtest/gtest.h>

#include <cerrno>

#include "core-lib/src/services/sources/source_watch.h"
#include "core-lib/src/services/sources/sources_file.h"
#include "core/src/log.h"
#include "core/src/serial/errors.h"
#include "platform/src/fault_injection.h"
#include "tests/support/test_support.h"

namespace tessaly::services::sources {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;
namespace faults = platform::faults;

class SourcesTest : public ::testing::Test {
 protected:
  fs::path doc() const { return sources_document_path(vault.path()); }
  fs::path tmp() const { return vault / "Notes/goals/sources.md.tmp"; }
  std::optional<std::string> add(std::string_view folder, bool chat = false,
                                 std::optional<std::string> assignment = std::nullopt) {
    return add_source_folder(vault.path(), chat, folder, assignment, home.path());
  }
  TempDir vault;
  TempDir home;
  faults::ClearOnExit clear_faults;
};

TEST_F(SourcesTest, WritesThroughATemporaryFileAndReplacesAStaleOne) {
  write_file(tmp(), "left over from a crash, longer than the new text");
  EXPECT_EQ(write_sources_file(vault.path(), "new"), std::nullopt);
  EXPECT_EQ(read_file(doc()), "new");
  EXPECT_FALSE(fs::exists(tmp()));
}

TEST_F(SourcesTest, AFailedWriteLeavesTheDocumentAsItWas) {
  write_file(doc(), "old");
  const struct {
    const char* operation;
    std::string said;
  } rows[] = {
      {"write", "Could not write " + tmp().string() + ": No space left on device"},
      {"fsync", "Could not write " + tmp().string() + ": No space left on device"},
      {"rename", "Could not replace " + doc().string() + ": No space left on device"},
  };
  for (const auto& r : rows) {
    faults::fail_next(r.operation, ENOSPC);
    EXPECT_EQ(write_sources_file(vault.path(), "new"), r.said) << r.operation;
    EXPECT_EQ(read_file(doc()), "old") << r.operation;
    EXPECT_FALSE(fs::exists(tmp())) << r.operation;
  }
  write_file(vault / "Notes/goals-file", "");
  fs::remove_all(vault / "Notes/goals");
  fs::rename(vault / "Notes/goals-file", vault / "Notes/goals");
  EXPECT_TRUE(write_sources_file(vault.path(), "x")
                  .value_or("")
                  .starts_with("Could not create " + (vault / "Notes/goals").string() + ": "));
}

TEST_F(SourcesTest, AddsFoldersInTheirStoredForm) {
  fs::create_directories(vault / "inbox/calls");
  fs::create_directories(home / "Transcripts");
  TempDir elsewhere;

  log::Capture capture;
  EXPECT_EQ(add("inbox/calls"), std::nullopt);                    // relative to the vault
  EXPECT_EQ(add("~/Transcripts", true), std::nullopt);            // under the home folder
  EXPECT_EQ(add(elsewhere.path().string() + " "), std::nullopt);  // trimmed, stored as typed
  EXPECT_EQ(add((home / "Transcripts").string()), "That folder is a source already.");
  EXPECT_EQ(add("~/Transcripts/"), "That folder is a source already.");
  EXPECT_EQ(add("  "), "Pick a folder.");
  EXPECT_EQ(add("~/missing"), (home / "missing").string() + " is not a folder.");
  EXPECT_EQ(add("nope"), (vault / "nope").string() + " is not a folder.");

  const std::string text = read_file(doc());
  EXPECT_TRUE(text.starts_with("---\nrecord: sources\n---\n# Sources")) << text;
  EXPECT_TRUE(
      text.ends_with("\n\n## Meeting transcripts\n- kind: meetings\n- folder: inbox/calls\n"
                     "\n## Team chat\n- kind: chat\n- folder: ~/Transcripts\n"
                     "\n## Meeting transcripts 2\n- kind: meetings\n- folder: " +
                     elsewhere.path().string() + "\n"))
      << text;
  EXPECT_EQ(capture.find(spdlog::level::info, "sources: meetings folder added").size(), 2u);
  EXPECT_EQ(capture.find(spdlog::level::info, "sources: chat folder added").size(), 1u);
}

TEST_F(SourcesTest, NamesTheAssignmentWhenOneMatches) {
  fs::create_directories(vault / "a");
  fs::create_directories(vault / "b");
  write_file(vault / "Notes/goals/assignments/partner-portal.md",
             "---\nname: Acme client work\n---\n");
  write_file(vault / "Notes/goals/assignments/home.md", "# Home\n");
  EXPECT_EQ(add("a", false, "Acme: client work"), std::nullopt);
  EXPECT_EQ(add("b", true, "nobody"), std::nullopt);
  const std::string text = read_file(doc());
  EXPECT_NE(text.find("- folder: a\n- assignment: partner-portal\n"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("- folder: b\n")) << text;
}

TEST_F(SourcesTest, AnUnreadableDocumentIsNeverReplaced) {
  fs::create_directories(vault / "a");
  const std::string kept = "# Sources\n\n## Chat\n- kind: chat\n- folder: /x \xff\n";
  write_file(doc(), kept);
  const auto said = add("a");
  ASSERT_TRUE(said);
  EXPECT_EQ(*said, "Could not read " + doc().string() +
                       ": stream did not contain valid UTF-8. Fix or move that file, then add the "
                       "folder again.");
  EXPECT_EQ(read_file(doc()), kept);
}

TEST(SourceWatchJson, DefaultsNullsAndDuplicates) {
  const auto empty = read_source_watches(R"({"Chat": {}})");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.at("Chat"), SourceWatch{});
  EXPECT_EQ(write_source_watch(SourceWatch{}),
            "{\n  \"folder\": \"\",\n  \"seen\": {},\n  \"looked_at\": null,\n"
            "  \"handed_at\": null,\n  \"handed\": 0,\n  \"handed_to\": null,\n"
            "  \"waiting\": 0,\n  \"error\": null,\n  \"pending\": {},\n"
            "  \"pending_at\": null,\n  \"retry_at\": null\n}");

  SourceWatch full{
      "~/T", {{"b.txt", "1"}, {"a.txt", "2"}}, -5, 7, 3, "coordinator", 1, "oops", {{"c", "d"}}, 9,
      10};
  const auto back =
      read_source_watches("{\"x\": " + write_source_watch(full) + ", \"y\": {\"extra\": 1}}");
  EXPECT_EQ(back.at("x"), full);
  EXPECT_EQ(back.at("y"), SourceWatch{});
  EXPECT_THROW(read_source_watches(R"({"x": {"handed": 1, "handed": 2}})"), serial::SerialError);
}

}  // namespace
}  // namespace tessaly::services::sources
