// A vault with notes where the bulk index operations look for them, on top
// of the index fixture; and a recorder of progress reports.
#pragma once

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core-lib/src/services/registry_index/progress.h"
#include "registry_test_support.h"

namespace tessaly::services::registry_index::testing {

struct Vault : IndexFixture {
  Vault() { std::filesystem::create_directories(registry); }

  std::filesystem::path notes = dir / "vault/Notes";

  // Writes registry/<rel> with front matter `yaml` (lines without the
  // dashes) and returns its path.
  std::filesystem::path note(const std::string& rel, const std::string& yaml) const {
    const auto p = registry / rel;
    tessaly::testing::write_file(p, "---\n" + yaml + "---\n");
    return p;
  }
  std::filesystem::path photo(const std::string& id, const std::string& caption) const {
    return note("me/photos/" + id + ".md",
                "status: done\nmedia_type: image\ncaption: \"" + caption + "\"\n");
  }
  std::filesystem::path voice(const std::string& id, const std::string& words) const {
    return note("me/voice/" + id + ".md",
                "status: done\nmedia_type: audio\ntranscription: \"" + words + "\"\n");
  }

  // A read-only connection of its own, as the desktop shell reads the file.
  SQLite::Database reader() const {
    SQLite::Database db(db_path.string(), SQLite::OPEN_READONLY);
    db.setBusyTimeout(kBusyTimeoutMs);
    return db;
  }
};

// Records every progress report; safe from several threads.
class Reports {
 public:
  ProgressSink sink() {
    return [this](std::uint32_t percent, std::string_view message) {
      std::lock_guard lock(mu_);
      seen_.emplace_back(percent, std::string(message));
    };
  }
  std::vector<std::pair<std::uint32_t, std::string>> all() const {
    std::lock_guard lock(mu_);
    return seen_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::pair<std::uint32_t, std::string>> seen_;
};

}  // namespace tessaly::services::registry_index::testing
