// GeneralName ::= CHOICE, each alternative implicitly tagged: the tags of
// the kinds the certificate reader decodes.
#pragma once

#include <cstdint>

#include "platform/crypto/der.h"

namespace platform::crypto {

inline constexpr uint8_t kRfc822Name = der::ContextPrimitive(1);
inline constexpr uint8_t kDnsName = der::ContextPrimitive(2);
inline constexpr uint8_t kUri = der::ContextPrimitive(6);
inline constexpr uint8_t kIpAddress = der::ContextPrimitive(7);

}  // namespace platform::crypto
