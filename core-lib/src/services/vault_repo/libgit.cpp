#include "core-lib/src/services/vault_repo/libgit.h"

#include <chrono>
#include <mutex>

#include "core-lib/src/services/vault_repo/redact.h"
#include "core/src/clock.h"
#include "core/src/edition.h"

namespace tessaly::services::vault_repo {

void init_libgit2() {
  // Never shut down: handles may live until the process ends.
  static std::once_flag once;
  std::call_once(once, [] { git_libgit2_init(); });
}

std::string last_git_message(int rc) {
  const git_error* e = git_error_last();
  if (e != nullptr && e->message != nullptr && e->message[0] != '\0') {
    return redact_credentials(e->message);
  }
  return "libgit2 failed with code " + std::to_string(rc);
}

int check(int rc) {
  if (rc < 0) throw GitError(rc, last_git_message(rc));
  return rc;
}

std::string take_buf(git_buf& buf) {
  std::string out = buf.ptr != nullptr ? std::string(buf.ptr, buf.size) : std::string();
  git_buf_dispose(&buf);
  return out;
}

SignaturePtr engine_signature() {
  const std::string name = std::string(edition::current().id) + " daemon";
  const std::string email = std::string(edition::current().id) + "-daemon@localhost";
  const auto now = std::chrono::system_clock::to_time_t(clock().now());
  git_signature* sig = nullptr;
  check(git_signature_new(&sig, name.c_str(), email.c_str(), static_cast<git_time_t>(now), 0));
  return SignaturePtr(sig);
}

std::string oid_hex(const git_oid& id) {
  char text[GIT_OID_HEXSZ + 1];
  git_oid_tostr(text, sizeof text, &id);
  return text;
}

}  // namespace tessaly::services::vault_repo
