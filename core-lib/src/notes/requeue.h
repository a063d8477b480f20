// Putting photos whose captioning was cut off (the engine stopped mid-caption)
// back in the queue.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace tessaly::notes {

struct RequeueReport {
  std::size_t requeued = 0;
  // Notes that could not be read or rewritten for an I/O error; they are still
  // stalled, so the pass is not done while any remain.
  std::vector<std::string> failed;
};

// Finds the notes that the registry index at `index_path` lists with
// `visual_status` processing (the index alone decides), and rewrites each one
// that no live process holds with `status` and `visual_status` pending and no
// lock; the body, everything after the block as the record reader finds it,
// is kept (trimmed, as render_frontmatter_note lays it out). Notes that are
// gone, hold no valid record or are held are skipped.
// Throws tessaly::Error when the index cannot be opened read-only or queried;
// no note is touched then. Blocking: run it off the async workers.
RequeueReport requeue_stalled_captions(const std::filesystem::path& index_path);

}  // namespace tessaly::notes
