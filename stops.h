// The messages the run stops with: each step's phrase before the cause of its
// failure. acme-migrate-check gives the same texts for the same failures.
#pragma once

#include "platform/errors/errors.h"

namespace migrate {

// No archive was named.
platform::errors::Error stopNoArchive();

// The archive file cannot be read.
platform::errors::Error stopOpening(const platform::errors::Error& cause);

// The version gate cannot read the archive's version.
platform::errors::Error stopVersion(const platform::errors::Error& cause);

// The archive's version is not 1.
platform::errors::Error stopNotVersionOne();

// The scan of the accounts and certificates failed.
platform::errors::Error stopScan(const platform::errors::Error& cause);

// The v2 archive cannot be made or written.
platform::errors::Error stopNewArchive(const platform::errors::Error& cause);

// The partial static configuration cannot be made or written.
platform::errors::Error stopResolvers(const platform::errors::Error& cause);

}  // namespace migrate
