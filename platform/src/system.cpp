#include "platform/src/system.h"

#include <limits.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/src/os_error.h"

namespace tessaly::platform {

uint64_t total_memory_bytes() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) throw_errno("Failed to read the size of the installed memory");
  // totalram counts units of mem_unit bytes (1 on most machines, but not all).
  return static_cast<uint64_t>(info.totalram) * (info.mem_unit == 0 ? 1 : info.mem_unit);
}

uint32_t total_ram_gb() {
  return static_cast<uint32_t>(total_memory_bytes() >> 30);
}

std::string machine_name() {
  struct utsname names {};
  if (::uname(&names) != 0) throw_errno("Failed to read the machine's hardware name");
  return names.machine;
}

std::string host_name() {
  char buffer[HOST_NAME_MAX + 1] = {};
  if (::gethostname(buffer, sizeof buffer) != 0) throw_errno("Failed to read the host name");
  buffer[HOST_NAME_MAX] = '\0';
  return buffer;
}

}  // namespace tessaly::platform
