// Identity folders, the kind folders of the active identity, item types and
// the device name.
#include <gtest/gtest.h>

#include "core-lib/src/paths/identity_folders.h"
#include "core/src/log.h"
#include "test_support.h"

namespace tessaly::paths {
namespace {

namespace fs = std::filesystem;
namespace cfg = models::config;

cfg::AppConfig with_identity(const std::string& id) {
  cfg::AppConfig c;
  c.identities.push_back(cfg::Identity{.id = id, .display_name = id});
  c.active_identity_id = id;
  return c;
}

cfg::CloudSource cloud(const std::string& identity, const std::string& provider,
                       const std::string& id = "s") {
  cfg::CloudSource s;
  s.id = id;
  s.identity_id = identity;
  s.provider = provider;
  return s;
}

TEST(IdentityFolder, ChosenFromTheActiveIdentitysSources) {
  auto c = with_identity("ann");
  EXPECT_EQ(get_current_identity_folder(c, "ann-pc", '\\'), "ann\\local\\ann-pc");
  EXPECT_EQ(get_current_identity_folder(c, "ann-pc", '/'), "ann/local/ann-pc");

  c.cloud_sources = {cloud("bob", "icloud"), cloud("ann", "google-photos"), cloud("ann", "iCloud")};
  EXPECT_EQ(get_current_identity_folder(c, "ann-pc", '/'), "ann/local/ann-pc");
  c.cloud_sources.push_back(cloud("ann", "icloud", "first"));
  c.cloud_sources.push_back(cloud("ann", "icloud", "second"));
  EXPECT_EQ(get_current_identity_folder(c, "ann-pc", '\\'), "ann\\cloud\\icloud");
}

TEST(IdentityFolder, NoneWithoutAUsableActiveIdentity) {
  log::Capture capture;
  auto c = with_identity("ann");
  c.active_identity_id = "nobody";
  EXPECT_EQ(get_current_identity_folder(c, "pc", '/'), std::nullopt);
  c.active_identity_id.reset();
  EXPECT_EQ(get_current_identity_folder(c, "pc", '/'), std::nullopt);
  EXPECT_EQ(capture.find(spdlog::level::err, "no active identity configured").size(), 2u);
  // An id that would climb out of the registry folder names no folder.
  EXPECT_EQ(get_current_identity_folder(with_identity(".."), "pc", '/'), std::nullopt);
  EXPECT_EQ(get_current_identity_folder(with_identity("a/b"), "pc", '/'), std::nullopt);
}

// Membership is decided by whole components: "pc" does not claim "pc2".
TEST(IdentityFolder, MembershipComparesWholeComponents) {
  struct Row {
    const char* path;
    bool inside;
  };
  const std::optional<std::string> folder = "ann/local/pc";
  const Row rows[] = {
      {"/v/Registry/ann/local/pc/voice/a.md", true},
      {"/v/Registry/ann/local/pc", true},
      {"/v/Registry/ann/local/pc2/voice/a.md", false},
      {"/v/Registry/ann/local/p", false},
      {"/v/Registry/ann/local/PC/a.md", false},
      {"/v/Registry/bob/local/pc/a.md", false},
      {"/v/Registry2/ann/local/pc2/a.md", true},  // not under the root: not filtered
      {"/elsewhere/a.md", true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(is_in_identity_folder(r.path, "/v/Registry", folder), r.inside);
    EXPECT_EQ(is_in_identity_folder(r.path, "/v/Registry/", folder), r.inside);
  }
  EXPECT_TRUE(is_in_identity_folder("/v/Registry/x/a.md", "/v/Registry", std::nullopt));
  EXPECT_TRUE(is_in_identity_folder("/v/Registry/ann/local/pc/a.md", "/v/Registry",
                                    std::string("ann\\local\\pc")));
}

TEST(IdentityFolder, KindFoldersOfTheIdentityAndThisComputer) {
  testing::TempDir root;
  fs::create_directories(root / "ann/local/pc/photos");
  fs::create_directories(root / "ann/local/pc/voice");
  fs::create_directories(root / "ann/cloud/icloud/voice");
  fs::create_directories(root / "ann/cloud/icloud/media");
  testing::write_file(root / "ann/cloud/icloud/photos", "a file, not a folder");

  using V = std::vector<fs::path>;
  // The cloud photo folder is missing (a file): only this computer's.
  EXPECT_EQ(kind_dirs_for_processing(root.path(), "ann/cloud/icloud", "pc", "photos"),
            V{root / "ann/local/pc/photos"});
  EXPECT_EQ(kind_dirs_for_processing(root.path(), "ann/cloud/icloud", "pc", "voice"),
            (V{root / "ann/cloud/icloud/voice", root / "ann/local/pc/voice"}));
  // Filed locally: both candidates are one folder, listed once.
  EXPECT_EQ(kind_dirs_for_processing(root.path(), "ann/local/pc", "pc", "voice"),
            V{root / "ann/local/pc/voice"});
  // Media has no second candidate.
  EXPECT_EQ(kind_dirs_for_processing(root.path(), "ann/cloud/icloud", "pc", "media"),
            V{root / "ann/cloud/icloud/media"});
  EXPECT_EQ(kind_dirs_for_processing(root.path(), "ann/local/pc", "pc", "media"), V{});
}

TEST(IdentityFolder, ProcessingFoldersFollowTheGivenConfiguration) {
  testing::TempDir home;
  const fs::path registry = home.path() / "Registry";
  fs::create_directories(registry / "ann/cloud/icloud/photos");

  log::Capture capture;
  cfg::AppConfig c;
  EXPECT_TRUE(photo_dirs_for_processing(c, registry).empty());
  EXPECT_EQ(capture
                .find(spdlog::level::warn,
                      "No current identity set, cannot determine photo directories for processing")
                .size(),
            1u);
  EXPECT_TRUE(is_in_current_identity_folder(c, registry / "x/a.md", registry));

  c = with_identity("ann");
  c.cloud_sources.push_back(cloud("ann", "icloud"));
  EXPECT_EQ(current_identity_folder(c), "ann/cloud/icloud");
  EXPECT_EQ(photo_dirs_for_processing(c, registry),
            std::vector<fs::path>{registry / "ann/cloud/icloud/photos"});
  EXPECT_TRUE(voice_dirs_for_processing(c, registry).empty());
  EXPECT_TRUE(media_dirs_for_processing(c, registry).empty());
  EXPECT_FALSE(is_in_current_identity_folder(c, registry / "bob/x.md", registry));
}

TEST(ItemType, FromComponentsAndMediaType) {
  struct Row {
    const char* path;
    std::optional<std::string_view> media_type;
    std::string_view type;
  };
  const Row rows[] = {
      {"Registry\\ann\\cloud\\icloud\\voice\\2024\\note.md", std::nullopt, "voice_memo"},
      {"Registry/ann/voice/x.md", "video", "voice_memo"},
      {"Registry/ann/media/x.md", "audio", "voice_memo"},
      {"Registry/ann/media/x.md", "video", "video"},
      {"Registry/ann/media/x.md", "Video", "photo"},
      {"Registry/ann/media/x.md", std::nullopt, "photo"},
      {"Registry/ann/photos/x.md", "video", "video"},
      {"Registry/ann/photos/x.md", "audio", "photo"},
      {"Registry/ann/Voice/x.md", std::nullopt, "photo"},
      {"Registry/ann/voices/x.md", std::nullopt, "photo"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.path);
    EXPECT_EQ(item_type_from_path(r.path, r.media_type), r.type);
  }
  EXPECT_FALSE(path_has_component("a//b", ""));
}

TEST(DeviceName, HostNameAsASlug) {
  struct Row {
    const char* host;
    const char* slug;
  };
  const Row rows[] = {
      {"Ann-PC.local", "ann-pc"}, {"Ann's MacBook Pro", "ann-s-macbook-pro"},
      {"--web01--", "web01"},     {"caf\xc3\xa9.lan", "caf-lan"},
      {"", "unknown-mac"},        {"!!!", "unknown-mac"},
      {".local", "unknown-mac"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.host);
    EXPECT_EQ(device_name_slug(r.host), r.slug);
  }
  EXPECT_FALSE(local_device_name().empty());
}

}  // namespace
}  // namespace tessaly::paths
