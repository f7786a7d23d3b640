// The archive type: the container named by an archive file's extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace archive {

// "tar" or "zip"; any other text is an unknown type, refused where a reader
// or a writer is created.
using Type = std::string;

inline constexpr std::string_view kTar = "tar";
inline constexpr std::string_view kZip = "zip";

// The permission bits of an archive the tool writes, and of every entry in
// it: an archive holds every private key of the cluster, so owner only.
inline constexpr uint16_t kFileMode = 0600;

// The extension of the path's last element without its dot: backup.tar gives
// tar, backup.tar.gz gives gz, release.d/backup gives the empty text.
Type GetExtension(std::string_view path);

}  // namespace archive
