#include "core-lib/src/services/timeline/progress_export.h"

#include <fmt/format.h>

#include <string>

#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/models/timeline/timeline_export.h"

namespace tessaly::services::timeline {

using models::timeline::TimelineData;

void export_progress(TimelineSource& source, const std::filesystem::path& output,
                     const std::function<void(std::string_view)>& print) {
  TimelineData data =
      with_context("Failed to get timeline data", [&] { return source.get_timeline_data(); });

  const auto& s = data.stats;
  print(fmt::format("Items: {}", data.items.size()));
  print(fmt::format("Total count: {}", data.total_count));
  print(fmt::format("Year bands: {}", s.year_bands.size()));
  print(fmt::format("Photos: {}/{} processed", s.photos_processed, s.photos_total));
  print(fmt::format("Voice memos: {}/{} processed", s.voice_memos_processed, s.voice_memos_total));
  print(fmt::format("Videos: {}/{} processed", s.videos_processed, s.videos_total));

  std::string text;
  with_context("Failed to serialize timeline data",
               [&] { models::timeline::write_timeline_export(data, text); });
  with_context("Failed to write output file", [&] { files::write_file_atomic(output, text); });

  print("");
  print(fmt::format("Success! Exported to: {}", output.string()));
}

}  // namespace tessaly::services::timeline
