// Keeps the manual pages in step with the programs: their lists of
// messages with the programs' tables of messages, and their example
// sessions with what the programs print.
//
// Every message an operator can see is declared once, in the table of the
// library that makes it (platform/errors/message_table.h); each program
// lists its tables in its diagnostics.h. The DIAGNOSTICS section of a
// program's manual page gives each message as a tag in bold with its
// varying parts in italics ("\fIentry\fB: open compressed file: \fIcause\fR"),
// read here as the table writes it ("<entry>: open compressed file:
// <cause>"). Each message of the program's tables has a tag of that text,
// and each tag with fixed text is a message of the tables; a tag that is
// all one varying part stands for the messages of another library (the
// JSON reader's), which keep no table.
//
// acme-migrate's tables are those of diagnostics.h, and its page is
// docs/acme-migrate.1. acme-migrate-check's own are those of
// check/diagnostics.h, and its page, docs/acme-migrate-check.1, explains
// them; the messages it shows after an entry's name are acme-migrate's,
// which that page leaves to the tool's.
#include <gtest/gtest.h>
#include <sys/wait.h>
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

#include "check/diagnostics.h"
#include "diagnostics.h"
#include "pkg/archive/archive.h"
#include "platform/errors/message_table.h"
#include "platform/testutil/archives.h"
#include "platform/testutil/certificate_edits.h"
#include "platform/testutil/files.h"
#include "platform/testutil/pem.h"
#include "platform/testutil/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace errors = platform::errors;

fs::path sourceRoot() {
  const char* root = std::getenv("ACME_SOURCE_DIR");
  return root ? fs::path(root) : fs::current_path().parent_path();
}

std::string readFile(const fs::path& path) {
  return platform::testutil::ReadFile(path.string());
}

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

// Whether a tag says something fixed, outside its varying parts.
bool hasFixedText(std::string_view tag) {
  bool varying = false;
  for (char c : tag) {
    if (c == '<' || c == '>') varying = c == '<';
    if (!varying && std::isalnum(static_cast<unsigned char>(c))) return true;
  }
  return false;
}

// Where the tags of a page and a program's tables disagree, one line each:
// a message of the tables that no tag gives, a tag with fixed text that no
// table declares, a text that two entries declare.
std::vector<std::string> disagreements(
    const std::vector<errors::MessageTable>& tables,
    const std::vector<std::string>& tags, std::string_view page) {
  std::vector<std::string> found;
  const std::set<std::string, std::less<>> documented(tags.begin(), tags.end());
  std::map<std::string_view, std::string_view> declaredBy;
  for (const errors::MessageTable& table : tables) {
    for (const errors::Message& message : table.messages) {
      const std::string text(message.Text());
      const auto [first, once] =
          declaredBy.emplace(message.Text(), table.header);
      if (!once) {
        found.push_back(std::string(first->second) + " and " +
                        std::string(table.header) + " both declare \"" + text +
                        "\"");
      }
      if (!documented.contains(text)) {
        found.push_back(std::string(table.header) + " declares \"" + text +
                        "\", which the DIAGNOSTICS section of " +
                        std::string(page) + " does not explain");
      }
    }
  }
  for (const std::string& tag : tags) {
    if (hasFixedText(tag) && !declaredBy.contains(tag)) {
      found.push_back(std::string(page) + " explains \"" + tag +
                      "\", which no table of the program declares");
    }
  }
  return found;
}

