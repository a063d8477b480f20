#include "core-lib/src/paths/walks.h"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "core/src/error.h"
#include "core/src/quote.h"
#include "platform/src/file_io.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

constexpr int kMaxListedDepth = 5;

// The identity of a folder after following links.
using FolderId = std::pair<std::uint64_t, std::uint64_t>;

std::optional<FolderId> folder_id(const fs::path& p) {
  auto info = platform::file_info(p);
  if (!info || !info->is_directory) return std::nullopt;
  return FolderId{info->device, info->inode};
}

bool is_markdown(const fs::path& p) {
  // path::extension() gives "" for ".md", whose only dot starts the name.
  return p.extension() == ".md";
}

[[noreturn]] void fail(const fs::path& where, const std::error_code& ec) {
  throw Error("Failed to list " + quoted_form(where), std::system_error(ec));
}

// One folder being listed, with the folder's own depth.
struct Open {
  fs::directory_iterator it;
  int depth = 0;
};

// Visits the entries under `root` (at `root_depth`) depth first, in listing
// order: `visit(path, is_folder, depth)` answers whether to enter a folder.
// Links are followed, but each folder (by device and inode) is visited at
// most once. A folder that cannot be listed throws when `strict`, and is
// otherwise passed over (and added to `skipped` when that is given).
template <class Visit>
void walk(const fs::path& root, int root_depth, bool strict, Visit visit,
          std::vector<fs::path>* skipped = nullptr) {
  auto pass_over = [&](const fs::path& folder, const std::error_code& error) {
    if (strict) fail(folder, error);
    if (skipped) skipped->push_back(folder);
  };
  auto root_id = folder_id(root);
  std::set<FolderId> visited;
  if (root_id) visited.insert(*root_id);

  std::error_code ec;
  std::vector<Open> stack;
  fs::directory_iterator first(root, ec);
  if (ec) {
    pass_over(root, ec);
    return;
  }
  stack.push_back({std::move(first), root_depth});
  while (!stack.empty()) {
    auto& top = stack.back().it;
    if (top == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::path entry = top->path();
    const int depth = stack.back().depth + 1;
    // The listing tells plain files from folders and links without a stat
    // of each file; only folders and links are examined further.
    std::error_code type_ec;
    const bool plain_file =
        !top->is_directory(type_ec) && !type_ec && !top->is_symlink(type_ec) && !type_ec;
    top.increment(ec);
    if (ec) {
      pass_over(entry.parent_path(), ec);
      stack.pop_back();
      continue;
    }
    // An entry whose target cannot be examined (a dangling link) is simply
    // not a folder.
    auto id = plain_file ? std::nullopt : folder_id(entry);
    if (id && !visited.insert(*id).second) continue;  // a link back to a folder already seen
    if (!visit(entry, id.has_value(), depth) || !id) continue;
    fs::directory_iterator child(entry, ec);
    if (ec) {
      pass_over(entry, ec);
      continue;
    }
    stack.push_back({std::move(child), depth});
  }
}

}  // namespace

std::vector<fs::path> list_files_recursive(const fs::path& root) {
  std::error_code ec;
  if (!fs::exists(root, ec) || ec) return {};
  std::vector<fs::path> out;
  walk(root, 0, /*strict=*/true, [&](const fs::path& entry, bool folder, int) {
    if (!folder && is_markdown(entry)) out.push_back(entry);
    return folder;
  });
  return out;
}

std::vector<fs::path> list_reachable_files(const fs::path& root, std::vector<fs::path>& skipped) {
  std::error_code ec;
  if (!fs::exists(root, ec) || ec) return {};
  std::vector<fs::path> out;
  walk(
      root, 0, /*strict=*/false,
      [&](const fs::path& entry, bool folder, int) {
        if (!folder && is_markdown(entry)) out.push_back(entry);
        return folder;
      },
      &skipped);
  return out;
}

void find_named_dirs(const fs::path& folder, std::string_view name, std::vector<fs::path>& found,
                     int depth) {
  if (depth > kMaxListedDepth || !folder_id(folder)) return;
  walk(folder, depth, /*strict=*/false, [&](const fs::path& entry, bool is_folder, int d) {
    if (!is_folder) return false;
    const std::string leaf = entry.filename().string();
    if (leaf == "_unmapped") return false;
    if (leaf == name) {
      found.push_back(entry);
      return false;
    }
    return d <= kMaxListedDepth;
  });
}

KindDirs kind_dirs(const fs::path& root) {
  KindDirs out;
  if (kMaxListedDepth < 0 || !folder_id(root)) return out;
  // One walk for the three names. Each name keeps what a walk of its own
  // would do: a folder it matched is not searched again for that name, and
  // each folder is looked at once per name; a folder is entered while any
  // name still searches it.
  constexpr std::array<std::string_view, 3> kNames = {"photos", "voice", "media"};
  std::array<std::vector<fs::path>*, 3> found = {&out.photos, &out.voice, &out.media};
  std::array<std::set<FolderId>, 3> seen;
  const auto root_id = folder_id(root);
  for (auto& s : seen) s.insert(*root_id);
  struct Level {
    fs::directory_iterator it;
    int depth;
    unsigned searching;  // one bit per name
  };
  std::error_code ec;
  std::vector<Level> stack;
  fs::directory_iterator first(root, ec);
  if (ec) return out;
  stack.push_back({std::move(first), 0, 0b111});
  while (!stack.empty()) {
    auto& level = stack.back();
    if (level.it == fs::directory_iterator()) {
      stack.pop_back();
      continue;
    }
    const fs::path entry = level.it->path();
    const int depth = level.depth + 1;
    unsigned searching = level.searching;
    std::error_code type_ec;
    const bool plain_file =
        !level.it->is_directory(type_ec) && !type_ec && !level.it->is_symlink(type_ec) && !type_ec;
    level.it.increment(ec);
    if (ec) {
      stack.pop_back();
      continue;
    }
    if (plain_file) continue;
    const auto id = folder_id(entry);
    if (!id) continue;
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      if ((searching & (1u << k)) && !seen[k].insert(*id).second) searching &= ~(1u << k);
    }
    const std::string leaf = entry.filename().string();
    if (searching == 0 || leaf == "_unmapped") continue;
    for (std::size_t k = 0; k < kNames.size(); ++k) {
      if ((searching & (1u << k)) && leaf == kNames[k]) {
        found[k]->push_back(entry);
        searching &= ~(1u << k);
      }
    }
    if (searching == 0 || depth > kMaxListedDepth) continue;
    fs::directory_iterator child(entry, ec);
    if (ec) continue;
    stack.push_back({std::move(child), depth, searching});
  }
  return out;
}

std::vector<fs::path> media_dirs(const fs::path& root) {
  std::vector<fs::path> found;
  find_named_dirs(root, "media", found, 0);
  return found;
}

std::vector<fs::path> photo_dirs(const fs::path& root) {
  std::vector<fs::path> found;
  find_named_dirs(root, "photos", found, 0);
  return found;
}

std::vector<fs::path> voice_dirs(const fs::path& root) {
  std::vector<fs::path> found;
  find_named_dirs(root, "voice", found, 0);
  return found;
}

}  // namespace tessaly::paths
