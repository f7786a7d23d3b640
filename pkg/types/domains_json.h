// The JSON form of Domain: {"main":...,"sans":[...]}, each key only when set.
#pragma once

#include <string>
#include <string_view>

#include "pkg/types/domains.h"
#include "platform/errors/errors.h"
#include "platform/json/decode.h"

namespace types {

// How records holding a Domain read it (keys main and sans).
extern const platform::json::RecordType kDomainJSON;

// Reads one whole document holding a Domain object.
platform::errors::Result<Domain> DomainFromJSON(std::string_view document);

// Appends the compact object; a domain without names is {}.
void AppendDomainJSON(std::string& out, const Domain& domain);

}  // namespace types
