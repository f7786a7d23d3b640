/*
 * Passes runs of the built programs to the runTool overload that takes RunOptions, and turns what
 * they leave behind into values a test can compare. fatalMessage reduces error output to its text,
 * and readArchive turns archive bytes into entries. The helpers keep no state between calls.
 */
#include "tests/harness.h"

#include <sys/stat.h>

#include <stdexcept>
#include <string_view>

#include "pkg/archive/archivereader/reader.h"
#include "tests/limits.h"

namespace testing_harness {

RunResult runTool(const std::vector<std::string>& args,
                  const std::string& cwd) {
  return runTool(args, cwd, RunOptions{});
}

RunResult runChecker(const std::vector<std::string>& args,
                     const std::string& cwd) {
  RunOptions options;
  options.program = "acme-migrate-check";
  return runTool(args, cwd, options);
}

std::string fatalMessage(const std::string& err) {
  // "YYYY/MM/DD hh:mm:ss ": digits where the pattern has 9.
  constexpr std::string_view kStamp = "9999/99/99 99:99:99 ";
  // At least 21 bytes: the 20 of the stamp and the final newline.
  if (err.size() < kStamp.size() + 1 || err.back() != '\n') return "";
  for (size_t i = 0; i < kStamp.size(); ++i) {
    const bool digit = err[i] >= '0' && err[i] <= '9';
    if (kStamp[i] == '9' ? !digit : err[i] != kStamp[i]) return "";
  }
  std::string message =
      err.substr(kStamp.size(), err.size() - 1 - kStamp.size());
  // A newline left inside means a second line was printed, which counts as no match.
  if (message.find('\n') != std::string::npos) return "";
  return message;
}

platform::testutil::Entries readArchive(const std::string& type,
                                        const std::string& bytes) {
  auto reader = archivereader::New(bytes, type);
  if (!reader) throw std::runtime_error(reader.error().Message());
  platform::testutil::Entries entries;
  for (;;) {
    auto entry = archivereader::ReadNextCopy(**reader);
    if (!entry) {
      // Only the end marker ends the loop normally; any other error throws, so a damaged archive
      // never yields a partial list.
      if (entry.error() == archivereader::EndOfArchive()) break;
      throw std::runtime_error(entry.error().Message());
    }
    entries.emplace_back(std::move(entry->name), std::move(entry->content));
  }
  return entries;
}

}  // namespace testing_harness

#include <sys/stat.h>

#include <cstdio>

namespace testing_harness {

std::string base64(const std::string& bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Without the cast, a byte of 0x80 or more could sign-extend where char is signed and overwrite
  // its neighbours in v.
  auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  for (; i + 3 <= bytes.size(); i += 3) {
    unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
  }
  if (size_t rest = bytes.size() - i) {
    // Missing bytes count as zero bits: "M" (0x4D) gives indexes 19 and 16, so "TQ==".
    unsigned v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Gives 0 when stat fails, the same as for a file with no bits set. The mask also keeps the
// setuid, setgid and sticky bits.
unsigned fileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}

}  // namespace testing_harness
