#include "core-lib/src/services/vault_repo/git_runner.h"

#include <stdexcept>
#include <system_error>

#include "core-lib/src/services/vault_repo/redact.h"
#include "core/src/clock.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "platform/src/child_process.h"

namespace tessaly::services::vault_repo {
namespace {

std::string joined(const std::vector<std::string>& args) {
  std::string out;
  for (const auto& a : args) {
    if (!out.empty()) out += ' ';
    out += a;
  }
  return out;
}

}  // namespace

std::string run_git(const VaultRepo& repo, const std::vector<std::string>& args,
                    std::chrono::seconds time_limit) {
  if (!repo.git()) throw Error("no git command on this Mac");
  platform::ChildSpec spec;
  spec.program = *repo.git();
  spec.args = {"-C", repo.vault().string()};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  // The child inherits the engine's environment with PATH set to the one the
  // engine started with (the helpers git runs, such as git-lfs and the
  // credential programs, are found along it); the other two keep git from
  // waiting for a password on a terminal nobody watches and Git LFS from
  // checking its locks before a push.
  spec.set_env = {{"PATH", repo.search_path()},
                  {"GIT_TERMINAL_PROMPT", "0"},
                  {"GIT_LFS_SKIP_PUSH_LOCK_VERIFY", "1"}};
  spec.time_limit = time_limit;
  spec.now = [] { return clock().steady_now(); };

  const std::string command = redact_credentials(joined(args));
  platform::ChildResult r;
  try {
    r = platform::run_child(spec);
  } catch (const std::system_error& e) {
    throw Error("cannot run " + *repo.git(), std::runtime_error(e.code().message()));
  }
  using Ending = platform::ChildResult::Ending;
  if (r.ending == Ending::TimedOut) {
    throw Error("git " + command + " took longer than " + std::to_string(time_limit.count()) +
                "s and was stopped");
  }
  if (r.ending == Ending::Exited && r.exit_code == 0) {
    return text::is_valid_utf8(r.out) ? std::move(r.out) : std::string();
  }
  std::string err = text::is_valid_utf8(r.err) ? r.err : std::string();
  throw Error("git " + command + ": " +
              redact_credentials(std::string(text::trim_white_space(err))));
}

bool is_safe_revision(std::string_view text) {
  if (text.empty() || text.front() == '-') return false;
  if (text.find("..") != std::string_view::npos || text.find("@{") != std::string_view::npos) {
    return false;
  }
  for (char c : text) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x7f) return false;
    switch (c) {
      case ':':
      case '^':
      case '~':
      case '?':
      case '*':
      case '[':
      case '\\':
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace tessaly::services::vault_repo
