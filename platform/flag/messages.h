// The messages of the flag parser, which both programs show.
//
// To add one: name it in Msg, give its text in kMessages (message_table.h
// says how a text is written), make it by its name, and explain it in the
// DIAGNOSTICS section of the manual page of each program whose
// diagnostics.h lists this table; tests/docs_test.cc fails until the pages
// and the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace platform::flag {

enum class Msg {
  kBadSyntax,
  kNotDefined,
  kNeedsArgument,
};

inline constexpr errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kBadSyntax, "bad flag syntax: <argument>"},
    {Msg::kNotDefined, "flag provided but not defined: -<name>"},
    {Msg::kNeedsArgument, "flag needs an argument: -<name>"},
};
static_assert(errors::EachOnce(kMessages));

constexpr const errors::Message& MessageOf(Msg id) {
  return errors::Find(kMessages, id);
}

}  // namespace platform::flag
