// The messages of the shared error values that an operator can see.
//
// To add one: name it in Msg, give its text in kMessages (message_table.h
// says how a text is written), make it by its name, and explain it in the
// DIAGNOSTICS section of the manual page of each program whose
// diagnostics.h lists this table; tests/docs_test.cc fails until the page
// and the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace platform::errors {

enum class Msg {
  kEndOfStream,
  kUnexpectedEOF,
};

inline constexpr MessageEntry<Msg> kMessages[] = {
    {Msg::kEndOfStream, "EOF"},
    {Msg::kUnexpectedEOF, "unexpected EOF"},
};
static_assert(EachOnce(kMessages));

constexpr const Message& MessageOf(Msg id) { return Find(kMessages, id); }

}  // namespace platform::errors
