// The messages of the zip reader that an operator can see.
//
// To add one: name it in Msg, give its text in kMessages (message_table.h
// says how a text is written), make it by its name, and explain it in the
// DIAGNOSTICS section of the manual page of each program whose
// diagnostics.h lists this table; tests/docs_test.cc fails until the page
// and the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace platform::zip {

enum class Msg {
  kNotAZipFile,
  kUnsupportedAlgorithm,
  kChecksum,
  kCorruptDeflate,
  kInvalidCommentLength,
  kImpossibleCount,
};

inline constexpr errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kNotAZipFile, "zip: not a valid zip file"},
    {Msg::kUnsupportedAlgorithm, "zip: unsupported compression algorithm"},
    {Msg::kChecksum, "zip: checksum error"},
    {Msg::kCorruptDeflate, "flate: corrupt input"},
    {Msg::kInvalidCommentLength, "zip: invalid comment length"},
    {Msg::kImpossibleCount,
     "zip: TOC declares impossible <count> files in <size> byte zip"},
};
static_assert(errors::EachOnce(kMessages));

constexpr const errors::Message& MessageOf(Msg id) {
  return errors::Find(kMessages, id);
}

}  // namespace platform::zip
