// A command-line flag set for string flags, with single- or double-dash
// options, a usage listing, and the error texts operators already know.
#pragma once

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace platform::flag {

// Given back by Parse for -h, -help and --help when no such flag is defined.
const platform::errors::Error& ErrHelp();

class FlagSet {
 public:
  // programName is shown in the usage listing's first line.
  explicit FlagSet(std::string programName);

  // Registers a string flag. The pointer stays valid for the set's life and
  // holds the default until Parse sets it. A name that is empty, starts with
  // a dash, holds '=' or is already registered is a programming error and
  // ends the process.
  std::string* String(std::string name, std::string defaultValue,
                      std::string usage);

  // Parses args (without the program name). On failure the message and the
  // usage listing have already been written to the output; for a help request
  // only the listing is written and the error is ErrHelp().
  platform::errors::Error Parse(const std::vector<std::string>& args);

  // The arguments left after parsing stopped.
  const std::vector<std::string>& Args() const { return remaining_; }

  // Names the arguments that follow the flags ("ARCHIVE"): the usage
  // listing then shows them after the program's name on its second line.
  // Without it the listing shows the flags alone.
  void SetArguments(std::string arguments);

  // Refuses a command line for what the flags alone cannot see, such as a
  // missing argument, as Parse refuses its own: writes the message and the
  // usage listing, and gives the message back as the error.
  platform::errors::Error Fail(std::string message);

  // Where messages and the listing go: a stream (standard error by default),
  // or a string the text is appended to.
  void SetOutput(std::FILE* out);
  void SetOutput(std::string* sink);

  // Writes the listing of every flag, sorted by name.
  void PrintDefaults();

 private:
  struct Flag {
    std::string usage;
    std::string defaultValue;
    std::unique_ptr<std::string> value;
  };

  void Write(std::string_view text);
  void PrintUsage();

  std::string programName_;
  std::string arguments_;
  std::map<std::string, Flag, std::less<>> flags_;
  std::vector<std::string> remaining_;
  std::FILE* out_ = stderr;
  std::string* sink_ = nullptr;
};

}  // namespace platform::flag
