#include "version.h"

#include <charconv>
#include <string>

#include "pkg/archive/archivereader/reader.h"

namespace migrate {

namespace errors = platform::errors;

errors::Result<int64_t> parseDecimal(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
    negative = digits[0] == '-';
    digits.remove_prefix(1);
  }
  auto syntaxError = [&](std::string_view reason) {
    return errors::Fail(errors::New("parsing " + errors::Quote(text) + ": " +
                                    std::string(reason)));
  };
  if (digits.empty()) return syntaxError("invalid syntax");
  for (char c : digits) {
    if (c < '0' || c > '9') return syntaxError("invalid syntax");
  }
  // Parse the magnitude as unsigned so the most negative value fits.
  uint64_t magnitude = 0;
  auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
  constexpr uint64_t kMax = static_cast<uint64_t>(INT64_MAX);
  if (ec != std::errc() || magnitude > kMax + (negative ? 1 : 0)) {
    return syntaxError("value out of range");
  }
  if (negative) return static_cast<int64_t>(0 - magnitude);
  return static_cast<int64_t>(magnitude);
}

errors::Result<int64_t> archiveVersion(std::string_view archiveBytes,
                                       const archive::Type& type) {
  auto reader = archivereader::New(archiveBytes, type);
  if (!reader) {
    return errors::Fail(
        errors::Describe("unable to create reader", reader.error()));
  }
  archivereader::CloseOnReturn closeReader(**reader);

  auto content = (*reader)->ReadFile("version");
  if (!content) {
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
