#include "platform/src/credentials.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <thread>
#include <vector>

#include "test_support.h"

namespace tessaly::platform {
namespace {
namespace fs = std::filesystem;
using testing::FakeHome;
using testing::read_file;
using testing::TempDir;

// Each test starts with no cached key and a key file of its own.
class Credentials : public ::testing::Test {
 protected:
  void SetUp() override { set_key_file_for_testing(key_file()); }
  void TearDown() override { set_key_file_for_testing(std::nullopt); }
  fs::path key_file() const { return dir_ / "credential.key"; }

  TempDir dir_;
};

TEST_F(Credentials, RoundTripsAndHidesTheValue) {
  const std::string secrets[] = {"ghp_abcdefSECRET123",
                                 "",
                                 "x",
                                 std::string(5000, 'k'),
                                 std::string("nul\0inside", 10),
                                 "Grüße 🙂",
                                 "protected:v1:",
                                 "protected:v1:looks-sealed"};
  for (const auto& secret : secrets) {
    std::string sealed = protect(secret);
    EXPECT_TRUE(is_protected(sealed));
    EXPECT_TRUE(sealed.starts_with("protected:v1:"));
    if (secret.size() > 2) {
      EXPECT_EQ(sealed.find(secret, kProtectedMarker.size()), std::string::npos);
    }
    EXPECT_EQ(unprotect(sealed), secret);
  }
  // A fresh nonce each time: the same value never seals to the same text.
  EXPECT_NE(protect("same"), protect("same"));
}

TEST_F(Credentials, KeyFileIsPrivateAndKeptAcrossRestarts) {
  std::string sealed = protect("token");
  struct stat st {};
  ASSERT_EQ(::stat(key_file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  std::string key_before = read_file(key_file());

  set_key_file_for_testing(key_file());  // forget the cache, as a new process would
  EXPECT_EQ(unprotect(sealed), "token");
  EXPECT_EQ(read_file(key_file()), key_before);
}

TEST_F(Credentials, ClearTextIsNotProtectedAndComesBackUnchanged) {
  for (std::string_view clear : {"plain-token", "", "protected:v0:abc", "Protected:v1:abc"}) {
    EXPECT_FALSE(is_protected(clear)) << clear;
    EXPECT_EQ(unprotect(clear), std::string(clear));
  }
}

TEST_F(Credentials, AnotherKeyCannotOpenIt) {
  std::string sealed = protect("token");
  TempDir other;
  set_key_file_for_testing(other / "credential.key");
  EXPECT_EQ(unprotect(sealed), std::nullopt);
  set_key_file_for_testing(key_file());
  EXPECT_EQ(unprotect(sealed), "token");
}

TEST_F(Credentials, DamagedTextGivesNothing) {
  std::string sealed = protect("a fairly long token value");
  std::string body = sealed.substr(kProtectedMarker.size());
  auto flip = [](std::string s, size_t i) {
    s[i] = s[i] == 'A' ? 'B' : 'A';
    return s;
  };
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"marker only", "protected:v1:"},
      {"not base64", "protected:v1:!!!!"},
      {"too short for nonce and tag", "protected:v1:" + std::string(36, 'A')},
      {"nonce changed", "protected:v1:" + flip(body, 2)},
      {"ciphertext changed", "protected:v1:" + flip(body, body.size() / 2)},
      {"tag changed", "protected:v1:" + flip(body, body.size() - 6)},
      {"cut short", "protected:v1:" + body.substr(0, body.size() - 4)},
      {"junk after", sealed + "AAAA"},
      {"space inside", "protected:v1:" + body.substr(0, 8) + " " + body.substr(9)},
  };
  for (const auto& [name, text] : cases) EXPECT_EQ(unprotect(text), std::nullopt) << name;
}

TEST_F(Credentials, DamagedKeyFileIsReportedNotReplaced) {
  testing::write_file(key_file(), "short");
  EXPECT_THROW(protect("token"), std::runtime_error);
  EXPECT_EQ(read_file(key_file()), "short");
}

TEST_F(Credentials, ThreadsFirstUseShareOneKey) {
  std::vector<std::string> sealed(16);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < sealed.size(); ++i) {
    threads.emplace_back([&, i] { sealed[i] = protect("secret-" + std::to_string(i)); });
  }
  for (auto& t : threads) t.join();
  set_key_file_for_testing(key_file());
  for (size_t i = 0; i < sealed.size(); ++i)
    EXPECT_EQ(unprotect(sealed[i]), "secret-" + std::to_string(i));
}

// Separate processes making the key at once must all end with the one that
// landed in the file, and none may read a half-written key.
TEST_F(Credentials, ProcessesRacingOnFirstUseShareOneKey) {
  constexpr int kChildren = 6;
  std::vector<std::pair<pid_t, int>> children;
  for (int i = 0; i < kChildren; ++i) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      std::string sealed;
      try {
        sealed = protect("child-" + std::to_string(i));
      } catch (...) {
        ::_exit(2);
      }
      ::_exit(::write(fds[1], sealed.data(), sealed.size()) == static_cast<ssize_t>(sealed.size())
                  ? 0
                  : 3);
    }
    ::close(fds[1]);
    children.emplace_back(pid, fds[0]);
  }
  std::vector<std::string> sealed;
  for (auto [pid, fd] : children) {
    std::string out;
    char buf[512];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    sealed.push_back(out);
  }
  for (int i = 0; i < kChildren; ++i) EXPECT_EQ(unprotect(sealed[i]), "child-" + std::to_string(i));
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename(), "credential.key") << "left behind: " << entry.path();
  }
}

// The default key file is found from the process environment itself.
TEST(CredentialsDefaultKey, LivesUnderLocalAppData) {
  FakeHome home;
  testing::ScopedEnv data("XDG_DATA_HOME", (home / ".local/share").string());
  set_key_file_for_testing(std::nullopt);
  std::string sealed = protect("token");
  auto key = home.path() / ".local/share/tessaly/credential.key";
  EXPECT_TRUE(fs::exists(key));
  EXPECT_EQ(unprotect(sealed), "token");
  set_key_file_for_testing(std::nullopt);
}

}  // namespace
}  // namespace tessaly::platform