TEST(DocsTest, APageAndTablesDisagreeWhereATextIsOnOneSideOnly) {
  enum class Msg { kOne, kTwo, kThree };
  static constexpr errors::MessageEntry<Msg> kOwn[] = {
      {Msg::kOne, "unable to open backup: <cause>"},
      {Msg::kTwo, "unknown archive type \"<type>\""},
  };
  static constexpr errors::MessageEntry<Msg> kOther[] = {
      {Msg::kOne, "file not found"},
      {Msg::kThree, "unknown archive type \"<type>\""},
  };
  const std::vector<errors::MessageTable> tables = {
      errors::TableOf("own.h", kOwn), errors::TableOf("other.h", kOther)};
  EXPECT_EQ(std::vector<std::string>({
                "other.h declares \"file not found\", which the DIAGNOSTICS "
                "section of page.1 does not explain",
                "own.h and other.h both declare \"unknown archive type "
                "\"<type>\"\"",
                "page.1 explains \"unable to open backup: <name>\", which no "
                "table of the program declares",
                "page.1 explains \"unable to open backup\", which no table "
                "of the program declares",
            }),
            disagreements(tables,
                          {
                              "unable to open backup: <cause>",
                              "unknown archive type \"<type>\"",
                              // The names of the parts are the table's.
                              "unable to open backup: <name>",
                              "unable to open backup",
                              // Another library's messages.
                              "<JSON reader message>",
                          },
                          "page.1"));
  EXPECT_EQ(
      std::vector<std::string>(),
      disagreements({errors::TableOf("own.h", kOwn)},
                    {"unknown archive type \"<type>\"", "<JSON reader message>",
                     "unable to open backup: <cause>"},
                    "page.1"));
}

TEST(DocsTest, TheToolsPageAndTablesGiveTheSameMessages) {
  const std::vector<std::string> tags = manualMessages();
  // A page read as no tags at all would leave only the tables' side.
  ASSERT_GE(tags.size(), 45u);
  EXPECT_EQ(std::vector<std::string>(),
            disagreements(migrate::diagnostics(), tags, "docs/acme-migrate.1"));
}

TEST(DocsTest, TheCheckersPageAndTablesGiveTheSameMessages) {
  const std::vector<std::string> tags = checkerManualMessages();
  ASSERT_GE(tags.size(), 15u);
  EXPECT_EQ(
      std::vector<std::string>(),
      disagreements(check::diagnostics(), tags, "docs/acme-migrate-check.1"));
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

// Where the manual page explains a refused type, it names the types that
// are accepted, as the code spells them.
TEST(DocsTest, TheUnknownTypeEntryNamesTheAcceptedTypes) {
  std::istringstream page(readFile(sourceRoot() / "docs/acme-migrate.1"));
  std::string entry;
  bool inEntry = false;
  for (std::string line; std::getline(page, line);) {
    if (line == ".TP") inEntry = false;
    if (line.find("unknown archive type") != std::string::npos) inEntry = true;
    if (inEntry) entry += line + "\n";
  }
  ASSERT_FALSE(entry.empty());
  for (std::string_view type : {archive::kTar, archive::kZip}) {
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

// The packaging document and the manual page's notes name the same static
// builds and the same kernels they need.
TEST(DocsTest, TheManualPageAndThePackagingDocumentNameTheSameStaticBuilds) {
  StaticBuilds packaging =
      staticBuilds(readFile(sourceRoot() / "docs/packaging.md"));
  StaticBuilds manual = staticBuilds(section(
      readFile(sourceRoot() / "docs/acme-migrate.1"), ".SH NOTES", ".SH "));
  EXPECT_TRUE(packaging.architectures.contains("x86_64") &&
              packaging.architectures.contains("arm64"))
      << "docs/packaging.md names no x86_64 and arm64 tarballs";
  EXPECT_EQ(packaging.architectures, manual.architectures);
  EXPECT_EQ(packaging.architectures.size(), packaging.kernels.size())
      << "docs/packaging.md: a kernel per architecture";
  EXPECT_EQ(packaging.kernels, manual.kernels);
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

  // The manual page shows the tab as eight spaces.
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

// The sessions of the checker that its manual page shows.
void expectCheckerSession(const std::string& command,
                          const std::vector<std::string>& printed) {
  const std::string prompt = "$ " + command;
  EXPECT_EQ(printed,
            sessionOutput(readFile(sourceRoot() / "docs/acme-migrate-check.1"),
                          prompt, ".EE"))
      << "docs/acme-migrate-check.1";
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
