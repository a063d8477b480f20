#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core-lib/src/photos/registry_photo_source.h"
#include "core/src/error.h"
#include "test_support.h"

namespace tessaly::photos {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

struct FetchCall {
  std::optional<std::uint16_t> port;
  std::string photo_id;
  std::string suffix;
  fs::path work_folder;
};

// A vault with a registry index holding the columns the look-ups read, and
// a download stand-in that records what it was asked.
struct Fixture {
  TempDir dir;
  fs::path db = dir / "cache" / kRegistryIndexFile;
  fs::path work = dir / "work";
  std::vector<FetchCall> calls;

  Fixture() {
    write_file(dir / "Media" / "beach.jpg", "jpeg");
    fs::create_directories(dir / "Media" / "a-folder.jpg");
    fs::create_directories(db.parent_path());
    SQLite::Database conn(db, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    conn.exec(
        "CREATE TABLE registry_items (file_path TEXT PRIMARY KEY, photo_uuid TEXT, "
        "source_file TEXT, item_type TEXT, live_photo INTEGER)");
    const auto media = [&](const char* name) { return (dir / "Media" / name).string(); };
    insert(conn, "Notes/beach.md", "P-BEACH", media("beach.jpg"), "photo", 1);
    insert(conn, "Notes/moved.md", "P-MOVED", media("moved-away.jpg"), "photo", std::nullopt);
    insert(conn, "Notes/cloud.md", "P-CLOUD", std::nullopt, "video", 0);
    insert(conn, "Notes/folder.md", "P-FOLDER", media("a-folder.jpg"), "photo", 0);
    conn.exec(
        "INSERT INTO registry_items VALUES ('Notes/odd.md', 'P-ODD', NULL, X'70686f746f', 0), "
        "(NULL, 'P-NO-NOTE', NULL, 'photo', 0)");
  }

  static void insert(SQLite::Database& conn, const char* note, const char* id,
                     std::optional<std::string> source, const char* type, std::optional<int> live) {
    SQLite::Statement st(conn, "INSERT INTO registry_items VALUES (?, ?, ?, ?, ?)");
    st.bind(1, note);
    st.bind(2, id);
    source ? st.bind(3, *source) : st.bind(3);
    st.bind(4, type);
    live ? st.bind(5, *live) : st.bind(5);
    st.exec();
  }

  RegistryPhotoSource source(fs::path registry) {
    return RegistryPhotoSource{
        std::move(registry), 52810,
        [this](std::optional<std::uint16_t> port, std::string_view id, std::string_view suffix,
               const fs::path& work_folder) {
          calls.push_back({port, std::string(id), std::string(suffix), work_folder});
          return work_folder / (std::string(id) + ".jpg");
        }};
  }
  RegistryPhotoSource source() { return source(db); }
};

TEST(RegistryPhotoSource, ReadsTheRowOfAPhotoId) {
  Fixture f;
  const auto src = f.source();
  EXPECT_EQ(src.lookup_photo_row("P-BEACH"),
            (PhotoRow{"photo", (f.dir / "Media" / "beach.jpg").string(), true}));
  EXPECT_EQ(src.lookup_photo_row("P-MOVED"),
            (PhotoRow{"photo", (f.dir / "Media" / "moved-away.jpg").string(), false}))
      << "a missing live-photo value counts as false";
  EXPECT_EQ(src.lookup_photo_row("P-CLOUD"), (PhotoRow{"video", std::nullopt, false}));
  EXPECT_FALSE(src.lookup_photo_row("P-ODD")) << "an item type stored as a blob";
  EXPECT_FALSE(src.lookup_photo_row("P-NONE"));
  EXPECT_FALSE(src.lookup_photo_row("P-BEACH' OR '1'='1")) << "the id is bound, not spliced";
}

TEST(RegistryPhotoSource, StillPathUsesTheLocalFileOrDownloadsTheOriginal) {
  Fixture f;
  const auto src = f.source();
  EXPECT_EQ(src.still_path("P-BEACH", f.work), f.dir / "Media" / "beach.jpg");
  EXPECT_TRUE(f.calls.empty()) << "a photo on disk makes no request";

  for (const char* id : {"P-MOVED", "P-CLOUD", "P-FOLDER", "P-NONE"}) {
    f.calls.clear();
    EXPECT_EQ(src.still_path(id, f.work), f.work / (std::string(id) + ".jpg")) << id;
    ASSERT_EQ(f.calls.size(), 1u) << id;
    EXPECT_EQ(f.calls[0].port, 52810);
    EXPECT_EQ(f.calls[0].photo_id, id);
    EXPECT_EQ(f.calls[0].suffix, "/original");
    EXPECT_EQ(f.calls[0].work_folder, f.work);
  }
}

TEST(RegistryPhotoSource, DownloadErrorsReachTheCaller) {
  Fixture f;
  auto src = f.source();
  src.fetch_from_engine = [](auto, std::string_view id, auto, const fs::path&) -> fs::path {
    throw Error("`" + std::string(id) + "` is not a library id");
  };
  try {
    src.still_path("P-CLOUD", f.work);
    FAIL() << "expected the download's error";
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "`P-CLOUD` is not a library id");
  }
  src.fetch_from_engine = nullptr;
  EXPECT_THROW(src.still_path("P-CLOUD", f.work), Error);
  EXPECT_EQ(src.still_path("P-BEACH", f.work), f.dir / "Media" / "beach.jpg");
}

TEST(RegistryPhotoSource, NotePathByPhotoIdOrSourceFile) {
  Fixture f;
  const auto src = f.source();
  EXPECT_EQ(src.note_path("P-BEACH"), fs::path("Notes/beach.md"));
  EXPECT_EQ(src.note_path((f.dir / "Media" / "moved-away.jpg").string()),
            fs::path("Notes/moved.md"));
  EXPECT_FALSE(src.note_path("P-NO-NOTE")) << "a row without a note path";
  EXPECT_FALSE(src.note_path("nothing like it"));
}

TEST(RegistryPhotoSource, UnusableIndexAnswersNothingAndCreatesNothing) {
  Fixture f;
  const fs::path missing = f.dir / "elsewhere" / kRegistryIndexFile;
  fs::create_directories(missing.parent_path());
  auto src = f.source(missing);
  EXPECT_FALSE(src.lookup_photo_row("P-BEACH"));
  EXPECT_FALSE(src.note_path("P-BEACH"));
  EXPECT_EQ(src.still_path("P-BEACH", f.work), f.work / "P-BEACH.jpg");
  EXPECT_FALSE(fs::exists(missing));

  const fs::path damaged = f.dir / "damaged.sqlite";
  write_file(damaged, "this is not a database, only some text that is long enough to look");
  EXPECT_FALSE(f.source(damaged).lookup_photo_row("P-BEACH"));

  const fs::path foreign = f.dir / "foreign.sqlite";
  SQLite::Database(foreign, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE)
      .exec("CREATE TABLE other (x TEXT)");
  EXPECT_FALSE(f.source(foreign).note_path("P-BEACH"));
}

}  // namespace
}  // namespace tessaly::photos
