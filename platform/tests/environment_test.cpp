// The process environment snapshot.
#include "platform/src/environment.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace tessaly::platform {
namespace {

TEST(Environment, TheSnapshotHoldsTheProcessVariablesAsBytes) {
  testing::ScopedEnv odd("TESSALY_TEST_ODD", "caf\xe9=x");  // not UTF-8, holds "="
  testing::ScopedEnv empty("TESSALY_TEST_EMPTY", "");
  testing::ScopedEnv gone("TESSALY_TEST_GONE", std::nullopt);
  const EnvironmentVariables vars = read_process_environment();
  EXPECT_EQ(vars.get("TESSALY_TEST_ODD"), "caf\xe9=x");
  EXPECT_EQ(vars.get("TESSALY_TEST_EMPTY"), "");
  EXPECT_EQ(vars.non_empty("TESSALY_TEST_EMPTY"), std::nullopt);
  EXPECT_EQ(vars.get("TESSALY_TEST_GONE"), std::nullopt);

  // A snapshot: later changes of the process are not seen.
  testing::ScopedEnv later("TESSALY_TEST_GONE", "now");
  EXPECT_EQ(vars.get("TESSALY_TEST_GONE"), std::nullopt);
}

TEST(Environment, SetAndUnset) {
  EnvironmentVariables vars;
  vars.set("A", "1").set("A", "2").set("B", "");
  EXPECT_EQ(vars.get("A"), "2");
  EXPECT_EQ(vars.get("B"), "");
  vars.unset("A").unset("missing");
  EXPECT_EQ(vars.get("A"), std::nullopt);
}

}  // namespace
}  // namespace tessaly::platform
