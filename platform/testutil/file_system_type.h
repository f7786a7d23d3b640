// Which file system a path lies on, for tests whose outcome depends on it
// and that say where they ran.
#pragma once

#include <string>

namespace platform::testutil {

// The type of the mount that holds path ("ext4", "tmpfs", ...), as
// /proc/self/mountinfo gives it; empty when it cannot be told.
std::string FileSystemType(const std::string& path);

}  // namespace platform::testutil
