/*
 * Checks the v2 archive and the output protocol beneath it, using inventories built by hand and
 * real files in temporary folders. GenerateNewArchiveTest writes an archive into memory or into
 * its folder, then compares entries, error messages and the names left in the folder.
 * CommitOutputTest calls commitOutput directly, with small fills that succeed or fail at a chosen
 * step. Both use ObstacleInPlace to make the late steps fail, and both expect the earlier file to
 * survive such a failure with no new file beside it.
 */
#include "v2.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>

#include "pkg/tlsutil/parse.h"
#include "platform/io/interrupt.h"
#include "platform/io/writer.h"
#include "platform/testutil/certificate_edits.h"
#include "platform/testutil/files.h"
#include "platform/testutil/temp_dir.h"
#include "tests/harness.h"

namespace migrate {
namespace {

using platform::testutil::Entries;
using platform::testutil::ReadFile;
using platform::testutil::TempDir;
using platform::testutil::WriteFile;
using testing_harness::fileMode;
using testing_harness::readArchive;

// What stands in the way of an output while it lives: a file-size limit of
// 1 KiB, or every place for a name that the interrupt handler would remove
// taken, so that no new file can be named.
enum class Obstacle { kNone, kFileSizeLimit, kNoPlaceForNames };

// The obstacle lasts as long as the object. Tests therefore declare it in an inner block around
// the one call under test, so that it is gone before they read the folder or prepare the next
// case.
class ObstacleInPlace {
 public:
  explicit ObstacleInPlace(Obstacle obstacle) {
    if (obstacle == Obstacle::kFileSizeLimit) limit_.emplace(1024);
    if (obstacle == Obstacle::kNoPlaceForNames) {
      // Hold returns an error, so false means the place was taken. The array has exactly
      // kNamesHeldAtOnce elements, which leaves no place free once the loop ends; under the other
      // obstacles they hold nothing.
      for (auto& name : held_) EXPECT_FALSE(name.Hold(-1, "elsewhere"));
    }
  }

 private:
  std::optional<platform::testutil::FileSizeLimit> limit_;
  std::array<platform::io::NameRemovedOnInterrupt,
             platform::io::kNamesHeldAtOnce>
      held_;
};

// Each test writes into a fresh folder.
class GenerateNewArchiveTest : public ::testing::Test {
 protected:
  GenerateNewArchiveTest()
      : folder_(*platform::io::Folder::Open(dir_.path())),
        output_{folder_, std::nullopt} {}

  // The archive's bytes, made in memory.
  static platform::errors::Result<std::string> write(
      std::string_view challengeType, const std::vector<oldAccount>& accounts,
      const certificateMap& certificates, const archive::Type& type) {
    // Going straight to writeNewArchive leaves commitOutput out, so these tests see only the
    // archive's content and its errors. On failure the bytes written so far are dropped and just
    // the error comes back.
    platform::io::StringWriter out;
    if (auto err =
            writeNewArchive(out, challengeType, accounts, certificates, type)) {
      return platform::errors::Fail(err);
    }
    return out.Bytes();
  }
  platform::errors::Error generate(std::string_view challengeType,
                                   const std::vector<oldAccount>& accounts,
                                   const certificateMap& certificates,
                                   const archive::Type& type) {
    return generateNewArchive(output_, challengeType, accounts, certificates,
                              type);
  }
  std::string file(const std::string& name) const { return dir_.file(name); }
  // The names in the folder, sorted.
  std::vector<std::string> folder() const {
    return platform::testutil::FolderNames(dir_.path());
  }

  static oldAccount account(const std::string& name) {
    oldAccount account;
    account.Name = name;
    account.Email = name + "@example.com";
    return account;
  }
  static std::string fixture(const std::string& name) {
    return ReadFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/" + name);
  }
  // A certificate of these PEM bytes as the scan keeps it: the expiry read
  // when it parses.
  static scannedCertificate scanned(const std::string& pem,
                                    const std::string& accountName) {
    scannedCertificate certificate;
    certificate.record.Domain.Main = "www.example.com";
    certificate.record.Certificate =
        platform::json::Base64Bytes::FromBytes(pem);
    certificate.record.AccountName = accountName;
    // Bytes that do not parse leave notAfter empty, and that is what makes encodeCertificate parse
    // them again and report the error. The failure tests rely on it.
    if (auto notAfter = tlsutil::ParseCertExpiry(pem)) {
      certificate.notAfter = *notAfter;
    }
    return certificate;
  }
  static scannedCertificate certificate(const std::string& pemFile,
                                        const std::string& accountName) {
    return scanned(fixture(pemFile), accountName);
  }
  // Keeps the order of the entries and any repeated name, so a test can pin the sequence in which
  // the archive was written.
  static std::vector<std::string> names(const Entries& entries) {
    std::vector<std::string> names;
    for (const auto& entry : entries) names.push_back(entry.first);
    return names;
  }

