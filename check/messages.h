// The messages of acme-migrate-check's own: the warnings and notes of its
// list, and its errors. The failures of its list are acme-migrate's
// messages (messages.h at the root and the tables it names).
//
// To add one: name it in Msg, give its text in kMessages
// (platform/errors/message_table.h says how a text is written), make it by
// its name, and explain it in the DIAGNOSTICS section of
// docs/acme-migrate-check.1; tests/docs_test.cc fails until the page and
// the table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace check {

enum class Msg {
  // Warnings.
  kKeyDoesNotParse,
  kKeyDoesNotPair,
  kCertificateUnreadable,
  kFirstBlockPassedOver,
  kAccountKeyDoesNotParse,
  kAccountHasNoKey,
  // Notes.
  kNoAccountNamed,
  kAccountFailsAbove,
  // Command-line errors.
  kMissingArchive,
  kUnexpectedArgument,
  kInvalidFormat,
  kInvalidFailOn,
  // Other errors.
  kListNotWritten,
};

inline constexpr platform::errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kKeyDoesNotParse,
     "the cluster will not serve this certificate: its key does not parse: "
     "<cause>"},
    {Msg::kKeyDoesNotPair,
     "the cluster will not serve this certificate: its key does not pair "
     "with the certificate of PEM block <n>: <cause>"},
    {Msg::kCertificateUnreadable,
     "the cluster will not serve this certificate: <cause>"},
    {Msg::kFirstBlockPassedOver,
     "the first PEM block of the certificate is not well formed and is "
     "passed over: NotAfter is that of PEM block <n>"},
    {Msg::kAccountKeyDoesNotParse,
     "the cluster cannot use this account: its private key does not parse: "
     "<cause>"},
    {Msg::kAccountHasNoKey,
     "the cluster cannot use this account: it has no private key"},

    {Msg::kNoAccountNamed, "not migrated: no account is named \"<name>\""},
    {Msg::kAccountFailsAbove,
     "not migrated, as this account's entry fails above: <count>"},

    {Msg::kMissingArchive, "missing archive argument"},
    {Msg::kUnexpectedArgument, "unexpected argument: <argument>"},
    {Msg::kInvalidFormat,
     "invalid value \"<value>\" for flag -format: text or json"},
    {Msg::kInvalidFailOn,
     "invalid value \"<value>\" for flag -fail-on: failure or warning"},

    {Msg::kListNotWritten, "unable to write the list to standard output"},
};
static_assert(platform::errors::EachOnce(kMessages));

constexpr const platform::errors::Message& MessageOf(Msg id) {
  return platform::errors::Find(kMessages, id);
}

}  // namespace check
