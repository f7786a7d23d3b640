/*
 * Runs shell commands through a pipe, reading the output to its end before collecting the exit
 * status.
 */
#include "platform/testutil/command.h"

#include <stdio.h>
#include <sys/wait.h>

namespace platform::testutil {

CommandResult RunCommand(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  size_t n;
  while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) {
    result.output.append(chunk, n);
  }
  const int status = pclose(pipe);
  // A shell ended by a signal has no exit status, so the initial -1 stays.
  if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
  return result;
}

bool HaveTool(const std::string& tool) {
  return RunCommand("command -v '" + tool + "' >/dev/null 2>&1").status == 0;
}

}  // namespace platform::testutil
