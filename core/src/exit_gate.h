// Writes that an orderly exit must not cut in half: a git commit, say,
// which holds the repository's `index.lock` while it writes. Such a write
// takes a pass for as long as it runs. The engine's orderly shutdown closes
// the gate (no new pass is given, so no such write starts), allows the
// writes under way a short grace to finish, and just before the process
// ends removes the leftover files named by passes still open: lock files
// that only this process's own write could have left, which would
// otherwise stop every later git command until somebody deletes them.
//
// Thread-safe. One gate per process (exit_gate()); tests make their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace tessaly {

class ExitGate {
 public:
  // Held by one write while it runs; leaving the gate when it goes.
  class Pass {
   public:
    Pass(Pass&& other) noexcept;
    Pass& operator=(Pass&&) = delete;
    Pass(const Pass&) = delete;
    ~Pass();

   private:
    friend class ExitGate;
    Pass(ExitGate* gate, std::uint64_t id) : gate_(gate), id_(id) {}
    ExitGate* gate_;
    std::uint64_t id_;
  };

  // A pass for a write that may leave `leftovers` behind if the process
  // ends under it; none once the gate is closed.
  std::optional<Pass> enter(std::vector<std::filesystem::path> leftovers = {});

  // From now on no pass is given. Never reopened.
  void close();
  bool closed() const;
  // How many passes are open now.
  std::size_t writers() const;
  // Removes the leftovers of the passes still open (errors are ignored):
  // called right before the process ends, when their writes can no longer
  // finish.
  void remove_leftovers();

 private:
  void leave(std::uint64_t id);

  mutable std::mutex mu_;
  bool closed_ = false;                                               // guarded by mu_
  std::uint64_t next_id_ = 0;                                         // guarded by mu_
  std::map<std::uint64_t, std::vector<std::filesystem::path>> open_;  // guarded by mu_
};

// The process's gate.
ExitGate& exit_gate();

}  // namespace tessaly
