#include "core-lib/src/daemon/port_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "engine_home.h"
#include "test_support.h"

namespace tessaly::daemon {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

std::size_t entries_in(const fs::path& dir) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(PortFile, ReadsOnlyDigitsWithWhiteSpaceAroundAndOnePlus) {
  struct Row {
    std::string text;
    std::optional<std::uint16_t> port;
  };
  const Row rows[] = {
      {"21441", 21441},
      {"21441\n", 21441},
      {"21441\r\n", 21441},
      {"  21441  ", 21441},
      {"\t21441\u00A0", 21441},  // Unicode white space counts too
      {"+21441", 21441},
      {"0", 0},
      {"00080", 80},
      {"65535", 65535},
      {"-1", std::nullopt},
      {"21441a", std::nullopt},
      {"2 1441", std::nullopt},
      {"", std::nullopt},
      {"   \n", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"++21441", std::nullopt},
      {"+-1", std::nullopt},
      {"65536", std::nullopt},
      {"99999", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"\xff"
       "21441",
       std::nullopt},
      {"abc", std::nullopt},
  };
  TempDir dir;
  for (const Row& row : rows) {
    SCOPED_TRACE("content \"" + row.text + "\"");
    EXPECT_EQ(parse_daemon_port(row.text), row.port);
    write_file(dir / "daemon.port", row.text);
    EXPECT_EQ(read_daemon_port(dir / "daemon.port"), row.port);
  }
  EXPECT_EQ(read_daemon_port(dir / "missing.port"), std::nullopt);
}

TEST(PortFile, WritesTheDigitsAloneAndReadsThemBack) {
  TempDir dir;
  const fs::path file = dir / "daemon.port";
  write_daemon_port(file, 21441);
  EXPECT_EQ(read_file(file), "21441");
  write_daemon_port(file, 0);
  EXPECT_EQ(read_file(file), "0");
  write_daemon_port(file, 65535);
  EXPECT_EQ(read_daemon_port(file), 65535);
  EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left behind";
}

// A reader that opened the file before an engine rewrote it must still read
// a whole port: the file is replaced, never truncated in place (a reader
// racing an in-place write sees an empty or partial file).
TEST(PortFile, ARewriteNeverTruncatesTheFileAnOpenReaderHolds) {
  TempDir dir;
  const fs::path file = dir / "daemon.port";
  write_daemon_port(file, 30000);
  std::ifstream reader(file, std::ios::binary);
  ASSERT_TRUE(reader);
  write_daemon_port(file, 21441);
  std::string seen((std::istreambuf_iterator<char>(reader)), std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, "30000");
  EXPECT_EQ(read_daemon_port(file), 21441);
}

TEST(PortFile, RemovesOnlyItsOwnOrAnUnreadableFile) {
  TempDir dir;
  const fs::path file = dir / "daemon.port";
  write_file(file, "30000");
  {
    log::Capture capture;
    remove_daemon_port_if_ours(file, 21441);
    EXPECT_TRUE(fs::exists(file));
    auto lines = capture.find(spdlog::level::info, "Not removing daemon.port");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message,
              "Not removing daemon.port: it names port 30000 and we are 21441 — a newer daemon "
              "owns this vault");
  }
  remove_daemon_port_if_ours(file, 30000);
  EXPECT_FALSE(fs::exists(file));

  {
    log::Capture capture;
    remove_daemon_port_if_ours(file, 30000);  // no file: nothing happens
    EXPECT_TRUE(capture.lines().empty());
  }

  write_file(file, "letters");
  remove_daemon_port_if_ours(file, 21441);
  EXPECT_FALSE(fs::exists(file));
}

TEST(PortFile, LivesInTheVaultsCacheFolder) {
  testing::EngineHome home;
  models::config::AppConfig config;
  const fs::path port = daemon_port_path(home.env, config);
  const fs::path token = daemon_token_path(home.env, config);
  EXPECT_EQ(port.filename(), "daemon.port");
  EXPECT_EQ(token.filename(), "daemon.token");
  EXPECT_EQ(port.parent_path(), token.parent_path());
  EXPECT_TRUE(fs::is_directory(port.parent_path()));
}

TEST(TokenFile, EachStartWritesAFreshSecretOnlyTheOwnerMayRead) {
  TempDir dir;
  const fs::path file = dir / "daemon.token";
  EXPECT_EQ(read_daemon_token(file), std::nullopt);

  const std::string first = write_daemon_token(file);
  EXPECT_EQ(first.size(), 64u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(read_file(file), first);
  EXPECT_EQ(read_daemon_token(file), first);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  const std::string second = write_daemon_token(file);
  EXPECT_NE(second, first);
  EXPECT_EQ(read_daemon_token(file), second);
  EXPECT_EQ(entries_in(dir.path()), 1u);

  write_file(file, "  \n");
  EXPECT_EQ(read_daemon_token(file), std::nullopt);
  write_file(file, first + "\n");
  EXPECT_EQ(read_daemon_token(file), first);
}

}  // namespace
}  // namespace tessaly::daemon
