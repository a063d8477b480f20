// Helpers shared by the vault service's tests.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "core/src/edition.h"
#include "tests/support/test_support.h"

namespace tessaly::services::vault_service::test {

inline const edition::Edition& tallowin() {
  return *edition::find("tallowin");
}

// Every regular file under `root`, by relative path, with its bytes.
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) {
      out[std::filesystem::relative(e.path(), root).string()] = testing::read_file(e.path());
    }
  }
  return out;
}

}  // namespace tessaly::services::vault_service::test
