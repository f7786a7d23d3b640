// Keeps the manual page and the README's message table in step with the code.
//
// The messages of the code are the string literals in the first argument of
// every call to fatal(), New(), Wrap(), Describe() and Fail() in the command's
// sources, pkg/, and the platform pieces whose messages reach the operator (the
// flag parser, the tar and zip readers, the shared error values). Each piece
// of fixed text ("unable to open backup", "open compressed file") must appear
// as a message fragment in the DIAGNOSTICS section of docs/acme-migrate.1 and
// in the "Messages" section of README.md, unless it is listed in
// kNotShownToOperators below with the reason. In the other direction, every
// fragment of a documented message must be a string literal of those sources,
// so a message reworded or removed in the code fails here too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/archive/archive.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Messages that the code creates but that never reach the operator.
const std::map<std::string, std::string> kNotShownToOperators = {
    {"EOF", "the normal end of an archive walk"},
    {"flag: help requested", "help prints the usage listing instead"},
    {"zip archive is not open", "a reader is never used after its Close"},
    {"tar archive is not open", "a reader is never used after its Close"},
    {"archive entry read after its reader moved on",
     "the scan reads each entry before it asks for the next"},
    {"zip: no entry at index", "indexes come from the zip directory itself"},
    {"resolver name is empty", "Validate is not used by the migration"},
    {"at least a domain or a SAN is required",
     "Validate is not used by the migration"},
    {"certificate and key missmatch", "Validate is not used by the migration"},
    {"unable to write NotAfter",
     "an X.509 expiry always has a four-digit year"},
    {"invalid externalAccountBinding",
     "the binding is copied from JSON that was already read successfully"},
};

fs::path sourceRoot() {
  const char* root = std::getenv("ACME_SOURCE_DIR");
  return root ? fs::path(root) : fs::current_path().parent_path();
}

std::string readFile(const fs::path& path) {
  return platform::testutil::ReadFile(path.string());
}

// Drops the separators that join a phrase to its cause or surround a quoted
// value: "unable to open backup: " and ": open compressed file" become bare.
std::string normalize(std::string_view text) {
  constexpr std::string_view kEdge = " :\"-";
  size_t begin = text.find_first_not_of(kEdge);
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(kEdge);
  return std::string(text.substr(begin, end - begin + 1));
}

