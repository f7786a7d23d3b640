// The process-wide leveled logger: writes to standard output, level info.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logger {

enum class Level { kDebug, kInfo, kWarn, kError };

// A key and value shown after the message, as key=value.
using Field = std::pair<std::string, std::string>;

void SetLevel(Level level);
Level GetLevel();

// Writes one line when level is at or above the logger's level.
void Log(Level level, std::string_view message,
         const std::vector<Field>& fields = {});

inline void Debug(std::string_view message,
                  const std::vector<Field>& fields = {}) {
  Log(Level::kDebug, message, fields);
}
inline void Error(std::string_view message,
                  const std::vector<Field>& fields = {}) {
  Log(Level::kError, message, fields);
}

// Sends the lines to a caller's sink instead of standard output (tests).
using Sink = void (*)(std::string_view line);
void SetSink(Sink sink);

}  // namespace logger
