// Where a view points, for tests of code that lends views instead of copies.
#pragma once

#include <functional>
#include <string_view>

namespace platform::testutil {

// Whether inner lies within outer's bytes: a view of the same buffer.
inline bool ViewsInto(std::string_view inner, std::string_view outer) {
  const std::less_equal<const char*> atMost;
  return atMost(outer.data(), inner.data()) &&
         atMost(inner.data() + inner.size(), outer.data() + outer.size());
}

}  // namespace platform::testutil
