#include "platform/src/folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "platform/src/os_error.h"

namespace tessaly::platform {
namespace fs = std::filesystem;
namespace {

// A variable that holds an absolute path.
std::optional<fs::path> absolute_env(const EnvironmentVariables& vars, std::string_view name) {
  auto value = vars.non_empty(name);
  if (!value) return std::nullopt;
  fs::path p(std::move(*value));
  if (!p.is_absolute()) return std::nullopt;
  return p;
}

std::optional<fs::path> passwd_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') return std::nullopt;
  return fs::path(found->pw_dir);
}

// $`variable` when set to an absolute path, else `fallback` under the home.
std::optional<fs::path> xdg_dir(const EnvironmentVariables& vars, std::string_view variable,
                                const char* fallback) {
  if (auto p = absolute_env(vars, variable)) return p;
  if (auto home = home_dir(vars)) return *home / fallback;
  return std::nullopt;
}

}  // namespace

// Makes `dir` exist as a folder owned by this user with mode 0700, refusing
// anything that someone else could have planted (a symbolic link, a file, a
// folder of another owner).
void make_private_dir(const fs::path& dir) {
  fs::create_directories(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw_errno("Failed to create the private folder " + quoted(dir));
  }
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0)
    throw_errno("Failed to inspect the private folder " + quoted(dir));
  if (!S_ISDIR(st.st_mode)) {
    throw std::runtime_error("The runtime folder " + quoted(dir) + " is not a folder.");
  }
  if (st.st_uid != ::geteuid()) {
    throw std::runtime_error("The runtime folder " + quoted(dir) + " belongs to another user.");
  }
  if ((st.st_mode & 07777) != 0700 && ::chmod(dir.c_str(), 0700) != 0) {
    throw_errno("Failed to make the private folder " + quoted(dir) + " private");
  }
}

fs::path make_unique_private_dir(const fs::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).native();
  // mkdtemp makes the folder with mode 0700 under a name nobody held.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw_errno("Failed to create a private folder in " + quoted(parent));
  }
  return fs::path(std::move(pattern));
}

std::optional<fs::path> home_dir(const EnvironmentVariables& vars) {
  if (auto p = absolute_env(vars, "HOME")) return p;
  return passwd_home();
}

std::optional<fs::path> roaming_app_data_dir(const EnvironmentVariables& vars) {
  return xdg_dir(vars, "XDG_CONFIG_HOME", ".config");
}

std::optional<fs::path> local_app_data_dir(const EnvironmentVariables& vars) {
  return xdg_dir(vars, "XDG_DATA_HOME", ".local/share");
}

std::optional<fs::path> cache_dir(const EnvironmentVariables& vars) {
  return xdg_dir(vars, "XDG_CACHE_HOME", ".cache");
}

std::optional<fs::path> state_dir(const EnvironmentVariables& vars) {
  return xdg_dir(vars, "XDG_STATE_HOME", ".local/state");
}

fs::path temp_dir(const EnvironmentVariables& vars) {
  if (auto p = absolute_env(vars, "TMPDIR")) return *p;
  return "/tmp";
}

std::optional<fs::path> runtime_dir(const EnvironmentVariables& vars) {
  if (auto p = absolute_env(vars, "XDG_RUNTIME_DIR")) return p;
  auto state = state_dir(vars);
  if (!state) return std::nullopt;
  fs::path dir = *state / "tessaly" / "runtime";
  make_private_dir(dir);
  return dir;
}

}  // namespace tessaly::platform
