// Keeps the manual pages' lists of messages in step with the code.
//
// A message of the code is the first argument of a call to fatal(), New(),
// Wrap(), Describe() or Fail() in a program's sources, read as its shape:
// the fixed text of its string literals, and a varying part for everything
// else (a name, a number, a cause; Quote() gives a quoted varying part).
// Wrap and Describe add ": " and the cause. The DIAGNOSTICS section of a
// program's manual page gives each message as a tag in bold with its varying
// parts in italics ("\fIentry\fB: open compressed file: \fIcause\fR"). Each
// message of the code must match a tag, and each tag a message of the code.
// Messages made with NewNeverShown() or WrapNeverShown() are the code's own
// statement that no operator sees them: they need no tag, and may have none.
//
// acme-migrate's sources are the command's, pkg/, and the platform pieces
// whose messages reach the operator (the flag parser, the tar and zip
// readers, the shared error values); its page is docs/acme-migrate.1.
// acme-migrate-check's own are those of check/, and its page,
// docs/acme-migrate-check.1, explains them; the messages it shows after an
// entry's name are acme-migrate's, which that page leaves to the tool's. It
// may also explain the flag parser's, which it uses.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/archive/archive.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/certificate_edits.h"
#include "platform/testutil/files.h"
#include "platform/testutil/pem.h"
#include "platform/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;

fs::path sourceRoot() {
  const char* root = std::getenv("ACME_SOURCE_DIR");
  return root ? fs::path(root) : fs::current_path().parent_path();
}

std::string readFile(const fs::path& path) {
  return platform::testutil::ReadFile(path.string());
}

// Stands for a varying part in the shape of a message.
constexpr char kVaries = '\x01';

// A shape as people write it: every "<...>" is a varying part, so that
// "<entry>: open compressed file: <cause>" and "<>: open compressed file: <>"
// are the same shape.
std::string shapeOf(std::string_view written) {
  std::string shape;
  for (size_t i = 0; i < written.size(); ++i) {
    size_t close = written[i] == '<' ? written.find('>', i) : std::string::npos;
    if (close == std::string::npos) {
      shape += written[i];
    } else {
      shape += kVaries;
      i = close;
    }
  }
  return shape;
}

// The shape with its varying parts shown as "<>".
std::string shown(std::string_view shape) {
  std::string text;
  for (char c : shape) {
    if (c == kVaries) {
      text += "<>";
    } else {
      text += c;
    }
  }
  return text;
}

// Whether the shape says something fixed, and not only ": " between causes.
bool hasFixedText(std::string_view shape) {
  return std::any_of(shape.begin(), shape.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c));
  });
}

// Whether the documented shape is what the made shape prints, each varying
// part of made standing for a piece of the document that is not empty and
// that accepts() takes.
template <typename Accepts>
bool matches(std::string_view made, std::string_view documented,
             const Accepts& accepts) {
  if (made.empty()) return documented.empty();
  if (made[0] != kVaries) {
    return !documented.empty() && documented[0] == made[0] &&
           matches(made.substr(1), documented.substr(1), accepts);
  }
  for (size_t length = 1; length <= documented.size(); ++length) {
    if (accepts(documented.substr(0, length)) &&
        matches(made.substr(1), documented.substr(length), accepts)) {
      return true;
    }
  }
  return false;
}

// The flag parser, which both programs use.
constexpr const char* kFlagParser = "platform/flag/flag.cc";

// The sources whose messages the operator of acme-migrate can see.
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
       {kFlagParser, "platform/tar/reader.cc", "platform/zip/reader.cc",
        "platform/errors/errors.cc"}) {
    files.push_back(root / file);
  }
  std::sort(files.begin(), files.end());
  return files;
}

