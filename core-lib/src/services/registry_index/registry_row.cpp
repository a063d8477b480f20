#include "core-lib/src/services/registry_index/registry_row.h"

#include <fmt/format.h>

#include <chrono>
#include <system_error>

#include "core-lib/src/notes/asset_dates.h"
#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/paths/identity_folders.h"
#include "core-lib/src/paths/vault_files.h"
#include "core-lib/src/services/registry_index/file_times.h"
#include "core-lib/src/services/registry_index/photo_keys.h"
#include "core/src/error.h"
#include "core/src/models/asset/asset_enums.h"
#include "core/src/quote.h"
#include "core/src/text/utf8.h"
#include "platform/src/file_io.h"

namespace tessaly::services::registry_index {
namespace fs = std::filesystem;
using models::asset::AssetFrontmatter;

namespace {

// One column of the row: its name and how its value is bound.
struct Column {
  std::string_view name;
  void (*bind)(SQLite::Statement&, int, const RegistryRow&);
};

void put(SQLite::Statement& s, int i, const std::string& v) {
  s.bind(i, v);
}
void put(SQLite::Statement& s, int i, const std::optional<std::string>& v) {
  if (v) {
    s.bind(i, *v);
  } else {
    s.bind(i);
  }
}
void put(SQLite::Statement& s, int i, const std::optional<bool>& v) {
  if (v) {
    s.bind(i, *v ? 1 : 0);
  } else {
    s.bind(i);
  }
}
void put(SQLite::Statement& s, int i, const std::optional<std::int64_t>& v) {
  if (v) {
    s.bind(i, static_cast<int64_t>(*v));
  } else {
    s.bind(i);
  }
}
void put(SQLite::Statement& s, int i, std::int64_t v) {
  s.bind(i, static_cast<int64_t>(v));
}
void put(SQLite::Statement& s, int i, const std::optional<double>& v) {
  if (v) {
    s.bind(i, *v);
  } else {
    s.bind(i);
  }
}

#define TESSALY_ROW_COLUMN(member)                                                           \
  Column {                                                                                   \
#member, [](SQLite::Statement & s, int i, const RegistryRow& r) { put(s, i, r.member); } \
  }

// The bind order of the full rebuild's bulk insert.
const std::array<Column, kRowColumnCount>& columns() {
  static const std::array<Column, kRowColumnCount> table = {
      TESSALY_ROW_COLUMN(file_path),
      TESSALY_ROW_COLUMN(item_type),
      TESSALY_ROW_COLUMN(captured_at),
      TESSALY_ROW_COLUMN(status),
      TESSALY_ROW_COLUMN(visual_status),
      TESSALY_ROW_COLUMN(audio_status),
      TESSALY_ROW_COLUMN(photo_uuid),
      TESSALY_ROW_COLUMN(cloud_identifier),
      TESSALY_ROW_COLUMN(media_type),
      TESSALY_ROW_COLUMN(is_favorite),
      TESSALY_ROW_COLUMN(is_hidden),
      TESSALY_ROW_COLUMN(caption),
      TESSALY_ROW_COLUMN(caption_model),
      TESSALY_ROW_COLUMN(caption_retry_after),
      TESSALY_ROW_COLUMN(transcription),
      TESSALY_ROW_COLUMN(voice_source),
      TESSALY_ROW_COLUMN(source_file),
      TESSALY_ROW_COLUMN(source_file_xxhash),
      TESSALY_ROW_COLUMN(transcript_only),
      TESSALY_ROW_COLUMN(transcription_error),
      TESSALY_ROW_COLUMN(transcription_accepted),
      TESSALY_ROW_COLUMN(duration_secs),
      TESSALY_ROW_COLUMN(time_client),
      TESSALY_ROW_COLUMN(time_project),
      TESSALY_ROW_COLUMN(time_category),
      TESSALY_ROW_COLUMN(time_hours),
      TESSALY_ROW_COLUMN(time_text),
      TESSALY_ROW_COLUMN(time_log_name),
      TESSALY_ROW_COLUMN(identity_id),
      TESSALY_ROW_COLUMN(source_type),
      TESSALY_ROW_COLUMN(source_name),
      TESSALY_ROW_COLUMN(life_domains),
      TESSALY_ROW_COLUMN(file_mtime),
      TESSALY_ROW_COLUMN(people),
      TESSALY_ROW_COLUMN(latitude),
      TESSALY_ROW_COLUMN(longitude),
      TESSALY_ROW_COLUMN(locality),
      TESSALY_ROW_COLUMN(country),
      TESSALY_ROW_COLUMN(location_name),
      TESSALY_ROW_COLUMN(albums),
      TESSALY_ROW_COLUMN(triage_status),
      TESSALY_ROW_COLUMN(triage_is_task),
      TESSALY_ROW_COLUMN(triage_urgency),
      TESSALY_ROW_COLUMN(triage_needs_claude),
      TESSALY_ROW_COLUMN(triage_extracted_task),
      TESSALY_ROW_COLUMN(triage_reminder_created),
      TESSALY_ROW_COLUMN(ocr_text),
      TESSALY_ROW_COLUMN(device_make),
      TESSALY_ROW_COLUMN(device_model),
      TESSALY_ROW_COLUMN(title),
      TESSALY_ROW_COLUMN(source_clip),
      TESSALY_ROW_COLUMN(no_location),
      TESSALY_ROW_COLUMN(utc_offset),
      Column{"live_photo",
             [](SQLite::Statement& s, int i, const RegistryRow& r) {
               // Any live_video, even an empty one, marks a live photo.
               put(s, i, r.live_video ? std::optional<std::int64_t>(1) : std::nullopt);
             }},
      TESSALY_ROW_COLUMN(live_video),
      TESSALY_ROW_COLUMN(origin),
      TESSALY_ROW_COLUMN(origin_app),
      TESSALY_ROW_COLUMN(received),
  };
  return table;
}

#undef TESSALY_ROW_COLUMN

std::optional<std::string> joined(const std::optional<std::vector<std::string>>& list) {
  if (!list) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < list->size(); ++i) {
    if (i) out += ',';
    out += (*list)[i];
  }
  return out;
}

template <class E>
std::optional<std::string> lower(const std::optional<E>& v) {
  if (!v) return std::nullopt;
  return models::asset::lower_name(*v);
}

}  // namespace

