#include "core-lib/src/runtime/in_flight.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "core/src/clock.h"

namespace tessaly::runtime {
namespace {

struct Table {
  std::atomic<std::uint64_t> next_id{1};
  std::mutex mu;
  std::map<std::uint64_t, InFlightItem> items;  // guarded by mu
};

Table& table() {
  // Never destroyed: requests may still end while the process exits.
  static Table* t = new Table;
  return *t;
}

std::atomic<std::uint16_t> watched_port{0};

}  // namespace

std::uint64_t register_in_flight(std::string label) {
  Table& t = table();
  const std::uint64_t id = t.next_id.fetch_add(1, std::memory_order_relaxed);
  const auto started = clock().steady_now();
  std::lock_guard lock(t.mu);
  t.items.emplace(id, InFlightItem{id, std::move(label), started});
  return id;
}

void unregister_in_flight(std::uint64_t id) {
  Table& t = table();
  std::lock_guard lock(t.mu);
  t.items.erase(id);
}

std::vector<InFlightItem> in_flight_items() {
  Table& t = table();
  std::lock_guard lock(t.mu);
  std::vector<InFlightItem> out;
  out.reserve(t.items.size());
  for (const auto& [id, item] : t.items) out.push_back(item);
  return out;
}

std::vector<std::string> list_in_flight(std::chrono::seconds min_age) {
  const auto now = clock().steady_now();
  std::vector<InFlightItem> items = in_flight_items();
  std::erase_if(items, [&](const InFlightItem& i) { return now - i.started < min_age; });
  std::stable_sort(items.begin(), items.end(), [](const InFlightItem& a, const InFlightItem& b) {
    return a.started < b.started;
  });
  std::vector<std::string> out;
  out.reserve(items.size());
  for (const auto& i : items) {
    const double age = std::chrono::duration<double>(now - i.started).count();
    out.push_back(fmt::format("{} {:.1f}s", i.label, age));
  }
  return out;
}

void set_runtime_watch_port(std::uint16_t port) {
  watched_port.store(port, std::memory_order_relaxed);
}

std::uint16_t runtime_watch_port() {
  return watched_port.load(std::memory_order_relaxed);
}

}  // namespace tessaly::runtime
