// Shell commands run from tests, mostly the outside tools that judge our
// output.
#pragma once

#include <string>

namespace platform::testutil {

struct CommandResult {
  int status = -1;     // exit status; -1 when it did not exit normally
  std::string output;  // everything it wrote to standard output
};

// Runs command through /bin/sh and collects its standard output.
CommandResult RunCommand(const std::string& command);

// Whether the shell finds tool (a name on PATH or a path).
bool HaveTool(const std::string& tool);

}  // namespace platform::testutil
