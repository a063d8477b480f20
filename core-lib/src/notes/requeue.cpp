#include "core-lib/src/notes/requeue.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/note_record.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/models/asset/record_lock.h"
#include "core/src/quote.h"

namespace tessaly::notes {
namespace {

using models::asset::AssetStatus;
using models::asset::VisualStatus;

constexpr int kBusyTimeoutMs = 5000;

std::vector<std::string> stalled_notes(const std::filesystem::path& index_path) {
  try {
    SQLite::Database db(index_path.string(), SQLite::OPEN_READONLY, kBusyTimeoutMs);
    SQLite::Statement query(
        db, "SELECT file_path FROM registry_items WHERE visual_status = 'processing'");
    std::vector<std::string> paths;
    while (query.executeStep()) paths.push_back(query.getColumn(0).getString());
    return paths;
  } catch (const std::exception& e) {
    throw Error("Failed to list stalled captions in the registry index " + quoted_form(index_path),
                e);
  }
}

enum class Outcome { requeued, skipped, io_failed };

Outcome requeue_one(const std::string& path) {
  auto log = log::get("tessaly::notes");
  std::string text;
  try {
    text = read_note_file(path);
  } catch (const Error& e) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) return Outcome::skipped;  // gone: nothing to do
    log->warn("Caption requeue: could not read {}: {}", quoted_form(path), e.chain());
    return Outcome::io_failed;
  }
  // One split gives both the record and the body, so a body is never cut
  // where a second pattern would have closed the block elsewhere.
  RepairedNote note;
  try {
    note = read_repaired_note(text);
  } catch (const Error& e) {
    log->info("Caption requeue: skipped {}: {}", quoted_form(path), e.chain());
    return Outcome::skipped;
  }
  auto& record = note.record;
  if (record.lock && !models::asset::check_record_lock(record)) return Outcome::skipped;
  record.lock.reset();
  record.status = AssetStatus::Pending;
  record.visual_status = VisualStatus::Pending;
  try {
    files::write_file_atomic(path, render_frontmatter_note(record, note.rest));
  } catch (const std::exception& e) {
    log->warn("Caption requeue: could not rewrite {}: {}", quoted_form(path), describe(e));
    return Outcome::io_failed;
  }
  return Outcome::requeued;
}

}  // namespace

RequeueReport requeue_stalled_captions(const std::filesystem::path& index_path) {
  RequeueReport report;
  for (const std::string& path : stalled_notes(index_path)) {
    switch (requeue_one(path)) {
      case Outcome::requeued:
        ++report.requeued;
        break;
      case Outcome::io_failed:
        report.failed.push_back(path);
        break;
      case Outcome::skipped:
        break;
    }
  }
  return report;
}

}  // namespace tessaly::notes
