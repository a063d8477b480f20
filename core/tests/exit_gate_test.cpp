#include "core/src/exit_gate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/test_support.h"

namespace tessaly {
namespace {

namespace fs = std::filesystem;

TEST(ExitGate, CountsOpenPassesAndGivesNoneOnceClosed) {
  ExitGate gate;
  {
    auto a = gate.enter();
    auto b = gate.enter();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(gate.writers(), 2u);
    auto moved = std::move(*a);
    a.reset();
    EXPECT_EQ(gate.writers(), 2u);  // the moved-from pass left nothing
    gate.close();
    EXPECT_TRUE(gate.closed());
    EXPECT_FALSE(gate.enter());
    EXPECT_EQ(gate.writers(), 2u);  // writes under way keep their passes
  }
  EXPECT_EQ(gate.writers(), 0u);
}

TEST(ExitGate, RemovesOnlyTheLeftoversOfWritesStillUnderWay) {
  testing::TempDir dir;
  const fs::path finished = dir.path() / "finished.lock";
  const fs::path cut = dir.path() / "index.lock";
  testing::write_file(finished, "");
  testing::write_file(cut, "half");
  ExitGate gate;
  { auto done = gate.enter({finished}); }
  auto running = gate.enter({cut, dir.path() / "never-made.lock"});
  gate.close();
  gate.remove_leftovers();
  EXPECT_TRUE(fs::exists(finished));  // its write ended: the file is no leftover
  EXPECT_FALSE(fs::exists(cut));
}

}  // namespace
}  // namespace tessaly
