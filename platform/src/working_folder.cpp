#include "platform/src/working_folder.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace tessaly::platform {

void set_working_folder(const std::filesystem::path& folder) {
  if (::chdir(folder.c_str()) != 0) {
    throw std::system_error(errno, std::generic_category(), "chdir " + folder.string());
  }
}

std::optional<std::filesystem::path> working_folder() {
  std::vector<char> buf(4096);
  for (int tries = 0; tries < 4; ++tries) {
    if (::getcwd(buf.data(), buf.size()) != nullptr) return std::filesystem::path(buf.data());
    if (errno != ERANGE) return std::nullopt;
    buf.resize(buf.size() * 4);
  }
  return std::nullopt;
}

}  // namespace tessaly::platform
