#include "core-lib/src/services/vault_repo/transfer.h"

#include <stdexcept>
#include <vector>

#include "core-lib/src/services/vault_repo/git_runner.h"
#include "core-lib/src/services/vault_repo/redact.h"
#include "core-lib/src/services/vault_repo/repo_access.h"
#include "platform/src/child_process.h"

namespace tessaly::services::vault_repo {
namespace {

constexpr std::string_view kDefaultUser = "git";
constexpr std::chrono::seconds kHelperTimeLimit{60};

// The current branch, checked before it goes into a refspec or onto git's
// command line; none when the vault is on no branch.
std::optional<std::string> sync_branch(const VaultRepo& repo) {
  auto branch = current_branch(repo);
  if (!branch) return std::nullopt;
  const std::string ref = "refs/heads/" + *branch;
  int valid = 0;
  if (!is_safe_revision(*branch) || git_reference_name_is_valid(&valid, ref.c_str()) < 0 ||
      valid == 0) {
    throw Error("the branch \"" + *branch +
                "\" cannot be synced: its name is not a plain git branch name; rename it with "
                "git branch -m");
  }
  return branch;
}

struct UrlParts {
  std::string protocol, host;
};

// "https://ann@example.org:8443/x.git" gives https and example.org:8443.
std::optional<UrlParts> split_url(std::string_view url) {
  std::size_t sep = url.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view rest = url.substr(sep + 3);
  rest = rest.substr(0, rest.find('/'));
  if (std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  return UrlParts{std::string(url.substr(0, sep)), std::string(rest)};
}

// The credential helpers that apply to `url`, in the order git would ask
// them: "credential.helper" and "credential.<prefix of url>.helper" from
// every level, an empty value clearing those before it.
std::vector<std::string> credential_helpers(git_config* config, std::string_view url) {
  struct Found {
    std::string_view url;
    std::vector<std::string> helpers;
  } found{url, {}};
  // Walked entry by entry (git_config_foreach takes no pattern), which also
  // keeps git's order across levels.
  git_config_foreach(
      config,
      [](const git_config_entry* e, void* payload) {
        auto* f = static_cast<Found*>(payload);
        std::string_view name = e->name;
        constexpr std::string_view kPrefix = "credential.", kSuffix = ".helper";
        if (name.size() < kPrefix.size() + kSuffix.size() - 1 ||
            name.substr(0, kPrefix.size()) != kPrefix ||
            name.substr(name.size() - kSuffix.size() + 1) != kSuffix.substr(1)) {
          return 0;
        }
        std::string_view middle = name.substr(kPrefix.size());
        middle.remove_suffix(kSuffix.size() - 1);
        if (!middle.empty()) {
          if (middle.back() != '.') return 0;
          middle.remove_suffix(1);
          if (f->url.substr(0, middle.size()) != middle) return 0;
        }
        std::string value = e->value != nullptr ? e->value : "";
        if (value.empty()) {
          f->helpers.clear();
        } else {
          f->helpers.push_back(std::move(value));
        }
        return 0;
      },
      &found);
  return found.helpers;
}

struct UserPass {
  std::string user, password;
};

// Asks one helper as git does: the helper text runs through the shell with
// " get" appended ("!" starts a shell command; a bare name is
// git-credential-<name>), the request on its standard input.
std::optional<UserPass> ask_helper(const std::string& helper, const UrlParts& parts,
                                   const char* user_from_url) {
  std::string command;
  if (helper.front() == '!') {
    command = helper.substr(1);
  } else if (helper.front() == '/') {
    command = helper;
  } else {
    command = "git-credential-" + helper;
  }
  platform::ChildSpec spec;
  spec.program = "sh";
  spec.args = {"-c", command + " get"};
  spec.input = "protocol=" + parts.protocol + "\nhost=" + parts.host + "\n";
  if (user_from_url != nullptr) *spec.input += "username=" + std::string(user_from_url) + "\n";
  *spec.input += "\n";
  spec.time_limit = kHelperTimeLimit;
  spec.set_env = {{"GIT_TERMINAL_PROMPT", "0"}};
  platform::ChildResult r;
  try {
    r = platform::run_child(spec);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (r.ending != platform::ChildResult::Ending::Exited || r.exit_code != 0) return std::nullopt;
  UserPass got{user_from_url != nullptr ? user_from_url : "", ""};
  bool has_password = false;
  std::string_view out = r.out;
  while (!out.empty()) {
    std::size_t nl = out.find('\n');
    std::string_view line = out.substr(0, nl);
    out = nl == std::string_view::npos ? std::string_view() : out.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 9) == "username=") got.user = line.substr(9);
    if (line.substr(0, 9) == "password=") {
      got.password = line.substr(9);
      has_password = true;
    }
  }
  if (!has_password || got.user.empty()) return std::nullopt;
  return got;
}

}  // namespace

std::optional<CredentialPtr> choose_credential(git_config* config, std::string_view url,
                                               const char* user_from_url, unsigned int allowed) {
  const std::string user = user_from_url != nullptr ? user_from_url : std::string(kDefaultUser);
  git_credential* out = nullptr;
  if ((allowed & GIT_CREDENTIAL_SSH_KEY) != 0) {
    check(git_credential_ssh_key_from_agent(&out, user.c_str()));
    return CredentialPtr(out);
  }
  if ((allowed & GIT_CREDENTIAL_USERPASS_PLAINTEXT) != 0) {
    auto parts = split_url(url);
    if (!parts || config == nullptr) return std::nullopt;
    for (const auto& helper : credential_helpers(config, url)) {
      if (auto got = ask_helper(helper, *parts, user_from_url)) {
        check(
            git_credential_userpass_plaintext_new(&out, got->user.c_str(), got->password.c_str()));
        return CredentialPtr(out);
      }
    }
    return std::nullopt;
  }
  if ((allowed & GIT_CREDENTIAL_USERNAME) != 0) {
    check(git_credential_username_new(&out, user.c_str()));
    return CredentialPtr(out);
  }
  if ((allowed & GIT_CREDENTIAL_DEFAULT) != 0) {
    check(git_credential_default_new(&out));
    return CredentialPtr(out);
  }
  throw Error("no credential available for this remote");
}

RemoteCallbacks::RemoteCallbacks(ConfigPtr config)
    : state_(std::make_unique<State>(State{std::move(config), {}, std::nullopt})) {
  git_remote_init_callbacks(&callbacks_, GIT_REMOTE_CALLBACKS_VERSION);
  callbacks_.credentials = &RemoteCallbacks::on_credential;
  callbacks_.payload = state_.get();
}

int RemoteCallbacks::on_credential(git_credential** out, const char* url, const char* user_from_url,
                                   unsigned int allowed, void* payload) {
  auto* state = static_cast<State*>(payload);
  const std::string_view where = url != nullptr ? url : "";
  auto it = state->asked.find(where);
  if (it == state->asked.end()) it = state->asked.emplace(std::string(where), 0).first;
  if (++it->second > kCredentialAsks) {
    git_error_set_str(GIT_ERROR_CALLBACK,
                      ("the remote refused every credential; gave up after " +
                       std::to_string(kCredentialAsks) + " tries for " + redact_credentials(where))
                          .c_str());
    return GIT_EAUTH;
  }
  try {
    auto credential = choose_credential(state->config.get(), where, user_from_url, allowed);
    if (!credential) return GIT_PASSTHROUGH;
    *out = credential->release();
    return 0;
  } catch (const std::exception& e) {
    git_error_set_str(GIT_ERROR_CALLBACK, redact_credentials(e.what()).c_str());
    return GIT_EUSER;
  }
}

int RemoteCallbacks::on_push_update(const char* ref, const char* status, void* payload) {
  if (status != nullptr) {
    static_cast<State*>(payload)->refusal =
        std::string(ref != nullptr ? ref : "") + " was refused: " + redact_credentials(status);
  }
  return 0;
}

git_remote_callbacks RemoteCallbacks::for_push() const {
  git_remote_callbacks out = callbacks_;
  out.push_update_reference = &RemoteCallbacks::on_push_update;
  return out;
}

RemoteCallbacks remote_callbacks(const VaultRepo& repo) {
  git_config* raw = nullptr;
  check(git_repository_config(&raw, repo.repo()));
  return RemoteCallbacks(ConfigPtr(raw));
}

namespace {

// What both transfers start from: the current branch, when the vault is on
// one and has a remote "origin", and the credential callbacks.
struct Transfer {
  std::string branch;
  RemoteCallbacks callbacks;
};

std::optional<Transfer> begin_transfer(const VaultRepo& repo) {
  auto branch = sync_branch(repo);
  if (!branch || !origin_url(repo)) return std::nullopt;
  return Transfer{std::move(*branch), remote_callbacks(repo)};
}

// Runs `transfer` on "origin" in-process; false when the remote cannot be
// looked up.
template <class F>
bool in_process(const VaultRepo& repo, std::string& refspec, F&& transfer) {
  git_remote* raw = nullptr;
  if (git_remote_lookup(&raw, repo.repo(), std::string(kRemote).c_str()) < 0) return false;
  RemotePtr remote(raw);
  char* slot = refspec.data();
  git_strarray refspecs{&slot, 1};
  transfer(remote.get(), &refspecs);
  return true;
}

}  // namespace

bool fetch_origin(const VaultRepo& repo) {
  auto t = begin_transfer(repo);
  if (!t) return false;
  std::string refspec =
      head_id(repo) ? "+refs/heads/" + t->branch + ":" + std::string(kRemotePrefix) + t->branch
                    : "+refs/heads/*:" + std::string(kRemotePrefix) + "*";
  return with_context("fetch " + t->branch + " from " + std::string(kRemote), [&] {
    if (repo.git()) {
      run_git(repo, {"fetch", "--quiet", "origin", refspec});
      return true;
    }
    git_fetch_options options;
    git_fetch_options_init(&options, GIT_FETCH_OPTIONS_VERSION);
    options.callbacks = t->callbacks.get();
    return in_process(repo, refspec, [&](git_remote* remote, git_strarray* refspecs) {
      check(git_remote_fetch(remote, refspecs, &options, nullptr));
    });
  });
}

bool push_origin(const VaultRepo& repo) {
  auto t = begin_transfer(repo);
  if (!t) return false;
  std::string refspec = "refs/heads/" + t->branch + ":refs/heads/" + t->branch;
  bool in_process_push = false;  // git moves the tracking reference itself
  bool ran = with_context("push " + t->branch + " to " + std::string(kRemote), [&] {
    if (repo.git()) {
      run_git(repo, {"push", "--quiet", "origin", refspec});
      return true;
    }
    git_push_options options;
    git_push_options_init(&options, GIT_PUSH_OPTIONS_VERSION);
    options.callbacks = t->callbacks.for_push();
    in_process_push = in_process(repo, refspec, [&](git_remote* remote, git_strarray* refspecs) {
      check(git_remote_push(remote, refspecs, &options));
      if (t->callbacks.push_refusal()) throw Error(*t->callbacks.push_refusal());
    });
    return in_process_push;
  });
  if (in_process_push) {
    if (auto head = head_id(repo)) {
      const std::string tracking = std::string(kRemotePrefix) + t->branch;
      git_reference* raw = nullptr;
      check(git_reference_create(&raw, repo.repo(), tracking.c_str(), &*head, 1,
                                 "vault-sync: pushed"));
      git_reference_free(raw);
    }
  }
  return ran;
}

}  // namespace tessaly::services::vault_repo
