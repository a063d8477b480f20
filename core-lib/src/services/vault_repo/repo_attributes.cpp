#include "core-lib/src/services/vault_repo/repo_attributes.h"

#include <cstring>

namespace tessaly::services::vault_repo {
bool is_regenerated_file(const VaultRepo& repo, const std::string& path) {
  const char* value = nullptr;
  if (git_attr_get(&value, repo.repo(), GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "merge") <
      0) {
    return false;
  }
  return git_attr_value(value) == GIT_ATTR_VALUE_STRING &&
         std::strcmp(value, "app-regenerated") == 0;
}

}  // namespace tessaly::services::vault_repo
