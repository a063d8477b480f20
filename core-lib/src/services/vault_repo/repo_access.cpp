#include "core-lib/src/services/vault_repo/repo_access.h"

#include <algorithm>
#include <cstring>

#include "core-lib/src/services/vault_repo/redact.h"
#include "core/src/text/utf8.h"

namespace tessaly::services::vault_repo {
namespace {

constexpr std::string_view kHeadsPrefix = "refs/heads/";

std::string_view strip_all(std::string_view text, std::string_view prefix) {
  while (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  return text;
}

std::optional<std::string> utf8_or_none(const char* text) {
  if (text == nullptr || !text::is_valid_utf8(text)) return std::nullopt;
  return std::string(text);
}

// The remote-tracking branch names of origin, "HEAD" left out.
std::optional<std::vector<std::string>> remote_branches(const VaultRepo& repo) {
  const std::string glob = std::string(kRemotePrefix) + "*";
  git_reference_iterator* raw = nullptr;
  if (git_reference_iterator_glob_new(&raw, repo.repo(), glob.c_str()) < 0) return std::nullopt;
  ReferenceIteratorPtr it(raw);
  std::vector<std::string> names;
  const char* name = nullptr;
  for (;;) {
    int rc = git_reference_next_name(&name, it.get());
    if (rc == GIT_ITEROVER) break;
    if (rc < 0) continue;
    std::string_view short_name = strip_all(name, kRemotePrefix);
    if (short_name != "HEAD") names.emplace_back(short_name);
  }
  return names;
}

const char* entry_path(const git_status_entry& e) {
  if (e.head_to_index != nullptr) {
    return e.head_to_index->new_file.path ? e.head_to_index->new_file.path
                                          : e.head_to_index->old_file.path;
  }
  if (e.index_to_workdir != nullptr) {
    return e.index_to_workdir->new_file.path ? e.index_to_workdir->new_file.path
                                             : e.index_to_workdir->old_file.path;
  }
  return nullptr;
}

StatusListPtr status_list(const VaultRepo& repo, const std::vector<std::string>* paths) {
  git_status_options options;
  git_status_options_init(&options, GIT_STATUS_OPTIONS_VERSION);
  options.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
  options.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS;
  std::vector<std::string> specs;
  std::vector<char*> pointers;
  if (paths != nullptr) {
    options.flags |= GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH;
    for (const auto& p : *paths) specs.push_back(repo_path(p));
    for (auto& s : specs) pointers.push_back(s.data());
    options.pathspec.strings = pointers.data();
    options.pathspec.count = pointers.size();
  }
  git_status_list* raw = nullptr;
  check(git_status_list_new(&raw, repo.repo(), &options));
  return StatusListPtr(raw);
}

}  // namespace

const serial::Schema<VaultRepoStatus>& serial_schema(const VaultRepoStatus*) {
  static const serial::Schema<VaultRepoStatus> s("VaultRepoStatus", [](auto& s) {
    s.field("branch", &VaultRepoStatus::branch);
    s.field("remote_url", &VaultRepoStatus::remote_url);
    s.field("dirty", &VaultRepoStatus::dirty);
    s.field("ahead", &VaultRepoStatus::ahead);
    s.field("behind", &VaultRepoStatus::behind);
    s.field("conflicts", &VaultRepoStatus::conflicts);
    s.field("head", &VaultRepoStatus::head);
  });
  return s;
}

ExitGate::Pass index_write_pass(const VaultRepo& repo) {
  const std::filesystem::path git_dir = git_repository_path(repo.repo());
  std::vector<std::filesystem::path> locks = {git_dir / "index.lock", git_dir / "HEAD.lock"};
  if (auto branch = current_branch(repo))
    locks.push_back(git_dir / "refs/heads" / (*branch + ".lock"));
  auto pass = exit_gate().enter(std::move(locks));
  if (!pass) throw Error("the engine is shutting down: the change is left for its next start");
  return std::move(*pass);
}

std::optional<std::string> current_branch(const VaultRepo& repo) {
  git_reference* raw = nullptr;
  if (git_repository_head(&raw, repo.repo()) == 0) {
    ReferencePtr head(raw);
    // A detached HEAD is on no branch; its short name "HEAD" is not one.
    if (git_repository_head_detached(repo.repo()) != 0) return std::nullopt;
    return utf8_or_none(git_reference_shorthand(head.get()));
  }
  // No commit yet: the branch HEAD names.
  if (git_reference_lookup(&raw, repo.repo(), "HEAD") < 0) return std::nullopt;
  ReferencePtr head(raw);
  if (git_reference_type(head.get()) != GIT_REFERENCE_SYMBOLIC) return std::nullopt;
  auto target = utf8_or_none(git_reference_symbolic_target(head.get()));
  if (!target) return std::nullopt;
  return std::string(strip_all(*target, kHeadsPrefix));
}

std::optional<git_oid> head_id(const VaultRepo& repo) {
  git_oid id;
  if (git_reference_name_to_id(&id, repo.repo(), "HEAD") < 0) return std::nullopt;
  return id;
}

std::optional<Upstream> find_upstream(const VaultRepo& repo) {
  auto listed = remote_branches(repo);
  if (!listed) return std::nullopt;
  auto local = current_branch(repo);
  auto has = [&](std::string_view name) {
    return std::find(listed->begin(), listed->end(), name) != listed->end();
  };
  std::optional<std::string> name;
  if (head_id(repo)) {
    // A vault with commits is never switched to another branch.
    name = local;
  } else if (!listed->empty()) {
    if (local && has(*local)) {
      name = local;
    } else if (has("main")) {
      name = "main";
    } else if (has("master")) {
      name = "master";
    } else if (listed->size() == 1) {
      name = listed->front();
    }
  }
  if (!name) return std::nullopt;
  const std::string ref_name = std::string(kRemotePrefix) + *name;
  git_reference* raw = nullptr;
  if (git_reference_lookup(&raw, repo.repo(), ref_name.c_str()) < 0) return std::nullopt;
  ReferencePtr ref(raw);
  git_annotated_commit* commit = nullptr;
  if (git_annotated_commit_from_ref(&commit, repo.repo(), ref.get()) < 0) return std::nullopt;
  return Upstream{AnnotatedCommitPtr(commit), *name};
}

VaultRepoStatus repo_status(const VaultRepo& repo, std::size_t dirty, std::size_t conflicts) {
  VaultRepoStatus s;
  s.branch = current_branch(repo);
  if (auto url = origin_url(repo); url && text::is_valid_utf8(*url)) {
    s.remote_url = redact_credentials(*url);
  }
  auto head = head_id(repo);
  if (head) s.head = oid_hex(*head);
  if (s.branch && head) {
    const std::string upstream = std::string(kRemotePrefix) + *s.branch;
    git_reference* raw = nullptr;
    if (git_reference_lookup(&raw, repo.repo(), upstream.c_str()) == 0) {
      ReferencePtr ref(raw);
      if (const git_oid* target = git_reference_target(ref.get())) {
        std::size_t ahead = 0, behind = 0;
        check(git_graph_ahead_behind(&ahead, &behind, repo.repo(), &*head, target));
        s.ahead = ahead;
        s.behind = behind;
      }
    }
  }
  s.dirty = dirty;
  s.conflicts = conflicts;
  return s;
}

VaultRepoStatus repo_status(const VaultRepo& repo, std::size_t dirty) {
  git_index* raw = nullptr;
  check(git_repository_index(&raw, repo.repo()));
  IndexPtr index(raw);
  check(git_index_read(index.get(), 0));
  std::size_t conflicts = 0;
  if (git_index_has_conflicts(index.get())) {
    git_index_conflict_iterator* it = nullptr;
    check(git_index_conflict_iterator_new(&it, index.get()));
    const git_index_entry *ancestor = nullptr, *ours = nullptr, *theirs = nullptr;
    while (git_index_conflict_next(&ancestor, &ours, &theirs, it) == 0) ++conflicts;
    git_index_conflict_iterator_free(it);
  }
  return repo_status(repo, dirty, conflicts);
}

std::optional<std::string> origin_url(const VaultRepo& repo) {
  // Read from the configuration, not through git_remote_lookup: libgit2 1.5
  // leaks a regular-expression match buffer for every configuration entry
  // each time it looks a remote up (its "insteadOf" scan), and the sync
  // asks for the status on every pass.
  git_config* raw = nullptr;
  if (git_repository_config_snapshot(&raw, repo.repo()) < 0) return std::nullopt;
  ConfigPtr config(raw);
  const std::string key = "remote." + std::string(kRemote) + ".url";
  const char* value = nullptr;
  if (git_config_get_string(&value, config.get(), key.c_str()) < 0 || value == nullptr) {
    return std::nullopt;
  }
  return std::string(value);
}

bool is_lfs_path(const VaultRepo& repo, const std::string& path) {
  const char* value = nullptr;
  if (git_attr_get(&value, repo.repo(), 0, path.c_str(), "filter") < 0) return false;
  return git_attr_value(value) == GIT_ATTR_VALUE_STRING && std::strcmp(value, "lfs") == 0;
}

std::vector<std::string> changed_paths(const VaultRepo& repo) {
  StatusListPtr list = status_list(repo, nullptr);
  std::vector<std::string> out;
  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    if (e == nullptr || e->status == GIT_STATUS_CURRENT) continue;
    auto path = utf8_or_none(entry_path(*e));
    if (!path || is_lfs_path(repo, *path)) continue;
    out.push_back(std::move(*path));
  }
  return out;
}

PathsStatus status_of_paths(const VaultRepo& repo, const std::vector<std::string>& paths) {
  PathsStatus out;
  if (paths.empty()) return out;
  StatusListPtr list = status_list(repo, &paths);
  const std::size_t count = git_status_list_entrycount(list.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_status_entry* e = git_status_byindex(list.get(), i);
    if (e == nullptr || e->status == GIT_STATUS_CURRENT) continue;
    if ((e->status & GIT_STATUS_CONFLICTED) != 0) ++out.conflicts;
    auto path = utf8_or_none(entry_path(*e));
    if (!path || is_lfs_path(repo, *path)) continue;
    out.changed.push_back(std::move(*path));
  }
  return out;
}

std::vector<std::string> changed_between_commits(const VaultRepo& repo, std::string_view ours,
                                                 std::string_view theirs) {
  auto tree_of = [&](std::string_view hex) {
    git_oid id;
    check(git_oid_fromstrn(&id, hex.data(), hex.size()));
    git_commit* commit = nullptr;
    check(git_commit_lookup(&commit, repo.repo(), &id));
    CommitPtr owned(commit);
    git_tree* tree = nullptr;
    check(git_commit_tree(&tree, owned.get()));
    return TreePtr(tree);
  };
  TreePtr a = tree_of(ours);
  TreePtr b = tree_of(theirs);
  git_diff* raw = nullptr;
  check(git_diff_tree_to_tree(&raw, repo.repo(), a.get(), b.get(), nullptr));
  DiffPtr diff(raw);
  std::vector<std::string> out;
  const std::size_t count = git_diff_num_deltas(diff.get());
  for (std::size_t i = 0; i < count; ++i) {
    const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
    const char* path = d->new_file.path ? d->new_file.path : d->old_file.path;
    if (path != nullptr) out.emplace_back(path);
  }
  return out;
}

std::string repo_path(const std::filesystem::path& path) {
  std::string out;
  bool first = true;
  for (const auto& part : path) {
    if (!first && !(out.size() == 1 && out[0] == '/')) out += '/';
    first = false;
    out += text::lossy_utf8(part.native());
  }
  return out;
}

std::optional<std::string> unreadable_path(std::string_view message,
                                           const std::filesystem::path& vault) {
  if (message.find("Permission denied") == std::string_view::npos) return std::nullopt;
  constexpr std::string_view kMarker = "failed open - '";
  std::size_t start = message.find(kMarker);
  if (start == std::string_view::npos) return std::nullopt;
  std::string_view rest = message.substr(start + kMarker.size());
  rest = rest.substr(0, rest.find(kMarker));
  rest = rest.substr(0, rest.find('\''));
  std::string folder = vault.string();
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  if (rest.size() <= folder.size() + 1 || rest.substr(0, folder.size()) != folder) {
    return std::nullopt;
  }
  char sep = rest[folder.size()];
  if (sep != '/' && sep != '\\') return std::nullopt;
  return std::string(rest.substr(folder.size() + 1));
}

bool is_path_ignored(const VaultRepo& repo, std::string_view path) {
  std::string forward(path);
  std::replace(forward.begin(), forward.end(), '\\', '/');
  int ignored = 0;
  if (git_ignore_path_is_ignored(&ignored, repo.repo(), forward.c_str()) < 0) return false;
  return ignored == 1;
}

int record_checkout_path(git_checkout_notify_t, const char* path, const git_diff_file*,
                         const git_diff_file*, const git_diff_file*, void* payload) {
  if (path != nullptr && payload != nullptr) {
    static_cast<std::vector<std::string>*>(payload)->emplace_back(path);
  }
  return 0;
}

}  // namespace tessaly::services::vault_repo
