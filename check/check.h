// The checker's walk over a v1 backup archive: every entry that would stop a
// migration, with the message acme-migrate would stop with; what the v2
// cluster will not serve of what acme-migrate migrates; and the
// certificates the migration leaves out.
#pragma once

#include <cstddef>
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
    kWarning,  // acme-migrate goes on, but the cluster will not serve it
    kNote,     // acme-migrate goes on, but leaves the entry out
  };
  kind what = kind::kFailure;
  std::string_view entry;  // the entry's name, or the archive's path
  // For a failure, the whole fatal message of acme-migrate, without its
  // date; for a warning or a note, what the cluster or the tool does.
  platform::errors::Error message;
  // For a note, the certificates it stands for.
  size_t certificates = 0;
};

// Takes each finding as it is found; its entry is a view that lasts only for
// the call.
using findingSink = std::function<void(const finding&)>;

// Checks the archive at path, of the type its extension names, as
// acme-migrate would migrate it, and goes on past each failure. Failures
// come in the order acme-migrate meets them: the version gate, the static
// configuration, the scan's entries in archive order, then account by
// account in archive order each account's warning and its certificates in
// the order the v2 archive holds them, with their warnings; the notes come
// last. A failure of the archive as a whole (it cannot be read at all,
// opened, or walked further) is given for path and ends the walk.
void checkArchive(const std::string& path, const findingSink& sink);

// The same for an archive already in memory; archiveName stands for its
// path in the findings.
void checkArchiveBytes(std::string_view archiveBytes, const archive::Type& type,
                       std::string_view archiveName, const findingSink& sink);

}  // namespace check
