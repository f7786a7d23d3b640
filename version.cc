/*
 * Opens an archive from its bytes, reads the version entry and parses the text as a signed 64-bit
 * number, wrapping a failure at each stage in that stage's own message.
 */
#include "version.h"

#include <string>

#include "messages.h"
#include "pkg/archive/archivereader/messages.h"
#include "pkg/archive/archivereader/reader.h"
#include "platform/text/decimal.h"

namespace migrate {

namespace errors = platform::errors;

errors::Result<int64_t> parseDecimal(std::string_view text) {
  const auto number = platform::text::ParseSignedDecimal(text);
  if (number) return *number;
  // Only a range error is told apart; every other parse error is reported as bad syntax.
  if (number.error() == platform::text::DecimalError::kRange) {
    return errors::Fail(errors::New<Msg::kVersionRange>(text));
  }
  return errors::Fail(errors::New<Msg::kVersionSyntax>(text));
}

errors::Result<int64_t> archiveVersion(std::string_view archiveBytes,
                                       const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) {
    // The readers' own phrase, which a zip archive's failure repeats.
    return errors::Fail(errors::Describe<archivereader::Msg::kReaderNotCreated>(
        reader.error()));
  }
  // Must follow the check above, since it dereferences the result.
  archivereader::CloseOnReturn closeReader(**reader);

  auto content = (*reader)->ReadFile(kVersionEntry);
  if (!content) {
    // A missing entry counts as success, so callers can't tell it from an entry holding "0".
    if (content.error() == archivereader::errFileNotFound()) return 0;
    return errors::Fail(
        errors::Describe<Msg::kReadVersionFile>(content.error()));
  }
  // The content is passed whole, with no trimming here.
  auto version = parseDecimal(*content);
  if (!version) {
    return errors::Fail(errors::Describe<Msg::kParseVersion>(version.error()));
  }
  return *version;
}

}  // namespace migrate