  // Members are built in this order: the directory has to exist before folder_ opens its path, and
  // output_ is made from folder_. The input starts out absent, and a test that needs one sets it.
  TempDir dir_;
  platform::io::Folder folder_;
  outputFolder output_;
};

// An empty inventory is still a valid archive. The in-memory bytes and the file on disk are both
// read back, so a difference between the two ways of writing would show.
TEST_F(GenerateNewArchiveTest, NoAccountsGivesTheVersionAlone) {
  for (std::string type : {"tar", "zip"}) {
    EXPECT_EQ((Entries{{"version", "2"}}),
              readArchive(type, write("http", {}, {}, type).value()));
    // An Error is false when there is none, so ASSERT_FALSE here means that the archive was
    // written.
    ASSERT_FALSE(generate("http", {}, {}, type));
    EXPECT_EQ((Entries{{"version", "2"}}),
              readArchive(type, ReadFile(file("backup-v2." + type))));
    EXPECT_EQ(0600u, fileMode(file("backup-v2." + type)));
    EXPECT_EQ((std::vector<std::string>{"backup-v2." + type}), folder());
    // Removed so that the folder check of the next type again expects a single name.
    std::filesystem::remove(file("backup-v2." + type));
  }
}

// The empty challenge type leaves the hyphen in place, so "prod" is filed under "prod-".
// Identifiers go in as zz, aa and come out sorted; "prod" is listed twice and so is written twice
// with its certificates; "default" has none, and "orphan" has no account and does not appear.
TEST_F(GenerateNewArchiveTest, EntriesAreFiledUnderTheResolverName) {
  certificateMap certificates;
  certificates["prod"]["zz"] = certificate("ec.crt", "prod");
  certificates["prod"]["aa"] = certificate("rsa.crt", "elsewhere");
  certificates["orphan"]["x"] = certificate("ec.crt", "orphan");
  std::vector<oldAccount> accounts = {account("prod"), account("default"),
                                      account("prod")};
  Entries entries =
      readArchive("tar", write("", accounts, certificates, "tar").value());
  EXPECT_EQ((std::vector<std::string>{
                "version", "acme/prod-/account.json", "acme/prod-/aa.json",
                "acme/prod-/zz.json", "acme/default-/account.json",
                "acme/prod-/account.json", "acme/prod-/aa.json",
                "acme/prod-/zz.json"}),
            names(entries));
  // Entry 2 is acme/prod-/aa.json. The folder comes from the map's key, while the record keeps the
  // account name its certificate carried, here "elsewhere".
  EXPECT_NE(std::string::npos,
            entries[2].second.find(R"("resolverName":"elsewhere")"));
  EXPECT_NE(std::string::npos, entries[2].second.find(R"("ConfigID":"aa")"));
}

// The two causes differ in how far parsing gets: text without any PEM block cannot be decoded,
// while a key file does hold a PEM block, but not one with a certificate.
TEST_F(GenerateNewArchiveTest, AFailureKeepsTheEarlierArchive) {
  struct Case {
    std::string pem, cause;
  } cases[] = {
      {"no pem at all", "unable to decode certificate"},
      {ReadFile(std::string(ACME_SOURCE_DIR) + "/tests/testdata/ec.key"),
       "invalid certificate"},
  };
  for (const auto& c : cases) {
    for (std::string type : {"tar", "zip"}) {
      SCOPED_TRACE(type + " " + c.cause);
      WriteFile(file("backup-v2." + type), "the earlier run's archive");
      certificateMap certificates;
      // This good certificate sorts before the failing one, so the version, the account and one
      // certificate have already gone in when the run stops. That makes it a failure in
      // mid-archive, not at its start.
      certificates["prod"]["a"] = certificate("ec.crt", "prod");
      certificates["prod"]["b"] = scanned(c.pem, "prod");
      auto err = generate("dns", {account("prod")}, certificates, type);
      EXPECT_EQ("unable to parse old ACME certificate: " + c.cause,
                err.Message());
      EXPECT_EQ("the earlier run's archive",
                ReadFile(file("backup-v2." + type)));
      EXPECT_EQ((std::vector<std::string>{"backup-v2." + type}), folder());
      std::filesystem::remove(file("backup-v2." + type));
    }
  }
}

TEST_F(GenerateNewArchiveTest, AnExistingFileIsReplacedByAPrivateOne) {
  // Made by us but readable by all: a file of our own takes its place.
  WriteFile(file("backup-v2.tar"), std::string(5000, 'x'));
  chmod(file("backup-v2.tar").c_str(), 0644);
  ASSERT_FALSE(generate("http", {}, {}, "tar"));
  EXPECT_EQ(0600u, fileMode(file("backup-v2.tar")));
  // A tar with the single entry "version" takes a 512-byte header, one 512-byte data block and
  // 1024 bytes of zeros at its end, 2048 in all. Nothing of the 5000 earlier bytes may remain
  // behind it.
  EXPECT_EQ(2048u, ReadFile(file("backup-v2.tar")).size());

  // A symbolic link is replaced, and what it pointed to left alone.
  WriteFile(file("elsewhere"), "not an archive");
  // The target is relative, so the link leads to the file written just above. Had the archive been
  // written through the link, that file's text would have changed.
  std::filesystem::create_symlink("elsewhere", file("backup-v2.zip"));
  ASSERT_FALSE(generate("http", {}, {}, "zip"));
  EXPECT_FALSE(std::filesystem::is_symlink(file("backup-v2.zip")));
  EXPECT_EQ("not an archive", ReadFile(file("elsewhere")));
  EXPECT_EQ((Entries{{"version", "2"}}),
            readArchive("zip", ReadFile(file("backup-v2.zip"))));
}

TEST_F(GenerateNewArchiveTest, OwnedByAnotherUserIsReplacedByOurs) {
  // Changing a file's owner takes root's rights, so an ordinary user's run skips this test.
  if (geteuid() != 0) GTEST_SKIP() << "only root can give a file away";
  WriteFile(file("backup-v2.tar"), "someone else's");
  ASSERT_EQ(0, chown(file("backup-v2.tar").c_str(), 65534, 65534));
  ASSERT_FALSE(generate("http", {}, {}, "tar"));
  struct stat info {};
  ASSERT_EQ(0, stat(file("backup-v2.tar").c_str(), &info));
  EXPECT_EQ(0u, info.st_uid);
  // The mask strips the file type from st_mode and keeps the permission, set-id and sticky bits,
  // so a stray special bit would fail the comparison too.
  EXPECT_EQ(0600u, info.st_mode & 07777);
}

TEST_F(GenerateNewArchiveTest, TheInputIsNeverReplaced) {
  WriteFile(file("in.tar"), "the only copy");
  // The input is known by its identity and not by its path. This is how the hard link and the
  // symbolic link below, both under other names, are still recognised as the input.
  output_.input = *platform::io::Folder::Working().IdentityOf(file("in.tar"));
  // The input under the output's name, by its own name, a hard link or a
  // symbolic link.
  std::filesystem::create_hard_link(file("in.tar"), file("backup-v2.tar"));
  std::filesystem::create_symlink("in.tar", file("backup-v2.zip"));
  for (std::string type : {"tar", "zip"}) {
    // The tar run meets the hard link and the zip run the symbolic link, and both must be refused
    // at the creation step.
    EXPECT_EQ("unable to create new archive file: backup-v2." + type +
                  " is the input archive",
              generate("http", {}, {}, type).Message());
  }
  EXPECT_EQ("the only copy", ReadFile(file("in.tar")));
  // All three names must still be there: a refusal that had already removed the link would show up
  // in this list.
  EXPECT_EQ(
      (std::vector<std::string>{"backup-v2.tar", "backup-v2.zip", "in.tar"}),
      folder());
}

TEST_F(GenerateNewArchiveTest, CreationFailuresLeaveNothingBehind) {
  // A directory already bears the output's name, so the zip run is refused when the file is
  // created, before any archiver exists.
  std::filesystem::create_directory(file("backup-v2.zip"));
  EXPECT_EQ(
      "unable to create new archive file: open backup-v2.zip: is a directory",
      generate("http", {}, {}, "zip").Message());

  // Nothing stands in the way of backup-v2.gz, so creation succeeds and the refusal comes from the
  // fill. The folder check that follows shows that no file of that name was left.
  EXPECT_EQ("unable to create new archiver: unknown archive type \"gz\"",
            generate("http", {}, {}, "gz").Message());
  EXPECT_EQ((std::vector<std::string>{"backup-v2.zip"}), folder());
}

// Takes bytes until a write would pass its budget, then refuses that write
// and every later one.
class BudgetWriter : public platform::io::Writer {
 public:
  explicit BudgetWriter(size_t budget) : budget_(budget) {}
  platform::errors::Error Write(std::string_view data) override {
    if (data.size() > budget_) {
      // Dropping the budget to zero keeps a smaller later write from slipping through. With a
      // budget of 5, a write of 3 passes and leaves 2, the next write of 3 is refused, and then a
      // write of 1 is refused as well.
      budget_ = 0;
      return refusal;
    }
    budget_ -= data.size();
    return {};
  }
  // Kept as a member so that a test can look for this very error inside the wrapped one it gets
  // back.
  const platform::errors::Error refusal = platform::errors::New("refused");

