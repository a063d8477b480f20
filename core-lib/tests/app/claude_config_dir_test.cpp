#include "core-lib/src/app/claude_config_dir.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tessaly::app {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

TEST(ClaudeConfigDir, IsTheClaudeFolderOfTheVaultsConfigurationFolder) {
  TempDir tmp;
  fs::create_directories(tmp / "with/claude");
  fs::create_directories(tmp / "without");
  fs::create_directories(tmp / "file");
  testing::write_file(tmp / "file/claude", "not a folder");
  fs::create_directories(tmp / "linked");
  fs::create_directory_symlink(tmp / "with/claude", tmp / "linked/claude");
  fs::create_directories(tmp / "dangling");
  fs::create_directory_symlink(tmp / "nowhere", tmp / "dangling/claude");
  const std::string base = tmp.path().string();

  struct Row {
    std::optional<std::string> claude_config_dir;  // CLAUDE_CONFIG_DIR
    std::optional<std::string> kw_config_dir;      // KW_CONFIG_DIR
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {std::nullopt, base + "/with", base + "/with/claude"},
      {std::nullopt, base + "/with/", base + "/with/claude"},  // one separator, not two
      {std::nullopt, base + "/linked", base + "/linked/claude"},
      {std::nullopt, base + "/without", std::nullopt},
      {std::nullopt, base + "/file", std::nullopt},
      {std::nullopt, base + "/dangling", std::nullopt},
      {std::nullopt, base + "/missing", std::nullopt},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::nullopt, "", std::nullopt},
      {"", base + "/with", std::nullopt},  // present, even empty: the person's choice stands
      {"/mine", base + "/with", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("CLAUDE_CONFIG_DIR=" + row.claude_config_dir.value_or("(unset)") +
                 " KW_CONFIG_DIR=" + row.kw_config_dir.value_or("(unset)"));
    platform::EnvironmentVariables vars;
    if (row.claude_config_dir) vars.set("CLAUDE_CONFIG_DIR", *row.claude_config_dir);
    if (row.kw_config_dir) vars.set("KW_CONFIG_DIR", *row.kw_config_dir);
    auto got = claude_config_dir_to_set(vars);
    ASSERT_EQ(got.has_value(), row.expected.has_value());
    if (got) EXPECT_EQ(got->string(), *row.expected);
  }
}

TEST(ClaudeConfigDir, ARelativeFolderGivesARelativePath) {
  TempDir tmp;
  fs::create_directories(tmp / "vault/.tallowin/claude");
  const fs::path previous = fs::current_path();
  fs::current_path(tmp.path());
  auto got = claude_config_dir_in("vault/.tallowin");
  fs::current_path(previous);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->string(), "vault/.tallowin/claude");
}

}  // namespace
}  // namespace tessaly::app