// The sources whose messages the operator can see.
std::vector<fs::path> messageSources() {
  const fs::path root = sourceRoot();
  std::vector<fs::path> files;
  auto take = [&](const fs::path& path) {
    const std::string name = path.filename().string();
    if (path.extension() == ".cc" && !name.ends_with("_test.cc")) {
      files.push_back(path);
    }
  };
  for (const auto& entry : fs::directory_iterator(root)) take(entry.path());
  for (const auto& entry : fs::recursive_directory_iterator(root / "pkg")) {
    take(entry.path());
  }
  for (const char* file :
       {"platform/flag/flag.cc", "platform/tar/reader.cc",
        "platform/zip/reader.cc", "platform/errors/errors.cc"}) {
    files.push_back(root / file);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A C++ source as a stream of tokens: string literals (decoded) and single
// other characters; comments and character literals are skipped.
struct Token {
  bool literal = false;
  std::string text;
};

std::vector<Token> tokenize(const std::string& source) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < source.size()) {
    char c = source[i];
    if (source.compare(i, 2, "//") == 0) {
      i = source.find('\n', i);
      if (i == std::string::npos) break;
    } else if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i + 2);
      if (i == std::string::npos) break;
      i += 2;
    } else if (c == 'R' && source.compare(i + 1, 1, "\"") == 0 &&
               (i == 0 ||
                !std::isalnum(static_cast<unsigned char>(source[i - 1])))) {
      size_t open = source.find('(', i);
      std::string close = ")" + source.substr(i + 2, open - i - 2) + "\"";
      size_t end = source.find(close, open);
      tokens.push_back({true, source.substr(open + 1, end - open - 1)});
      i = end + close.size();
    } else if (c == '"' || c == '\'') {
      std::string text;
      for (++i; i < source.size() && source[i] != c; ++i) {
        if (source[i] == '\\' && i + 1 < source.size()) {
          char escaped = source[++i];
          text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
        } else {
          text += source[i];
        }
      }
      ++i;
      if (c == '"') tokens.push_back({true, text});
    } else {
      tokens.push_back({false, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

struct CodeMessages {
  std::set<std::string> made;      // literals in the messages that calls make
  std::set<std::string> literals;  // every literal of the sources
};

CodeMessages codeMessages() {
  static const std::set<std::string> kMakers = {"fatal", "New", "Wrap",
                                                "Describe", "Fail"};
  CodeMessages messages;
  for (const fs::path& file : messageSources()) {
    std::vector<Token> tokens = tokenize(readFile(file));
    std::string word;
    for (size_t i = 0; i < tokens.size(); ++i) {
      const Token& token = tokens[i];
      if (token.literal) {
        messages.literals.insert(normalize(token.text));
        word.clear();
        continue;
      }
      char c = token.text[0];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
        word += c;
        continue;
      }
      if (c == '(' && kMakers.contains(word)) {
        // The first argument: up to a comma or the closing parenthesis at
        // this depth. Adjacent literals are one literal.
        int depth = 0;
        std::string pending;
        for (size_t j = i + 1; j < tokens.size(); ++j) {
          if (tokens[j].literal) {
            pending += tokens[j].text;
            continue;
          }
          char d = tokens[j].text[0];
          if (d == ' ' || d == '\n') continue;
          if (!pending.empty()) messages.made.insert(normalize(pending));
          pending.clear();
          if (d == '(') ++depth;
          if (d == ')' && depth-- == 0) break;
          if (d == ',' && depth == 0) break;
        }
      }
      word.clear();
    }
  }
  messages.made.erase("");
  messages.literals.erase("");
  return messages;
}

// The fixed pieces of a documented message, where "<cause>" marks a part
// that varies: "unknown archive type \"<type>\"" gives "unknown archive type".
std::vector<std::string> fragments(const std::string& message) {
  std::vector<std::string> pieces;
  size_t at = 0;
  while (at <= message.size()) {
    size_t open = message.find('<', at);
    std::string piece = message.substr(
        at, open == std::string::npos ? std::string::npos : open - at);
    if (!normalize(piece).empty()) pieces.push_back(normalize(piece));
    if (open == std::string::npos) break;
    size_t close = message.find('>', open);
    if (close == std::string::npos) break;
    at = close + 1;
  }
  return pieces;
}

// The tag lines of the DIAGNOSTICS section, with roff escapes undone and
// italic text (the varying parts) shown as <text>.
std::vector<std::string> manualMessages() {
  std::istringstream page(readFile(sourceRoot() / "docs/acme-migrate.1"));
  std::vector<std::string> messages;
  std::string line;
  bool inDiagnostics = false, tagNext = false;
  while (std::getline(page, line)) {
    if (line.starts_with(".SH")) {
      inDiagnostics = line == ".SH DIAGNOSTICS";
      continue;
    }
    if (!inDiagnostics) continue;
    if (line == ".TP" || line == ".TQ") {
      tagNext = true;
      continue;
    }
    if (!tagNext) continue;
    tagNext = false;
    std::string text;
    bool italic = false;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '\\') {
        text += line[i];
        continue;
      }
      std::string_view rest = std::string_view(line).substr(i + 1);
      static const std::pair<std::string_view, std::string_view> kEscapes[] = {
          {"(ga", "`"}, {"(dq", "\""}, {"(aq", "'"}, {"-", "-"},
          {"e", "\\"},  {"&", ""},     {"~", " "},
      };
      bool known = false;
      for (const auto& [escape, meaning] : kEscapes) {
        if (rest.starts_with(escape)) {
          text += meaning;
          i += escape.size();
          known = true;
          break;
        }
      }
      if (known) continue;
      if (rest.size() >= 2 && rest[0] == 'f') {
        bool nowItalic = rest[1] == 'I';
        if (nowItalic != italic) text += nowItalic ? '<' : '>';
        italic = nowItalic;
        i += 2;
        continue;
      }
      ADD_FAILURE() << "unexpected roff escape in: " << line;
    }
    if (italic) text += '>';
    messages.push_back(text);
  }
  return messages;
}

