/*
 * Registers string flags, parses a command line into them and writes the messages and usage
 * listing. String() hands out a pointer to a value that Parse() later overwrites, so flags must be
 * registered before parsing. Parse() leaves what it did not consume in remaining_, on failure too,
 * and reports its errors through Fail(). Output goes through Write(), which picks the string sink
 * over the stream.
 */
#include "platform/flag/flag.h"

#include <cstdlib>
#include <utility>

#include "platform/flag/messages.h"

namespace platform::flag {
namespace {

namespace errors = platform::errors;

// The value word after a flag's name: a back-quoted word of the usage text
// names it, and the quotes are dropped from the text shown.
std::pair<std::string, std::string> ValueWordAndUsage(
    const std::string& usage) {
  // "write to `file` now" gives the word "file" and the text "write to file now". Only the first
  // pair counts; with a single back quote the text stays as it is and the word is "string". An
  // empty pair gives an empty word, which PrintDefaults leaves out.
  size_t open = usage.find('`');
  if (open != std::string::npos) {
    size_t close = usage.find('`', open + 1);
    if (close != std::string::npos) {
      std::string word = usage.substr(open + 1, close - open - 1);
      std::string shown =
          usage.substr(0, open) + word + usage.substr(close + 1);
      return {word, shown};
    }
  }
  return {"string", usage};
}

// Continuation lines of a usage text stay under its first line.
std::string IndentLines(std::string_view text) {
  std::string indented;
  for (char c : text) {
    indented += c;
    if (c == '\n') indented += "    \t";
  }
  return indented;
}

}  // namespace

// One error shared by all calls, since Is matches by identity and not by text.
const errors::Error& ErrHelp() {
  // Help prints the usage listing; this only tells the caller to stop.
  static const errors::Error err = errors::New("flag: help requested");
  return err;
}

FlagSet::FlagSet(std::string programName)
    : programName_(std::move(programName)) {}

std::string* FlagSet::String(std::string name, std::string defaultValue,
                             std::string usage) {
  bool badName =
      name.empty() || name[0] == '-' || name.find('=') != std::string::npos;
  if (badName || flags_.contains(name)) {
    std::string message =
        (badName ? "flag " + errors::Quote(name) + " has bad syntax"
                 : "flag redefined: " + name) +
        "\n";
    Write(message);
    std::abort();
  }
  Flag& flag = flags_[name];
  flag.usage = std::move(usage);
  // The default is copied before the next line moves it away. The value has its own heap string,
  // and Parse assigns into that string instead of replacing it, which keeps the returned pointer
  // valid.
  flag.value = std::make_unique<std::string>(defaultValue);
  flag.defaultValue = std::move(defaultValue);
  return flag.value.get();
}

void FlagSet::SetOutput(std::FILE* out) {
  out_ = out;
  // Write prefers the sink, so it must be cleared for the stream to take effect.
  sink_ = nullptr;
}

void FlagSet::SetOutput(std::string* sink) { sink_ = sink; }

void FlagSet::Write(std::string_view text) {
  if (sink_ != nullptr) {
    sink_->append(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), out_);
  }
}

void FlagSet::PrintDefaults() {
  std::string listing;
  for (const auto& [name, flag] : flags_) {
    auto [word, usage] = ValueWordAndUsage(flag.usage);
    listing += "  -" + name;
    if (!word.empty()) listing += " " + word;
    listing += "\n    \t" + IndentLines(usage);
    if (!flag.defaultValue.empty()) {
      listing += " (default " + errors::Quote(flag.defaultValue) + ")";
    }
    listing += "\n";
  }
  Write(listing);
}

void FlagSet::SetArguments(std::string arguments) {
  arguments_ = std::move(arguments);
}

void FlagSet::PrintUsage() {
  Write(programName_.empty() ? std::string("Usage:\n")
                             : "Usage of " + programName_ + ":\n");
  if (!arguments_.empty()) {
    Write("  " + programName_ + (programName_.empty() ? "" : " ") + arguments_ +
          "\n");
  }
  PrintDefaults();
}

errors::Error FlagSet::Fail(std::string message) {
  // Written before the message is moved into the error.
  Write(message + "\n");
  PrintUsage();
  return errors::New(std::move(message));
}

errors::Error FlagSet::Parse(const std::vector<std::string>& args) {
  size_t next = 0;
  while (next < args.size()) {
    const std::string& arg = args[next];
    // A lone "-" is an argument, conventionally standard input.
    if (arg.size() < 2 || arg[0] != '-') break;
    size_t dashes = arg[1] == '-' ? 2 : 1;
    if (arg.size() == 2 && dashes == 2) {
      ++next;
      break;
    }
    std::string_view name = std::string_view(arg).substr(dashes);
    // Refuses words such as "---x" and "-=x". next has not moved yet, so the refused word is still
    // the first of Args(); for an undefined flag, below, Args() starts after it.
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      remaining_.assign(args.begin() + next, args.end());
      return Fail(errors::Text<Msg::kBadSyntax>(arg));
    }
    ++next;

    std::string value;
    bool hasValue = false;
    // The name cannot be empty, so an '=' at index 0 was refused above.
    if (size_t equals = name.find('='); equals != std::string_view::npos) {
      // Splits at the first '=', so "-o=a=b" gives "a=b". "-o=" counts as an empty value and does
      // not take the next word. The value is read before name is cut short, as it comes from the
      // same view.
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      hasValue = true;
    }

    auto found = flags_.find(name);
    if (found == flags_.end()) {
      remaining_.assign(args.begin() + next, args.end());
      // Reached only when the set has no such flag, so a program can register its own "h" or
      // "help".
      if (name == "help" || name == "h") {
        PrintUsage();
        return ErrHelp();
      }
      return Fail(errors::Text<Msg::kNotDefined>(name));
    }
    // The next word is taken whatever it looks like: "-o -x" sets o to "-x".
    if (!hasValue && next < args.size()) {
      value = args[next++];
      hasValue = true;
    }
    if (!hasValue) {
      remaining_.clear();
      return Fail(errors::Text<Msg::kNeedsArgument>(name));
    }
    *found->second.value = std::move(value);
  }
  // Parsing stops at the first word that is no flag, so with o registered "-o x in -v" leaves "in"
  // and "-v", and the -v is not parsed.
  remaining_.assign(args.begin() + next, args.end());
  return {};
}

}  // namespace platform::flag
