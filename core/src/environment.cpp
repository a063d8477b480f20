#include "core/src/environment.h"

#include "core/src/edition.h"
#include "core/src/text/utf8.h"
#include "platform/src/folders.h"
#include "platform/src/system.h"

namespace tessaly {
namespace {

// A name the engine's folders may carry: the variable's value when it is
// set, well-formed UTF-8 and not empty, else `fallback`.
std::string name_or(const platform::EnvironmentVariables& vars, std::string_view variable,
                    std::string_view fallback) {
  auto value = vars.non_empty(variable);
  if (value && text::is_valid_utf8(*value)) return std::move(*value);
  return std::string(fallback);
}

}  // namespace

Environment make_environment(const platform::EnvironmentVariables& vars) {
  const auto& ed = edition::current();
  Environment env;
  if (auto dir = vars.non_empty("KW_CONFIG_DIR")) env.config_dir = std::filesystem::path(*dir);
  env.config_dir_set = vars.get("KW_CONFIG_DIR").has_value();
  env.app_pid = vars.get("KW_APP_PID");
  if (auto file = vars.non_empty("KW_TEST_CLOCK_FILE"))
    env.test_clock_file = std::filesystem::path(*file);
  env.unattended_session = vars.non_empty("KW_UNATTENDED_SESSION").has_value();
  env.app_name = name_or(vars, "TESSALY_APP_NAME", ed.display_name);
  env.bundle_id = name_or(vars, "TESSALY_BUNDLE_ID", ed.bundle_id);
  env.path = vars.get("PATH").value_or("");
  env.home = platform::home_dir(vars);
  env.roaming_app_data = platform::roaming_app_data_dir(vars);
  env.local_app_data = platform::local_app_data_dir(vars);
  env.temp_dir = platform::temp_dir(vars);
  env.user_name = vars.non_empty("USER");
  if (!env.user_name) env.user_name = vars.non_empty("LOGNAME");
  try {
    env.machine = platform::machine_name();
  } catch (const std::exception&) {
    // Unknown: log lines then say so.
  }
  return env;
}

}  // namespace tessaly
