// Whole-vault figures of the registry index: a generated vault of N asset
// notes (photos with captions and places, voice memos with transcripts of
// 200 to 2,000 words), then, in the same run:
//   floor        every note file read on all cores, plus the same rows
//                inserted into the same tables in one transaction
//   rebuild      the full rebuild with swap (first on an empty index, then
//                over a full one)
//   incremental  the incremental update after 1% of the notes changed
//   queries      a full-text query for a rare word and a common word, top 50
//                with snippets
// Medians of the repeats, and the rebuild's ratio to the floor.
//
// Usage: registry_index_bench [N] [--repeat R] [--dir FOLDER]
// (N defaults to 2,000; the vault goes to a temporary folder, removed after.)
#include <SQLiteCpp/SQLiteCpp.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core-lib/src/runtime/parallel_pool.h"
#include "core-lib/src/services/registry_index/full_rebuild.h"
#include "core-lib/src/services/registry_index/incremental_update.h"
#include "core-lib/src/services/registry_index/registry_index.h"
#include "core-lib/src/services/registry_index/registry_row.h"
#include "core-lib/src/services/registry_index/schema.h"
#include "core/src/log.h"

namespace {

namespace fs = std::filesystem;
namespace ri = tessaly::services::registry_index;
using Clock = std::chrono::steady_clock;

constexpr const char* kRareWord = "quetzalcoatl";  // in 3 notes of any vault
constexpr const char* kCommonWord = "garden";      // in most transcripts

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Words drawn with a Zipf-like skew, so some are in nearly every transcript
// and most are rare.
class Words {
 public:
  explicit Words(std::mt19937& rng) : rng_(rng) {
    const char* base[] = {"the",     "and",    "we",     "garden", "went",   "boat",  "lake",
                          "dinner",  "school", "friday", "call",   "market", "bread", "train",
                          "meeting", "doctor", "music",  "rain",   "coffee", "walk",  "river"};
    for (const char* w : base) vocab_.emplace_back(w);
    for (int i = 0; i < 4000; ++i) vocab_.push_back(fmt::format("w{}x{}", i, i * 7919 % 1000));
    std::vector<double> weights;
    for (std::size_t i = 0; i < vocab_.size(); ++i) weights.push_back(1.0 / (i + 1));
    dist_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }
  std::string text(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      if (i) out += (i % 17 == 0) ? ". " : " ";
      out += vocab_[dist_(rng_)];
    }
    return out;
  }

 private:
  std::mt19937& rng_;
  std::vector<std::string> vocab_;
  std::discrete_distribution<std::size_t> dist_;
};

struct Place {
  const char* locality;
  const char* country;
  double lat, lon;
};
constexpr Place kPlaces[] = {{"Gothenburg", "Sweden", 57.70, 11.97},
                             {"Lisbon", "Portugal", 38.72, -9.14},
                             {"Kyoto", "Japan", 35.01, 135.77},
                             {"Oslo", "Norway", 59.91, 10.75}};

std::string photo_note(int i, std::mt19937& rng, Words& words, bool rare) {
  const Place& p = kPlaces[i % 4];
  std::string caption = words.text(12 + static_cast<int>(rng() % 20));
  if (rare) caption += std::string(" ") + kRareWord;
  return fmt::format(
      "---\nstatus: done\nvisual_status: done\naudio_status: not_applicable\n"
      "photo_uuid: {:08X}-0000-4000-8000-{:012X}\nmedia_type: photo\n"
      "captured_at: 20{:02}-{:02}-{:02}T10:{:02}:00Z\ncaption: '{}'\n"
      "caption_model: bench-model\nidentity: me\npeople:\n- Ann Berg\n- Erik Berg\n"
      "latitude: {}\nlongitude: {}\nlocality: {}\ncountry: {}\nlocation_name: {} centre\n"
      "albums:\n- Holidays\ndevice_make: Apple\ndevice_model: iPhone 15\n"
      "source_file: /photos/IMG_{:06}.HEIC\n---\n\n# Photo\n",
      i, i, 10 + i % 15, 1 + i % 12, 1 + i % 28, i % 60, caption, p.lat + (i % 100) * 1e-4, p.lon,
      p.locality, p.country, p.locality, i);
}

std::string voice_note(int i, std::mt19937& rng, Words& words, bool rare) {
  std::string transcript = words.text(200 + static_cast<int>(rng() % 1801));
  if (rare) transcript += std::string(" ") + kRareWord;
  return fmt::format(
      "---\nstatus: done\naudio_status: done\nvisual_status: not_applicable\nmedia_type: audio\n"
      "captured_at: 20{:02}-{:02}-{:02}T08:{:02}:00Z\nvoice_source: app_recorded\n"
      "duration_secs: {}\nidentity: me\nsource_file: /voice/memo_{:06}.m4a\n---\n\n"
      "## Transcription\n\n{}\n",
      10 + i % 15, 1 + i % 12, 1 + i % 28, i % 60, 60 + i % 600, i, transcript);
}

std::vector<fs::path> generate(const fs::path& registry, int n) {
  std::mt19937 rng(20261218);
  Words words(rng);
  std::vector<fs::path> files;
  for (int i = 0; i < n; ++i) {
    const bool voice = i % 10 < 3;  // 30% voice memos
    const bool rare = i % std::max(1, n / 3) == 1;
    const fs::path p = voice ? registry / fmt::format("me/voice/{}/memo-{:06}.md", 2010 + i % 15, i)
                             : registry / fmt::format("me/photos/{}/{:02}/photo-{:06}.md",
                                                      2010 + i % 15, 1 + i % 12, i);
    write_file(p, voice ? voice_note(i, rng, words, rare) : photo_note(i, rng, words, rare));
    files.push_back(p);
  }
  return files;
}

