// Helpers shared by the tar tests, which build as one unit.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/tar/block.h"

namespace platform::tar {

// A fixed modification time, whole seconds: 2020-01-02 03:04:05 UTC.
inline constexpr int64_t kStampSeconds = 1577934245;
inline const std::chrono::system_clock::time_point kStamp{
    std::chrono::seconds(kStampSeconds)};

// data followed by zeros up to a whole block, computed apart from the code
// under test.
inline std::string Padded(std::string data) {
  data.resize((data.size() + kBlockSize - 1) / kBlockSize * kBlockSize, '\0');
  return data;
}

}  // namespace platform::tar
