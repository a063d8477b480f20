// Folder walks: Markdown notes and kind folders, with links that loop back.
#include <gtest/gtest.h>

#include <algorithm>

#include "core-lib/src/paths/walks.h"
#include "core/src/error.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
using testing::write_file;
using V = std::vector<fs::path>;

V sorted(V v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(ListFiles, OnlyExactMarkdownExtensionsDepthFirst) {
  testing::TempDir dir;
  for (const char* f : {"a.md", "b.MD", "c.txt", ".md", "sub/d.md", "sub/deeper/e.md", "x.md.bak"})
    write_file(dir / f, "x");
  V got = list_files_recursive(dir.path());
  EXPECT_EQ(sorted(got), sorted({dir / "a.md", dir / "sub/d.md", dir / "sub/deeper/e.md"}));
  // A folder's notes come right after the folder's own place in the listing:
  // d.md and e.md are neighbours.
  auto d = std::find(got.begin(), got.end(), dir / "sub/d.md");
  auto e = std::find(got.begin(), got.end(), dir / "sub/deeper/e.md");
  EXPECT_EQ(std::abs(d - e), 1);
}

TEST(ListFiles, MissingRootIsEmptyAndAFileRootIsAnError) {
  testing::TempDir dir;
  EXPECT_TRUE(list_files_recursive(dir / "missing").empty());
  write_file(dir / "file.md", "x");
  EXPECT_THROW(list_files_recursive(dir / "file.md"), Error);
}

// Links to folders are followed, but a link back up ends that branch: the
// walk finishes, and each note is listed once.
TEST(ListFiles, LinksThatLoopBackEndTheBranch) {
  testing::TempDir dir;
  write_file(dir / "vault/a.md", "x");
  write_file(dir / "vault/sub/b.md", "x");
  write_file(dir / "outside/c.md", "x");
  fs::create_directory_symlink(dir / "vault", dir / "vault/sub/up");
  fs::create_directory_symlink(dir / "vault/sub", dir / "vault/sub/self");
  fs::create_directory_symlink(dir / "outside", dir / "vault/out");
  fs::create_directory_symlink(dir / "outside", dir / "vault/out2");
  fs::create_symlink(dir / "nowhere", dir / "vault/dangling");
  V got = list_files_recursive(dir / "vault");
  ASSERT_EQ(got.size(), 3u);
  EXPECT_NE(std::find(got.begin(), got.end(), dir / "vault/a.md"), got.end());
  EXPECT_NE(std::find(got.begin(), got.end(), dir / "vault/sub/b.md"), got.end());
}

TEST(KindFolders, FoundWithoutEnteringMatchesOrUnmapped) {
  testing::TempDir dir;
  const fs::path r = dir / "Registry";
  for (const char* d : {"ann/cloud/icloud/photos/photos", "ann/local/pc/photos",
                        "ann/local/pc/Voice", "ann/local/pc/voice", "_unmapped/x/media",
                        "bob/a/b/c/d/media", "bob/a/b/c/d/e/media", "carol/_unmapped/photos"})
    fs::create_directories(r / d);
  write_file(r / "dan/photos", "a file named like a kind folder");

  EXPECT_EQ(sorted(photo_dirs(r)),
            sorted({r / "ann/cloud/icloud/photos", r / "ann/local/pc/photos"}));
  EXPECT_EQ(voice_dirs(r), V{r / "ann/local/pc/voice"});
  // Found six levels below the root, not seven; never inside _unmapped.
  EXPECT_EQ(media_dirs(r), V{r / "bob/a/b/c/d/media"});
  EXPECT_TRUE(media_dirs(dir / "missing").empty());
  // The starting folder itself is not compared.
  EXPECT_TRUE(photo_dirs(r / "ann/local/pc/photos").empty());
}

TEST(KindFolders, LinkLoopsFindEachFolderOnce) {
  testing::TempDir dir;
  const fs::path r = dir / "Registry";
  fs::create_directories(r / "ann/local/pc/voice");
  fs::create_directory_symlink(r, r / "ann/loop");
  fs::create_directory_symlink(r / "ann/local", r / "ann/again");
  V found = voice_dirs(r);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(fs::equivalent(found[0], r / "ann/local/pc/voice"));
}

// One walk for the three kinds finds exactly what the three walks find, in
// the same order, also where kind folders nest, links lead back or reach a
// kind folder a second way, and at the depth limit.
TEST(KindFolders, OneWalkFindsWhatEachSearchFinds) {
  testing::TempDir dir;
  const fs::path r = dir / "Registry";
  for (const char* d :
       {"ann/cloud/icloud/photos/photos", "ann/local/pc/photos/media", "ann/local/pc/photos/voice",
        "ann/local/pc/voice/photos", "ann/local/pc/media/media", "_unmapped/x/media",
        "bob/a/b/c/d/media", "bob/a/b/c/d/e/media", "bob/a/b/c/voice/e/photos",
        "carol/_unmapped/photos", "carol/photos/_unmapped/voice"})
    fs::create_directories(r / d);
  write_file(r / "ann/local/pc/photos/p.md", "x");
  write_file(r / "dan/voice", "a file named like a kind folder");
  fs::create_directory_symlink(r, r / "ann/loop");
  fs::create_directory_symlink(r / "ann/local/pc", r / "ann/pc-again");
  fs::create_directory_symlink(r / "ann/local/pc/voice", r / "bob/voice");

  for (const fs::path& root : {r, r / "ann", r / "ann/local/pc/photos", dir / "missing"}) {
    SCOPED_TRACE(root.string());
    const KindDirs got = kind_dirs(root);
    EXPECT_EQ(got.photos, photo_dirs(root));
    EXPECT_EQ(got.voice, voice_dirs(root));
    EXPECT_EQ(got.media, media_dirs(root));
  }
  EXPECT_FALSE(kind_dirs(r).media.empty());
  EXPECT_FALSE(kind_dirs(r).voice.empty());
}

}  // namespace
}  // namespace tessaly::paths
