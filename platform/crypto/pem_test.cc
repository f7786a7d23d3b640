/*
 * Runs DecodePem over two tables of literal inputs: one where a block must be found and one where
 * none may be. Both tests pass a rest view, so they check where the scan stopped as well as the
 * result. The views point into the table strings, which live as long as the program, so comparing
 * them after the call is valid.
 */
#include "platform/crypto/pem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform::crypto {
namespace {

using namespace std::string_literals;

// The last three strings are what DecodePem must give for data: the label, the decoded bytes and
// the text left over.
struct Case {
  const char* name;
  std::string data;
  std::string type, bytes, rest;
};

// The "skipped" entries put a broken block ahead of a good one, so they fail if the scan gives up
// at the first fault instead of moving on.
const Case kBlocks[] = {
    {"plain", "-----BEGIN A-----\nYWJj\n-----END A-----\n", "A", "abc", ""},
    {"text ahead and after",
     "# note\n-----BEGIN B C-----\nYWI=\n-----END B C-----\nmore", "B C", "ab",
     "more"},
    {"headers dropped",
     "-----BEGIN K-----\nProc-Type: 4\nDEK-Info: x\n\nYQ==\n-----END K-----",
     "K", "a", ""},
    {"crlf and blanks",
     "-----BEGIN A-----\r\nYW \tJj\r\nZA==\r\n-----END A----- \t\r\nx", "A",
     "abcd", "x"},
    {"empty body", "-----BEGIN E-----\n-----END E-----\n", "E", "", ""},
    {"type line without dashes skipped",
     "-----BEGIN A--\nYQ==\n-----END A--\n-----BEGIN B-----\nYg==\n-----END "
     "B-----\n",
     "B", "b", ""},
    {"END of another type skipped",
     "-----BEGIN A-----\nYQ==\n-----END B-----\n-----BEGIN C-----\nYw==\n"
     "-----END C-----",
     "C", "c", ""},
    {"bad base64 skipped",
     "-----BEGIN A-----\nY*==\n-----END A-----\n-----BEGIN D-----\nZA==\n"
     "-----END D-----",
     "D", "d", ""},
    {"second block left in rest",
     "-----BEGIN A-----\nYQ==\n-----END A-----\n-----BEGIN B-----\n", "A", "a",
     "-----BEGIN B-----\n"},
};

TEST(DecodePemTest, FindsFirstWellFormedBlock) {
  for (const Case& c : kBlocks) {
    SCOPED_TRACE(c.name);
    std::string_view rest;
    std::optional<PemBlock> block = DecodePem(c.data, &rest);
    // The checks below dereference block, so an empty result has to end the test here.
    ASSERT_TRUE(block);
    EXPECT_EQ(c.type, block->type);
    EXPECT_EQ(c.bytes, block->bytes);
    EXPECT_EQ(c.rest, rest);
  }
}

// The last entry needs its s suffix: built from a plain literal, the string would end at the NUL
// and test a different input.
const std::string kNoBlock[] = {
    "",
    "no pem here",
    "x-----BEGIN A-----\nYQ==\n-----END A-----\n",     // BEGIN mid-line
    "-----BEGIN A-----\nYQ==\n",                       // no END
    "-----BEGIN A-----\nYQ==\n-----END A-----x\n",     // junk after END
    "-----BEGIN A-----\nYWJ\n-----END A-----\n",       // unpadded
    "-----BEGIN A-----\nYQ=\n-----END A-----\n",       // short padding
    "-----BEGIN A-----\nYQ==YQ==\n-----END A-----\n",  // data after padding
    "-----BEGIN A-----\nYWJjZ===\n-----END A-----\n",  // padding too long
    "-----BEGIN A-----\nKey: v\n",                     // ends inside headers
    "-----BEGIN A-----\nY\0==\n-----END A-----\n"s,    // NUL in body
};

TEST(DecodePemTest, NoBlock) {
  for (const std::string& data : kNoBlock) {
    SCOPED_TRACE(data);
    std::string_view rest;
    EXPECT_FALSE(DecodePem(data, &rest));
    // rest starts out empty, so for non-empty data this proves that the call set it.
    EXPECT_EQ(data, rest);
  }
}

}  // namespace
}  // namespace platform::crypto
