#include "platform/crypto/certificate_time.h"

#include "platform/crypto/der.h"
#include "platform/text/civil.h"

namespace platform::crypto {
namespace {

// Reads a number of exactly `digits` decimal digits from the front of text;
// -1 when the text is shorter or holds anything else there.
int TakeNumber(std::string_view& text, size_t digits) {
  if (text.size() < digits) return -1;
  int value = 0;
  for (size_t i = 0; i < digits; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  text.remove_prefix(digits);
  return value;
}

bool IsLeapYear(int64_t year) {
  return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The zone designator that ends the text: "Z", or a sign with hhmm, which
// must not be zero (that is written "Z"), into offset. False for anything
// else, including text after it.
bool ReadOffset(std::string_view text, int32_t& offset) {
  if (text == "Z") {
    offset = 0;
    return true;
  }
  if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return false;
  const bool east = text[0] == '+';
  text.remove_prefix(1);
  const int hours = TakeNumber(text, 2);
  const int minutes = TakeNumber(text, 2);
  // A whole day and more is written too: +2400 and up to +2459.
  if (hours < 0 || hours > 24 || minutes < 0 || minutes > 59) return false;
  const int32_t seconds = hours * 3600 + minutes * 60;
  if (seconds == 0) return false;
  offset = east ? seconds : -seconds;
  return true;
}

// The time of text, false when it is none.
bool ReadTime(uint8_t tag, std::string_view text, CertificateTime& time) {
  int64_t year;
  if (tag == der::kUtcTime) {
    const int twoDigits = TakeNumber(text, 2);
    if (twoDigits < 0) return false;
    year = twoDigits >= 50 ? 1900 + twoDigits : 2000 + twoDigits;
  } else if (tag == der::kGeneralizedTime) {
    year = TakeNumber(text, 4);
    if (year < 0) return false;
  } else {
    return false;
  }
  const int month = TakeNumber(text, 2);
  const int day = TakeNumber(text, 2);
  const int hour = TakeNumber(text, 2);
  const int minute = TakeNumber(text, 2);
  // Only UTCTime may leave out the seconds; a zone designator never starts
  // with a digit, so two digits here are the seconds.
  int second = 0;
  if (tag == der::kGeneralizedTime ||
      (!text.empty() && text[0] != 'Z' && text[0] != '+' && text[0] != '-')) {
    second = TakeNumber(text, 2);
  }
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
      second > 59) {
    return false;
  }
  int32_t offset = 0;
  if (!ReadOffset(text, offset)) return false;
  const int64_t days = platform::text::DaysFromCivil({year, month, day});
  const int64_t local = days * 86400 + hour * 3600 + minute * 60 + second;
  time = {local - offset, offset};
  return true;
}

}  // namespace

Refusal ReadCertificateTime(uint8_t tag, std::string_view text,
                            CertificateTime& time) {
  if (!ReadTime(tag, text, time)) return {{"malformed validity"}};
  return {};
}

}  // namespace platform::crypto
