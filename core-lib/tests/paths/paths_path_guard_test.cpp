// The tool path guard: canonical forms, and a table of hostile paths
// (climbing out with "..", links, relative paths, private folders).
#include <gtest/gtest.h>

#include "core-lib/src/paths/folders.h"
#include "core-lib/src/paths/path_guard.h"
#include "engine_home.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;

TEST(NormalizeGuardPath, WindowsStyle) {
  struct Row {
    const char* in;
    std::optional<std::string> out;
  };
  const Row rows[] = {
      {"C:/Users/Ann/../Bob/./Notes/", "c:/users/bob/notes"},
      {"C:\\Users\\Ann\\..\\Bob\\.\\Notes\\", "c:/users/bob/notes"},
      {"C:", "c:/"},
      {"c:/", "c:/"},
      {"C:/..", "c:/"},
      {"//Server/Share/x", "//server/share/x"},
      {"\\\\Server\\Share", "//server/share"},
      {"C:/\xc3\x84pfel", "c:/\xc3\xa4pfel"},
      {"C:notes", std::nullopt},
      {"/Users/Ann", std::nullopt},
      {"Notes/x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(normalize_guard_path(r.in, true), r.out);
  }
}

TEST(NormalizeGuardPath, PosixStyle) {
  struct Row {
    const char* in;
    std::optional<std::string> out;
  };
  const Row rows[] = {
      {"/a/../../b", "/b"},  {"/", "/"},         {"//x//y/", "/x/y"},    {"/A\\B", "/A\\B"},
      {"a/b", std::nullopt}, {"", std::nullopt}, {"C:/x", std::nullopt},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.in);
    EXPECT_EQ(normalize_guard_path(r.in, false), r.out);
  }
}

TEST(PathIsWithin, WholeComponents) {
  EXPECT_TRUE(path_is_within("/v/a", "/v"));
  EXPECT_TRUE(path_is_within("/v", "/v/"));
  EXPECT_FALSE(path_is_within("/v2/a", "/v"));
  EXPECT_TRUE(path_is_within("/anything", ""));
  EXPECT_TRUE(path_is_within("c:/x", "c:/"));
}

enum class Verdict { allowed, not_absolute, unattended, private_folder, holds_private };

Verdict verdict_of(const std::optional<std::string>& refusal) {
  if (!refusal) return Verdict::allowed;
  if (refusal->find("is not an absolute path") != std::string::npos) return Verdict::not_absolute;
  if (refusal->find("nobody watching") != std::string::npos) return Verdict::unattended;
  if (refusal->find("is one of the person's private folders") != std::string::npos)
    return Verdict::private_folder;
  if (refusal->find("contains the person's private folders") != std::string::npos)
    return Verdict::holds_private;
  ADD_FAILURE() << "unknown refusal: " << *refusal;
  return Verdict::allowed;
}

class PathGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = dir_ / "home/ann";
    vault_ = home_ / "Vault";
    for (const char* d :
         {"Vault/Notes", "Documents/taxes", "Downloads", ".ssh", "Music", "Vault2", "real-docs"})
      fs::create_directories(home_ / d);
    testing::write_file(home_ / ".ssh/id_ed25519", "secret");
    // Links inside the vault that lead out of it.
    fs::create_directory_symlink(home_ / "Documents", vault_ / "docs");
    fs::create_symlink(home_ / ".ssh/id_ed25519", vault_ / "key.md");
    fs::create_directory_symlink(home_ / "Music", vault_ / "music");
    fs::create_directory_symlink(vault_ / "Notes", home_ / "notes-link");
    fs::create_directory_symlink(vault_ / "loop", vault_ / "loop");
  }
  GuardContext context(bool strict) const {
    return GuardContext{{vault_.string()}, home_.string(), strict, false};
  }
  struct Row {
    std::string path;
    Verdict relaxed;  // someone is watching
    Verdict strict;   // nobody is
  };
  // Each path judged with the vault as the root, with and without someone watching.
  template <std::size_t N>
  void expect_verdicts(const Row (&rows)[N]) const {
    for (const Row& r : rows) {
      SCOPED_TRACE(r.path);
      EXPECT_EQ(verdict_of(refuse_protected_path(r.path, context(false))), r.relaxed);
      EXPECT_EQ(verdict_of(refuse_protected_path(r.path, context(true))), r.strict);
    }
  }
  testing::TempDir dir_;
  fs::path home_, vault_;
};

