// The checker's walk over a v1 backup archive: every entry that would stop a
// migration, with the message acme-migrate would stop with, and the
// certificates the migration leaves out.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pkg/archive/archive.h"
#include "platform/errors/errors.h"

namespace check {

// What the walk found about one entry, or about the archive as a whole.
struct finding {
  enum class kind {
    kFailure,  // acme-migrate would stop here, with this message
    kNote,     // acme-migrate goes on, but leaves the entry out
  };
  kind what = kind::kFailure;
  std::string_view entry;  // the entry's name, or the archive's path
  // For a failure, the whole fatal message of acme-migrate, without its date.
  platform::errors::Error message;
};

// Takes each finding as it is found; its entry is a view that lasts only for
// the call.
using findingSink = std::function<void(const finding&)>;

// Checks the archive at path, of the type its extension names, as
// acme-migrate would migrate it, and goes on past each failure. Failures
// come in the order acme-migrate meets them: the version gate, the static
// configuration, the scan's entries in archive order, then the certificates
// in the order the v2 archive holds them; the notes come last. A failure of
// the archive as a whole (it cannot be read, opened or walked further) is
// given for path and ends the walk.
void checkArchive(const std::string& path, const findingSink& sink);

// The same for an archive already in memory; archiveName stands for its
// path in the findings.
void checkArchiveBytes(std::string_view archiveBytes, const archive::Type& type,
                       std::string_view archiveName, const findingSink& sink);

}  // namespace check