const std::array<std::string_view, kRowColumnCount>& row_columns() {
  static const auto names = [] {
    std::array<std::string_view, kRowColumnCount> out;
    for (std::size_t i = 0; i < kRowColumnCount; ++i) out[i] = columns()[i].name;
    return out;
  }();
  return names;
}

std::string insert_row_sql(ItemTable table, bool or_replace) {
  std::string sql = or_replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ";
  sql += table_name(table);
  sql += " (";
  std::string values;
  for (std::size_t i = 0; i < kRowColumnCount; ++i) {
    if (i) {
      sql += ", ";
      values += ", ";
    }
    sql += columns()[i].name;
    values += "?" + std::to_string(i + 1);
  }
  return sql + ") VALUES (" + values + ")";
}

void insert_registry_row(SQLite::Statement& insert, const RegistryRow& row) {
  insert.reset();
  for (std::size_t i = 0; i < kRowColumnCount; ++i) {
    columns()[i].bind(insert, static_cast<int>(i + 1), row);
  }
  insert.exec();
  insert.reset();
}

void check_readable_note(const fs::path& path) {
  // Looked at before opening: opening a pipe that wears a note's name would
  // wait for a writer forever, and a file of hundreds of megabytes read
  // whole on every worker of the rebuild would exhaust memory.
  const auto info = platform::file_info(path);
  if (!info) return;  // reading it gives the precise error
  if (!info->is_regular) {
    throw Error("Failed to read " + quoted_form(path) +
                ": not a regular file; only plain note files are indexed");
  }
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (!ec && size > kMaxNoteBytes) {
    throw Error(fmt::format(
        "Failed to read {}: the note is {} bytes, more than the {} a note may have to be "
        "indexed; move long text out of it into a file of its own",
        quoted_form(path), size, kMaxNoteBytes));
  }
}

RegistryRow registry_row_from_note(const fs::path& path) {
  check_readable_note(path);
  const std::string text = notes::read_note_file(path);
  const AssetFrontmatter fm = notes::read_note_transcription(text);

  RegistryRow row;
  row.file_path = text::lossy_utf8(path.string());
  row.item_type = std::string(paths::item_type_from_path(
      row.file_path,
      fm.media_type ? std::optional<std::string_view>(*fm.media_type) : std::nullopt));
  const auto date = notes::parse_frontmatter_datetime(fm);
  if (date.timestamp_ms > 0) row.captured_at = date.timestamp_ms / 1000;
  row.status = models::asset::lower_name(fm.status);
  row.visual_status = lower(fm.visual_status);
  row.audio_status = lower(fm.audio_status);
  row.photo_uuid =
      fm.photo_uuid ? fm.photo_uuid : synthetic_photo_uuid(row.item_type, fm.source_file);
  row.cloud_identifier = fm.cloud_identifier;
  row.media_type = fm.media_type;
  row.is_favorite = fm.is_favorite;
  row.is_hidden = fm.is_hidden;
  row.caption = fm.caption;
  row.caption_model = fm.caption_model;
  if (fm.caption_retry_after) {
    row.caption_retry_after = fm.caption_retry_after->seconds().time_since_epoch().count();
  }
  row.transcription = fm.transcription;
  if (fm.voice_source) row.voice_source = std::string(serial::display_name(*fm.voice_source));
  row.source_file = fm.source_file;
  row.source_file_xxhash = fm.source_file_xxhash;
  row.transcript_only = fm.transcript_only;
  row.transcription_error = fm.transcription_error;
  row.transcription_accepted = fm.transcription_accepted;
  row.duration_secs = fm.duration_secs;
  row.identity_id = fm.identity ? fm.identity : fm.account_id;
  row.source_type = fm.registry_source;
  row.source_name = fm.registry_provider;
  row.life_domains = joined(fm.life_domains);
  row.file_mtime = file_mtime_seconds(path).value_or(0);
  row.people = joined(fm.people);
  row.latitude = fm.latitude;
  row.longitude = fm.longitude;
  row.locality = fm.locality;
  row.country = fm.country;
  row.location_name = fm.location_name;
  row.albums = joined(fm.albums);
  row.triage_status = lower(fm.triage_status);
  row.triage_is_task = fm.triage_is_task;
  row.triage_urgency = fm.triage_urgency;
  row.triage_needs_claude = fm.triage_needs_claude;
  row.triage_extracted_task = fm.triage_extracted_task;
  row.triage_reminder_created = fm.triage_reminder_created;
  row.ocr_text = fm.ocr_text;
  row.device_make = fm.device_make;
  row.device_model = fm.device_model;
  row.title = fm.title;
  row.source_clip = fm.source_clip;
  row.no_location = fm.no_location;
  row.utc_offset = fm.utc_offset;
  row.live_video = fm.live_video;
  row.origin = fm.origin;
  row.origin_app = fm.origin_app;
  row.received = fm.received;
  return row;
}

std::vector<RegistryRow> voice_memo_rows(const fs::path& registry_folder) {
  return paths::voice_note_rows<RegistryRow>(
      registry_folder, [](const fs::path& note) -> std::optional<RegistryRow> {
        return registry_row_from_note(note);
      });
}

}  // namespace tessaly::services::registry_index
