/*
 * Checks FlagSet from outside, through its public calls, for parsed values, error texts and the
 * exact usage listing. The looped cases build a new ToolFlags each time round, with its output
 * caught in a string, so neither values nor text carry over between cases. Parse gets the
 * arguments without the program name; the flag pointers, Args(), the returned error and the caught
 * text are then compared. An Error is true when something failed, so EXPECT_FALSE around Parse
 * means the command line was accepted.
 */
#include "platform/flag/flag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::flag {
namespace {

using platform::errors::Is;

// An empty default, as for -archive, gets no "(default ...)" note; any other is shown in double
// quotes.
const char kUsage[] =
    "Usage of acme-migrate:\n"
    "  -archive string\n"
    "    \tv1 archive to migrate to v2\n"
    "  -static-conf-type string\n"
    "    \tType of the partial static configuration to generate "
    "(default \"yaml\")\n";

// The tool's own two flags, registered in the tool's order (not name order).
struct ToolFlags {
  // Must stay ahead of the two pointers: members are initialised in the order they are declared,
  // and both pointers come from calls on set.
  FlagSet set{"acme-migrate"};
  std::string output;
  std::string* archive =
      set.String("archive", "", "v1 archive to migrate to v2");
  std::string* confType =
      set.String("static-conf-type", "yaml",
                 "Type of the partial static configuration to generate");
  // set keeps the address of output, so a ToolFlags must stay where it was built.
  ToolFlags() { set.SetOutput(&output); }
};

TEST(FlagSetTest, PrintDefaultsListsFlagsByName) {
  ToolFlags flags;
  flags.set.PrintDefaults();
  // PrintDefaults leaves out the "Usage of" line, so the expected text is kUsage from just after
  // its first newline.
  EXPECT_EQ(std::string(kUsage).substr(std::string(kUsage).find('\n') + 1),
            flags.output);
}

TEST(FlagSetTest, ParsesValues) {
  struct Case {
    std::vector<std::string> args;
    std::string archive, confType;
    std::vector<std::string> rest;
  };
  // Only the first '=' splits name from value, so --archive=x=y gives x=y. Without '=' the next
  // argument is the value even if it starts with a dash, and the last of repeated flags wins. A
  // lone "-" stops parsing and stays in the rest; "--" stops it and is dropped, but just once, so
  // "--", "--" leaves one.
  const Case cases[] = {
      {{}, "", "yaml", {}},
      {{"-archive", "a.tar"}, "a.tar", "yaml", {}},
      {{"--archive", "a.tar"}, "a.tar", "yaml", {}},
      {{"-archive=a.zip", "--static-conf-type=toml"}, "a.zip", "toml", {}},
      {{"--archive=x=y"}, "x=y", "yaml", {}},
      {{"-archive="}, "", "yaml", {}},
      {{"-archive", "-static-conf-type"}, "-static-conf-type", "yaml", {}},
      {{"-archive", "a", "-archive", "b"}, "b", "yaml", {}},
      {{"-archive", "a", "rest", "-static-conf-type", "toml"},
       "a",
       "yaml",
       {"rest", "-static-conf-type", "toml"}},
      {{"-", "-archive", "a"}, "", "yaml", {"-", "-archive", "a"}},
      {{"--", "-archive", "a"}, "", "yaml", {"-archive", "a"}},
      {{"-archive", "a", "--", "--"}, "a", "yaml", {"--"}},
  };
  for (const Case& c : cases) {
    ToolFlags flags;
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_FALSE(flags.set.Parse(c.args));
    EXPECT_EQ(c.archive, *flags.archive);
    EXPECT_EQ(c.confType, *flags.confType);
    EXPECT_EQ(c.rest, flags.set.Args());
    EXPECT_EQ("", flags.output);
  }
}

TEST(FlagSetTest, ErrorsWriteMessageThenUsage) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // An unknown flag or one lacking its value is named with a single dash and without any =value:
  // --nope=1 is reported as -nope. A syntax error repeats the argument as typed.
  const Case cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1", "x"}, "flag provided but not defined: -nope"},
      {{"-Archive", "a"}, "flag provided but not defined: -Archive"},
      {{"-archive"}, "flag needs an argument: -archive"},
      {{"-archive", "a", "--static-conf-type"},
       "flag needs an argument: -static-conf-type"},
      {{"---archive", "a"}, "bad flag syntax: ---archive"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
  };
  for (const Case& c : cases) {
    ToolFlags flags;
    SCOPED_TRACE(testing::PrintToString(c.args));
    platform::errors::Error err = flags.set.Parse(c.args);
    ASSERT_TRUE(err);
    EXPECT_EQ(c.message, err.Message());
    // A refusal must not look like a help request, or a caller could not tell the two apart.
    EXPECT_FALSE(Is(err, ErrHelp()));
    EXPECT_EQ(c.message + "\n" + kUsage, flags.output);
  }
}

