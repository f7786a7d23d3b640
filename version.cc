/*
 * Reads an archive's version entry and turns its text into a number, each stage adding its own
 * words to a failure.
 */
#include "version.h"

#include <string>

#include "pkg/archive/archivereader/reader.h"
#include "platform/text/decimal.h"

namespace migrate {

namespace errors = platform::errors;

// The text is quoted in the error; a number too large for the type is told apart from malformed
// text.
errors::Result<int64_t> parseDecimal(std::string_view text) {
  const auto number = platform::text::ParseSignedDecimal(text);
  if (number) return *number;
  const std::string reason =
      number.error() == platform::text::DecimalError::kRange
          ? "value out of range"
          : "invalid syntax";
  return errors::Fail(
      errors::New("parsing " + errors::Quote(text) + ": " + reason));
}

errors::Result<int64_t> archiveVersion(std::string_view archiveBytes,
                                       const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) {
    return errors::Fail(
        errors::Describe("unable to create reader", reader.error()));
  }
  // Closes the reader on each return below.
  archivereader::CloseOnReturn closeReader(**reader);

  auto content = (*reader)->ReadFile(kVersionEntry);
  if (!content) {
    // Only a missing entry counts as version 0; other read errors are reported, so a damaged
    // archive is not taken for an old one.
    if (content.error() == archivereader::errFileNotFound()) return 0;
    return errors::Fail(
        errors::Describe("unable to read version file", content.error()));
  }
  auto version = parseDecimal(*content);
  if (!version) {
    return errors::Fail(
        errors::Describe("unable to parse version", version.error()));
  }
  return *version;
}

}  // namespace migrate
