// Two Macs sharing a vault through a local bare remote, for the pull tests:
// "this Mac" is the fixture's vault, "the other Mac" a clone of the remote.
// Both start from one pushed commit holding a note, a file the app
// regenerates (by the vault's .gitattributes) and that .gitattributes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core-lib/src/services/vault_repo/vault_repo.h"
#include "repo_fixture.h"

namespace tessaly::services::vault_repo::testing {

inline constexpr const char* kJournal = "Notes/journal.md";
inline constexpr const char* kIndex = "Notes/life/people/INDEX.md";

class TwoMacs {
 public:
  TwoMacs();
  const std::filesystem::path& here() const { return here_; }
  const std::filesystem::path& there() const { return there_; }
  std::filesystem::path remote() const { return fx_.remote(); }
  // Commits on the other Mac and pushes; gives the commit id.
  std::string commit_there(const std::string& rel, const std::string& content);
  // Commits on this Mac without pushing; gives the commit id.
  std::string commit_here(const std::string& rel, const std::string& content);
  // Fetches the remote into this Mac with the git program.
  void fetch_here();
  std::string head_here() const;
  std::string remote_head() const;  // origin/main as this Mac last fetched it
  std::string read_here(const std::string& rel) const;
  void write_here(const std::string& rel, const std::string& content) const;
  // `git status --porcelain` on this Mac.
  std::string status_here() const;
  // A third Mac whose vault never committed, following the same remote,
  // fetched.
  std::filesystem::path new_mac() const;
  // A handle on this Mac's vault, in-process or with the git program.
  VaultRepo open_here(std::optional<std::string> git = std::nullopt) const;

 private:
  RepoFixture fx_;
  std::filesystem::path here_;
  std::filesystem::path there_;
};

}  // namespace tessaly::services::vault_repo::testing
