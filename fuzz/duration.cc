// Fuzz target: the duration grammar, as text and as JSON. A duration that
// was read must read back from its own display form to the same value.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "parse/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool asJSON : {false, true}) {
    parse::Duration d;
    const auto err = asJSON ? d.UnmarshalJSON(text) : d.Set(text);
    if (err) {
      FUZZ_CHECK(!err.Message().empty(), "an error has a message");
      continue;
    }
    // The most negative count has no duration text: its magnitude is one
    // past the largest count the grammar can add up.
    if (d.Nanoseconds() != std::numeric_limits<int64_t>::min()) {
      parse::Duration back;
      FUZZ_CHECK(!back.Set(d.String()), "the display form reads back");
      FUZZ_CHECK(back == d, "the display form keeps the value");
    }
    parse::Duration fromJSON;
    FUZZ_CHECK(!fromJSON.UnmarshalJSON(d.MarshalJSON()),
               "the JSON form reads back");
    FUZZ_CHECK(fromJSON == d, "the JSON form keeps the value");
  }
  return 0;
}
