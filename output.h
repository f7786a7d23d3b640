// Where the generators write their files: a folder, and the input archive
// that no output may take the place of.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/errors/errors.h"
#include "platform/io/replace.h"

namespace migrate {

struct outputFolder {
  const platform::io::Folder& folder;
  // The archive being migrated; none when it cannot be identified.
  std::optional<platform::io::FileIdentity> input;
};

// Creates name in the folder, to replace any file of that name on Commit.
// Fails without creating anything when name is the input archive: the
// rename would take the backup's only copy.
platform::errors::Result<platform::io::ReplacingFile> createOutput(
    const outputFolder& output, const std::string& name, mode_t mode);

}  // namespace migrate
