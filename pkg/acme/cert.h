// The v2 certificate record: the provider's certificate plus the resolver it
// belongs to, its expiry and its identifier.
#pragma once

#include <cstdint>
#include <string>

#include "pkg/provider/acme/account.h"
#include "platform/errors/errors.h"

namespace acme {

// A point in time with a zone offset.
struct Time {
  int64_t UnixSeconds = 0;
  int32_t Nanoseconds = 0;    // 0 to 999999999
  int32_t OffsetSeconds = 0;  // east of UTC
};

struct Certificate : provider::acme::Certificate {
  std::string ResolverName;  // "resolverName"
  Time NotAfter;             // "NotAfter"
  std::string ConfigID;      // "ConfigID"

  // Resolver name, then a domain name, then the certificate/key pair.
  platform::errors::Error Validate() const;
};

}  // namespace acme
