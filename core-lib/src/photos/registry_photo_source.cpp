#include "core-lib/src/photos/registry_photo_source.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <exception>
#include <system_error>

#include "core/src/error.h"

namespace tessaly::photos {
namespace {

// Opens the index read-only, runs `sql` with `id` bound as ?1 and hands the
// first row to `read`; nullopt when anything fails or no row matches. The
// connection lives only for this one query.
template <class T, class Read>
std::optional<T> query_one(const std::filesystem::path& db, const char* sql, std::string_view id,
                           Read read) {
  try {
    SQLite::Database conn(db, SQLite::OPEN_READONLY, kRegistryBusyWaitMs);
    SQLite::Statement stmt(conn, sql);
    stmt.bind(1, std::string(id));
    if (!stmt.executeStep()) return std::nullopt;
    return read(stmt);
  } catch (const std::exception&) {
    // A missing, locked, damaged or foreign index is "not known here".
    return std::nullopt;
  }
}

}  // namespace

std::optional<PhotoRow> RegistryPhotoSource::lookup_photo_row(std::string_view photo_id) const {
  return query_one<PhotoRow>(
      registry_db,
      "SELECT source_file, item_type, COALESCE(live_photo, 0) FROM registry_items "
      "WHERE photo_uuid = ?1 LIMIT 1",
      photo_id, [](SQLite::Statement& row) -> std::optional<PhotoRow> {
        const auto source = row.getColumn(0);
        const auto type = row.getColumn(1);
        const auto live = row.getColumn(2);
        if (!(source.isText() || source.isNull()) || !type.isText() || !live.isInteger()) {
          return std::nullopt;
        }
        PhotoRow out;
        out.item_type = type.getString();
        if (source.isText()) out.source_file = source.getString();
        out.live_photo = live.getInt64() != 0;
        return out;
      });
}

std::filesystem::path RegistryPhotoSource::still_path(
    std::string_view photo_id, const std::filesystem::path& work_folder) const {
  if (const auto row = lookup_photo_row(photo_id); row && row->source_file) {
    const std::filesystem::path file(*row->source_file);
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return file;
  }
  if (!fetch_from_engine) {
    throw Error("Photo " + std::string(photo_id) +
                " is not on this computer and no download is set up for it");
  }
  return fetch_from_engine(photo_server_port, photo_id, "/original", work_folder);
}

std::optional<std::filesystem::path> RegistryPhotoSource::note_path(std::string_view id) const {
  return query_one<std::filesystem::path>(
      registry_db,
      "SELECT file_path FROM registry_items WHERE photo_uuid = ?1 OR source_file = ?1 LIMIT 1", id,
      [](SQLite::Statement& row) -> std::optional<std::filesystem::path> {
        const auto file = row.getColumn(0);
        if (!file.isText()) return std::nullopt;
        return std::filesystem::path(file.getString());
      });
}

}  // namespace tessaly::photos