 private:
  size_t budget_;
};

// A refused write is worded by what was being written: the first entry, or
// the archive's end, which comes last.
TEST_F(GenerateNewArchiveTest, ARefusedWriteNamesWhatWasBeingWritten) {
  for (std::string type : {"tar", "zip"}) {
    SCOPED_TRACE(type);
    // The size is measured on an unhindered run with the same arguments. A budget of 0 then
    // refuses the first bytes, which belong to the version entry, and a budget one byte short of
    // the whole refuses only the write that ends the archive.
    const size_t whole = write("http", {}, {}, type).value().size();
    const struct {
      size_t budget;
      std::string message;
    } cases[] = {
        {0, "unable to add version to backup archive: refused"},
        {whole - 1, "unable to finish new archive: refused"},
    };
    for (const auto& c : cases) {
      BudgetWriter out(c.budget);
      const platform::errors::Error err =
          writeNewArchive(out, "http", {}, {}, type);
      EXPECT_EQ(c.message, err.Message()) << c.budget;
      // The message shows the wording, and this shows that wrapping kept the original error within
      // reach.
      EXPECT_TRUE(platform::errors::Is(err, out.refusal));
    }
  }
}

// Every entry went in, but the archive did not reach its place: the
// earlier archive stays, and no new file.
TEST_F(GenerateNewArchiveTest, WriteAndFinishFailuresKeepTheEarlierArchive) {
  oldAccount large = account("prod");
  large.Email = std::string(100000, 'e');  // more than the write buffer
  // The empty tar is 2048 bytes: it fits in the write buffer, so the limit of 1024 is met only at
  // the final flush and reads as a failure to finish. The account with the long email does not
  // fit, so its bytes reach the file while the entry is being added, and the message names the
  // account. Without a place for a name, all bytes are written and the last step fails.
  const struct {
    const char* label;
    Obstacle obstacle;
    std::vector<oldAccount> accounts;
    std::string message;
  } cases[] = {
      {"the buffer's last bytes refused",
       Obstacle::kFileSizeLimit,
       {},
       "unable to finish new archive: write backup-v2.tar: file too large"},
      {"an entry larger than the buffer refused",
       Obstacle::kFileSizeLimit,
       {large},
       "unable to add new ACME account to archive: write backup-v2.tar: "
       "file too large"},
      {"no name for the new file",
       Obstacle::kNoPlaceForNames,
       {},
       "unable to finish new archive: link backup-v2.tar: too many new files "
       "held at once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(file("backup-v2.tar"), "the earlier run's archive");
    platform::errors::Error err;
    {
      // The block ends the obstacle right after the call, so the checks below and the next case's
      // WriteFile run without it.
      ObstacleInPlace obstacle(c.obstacle);
      err = generate("http", c.accounts, {}, "tar");
    }
    EXPECT_EQ(c.message, err.Message());
    EXPECT_EQ("the earlier run's archive", ReadFile(file("backup-v2.tar")));
    EXPECT_EQ((std::vector<std::string>{"backup-v2.tar"}), folder());
  }
}

// The expiry the scan kept goes out as it is, in the offset its certificate
// wrote it in: Z for UTC, else the offset. The certificate is not parsed
// again to write it.
TEST_F(GenerateNewArchiveTest, TheKeptExpiryIsWrittenInItsOffset) {
  // The middle three cases are one moment, 2036-11-30T23:00:00Z, in three offsets. Adding 3600
  // seconds reaches midnight of December 1, taking off 19800 (5:30) gives 17:30, and adding 20700
  // (5:45) gives 04:45 the next day. The last case lies before 1970: one second before the epoch,
  // less 60 seconds, is 23:58:59.
  const struct {
    platform::crypto::CertificateTime notAfter;
    std::string text;
  } cases[] = {
      {{2112744765, 0}, "2036-12-13T01:32:45Z"},
      {{2111698800, 3600}, "2036-12-01T00:00:00+01:00"},
      {{2111698800, -19800}, "2036-11-30T17:30:00-05:30"},
      {{2111698800, 20700}, "2036-12-01T04:45:00+05:45"},
      {{-1, -60}, "1969-12-31T23:58:59-00:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Bytes that would not parse: only the kept expiry can be written.
    scannedCertificate kept = scanned("not a certificate", "prod");
    ASSERT_FALSE(kept.notAfter);
    kept.notAfter = c.notAfter;
    kept.record.Domain.SANs = {"example.com"};
    certificateMap certificates;
    certificates["prod"]["a1"] = kept;
    for (std::string type : {"tar", "zip"}) {
      const Entries entries = readArchive(
          type, write("http", {account("prod")}, certificates, type).value());
      // The version, the account and the certificate, in that order, which makes entry 2 the
      // certificate's record.
      ASSERT_EQ(3u, entries.size());
      EXPECT_EQ("acme/prod-http/a1.json", entries[2].first);
      // The whole text is compared, so the order of the fields is pinned as well. The certificate
      // is the Base64 of the bytes given to scanned above, and the key, left empty here, has no
      // field at all.
      EXPECT_EQ(
          R"({"domain":{"main":"www.example.com","sans":["example.com"]},)"
          R"("certificate":"bm90IGEgY2VydGlmaWNhdGU=","resolverName":"prod",)"
          R"("NotAfter":")" +
              c.text + R"(","ConfigID":"a1"})",
          entries[2].second);
    }
  }
}

// A certificate whose expiry the scan could not read stops the archive
// where it would be written, with the message of its parse: the first such
// certificate in the order of writing (account by account in list order,
// then by identifier), whatever the order of the map. Certificates of a
// folder no account owns are never written, nor reported.
TEST_F(GenerateNewArchiveTest, TheFirstFailingCertificateWrittenIsReported) {
  const std::string ec = fixture("ec.crt");
  const std::string noPem = "no PEM here";
  const std::string key = fixture("ec.key");
  // Only the expiry inside a good certificate is spoiled, so its PEM still decodes and the refusal
  // comes from reading the x509 structure.
  const std::string badTime = platform::testutil::der::WithNotAfter(
      ec, platform::testutil::der::kUtcTime, "not a time");
  const std::string decode =
      "unable to parse old ACME certificate: unable to decode certificate";
  const std::string invalid =
      "unable to parse old ACME certificate: invalid certificate";
  const std::string validity =
      "unable to parse old ACME certificate: x509: malformed validity";
  // Three kinds of bad bytes give three different messages, so where a case has two failing
  // certificates, the message tells which of them was reached first.
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> failing;  // where, what
    std::string message;  // empty: the archive is written
  } cases[] = {
      {"none", {}, ""},
      {"only in a folder no account owns",
       {{"orphan/a", noPem}, {"orphan/b", key}},
       ""},
      {"one", {{"prod/b", key}}, invalid},
      {"an x509 refusal", {{"prod/b", badTime}}, validity},
      {"the earlier identifier first",
       {{"prod/c", noPem}, {"prod/b", key}},
       invalid},
      {"the earlier account in the list first, not in the map",
       {{"prod/a", noPem}, {"staging/z", badTime}},
       validity},
      {"an orphan sorted before the accounts",
       {{"orphan/a", badTime}, {"prod/c", noPem}},
       decode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    certificateMap certificates;
    // Every place starts with a good certificate, so the ones a case names are the only ones that
    // can fail.
    for (const char* where :
         {"prod/a", "prod/b", "prod/c", "staging/z", "orphan/a", "orphan/b"}) {
      const std::string path = where;
      const std::string folder = path.substr(0, path.find('/'));
      // The path is split at its slash: "staging/z" becomes folder "staging" and identifier "z".
      certificates[folder][path.substr(path.find('/') + 1)] =
          scanned(ec, folder);
    }
    for (const auto& [where, pem] : c.failing) {
      const std::string folder = where.substr(0, where.find('/'));
      scannedCertificate& failing =
          certificates[folder][where.substr(where.find('/') + 1)];
      failing = scanned(pem, folder);
      // Guards the case itself: if these bytes did parse, the archive would be written and the
      // expected message would mean nothing.
      ASSERT_FALSE(failing.notAfter);
    }
    // "staging" is listed before "prod", the reverse of their sorted order. With both prod/a and
    // staging/z failing, the malformed validity of staging/z must be the one reported.
    const std::vector<oldAccount> accounts = {account("staging"),
                                              account("prod")};
    for (std::string type : {"tar", "zip"}) {
      auto written = write("dns", accounts, certificates, type);
      if (!c.message.empty()) {
        ASSERT_FALSE(written);
        EXPECT_EQ(c.message, written.error().Message());
        continue;
      }
      ASSERT_TRUE(written) << written.error().Message();
      // The orphan certificates are missing from this list whether they parse or not, and the
      // accounts follow the order of the list above.
      EXPECT_EQ((std::vector<std::string>{
                    "version", "acme/staging-dns/account.json",
                    "acme/staging-dns/z.json", "acme/prod-dns/account.json",
                    "acme/prod-dns/a.json", "acme/prod-dns/b.json",
                    "acme/prod-dns/c.json"}),
                names(readArchive(type, *written)));
    }
  }
}

// The protocol of every output, step by step, in a fresh folder.
class CommitOutputTest : public ::testing::Test {
 protected:
  CommitOutputTest()
      : folder_(*platform::io::Folder::Open(dir_.path())),
        output_{folder_, std::nullopt} {}

