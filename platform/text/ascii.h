// Whether text is ASCII: every byte below 0x80.
#pragma once

#include <string_view>

namespace platform::text {

inline bool IsAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

}  // namespace platform::text
