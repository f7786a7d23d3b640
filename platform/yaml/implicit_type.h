// Whether a plain YAML scalar would be read back as something other than
// text (null, bool, number, date, merge key) by a YAML 1.1 or 1.2 reader.
#pragma once

#include <string_view>

namespace platform::yaml {

// True for the texts that must be quoted to stay texts: the null and YAML
// 1.1 bool words, .nan/.inf forms, <<, integers in any base (underscores
// ignored), floats, dates and date-times (the YAML 1.1 timestamp form, and
// real calendar dates in the looser one-digit forms such as 2001-1-1 or
// 2001-1-1 1:2:3 that common readers also take), and base-60 numbers such as
// 1:30.
bool ReadsAsNonText(std::string_view text);

}  // namespace platform::yaml
