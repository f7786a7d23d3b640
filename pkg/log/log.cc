/*
 * Builds each log line as one string (local timestamp, three-letter level, message, then the
 * fields) and hands it to the installed sink or to standard output. The threshold and the sink are
 * process globals, so a change through the setters affects all later calls.
 */
#include "pkg/log/log.h"

#include <cstdio>
#include <ctime>

namespace logger {
namespace {

Level currentLevel = Level::kInfo;
Sink currentSink = nullptr;

const char* LevelName(Level level) {
  switch (level) {
    case Level::kDebug:
      return "DBG";
    case Level::kInfo:
      return "INF";
    case Level::kWarn:
      return "WRN";
    case Level::kError:
      return "ERR";
  }
  return "";
}

}  // namespace

void SetLevel(Level level) { currentLevel = level; }
Level GetLevel() { return currentLevel; }
void SetSink(Sink sink) { currentSink = sink; }

void Log(Level level, std::string_view message,
         const std::vector<Field>& fields) {
  // Levels compare in declaration order, so at the initial kInfo a kDebug line is dropped before
  // any formatting.
  if (level < currentLevel) return;
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  // When the local time can't be determined, stamp stays empty and the line starts with the space.
  if (localtime_r(&now, &local)) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S%z", &local);
  }
  std::string line = stamp;
  line += ' ';
  line += LevelName(level);
  line += ' ';
  line += message;
  for (const auto& [key, value] : fields) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  }
  line += '\n';
  if (currentSink) {
    currentSink(line);
  } else {
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace logger
