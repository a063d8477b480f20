#include "core-lib/src/services/vault_service/agent_settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/src/error.h"
#include "core/src/log.h"
#include "tests/support/test_support.h"

namespace tessaly::services::vault_service {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

class AgentSettings : public ::testing::Test {
 protected:
  TempDir vault;
  TempDir home;
  AgentSettingsContext ctx() const {
    AgentSettingsContext c;
    c.edition = edition::find("tallowin");
    c.home = home.path();
    c.logs_dir = home.path() / ".local/share/Tallowin/Logs";
    return c;
  }
  fs::path settings_path() const { return vault.path() / ".claude/settings.json"; }
  json settings() const { return json::parse(read_file(settings_path())); }
};

TEST_F(AgentSettings, McpJsonLosesOnlyOurEntry) {
  struct Case {
    const char* name;
    std::string before;
    std::optional<std::string> after;  // none: the file is gone
  };
  const std::string foreign = "{ \"mcpServers\" : {\"other\": {\"command\": \"x\"}} }";
  const std::string bad = "{ \"mcpServers\": { \"tallowin\": {} ";
  const Case cases[] = {
      {"only ours", R"({"mcpServers":{"tallowin":{"command":"tallowind"}}})", std::nullopt},
      {"ours and another",
       R"({"mcpServers":{"other":{"command":"x"},"tallowin":{"command":"tallowind"}}})",
       "{\n  \"mcpServers\": {\n    \"other\": {\n      \"command\": \"x\"\n    }\n  }\n}\n"},
      {"not ours: not even reformatted", foreign, foreign},
      {"unparsable: left as it is", bad, bad},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir v;
    write_file(v.path() / ".mcp.json", c.before);
    remove_engine_mcp_entry(v.path(), *edition::find("tallowin"));
    if (c.after) {
      EXPECT_EQ(read_file(v.path() / ".mcp.json"), *c.after);
    } else {
      EXPECT_FALSE(fs::exists(v.path() / ".mcp.json"));
    }
  }
}

TEST_F(AgentSettings, UnparsableMcpJsonIsLogged) {
  log::Capture capture;
  write_file(vault.path() / ".mcp.json", "not json");
  remove_engine_mcp_entry(vault.path(), *edition::find("tallowin"));
  EXPECT_EQ(capture.find(spdlog::level::warn, "is not readable JSON; leaving it as it is").size(),
            1u);
}

TEST_F(AgentSettings, MergeKeepsOthersAndConvergesInOneRun) {
  write_file(settings_path(), R"j({
    "model": "opus",
    "hooks": {"PreToolUse": [{"matcher": "Bash"}]},
    "permissions": {
      "deny": ["Read(//secret/**)"],
      "allow": ["mcp__tallowin", "Bash(ls:*)", 7, "mcp__tallowin", "Read(~/Downloads/**)",
                "Bash(tallowind tool:*)"],
      "additionalDirectories": [")j" +
                                  (home.path() / "Downloads").string() + R"j("]
    },
    "enabledMcpjsonServers": ["tallowin", "other"]
  })j");
  merge_agent_settings(vault.path(), ctx());
  const std::string first = read_file(settings_path());
  const json s = json::parse(first);
  const json want_allow = {"Bash(ls:*)",
                           7,
                           "Bash(tallowind tool:*)",
                           "PowerShell(tallowind tool:*)",
                           "Bash(browser-automation:*)",
                           "Skill(browser-automation)",
                           "PowerShell(browser-automation:*)",
                           "Read(~/.browser-automation/downloads/**)"};
  EXPECT_EQ(s["permissions"]["allow"], want_allow);
  EXPECT_EQ(s["permissions"]["deny"], json({"Read(//secret/**)"}));
  EXPECT_EQ(s["permissions"]["additionalDirectories"],
            json({(home.path() / ".browser-automation/downloads").string(),
                  (home.path() / ".local/share/Tallowin/Logs").string()}));
  EXPECT_EQ(s["hooks"], json::parse(R"({"PreToolUse": [{"matcher": "Bash"}]})"));
  EXPECT_EQ(s["model"], "opus");
  EXPECT_EQ(s["enabledMcpjsonServers"], json({"other"}));
  EXPECT_EQ(first.back(), '\n');

  merge_agent_settings(vault.path(), ctx());
  EXPECT_EQ(read_file(settings_path()), first);
  for (const auto& e : fs::directory_iterator(vault.path() / ".claude")) {
    EXPECT_EQ(e.path().filename(), "settings.json") << "left behind: " << e.path();
  }
}

