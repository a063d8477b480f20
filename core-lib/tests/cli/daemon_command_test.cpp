#include "core-lib/src/cli/daemon_command.h"

#include <gtest/gtest.h>

namespace tessaly::cli {
namespace {

TEST(DaemonOptions, DefaultToAContinuousRunOnThePortRule) {
  const DaemonOptions o;
  EXPECT_FALSE(o.once);
  EXPECT_EQ(o.port, 0);
  EXPECT_FALSE(o.force_migrate);
  EXPECT_FALSE(o.idle_shutdown);
}

}  // namespace
}  // namespace tessaly::cli
