// The engine's start-up context: what it learns from the process
// environment and the machine, read once when the program starts (main
// builds it) and passed by reference to the code that needs it. Nothing
// below main reads environment variables, so tests build the context they
// want and share one process freely.
//
// A plain value: copy it, change it in tests; it never changes while the
// engine runs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/src/environment.h"

namespace tessaly {

struct Environment {
  // KW_CONFIG_DIR, the configuration folder a vault's engine is started on,
  // with its bytes as given (a Linux path need not be UTF-8). None when it
  // is unset or empty.
  std::optional<std::filesystem::path> config_dir;
  // KW_CONFIG_DIR is present at all, the empty value included: an engine
  // started for a vault's configuration folder never takes the edition's
  // default port.
  bool config_dir_set = false;
  // KW_APP_PID as given: the process of the desktop shell that started the
  // engine, which ends the engine when it is gone. None when unset.
  std::optional<std::string> app_pid;
  // KW_TEST_CLOCK_FILE: whole-program tests run the engine on a clock they
  // move forward by writing into this file (see FileOffsetClock). None when
  // unset or empty.
  std::optional<std::filesystem::path> test_clock_file;
  // KW_UNATTENDED_SESSION holds a value: an agent session runs with nobody
  // watching, so the path guard is strict.
  bool unattended_session = false;
  // The name the engine's folders are named after (TESSALY_APP_NAME when it
  // is well-formed UTF-8 and not empty, kept as given, spaces and all; else
  // the edition's display name), and the bundle identifier by the same rule
  // (TESSALY_BUNDLE_ID, else the edition's).
  std::string app_name;
  std::string bundle_id;
  // PATH as given; empty when unset.
  std::string path;
  // The per-user folders as the platform resolves them from HOME and the XDG
  // variables (see platform/src/folders.h); none without a home folder.
  std::optional<std::filesystem::path> home;
  std::optional<std::filesystem::path> roaming_app_data;
  std::optional<std::filesystem::path> local_app_data;
  // The system's folder for temporary files (TMPDIR when absolute, else /tmp).
  std::filesystem::path temp_dir = "/tmp";
  // The user's name: USER, else LOGNAME (the first that is set and not
  // empty), as given; none when neither is.
  std::optional<std::string> user_name;
  // The machine's hardware name ("x86_64", "aarch64"); empty when unknown.
  std::string machine;
};

// The context for these variables and this machine. Never fails: what
// cannot be found is left empty.
Environment make_environment(const platform::EnvironmentVariables& vars);

}  // namespace tessaly
