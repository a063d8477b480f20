// Helpers shared by the unit tests: temporary folders, a temporary home and
// process environment changes that undo themselves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/src/environment.h"

namespace tessaly::testing {

// A fresh folder under the system's temporary folder, removed with its content
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& rel) const { return path_ / rel; }

 private:
  std::filesystem::path path_;
};

// Sets (or with nullopt unsets) a variable of the process environment while
// it lives. Only for the few tests of code that reads the process
// environment itself (its one reader, and the libraries that read TZ); the
// rest of the program takes its environment as an argument.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

// A temporary home folder, and environment variables that name it: HOME
// and the XDG folders inside it, TMPDIR its "tmp" folder, nothing else. The
// process environment is left alone, so cases may share a process. For the
// engine's start-up context on this home, see engine_home.h.
class FakeHome {
 public:
  FakeHome();
  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path operator/(const std::string& rel) const { return dir_ / rel; }
  const platform::EnvironmentVariables& variables() const { return vars_; }

 private:
  TempDir dir_;
  platform::EnvironmentVariables vars_;
};

// Reads a whole file; throws when it cannot.
std::string read_file(const std::filesystem::path& p);
// Writes a whole file, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& content);

// A config.json text with every key the engine requires (onboarding not
// finished), followed by `more` (", "-joined members) when given.
inline std::string config_text(const std::string& more = "") {
  return std::string(R"({"onboarding_complete": false, "onboarding_step": 0, )"
                     R"("selected_assets": [], "photos_permission_granted": false, )"
                     R"("full_disk_access_granted": false)") +
         (more.empty() ? "" : ", " + more) + "}";
}

}  // namespace tessaly::testing
