#include "platform/src/system.h"

#include <gtest/gtest.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace tessaly::platform {
namespace {

TEST(System, TotalMemoryMatchesProcMeminfo) {
  std::ifstream in("/proc/meminfo");
  std::string key;
  uint64_t kib = 0;
  ASSERT_TRUE(in >> key >> kib);
  ASSERT_EQ(key, "MemTotal:");
  EXPECT_EQ(total_memory_bytes(), kib * 1024);
  EXPECT_EQ(total_ram_gb(), static_cast<uint32_t>((kib * 1024) >> 30));
}

TEST(System, MachineName) {
  struct utsname names {};
  ASSERT_EQ(::uname(&names), 0);
  EXPECT_EQ(machine_name(), names.machine);
  EXPECT_FALSE(machine_name().empty());
}

TEST(System, HostName) {
  char expected[256] = {};
  ASSERT_EQ(::gethostname(expected, sizeof expected - 1), 0);
  EXPECT_EQ(host_name(), expected);
  EXPECT_FALSE(host_name().empty());
}

}  // namespace
}  // namespace tessaly::platform
