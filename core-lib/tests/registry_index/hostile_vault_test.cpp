// A vault whose notes were written to break the index: nesting past any
// sensible depth, alias bombs, text that is not UTF-8, huge values, control
// bytes, a pipe and links that lead in circles. The full rebuild and the
// incremental update must finish, and every well-formed note beside those
// must be indexed.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>  // layer-check: allow os (a lower limit of open files)
#include <sys/stat.h>      // layer-check: allow os (mkfifo makes the pipe of the fixture)

#include <set>
#include <string>
#include <vector>

#include "core-lib/src/services/registry_index/entity_rows.h"
#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core-lib/src/services/registry_index/incremental_update.h"
#include "core-lib/src/services/registry_index/period_close_docs.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"
#include "vault_fixture.h"

namespace tessaly::services::registry_index {
namespace {

namespace fs = std::filesystem;
using tessaly::testing::write_file;
using testing::Vault;

// A literal's bytes, NULs included.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// "a: &a [x, x, ...]" and each later level ten aliases of the one before:
// a billion leaves when expanded.
std::string alias_bomb() {
  std::string y = "status: done\nl0: &l0 [" + repeat("lol, ", 9) + "lol]\n";
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "*l" + std::to_string(i - 1);
    y += "l" + std::to_string(i) + ": &l" + std::to_string(i) + " [" + repeat(prev + ", ", 9) +
         prev + "]\n";
  }
  return y + "caption: *l9\n";
}

std::string nested_block_mapping(int depth) {
  std::string y = "status: done\nextra:\n";
  for (int i = 1; i <= depth; ++i) y += std::string(2 * i, ' ') + "k:\n";
  return y;
}

std::set<std::string> vault_rows(RegistryIndex& index) {
  auto locked = index.lock();
  SQLite::Statement q(locked.db(), "SELECT file_path FROM registry_items");
  std::set<std::string> out;
  while (q.executeStep()) out.insert(q.getColumn(0).getString());
  return out;
}

struct HostileVault : Vault {
  std::set<std::string> good;  // the rows that must be there

  fs::path photos = registry / "me/photos";
  fs::path joined_;

  void good_note(const fs::path& p, const std::string& yaml) {
    write_file(p, "---\n" + yaml + "---\nbody\n");
    good.insert(text::lossy_utf8(p.string()));
  }
  void raw(const std::string& name, const std::string& bytes) { write_file(photos / name, bytes); }
  void hostile(const std::string& name, const std::string& yaml) {
    raw(name, "---\n" + yaml + "---\n");
  }