// The code spans in the first column of the tables of the "Messages"
// section of the README.
std::vector<std::string> readmeMessages() {
  std::istringstream readme(readFile(sourceRoot() / "README.md"));
  std::vector<std::string> messages;
  std::string line;
  bool inMessages = false;
  while (std::getline(readme, line)) {
    if (line.starts_with("## ")) {
      inMessages = line == "## Messages";
      continue;
    }
    if (!inMessages || !line.starts_with("|")) continue;
    std::string cell = line.substr(1, line.find('|', 1) - 1);
    for (size_t open = cell.find('`'); open != std::string::npos;) {
      // A span may hold a back-tick when it is fenced by two.
      std::string fence = cell.compare(open, 2, "``") == 0 ? "``" : "`";
      size_t close = cell.find(fence, open + fence.size());
      if (close == std::string::npos) break;
      messages.push_back(normalize(
          cell.substr(open + fence.size(), close - open - fence.size())));
      open = cell.find('`', close + fence.size());
    }
  }
  return messages;
}

std::set<std::string> documentedFragments(
    const std::vector<std::string>& messages) {
  std::set<std::string> all;
  for (const std::string& message : messages) {
    for (std::string& piece : fragments(message)) all.insert(piece);
  }
  return all;
}

TEST(DocsTest, TheMessageScanFindsTheKnownMessages) {
  CodeMessages code = codeMessages();
  // Guards the scan itself: a broken tokenizer would make the checks below
  // pass vacuously.
  for (const char* message :
       {"Please specify a v1 archive with the `--archive` flag",
        "unable to open backup", "unable to parse old ACME certificate",
        "unknown archive type", "open compressed file", "zip: checksum error",
        "flag needs an argument",
        "unable to encode partial static configuration"}) {
    EXPECT_TRUE(code.made.contains(message)) << message;
  }
  EXPECT_GE(code.made.size(), 45u);
  EXPECT_GE(manualMessages().size(), 45u);
  EXPECT_GE(readmeMessages().size(), 45u);
}

TEST(DocsTest, ExceptionsAreStillInTheCode) {
  CodeMessages code = codeMessages();
  for (const auto& [message, reason] : kNotShownToOperators) {
    EXPECT_TRUE(code.made.contains(message))
        << "\"" << message << "\" is no longer made by the code; drop it from "
        << "kNotShownToOperators (" << reason << ")";
  }
}

void expectEveryCodeMessageIn(const std::string& document,
                              const std::vector<std::string>& messages) {
  std::set<std::string> documented = documentedFragments(messages);
  for (const std::string& message : codeMessages().made) {
    if (kNotShownToOperators.contains(message)) continue;
    EXPECT_TRUE(documented.contains(message))
        << "the code prints \"" << message << "\", which " << document
        << " does not explain";
  }
}

void expectEveryDocumentedMessageInCode(
    const std::string& document, const std::vector<std::string>& messages) {
  CodeMessages code = codeMessages();
  for (const std::string& message : messages) {
    for (const std::string& piece : fragments(message)) {
      EXPECT_TRUE(code.literals.contains(piece))
          << document << " documents \"" << message << "\", but \"" << piece
          << "\" is not a message text of the code";
    }
  }
}

TEST(DocsTest, TheManualPageExplainsEveryMessage) {
  expectEveryCodeMessageIn("docs/acme-migrate.1", manualMessages());
}

TEST(DocsTest, TheReadmeExplainsEveryMessage) {
  expectEveryCodeMessageIn("README.md", readmeMessages());
}

TEST(DocsTest, TheManualPageDocumentsOnlyMessagesOfTheCode) {
  expectEveryDocumentedMessageInCode("docs/acme-migrate.1", manualMessages());
}

TEST(DocsTest, TheReadmeDocumentsOnlyMessagesOfTheCode) {
  expectEveryDocumentedMessageInCode("README.md", readmeMessages());
}

TEST(DocsTest, TheManualPageAndTheReadmeListTheSameMessages) {
  EXPECT_EQ(documentedFragments(manualMessages()),
            documentedFragments(readmeMessages()));
}

