#include "core-lib/src/cards/card_files.h"

#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "platform/src/file_io.h"

namespace tessaly::cards {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxSlugBytes = 160;
constexpr int kMaxNumber = 99;

}  // namespace

bool is_card_file_slug(std::string_view slug) {
  if (slug.empty() || slug.size() > kMaxSlugBytes) return false;
  for (char c : slug) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

WrittenCard write_new_card(const fs::path& questions, std::string_view slug,
                           const std::function<std::string(std::string_view slug)>& render) {
  if (!is_card_file_slug(slug)) {
    throw Error("\"" + std::string(slug) +
                "\" is not a card name: a card's slug is 1 to 160 of a-z, 0-9 and \"-\"; "
                "ask again with a question that has words");
  }
  with_context("Failed to create the questions folder " + questions.string(),
               [&] { fs::create_directories(questions); });
  for (int n = 1; n <= kMaxNumber; ++n) {
    std::string candidate(slug);
    if (n > 1) candidate += "-" + std::to_string(n);
    const fs::path path = questions / (candidate + ".md");
    // Claiming the name first (an empty file, which no reader takes for a
    // card) keeps two writers of the same slug apart.
    auto claim = with_context("Failed to write " + path.string(),
                              [&] { return platform::WriteFile::create_new(path, 0666); });
    if (!claim) continue;
    try {
      claim->close();
      files::write_file_atomic(path, render(candidate));
    } catch (const std::exception& e) {
      platform::remove_quietly(path);
      throw Error("Failed to write " + path.string(), e);
    }
    return {std::move(candidate), path};
  }
  throw Error("Failed to write a card named " + std::string(slug) + " in " + questions.string() +
              ": " + std::to_string(kMaxNumber) +
              " cards of that name are there already; answer or dismiss some of them first");
}

}  // namespace tessaly::cards
