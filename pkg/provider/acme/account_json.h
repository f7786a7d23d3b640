// The exact JSON text of the ACME provider's account record and of the
// registration it carries.
#pragma once

#include <string>

#include "pkg/provider/acme/account.h"
#include "platform/errors/errors.h"

namespace provider::acme {

// {"Email":...,"Registration":{...}|null,"PrivateKey":"<Base64>"|null,
// "KeyType":...}: compact, every key always present. Fails only when the
// registration's externalAccountBinding is not valid JSON.
platform::errors::Result<std::string> EncodeAccountJSON(const Account& account);

// {"body":{...},"uri":...}: body always, its members and uri only when not
// empty; externalAccountBinding compacted.
platform::errors::Error AppendRegistrationRecordJSON(
    std::string& out, const RegistrationRecord& registration);

}  // namespace provider::acme