  std::string file(const std::string& name) const { return dir_.file(name); }
  std::vector<std::string> names() const {
    return platform::testutil::FolderNames(dir_.path());
  }

  TempDir dir_;
  platform::io::Folder folder_;
  outputFolder output_;
};

// Writes bytes in pieces of the given size.
outputFill inPieces(std::string bytes, size_t piece) {
  // The bytes are moved into the closure, so the fill owns them and can be kept in a table of
  // cases and run later.
  return [bytes = std::move(bytes), piece](platform::io::Writer& out) {
    // Ten bytes in pieces of 4 go out as 4, 4 and 2, because substr stops at the end of the text.
    // Empty bytes make no write at all, and a piece of zero would never end.
    for (size_t at = 0; at < bytes.size(); at += piece) {
      if (auto err = out.Write(std::string_view(bytes).substr(at, piece))) {
        return err;
      }
    }
    // Spelled out because the closure's return type is deduced, and it has to match the type of
    // err returned above.
    return platform::errors::Error();
  };
}

TEST_F(CommitOutputTest, TheFilledBytesTakeTheName) {
  WriteFile(file("out"), "earlier");
  // The mask belongs to the whole process, so it is set to a known value for this call and put
  // back before the checks. It takes nothing from 0640; a stricter one inherited from the shell,
  // such as 077, might.
  const mode_t mask = umask(022);
  std::string bytes;
  // The numbers from 0 to 29999 make 138890 digits, which go out in 19842 writes, the last of 3
  // bytes. That is more than the buffer holds, and since the text keeps changing, a lost or
  // misplaced piece would show.
  for (int i = 0; i < 30000; ++i) bytes += std::to_string(i);
  const outputFailure failure =
      commitOutput(output_, "out", 0640, inPieces(bytes, 7));
  umask(mask);
  EXPECT_FALSE(failure) << failure.cause.Message();
  EXPECT_EQ(bytes, ReadFile(file("out")));
  EXPECT_EQ(0640u, fileMode(file("out")));
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
}

// Creation refused: the fill never runs, and nothing is made.
TEST_F(CommitOutputTest, ACreationFailureComesBeforeAnyByte) {
  std::filesystem::create_directory(file("folder"));
  WriteFile(file("in.tar"), "the only copy");
  std::filesystem::create_hard_link(file("in.tar"), file("linked"));
  output_.input = *platform::io::Folder::Working().IdentityOf(file("in.tar"));
  const struct {
    std::string name, message;
  } cases[] = {
      {"folder", "open folder: is a directory"},
      {"in.tar", "in.tar is the input archive"},
      {"linked", "linked is the input archive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Only the fill sets this, so finding it still false proves that the refusal came first.
    bool filled = false;
    const outputFailure failure =
        commitOutput(output_, c.name, 0600, [&](platform::io::Writer&) {
          filled = true;
          return platform::errors::Error();
        });
    EXPECT_EQ(outputStep::kCreate, failure.step);
    EXPECT_EQ(c.message, failure.cause.Message());
    EXPECT_FALSE(filled);
  }
  EXPECT_EQ("the only copy", ReadFile(file("in.tar")));
  EXPECT_EQ((std::vector<std::string>{"folder", "in.tar", "linked"}), names());
}

// A failure after creation names its step, keeps the earlier file and
// leaves no new one.
TEST_F(CommitOutputTest, ALaterFailureNamesItsStepAndLeavesNothing) {
  const platform::errors::Error refused = platform::errors::New("refused");
  // Both large fills exceed the limit of 1024 bytes, and only the size of their writes decides
  // which step reports it. The first case needs no obstacle, since its fill gives up by itself
  // after a write that succeeded.
  const struct {
    const char* label;
    Obstacle obstacle;
    outputFill fill;
    outputStep step;
    std::string message;
  } cases[] = {
      {"the fill fails", Obstacle::kNone,
       [&](platform::io::Writer& out) {
         EXPECT_FALSE(out.Write("half"));
         return refused;
       },
       outputStep::kFill, "refused"},
      // Small writes wait in the buffer: only its flush meets the limit.
      {"the buffer cannot be flushed", Obstacle::kFileSizeLimit,
       inPieces(std::string(2000, 'x'), 10), outputStep::kFlush,
       "write out: file too large"},
      {"a write larger than the buffer fails at once", Obstacle::kFileSizeLimit,
       inPieces(std::string(100000, 'x'), 100000), outputStep::kFill,
       "write out: file too large"},
      {"the new file cannot be named", Obstacle::kNoPlaceForNames,
       inPieces("new", 3), outputStep::kCommit,
       "link out: too many new files held at once"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    WriteFile(file("out"), "earlier");
    outputFailure failure;
    {
      ObstacleInPlace obstacle(c.obstacle);
      failure = commitOutput(output_, "out", 0600, c.fill);
    }
    // The step matters to callers as much as the cause does: generateNewArchive chooses its
    // wording by it.
    EXPECT_EQ(c.step, failure.step);
    EXPECT_EQ(c.message, failure.cause.Message());
    EXPECT_EQ("earlier", ReadFile(file("out")));
    // A single name means that the unfinished file was cleared away too, whichever step failed.
    EXPECT_EQ(std::vector<std::string>{"out"}, names());
  }
  // The fill's own error comes back as it is, not a copy of its text.
  const outputFailure failure = commitOutput(
      output_, "out", 0600, [&](platform::io::Writer&) { return refused; });
  EXPECT_EQ(refused, failure.cause);
}

// A folder that takes the name while the bytes go in fails the rename; the
// new file goes with it.
TEST_F(CommitOutputTest, AFolderInPlaceAtTheEndFailsTheCommit) {
  const outputFailure failure =
      commitOutput(output_, "out", 0600, [&](platform::io::Writer& out) {
        // The fill runs after the creation step has found the name free, so the folder appears
        // between that check and the rename.
        std::filesystem::create_directories(file("out/inside"));
        return out.Write("new");
      });
  EXPECT_EQ(outputStep::kCommit, failure.step);
  EXPECT_EQ("rename out: is a directory", failure.cause.Message());
  // Only the folder bears a name here, so the new file did not stay behind under a temporary one.
  EXPECT_EQ(std::vector<std::string>{"out"}, names());
  EXPECT_TRUE(std::filesystem::is_directory(file("out")));
}

}  // namespace
}  // namespace migrate
