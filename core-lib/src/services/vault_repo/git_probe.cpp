#include "core-lib/src/services/vault_repo/git_probe.h"

#include "platform/src/child_process.h"

namespace tessaly::services::vault_repo {

std::optional<std::string> probe_git_command(const std::string& program) {
  platform::ChildSpec spec;
  spec.program = program;
  spec.args = {"--version"};
  try {
    platform::ChildResult r = platform::run_child(spec);
    if (r.ending == platform::ChildResult::Ending::Exited && r.exit_code == 0) return program;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::optional<std::string> git_command() {
  static const std::optional<std::string> answer = probe_git_command("git");
  return answer;
}

}  // namespace tessaly::services::vault_repo
