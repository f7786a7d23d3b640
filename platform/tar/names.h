// Where the writer puts an entry name: the ustar name field, the ustar
// prefix and name fields, or a pax path record ahead of the entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::tar {

struct UstarName {
  std::string_view prefix;  // empty when the name field holds it all
  std::string_view name;
};

// The ustar fields for an ASCII name without NUL bytes: the name field alone
// up to 100 bytes; beyond that split at a slash into prefix (at most 155
// bytes) and name (at most 100). nullopt when the name needs a pax record.
std::optional<UstarName> FitUstarName(std::string_view name);

// The name with every byte outside ASCII dropped.
std::string DropNonAscii(std::string_view name);

// The name of the pax header block for an entry: "PaxHeaders.0" between the
// entry's directory and last element, made ASCII, cut to the name field and
// without trailing slashes.
std::string PaxHeaderName(std::string_view entryName);

}  // namespace platform::tar