void no_progress(std::uint32_t, std::string_view) {}

// Reading every file on all cores and inserting the same rows into a fresh
// index's tables in one transaction: what no rebuild can beat.
double floor_once(const fs::path& db_path, const fs::path& registry,
                  const std::vector<fs::path>& files, const std::vector<ri::RegistryRow>& rows) {
  fs::remove(db_path);
  auto index = ri::open_index_at(registry, db_path);
  auto locked = index->lock();
  auto& db = locked.db();
  const auto start = Clock::now();
  auto sizes = tessaly::runtime::shared_parallel_pool().map(
      files, [](const fs::path& f) { return read_file(f).size(); });
  db.exec("BEGIN");
  SQLite::Statement insert(db, ri::insert_row_sql(ri::ItemTable::Items));
  SQLite::Statement fts(db,
                        "INSERT INTO registry_fts (file_path, caption, transcription, ocr_text) "
                        "VALUES (?1, ?2, ?3, ?4)");
  for (const auto& row : rows) {
    ri::insert_registry_row(insert, row);
    if (row.caption || row.transcription || row.ocr_text) {
      fts.bind(1, row.file_path);
      fts.bind(2, row.caption.value_or(""));
      fts.bind(3, row.transcription.value_or(""));
      fts.bind(4, row.ocr_text.value_or(""));
      fts.exec();
      fts.reset();
    }
  }
  db.exec("COMMIT");
  const double t = seconds_since(start);
  if (sizes.size() != files.size()) std::abort();
  return t;
}

double query_ms(SQLite::Database& db, const char* word, int& hits) {
  std::vector<double> times;
  for (int r = 0; r < 21; ++r) {
    const auto start = Clock::now();
    SQLite::Statement q(db,
                        "SELECT file_path, snippet(registry_fts, -1, '[', ']', '…', 12) "
                        "FROM registry_fts WHERE registry_fts MATCH ?1 ORDER BY rank LIMIT 50");
    q.bind(1, word);
    hits = 0;
    while (q.executeStep()) ++hits;
    times.push_back(seconds_since(start) * 1000);
  }
  return median(times);
}

}  // namespace

int main(int argc, char** argv) {
  int n = 2000;
  int repeat = 3;
  fs::path dir;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--repeat" && i + 1 < argc) {
      repeat = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      n = std::max(1, std::atoi(argv[i]));
    }
  }
  tessaly::log::set_level(spdlog::level::warn);
  const bool temporary = dir.empty();
  if (temporary) {
    dir = fs::temp_directory_path() /
          fmt::format("registry-index-bench-{}", Clock::now().time_since_epoch().count());
  }
  const fs::path registry = dir / "vault/Registry";
  const fs::path notes = dir / "vault/Notes";
  const fs::path db_path = dir / "cache/registry_index.sqlite";

  std::printf("registry index bench: N=%d notes, %zu threads, %d repeats\n", n,
              tessaly::runtime::shared_parallel_pool().parallelism(), repeat);
  auto start = Clock::now();
  const auto files = generate(registry, n);
  std::printf("generated the vault in %.1f s\n", seconds_since(start));

  std::vector<ri::RegistryRow> rows;
  rows.reserve(files.size());
  for (const auto& f : files) rows.push_back(ri::registry_row_from_note(f));

  std::vector<double> floors, first, again;
  for (int r = 0; r < repeat; ++r) {
    floors.push_back(floor_once(db_path, registry, files, rows));
    fs::remove(db_path);
    auto index = ri::open_index_at(registry, db_path);
    start = Clock::now();
    ri::rebuild_full(*index->connection(), registry, notes, no_progress);
    first.push_back(seconds_since(start));
    start = Clock::now();
    ri::rebuild_full(*index->connection(), registry, notes, no_progress);
    again.push_back(seconds_since(start));
  }
  rows = {};
  std::printf("floor (read on all cores + insert in one transaction): median %.3f s\n",
              median(floors));
  std::printf("full rebuild, empty index:  median %.3f s  (%.2fx the floor)\n", median(first),
              median(first) / median(floors));
  std::printf("full rebuild, over a full index: median %.3f s  (%.2fx the floor)\n", median(again),
              median(again) / median(floors));

  auto index = ri::open_index_at(registry, db_path);
  std::vector<double> incrementals;
  int changed = 0;
  for (int r = 0; r < repeat; ++r) {
    // 1% of the notes change: a caption rewritten and a new file time.
    changed = 0;
    for (std::size_t i = r; i < files.size(); i += 100) {
      std::string text = read_file(files[i]);
      text.insert(text.find("\n---"), fmt::format("\ntitle: edited {}", r));
      write_file(files[i], text);
      fs::last_write_time(files[i], fs::last_write_time(files[i]) + std::chrono::seconds(r + 1));
      ++changed;
    }
    start = Clock::now();
    const auto done = ri::incremental_update(*index->connection(), registry, nullptr);
    incrementals.push_back(seconds_since(start));
    if (done != static_cast<std::uint64_t>(changed)) {
      std::printf("incremental update re-indexed %llu of %d changed notes\n",
                  static_cast<unsigned long long>(done), changed);
    }
  }
  std::printf("incremental update, %d changed notes (1%%): median %.3f s\n", changed,
              median(incrementals));

  SQLite::Database reader(db_path.string(), SQLite::OPEN_READONLY);
  int rare_hits = 0, common_hits = 0;
  const double rare = query_ms(reader, kRareWord, rare_hits);
  const double common = query_ms(reader, kCommonWord, common_hits);
  std::printf("full-text rare word (%d hits): median %.2f ms\n", rare_hits, rare);
  std::printf("full-text common word, top %d with snippets: median %.2f ms\n", common_hits, common);
  if (temporary) fs::remove_all(dir);
  return 0;
}
