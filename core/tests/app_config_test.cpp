// The configuration record and its JSON forms.
#include "core/src/models/config/app_config.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "core/src/clock.h"
#include "core/src/serial/serial.h"
#include "platform/src/credentials.h"
#include "test_support.h"

namespace tessaly::models::config {
namespace {

using serial::SerialError;

// The five keys a config.json must carry.
constexpr const char* kRequired =
    R"("onboarding_complete": false, "onboarding_step": 0, "selected_assets": [], )"
    R"("photos_permission_granted": false, "full_disk_access_granted": false)";

std::string with_required(const std::string& more) {
  return "{" + std::string(kRequired) + (more.empty() ? "" : ", " + more) + "}";
}

std::string parse_error(const std::string& text) {
  try {
    parse_app_config(text);
  } catch (const SerialError& e) {
    return e.what();
  }
  return "";
}

TEST(AppConfigText, EveryRuleGivesItsExactError) {
  struct Row {
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {"{}", "missing field `onboarding_complete` at line 1 column 2"},
      {R"({"onboarding_complete": true})", "missing field `onboarding_step` at line 1 column 29"},
      {R"({"onboarding_complete": true, "photos_permission_granted": true, "full_disk_access_granted": true})",
       "missing field `onboarding_step` at line 1 column 98"},
      {with_required(R"("claude_ollama_model": "a", "ollama_model": "b")"),
       "duplicate field `claude_ollama_model` at line 1 column 190"},
      {with_required(R"("vault_sync_push": false, "vault_sync_push": false)"),
       "duplicate field `vault_sync_push` at line 1 column 191"},
      {with_required(R"("active_tab": null)"),
       "invalid type: null, expected a string at line 1 column 165"},
      {with_required(R"("vault_sync_commit": 1)"),
       "invalid type: integer `1`, expected a boolean at line 1 column 169"},
      {with_required(R"("selected_assets": "photos")"),
       "duplicate field `selected_assets` at line 1 column 165"},
      {R"({"onboarding_complete": false, "onboarding_step": 0, "selected_assets": "photos"})",
       "invalid type: string \"photos\", expected a sequence at line 1 column 80"},
      {with_required(R"("claude_schedule_hour": -1)"),
       "invalid value: integer `-1`, expected u32 at line 1 column 173"},
      {with_required(R"("claude_schedule_hour": 7.5)"),
       "invalid type: floating point `7.5`, expected u32 at line 1 column 174"},
      {with_required(R"("claude_schedule_hour": "23")"),
       "invalid type: string \"23\", expected u32 at line 1 column 175"},
      {with_required(R"("claude_backend": "Anthropic")"),
       "unknown variant `Anthropic`, expected one of `anthropic`, `ollama_local`, "
       "`ollama_cloud`, `swiftlm_local` at line 1 column 176"},
      {with_required(R"("claude_backend": {"ollama_local": null, "x": null})"),
       "invalid value: map, expected map with a single key at line 1 column 192"},
      {with_required(R"("brevant_asks": null)"),
       "invalid type: null, expected struct BrevantAsks at line 1 column 167"},
      {with_required(R"("processing_policy": null)"),
       "invalid type: null, expected struct ProcessingPolicy at line 1 column 172"},
      {with_required(R"("features": {"capture_photos": null})"),
       "invalid type: null, expected a boolean at line 1 column 182"},
      {with_required(R"("life_domains": [{"name": "a", "description": "b"}])"),
       "missing field `check_in` at line 1 column 197"},
      {with_required(R"("breadcrumb_sources": [{"id": "b", "enabled": "true"}])"),
       "invalid type: string \"true\", expected a boolean at line 1 column 199"},
      {with_required(
           R"("breadcrumb_sources": [{"id": "b", "enabled": true, "label": "l", "source_type": {"type": "GitRepo"}}])"),
       "missing field `path` at line 1 column 247"},
      {with_required(
           R"("breadcrumb_sources": [{"id": "b", "enabled": true, "label": "l", "source_type": {"type": "telegram"}}])"),
       "unknown variant `telegram`, expected one of `GitRepo`, `GitLogFile`, `BrowserHistory`, "
       "`IMessage`, `AppleHealthExport`, `SlackApi`, `Telegram`, `WhatsApp`, `ChatExportFile`, "
       "`Transactions` at line 1 column 228"},
      {with_required(R"("identities": [{"id": "a", "display_name": "A"}])"),
       "missing field `created_at` at line 1 column 194"},
      {with_required(
           R"("cloud_sources": [{"id": "c", "identity_id": "a", "provider": "p", "label": "l", "created_at": "t", "known_tokens": null}])"),
       "invalid type: null, expected a sequence at line 1 column 267"},
      {"[]", "invalid length 0, expected struct AppConfig with 62 elements at line 1 column 2"},
      {"[false, 0, \"\", null, null, null, \"\"]",
       "invalid length 7, expected struct AppConfig with 62 elements at line 1 column 36"},
      {"\"config\"",
       "invalid type: string \"config\", expected struct AppConfig at line 1 column 8"},
      {"null", "invalid type: null, expected struct AppConfig at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"\xEF\xBB\xBF" + with_required(""), "expected value at line 1 column 1"},
      {with_required("") + ",", "trailing characters at line 1 column 147"},
      {"{" + std::string(kRequired) + ",}", "trailing comma at line 1 column 147"},
      {"{\"onboarding_complete\" false}", "expected `:` at line 1 column 24"},
      {"{onboarding_complete: false}", "key must be a string at line 1 column 2"},
      {with_required(R"("x": [1, 2)"), "expected `,` or `]` at line 1 column 158"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_error(row.text), row.error);
  }
}

TEST(AppConfigText, AbsentKeysTakeTheRecordDefault) {
  AppConfig c = parse_app_config(with_required(""));
  EXPECT_EQ(c.claude_schedule_hour, 23u);
  EXPECT_TRUE(c.vault_sync_commit);
  EXPECT_TRUE(c.life_films);
  EXPECT_EQ(c.whisper_model, "large-v3-turbo");
  EXPECT_EQ(c.active_tab, "timeline");
  EXPECT_EQ(c.time_log_editor, "obsidian");
  EXPECT_EQ(c.processing_policy.vlm_captioning, PowerPolicy::HighPowerOnly);
  EXPECT_EQ(c.processing_policy.llm_dreamer, PowerPolicy::Manual);
  EXPECT_EQ(c.life_domains.size(), 9u);
  EXPECT_FALSE(c.features);
  EXPECT_FALSE(c.media_folders);
  EXPECT_FALSE(c.install_id.empty());
  // Two reads without install_id give two ids.
  EXPECT_NE(parse_app_config(with_required("")).install_id, c.install_id);
}

TEST(AppConfigText, LenientKeysAndForms) {
  AppConfig c = parse_app_config(with_required(
      R"("ollama_model": "m", "swiftlm_llm_model": "s", "Active_Tab": 5, "zz": {"a": [1]}, "zz": 2,)"
      R"( "claude_backend": {"ollama_local": null}, "claude_schedule_hour": 99, "onboarding_step_": 1,)"
      R"( "media_folders": [], "processing_policy": {"triage": "ac_only"}, "brevant_asks": {},)"
      R"( "features": {"claude_code": true}, "locale": null, "vault_name": null)"));
  EXPECT_EQ(c.claude_ollama_model, "m");
  EXPECT_EQ(c.claude_swiftlm_model, "s");
  EXPECT_EQ(c.active_tab, "timeline");
  EXPECT_EQ(c.claude_backend, ClaudeBackend::OllamaLocal);
  EXPECT_EQ(c.claude_schedule_hour, 99u);
  ASSERT_TRUE(c.media_folders);
  EXPECT_TRUE(c.media_folders->empty());
  EXPECT_EQ(c.processing_policy.triage, PowerPolicy::AcOnly);
  EXPECT_EQ(c.processing_policy.vlm_captioning, PowerPolicy::HighPowerOnly);
  ASSERT_TRUE(c.features);
  EXPECT_TRUE(c.features->claude_code);
  EXPECT_FALSE(c.features->transcribe_audio);

  std::string text = serialize_app_config(c);
  EXPECT_NE(text.find("\"claude_ollama_model\": \"m\""), std::string::npos);
  EXPECT_EQ(text.find("ollama_model\": \"m\",\n  \"ollama"), std::string::npos);
  EXPECT_EQ(text.find("\"swiftlm_llm_model\""), std::string::npos);
  EXPECT_NE(text.find("\"media_folders\": []"), std::string::npos);
  EXPECT_NE(text.find("\"claude_backend\": \"ollama_local\""), std::string::npos);

  // The positional form: the first ten members, the rest defaulted.
  AppConfig p =
      parse_app_config(R"([true, -3, "/v", null, null, null, "", ["photos"], true, false])");
  EXPECT_TRUE(p.onboarding_complete);
  EXPECT_EQ(p.onboarding_step, -3);
  EXPECT_EQ(p.tessaly_path, "/v");
  EXPECT_EQ(p.whisper_model, "large-v3-turbo");
}

// A fresh record as written, key for key (58 keys: four are left out).
constexpr const char* kFreshRecord = R"({
  "onboarding_complete": false,
  "onboarding_step": 0,
  "tessaly_path": "",
  "notes_path_override": null,
  "registry_path_override": null,
  "media_path_override": null,
  "vault_path": "",
  "selected_assets": [],
  "photos_permission_granted": false,
  "full_disk_access_granted": false,
  "active_tab": "timeline",
  "journal_path": "",
  "whisper_model": "large-v3-turbo",
  "whisper_language": "auto",
  "whisper_translate": false,
  "whisper_initial_prompt": "",
  "vlm_model": "openbmb/minicpm-v4.5",
  "vlm_model_pull_consent": false,
  "media_folders": null,
  "claude_schedule_hour": 23,
  "last_claude_run_date": null,
  "audio_input_device": "",
  "identities": [],
  "active_identity_id": null,
  "cloud_sources": [],
  "device_sources": [],
  "known_accounts": [],
  "current_account_token": null,
  "current_account_id": null,
  "life_assets_migrated": false,
  "completed_migrations": [],
  "show_hidden_photos": false,
  "life_domains": [
    {
      "name": "Health",
      "description": "Exercise, sleep, nutrition, medical appointments",
      "check_in": "weekly",
      "icon": "💪"
    },
    {
      "name": "Social",
      "description": "Friends, community, social activities",
      "check_in": "weekly",
      "icon": "👥"
    },
    {
      "name": "Family",
      "description": "Immediate and extended family relationships",
      "check_in": "weekly",
      "icon": "👨‍👩‍👧"
    },
    {
      "name": "Career",
      "description": "Work projects, professional development, networking",
      "check_in": "weekly",
      "icon": "💼"
    },
    {
      "name": "Hobbies",
      "description": "Personal interests, creative pursuits, learning",
      "check_in": "monthly",
      "icon": "🎨"
    },
    {
      "name": "Home",
      "description": "Maintenance, improvements, organization",
      "check_in": "monthly",
      "icon": "🏠"
    },
    {
      "name": "Finances",
      "description": "Budgeting, planning, tracking expenses",
      "check_in": "monthly",
      "icon": "💰"
    },
    {
      "name": "Business",
      "description": "Side projects, freelance work, client relationships",
      "check_in": "as_needed",
      "icon": "📊"
    },
    {
      "name": "Living Life",
      "description": "Collecting memories, reflecting on the past, life moments",
      "check_in": "default",
      "icon": "✨"
    }
  ],
  "time_rollups_enabled": false,
  "time_log_editor": "obsidian",
  "auto_delete_recording_after_transcription": false,
  "vault_sync_commit": true,
  "vault_sync_push": false,
  "gpu_only_transcription": false,
  "cpu_only_transcription": false,
  "use_apple_speech_beta": false,
  "breadcrumb_sources": [],
  "features": null,
  "triage_enabled": false,
  "triage_model": "qwen3:4b",
  "triage_auto_reminders": false,
  "gpu_budget_gb": 0,
  "install_id": "18c2f0a1b2c3d4e5-7ffd1234",
  "claude_backend": "anthropic",
  "agent_harness": "claude",
  "agent_harness_chosen": false,
  "claude_ollama_model": "gpt-oss:120b-cloud",
  "vlm_backend": "ollama",
  "claude_swiftlm_model": "",
  "processing_policy": {
    "vlm_captioning": "high_power_only",
    "voice_transcription": "always",
    "triage": "always",
    "llm_dreamer": "manual"
  },
  "dreamer_permission_mode": null,
  "brevant_asks": {
    "silenced": false,
    "silenced_at": null,
    "silenced_reason": null
  },
  "life_films": true
})";

TEST(AppConfigText, FreshRecordIsWrittenByteForByte) {
  AppConfig c = default_app_config();
  c.install_id = "18c2f0a1b2c3d4e5-7ffd1234";
  EXPECT_EQ(serialize_app_config(c), kFreshRecord);
  EXPECT_EQ(c.life_domains[2].icon.size(), 18u);
  auto keys = nlohmann::json::parse(serialize_app_config(c)).size();
  EXPECT_EQ(keys, 58u);
}

AppConfig full_record() {
  AppConfig c = default_app_config();
  c.onboarding_complete = true;
  c.onboarding_step = -7;
  c.tessaly_path = "/home/a/Tallowin";
  c.notes_path_override = "";
  c.selected_assets = {"photos", "voicememos"};
  c.media_folders = std::vector<std::string>{"/m/a", "/m/b"};
  c.claude_schedule_hour = 4294967295u;
  c.identities.push_back({"home", "Home \"quoted\"", "2026-01-01T00:00:00+00:00", true, "/demo"});
  c.active_identity_id = "home";
  c.cloud_sources.push_back({"icloud-1",
                             "home",
                             "icloud",
                             "iCloud",
                             "tok-1",
                             {"old-1", "old-2"},
                             {"photos"},
                             "t0",
                             "t1"});
  c.device_sources.push_back(
      {"disk-1", "home", "disk", "Disk", {{"main", "/mnt", std::nullopt}}, "t0", std::nullopt});
  c.known_accounts.push_back({"a", "n", "", "account-secret", "src", "f", "l"});
  c.current_account_token = "current-secret";
  BreadcrumbSource b;
  b.id = "slack";
  b.enabled = true;
  b.label = "Slack";
  b.source_type = SlackApi{"slack-secret", {"general"}};
  c.breadcrumb_sources.push_back(b);
  b.id = "git";
  b.source_type = GitRepo{"/r", "me@example.org"};
  c.breadcrumb_sources.push_back(b);
  c.features = AppFeatures{};
  c.features->claude_code = true;
  c.claude_backend = ClaudeBackend::SwiftlmLocal;
  c.agent_harness = AgentHarnessKind::Codex;
  c.use_local_claude = true;
  c.vlm_backend = VlmBackend::Swiftlm;
  c.processing_policy.triage = PowerPolicy::AcOnly;
  c.dreamer_permission_mode = "plan";
  c.brevant_asks = {true, "2026-02-03T04:05:06.500+00:00", "agent"};
  c.locale = "fi";
  c.life_films = false;
  c.vault_name = "Mine";
  c.someone_elses = true;
  c.life_domains.pop_back();
  return c;
}

class ConfigWithKey : public ::testing::Test {
 protected:
  void SetUp() override { platform::set_key_file_for_testing(dir_.path() / "key"); }
  void TearDown() override { platform::set_key_file_for_testing(std::nullopt); }
  testing::TempDir dir_;
};

TEST_F(ConfigWithKey, FullRecordRoundTripsThroughTextAndValue) {
  AppConfig c = full_record();
  std::string text = serialize_app_config(c);
  AppConfig back = parse_app_config(text);
  // Protected values differ from write to write (a fresh nonce each time).
  auto masked = [](const std::string& t) {
    return std::regex_replace(t, std::regex("protected:v1:[^\"]*"), "P");
  };
  EXPECT_EQ(masked(serialize_app_config(back)), masked(text));
  EXPECT_EQ(back.current_account_token, "current-secret");
  EXPECT_EQ(back.known_accounts[0].token, "account-secret");
  EXPECT_EQ(back.cloud_sources[0].known_tokens, (std::vector<std::string>{"old-1", "old-2"}));
  EXPECT_EQ(std::get<SlackApi>(back.breadcrumb_sources[0].source_type).token, "slack-secret");
  EXPECT_EQ(std::get<GitRepo>(back.breadcrumb_sources[1].source_type).author_email,
            "me@example.org");
  EXPECT_EQ(back.claude_schedule_hour, 4294967295u);
  EXPECT_EQ(back.locale, "fi");
  EXPECT_TRUE(back.someone_elses);

  nlohmann::json v = config_to_value(c);
  EXPECT_EQ(v.size(), 62u);
  AppConfig from_value = config_from_value(nlohmann::json(v));
  EXPECT_EQ(masked(serialize_app_config(from_value)), masked(text));
  EXPECT_EQ(from_value.install_id, c.install_id);

  // The four members left out when empty come back as they were.
  AppConfig fresh = default_app_config();
  nlohmann::json fv = config_to_value(fresh);
  EXPECT_EQ(fv.size(), 58u);
  EXPECT_FALSE(fv.contains("locale"));
  EXPECT_EQ(serialize_app_config(config_from_value(std::move(fv))), serialize_app_config(fresh));
}

TEST_F(ConfigWithKey, CredentialsAreNeverInTheClear) {
  AppConfig c = full_record();
  std::string text = serialize_app_config(c);
  std::string value_text = config_to_value(c).dump();
  for (const char* secret :
       {"tok-1", "old-1", "account-secret", "current-secret", "slack-secret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_EQ(value_text.find(secret), std::string::npos) << secret;
  }
  // A file from an older build holds them in the clear: read, then protected on write.
  AppConfig old = parse_app_config(with_required(R"("current_account_token": "plain-token")"));
  EXPECT_EQ(old.current_account_token, "plain-token");
  EXPECT_EQ(serialize_app_config(old).find("plain-token"), std::string::npos);
  // Empty texts stay empty.
  AppConfig empty = default_app_config();
  empty.current_account_token = "";
  EXPECT_NE(serialize_app_config(empty).find("\"current_account_token\": \"\""), std::string::npos);
}

TEST_F(ConfigWithKey, UnreadableProtectedCredentialReadsAsAbsent) {
  std::string text = serialize_app_config(full_record());
  testing::TempDir other;
  platform::set_key_file_for_testing(other.path() / "another-key");
  AppConfig c = parse_app_config(text);  // does not throw
  EXPECT_FALSE(c.current_account_token);
  EXPECT_EQ(c.known_accounts[0].token, "");
  EXPECT_TRUE(c.cloud_sources[0].known_tokens.empty());
  EXPECT_EQ(c.tessaly_path, "/home/a/Tallowin");
}

TEST(AppConfigValue, DecodingFollowsKeyOrder) {
  auto error = [](nlohmann::json v) {
    try {
      config_from_value(std::move(v));
    } catch (const SerialError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  nlohmann::json required = nlohmann::json::parse(with_required(""));
  EXPECT_EQ(error(nlohmann::json::object()), "missing field `onboarding_complete`");
  auto both = required;
  both["claude_ollama_model"] = "a";
  both["ollama_model"] = "b";
  EXPECT_EQ(error(both), "duplicate field `claude_ollama_model`");
  auto two_wrong = required;
  two_wrong["claude_schedule_hour"] = "x";
  two_wrong["active_tab"] = 5;
  EXPECT_EQ(error(two_wrong), "invalid type: integer `5`, expected a string");
  auto hour = required;
  hour["claude_schedule_hour"] = 23.0;
  EXPECT_EQ(error(hour), "invalid type: floating point `23.0`, expected u32");
  hour["claude_schedule_hour"] = 4294967296ULL;
  EXPECT_EQ(error(hour), "invalid value: integer `4294967296`, expected u32");
  hour["claude_schedule_hour"] = 4294967295ULL;
  EXPECT_EQ(error(hour), "");
  auto backend = required;
  backend["claude_backend"] = nullptr;
  EXPECT_EQ(error(backend), "invalid type: null, expected string or map");
  EXPECT_EQ(error(nlohmann::json::array()),
            "invalid length 0, expected struct AppConfig with 62 elements");
  nlohmann::json long_array = config_to_value(default_app_config());
  nlohmann::json arr = nlohmann::json::array();
  for (int i = 0; i < 63; ++i) arr.push_back(nullptr);
  EXPECT_EQ(error(arr), "invalid type: null, expected a boolean");
  EXPECT_EQ(error("x"), "invalid type: string \"x\", expected struct AppConfig");
}

TEST(AppConfigDefaults, InstallIdsAndPowerState) {
  EXPECT_EQ(install_id_at(1, 0, 0xabc), "3b9aca00-abc");
  EXPECT_EQ(install_id_at(-5, 0, 1), "0-1");
  {
    ManualClock at_one(std::chrono::system_clock::time_point(std::chrono::seconds(1)));
    ScopedClock use(at_one);
    EXPECT_EQ(new_install_id().substr(0, 9), "3b9aca00-");
    ManualClock before(std::chrono::system_clock::time_point(std::chrono::seconds(-10)));
    ScopedClock use_before(before);
    EXPECT_EQ(new_install_id().substr(0, 2), "0-");
  }
  std::regex form("^[1-9a-f][0-9a-f]{15}-[1-9a-f][0-9a-f]*$");
  AppConfig a = default_app_config();
  AppConfig b = default_app_config();
  EXPECT_TRUE(std::regex_match(a.install_id, form)) << a.install_id;
  b.install_id = a.install_id;
  EXPECT_EQ(serialize_app_config(a), serialize_app_config(b));

  EXPECT_EQ(power_state(), PowerState::Ac);
  set_power_state(PowerState::BatteryLowPower);
  PowerState seen = PowerState::Ac;
  std::thread([&] { seen = power_state(); }).join();
  EXPECT_EQ(seen, PowerState::BatteryLowPower);
  set_power_state(PowerState::Ac);
}

}  // namespace
}  // namespace tessaly::models::config
