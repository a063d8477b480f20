// A temporary engine home with a vault, a manual clock, a runtime and a
// DaemonContext whose console is a string stream, for the daemon command's
// tests.
#pragma once

#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core-lib/src/cli/startup_tasks.h"
#include "core-lib/src/runtime/offload.h"
#include "core-lib/src/services/registry_index/registry_index.h"
#include "core/src/clock.h"
#include "tests/support/engine_home.h"

namespace tessaly::cli::testing {

namespace fs = std::filesystem;

struct Event {
  std::string name;
  nlohmann::json payload;
};

// Waits, with a generous real-time bound, until a number reaches a value.
class Counter {
 public:
  void bump(std::uint64_t to) {
    std::lock_guard lock(mu_);
    value_ = to;
    cv_.notify_all();
  }
  bool wait_for(std::uint64_t at_least,
                std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, bound, [&] { return value_ >= at_least; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  std::uint64_t value_ = 0;
};

class CliFixture {
 public:
  CliFixture();

  fs::path vault() const { return home / "Vault"; }
  fs::path registry() const { return vault() / "Registry"; }
  fs::path config_file() const { return vault() / ".tallowin/config.json"; }
  // config.json with the required members and `members` (JSON object
  // members without the braces).
  void write_config(const std::string& members);
  // An onboarded vault: data folder, identity "me", no bootstrap.
  void onboarded_config();
  void photo(const std::string& id);

  // Opens the vault's index into the state's slot.
  std::shared_ptr<services::registry_index::RegistryIndex> install_index();

  std::vector<std::string> lines() const;
  std::vector<Event> events();
  std::vector<std::string> event_names();

  template <class T>
  std::future<T> start(runtime::awaitable<T> aw) {
    auto strand = runtime::asio::make_strand(rt.io());
    return runtime::asio::co_spawn(strand, std::move(aw), runtime::asio::use_future);
  }
  // Moves the clock by `step` until `done` holds, giving the engine's
  // waiters a moment of real time between moves (a waiter may not have
  // started waiting when the clock first moves). False after 30 s.
  template <class Done>
  bool advance_until(std::chrono::seconds step, Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
      clock.advance(step);
      for (int i = 0; i < 20; ++i) {
        if (done()) return true;
        std::this_thread::yield();
      }
      if (done()) return true;
      std::unique_lock lock(pace_mu_);
      pace_.wait_for(lock, std::chrono::milliseconds(20));
    }
    return done();
  }
  template <class F>
  static bool ready(std::future<F>& f) {
    return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }

  template <class T>
  T run(runtime::awaitable<T> aw) {
    return start(std::move(aw)).get();
  }

  tessaly::testing::EngineHome home;
  ManualClock clock;
  ScopedClock scoped{clock};
  runtime::Runtime rt;
  std::ostringstream out;
  StartupServices services;
  DaemonContext ctx;
  runtime::Subscriber subscriber;

  std::mutex pace_mu_;
  std::condition_variable pace_;

  // Makes ctx from `services` as it stands; call after changing services.
  void refresh_context();
};

}  // namespace tessaly::cli::testing
