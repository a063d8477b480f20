#include "core-lib/src/services/vault_repo/managed_blocks.h"

#include <fstream>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "core-lib/src/services/vault_repo/git_probe.h"
#include "core-lib/src/services/vault_repo/repo_access.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"

namespace tessaly::services::vault_repo {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAttributesBegin =
    "# >>> managed by the app: files it regenerates resolve to either side\n";
constexpr std::string_view kRegeneratedPatterns[] = {
    "Notes/life/people/INDEX.md", "Registry/*/cloud/**/*.md",     "Registry/*/devices/**/*.md",
    "Registry/*/sources/*.md",    "Notes/questions/reviews/*.md", "Notes/tessaly/phone/**/*.md",
};

// The file's text; empty when it does not exist. A file that is there but
// cannot be read, or is not UTF-8, is an error: treating it as empty would
// replace the person's file with the block alone.
std::string read_or_empty(const fs::path& path) {
  return with_reading_context(
      [&] {
        std::error_code ec;
        fs::file_status st = fs::status(path, ec);
        if (st.type() == fs::file_type::not_found) return std::string();
        if (ec) throw std::system_error(ec);
        if (st.type() != fs::file_type::regular) {
          throw std::runtime_error(
              "it is not a regular file; it was left as it is: make it a plain text file so the "
              "app can keep its lines in it");
        }
        std::ifstream in(path, std::ios::binary);
        if (!in) throw std::runtime_error("it cannot be opened; it was left as it is");
        std::string text;
        char buffer[16384];
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
          text.append(buffer, static_cast<std::size_t>(in.gcount()));
        }
        if (in.bad())
          throw std::runtime_error("it could not be read to its end; it was left as it is");
        if (!text::is_valid_utf8(text)) {
          throw std::runtime_error(
              "it is not UTF-8 text; it was left as it is: save it as UTF-8 so the app can keep "
              "its lines in it");
        }
        return text;
      },
      path);
}

void write_text(const fs::path& path, std::string_view text) {
  with_writing_context([&] { files::write_file_atomic(path, text); }, path);
}

// `text` and a line break when it is not empty and lacks one, then `block`.
std::string append_block(std::string text, std::string_view block) {
  if (!text.empty() && text.back() != '\n') text += '\n';
  text += block;
  return text;
}

// The lines of `text` with white space trimmed from both ends.
std::set<std::string, std::less<>> trimmed_lines(std::string_view text) {
  std::set<std::string, std::less<>> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace(text::trim_white_space(line));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// Where the end line that starts at or after `from` ends; an end line at the
// very end of the file without its line break counts too.
std::optional<std::size_t> end_of_end_line(std::string_view text, std::size_t from) {
  std::size_t at = text.find(kBlockEnd, from);
  if (at != std::string_view::npos) return at + kBlockEnd.size();
  std::string_view bare = kBlockEnd.substr(0, kBlockEnd.size() - 1);
  if (text.size() >= from + bare.size() && text.substr(text.size() - bare.size()) == bare) {
    return text.size();
  }
  return std::nullopt;
}

bool names_path(std::string_view line, std::string_view path) {
  if (!line.empty() && line.back() == '/') return path.substr(0, line.size()) == line;
  return path == line;
}

// Takes the paths that `lines` name out of the index; the number of entries.
std::size_t untrack(const VaultRepo& repo, const std::vector<std::string>& lines) {
  const ExitGate::Pass writing = index_write_pass(repo);
  git_index* raw = nullptr;
  check(git_repository_index(&raw, repo.repo()));
  IndexPtr index(raw);
  check(git_index_read(index.get(), 0));
  std::size_t matched = 0;
  std::set<std::string> paths;
  const std::size_t count = git_index_entrycount(index.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_index_entry* e = git_index_get_byindex(index.get(), i);
    if (e == nullptr || e->path == nullptr || !text::is_valid_utf8(e->path)) continue;
    for (const auto& line : lines) {
      if (names_path(line, e->path)) {
        ++matched;
        paths.insert(e->path);
        break;
      }
    }
  }
  for (const auto& p : paths) check(git_index_remove_bypath(index.get(), p.c_str()));
  if (matched > 0) check(git_index_write(index.get()));
  return matched;
}

std::string ends_line(std::string_view line) {
  std::string out(line);
  if (out.empty() || out.back() != '\n') out += '\n';
  return out;
}

// The lines that can stand in the block as one line each. Some are made
// from folder names, and a name holding a line break would otherwise put
// a rule of its own making into .gitignore ("*" ignores the whole vault).
std::vector<std::string> single_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const auto& line : lines) {
    if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
      log::get("tessaly::services::vault_repo")
          ->warn("vault-sync: left {:?} out of .gitignore — an ignore rule must be one line", line);
      continue;
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace

std::size_t keep_gitignore_block(const VaultRepo& repo, std::string_view begin_given,
                                 const std::vector<std::string>& given) {
  const std::string begin_line = ends_line(begin_given);
  const std::vector<std::string> lines = single_lines(given);
  const fs::path file = repo.vault() / ".gitignore";
  const std::string text = read_or_empty(file);

  std::string person = text;
  bool found = false;
  if (std::size_t begin = text.find(begin_line); begin != std::string::npos) {
    if (auto end = end_of_end_line(text, begin + begin_line.size())) {
      person = text.substr(0, begin) + text.substr(*end);
      found = true;
    }
  }
  const auto listed = trimmed_lines(person);
  std::vector<std::string_view> chosen;
  for (const auto& line : lines) {
    if (listed.find(line) == listed.end()) chosen.push_back(line);
  }

  std::optional<std::string> new_text;
  if (!chosen.empty()) {
    std::string block(begin_line);
    for (auto line : chosen) (block += line) += '\n';
    block += kBlockEnd;
    if (text.find(block) == std::string::npos) new_text = append_block(person, block);
  } else if (found) {
    new_text = person;
  }
  if (new_text) write_text(file, *new_text);
  return untrack(repo, lines);
}

void keep_gitattributes_block(const VaultRepo& repo) {
  git_config* raw = nullptr;
  check(git_repository_config(&raw, repo.repo()));
  ConfigPtr config(raw);
  const std::string prefix = "merge." + std::string(kRegeneratedDriver);
  git_buf value = GIT_BUF_INIT;
  bool registered =
      git_config_get_string_buf(&value, config.get(), (prefix + ".driver").c_str()) == 0 &&
      take_buf(value) == "true";
  git_buf_dispose(&value);
  if (!registered) {
    git_config* local_raw = nullptr;
    check(git_config_open_level(&local_raw, config.get(), GIT_CONFIG_LEVEL_LOCAL));
    ConfigPtr local(local_raw);
    check(git_config_set_string(local.get(), (prefix + ".name").c_str(),
                                "a file the app regenerates: keep either side"));
    check(git_config_set_string(local.get(), (prefix + ".driver").c_str(), "true"));
  }

  const fs::path file = repo.vault() / ".gitattributes";
  const std::string text = read_or_empty(file);
  std::string block(kAttributesBegin);
  for (auto pattern : kRegeneratedPatterns) {
    block += pattern;
    block += " merge=";
    block += kRegeneratedDriver;
    block += '\n';
  }
  block += kBlockEnd;
  if (text.find(block) != std::string::npos) return;

  std::string person = text;
  std::size_t begin = text.find(kBlockBeginPrefix);
  if (auto end = end_of_end_line(text, 0); begin != std::string::npos && end && begin < *end) {
    person = text.substr(0, begin) + text.substr(*end);
  }
  write_text(file, append_block(person, block));
}

}  // namespace tessaly::services::vault_repo