TEST(FlagSetTest, HelpPrintsOnlyUsage) {
  // Dashes and a value make no difference: --h and -help=1 ask for help too, as neither name is
  // registered here.
  for (std::string arg : {"-h", "-help", "--help", "--h", "-help=1"}) {
    ToolFlags flags;
    SCOPED_TRACE(arg);
    platform::errors::Error err = flags.set.Parse({"-archive", "a", arg});
    EXPECT_TRUE(Is(err, ErrHelp()));
    EXPECT_EQ(kUsage, flags.output);
  }
}

TEST(FlagSetTest, UsageShowsValueWordAndIndentsLines) {
  // Without a program name the first line is just "Usage:".
  FlagSet set("");
  std::string output;
  set.SetOutput(&output);
  // The back-quoted word stands in for "string" as the value's name and loses its quotes in the
  // text. The line after the newline gets the same indent, and the quote inside the default is
  // escaped.
  set.String("out", "a\"b", "write to `file`\nor standard output");
  EXPECT_TRUE(Is(set.Parse({"-h"}), ErrHelp()));
  EXPECT_EQ(
      "Usage:\n"
      "  -out file\n"
      "    \twrite to file\n"
      "    \tor standard output (default \"a\\\"b\")\n",
      output);
}

// A command of arguments and no flags: the listing names the arguments, and
// a misuse the flags cannot see is refused as Parse refuses its own.
TEST(FlagSetTest, ArgumentsShowInTheUsageAndFailRefusesLikeParse) {
  const std::string usage =
      "Usage of acme-migrate-check:\n"
      "  acme-migrate-check ARCHIVE\n";
  {
    FlagSet set("acme-migrate-check");
    std::string output;
    set.SetOutput(&output);
    set.SetArguments("ARCHIVE");
    EXPECT_TRUE(Is(set.Parse({"--help"}), ErrHelp()));
    EXPECT_EQ(usage, output);
  }
  {
    FlagSet set("acme-migrate-check");
    std::string output;
    set.SetOutput(&output);
    set.SetArguments("ARCHIVE");
    // Parsing stops at a.tar, so -x is never looked up as a flag and stays in Args() for the
    // caller to refuse.
    EXPECT_FALSE(set.Parse({"a.tar", "-x"}));
    EXPECT_EQ(std::vector<std::string>({"a.tar", "-x"}), set.Args());
    platform::errors::Error err = set.Fail("unexpected argument: -x");
    ASSERT_TRUE(err);
    EXPECT_EQ("unexpected argument: -x", err.Message());
    EXPECT_FALSE(Is(err, ErrHelp()));
    // The accepted Parse wrote nothing, so this is the text of Fail alone.
    EXPECT_EQ("unexpected argument: -x\n" + usage, output);
  }
  // Flags are listed after the arguments' line.
  ToolFlags flags;
  flags.set.SetArguments("[FILE...]");
  EXPECT_TRUE(Is(flags.set.Parse({"-h"}), ErrHelp()));
  const std::string kToolUsage = kUsage;
  EXPECT_EQ("Usage of acme-migrate:\n  acme-migrate [FILE...]\n" +
                kToolUsage.substr(kToolUsage.find('\n') + 1),
            flags.output);
}

}  // namespace
}  // namespace platform::flag
