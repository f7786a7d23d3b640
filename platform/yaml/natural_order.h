// The order in which YAML mappings with text keys are conventionally written:
// letters by code point, runs of digits by their numbers (key2 before key10).
#pragma once

#include <string_view>

namespace platform::yaml {

// Whether a comes strictly before b. Names are compared character by
// character; invalid UTF-8 bytes count as U+FFFD.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace platform::yaml
