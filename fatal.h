// The one way the tool stops on failure: a dated line on standard error and
// exit status 1 at once.
#pragma once

#include <string_view>

namespace migrate {

// Flushes standard output, writes "YYYY/MM/DD hh:mm:ss message" (local time)
// to standard error and ends the process with status 1, skipping clean-up.
[[noreturn]] void fatal(std::string_view message);

}  // namespace migrate
