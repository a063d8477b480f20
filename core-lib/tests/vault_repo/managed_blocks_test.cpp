#include "core-lib/src/services/vault_repo/managed_blocks.h"

#include <gtest/gtest.h>

#include "core/src/log.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::read_file;
using testing::git;
using testing::put;
using testing::RepoFixture;

const std::string kBegin(kPhoneDocumentsBegin);
const std::string kEnd(kBlockEnd);

std::string block_of(const std::vector<std::string>& lines) {
  std::string out = kBegin;
  for (const auto& l : lines) out += l + "\n";
  return out + kEnd;
}

std::string all_lines_block() {
  return block_of(kPhoneDocumentsLines);
}

struct BlockFixture {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  fs::path ignore = fx.vault() / ".gitignore";
  std::size_t keep() {
    return keep_gitignore_block(repo, kPhoneDocumentsBegin, kPhoneDocumentsLines);
  }
};

TEST(GitignoreBlock, TextsBeforeAndAfter) {
  std::string all_crlf;
  for (const auto& l : kPhoneDocumentsLines) all_crlf += l + "\r\n";
  struct Case {
    const char* name;
    std::optional<std::string> before;  // none: no file
    std::optional<std::string> after;   // none: no file
  } cases[] = {
      {"no file: the block alone", std::nullopt, all_lines_block()},
      {"a line of the person's (with trailing spaces) stays out of the block",
       "*.tmp\nNotes/status/vault.md   \n",
       "*.tmp\nNotes/status/vault.md   \n" +
           block_of({"Notes/transcriptions/inbox.md", "Notes/questions/inbox.md",
                     "Notes/questions/reviews/", "Notes/status/presence.md",
                     "Notes/tessaly/phone/"})},
      {"the person lists every line: the block goes",
       "a\n" + all_lines_block() + "b\r\n" + all_crlf, "a\nb\r\n" + all_crlf},
      {"a begin line without an end: the block follows the whole file", kBegin + "old\n",
       kBegin + "old\n" + all_lines_block()},
      {"a last line without a break gets one", "*.tmp", "*.tmp\n" + all_lines_block()},
      {"an old block is replaced, moved to the end", "x\n" + block_of({"old"}) + "y\n",
       "x\ny\n" + all_lines_block()},
      {"another block of the app stays", std::string(kPhotoRecordsBegin) + "p/\n" + kEnd,
       std::string(kPhotoRecordsBegin) + "p/\n" + kEnd + all_lines_block()},
  };
  for (const auto& c : cases) {
    BlockFixture b;
    if (c.before) put(b.fx.vault(), ".gitignore", *c.before);
    b.keep();
    EXPECT_EQ(fs::exists(b.ignore) ? std::optional(read_file(b.ignore)) : std::nullopt, c.after)
        << c.name;
    // Kept as it is on the next call.
    if (c.after) {
      b.keep();
      EXPECT_EQ(read_file(b.ignore), *c.after) << c.name;
    }
  }
}

TEST(GitignoreBlock, LineBreaksInALineMakeNoRulesOfTheirOwn) {
  BlockFixture b;
  log::Capture capture;
  keep_gitignore_block(b.repo, "# >>> managed by the app: photo records this app never keeps",
                       {"Registry/a/device/x/photos/", "Registry/a/device/evil\n*\n/photos/", ""});
  EXPECT_EQ(read_file(b.ignore),
            std::string(kPhotoRecordsBegin) + "Registry/a/device/x/photos/\n" + kEnd);
  EXPECT_EQ(capture.find(spdlog::level::warn, "an ignore rule must be one line").size(), 2u);
}

TEST(GitignoreBlock, EveryLineListedWithoutBlockWritesNothing) {
  BlockFixture b;
  std::string mine;
  for (const auto& l : kPhoneDocumentsLines) mine += l + "\n";
  put(b.fx.vault(), ".gitignore", mine);
  auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(b.ignore, old_time);
  b.keep();
  EXPECT_EQ(fs::last_write_time(b.ignore), old_time);
  // The same for a file that already holds the exact block.
  put(b.fx.vault(), ".gitignore", "x\n" + all_lines_block() + "y\n");
  fs::last_write_time(b.ignore, old_time);
  b.keep();
  EXPECT_EQ(fs::last_write_time(b.ignore), old_time);
}

TEST(GitignoreBlock, ListedFilesLeaveTheIndexButStayOnDisk) {
  BlockFixture b;
  put(b.fx.vault(), "Notes/questions/reviews/a.md", "a\n");
  put(b.fx.vault(), "Notes/status/vault.md", "v\n");
  put(b.fx.vault(), "Notes/status/vault.md.bak", "bak\n");
  git(b.fx.vault(), {"add", "-A"});
  git(b.fx.vault(), {"commit", "-q", "-m", "files"});
  EXPECT_EQ(b.keep(), 2u);
  std::string tracked = git(b.fx.vault(), {"ls-files"});
  EXPECT_EQ(tracked, "Notes/status/vault.md.bak\n");
  EXPECT_TRUE(fs::exists(b.fx.vault() / "Notes/questions/reviews/a.md"));
  EXPECT_EQ(b.keep(), 0u);
}