// acme-migrate-check's own sources.
std::vector<fs::path> checkerMessageSources() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(sourceRoot() / "check")) {
    const fs::path& path = entry.path();
    if (path.extension() == ".cc" &&
        !path.filename().string().ends_with("_test.cc")) {
      files.push_back(path);
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// A C++ source as a stream of tokens: string literals (decoded), single
// other characters, and one blank for each run of white space, which ends a
// word; comments and character literals are skipped.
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
    } else if (std::isspace(static_cast<unsigned char>(c))) {
      if (tokens.empty() || tokens.back().literal ||
          tokens.back().text != " ") {
        tokens.push_back({false, " "});
      }
      ++i;
    } else {
      tokens.push_back({false, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool isBlank(const Token& token) { return !token.literal && token.text == " "; }

bool isWordChar(const Token& token) {
  return !token.literal &&
         (std::isalnum(static_cast<unsigned char>(token.text[0])) ||
          token.text[0] == '_');
}

// The functions that make a message from their first argument.
struct Maker {
  std::string_view name;
  bool addsCause;   // Wrap and Describe print ": " and the cause after it
  bool neverShown;  // the code states that no operator sees the message
};
constexpr Maker kMakers[] = {
    {"fatal", false, false},        {"New", false, false},
    {"Fail", false, false},         {"Wrap", true, false},
    {"Describe", true, false},      {"NewNeverShown", false, true},
    {"WrapNeverShown", true, true},
};

// The shape of an argument, from its tokens: operands joined by "+", each
// a string literal (fixed text), a call of Quote (a quoted varying part) or
// anything else (a varying part).
std::string argumentShape(const std::vector<Token>& tokens) {
  std::string shape;
  auto addVarying = [&shape] {
    if (shape.empty() || shape.back() != kVaries) shape += kVaries;
  };
  size_t start = 0;
  while (start < tokens.size()) {
    size_t end = start;
    int depth = 0;
    for (; end < tokens.size(); ++end) {
      const Token& token = tokens[end];
      if (token.literal) continue;
      if (token.text == "(") ++depth;
      if (token.text == ")") --depth;
      if (token.text == "+" && depth == 0) break;
    }
    bool allLiterals = true;
    std::string callee, word;
    for (size_t i = start; i < end; ++i) {
      allLiterals = allLiterals && (tokens[i].literal || isBlank(tokens[i]));
      if (isWordChar(tokens[i])) {
        word += tokens[i].text;
        continue;
      }
      if (tokens[i].text == "(" && callee.empty()) callee = word;
      word.clear();
    }
    if (allLiterals) {
      for (size_t i = start; i < end; ++i) {
        if (tokens[i].literal) shape += tokens[i].text;
      }
    } else if (callee == "Quote") {
      shape += '"';
      shape += kVaries;
      shape += '"';
    } else {
      addVarying();
    }
    start = end + 1;
  }
  return shape;
}

struct MadeMessage {
  std::string shape;
  // A message made alone can be the kind of Describe(kind, cause), which
  // prints it with a cause after it.
  bool mayTakeCause = false;
  std::string file;
};

struct CodeMessages {
  std::vector<MadeMessage> shown;
  std::vector<MadeMessage> neverShown;
  std::set<std::string, std::less<>> literals;  // of the sources
};

void addMessages(const std::string& source, const std::string& file,
                 CodeMessages& messages) {
  std::vector<Token> tokens = tokenize(source);
  std::string word;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.literal) messages.literals.insert(token.text);
    if (isWordChar(token)) {
      word += token.text;
      continue;
    }
    const Maker* maker = nullptr;
    for (const Maker& candidate : kMakers) {
      if (word == candidate.name) maker = &candidate;
    }
    word.clear();
    if (token.text != "(" || maker == nullptr) continue;
    // The first argument: up to a comma or the closing parenthesis at this
    // depth.
    std::vector<Token> argument;
    int depth = 0;
    for (size_t j = i + 1; j < tokens.size(); ++j) {
      if (isBlank(tokens[j])) continue;
      const std::string& text = tokens[j].text;
      if (!tokens[j].literal) {
        if (text == "(") ++depth;
        if ((text == ")" && depth-- == 0) || (text == "," && depth == 0)) {
          break;
        }
      }
      argument.push_back(tokens[j]);
    }
    MadeMessage made{argumentShape(argument), maker->name == "New", file};
    if (maker->addsCause) made.shape += std::string(": ") + kVaries;
    if (!hasFixedText(made.shape)) continue;
    (maker->neverShown ? messages.neverShown : messages.shown)
        .push_back(std::move(made));
  }
}

CodeMessages codeMessages(const std::vector<fs::path>& sources) {
  CodeMessages messages;
  for (const fs::path& file : sources) {
    addMessages(readFile(file), file.lexically_relative(sourceRoot()).string(),
                messages);
  }
  return messages;
}

CodeMessages codeMessages() { return codeMessages(messageSources()); }

// The tag lines of the DIAGNOSTICS section of a manual page, with roff
// escapes undone and italic text (the varying parts) shown as <text>.
std::vector<std::string> manualMessages(const std::string& page) {
  std::istringstream lines(page);
  std::vector<std::string> messages;
  std::string line;
  bool inDiagnostics = false, tagNext = false;
  while (std::getline(lines, line)) {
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

std::vector<std::string> manualMessages() {
  return manualMessages(readFile(sourceRoot() / "docs/acme-migrate.1"));
}

std::vector<std::string> checkerManualMessages() {
  return manualMessages(readFile(sourceRoot() / "docs/acme-migrate-check.1"));
}

// The made message that prints the documented one, if any. Where the code
// has a varying part, the document has one too, or text that is a whole
// string literal of the code ("invalid syntax" after "parsing \"<text>\": ");
// anything else names text the code does not print, such as quotes that
// the code leaves out.
const MadeMessage* printedBy(
    const std::vector<MadeMessage>& made, const std::string& documented,
    const std::set<std::string, std::less<>>& literals) {
  const std::string shape = shapeOf(documented);
  const auto accepts = [&literals](std::string_view fill) {
    return fill == std::string_view(&kVaries, 1) || literals.contains(fill);
  };
  for (const MadeMessage& message : made) {
    std::string madeShape = message.shape;
    if (matches(madeShape, shape, accepts)) return &message;
    madeShape += std::string(": ") + kVaries;
    if (message.mayTakeCause && matches(madeShape, shape, accepts)) {
      return &message;
    }
  }
  return nullptr;
}

TEST(DocsTest, TheScanReadsEachMessageAsItsShape) {
  CodeMessages messages;
  addMessages(
      R"cc(
        fatal("unable to open backup: " + archiveBytes.error().Message());
        return Fail("flag needs an argument: -" + std::string(name));
        errors::Describe(name + ": open compressed file", entry.error());
        errors::New("parsing " + errors::Quote(text) + ": " + reason);
        errors::New("zip: TOC declares impossible " + std::to_string(records) +
                    " files in " + std::to_string(size) + " byte zip");
        errors::Wrap(
            "unable to add version "
            "to backup archive",
            err);
        errors::Fail(errors::New("ACME not enabled"));
        errors::Fail(err);
        Error Wrap(std::string_view phrase, const Error& cause) {
          errors::Describe(errReaderNotCreated(), reader.error());
          fatal(err.Message());  // fatal("a comment")
          errors::NewNeverShown("flag: help requested");
          errors::WrapNeverShown("unable to write NotAfter", err);
      )cc",
      "example.cc", messages);
  std::vector<std::string> shown, neverShown;
  for (const MadeMessage& made : messages.shown) {
    shown.push_back(::shown(made.shape));
  }
  for (const MadeMessage& made : messages.neverShown) {
    neverShown.push_back(::shown(made.shape));
  }
  EXPECT_EQ(std::vector<std::string>({
                "unable to open backup: <>",
                "flag needs an argument: -<>",
                "<>: open compressed file: <>",
                "parsing \"<>\": <>",
                "zip: TOC declares impossible <> files in <> byte zip",
                "unable to add version to backup archive: <>",
                "ACME not enabled",
            }),
            shown);
  EXPECT_EQ(std::vector<std::string>(
                {"flag: help requested", "unable to write NotAfter: <>"}),
            neverShown);
}

TEST(DocsTest, TheManualPageIsReadAsTagsWithVaryingParts) {
  const std::string page = R"roff(.SH OPTIONS
.TP
\fBnot a message\fR
.SH DIAGNOSTICS
Text before the tags.
.TP
\fIentry\fB: open compressed file: \fIcause\fR
What it means.
.TQ
\fBparsing \(dq\fItext\fB\(dq: invalid syntax\fR
.TP
\fBflag needs an argument: \-\fIname\fR
.SH EXAMPLES
.TP
\fBnot a message either\fR
)roff";
  EXPECT_EQ(std::vector<std::string>({
                "<entry>: open compressed file: <cause>",
                "parsing \"<text>\": invalid syntax",
                "flag needs an argument: -<name>",
            }),
            manualMessages(page));
}

TEST(DocsTest, ADocumentedMessageMatchesTheShapeTheCodePrints) {
  // The sources hold an empty literal too.
  const std::set<std::string, std::less<>> literals = {"", "invalid syntax",
                                                       "value out of range"};
  struct Case {
    std::string made;
    bool mayTakeCause;
    std::string documented;
    bool printed;
  } cases[] = {
      {"unable to open backup: <>", false, "unable to open backup: <cause>",
       true},
      {"unable to open backup: <>", false, "unable to open backup", false},
      {"unable to open backup: <>", false, "unable to open: <cause>", false},
      {"<>: open compressed file: <>", false,
       "<entry>: open compressed file: <cause>", true},
      {"<>: open compressed file: <>", false, "open compressed file: <cause>",
       false},
      {"<>: open compressed file: <>", false,
       "version: open compressed file: <cause>", false},
      {"parsing \"<>\": <>", false, "parsing \"<text>\": invalid syntax", true},
      {"parsing \"<>\": <>", false, "parsing \"<text>\": value out of range",
       true},
      {"parsing \"<>\": <>", false, "parsing \"<text>\": bad syntax", false},
      {"parsing \"<>\": <>", false, "parsing <text>: invalid syntax", false},
      {"parsing \"<>\": <>", false, "parsing \"<text>\": \"invalid syntax\"",
       false},
      {"unknown archive type \"<>\"", false, "unknown archive type \"<type>\"",
       true},
      {"unknown archive type <>", false, "unknown archive type \"<type>\"",
       false},
      {"zip: TOC declares impossible <> files in <> byte zip", false,
       "zip: TOC declares impossible <count> files in <size> byte zip", true},
      {"zip: TOC declares impossible <> files in <> byte zip", false,
       "zip: TOC declares impossible <count> files", false},
      {"unable to create archive reader", true,
       "unable to create archive reader: <cause>", true},
      {"unable to create archive reader", false,
       "unable to create archive reader: <cause>", false},
      {"flag needs an argument: -<>", false, "flag needs an argument: -<name>",
       true},
      {"flag needs an argument: -<>", false, "flag needs an argument: -",
       false},
      {"<> is the input archive", false, "<file> is the input archive", true},
      {"<> is the input archive", false, " is the input archive", false},
      {"file not found", true, "file not found", true},
      {"tar: invalid tar header", false, "tar: invalid header", false},
  };
  for (const Case& c : cases) {
    std::vector<MadeMessage> made = {{shapeOf(c.made), c.mayTakeCause, ""}};
    EXPECT_EQ(c.printed, printedBy(made, c.documented, literals) != nullptr)
        << c.made << " / " << c.documented;
  }
}

TEST(DocsTest, TheMessageScanFindsTheKnownMessages) {
  CodeMessages code = codeMessages();
  // Guards the scan of the real sources: a scan that found nothing would
  // make the checks below pass.
  std::set<std::string> shapes;
  for (const MadeMessage& made : code.shown) shapes.insert(shown(made.shape));
  for (const char* message :
       {"Please specify a v1 archive with the `--archive` flag",
        "unable to open backup: <>", "unable to parse old ACME certificate: <>",
        "unknown archive type \"<>\"", "<>: open compressed file: <>",
        "zip: checksum error", "flag needs an argument: -<>",
        "unable to encode partial static configuration: <>"}) {
    EXPECT_TRUE(shapes.contains(message)) << message;
  }
  EXPECT_GE(shapes.size(), 45u);
  EXPECT_FALSE(code.neverShown.empty());
  EXPECT_GE(manualMessages().size(), 45u);
}

// Each message the code shows matches one that the page documents.
void expectEveryMessageExplained(const CodeMessages& code,
                                 const std::vector<std::string>& documented,
                                 const std::string& page,
                                 const std::string& remedy) {
  for (const MadeMessage& made : code.shown) {
    const std::vector<MadeMessage> one = {made};
    bool explained = false;
    for (const std::string& message : documented) {
      if (printedBy(one, message, code.literals)) explained = true;
    }
    EXPECT_TRUE(explained) << made.file << " makes \"" << shown(made.shape)
                           << "\", which the DIAGNOSTICS section of " << page
                           << " does not explain" << remedy;
  }
}

TEST(DocsTest, TheManualPageExplainsEveryMessage) {
  expectEveryMessageExplained(
      codeMessages(), manualMessages(), "docs/acme-migrate.1",
      " (or mark the message as never shown where it is made)");
}

TEST(DocsTest, TheManualPageDocumentsOnlyMessagesOfTheCode) {
  const CodeMessages code = codeMessages();
  for (const std::string& message : manualMessages()) {
    if (!hasFixedText(shapeOf(message))) continue;
    EXPECT_NE(nullptr, printedBy(code.shown, message, code.literals))
        << "docs/acme-migrate.1 documents \"" << message
        << "\", which the code does not print";
    const MadeMessage* hidden =
        printedBy(code.neverShown, message, code.literals);
    EXPECT_EQ(nullptr, hidden)
        << "docs/acme-migrate.1 documents \"" << message << "\", which "
        << (hidden ? hidden->file : "") << " says no operator sees";
  }
}

TEST(DocsTest, TheCheckerMessageScanFindsItsKnownMessages) {
  std::set<std::string> shapes;
  for (const MadeMessage& made : codeMessages(checkerMessageSources()).shown) {
    shapes.insert(shown(made.shape));
  }
  for (const char* message :
       {"missing archive argument", "unexpected argument: <>",
        "unable to write the list to standard output"}) {
    EXPECT_TRUE(shapes.contains(message)) << message;
  }
  EXPECT_GE(checkerManualMessages().size(), 5u);
}

TEST(DocsTest, TheCheckerPageExplainsEveryMessageOfTheChecker) {
  expectEveryMessageExplained(codeMessages(checkerMessageSources()),
                              checkerManualMessages(),
                              "docs/acme-migrate-check.1", "");
}

TEST(DocsTest, TheCheckerPageDocumentsOnlyMessagesOfTheChecker) {
  std::vector<fs::path> sources = checkerMessageSources();
  sources.push_back(sourceRoot() / kFlagParser);
  const CodeMessages code = codeMessages(sources);
  for (const std::string& message : checkerManualMessages()) {
    if (!hasFixedText(shapeOf(message))) continue;
    EXPECT_NE(nullptr, printedBy(code.shown, message, code.literals))
        << "docs/acme-migrate-check.1 documents \"" << message
        << "\", which neither check/ nor the flag parser prints";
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

// The messages are listed once, in the manual page: the README says how
// they are shaped and where to find them.
TEST(DocsTest, TheReadmeLeavesTheMessagesToTheManualPage) {
  const std::string messages =
      section(readFile(sourceRoot() / "README.md"), "## Messages", "## ");
  ASSERT_FALSE(messages.empty()) << "README.md has no \"## Messages\"";
  std::string prose = messages;
  std::replace(prose.begin(), prose.end(), '\n', ' ');
  EXPECT_NE(std::string::npos, prose.find("man acme-migrate")) << messages;
  EXPECT_NE(std::string::npos, prose.find("man ./docs/acme-migrate.1"))
      << messages;
  EXPECT_NE(std::string::npos, prose.find("DIAGNOSTICS")) << messages;
  for (const std::string& line : [&] {
         std::vector<std::string> all;
         std::istringstream in(messages);
         for (std::string line; std::getline(in, line);) all.push_back(line);
         return all;
       }()) {
    EXPECT_FALSE(line.starts_with("|"))
        << "README.md's Messages section holds a table again: " << line;
  }
}

// Where the manual page explains a refused type, and where the README
// describes --archive, they name the types that are accepted, as the code
// spells them.
TEST(DocsTest, TheUnknownTypeEntriesNameTheAcceptedTypes) {
  std::istringstream usage(
      section(readFile(sourceRoot() / "README.md"), "## Usage", "## "));
  std::string row;
  for (std::string line; std::getline(usage, line);) {
    if (line.starts_with("| `--archive`")) row = line;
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
// prompt or the closing line end; "\-" of the manual page read as "-",
// "\e" as "\".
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
    for (size_t at = 0; (at = line.find("\\e", at)) != std::string::npos;
         ++at) {
      line.replace(at, 2, "\\");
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

// What acme-migrate-check prints for the archive named name, holding
// bytes: its list on standard output, then its summary on standard error,
// and its exit status.
struct CheckerSession {
  std::vector<std::string> printed;
  int status = -1;
};

CheckerSession runChecker(const std::string& name, const std::string& bytes,
                          const std::string& options = "") {
  // The checker is built beside the tool.
  const char* tool = std::getenv("ACME_MIGRATE_BIN");
  EXPECT_NE(nullptr, tool);
  if (tool == nullptr) return {};
  const std::string binary =
      (fs::path(tool).parent_path() / "acme-migrate-check").string();
  platform::testutil::TempDir scratch;
  const fs::path dir = scratch.path();
  platform::testutil::WriteFile((dir / name).string(), bytes);
  const std::string command = "cd '" + dir.string() + "' && '" + binary + "' " +
                              options + "'" + name + "' >stdout 2>stderr";
  CheckerSession session;
  const int status = std::system(command.c_str());
  session.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  session.printed = lines(readFile(dir / "stdout"));
  for (const std::string& line : lines(readFile(dir / "stderr"))) {
    session.printed.push_back(line);
  }
  return session;
}

// The sessions of the checker that the README and its manual page show.
void expectCheckerSession(const std::string& command,
                          const std::vector<std::string>& printed) {
  const std::string prompt = "$ " + command;
  EXPECT_EQ(printed,
            sessionOutput(readFile(sourceRoot() / "docs/acme-migrate-check.1"),
                          prompt, ".EE"))
      << "docs/acme-migrate-check.1";
  EXPECT_EQ(printed,
            sessionOutput(readFile(sourceRoot() / "README.md"), prompt, "```"))
      << "README.md";
}

// The checker's example on the bundled sample shows what it prints there.
TEST(DocsTest, TheCheckerExampleOfTheSampleMatchesTheChecker) {
  const CheckerSession session = runChecker(
      "sample-v1.tar", readFile(sourceRoot() / "examples/sample-v1.tar"));
  EXPECT_EQ(0, session.status);
  ASSERT_FALSE(session.printed.empty());
  expectCheckerSession("acme-migrate-check sample-v1.tar", session.printed);
}

// The backup that the examples of a damaged backup describe: an account
// entry cut short whose directory holds two certificates, a certificate
// whose RSA modulus is 0, a certificate with the key of one of another
// kind, a certificate in a directory that is no account's name.
std::string damagedBackup() {
  namespace der = platform::testutil::der;
  const std::string config =
      R"({"ACME":{"HTTPChallenge":{"EntryPoint":"web"}}})";
  const auto certificate = [](const std::string& pem,
                              const std::string& key = "rsa.key") {
    return R"({"Domain":{"Main":"www.example.com"},"Certificate":")" +
           platform::testutil::EncodeBase64(pem) + R"(","Key":")" +
           platform::testutil::EncodeBase64(
               platform::testutil::ReadFixture(key)) +
           R"(","AccountName":"prod"})";
  };
  const std::string good = platform::testutil::ReadFixture("rsa.crt");
  der::Node refused = der::Parse(platform::testutil::PemBlockDer(good));
  der::EditRsaKey(refused, [](der::Node& key) { key[0] = der::Integer(0); });
  const std::string account =
      R"({"Email":"a@example.com","PrivateKey":")" +
      platform::testutil::EncodeBase64(
          platform::testutil::ReadFixture("account.der")) +
      R"(","Name":"prod"})";
  const platform::testutil::Entries entries = {
      {"version", "1"},
      {"config.json", config},
      {"acme/prod/account.json", account},
      {"acme/prod/certificates/abc.json",
       certificate(
           platform::testutil::PemBlock("CERTIFICATE", der::Encode(refused)))},
      {"acme/prod/certificates/def.json", certificate(good)},
      {"acme/prod/certificates/ghi.json", certificate(good, "ec.key")},
      {"acme/staging/account.json", R"({"Email":"a@exam)"},
      {"acme/staging/certificates/s1.json", certificate(good)},
      {"acme/staging/certificates/s2.json", certificate(good)},
      {"acme/old/certificates/x7k9.json", certificate(good)},
  };
  return platform::testutil::MakeZip(entries);
}

// The example of a damaged backup is what the checker prints for the backup
// it describes.
TEST(DocsTest, TheCheckerExampleOfADamagedBackupMatchesTheChecker) {
  const CheckerSession session = runChecker("backup.zip", damagedBackup());
  EXPECT_EQ(1, session.status);
  ASSERT_FALSE(session.printed.empty());
  expectCheckerSession("acme-migrate-check backup.zip", session.printed);
}

// And as JSON, which the manual page shows.
TEST(DocsTest, TheCheckerJsonExampleMatchesTheChecker) {
  const CheckerSession session =
      runChecker("backup.zip", damagedBackup(), "--format json --archive ");
  EXPECT_EQ(1, session.status);
  ASSERT_FALSE(session.printed.empty());
  EXPECT_EQ(session.printed,
            sessionOutput(readFile(sourceRoot() / "docs/acme-migrate-check.1"),
                          "$ acme-migrate-check --format json --archive "
                          "backup.zip",
                          ".EE"));
}

}  // namespace
