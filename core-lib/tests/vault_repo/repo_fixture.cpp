#include "repo_fixture.h"

#include <stdexcept>

#include "core/src/error.h"
#include "platform/src/child_process.h"
#include "platform/src/environment.h"

namespace tessaly::services::vault_repo::testing {

namespace fs = std::filesystem;

namespace {

platform::ChildResult run(const fs::path& dir, const std::vector<std::string>& args) {
  platform::ChildSpec spec;
  spec.program = "git";
  spec.args = {"-C", dir.string()};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.set_env = {{"GIT_CONFIG_NOSYSTEM", "1"},  {"GIT_CONFIG_GLOBAL", "/dev/null"},
                  {"GIT_AUTHOR_NAME", "Ann"},    {"GIT_AUTHOR_EMAIL", "ann@example.org"},
                  {"GIT_COMMITTER_NAME", "Ann"}, {"GIT_COMMITTER_EMAIL", "ann@example.org"},
                  {"GIT_TERMINAL_PROMPT", "0"}};
  return platform::run_child(spec);
}

}  // namespace

int git_status(const fs::path& dir, const std::vector<std::string>& args) {
  return run(dir, args).exit_code;
}

std::string git(const fs::path& dir, const std::vector<std::string>& args) {
  platform::ChildResult r = run(dir, args);
  if (r.exit_code != 0) {
    std::string joined;
    for (const auto& a : args) joined += " " + a;
    throw std::runtime_error("git" + joined + " failed: " + r.err);
  }
  return r.out;
}

std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.chain();
  }
  return "(no error)";
}

void put(const fs::path& dir, const std::string& rel, const std::string& content) {
  tessaly::testing::write_file(dir / rel, content);
}

std::string search_path() {
  return platform::read_process_environment().get("PATH").value_or("");
}

void write_script(const fs::path& path, const std::string& body) {
  tessaly::testing::write_file(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

RepoFixture::RepoFixture() {
  git(root(), {"init", "-q", "-b", "main", "vault"});
}

void RepoFixture::add_remote() {
  git(root(), {"init", "-q", "--bare", "-b", "main", "remote.git"});
  git(vault(), {"remote", "add", "origin", remote().string()});
}

std::string RepoFixture::commit_file(const std::string& rel, const std::string& content,
                                     const fs::path& in) {
  fs::path where = in.empty() ? vault() : in;
  put(where, rel, content);
  git(where, {"add", "--", rel});
  git(where, {"commit", "-q", "-m", "change " + rel});
  std::string id = git(where, {"rev-parse", "HEAD"});
  return id.substr(0, 40);
}

fs::path RepoFixture::clone(const std::string& name) {
  git(root(), {"clone", "-q", remote().string(), name});
  return root() / name;
}

void RepoFixture::make_conflict(const std::string& rel) {
  git(vault(), {"checkout", "-q", "-b", "side"});
  commit_file(rel, "side\n");
  git(vault(), {"checkout", "-q", "main"});
  commit_file(rel, "main\n");
  if (git_status(vault(), {"merge", "-q", "side"}) == 0) {
    throw std::runtime_error("the merge did not stop on " + rel);
  }
}

void RepoFixture::add_remote_branch(const std::string& name) {
  // The empty tree is known to every repository.
  std::string id = git(
      vault(), {"commit-tree", "4b825dc642cb6eb9a060e54bf8d69288fbee4904", "-m", "remote " + name});
  git(vault(), {"update-ref", "refs/remotes/origin/" + name, id.substr(0, 40)});
}

}  // namespace tessaly::services::vault_repo::testing

// libgit2 1.5 leaks a PCRE2 match buffer for every configuration entry a
// regular expression does not match (git_regexp_match returns before it
// frees it); every remote lookup scans the configuration that way for
// "insteadOf" rules. The engine keeps remote lookups to the in-process
// transfers; the tests that make them would otherwise fail on that leak.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libpcre2-8.so\n";
}
