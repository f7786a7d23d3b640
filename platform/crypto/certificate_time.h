// The validity times of a certificate: UTCTime and GeneralizedTime texts
// read to an instant and the offset from UTC that the text gives.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

struct CertificateTime {
  int64_t unixSeconds;    // the instant, in seconds since the Unix epoch (UTC)
  int32_t offsetSeconds;  // east of UTC, as the text gives it; 0 for "Z"

  friend bool operator==(const CertificateTime&,
                         const CertificateTime&) = default;
};

// Reads the content of a UTCTime (tag 0x17) or GeneralizedTime (tag 0x18)
// into time. Accepted: UTCTime YYMMDDhhmm[ss] and GeneralizedTime
// YYYYMMDDhhmmss, each followed by "Z" or an offset +hhmm or -hhmm: ASCII
// digits, fields in range (the day within its month, no leap second), no
// fraction of a second, an offset of at most 24 hours and 59 minutes, and a
// zero offset written "Z". A UTCTime year YY is 19YY from 50 on and 20YY
// below. Anything else, another tag included, is refused as "malformed
// validity".
Refusal ReadCertificateTime(uint8_t tag, std::string_view text,
                            CertificateTime& time);

}  // namespace platform::crypto
