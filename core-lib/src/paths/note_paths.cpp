#include "core-lib/src/paths/note_paths.h"

#include <fmt/format.h>

#include <chrono>

#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/letter_case.h"
#include "core/src/text/utf8.h"

namespace tessaly::paths {
namespace fs = std::filesystem;
namespace {

auto logger() {
  return log::get("tessaly::paths");
}

using TimePoint = std::chrono::system_clock::time_point;

std::optional<TimePoint> read_time(std::string_view time) {
  return serial::parse_rfc3339(time, {.accept_utc_word = true});
}

struct Utc {
  int year;
  unsigned month, day, hour, minute, second;
};

Utc utc_parts(TimePoint tp) {
  using namespace std::chrono;
  const auto day = floor<days>(tp);
  const year_month_day ymd(day);
  const hh_mm_ss hms(floor<seconds>(tp - day));
  return {int(ymd.year()),
          unsigned(ymd.month()),
          unsigned(ymd.day()),
          static_cast<unsigned>(hms.hours().count()),
          static_cast<unsigned>(hms.minutes().count()),
          static_cast<unsigned>(hms.seconds().count())};
}

TimePoint capture_time_or_now(std::string_view time) {
  if (auto tp = read_time(time)) return *tp;
  logger()->warn("Failed to parse date '{}', using current date", time);
  return clock().now();
}

fs::path dated_path(const fs::path& root, std::optional<std::string_view> identity_folder,
                    std::string_view kind, std::string_view time, std::string_view name) {
  const Utc t = utc_parts(capture_time_or_now(time));
  fs::path out = root;
  if (identity_folder) {
    std::size_t start = 0;
    const std::string_view f = *identity_folder;
    for (std::size_t i = 0; i <= f.size(); ++i) {
      if (i == f.size() || f[i] == '/' || f[i] == '\\') {
        std::string_view piece = f.substr(start, i - start);
        start = i + 1;
        // Only folders below the root: nothing that climbs out or restarts at "/".
        if (piece.empty() || piece == "." || piece == "..") continue;
        out /= safe_file_name(piece);
      }
    }
  }
  out /= std::string(kind);
  out /= fmt::format("{:04}", t.year);
  out /= fmt::format("{:02}", t.month);
  out /= fmt::format("{:02}", t.day);
  out /= safe_file_name(name) + ".md";
  return out;
}

bool all_digits(std::string_view s) {
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::string safe_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return "_";
  std::string out(name);
  for (char& c : out) {
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return out;
}

fs::path dated_asset_note_path(const fs::path& root, std::string_view time, std::string_view name) {
  return dated_path(root, std::nullopt, "voice", time, name);
}

fs::path dated_identity_voice_note_path(const fs::path& root, std::string_view identity_folder,
                                        std::string_view time, std::string_view name) {
  return dated_path(root, identity_folder, "voice", time, name);
}

fs::path dated_identity_media_note_path(const fs::path& root, std::string_view identity_folder,
                                        std::string_view time, std::string_view name) {
  return dated_path(root, identity_folder, "media", time, name);
}

std::string voice_memo_base_name(std::string_view time, std::string_view identifier) {
  const Utc t = utc_parts(read_time(time).value_or(clock().now()));
  // The first eight characters, not bytes: a UTF-8 sequence is never cut.
  std::string suffix(text::utf8_prefix(identifier, 8));
  for (char& c : suffix) {
    c = text::ascii_upper(c);
    if (c == '/' || c == '\\' || c == '\0') c = '_';
  }
  return fmt::format("{:04}{:02}{:02} {:02}{:02}{:02}-{}", t.year, t.month, t.day, t.hour, t.minute,
                     t.second, suffix);
}

std::optional<std::pair<std::string, std::string>> parse_voice_memo_name(std::string_view text) {
  if (text.size() <= 16 || text[8] != ' ') return std::nullopt;
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos || dash < 15) return std::nullopt;
  if (!all_digits(text.substr(0, 8)) || !all_digits(text.substr(9, 6))) return std::nullopt;
  std::string_view identifier = text.substr(dash + 1);
  if (identifier.empty()) return std::nullopt;
  std::string time =
      fmt::format("{}-{}-{}T{}:{}:{}Z", text.substr(0, 4), text.substr(4, 2), text.substr(6, 2),
                  text.substr(9, 2), text.substr(11, 2), text.substr(13, 2));
  if (!serial::parse_rfc3339(time)) return std::nullopt;
  return std::pair{std::move(time), std::string(identifier)};
}

}  // namespace tessaly::paths
