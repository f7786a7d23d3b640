// The checker's list: one line per finding, as text or as JSON, and the
// counts of what it found.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "check/check.h"

namespace check {

// "1 entry", "2 entries": a count and the word that goes with it.
std::string counted(size_t count, std::string_view one, std::string_view many);

// "<entry>: <message>\n", with "warning: " or "note: " before the message
// of those kinds. An entry name that holds a control character (a line end,
// say) is quoted as the messages quote text, so that every finding stays
// one line.
std::string findingLine(const finding& found);

// {"entry":"...","kind":"failure","message":"..."} and a line end; the kind
// is "failure", "warning" or "note".
std::string findingJson(const finding& found);

// What the list holds, counted as it is written.
struct findingCounts {
  size_t failures = 0;
  size_t warnings = 0;
  size_t notes = 0;
  size_t certificatesNotMigrated = 0;  // what the notes stand for

  void add(const finding& found);
};

// The counts in words, as one line.
std::string summaryLine(const findingCounts& counts);

// {"failures":F,"warnings":W,"notes":N,"certificatesNotMigrated":C} and a
// line end.
std::string countsJson(const findingCounts& counts);

}  // namespace check