// Where the type is refused, both documents name the types that are
// accepted, as the code spells them.
TEST(DocsTest, TheUnknownTypeEntriesNameTheAcceptedTypes) {
  std::istringstream readme(readFile(sourceRoot() / "README.md"));
  std::string row;
  for (std::string line; std::getline(readme, line);) {
    if (line.starts_with("| `unknown archive type")) row = line;
  }
  std::istringstream page(readFile(sourceRoot() / "docs/acme-migrate.1"));
  std::string entry;
  bool inEntry = false;
  for (std::string line; std::getline(page, line);) {
    if (line == ".TP") inEntry = false;
    if (line.find("unknown archive type") != std::string::npos) inEntry = true;
    if (inEntry) entry += line + "\n";
  }
  ASSERT_FALSE(row.empty());
  ASSERT_FALSE(entry.empty());
  for (std::string_view type : {archive::kTar, archive::kZip}) {
    EXPECT_NE(std::string::npos, row.find("`" + std::string(type) + "`"))
        << row;
    EXPECT_TRUE(
        entry.find(".B " + std::string(type) + "\n") != std::string::npos ||
        entry.find(".BR " + std::string(type) + " ") != std::string::npos)
        << entry;
  }
}

// The lines of text from the line start up to the next line that starts
// with next.
std::string section(const std::string& text, const std::string& start,
                    const std::string& next) {
  std::istringstream in(text);
  std::string found;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (inside && line.starts_with(next)) break;
    if (line == start) inside = true;
    if (inside) found += line + "\n";
  }
  return found;
}

// What a text says of the static builds: the architectures of the tarballs
// it names (acme-migrate-VERSION-linux-ARCH.tar.gz), and the versions in
// "N.N or later".
struct StaticBuilds {
  std::set<std::string> architectures;
  std::set<std::string> kernels;
};

StaticBuilds staticBuilds(const std::string& text) {
  StaticBuilds builds;
  constexpr std::string_view kTarball = "-linux-", kLater = " or later";
  for (size_t at = text.find(kTarball); at != std::string::npos;
       at = text.find(kTarball, at + 1)) {
    size_t begin = at + kTarball.size();
    size_t end =
        text.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_", begin);
    if (end != std::string::npos && text.compare(end, 7, ".tar.gz") == 0) {
      builds.architectures.insert(text.substr(begin, end - begin));
    }
  }
  for (size_t at = text.find(kLater); at != std::string::npos;
       at = text.find(kLater, at + 1)) {
    size_t begin = text.find_last_of(" \n", at - 1) + 1;
    std::string version = text.substr(begin, at - begin);
    if (!version.empty() &&
        version.find_first_not_of("0123456789.") == std::string::npos) {
      builds.kernels.insert(version);
    }
  }
  return builds;
}

// The README's install section and the manual page's notes name the same
// static builds and the same kernels they need.
TEST(DocsTest, TheManualPageAndTheReadmeNameTheSameStaticBuilds) {
  StaticBuilds readme = staticBuilds(
      section(readFile(sourceRoot() / "README.md"), "## Install", "## "));
  StaticBuilds manual = staticBuilds(section(
      readFile(sourceRoot() / "docs/acme-migrate.1"), ".SH NOTES", ".SH "));
  EXPECT_TRUE(readme.architectures.contains("x86_64") &&
              readme.architectures.contains("arm64"))
      << "README.md's install section names no x86_64 and arm64 tarballs";
  EXPECT_EQ(readme.architectures, manual.architectures);
  EXPECT_EQ(readme.architectures.size(), readme.kernels.size())
      << "README.md's install section: a kernel per architecture";
  EXPECT_EQ(readme.kernels, manual.kernels);
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) result.push_back(line);
  return result;
}

