// Every table of messages that acme-migrate-check shows on its own: the
// DIAGNOSTICS section of docs/acme-migrate-check.1 explains each of their
// messages and no other (tests/docs_test.cc holds them to it). The
// message after an entry's name is acme-migrate's, from the tables of
// diagnostics.h at the root, which that page leaves to acme-migrate's.
//
// A library whose messages come to reach the checker's operator on their
// own adds its table here.
#pragma once

#include <vector>

#include "check/messages.h"
#include "platform/errors/message_table.h"
#include "platform/flag/messages.h"

namespace check {

inline std::vector<platform::errors::MessageTable> diagnostics() {
  namespace errors = platform::errors;
  return {
      errors::TableOf("check/messages.h", kMessages),
      errors::TableOf("platform/flag/messages.h", platform::flag::kMessages),
  };
}

}  // namespace check