TEST_F(PathGuard, HostilePaths) {
  const std::string h = home_.string();
  const std::string v = vault_.string();
  const Row rows[] = {
      {v + "/Notes/a.md", Verdict::allowed, Verdict::allowed},
      {v + "/../Vault/Notes", Verdict::allowed, Verdict::allowed},
      {v + "/not-yet/made.md", Verdict::allowed, Verdict::allowed},
      {h + "/notes-link/a.md", Verdict::allowed, Verdict::allowed},  // leads into the vault
      {v, Verdict::allowed, Verdict::allowed},
      // Climbing out.
      {v + "/../Documents/taxes", Verdict::private_folder, Verdict::unattended},
      {v + "/Notes/../../.ssh/id_ed25519", Verdict::private_folder, Verdict::unattended},
      {v + "/../../../../../../etc/passwd", Verdict::allowed, Verdict::unattended},
      {v + "2/x", Verdict::allowed, Verdict::unattended},  // a sibling sharing the prefix
      // Links inside the vault are judged by where they lead.
      {v + "/docs/taxes/2023.pdf", Verdict::private_folder, Verdict::unattended},
      {v + "/docs", Verdict::private_folder, Verdict::unattended},
      {v + "/key.md", Verdict::private_folder, Verdict::unattended},
      {v + "/music/song.mp3", Verdict::allowed, Verdict::unattended},
      {v + "/docs/../Vault/Notes", Verdict::allowed, Verdict::allowed},
      {v + "/loop/x", Verdict::allowed, Verdict::allowed},  // a link loop cannot be resolved
      // Not absolute.
      {"Notes/a.md", Verdict::not_absolute, Verdict::not_absolute},
      {"../../etc/passwd", Verdict::not_absolute, Verdict::not_absolute},
      {"", Verdict::not_absolute, Verdict::not_absolute},
      {"~/Documents", Verdict::not_absolute, Verdict::not_absolute},
      // Private folders and what holds them.
      {h + "/Documents", Verdict::private_folder, Verdict::unattended},
      {h + "/Downloads/x.zip", Verdict::private_folder, Verdict::unattended},
      {h + "/.ssh", Verdict::private_folder, Verdict::unattended},
      {h, Verdict::holds_private, Verdict::unattended},
      {h + "/", Verdict::holds_private, Verdict::unattended},
      {"/", Verdict::holds_private, Verdict::unattended},
      {h + "/Pictures/Photos Library.photoslibrary", Verdict::private_folder, Verdict::unattended},
      {"/srv/x.PhotosLibrary/y", Verdict::private_folder, Verdict::unattended},
      {h + "/Music", Verdict::allowed, Verdict::unattended},
  };
  expect_verdicts(rows);
}

TEST_F(PathGuard, RefusalsQuoteThePathAsGiven) {
  const std::string given = vault_.string() + "/docs/./taxes";
  auto refusal = refuse_protected_path(given, context(false));
  ASSERT_TRUE(refusal);
  EXPECT_EQ(*refusal,
            "Refused: `" + given +
                "` is one of the person's private folders (Documents, Desktop, Downloads, iCloud "
                "Drive, Photos, Mail, Messages and the like). The app does not look there unless "
                "the person set it up as a source. Ask them to add it as a source if they want it "
                "read.");
  EXPECT_EQ(*refuse_protected_path("notes/a.md", context(false)),
            "Refused: `notes/a.md` is not an absolute path. Give the full path, inside the vault.");
}

// A root reached through a link still holds the paths under its target, and
// a private folder that is itself a link is private wherever it leads.
TEST_F(PathGuard, LinkedRootsAndLinkedPrivateFolders) {
  fs::create_directory_symlink(vault_, dir_ / "vault-link");
  GuardContext ctx{{(dir_ / "vault-link").string()}, home_.string(), true, false};
  EXPECT_EQ(refuse_protected_path(vault_ / "Notes/a.md", ctx), std::nullopt);
  EXPECT_EQ(refuse_protected_path(dir_ / "vault-link/Notes/a.md", ctx), std::nullopt);

  fs::remove_all(home_ / "Downloads");
  fs::create_directory_symlink(home_ / "real-docs", home_ / "Downloads");
  EXPECT_EQ(verdict_of(refuse_protected_path(home_ / "real-docs/x", context(false))),
            Verdict::private_folder);
}

