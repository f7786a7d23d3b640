// Duration: a signed count of nanoseconds with its text, display and JSON
// forms.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"

namespace parse {

using platform::errors::Error;

class Duration {
 public:
  constexpr Duration() = default;
  constexpr explicit Duration(int64_t nanoseconds)
      : nanoseconds_(nanoseconds) {}

  // The plain signed count of nanoseconds.
  constexpr int64_t Nanoseconds() const { return nanoseconds_; }

  // A whole number of seconds, or duration text (1h30m, 300ms). On failure the
  // value becomes zero and the error names the input.
  Error Set(std::string_view text);
  // The display form: 0s, 1.5s, 1h0m0s, 1µs, -1h30m0s.
  std::string String() const;
  std::chrono::nanoseconds Get() const {
    return std::chrono::nanoseconds(nanoseconds_);
  }
  void SetValue(Duration other) { nanoseconds_ = other.nanoseconds_; }

  std::string MarshalText() const { return String(); }
  Error UnmarshalText(std::string_view text) { return Set(text); }

  // A JSON number of nanoseconds.
  std::string MarshalJSON() const;
  // An integer is nanoseconds; a string is duration text; other JSON values
  // fail and keep the value; null fails as empty duration text.
  Error UnmarshalJSON(std::string_view raw);

  friend constexpr bool operator==(Duration, Duration) = default;

 private:
  int64_t nanoseconds_ = 0;
};

// Duration text only (never bare seconds): gives the count or the error.
platform::errors::Result<int64_t> ParseDurationText(std::string_view text);

}  // namespace parse
