// The rows of the year-band statistics (registry_stats in statistics.h) as
// records: one row per UTC year, one per UTC year and week.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <cstdint>

#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::services::registry_index {

using YearBand = models::timeline::YearBand;

// One row of the week query.
struct WeekRow {
  std::int32_t year = 0;
  std::int32_t week = 0;  // SQLite's "%W": weeks start on Monday, days before the first are 0
  std::int64_t total = 0;
  std::int64_t processed = 0;
  std::int64_t photos = 0;
  std::int64_t videos = 0;
  std::int64_t voice_memos = 0;
  bool operator==(const WeekRow&) const = default;
};

// A row of year, total, processed, photos, videos, voice_memos, time_entries
// (INTEGER; the year within 32 bits; counts not negative), earliest_epoch and
// latest_epoch (INTEGER, REAL or NULL) as a band without weeks: the two
// epochs become UTC dates "%Y-%m-%d", the empty text when NULL or outside the
// years 0000 to 9999. Throws UnreadableRow naming the column that cannot
// be read.
YearBand year_band_from_row(const SQLite::Statement& row);

// A row of year, week_num (INTEGER within 32 bits), total, processed, photos,
// videos, voice_memos (INTEGER). Throws as above.
WeekRow week_row_from_row(const SQLite::Statement& row);

}  // namespace tessaly::services::registry_index
