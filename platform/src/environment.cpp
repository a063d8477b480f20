#include "platform/src/environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace tessaly::platform {

std::optional<std::string> EnvironmentVariables::get(std::string_view name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> EnvironmentVariables::non_empty(std::string_view name) const {
  auto value = get(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

EnvironmentVariables& EnvironmentVariables::set(std::string name, std::string value) {
  values_.insert_or_assign(std::move(name), std::move(value));
  return *this;
}

EnvironmentVariables& EnvironmentVariables::unset(std::string_view name) {
  if (auto it = values_.find(name); it != values_.end()) values_.erase(it);
  return *this;
}

EnvironmentVariables read_process_environment() {
  EnvironmentVariables vars;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    auto equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    // getenv answers with the first entry of a name; so does this.
    std::string name(text.substr(0, equals));
    if (!vars.get(name)) vars.set(std::move(name), std::string(text.substr(equals + 1)));
  }
  return vars;
}

void set_process_variable(const std::string& name, const std::string& value) {
  if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
    throw std::system_error(errno, std::generic_category(), "Failed to set " + name);
  }
}

}  // namespace tessaly::platform