// The lines a documented session shows after the command line that starts
// with prompt (or is prompt, where no count is asked for), up to the next
// prompt or the closing line end; "\-" of the manual page read as "-".
// The number in "head -n N" comes back in count.
std::vector<std::string> sessionOutput(const std::string& document,
                                       const std::string& prompt,
                                       const std::string& end,
                                       size_t* count = nullptr) {
  std::vector<std::string> shown;
  bool inside = false;
  for (std::string line : lines(document)) {
    for (size_t at; (at = line.find("\\-")) != std::string::npos;) {
      line.replace(at, 2, "-");
    }
    if (inside && (line.starts_with("$ ") || line == end)) break;
    if (inside) shown.push_back(line);
    // A prompt without a count is the whole command line: the same command
    // piped into another one elsewhere is not the session.
    const bool starts = count ? line.starts_with(prompt) : line == prompt;
    if (!inside && starts) {
      inside = true;
      if (count) *count = std::stoul(line.substr(prompt.size()));
    }
  }
  EXPECT_TRUE(inside) << "no session line starting with " << prompt;
  return shown;
}

// The last blank-separated field of each line: the names of a tar listing.
std::vector<std::string> lastFields(const std::vector<std::string>& listing) {
  std::vector<std::string> names;
  for (const std::string& line : listing) {
    names.push_back(line.substr(line.find_last_of(' ') + 1));
  }
  return names;
}

// The example sessions show what the bundled sample really prints.
TEST(DocsTest, ExampleSessionsMatchTheTool) {
  const char* binary = std::getenv("ACME_MIGRATE_BIN");
  ASSERT_NE(nullptr, binary);
  platform::testutil::TempDir scratch;
  const fs::path dir = scratch.path();
  fs::copy_file(sourceRoot() / "examples/sample-v1.tar", dir / "sample-v1.tar");
  std::string command = "cd '" + dir.string() + "' && '" + binary +
                        "' --archive sample-v1.tar >stdout 2>&1";
  ASSERT_EQ(0, std::system(command.c_str()));
  std::string printed = readFile(dir / "stdout");
  // GNU tar names the entries as the sessions' listings show them.
  ASSERT_EQ(0, std::system(("cd '" + dir.string() +
                            "' && tar -tf backup-v2.tar >names 2>&1")
                               .c_str()));
  const std::vector<std::string> names = lines(readFile(dir / "names"));
  const std::vector<std::string> yaml =
      lines(readFile(dir / "partial-static-conf.yaml"));
  ASSERT_EQ(11u, names.size());
  // The documented excerpt of the configuration: its first count lines.
  const auto yamlHead = [&](size_t count) {
    EXPECT_LE(count, yaml.size());
    return std::vector<std::string>(
        yaml.begin(), yaml.begin() + std::min(count, yaml.size()));
  };

  // The README shows the tab as it is; the manual page as eight spaces.
  std::string readme = readFile(sourceRoot() / "README.md");
  EXPECT_NE(std::string::npos,
            readme.find("$ acme-migrate --archive sample-v1.tar\n" + printed))
      << "README.md lacks the session:\n"
      << printed;
  EXPECT_EQ(names, lastFields(sessionOutput(readme, "$ tar -tvf backup-v2.tar",
                                            "```")))
      << "README.md";
  size_t readmeCount = 0;
  const std::vector<std::string> readmeYAML =
      sessionOutput(readme, "$ head -n ", "```", &readmeCount);
  EXPECT_EQ(yamlHead(readmeCount), readmeYAML) << "README.md";

  std::string manual;
  for (char c : printed) {
    if (c == '\t') {
      manual += "        ";
    } else if (c == '-') {
      manual += "\\-";
    } else if (c == '`') {
      manual += "\\(ga";
    } else {
      manual += c;
    }
  }
  std::string page = readFile(sourceRoot() / "docs/acme-migrate.1");
  EXPECT_NE(
      std::string::npos,
      page.find("$ acme\\-migrate \\-\\-archive sample\\-v1.tar\n" + manual))
      << "docs/acme-migrate.1 lacks the session:\n"
      << manual;
  EXPECT_EQ(names, sessionOutput(page, "$ tar -tf backup-v2.tar", ".EE"))
      << "docs/acme-migrate.1";
  size_t manualCount = 0;
  const std::vector<std::string> manualYAML =
      sessionOutput(page, "$ head -n ", ".EE", &manualCount);
  EXPECT_EQ(yamlHead(manualCount), manualYAML) << "docs/acme-migrate.1";
}

}  // namespace
