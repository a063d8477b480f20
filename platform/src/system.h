// Facts about this machine.
#pragma once

#include <cstdint>
#include <string>

namespace tessaly::platform {

// Installed physical memory in bytes. Throws std::system_error when the
// system will not say.
uint64_t total_memory_bytes();

// Installed physical memory in whole gibibytes, fractions dropped.
uint32_t total_ram_gb();

// The machine's hardware name as the kernel gives it ("x86_64", "aarch64").
// Throws std::system_error when it cannot be read.
std::string machine_name();

// This machine's host name. Throws std::system_error when it cannot be read.
std::string host_name();

}  // namespace tessaly::platform
