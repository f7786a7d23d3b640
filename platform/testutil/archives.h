// Small archives made in memory with the tool's own writers, as test input.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::testutil {

// Name and content of each entry, in archive order.
using Entries = std::vector<std::pair<std::string, std::string>>;

// A tar archive of regular files, mode 0644 and the time of writing; a name
// that ends with a slash makes a directory, which takes no content. A
// writer that fails fails the test.
std::string MakeTar(const Entries& entries);

// A zip archive of deflated entries; a name that ends with a slash makes a
// directory. A writer that fails fails the test.
std::string MakeZip(const Entries& entries);

// MakeTar for "tar", MakeZip for "zip".
std::string MakeArchive(std::string_view type, const Entries& entries);

}  // namespace platform::testutil