TEST(GitignoreBlock, FileThatCannotBeUnderstoodIsLeftAlone) {
  {
    BlockFixture b;
    const std::string latin1 = "caf\xe9.md\n";
    put(b.fx.vault(), ".gitignore", latin1);
    try {
      b.keep();
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "reading " + b.ignore.string());
      EXPECT_NE(e.chain().find("not UTF-8"), std::string::npos);
    }
    EXPECT_EQ(read_file(b.ignore), latin1);
  }
  {
    BlockFixture b;
    fs::create_directories(b.ignore);  // there, but not readable as a file
    EXPECT_THROW(b.keep(), Error);
    EXPECT_TRUE(fs::is_directory(b.ignore));
  }
}

std::string attributes_block() {
  std::string out = "# >>> managed by the app: files it regenerates resolve to either side\n";
  for (const char* p :
       {"Notes/life/people/INDEX.md", "Registry/*/cloud/**/*.md", "Registry/*/devices/**/*.md",
        "Registry/*/sources/*.md", "Notes/questions/reviews/*.md", "Notes/tessaly/phone/**/*.md"}) {
    out += std::string(p) + " merge=app-regenerated\n";
  }
  return out + kEnd;
}

TEST(GitattributesBlock, RegistersTheDriverAndKeepsTheBlock) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  fs::path file = fx.vault() / ".gitattributes";
  put(fx.vault(), ".gitattributes", "*.png binary");
  keep_gitattributes_block(repo);
  EXPECT_EQ(read_file(file), "*.png binary\n" + attributes_block());
  EXPECT_EQ(git(fx.vault(), {"config", "merge.app-regenerated.driver"}), "true\n");
  EXPECT_EQ(git(fx.vault(), {"config", "merge.app-regenerated.name"}),
            "a file the app regenerates: keep either side\n");
  EXPECT_EQ(git(fx.vault(), {"check-attr", "merge", "--", "Registry/ann/cloud/x/y.md"}),
            "Registry/ann/cloud/x/y.md: merge: app-regenerated\n");

  // A block that lost a line is rewritten whole, after the person's text.
  std::string damaged = attributes_block();
  damaged.erase(damaged.find("Registry/*/sources"),
                std::string("Registry/*/sources/*.md merge=app-regenerated\n").size());
  put(fx.vault(), ".gitattributes", "a\n" + damaged + "b\n");
  keep_gitattributes_block(repo);
  EXPECT_EQ(read_file(file), "a\nb\n" + attributes_block());
}

TEST(GitattributesBlock, DriverAlreadyTrueKeepsItsName) {
  RepoFixture fx;
  git(fx.vault(), {"config", "merge.app-regenerated.driver", "true"});
  git(fx.vault(), {"config", "merge.app-regenerated.name", "mine"});
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  keep_gitattributes_block(repo);
  EXPECT_EQ(git(fx.vault(), {"config", "merge.app-regenerated.name"}), "mine\n");
  EXPECT_EQ(read_file(fx.vault() / ".gitattributes"), attributes_block());
}

TEST(GitattributesBlock, FileThatIsNotUtf8IsLeftAlone) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  put(fx.vault(), ".gitattributes", "\xff\xfe*.md text\n");
  EXPECT_THROW(keep_gitattributes_block(repo), Error);
  EXPECT_EQ(read_file(fx.vault() / ".gitattributes"), "\xff\xfe*.md text\n");
}

TEST(GitattributesBlock, TheDriverSettlesAConflictWithGit) {
  RepoFixture fx;
  VaultRepo repo = open_vault_repo(fx.vault(), std::nullopt);
  keep_gitattributes_block(repo);
  git(fx.vault(), {"add", ".gitattributes"});
  fx.commit_file("Notes/life/people/INDEX.md", "base\n");
  git(fx.vault(), {"checkout", "-q", "-b", "side"});
  fx.commit_file("Notes/life/people/INDEX.md", "side\n");
  git(fx.vault(), {"checkout", "-q", "main"});
  fx.commit_file("Notes/life/people/INDEX.md", "main\n");
  EXPECT_EQ(testing::git_status(fx.vault(), {"merge", "-q", "--no-edit", "side"}), 0);
  EXPECT_EQ(read_file(fx.vault() / "Notes/life/people/INDEX.md"), "main\n");
}

}  // namespace
}  // namespace tessaly::services::vault_repo
