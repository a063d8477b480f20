#include "core/src/fs/atomic_write.h"

#include <algorithm>
#include <random>
#include <string>
#include <system_error>

#include "core/src/error.h"
#include "platform/src/file_io.h"
#include "platform/src/os_error.h"

namespace tessaly::fs {
namespace stdfs = std::filesystem;
namespace {

// The longest file name most Linux file systems take (NAME_MAX).
constexpr size_t kMaxNameBytes = 255;
constexpr int kNameAttempts = 16;

std::string random_suffix() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string out(8, '0');
  for (char& c : out) c = kAlphabet[pick(rng)];
  return out;
}

// "<name>.<suffix>.tmp", with the name cut short (at a UTF-8 character
// boundary) when the whole would be longer than a file name may be.
std::string temp_name(const std::string& name, const std::string& suffix) {
  const std::string tail = "." + suffix + ".tmp";
  size_t keep = std::min(name.size(), kMaxNameBytes - tail.size());
  while (keep > 0 && keep < name.size() &&
         (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
    --keep;
  }
  return name.substr(0, keep) + tail;
}

}  // namespace

void write_file_atomic(const stdfs::path& target, std::string_view bytes,
                       const AtomicWriteOptions& options) {
  const std::string context = "Failed to write " + platform::quoted(target);
  using Step = AtomicWriteError::Step;
  if (!target.has_filename()) {
    throw AtomicWriteError(Step::Prepare, context, Error("The path names a folder, not a file."));
  }
  const stdfs::path folder = target.has_parent_path() ? target.parent_path() : stdfs::path(".");

  std::error_code ec;
  stdfs::create_directories(folder, ec);
  if (ec) {
    throw AtomicWriteError(
        Step::Prepare, context,
        Error("Failed to create the folder " + platform::quoted(folder) + ": " + ec.message()));
  }

  std::optional<mode_t> mode;
  if (options.permissions) {
    mode = static_cast<mode_t>(*options.permissions) & 07777;
  } else if (auto existing = platform::file_mode(target)) {
    mode = *existing & 0777;
  }

  std::optional<platform::WriteFile> file;
  try {
    const std::string name = target.filename().string();
    for (int attempt = 0; attempt < kNameAttempts && !file; ++attempt) {
      // Owner-only until the content is complete when the final bits are set
      // below; otherwise the usual bits of a new file.
      file = platform::WriteFile::create_new(folder / temp_name(name, random_suffix()),
                                             mode ? 0600 : 0666);
    }
  } catch (const std::exception& e) {
    throw AtomicWriteError(Step::Write, context, e);
  }
  if (!file) {
    throw AtomicWriteError(
        Step::Write, context,
        Error("No free temporary file name in " + platform::quoted(folder) + "."));
  }

  const stdfs::path temp = file->path();
  Step step = Step::Write;
  try {
    file->write_all(bytes);
    if (mode) file->set_mode(*mode);
    file->sync();
    file->close();
    step = Step::Rename;
    platform::rename_replace(temp, target);
  } catch (const std::exception& e) {
    file.reset();
    platform::remove_quietly(temp);
    throw AtomicWriteError(step, context, e);
  }

  try {
    platform::sync_directory(folder);
  } catch (const std::exception& e) {
    throw AtomicWriteError(Step::FlushFolder, context, e);
  }
}

}  // namespace tessaly::fs