// A root of the whole disk, or one that holds the private folders, allows
// nothing.
TEST_F(PathGuard, RootsThatWouldAllowEverythingAllowNothing) {
  GuardContext slash{{"/"}, home_.string(), true, false};
  EXPECT_EQ(verdict_of(refuse_protected_path("/srv/x", slash)), Verdict::unattended);
  GuardContext no_home{{"/"}, std::nullopt, true, false};
  EXPECT_EQ(verdict_of(refuse_protected_path("/srv/x", no_home)), Verdict::unattended);
  GuardContext drive{{"C:/"}, std::string("C:/Users/Ann"), true, true};
  EXPECT_EQ(verdict_of(refuse_protected_path("D:/Music", drive)), Verdict::unattended);
  EXPECT_EQ(verdict_of(refuse_protected_path("c:\\Users\\Ann\\Documents", drive)),
            Verdict::unattended);
  drive.strict = false;
  EXPECT_EQ(verdict_of(refuse_protected_path("c:\\Users\\Ann\\Documents", drive)),
            Verdict::private_folder);
}

// A root that is, lies in or holds a private folder (a media folder set to
// the home folder, say, or reached through a link to it) opens nothing: the
// paths under it are judged as if it were not a root.
TEST_F(PathGuard, RootsOpenPrivateFoldersTheyAreInButNotThoseTheyHold) {
  fs::create_directory_symlink(home_, dir_ / "home-link");
  struct Row {
    std::string root;
    std::string path;
    Verdict relaxed;
    Verdict strict;
  };
  const std::string h = home_.string();
  const Row rows[] = {
      {h, h + "/.ssh/id_ed25519", Verdict::private_folder, Verdict::unattended},
      {h, h + "/Music/song.mp3", Verdict::allowed, Verdict::allowed},
      {h + "/", h + "/Documents/taxes", Verdict::private_folder, Verdict::unattended},
      {(dir_ / "home-link").string(), h + "/.ssh", Verdict::private_folder, Verdict::unattended},
      {h, h + "/Pictures/2024/a.jpg", Verdict::private_folder, Verdict::unattended},
      // A root that is or lies in a private folder is the person opening it.
      {h + "/Documents", h + "/Documents/taxes", Verdict::allowed, Verdict::allowed},
      {h + "/Documents/taxes", h + "/Documents/taxes/x", Verdict::allowed, Verdict::allowed},
      {h + "/Documents/taxes", h + "/Documents/other", Verdict::private_folder,
       Verdict::unattended},
      {h + "/Pictures", h + "/Pictures/2024/a.jpg", Verdict::allowed, Verdict::allowed},
      // A root beside the private folders still allows what it holds.
      {h + "/Music", h + "/Music/song.mp3", Verdict::allowed, Verdict::allowed},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.root + " : " + r.path);
    const GuardContext relaxed{{r.root}, h, false, false};
    const GuardContext strict{{r.root}, h, true, false};
    EXPECT_EQ(verdict_of(refuse_protected_path(r.path, relaxed)), r.relaxed);
    EXPECT_EQ(verdict_of(refuse_protected_path(r.path, strict)), r.strict);
  }
}

// A name that is not UTF-8 is judged by its bytes: its lossy text names
// nothing on disk and would hide where the link leads.
TEST_F(PathGuard, LinksWhoseNamesAreNotUtf8AreFollowed) {
  const fs::path odd = vault_ / "caf\xe9";  // Latin-1
  fs::create_directory_symlink(home_ / ".ssh", odd);
  fs::create_directories(vault_ / "r\xe9sum\xe9s");
  EXPECT_EQ(verdict_of(refuse_protected_path(odd / "id_ed25519", context(false))),
            Verdict::private_folder);
  EXPECT_EQ(verdict_of(refuse_protected_path(odd / "id_ed25519", context(true))),
            Verdict::unattended);
  EXPECT_EQ(refuse_protected_path(vault_ / "r\xe9sum\xe9s/a.md", context(true)), std::nullopt);
  // A root whose name is not UTF-8 holds its own paths, and no other.
  const fs::path odd_root = dir_ / "v\xe9";
  fs::create_directories(odd_root);
  fs::create_directories(dir_ / "v\xe8");
  const GuardContext ctx{{odd_root.native()}, home_.string(), true, false};
  EXPECT_EQ(refuse_protected_path(odd_root / "x", ctx), std::nullopt);
  EXPECT_EQ(verdict_of(refuse_protected_path(dir_ / "v\xe8/x", ctx)), Verdict::unattended);
}

