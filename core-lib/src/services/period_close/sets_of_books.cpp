#include "core-lib/src/services/period_close/sets_of_books.h"

#include <algorithm>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/record_note.h"
#include "core/src/text/utf8.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::services::period_close {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_whole_file(const fs::path& path) {
  try {
    return notes::read_note_file(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

SetSummary books_set_summary(const fs::directory_entry& entry, std::string slug) {
  const serial::YamlValue m = notes::read_frontmatter_record(entry.path());
  SetSummary out;
  out.name = notes::frontmatter_string_field(m, "name").value_or(slug);
  out.recipient = notes::frontmatter_string_field(m, "recipient");
  out.slug = std::move(slug);
  return out;
}

}  // namespace

SetListing::SetListing(const fs::path& vault_root, SetKind kind, SetFileReader read)
    : kind_(kind), read_(read ? std::move(read) : SetFileReader(read_whole_file)) {
  std::error_code ec;
  it_ = fs::directory_iterator(vault_root / fs::path(std::string(set_kind_folder(kind))), ec);
  if (ec) it_ = fs::directory_iterator();
}

std::optional<SetSummary> next_set_summary(SetListing& listing) {
  std::error_code ec;
  for (auto& it = listing.it_; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::nullopt;  // the listing broke off; what came so far stands
    const fs::directory_entry& entry = *it;
    const std::string name = text::lossy_utf8(entry.path().filename().string());
    std::optional<SetSummary> found;
    if (listing.kind_ == SetKind::Books) {
      // By the name alone: a folder called "x.md" lists too.
      if (name.ends_with(".md") && name.size() > 3) {
        found = books_set_summary(entry, name.substr(0, name.size() - 3));
      }
    } else {
      std::error_code type_ec;
      if (!entry.is_regular_file(type_ec)) continue;
      if (auto slug = decisions::books::set_slug_from_file_name(listing.kind_, name)) {
        found = set_summary_from_text(*slug, listing.read_(entry.path()).value_or(""));
      }
    }
    if (found) {
      it.increment(ec);
      if (ec) it = fs::directory_iterator();
      return found;
    }
  }
  return std::nullopt;
}

SetSummary set_summary_from_text(std::string_view slug, std::string_view text) {
  namespace fm = decisions::frontmatter;
  return SetSummary{std::string(slug),
                    fm::frontmatter_field(text, "name").value_or(std::string(slug)),
                    fm::frontmatter_field(text, "recipient")};
}

std::vector<SetSummary> list_sets_of_books(const fs::path& vault_root, SetKind kind,
                                           SetFileReader read) {
  SetListing listing(vault_root, kind, std::move(read));
  std::vector<SetSummary> out;
  while (auto set = next_set_summary(listing)) out.push_back(std::move(*set));
  std::sort(out.begin(), out.end(),
            [](const SetSummary& a, const SetSummary& b) { return a.slug < b.slug; });
  return out;
}

}  // namespace tessaly::services::period_close
