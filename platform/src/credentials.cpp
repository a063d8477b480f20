#include "platform/src/credentials.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "platform/src/environment.h"
#include "platform/src/file_io.h"
#include "platform/src/folders.h"
#include "platform/src/os_error.h"
#include "platform/src/unique_fd.h"

namespace tessaly::platform {
namespace fs = std::filesystem;
namespace {

constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

using Key = std::array<unsigned char, kKeySize>;

struct KeyCache {
  std::mutex mu;
  std::optional<fs::path> override_path;  // guarded by mu
  std::map<fs::path, Key> keys;           // guarded by mu
};

KeyCache& cache() {
  static KeyCache c;
  return c;
}

void random_bytes(unsigned char* out, size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) {
    throw std::runtime_error("The system could not provide random bytes.");
  }
}

fs::path default_key_file() {
  // Credentials are read wherever a configuration is, long before anyone
  // could hand this layer a context, so the default key file is found from
  // the process environment on first use.
  auto data = local_app_data_dir(read_process_environment());
  if (!data) {
    throw std::runtime_error(
        "There is no folder for the credential key: neither XDG_DATA_HOME nor a home folder is "
        "known.");
  }
  return *data / "tessaly" / "credential.key";
}

// Reads the whole key file; nullopt when it does not exist.
std::optional<Key> read_key_file(const fs::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) return std::nullopt;
    throw_errno("Failed to open the credential key file " + quoted(path));
  }
  // One byte more than a key, to notice a file that is too long.
  std::array<unsigned char, kKeySize + 1> buffer{};
  size_t got = 0;
  while (got < buffer.size()) {
    ssize_t n = ::read(fd.get(), buffer.data() + got, buffer.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw_errno("Failed to read the credential key file " + quoted(path));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  Key key{};
  std::copy_n(buffer.begin(), kKeySize, key.begin());
  OPENSSL_cleanse(buffer.data(), buffer.size());
  if (got != kKeySize) {
    OPENSSL_cleanse(key.data(), key.size());
    throw std::runtime_error("The credential key file " + quoted(path) +
                             " is damaged: it does not hold " + std::to_string(kKeySize) +
                             " bytes.");
  }
  return key;
}

// Writes a fresh key under a private temporary name and then links it into
// place. link() fails when the key file exists, so of several processes
// racing here exactly one key wins and nobody ever reads a half-written one.
void publish_new_key(const fs::path& path) {
  fs::create_directories(path.parent_path());
  Key key{};
  random_bytes(key.data(), key.size());
  std::array<unsigned char, 8> tag{};
  random_bytes(tag.data(), tag.size());
  std::string suffix;
  for (unsigned char b : tag) suffix += "0123456789abcdef"[b & 15];
  fs::path temp = path;
  temp += "." + suffix + ".new";

  try {
    auto file = WriteFile::create_new(temp, 0600);
    if (!file) throw std::runtime_error("The name " + quoted(temp) + " is taken.");
    file->write_all(std::string_view(reinterpret_cast<const char*>(key.data()), key.size()));
    file->sync();
    file->close();
  } catch (...) {
    OPENSSL_cleanse(key.data(), key.size());
    remove_quietly(temp);
    throw;
  }
  OPENSSL_cleanse(key.data(), key.size());

  int rc = ::link(temp.c_str(), path.c_str());
  int error = errno;
  ::unlink(temp.c_str());
  if (rc != 0 && error != EEXIST) {
    throw_os_error(error, "Failed to put the credential key file " + quoted(path) + " in place");
  }
}

// The key of the current key file, made on first use.
Key current_key() {
  auto& c = cache();
  // The lock is held across the file work so that threads of this process
  // asking at once wait for one load instead of racing to make keys.
  std::lock_guard lock(c.mu);
  fs::path path = c.override_path ? *c.override_path : default_key_file();
  if (auto it = c.keys.find(path); it != c.keys.end()) return it->second;
  auto key = read_key_file(path);
  if (!key) {
    publish_new_key(path);
    key = read_key_file(path);
    if (!key) throw std::runtime_error("The credential key file " + quoted(path) + " vanished.");
  }
  c.keys.emplace(path, *key);
  return *key;
}

struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

CipherCtx new_ctx() {
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx) throw std::runtime_error("Out of memory for the credential cipher.");
  return ctx;
}

// The marker is bound into the tag, so a sealed value cannot be passed off
// under another format version.
const unsigned char* marker_bytes() {
  return reinterpret_cast<const unsigned char*>(kProtectedMarker.data());
}

std::string base64_encode(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(bytes.data()),
                          static_cast<int>(bytes.size()));
  out.resize(static_cast<size_t>(n));
  return out;
}

// Strict standard base64 with padding; nullopt for anything else.
std::optional<std::string> base64_decode(std::string_view text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  for (char ch : text) {
    bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
              ch == '+' || ch == '/' || ch == '=';
    if (!ok) return std::nullopt;
  }
  size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
  if (text.substr(0, text.size() - padding).find('=') != std::string_view::npos)
    return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                          reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  out.resize(static_cast<size_t>(n) - padding);  // DecodeBlock counts the padding as zero bytes
  return out;
}

}  // namespace

bool is_protected(std::string_view text) {
  return text.starts_with(kProtectedMarker);
}

std::string protect(std::string_view clear) {
  Key key = current_key();
  std::string sealed(kNonceSize + clear.size() + kTagSize, '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  auto* body = nonce + kNonceSize;
  random_bytes(nonce, kNonceSize);

  auto ctx = new_ctx();
  int len = 0;
  bool ok =
      EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, marker_bytes(),
                        static_cast<int>(kProtectedMarker.size())) == 1 &&
      EVP_EncryptUpdate(ctx.get(), body, &len, reinterpret_cast<const unsigned char*>(clear.data()),
                        static_cast<int>(clear.size())) == 1 &&
      EVP_EncryptFinal_ex(ctx.get(), body + len, &len) == 1 &&
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, body + clear.size()) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) throw std::runtime_error("Failed to protect a credential.");
  return std::string(kProtectedMarker) + base64_encode(sealed);
}

std::optional<std::string> unprotect(std::string_view text) {
  if (!is_protected(text)) return std::string(text);
  auto sealed = base64_decode(text.substr(kProtectedMarker.size()));
  if (!sealed || sealed->size() < kNonceSize + kTagSize) return std::nullopt;

  Key key = current_key();
  auto* nonce = reinterpret_cast<unsigned char*>(sealed->data());
  auto* body = nonce + kNonceSize;
  size_t body_size = sealed->size() - kNonceSize - kTagSize;
  std::string clear(body_size, '\0');
  auto* out = reinterpret_cast<unsigned char*>(clear.data());

  auto ctx = new_ctx();
  int len = 0;
  bool ok = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
            EVP_DecryptUpdate(ctx.get(), nullptr, &len, marker_bytes(),
                              static_cast<int>(kProtectedMarker.size())) == 1 &&
            EVP_DecryptUpdate(ctx.get(), out, &len, body, static_cast<int>(body_size)) == 1 &&
            EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, body + body_size) == 1 &&
            EVP_DecryptFinal_ex(ctx.get(), out + len, &len) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    OPENSSL_cleanse(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

void set_key_file_for_testing(std::optional<fs::path> path) {
  auto& c = cache();
  std::lock_guard lock(c.mu);
  c.override_path = std::move(path);
  for (auto& [p, key] : c.keys) OPENSSL_cleanse(key.data(), key.size());
  c.keys.clear();
}

}  // namespace tessaly::platform
