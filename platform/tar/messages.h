// The messages of the tar reader that an operator can see.
//
// To add one: name it in Msg, give its text in kMessages (message_table.h
// says how a text is written), make it by its name, and explain it in the
// DIAGNOSTICS section of the manual page of each program whose
// diagnostics.h lists this table; tests/docs_test.cc fails until the page
// and the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace platform::tar {

enum class Msg {
  kInvalidHeader,
  kSparseMissingData,
  kSparseUnreferencedData,
  kSparseTooLarge,
};

inline constexpr errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kInvalidHeader, "tar: invalid tar header"},
    {Msg::kSparseMissingData, "tar: sparse file references non-existent data"},
    {Msg::kSparseUnreferencedData,
     "tar: sparse file contains unreferenced data"},
    {Msg::kSparseTooLarge,
     "tar: sparse file too large to expand: <size> bytes"},
};
static_assert(errors::EachOnce(kMessages));

constexpr const errors::Message& MessageOf(Msg id) {
  return errors::Find(kMessages, id);
}

}  // namespace platform::tar
