// The messages of the archive readers that an operator can see.
//
// To add one: name it in Msg, give its text in kMessages
// (platform/errors/message_table.h says how a text is written), make it by
// its name, and explain it in the DIAGNOSTICS section of the manual page of
// each program whose diagnostics.h lists this table; tests/docs_test.cc
// fails until the page and the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace archivereader {

enum class Msg {
  kFileNotFound,
  kReaderNotCreated,
  kOpenCompressedFile,
  kReadCompressedFile,
};

inline constexpr platform::errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kFileNotFound, "file not found"},
    {Msg::kReaderNotCreated, "unable to create reader: <cause>"},
    {Msg::kOpenCompressedFile, "<entry>: open compressed file: <cause>"},
    {Msg::kReadCompressedFile,
     "<entry>: unable to read compressed file: <cause>"},
};
static_assert(platform::errors::EachOnce(kMessages));

constexpr const platform::errors::Message& MessageOf(Msg id) {
  return platform::errors::Find(kMessages, id);
}

}  // namespace archivereader