// ".." is applied where the system applies it: after the links before it
// are followed, and not only within the text.
TEST_F(PathGuard, DotDotIsResolvedAfterTheLinksBeforeIt) {
  fs::create_directory_symlink("../Documents", vault_ / "relative-docs");
  fs::create_symlink(home_ / ".ssh/not-yet", vault_ / "dangling.md");
  const std::string v = vault_.string();
  const Row rows[] = {
      {v + "/newdir/../docs/taxes", Verdict::private_folder, Verdict::unattended},
      {v + "/a/b/../../docs", Verdict::private_folder, Verdict::unattended},
      {v + "/newdir/../music/x", Verdict::allowed, Verdict::unattended},
      {v + "/newdir/../Notes/a.md", Verdict::allowed, Verdict::allowed},
      {v + "/relative-docs/taxes", Verdict::private_folder, Verdict::unattended},
      {v + "/docs/../.ssh", Verdict::private_folder, Verdict::unattended},
      {v + "/dangling.md", Verdict::private_folder, Verdict::unattended},
      {v + "/newdir/../dangling.md", Verdict::private_folder, Verdict::unattended},
  };
  expect_verdicts(rows);
}

TEST(GuardContext, BuiltFromTheStartUpContextAndTheConfiguration) {
  testing::EngineHome home;
  models::config::AppConfig config;
  config.tessaly_path = (home.path() / "Vault").string();
  config.media_folders = std::vector<std::string>{(home.path() / "Music").string()};
  home.env.unattended_session = true;
  EXPECT_TRUE(guard_context(home.env, config, std::nullopt).strict);
  home.env.unattended_session = false;
  GuardContext ctx = guard_context(home.env, config, home.path() / "conf");
  EXPECT_FALSE(ctx.strict);
  EXPECT_EQ(ctx.home, home.path().string());
  EXPECT_FALSE(ctx.windows);
  for (const fs::path& root : {home.path() / "Vault", home.path() / "Music", home.path() / "conf",
                               home.path() / "tmp", paths::logs_dir(home.env)}) {
    EXPECT_NE(std::find(ctx.roots.begin(), ctx.roots.end(), root.native()), ctx.roots.end())
        << root;
  }
  EXPECT_EQ(refuse_protected_path(home.path() / "Vault/Notes/a.md", ctx), std::nullopt);
  // The private folders come from the home folder.
  auto folders = protected_folders(ctx);
  EXPECT_NE(std::find(folders.begin(), folders.end(), home.path().string() + "/Documents"),
            folders.end());
  EXPECT_TRUE(protected_folders(GuardContext{}).empty());
}

TEST(GuardContext, WindowsPrivateFolders) {
  GuardContext ctx{{}, std::string("C:\\Users\\Ann"), false, true};
  EXPECT_EQ(protected_folders(ctx),
            (std::vector<std::string>{"c:/users/ann/documents", "c:/users/ann/desktop",
                                      "c:/users/ann/downloads", "c:/users/ann/onedrive",
                                      "c:/users/ann/pictures"}));
  EXPECT_EQ(refuse_protected_path("C:/Users/ann/Vault/../Vault/Notes",
                                  GuardContext{{"C:/Users/Ann/Vault"}, std::nullopt, true, true}),
            std::nullopt);
  EXPECT_TRUE(refuse_protected_path(
      "C:/Users/Ann/Vault2/x", GuardContext{{"C:/Users/Ann/Vault"}, std::nullopt, true, true}));
  EXPECT_EQ(verdict_of(refuse_protected_path("D:/Music", ctx)), Verdict::allowed);
  EXPECT_EQ(verdict_of(refuse_protected_path("C:/Users/Ann", ctx)), Verdict::holds_private);
  EXPECT_EQ(verdict_of(refuse_protected_path("C:notes/a.md", ctx)), Verdict::not_absolute);
}

}  // namespace
}  // namespace tessaly::paths
