// acme-floors: the bare cost of the work acme-migrate cannot avoid on one v1
// archive, so the benchmark can tell overhead from necessary work. Prints
//   read <s>     reading the archive file into memory
//   inflate <s>  inflating every stored entry (zip; 0 for tar)
//   deflate <s>  deflating at level 5 every entry of the v2 archive the tool
//                writes for this input (zip; 0 for tar, which is not
//                compressed)
//   x509 <s>     the library's parse of every certificate: first PEM
//                block, then DER X.509 without decoding its public key (the
//                tool reads the expiry with its own reader, which
//                costs less)
// each the best of a few repetitions, timed with a steady clock.
#include <fcntl.h>
#include <libdeflate.h>
#include <openssl/provider.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pkg/archive/archive.h"
#include "platform/crypto/pem.h"
#include "platform/io/file.h"
#include "platform/io/writer.h"
#include "platform/zip/format.h"
#include "platform/zip/reader.h"
#include "scan.h"
#include "v1.h"
#include "v2.h"

namespace {

constexpr int kRepetitions = 3;
constexpr int kOutputLevel = 5;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "acme-floors: %s\n", message.c_str());
  std::exit(1);
}

// The best time of kRepetitions calls of work, in seconds.
double bestOf(const std::function<void()>& work) {
  double best = 1e300;
  for (int i = 0; i < kRepetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    work();
    std::chrono::duration<double> took =
        std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

// One read(2) loop into an uninitialised buffer of the file's size: what any
// reader of the whole file pays.
size_t readWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) die("cannot open " + path);
  struct stat info {};
  if (::fstat(fd, &info) != 0) die("cannot stat " + path);
  size_t size = static_cast<size_t>(info.st_size);
  std::unique_ptr<char[]> buffer(new char[size]);
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, buffer.get() + done, size - done);
    if (n <= 0) die("cannot read " + path);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  return done;
}

// The raw deflate data of every deflated zip entry, found through the
// central directory and each local header.
struct DeflatedEntry {
  std::string_view data;
  size_t uncompressedSize;
};

std::vector<DeflatedEntry> deflatedEntries(std::string_view archive) {
  namespace format = platform::zip::format;
  auto reader = platform::zip::Reader::New(archive);
  if (!reader) die("not a zip archive: " + reader.error().Message());
  std::vector<DeflatedEntry> entries;
  for (const platform::zip::File& file : reader->Files()) {
    if (file.Method != format::kMethodDeflate) continue;
    format::FieldReader local{archive.substr(file.HeaderOffset)};
    local.Skip(26);
    size_t nameLength = local.U16();
    size_t extraLength = local.U16();
    local.Skip(nameLength + extraLength);
    std::string_view data = local.Bytes(file.CompressedSize);
    if (!local.ok) die("damaged zip entry " + file.Name);
    entries.push_back({data, file.UncompressedSize});
  }
  return entries;
}

double inflateFloor(std::string_view archive) {
  std::vector<DeflatedEntry> entries = deflatedEntries(archive);
  size_t largest = 0;
  for (const auto& entry : entries) {
    largest = std::max(largest, entry.uncompressedSize);
  }
  std::unique_ptr<char[]> out(new char[largest + 1]);
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  double seconds = bestOf([&] {
    for (const auto& entry : entries) {
      if (libdeflate_deflate_decompress(
              decompressor, entry.data.data(), entry.data.size(), out.get(),
              entry.uncompressedSize, nullptr) != LIBDEFLATE_SUCCESS) {
        die("corrupt deflate data");
      }
    }
  });
  libdeflate_free_decompressor(decompressor);
  return seconds;
}

