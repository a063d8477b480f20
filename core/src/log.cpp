#include "core/src/log.h"

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/dist_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace tessaly::log {
namespace {

struct Registry {
  std::mutex mu;
  std::shared_ptr<spdlog::sinks::dist_sink_mt> sinks;  // shared by every logger
  std::shared_ptr<spdlog::sinks::sink> output;         // stderr or the log file
  spdlog::level::level_enum level = spdlog::level::info;

  Registry() {
    sinks = std::make_shared<spdlog::sinks::dist_sink_mt>();
    output = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    sinks->add_sink(output);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::shared_ptr<spdlog::logger> get(std::string_view target) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  std::string name(target);
  if (auto existing = spdlog::get(name)) return existing;
  auto logger = std::make_shared<spdlog::logger>(name, r.sinks);
  logger->set_level(r.level);
  logger->set_pattern("%Y-%m-%dT%H:%M:%S.%fZ %^%l%$ %n: %v", spdlog::pattern_time_type::utc);
  spdlog::register_logger(logger);
  return logger;
}

void set_level(spdlog::level::level_enum level) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  r.level = level;
  spdlog::apply_all([level](const std::shared_ptr<spdlog::logger>& l) { l->set_level(level); });
}

void log_to_file(const std::string& path) {
  auto& r = registry();
  std::lock_guard lock(r.mu);
  auto file = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, false);
  r.sinks->remove_sink(r.output);
  r.output = file;
  r.sinks->add_sink(file);
}

struct Capture::Sink : spdlog::sinks::base_sink<std::mutex> {
  std::vector<Line> lines;

  std::vector<Line> snapshot() {
    std::lock_guard lock(mutex_);
    return lines;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines.push_back(Line{msg.level, std::string(msg.logger_name.begin(), msg.logger_name.end()),
                         std::string(msg.payload.begin(), msg.payload.end())});
  }
  void flush_() override {}
};

Capture::Capture() : sink_(std::make_shared<Sink>()) {
  registry().sinks->add_sink(sink_);
}

Capture::~Capture() {
  registry().sinks->remove_sink(sink_);
}

std::vector<Line> Capture::lines() const {
  return sink_->snapshot();
}

std::vector<Line> Capture::find(spdlog::level::level_enum level, std::string_view needle) const {
  std::vector<Line> out;
  for (auto& l : lines()) {
    if (l.level == level && l.message.find(needle) != std::string::npos) out.push_back(l);
  }
  return out;
}

}  // namespace tessaly::log
