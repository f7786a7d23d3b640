// Every table of messages whose messages acme-migrate can show. The
// DIAGNOSTICS section of docs/acme-migrate.1 explains each of their
// messages and no other (tests/docs_test.cc holds them to it);
// acme-migrate-check shows the same after an entry's name.
//
// A library whose messages come to reach acme-migrate's operator adds its
// table here.
#pragma once

#include <vector>

#include "messages.h"
#include "pkg/archive/archivereader/messages.h"
#include "pkg/archive/messages.h"
#include "pkg/tlsutil/messages.h"
#include "platform/errors/message_table.h"
#include "platform/errors/messages.h"
#include "platform/flag/messages.h"
#include "platform/tar/messages.h"
#include "platform/zip/messages.h"

namespace migrate {

inline std::vector<platform::errors::MessageTable> diagnostics() {
  namespace errors = platform::errors;
  return {
      errors::TableOf("messages.h", kMessages),
      errors::TableOf("pkg/archive/messages.h", archive::kMessages),
      errors::TableOf("pkg/archive/archivereader/messages.h",
                      archivereader::kMessages),
      errors::TableOf("pkg/tlsutil/messages.h", tlsutil::kMessages),
      errors::TableOf("platform/flag/messages.h", platform::flag::kMessages),
      errors::TableOf("platform/tar/messages.h", platform::tar::kMessages),
      errors::TableOf("platform/zip/messages.h", platform::zip::kMessages),
      errors::TableOf("platform/errors/messages.h", errors::kMessages),
  };
}

}  // namespace migrate
