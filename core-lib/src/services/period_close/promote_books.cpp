#include "core-lib/src/services/period_close/promote_books.h"

#include <algorithm>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/services/period_close/sets_of_books.h"
#include "core/src/log.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;
using decisions::books::is_period_id;

std::shared_ptr<spdlog::logger> logger() {
  return log::get("tessaly::services::period_close");
}

// The prose of the unnamed books: accountant.md without its front matter.
std::string accountant_prose(const fs::path& bookkeeping) {
  std::string text;
  try {
    text = notes::read_note_file(bookkeeping / "accountant.md");
  } catch (const std::exception&) {
    return {};
  }
  try {
    return notes::extract_frontmatter(text).body;
  } catch (const std::exception&) {
    return text;  // no front matter: all of it is prose
  }
}

// Moves one period folder under the books folder; whether it moved.
bool move_period(const fs::directory_entry& entry, const fs::path& books_folder,
                 const std::string& period) {
  const fs::path destination = books_folder / entry.path().filename();
  std::error_code ec;
  if (fs::symlink_status(destination, ec).type() != fs::file_type::not_found) {
    logger()->warn("promote: destination already exists, leaving in place period={}", period);
    return false;
  }
  fs::create_directories(books_folder, ec);
  if (!ec) fs::rename(entry.path(), destination, ec);
  if (ec) {
    logger()->warn("promote: could not move period folder period={} error={}", period,
                   ec.message());
    return false;
  }
  return true;
}

}  // namespace

std::optional<BooksPromotion> promote_unnamed_books(const fs::path& vault_root,
                                                    std::string_view name,
                                                    const CreateSetOfBooks& create) {
  if (!list_sets_of_books(vault_root, SetKind::Books).empty()) return std::nullopt;

  const fs::path bookkeeping = vault_root / "Notes" / "bookkeeping";
  BooksPromotion out;
  out.path = create(vault_root, SetKind::Books, name, std::nullopt, accountant_prose(bookkeeping));
  const fs::path books_folder = bookkeeping / out.path.stem();

  // The period folders first, then the moves: renaming entries out of a
  // folder while reading it may make the listing skip or repeat some.
  std::vector<fs::directory_entry> periods;
  std::error_code ec;
  fs::directory_iterator it(bookkeeping, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code type_ec;
    if (it->is_symlink(type_ec) || !it->is_directory(type_ec)) continue;
    if (is_period_id(it->path().filename().string())) periods.push_back(*it);
  }
  for (const auto& entry : periods) {
    std::string period = entry.path().filename().string();
    if (move_period(entry, books_folder, period)) out.moved.push_back(std::move(period));
  }
  std::sort(out.moved.begin(), out.moved.end());
  return out;
}

}  // namespace tessaly::services::period_close
