#include "core/src/files/atomic_write.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "core/src/error.h"
#include "core/src/quote.h"
#include "core/src/text/utf8.h"
#include "platform/src/file_io.h"

namespace tessaly::files {
namespace stdfs = std::filesystem;
namespace {

// The longest file name most Linux file systems take (NAME_MAX).
constexpr size_t kMaxNameBytes = 255;
constexpr int kNameAttempts = 16;

constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kRandomChars = 8;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}

// Whether the random part mixes digits and letters, as every one the writer
// makes does (see is_atomic_write_temporary).
bool is_random_part(std::string_view part) {
  if (part.size() != kRandomChars) return false;
  bool digit = false;
  bool letter = false;
  for (char c : part) {
    if (!is_digit(c) && !is_lower(c)) return false;
    digit = digit || is_digit(c);
    letter = letter || is_lower(c);
  }
  return digit && letter;
}

std::string random_suffix() {
  static constexpr char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string out(kRandomChars, '0');
  do {
    for (char& c : out) c = kAlphabet[pick(rng)];
  } while (!is_random_part(out));
  return out;
}

// "<name>.<suffix>.tmp", with the name cut short (at a UTF-8 character
// boundary) when the whole would be longer than a file name may be.
std::string temp_name(const std::string& name, const std::string& suffix) {
  const std::string tail = "." + suffix + std::string(kTempSuffix);
  return std::string(text::utf8_truncate(name, kMaxNameBytes - tail.size())) + tail;
}

// Whether a failed rename was refused by someone holding the target, which
// may pass; anything else (a folder in the way, another file system, a
// read-only disk) will not.
bool is_refusal(const std::error_code& ec) {
  return ec == std::errc::device_or_resource_busy || ec == std::errc::permission_denied ||
         ec == std::errc::operation_not_permitted || ec == std::errc::text_file_busy;
}

// Renames `temp` over `target`, retrying a refusal as `retry` says. Throws the
// OS error of a rename that is not refused, or an error over the last
// refusal when every attempt was refused.
void rename_with_retry(const stdfs::path& temp, const stdfs::path& target,
                       const RenameRetry& retry) {
  const int attempts = std::max(1, retry.attempts);
  for (int attempt = 1;; ++attempt) {
    try {
      platform::rename_replace(temp, target);
      return;
    } catch (const std::system_error& e) {
      if (!is_refusal(e.code())) throw;
      if (attempt >= attempts) {
        if (attempts == 1) throw;
        throw Error(fmt::format("could not replace {} after {} attempts \u2014 on Windows this is "
                                "usually another process holding the file open (antivirus, a "
                                "search indexer, a sync agent); the original is unchanged",
                                quoted_form(target), attempts),
                    e);
      }
      const auto pause = retry.step * attempt;
      if (retry.pause) {
        retry.pause(pause);
      } else {
        std::this_thread::sleep_for(pause);
      }
    }
  }
}

// Whether `path` holds exactly `bytes`; false when it cannot be read.
bool holds(const stdfs::path& path, std::string_view bytes) {
  std::error_code ec;
  if (stdfs::file_size(path, ec) != bytes.size() || ec) return false;
  std::ifstream in(path, std::ios::binary);
  std::string current(bytes.size(), '\0');
  if (!in.read(current.data(), static_cast<std::streamsize>(current.size()))) return false;
  return in.peek() == std::ifstream::traits_type::eof() && current == bytes;
}

}  // namespace

bool is_atomic_write_temporary(std::string_view name) {
  if (name.size() < 1 + 1 + kRandomChars + kTempSuffix.size() || !name.ends_with(kTempSuffix)) {
    return false;
  }
  const std::string_view stem = name.substr(0, name.size() - kTempSuffix.size());
  return stem[stem.size() - kRandomChars - 1] == '.' &&
         is_random_part(stem.substr(stem.size() - kRandomChars));
}

void write_file_atomic(const stdfs::path& target, std::string_view bytes,
                       const AtomicWriteOptions& options) {
  const std::string context = "Failed to write " + quoted_form(target);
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
        Error("Failed to create the folder " + quoted_form(folder) + ": " + ec.message()));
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
    throw AtomicWriteError(Step::Write, context,
                           Error("No free temporary file name in " + quoted_form(folder) + "."));
  }

  const stdfs::path temp = file->path();
  Step step = Step::Write;
  try {
    file->write_all(bytes);
    if (mode) file->set_mode(*mode);
    file->sync();
    file->close();
    step = Step::Rename;
    rename_with_retry(temp, target, options.retry);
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

bool write_file_atomic_if_changed(const stdfs::path& target, std::string_view bytes,
                                  const AtomicWriteOptions& options) {
  if (holds(target, bytes)) return false;
  write_file_atomic(target, bytes, options);
  return true;
}

}  // namespace tessaly::files
