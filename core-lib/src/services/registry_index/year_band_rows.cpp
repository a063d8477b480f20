#include "core-lib/src/services/registry_index/year_band_rows.h"

#include "core-lib/src/services/registry_index/capture_times.h"
#include "core-lib/src/services/registry_index/row_reading.h"

namespace tessaly::services::registry_index {

namespace {

std::string utc_date_at(const SQLite::Statement& row, int column) {
  const auto epoch = optional_number_at(row, column);
  if (!epoch) return {};
  const auto seconds = whole_seconds(*epoch);
  if (!seconds) return {};
  return utc_date(*seconds).value_or("");
}

}  // namespace

YearBand year_band_from_row(const SQLite::Statement& row) {
  YearBand band;
  band.year = int32_at(row, 0);
  band.total_assets = count_at(row, 1);
  band.processed_assets = count_at(row, 2);
  band.total_photos = count_at(row, 3);
  band.total_videos = count_at(row, 4);
  band.total_voice_memos = count_at(row, 5);
  band.total_time_sessions = count_at(row, 6);
  band.earliest_date = utc_date_at(row, 7);
  band.latest_date = utc_date_at(row, 8);
  return band;
}

WeekRow week_row_from_row(const SQLite::Statement& row) {
  WeekRow week;
  week.year = int32_at(row, 0);
  week.week = int32_at(row, 1);
  week.total = int_at(row, 2);
  week.processed = int_at(row, 3);
  week.photos = int_at(row, 4);
  week.videos = int_at(row, 5);
  week.voice_memos = int_at(row, 6);
  return week;
}

}  // namespace tessaly::services::registry_index