  HostileVault() {
    good_note(photos / "good-1.md", "status: done\ncaption: harbour at dawn\n");
    good_note(photos / "good-2.md", "status: pending\nmedia_type: image\n");
    good_note(registry / "me/voice/memo.md", "status: done\ntranscription: call the vet\n");
    good_note(registry / "me/media/clip.md", "status: done\nmedia_type: video\n");
    good_note(photos / "name-\xff\xfe.md", "status: done\ncaption: odd name\n");
    good_note(photos / "long-caption.md",
              "status: done\ncaption: \"" + repeat("wave ", 400'000) + "\"\n");
    good_note(photos / "folder.md/inside.md", "status: done\n");
    fs::path deep = photos;
    for (int i = 0; i < 120; ++i) deep /= "d";
    good_note(deep / "bottom.md", "status: done\ncaption: deep down\n");

    hostile("flow-nesting.md",
            "status: done\ncaption: " + repeat("[", 200'000) + repeat("]", 200'000) + "\n");
    hostile("block-nesting.md", nested_block_mapping(400));
    hostile("alias-bomb.md", alias_bomb());
    hostile("alias-bomb-unknown-key.md", alias_bomb() + "unknown: *l9\n");
    hostile("bad-utf8.md", "status: done\ncaption: \"\xff\xfe\xc3(\"\n");
    hostile("bad-utf8-plain.md", "status: done\ncaption: caf\xe9\n");
    hostile("control-bytes.md", bytes("status: done\ncaption: a\0b\x01\x1b[31m\n"));
    hostile("nul-in-key.md", bytes("sta\0tus: done\n"));
    good_note(photos / "many-keys.md", [] {
      std::string y = "status: done\n";
      for (int i = 0; i < 60'000; ++i) y += "k" + std::to_string(i) + ": v\n";
      return y;
    }());
    hostile("same-key-twice.md", "status: done\nstatus: pending\n");
    hostile("wrong-types.md", "status: [1, 2]\ncaption: {a: b}\nlatitude: north\n");
    hostile("huge-number.md",
            "status: done\nlatitude: 1e999999\nutc_offset: 99999999999999999999\n");
    raw("too-large.md",
        "---\nstatus: done\ncaption: " + std::string(kMaxNoteBytes, 'x') + "\n---\n");
    raw("one-line.md", repeat("---", 1'000'000));
    raw("empty.md", "");
    raw("dashes-only.md", "---\n");
    raw("never-closed.md", "---\nstatus: done\ncaption: " + repeat("y", 100'000));
    raw("binary.md", [] {
      std::string b;
      for (int i = 0; i < 65'536; ++i) b += static_cast<char>((i * 131 + 7) % 256);
      return b;
    }());

    // A folder chain deeper than any path may be long, made of two halves
    // joined by a rename (no single call could name its bottom). What lies
    // past the longest path cannot be reached; the notes above that point
    // and everywhere else are still found.
    const std::string name(60, 'n');
    fs::path lower = dir / "lower";
    for (int i = 0; i < 40; ++i) lower /= name;
    write_file(lower / "unreachable.md", "---\nstatus: done\n---\n");
    fs::path upper = photos / "tall";
    for (int i = 0; i < 40; ++i) upper /= name;
    good_note(upper / "reachable.md", "status: done\n");
    joined_ = upper / "lower";
    fs::rename(dir / "lower", joined_);

    // Links in circles: a folder leading back up, two notes naming each
    // other, a note naming nothing.
    fs::create_directory_symlink(photos, photos / "loop");
    fs::create_directory_symlink(registry, registry / "me/up");
    fs::create_symlink(photos / "ring-b.md", photos / "ring-a.md");
    fs::create_symlink(photos / "ring-a.md", photos / "ring-b.md");
    fs::create_symlink(photos / "nowhere.md", photos / "dangling.md");
    fs::create_directories(notes / "bookkeeping/2024-05");
    fs::create_directory_symlink(notes / "bookkeeping", notes / "bookkeeping/2024-05/items");
    // Pipes under the names of a note, an entity note and a period-close
    // document: opening one would wait for a writer forever.
    fs::create_directories(registry / "me/people");
    fs::create_directories(notes / "bookkeeping/2024-06/items");
    for (const fs::path& pipe : {photos / "pipe.md", registry / "me/people/pipe.md",
                                 notes / "bookkeeping/2024-06/items/pipe.md"}) {
      EXPECT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // layer-check: allow os (fixture)
    }
  }

  // Parts the temporary folder's clean-up could not reach are brought back up.
  ~HostileVault() {
    std::error_code ec;
    fs::rename(joined_, dir / "lower", ec);
  }
};

TEST(HostileVault, TheRebuildAndTheUpdateFinishAndIndexEveryWellFormedNote) {
  HostileVault vault;
  auto index = vault.open();
  const std::uint64_t built = rebuild_full(*index->connection(), vault.registry, vault.notes,
                                           [](std::uint32_t, std::string_view) {});
  EXPECT_EQ(built, vault.good.size());
  EXPECT_EQ(vault_rows(*index), vault.good);

  // The update finds the hostile notes again (they never get a row) and
  // passes them over the same way; new and changed good notes get theirs.
  vault.good_note(vault.photos / "good-3.md", "status: done\ncaption: later\n");
  vault.good_note(vault.photos / "good-1.md", "status: done\ncaption: harbour at noon\n");
  fs::last_write_time(vault.photos / "good-1.md",
                      fs::last_write_time(vault.photos / "good-1.md") + std::chrono::hours(1));
  const std::uint64_t updated = incremental_update(*index->connection(), vault.registry, {});
  EXPECT_EQ(updated, 2u);
  EXPECT_EQ(vault_rows(*index), vault.good);
}

TEST(HostileVault, EachHostileNoteIsAnErrorAndNoCrash) {
  HostileVault vault;
  for (const char* name :
       {"flow-nesting.md",   "block-nesting.md",  "alias-bomb.md",    "alias-bomb-unknown-key.md",
        "bad-utf8.md",       "bad-utf8-plain.md", "control-bytes.md", "nul-in-key.md",
        "same-key-twice.md", "wrong-types.md",    "huge-number.md",   "too-large.md",
        "one-line.md",       "empty.md",          "dashes-only.md",   "never-closed.md",
        "binary.md",         "pipe.md",           "ring-a.md",        "dangling.md"}) {
    EXPECT_THROW(registry_row_from_note(vault.photos / name), std::exception) << name;
  }
}

// The watcher's one-file writes meet the same pipes: each is an error at
// once, never a wait for a writer that does not come.
TEST(HostileVault, OneFileWritesOfAnEntityNoteOrPeriodCloseDocumentRefuseAPipe) {
  HostileVault vault;
  auto index = vault.open();
  EXPECT_THROW(index_entity_file(*index, vault.registry / "me/people/pipe.md"), std::exception);
  EXPECT_THROW(reindex_period_close_file(*index, vault.notes / "bookkeeping/2024-06/items/pipe.md"),
               std::exception);
}

// Lowers this process's limit of open files for as long as it lives.
class OpenFileLimit {
 public:
  explicit OpenFileLimit(rlim_t limit) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);  // layer-check: allow os (test of a walk out of files)
    rlimit lowered = saved_;
    lowered.rlim_cur = limit;
    ::setrlimit(RLIMIT_NOFILE, &lowered);  // layer-check: allow os (as above)
  }
  ~OpenFileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }  // layer-check: allow os (restore)

 private:
  rlimit saved_{};
};

std::size_t open_files() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A folder the walk cannot open (here: it runs out of open files halfway
// down a deep chain) costs only the notes below it, not every note of the
// photo folder it lies in.
TEST(HostileVault, AFolderThatCannotBeListedCostsOnlyItsOwnNotes) {
  Vault vault;
  const auto beside = vault.photo("beside", "still here");
  // Each level holds files beside the next folder; the system lists the
  // folder before some of them on many levels, and the walk keeps those
  // listings open while it is below them (one read to its end is closed).
  fs::path deep = vault.registry / "me/photos/chain";
  for (int i = 0; i < 200; ++i) {
    fs::create_directories(deep / "d");
    for (int f = 0; f < 16; ++f) write_file(deep / fmt::format("{}-{}.txt", i, f), "");
    deep /= "d";
  }
  write_file(deep / "out-of-reach.md", "---\nstatus: done\n---\n");
  auto index = vault.open();

  log::Capture logs;
  std::uint64_t built = 0;
  {
    OpenFileLimit limit(open_files() + 60);
    built = rebuild_full(*index->connection(), vault.registry, vault.notes,
                         [](std::uint32_t, std::string_view) {});
  }
  EXPECT_EQ(built, 1u);
  EXPECT_EQ(vault_rows(*index), std::set<std::string>{beside.string()});
  EXPECT_FALSE(logs.find(spdlog::level::warn, "Could not list").empty());
}

}  // namespace
}  // namespace tessaly::services::registry_index
