// Turns OpenSSL's per-thread error queue into one message text.
#pragma once

#include <string>
#include <string_view>

namespace platform::crypto {

// The reason of the oldest queued error (the root cause; later entries only
// add context), or fallback when the queue is empty. Always empties the
// queue so that a failure never leaks into the next call's report.
std::string TakeOpenSslReason(std::string_view fallback);

}  // namespace platform::crypto
