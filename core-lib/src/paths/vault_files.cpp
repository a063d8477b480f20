#include "core-lib/src/paths/vault_files.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core-lib/src/paths/walks.h"
#include "core/src/quote.h"
#include "core/src/serial/yaml.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

// At most this many notes are read at once.
constexpr unsigned kMaxReaders = 8;

std::vector<std::string_view> pieces(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '/' || text[i] == '\\') {
      // A leading separator is kept as a piece of its own, so "/a" and "a" differ.
      if (i == 0 && i < text.size()) out.emplace_back("/");
      std::string_view piece = text.substr(start, i - start);
      if (!piece.empty() && piece != ".") out.push_back(piece);
      start = i + 1;
    }
  }
  return out;
}

bool is_drive(std::string_view piece) {
  return piece.size() == 2 && piece[1] == ':' &&
         ((piece[0] >= 'a' && piece[0] <= 'z') || (piece[0] >= 'A' && piece[0] <= 'Z'));
}

bool same_piece(std::string_view a, std::string_view b, bool first) {
  if (first && is_drive(a) && is_drive(b)) {
    return (a[0] | 0x20) == (b[0] | 0x20);
  }
  return a == b;
}

std::string slashes(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

std::string vault_relative_path(const fs::path& base, const fs::path& path) {
  const std::string base_text = lossy_text(base);
  const std::string path_text = lossy_text(path);
  const auto b = pieces(base_text);
  const auto p = pieces(path_text);
  bool inside = b.size() <= p.size();
  for (std::size_t i = 0; inside && i < b.size(); ++i) {
    inside = same_piece(b[i], p[i], i == 0);
  }
  if (!inside) return slashes(path_text);
  std::string out;
  for (std::size_t i = b.size(); i < p.size(); ++i) {
    if (!out.empty()) out += '/';
    out += p[i];
  }
  return out;
}

std::vector<fs::path> voice_note_files(const fs::path& root) {
  std::vector<fs::path> notes;
  for (const auto& dir : voice_dirs(root)) {
    try {
      auto files = list_files_recursive(dir);
      notes.insert(notes.end(), files.begin(), files.end());
    } catch (const std::exception&) {
      // A voice folder that cannot be listed adds nothing.
    }
  }
  return notes;
}

void for_each_note_in_parallel(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        work(i);
      } catch (const std::exception&) {
        // A note that cannot be read gives nothing.
      }
    }
  };
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(
      {std::max(1u, std::thread::hardware_concurrency()), kMaxReaders, count}));
  std::vector<std::jthread> pool;
  for (unsigned t = 1; t < threads; ++t) pool.emplace_back(run);
  run();
  pool.clear();  // joins
}

const serial::Schema<RollupLockFrontmatter>& serial_schema(const RollupLockFrontmatter*) {
  using R = RollupLockFrontmatter;
  static const serial::Schema<R> s("RollupLockFrontmatter", [](auto& s) {
    s.field("type", &R::type);
    s.field("rollup_status", &R::rollup_status);
    s.field("lock", &R::lock);
    s.field("lock_acquired_at", &R::lock_acquired_at);
    s.rest(&R::extra);
  });
  return s;
}

RollupLockFrontmatter read_rollup_lock_frontmatter(std::string_view yaml) {
  return serial::read_yaml<RollupLockFrontmatter>(yaml);
}

}  // namespace tessaly::paths
