// Helpers shared by the unit tests: temporary folders and environment changes
// that undo themselves.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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

// Sets (or with nullopt unsets) an environment variable while it lives.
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

// A temporary HOME with the XDG variables pointing inside it, so no test
// touches the real home folder.
class FakeHome {
 public:
  FakeHome();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  ScopedEnv home_, config_, data_, cache_, state_, runtime_, kw_;
};

// Reads a whole file; throws when it cannot.
std::string read_file(const std::filesystem::path& p);
// Writes a whole file, creating parent folders.
void write_file(const std::filesystem::path& p, const std::string& content);

}  // namespace tessaly::testing
