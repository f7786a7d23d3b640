// The name constraints extension's value.
#pragma once

#include <string_view>

#include "platform/crypto/refusal.h"

namespace platform::crypto {

// NameConstraints ::= SEQUENCE { permittedSubtrees [0] GeneralSubtrees
// OPTIONAL, excludedSubtrees [1] GeneralSubtrees OPTIONAL }: exactly that
// SEQUENCE, holding at least one subtree. Of each subtree only its base is
// looked at: a DNS name that is a domain, an IP address and a mask of ones
// then zeros, an e-mail address that is a mailbox or a domain, a URI domain
// that is a domain and no IP address; bases of other kinds are not decoded.
// A domain may begin with one ".".
Refusal CheckNameConstraints(std::string_view value);

}  // namespace platform::crypto
