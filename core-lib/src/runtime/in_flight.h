// The process-wide table of work in flight (HTTP requests, labelled "GET
// /status"), with the instant each item started, and the port of the
// engine's own HTTP API, which the runtime watch probes. The runtime watch
// names what was in flight when the runtime stopped answering.
//
// Any thread. Each call takes the table's mutex for one insertion, removal
// or copy; none waits on anything else, so the runtime's workers may call
// them.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly::runtime {

// Adds an item labelled `label`, started now (the process clock's steady
// time), and gives its id: 1 for the first item of the process, then one
// more for each. Never fails.
std::uint64_t register_in_flight(std::string label);

// Removes the item `id`; an id no longer (or never) in the table is ignored.
void unregister_in_flight(std::uint64_t id);

// Registers on construction and unregisters exactly once: at release() or
// when destroyed, so a request abandoned mid-way (its coroutine destroyed)
// leaves nothing behind.
class InFlight {
 public:
  explicit InFlight(std::string label) : id_(register_in_flight(std::move(label))) {}
  ~InFlight() { release(); }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;

  void release() {
    if (id_ != 0) unregister_in_flight(id_);
    id_ = 0;
  }
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
};

struct InFlightItem {
  std::uint64_t id;
  std::string label;
  std::chrono::steady_clock::time_point started;
};

// A copy of the table, in id order.
std::vector<InFlightItem> in_flight_items();

// The items at least `min_age` old, oldest first, each as "<label> <age>s"
// with the age in seconds to one decimal ("POST /index/rebuild 12.3s").
std::vector<std::string> list_in_flight(std::chrono::seconds min_age);

// The port the runtime watch probes; 0 until the daemon command has bound
// its HTTP API and tells it.
void set_runtime_watch_port(std::uint16_t port);
std::uint16_t runtime_watch_port();

}  // namespace tessaly::runtime
