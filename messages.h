// The messages of the migration's own steps that an operator can see, in
// acme-migrate's fatal stops and, after an entry's name, in
// acme-migrate-check's list.
//
// To add one: name it in Msg, give its text in kMessages
// (platform/errors/message_table.h says how a text is written), make it by
// its name, and explain it in the DIAGNOSTICS section of
// docs/acme-migrate.1; tests/docs_test.cc fails until the page and the
// table agree.
#pragma once

#include "platform/errors/message_table.h"

namespace migrate {

enum class Msg {
  // The stops of the run (stops.cc).
  kNoArchive,
  kOpenBackup,
  kArchiveVersion,
  kNotVersionOne,
  kReadResources,
  kGenerateArchive,
  kGenerateResolvers,
  // The version check.
  kReadVersionFile,
  kParseVersion,
  kVersionSyntax,
  kVersionRange,
  // The static configuration and the scan.
  kArchiveReaderNotCreated,
  kNoStaticConfiguration,
  kACMENotEnabled,
  kReadNextFile,
  kUnmarshalAccount,
  kUnmarshalCertificate,
  // The v2 archive.
  kInputArchive,
  kCreateArchiveFile,
  kCreateArchiver,
  kAddVersion,
  kAddAccount,
  kAddCertificate,
  kFinishArchive,
  kMarshalAccount,
  kMarshalCertificate,
  kParseCertificate,
  // The partial static configuration.
  kCreateConfigurationFile,
  kEncodeConfiguration,
  kYAMLWrite,
};

inline constexpr platform::errors::MessageEntry<Msg> kMessages[] = {
    {Msg::kNoArchive, "Please specify a v1 archive with the `--archive` flag"},
    {Msg::kOpenBackup, "unable to open backup: <cause>"},
    {Msg::kArchiveVersion, "unable to get archive version: <cause>"},
    {Msg::kNotVersionOne, "this tool only accepts v1 backup archives"},
    {Msg::kReadResources,
     "unable to read ACME resources from archive: <cause>"},
    {Msg::kGenerateArchive, "unable to generate new archive: <cause>"},
    {Msg::kGenerateResolvers,
     "unable to generate certificate resolvers: <cause>"},

    {Msg::kReadVersionFile, "unable to read version file: <cause>"},
    {Msg::kParseVersion, "unable to parse version: <cause>"},
    {Msg::kVersionSyntax, "parsing \"<text>\": invalid syntax"},
    {Msg::kVersionRange, "parsing \"<text>\": value out of range"},

    {Msg::kArchiveReaderNotCreated, "unable to create archive reader: <cause>"},
    {Msg::kNoStaticConfiguration,
     "unable to find static configuration file: <cause>"},
    {Msg::kACMENotEnabled, "ACME not enabled"},
    {Msg::kReadNextFile, "unable to read next file in archive: <cause>"},
    {Msg::kUnmarshalAccount, "unable to unmarshal old ACME account: <cause>"},
    {Msg::kUnmarshalCertificate,
     "unable to unmarshal old ACME certificate: <cause>"},

    {Msg::kInputArchive, "<file> is the input archive"},
    {Msg::kCreateArchiveFile, "unable to create new archive file: <cause>"},
    {Msg::kCreateArchiver, "unable to create new archiver: <cause>"},
    {Msg::kAddVersion, "unable to add version to backup archive: <cause>"},
    {Msg::kAddAccount, "unable to add new ACME account to archive: <cause>"},
    {Msg::kAddCertificate,
     "unable to add new ACME certificate to archive: <cause>"},
    {Msg::kFinishArchive, "unable to finish new archive: <cause>"},
    {Msg::kMarshalAccount, "unable to marshal new ACME account: <cause>"},
    {Msg::kMarshalCertificate,
     "unable to marshal new ACME certificate: <cause>"},
    {Msg::kParseCertificate, "unable to parse old ACME certificate: <cause>"},

    {Msg::kCreateConfigurationFile,
     "unable to create partial static configuration file: <cause>"},
    {Msg::kEncodeConfiguration,
     "unable to encode partial static configuration: <cause>"},
    {Msg::kYAMLWrite, "yaml: write error: <cause>"},
};
static_assert(platform::errors::EachOnce(kMessages));

constexpr const platform::errors::Message& MessageOf(Msg id) {
  return platform::errors::Find(kMessages, id);
}

}  // namespace migrate
