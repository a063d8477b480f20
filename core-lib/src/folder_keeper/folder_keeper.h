// The folder-keeper lease: when several engines serve one vault folder
// (say the engines of two editions), one of them, the keeper, runs the
// folder's shared jobs (git sync, record checks). The lease is a small JSON
// file in the vault's git folder, read and written only under an exclusive
// lock on `folder-keeper.lock` beside it.
//
// Process-wide state: one lease per process, started once. Thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tessaly::folder_keeper {

struct KeeperIdentity {
  std::string brand;  // edition id
  std::string app;    // edition display name
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
};

struct Wanted {
  std::string brand;
  std::uint32_t pid = 0;
  std::int64_t at = 0;
  bool operator==(const Wanted&) const = default;
};

struct Lease {
  std::string brand;
  std::string app;
  std::uint32_t pid = 0;
  std::uint16_t port = 0;
  std::int64_t since = 0;
  std::int64_t heartbeat = 0;
  std::optional<Wanted> wanted_by;
  bool operator==(const Lease&) const = default;
};

struct TookOver {
  Lease from;
  std::string reason;
};

struct Hold {
  std::optional<TookOver> took_over;
  Lease write;
};
struct HandOver {
  Wanted to;
};
struct Follow {
  Lease holder;
  bool asked = false;
  Lease write;
};
using LeaseDecision = std::variant<Hold, HandOver, Follow>;

// Seconds after which a holder's heartbeat, or a hand-over request, is stale.
inline constexpr std::int64_t kStaleAfterSecs = 150;

// The decision rule; pure.
LeaseDecision decide_lease(const std::optional<Lease>& lease, const KeeperIdentity& me,
                           std::int64_t now, bool holder_alive);

// `.git` in the vault root when that is a folder, else `.tmp` there.
std::filesystem::path lease_dir(const std::filesystem::path& vault_root);

// This edition, this process, `port`.
KeeperIdentity own_identity(std::uint16_t port);

// The lease file's text (indented two blanks, members in fixed order) and
// its reading: none for anything that is not a complete lease.
std::string lease_text(const Lease& lease);
std::optional<Lease> parse_lease(std::string_view text);

// Starts the lease for this process and runs its first pass on the calling
// thread; a second call does nothing. `device` names the lease file
// ("folder-keeper.<device>.json"). The periodic renewal is not started here.
void start_folder_keeper(const std::filesystem::path& vault_root, std::uint16_t port,
                         std::string device);

// One pass: read, decide, write under the lock. Nothing before a start.
void acquire_folder_keeper();

// Gives the lease up on the way out: removes the lease file when it names
// this engine, and logs "folder-keeper: released this folder's shared jobs
// on the way out". Does nothing when the lease was never started here or
// another engine holds it.
void release_folder_keeper();

// Whether this engine may run the shared jobs now (true when the lease was
// never started in this process).
bool is_folder_keeper();

}  // namespace tessaly::folder_keeper
