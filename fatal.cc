/*
 * Builds the line in memory and writes it after flushing standard output, because _Exit need not
 * flush stdio.
 */
#include "fatal.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace migrate {

void fatal(std::string_view message) {
  std::fflush(stdout);
  // Stays empty if the local time cannot be had.
  char stamp[32] = "";
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) {
    std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &local);
  }
  std::string line = stamp;
  line += ' ';
  line += message;
  if (line.empty() || line.back() != '\n') line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace migrate
