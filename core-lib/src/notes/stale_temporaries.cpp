#include "core-lib/src/notes/stale_temporaries.h"

#include <algorithm>
#include <system_error>

#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/quote.h"

namespace tessaly::notes {
namespace fs = std::filesystem;
namespace {

void sweep_folder(const fs::path& folder, std::chrono::system_clock::time_point now,
                  std::chrono::seconds min_age, std::vector<fs::path>& pending,
                  StaleTemporarySweep& out) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    const std::string name = entry.path().filename().string();
    std::error_code st_ec;
    // The entry itself, never what a link leads to.
    const fs::file_status st = entry.symlink_status(st_ec);
    if (st_ec) continue;
    if (fs::is_directory(st)) {
      if (name != ".git") pending.push_back(entry.path());
      continue;
    }
    if (!fs::is_regular_file(st) || !files::is_atomic_write_temporary(name)) continue;
    std::error_code time_ec;
    const auto written = entry.last_write_time(time_ec);
    if (time_ec) continue;
    if (now - std::chrono::file_clock::to_sys(written) < min_age) continue;
    std::error_code rm_ec;
    if (fs::remove(entry.path(), rm_ec)) {
      out.removed.push_back(entry.path());
    } else if (rm_ec) {
      out.failed.emplace_back(entry.path(), rm_ec.message());
    }
  }
}

}  // namespace

StaleTemporarySweep remove_stale_temporaries(const fs::path& root,
                                             std::chrono::system_clock::time_point now,
                                             std::chrono::seconds min_age) {
  StaleTemporarySweep out;
  std::vector<fs::path> pending{root};
  while (!pending.empty()) {
    fs::path folder = std::move(pending.back());
    pending.pop_back();
    sweep_folder(folder, now, min_age, pending, out);
  }
  std::sort(out.removed.begin(), out.removed.end());
  return out;
}

std::vector<fs::path> clean_stale_temporaries(const fs::path& root) {
  auto log = log::get("tessaly::notes");
  try {
    auto sweep = remove_stale_temporaries(root, clock().now());
    if (!sweep.failed.empty()) {
      log->warn(
          "Removed {} stale temporary file(s) of interrupted writes under {}; could not remove {}, "
          "first {}: {}",
          sweep.removed.size(), quoted_form(root), sweep.failed.size(),
          quoted_form(sweep.failed.front().first), sweep.failed.front().second);
    } else if (!sweep.removed.empty()) {
      log->info("Removed {} stale temporary file(s) of interrupted writes under {}",
                sweep.removed.size(), quoted_form(root));
    } else {
      log->debug("No stale temporary files under {}", quoted_form(root));
    }
    return std::move(sweep.removed);
  } catch (const std::exception& e) {
    // Only memory can run out here; the start goes on without the clean-up.
    log->warn("Could not look for stale temporary files under {}: {}", quoted_form(root),
              describe(e));
    return {};
  }
}

}  // namespace tessaly::notes
