// The time source. Everything that reads the time asks a Clock; tests put a
// ManualClock in place and move it forward instead of sleeping.
#pragma once

#include <chrono>
#include <filesystem>
#include <mutex>

namespace tessaly {

class Clock {
 public:
  virtual ~Clock() = default;
  // Wall-clock time (UTC).
  virtual std::chrono::system_clock::time_point now() const = 0;
  // Monotonic time, for deadlines and intervals.
  virtual std::chrono::steady_clock::time_point steady_now() const = 0;
};

// The real clocks of the system.
class SystemClock final : public Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    return std::chrono::system_clock::now();
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    return std::chrono::steady_clock::now();
  }
};

// A clock that only moves when told to. Thread-safe.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::chrono::system_clock::time_point start = {})
      : wall_(start), steady_(std::chrono::steady_clock::time_point{} + std::chrono::hours(1)) {}

  std::chrono::system_clock::time_point now() const override {
    std::lock_guard lock(mu_);
    return wall_;
  }
  std::chrono::steady_clock::time_point steady_now() const override {
    std::lock_guard lock(mu_);
    return steady_;
  }
  void advance(std::chrono::nanoseconds d) {
    std::lock_guard lock(mu_);
    wall_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
    steady_ += d;
  }
  void set(std::chrono::system_clock::time_point t) {
    std::lock_guard lock(mu_);
    wall_ = t;
  }

 private:
  mutable std::mutex mu_;
  std::chrono::system_clock::time_point wall_;    // guarded by mu_
  std::chrono::steady_clock::time_point steady_;  // guarded by mu_
};

// The system clock moved forward by the whole number of seconds written in
// a file, read again each time the clock is asked (a missing or unreadable
// file counts as 0). Whole-program tests start the engine with such a file
// and write larger numbers into it to move the engine's time forward; the
// engine's waits (runtime/clock_timer.h) notice within milliseconds.
class FileOffsetClock final : public Clock {
 public:
  explicit FileOffsetClock(std::filesystem::path file) : file_(std::move(file)) {}
  std::chrono::system_clock::time_point now() const override;
  std::chrono::steady_clock::time_point steady_now() const override;

 private:
  std::chrono::seconds offset() const;
  std::filesystem::path file_;
};

// The process's clock: the system clock unless a test has put another in place.
const Clock& clock();

// Puts `c` in place as the process's clock while it lives. Tests only.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& c);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

}  // namespace tessaly
