#include "two_macs.h"

namespace tessaly::services::vault_repo::testing {

TwoMacs::TwoMacs() : here_(fx_.vault()) {
  fx_.add_remote();
  put(here_, ".gitattributes", std::string(kIndex) + " merge=app-regenerated\n");
  put(here_, kJournal, "day one\n");
  put(here_, kIndex, "index one\n");
  git(here_, {"add", "-A"});
  git(here_, {"commit", "-q", "-m", "start"});
  git(here_, {"push", "-q", "-u", "origin", "main"});
  there_ = fx_.clone("other");
}

std::string TwoMacs::commit_there(const std::string& rel, const std::string& content) {
  const std::string id = fx_.commit_file(rel, content, there_);
  git(there_, {"push", "-q", "origin", "main"});
  return id;
}

std::string TwoMacs::commit_here(const std::string& rel, const std::string& content) {
  return fx_.commit_file(rel, content, here_);
}

void TwoMacs::fetch_here() {
  git(here_, {"fetch", "-q", "origin"});
}

std::string TwoMacs::head_here() const {
  return git(here_, {"rev-parse", "HEAD"}).substr(0, 40);
}

std::string TwoMacs::remote_head() const {
  return git(here_, {"rev-parse", "origin/main"}).substr(0, 40);
}

std::string TwoMacs::read_here(const std::string& rel) const {
  return tessaly::testing::read_file(here_ / rel);
}

void TwoMacs::write_here(const std::string& rel, const std::string& content) const {
  put(here_, rel, content);
}

std::string TwoMacs::status_here() const {
  return git(here_, {"status", "--porcelain"});
}

std::filesystem::path TwoMacs::new_mac() const {
  const std::filesystem::path dir = fx_.root() / "new-mac";
  git(fx_.root(), {"init", "-q", "-b", "main", "new-mac"});
  git(dir, {"remote", "add", "origin", fx_.remote().string()});
  git(dir, {"fetch", "-q", "origin"});
  return dir;
}

VaultRepo TwoMacs::open_here(std::optional<std::string> git) const {
  return open_vault_repo(here_, std::move(git), search_path());
}

}  // namespace tessaly::services::vault_repo::testing
