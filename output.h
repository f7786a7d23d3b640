// Where the generators write their files, and the one way a new output file
// is written: created beside its name, filled through a buffer, put on disk
// and renamed into place, or not left at all.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/io/replace.h"
#include "platform/io/writer.h"

namespace migrate {

struct outputFolder {
  const platform::io::Folder& folder;
  // The archive being migrated; none when it cannot be identified.
  std::optional<platform::io::FileIdentity> input;
};

// The steps of writing an output, in their order. Each generator words a
// failure by the step it happened in.
enum class outputStep {
  kCreate,  // making the new file, or refusing to replace the input
  kFill,    // the caller's bytes going in: its own error, unchanged
  kFlush,   // the last buffered bytes reaching the file
  kCommit,  // sync, name, close, rename and the folder's sync
};

// Where writing an output stopped, and why. An empty cause means the output
// is in place.
struct outputFailure {
  outputStep step = outputStep::kCreate;
  platform::errors::Error cause;
  explicit operator bool() const { return static_cast<bool>(cause); }
};

// What makes an output's bytes: it writes them into the writer it is given
// and returns its own failure.
using outputFill =
    std::function<platform::errors::Error(platform::io::Writer& out)>;

// Writes the output name with mode (before the file-creation mask) into the
// output folder: fill writes its bytes through a buffer into a new file,
// which replaces any file of that name only once it is whole and on disk.
// Fails without creating anything when name is the input archive: the
// rename would take the backup's only copy. After a failure before the
// rename, nothing new stays and a file of that name is left as it was.
outputFailure commitOutput(const outputFolder& output, const std::string& name,
                           mode_t mode, const outputFill& fill);

}  // namespace migrate