// The entry contents of the v2 zip archive that acme-migrate writes for this
// input, made in memory by the tool's own code.
std::vector<std::string> outputContents(const migrate::acmeInventory& inventory,
                                        const migrate::oldACME& acmeConfig) {
  platform::io::StringWriter written;
  if (auto err = migrate::writeNewArchive(
          written, migrate::challengeTypeName(acmeConfig), inventory.accounts,
          inventory.certificates, archive::Type(archive::kZip))) {
    die(err.Message());
  }
  auto reader = platform::zip::Reader::New(written.Bytes());
  if (!reader) die(reader.error().Message());
  std::vector<std::string> contents;
  for (size_t i = 0; i < reader->Files().size(); ++i) {
    auto entry = reader->OpenEntry(i);
    if (!entry) die(entry.error().Message());
    auto content = entry->ReadAll();
    if (!content) die(content.error().Message());
    contents.push_back(std::move(*content));
  }
  return contents;
}

double deflateFloor(const std::vector<std::string>& contents) {
  size_t largest = 0;
  for (const auto& content : contents) {
    largest = std::max(largest, content.size());
  }
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(kOutputLevel);
  size_t bound = libdeflate_deflate_compress_bound(compressor, largest);
  std::unique_ptr<char[]> out(new char[bound]);
  double seconds = bestOf([&] {
    for (const auto& content : contents) {
      if (libdeflate_deflate_compress(compressor, content.data(),
                                      content.size(), out.get(), bound) == 0) {
        die("deflate failed");
      }
    }
  });
  libdeflate_free_compressor(compressor);
  return seconds;
}

// OpenSSL's X.509 parser over every certificate's first PEM block. In a
// library context without providers, as the tool parses: the public key is
// then not decoded, which OpenSSL does only opportunistically anyway; with
// the default context the same parse costs about ten times more, which is
// printed to standard error for comparison.
double x509Floor(const migrate::certificateMap& certificates,
                 OSSL_LIB_CTX* libctx) {
  std::vector<std::string> pems;
  std::string scratch;
  for (const auto& [directory, byID] : certificates) {
    for (const auto& [id, certificate] : byID) {
      if (certificate.record.Certificate) {
        pems.emplace_back(certificate.record.Certificate.Decoded(scratch));
      }
    }
  }
  return bestOf([&] {
    for (std::string_view pem : pems) {
      auto block = platform::crypto::DecodePem(pem);
      if (!block) die("certificate without a PEM block");
      const auto* der =
          reinterpret_cast<const unsigned char*>(block->bytes.data());
      X509* x509 = X509_new_ex(libctx, nullptr);
      if (d2i_X509(&x509, &der, static_cast<long>(block->bytes.size())) ==
          nullptr) {
        die("certificate does not parse");
      }
      X509_free(x509);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: acme-floors V1-ARCHIVE.(tar|zip)\n");
    return 2;
  }
  const std::string path = argv[1];
  const archive::Type type = archive::GetExtension(path);
  if (type != archive::kTar && type != archive::kZip) {
    die("the archive must end in .tar or .zip");
  }

  double read = bestOf([&] { readWholeFile(path); });
  auto archiveBytes = platform::io::ReadFile(path);
  if (!archiveBytes) die(archiveBytes.error().Message());

  auto acmeConfig = migrate::findOldACMECfg(*archiveBytes, type);
  if (!acmeConfig) die(acmeConfig.error().Message());
  auto inventory = migrate::findACMEResources(*archiveBytes, type);
  if (!inventory) die(inventory.error().Message());

  double inflate = 0;
  double deflate = 0;
  if (type == archive::kZip) {
    inflate = inflateFloor(*archiveBytes);
    deflate = deflateFloor(outputContents(*inventory, *acmeConfig));
  }
  OSSL_LIB_CTX* keyless = OSSL_LIB_CTX_new();
  if (keyless == nullptr || OSSL_PROVIDER_load(keyless, "null") == nullptr) {
    die("cannot make a library context without providers");
  }
  double x509 = x509Floor(inventory->certificates, keyless);
  std::fprintf(stderr, "x509 with key decoding %.3f\n",
               x509Floor(inventory->certificates, nullptr));

  std::printf("read %.3f\ninflate %.3f\ndeflate %.3f\nx509 %.3f\n", read,
              inflate, deflate, x509);
  return 0;
}
