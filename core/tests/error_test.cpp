#include "core/src/error.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace tessaly {
namespace {

TEST(Error, ChainsContextOverCauses) {
  Error inner("No such file or directory");
  Error outer("Failed to read config file", inner);
  Error top("Failed to load", outer);
  EXPECT_STREQ(top.what(), "Failed to load");
  EXPECT_EQ(top.chain(), "Failed to load: Failed to read config file: No such file or directory");
  EXPECT_EQ(top.root_cause(), "No such file or directory");

  Error from_std("Failed to parse", std::runtime_error("bad"));
  EXPECT_EQ(from_std.chain(), "Failed to parse: bad");
}

TEST(Error, WithContextWrapsAnyException) {
  try {
    with_context("Failed to write config file", [] { throw std::runtime_error("disk full"); });
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.chain(), "Failed to write config file: disk full");
  }
  EXPECT_EQ(with_context("unused", [] { return 7; }), 7);
}

}  // namespace
}  // namespace tessaly
