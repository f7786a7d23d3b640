// The checker's lines: one per finding on standard output, and the summary
// on standard error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace check {

// "<entry>: <message>\n". An entry name that holds a control character
// (a line end, say) is quoted as the messages quote text, so that every
// finding stays one line.
std::string findingLine(std::string_view entry, std::string_view message);

// What the walk found, in counts, as one line.
std::string summaryLine(size_t failures, size_t notes);

}  // namespace check
