// The export-progress command's work: read the vault's timeline data, tell
// the person what it holds, and write it as the export document.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::services::timeline {

// Where the export's data comes from: the timeline service's query over the
// whole vault. Throws when the timeline cannot be gathered.
class TimelineSource {
 public:
  virtual ~TimelineSource() = default;
  virtual models::timeline::TimelineData get_timeline_data() = 0;
};

// Reads the data once, prints a summary of it through `print` (one call per
// line), renders it with write_timeline_export and writes the text, unchanged,
// as the whole content of `output` (atomically: a failed run leaves a file
// already there as it was). On success prints an empty line and
// "Success! Exported to: <output>". Throws tessaly::Error with the failed
// step as its outermost message: "Failed to get timeline data", "Failed to
// serialize timeline data" or "Failed to write output file".
void export_progress(TimelineSource& source, const std::filesystem::path& output,
                     const std::function<void(std::string_view)>& print);

}  // namespace tessaly::services::timeline