TEST_F(AgentSettings, EnabledServersLoseOursAndGoWhenEmpty) {
  struct Case {
    const char* before;
    std::optional<json> after;
  };
  const Case cases[] = {
      {R"(["tallowin", "other"])", json({"other"})},
      {R"(["tallowin"])", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {R"("tallowin")", json("tallowin")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    json s = json::parse(std::string(R"({"enabledMcpjsonServers":)") + c.before + "}");
    merge_agent_settings_value(s, ctx());
    if (c.after) {
      EXPECT_EQ(s["enabledMcpjsonServers"], *c.after);
    } else {
      EXPECT_FALSE(s.contains("enabledMcpjsonServers"));
    }
  }
}

TEST_F(AgentSettings, WithoutHomeNoFolderEntries) {
  auto c = ctx();
  c.home.reset();
  merge_agent_settings(vault.path(), c);
  EXPECT_FALSE(settings()["permissions"].contains("additionalDirectories"));
  EXPECT_EQ(settings()["permissions"]["allow"].dump().find("browser-automation/downloads"),
            std::string::npos);
}

// A settings file the person or Claude Code wrote that cannot be parsed, or
// is not an object, holds their permissions and hooks: it must survive as
// it is, with a warning, and the scaffold goes on.
TEST_F(AgentSettings, UnusableSettingsFileIsLeftUntouched) {
  const std::string cases[] = {"{\"permissions\": {\"allow\": [\"Bash(make:*)\"],", "[1, 2]",
                               R"({"permissions": ["x"]})"};
  for (const auto& text : cases) {
    SCOPED_TRACE(text);
    log::Capture capture;
    write_file(settings_path(), text);
    EXPECT_NO_THROW(merge_agent_settings(vault.path(), ctx()));
    EXPECT_EQ(read_file(settings_path()), text);
    EXPECT_EQ(capture.find(spdlog::level::warn, "leaving it as it is").size(), 1u);
  }
  // A folder in the file's place cannot be read either.
  fs::remove(settings_path());
  fs::create_directories(settings_path());
  EXPECT_NO_THROW(merge_agent_settings(vault.path(), ctx()));
  EXPECT_TRUE(fs::is_directory(settings_path()));
}

TEST_F(AgentSettings, LinkedSettingsStayLinked) {
  // Inside the vault: the file it leads to is merged, the link stays.
  write_file(vault.path() / "shared/settings.json", R"({"model": "opus"})");
  fs::create_directories(vault.path() / ".claude");
  fs::create_symlink(vault.path() / "shared/settings.json", settings_path());
  merge_agent_settings(vault.path(), ctx());
  EXPECT_TRUE(fs::is_symlink(settings_path()));
  EXPECT_EQ(json::parse(read_file(vault.path() / "shared/settings.json"))["model"], "opus");
  EXPECT_TRUE(settings()["permissions"]["allow"].size() > 0);

  // Outside the vault: not ours to change.
  TempDir outside;
  write_file(outside.path() / "settings.json", "{}");
  fs::remove(settings_path());
  fs::create_symlink(outside.path() / "settings.json", settings_path());
  merge_agent_settings(vault.path(), ctx());
  EXPECT_EQ(read_file(outside.path() / "settings.json"), "{}");
  EXPECT_TRUE(fs::is_symlink(settings_path()));
}

TEST_F(AgentSettings, FailuresNameTheStep) {
  write_file(vault.path() / ".claude", "a file where the folder belongs");
  try {
    merge_agent_settings(vault.path(), ctx());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Failed to create .claude/ directory");
  }
}

TEST(AgentSettingsNames, CommandNamesAndRules) {
  EXPECT_EQ(daemon_exe_stem(*edition::find("tallowin")), "tallowind");
  EXPECT_EQ(daemon_exe_stem(*edition::find("pennrow")), "pennrowd");
  EXPECT_EQ(agent_command_name("tallowin", "tallowind.exe", true), "tallowind");
  EXPECT_EQ(agent_command_name("tallowin", "tallowind", true), "tallowind");
  EXPECT_EQ(agent_command_name("tallowin", "tallowind.exe", false), "tallowin");
  EXPECT_EQ(engine_tool_rules("tallowind"),
            (std::array<std::string, 2>{"Bash(tallowind tool:*)", "PowerShell(tallowind tool:*)"}));
  EXPECT_EQ(agent_extra_directories("C:\\Users\\a", "\\", "L"),
            (std::vector<std::string>{"C:\\Users\\a\\.browser-automation\\downloads", "L"}));
}

}  // namespace
}  // namespace tessaly::services::vault_service
