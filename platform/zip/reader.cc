#include "platform/zip/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "platform/zip/format.h"
#include "platform/zip/messages.h"

namespace platform::zip {

using platform::errors::EndOfStream;
using platform::errors::Error;
using platform::errors::Fail;
using platform::errors::Result;
using platform::errors::UnexpectedEOF;
using namespace format;

const Error& ErrFormat() {
  static const Error err = platform::errors::New<Msg::kNotAZipFile>();
  return err;
}

const Error& ErrAlgorithm() {
  static const Error err = platform::errors::New<Msg::kUnsupportedAlgorithm>();
  return err;
}

const Error& ErrChecksum() {
  static const Error err = platform::errors::New<Msg::kChecksum>();
  return err;
}

const Error& ErrCorruptDeflate() {
  static const Error err = platform::errors::New<Msg::kCorruptDeflate>();
  return err;
}

namespace {

// The end record is at most 22 + 65535 bytes from the end; searching a
// little further tolerates a few bytes of junk after the archive.
constexpr size_t kEndSearchWindow = 65 * 1024;

// Deflate turns one input byte into at most 1032 output bytes (a 258-byte
// match per two bits), so a larger claim cannot be backed by the data.
constexpr uint64_t kMaxDeflateRatio = 1032;

constexpr std::string_view kEndSignatureBytes("PK\x05\x06", 4);

const Error& ErrInvalidCommentLength() {
  static const Error err = platform::errors::New<Msg::kInvalidCommentLength>();
  return err;
}

struct DirectoryEnd {
  uint64_t records = 0;
  uint64_t size = 0;
  uint64_t offset = 0;
  uint64_t recordOffset = 0;  // of the end record the values came from
};

// Finds the last end record whose comment fits in the data. A record whose
// comment runs past the end is only reported when no other one fits.
Result<size_t> FindEnd(std::string_view archive) {
  if (archive.size() < kEndLength) return Fail(ErrFormat());
  size_t windowStart =
      archive.size() > kEndSearchWindow ? archive.size() - kEndSearchWindow : 0;
  bool sawLongComment = false;
  for (size_t at = archive.size() - kEndLength + 1; at-- > windowStart;) {
    if (archive.compare(at, 4, kEndSignatureBytes) != 0) continue;
    FieldReader comment{archive.substr(at + kEndLength - 2, 2)};
    uint64_t commentLength = comment.U16();
    if (commentLength <= archive.size() - at - kEndLength) return at;
    sawLongComment = true;
  }
  return Fail(sawLongComment ? ErrInvalidCommentLength() : ErrFormat());
}

// Replaces the values of end with those of the zip64 end record when a
// locator right before the end record points to one.
Error ReadEnd64(std::string_view archive, DirectoryEnd& end) {
  if (end.recordOffset < kEnd64LocatorLength) return {};
  FieldReader locator{archive.substr(end.recordOffset - kEnd64LocatorLength,
                                     kEnd64LocatorLength)};
  if (locator.U32() != kEnd64LocatorSignature) return {};
  if (locator.U32() != 0) return {};  // disk of the zip64 end record
  uint64_t recordOffset = locator.U64();
  if (locator.U32() != 1) return {};  // number of disks
  if (recordOffset >= archive.size() ||
      archive.size() - recordOffset < kEnd64Length) {
    return EndOfStream();
  }
  FieldReader record{archive.substr(recordOffset, kEnd64Length)};
  if (record.U32() != kEnd64Signature) return ErrFormat();
  record.Skip(12);  // record size, version made by, version needed
  record.Skip(8);   // disk numbers
  record.Skip(8);   // entries on this disk
  end.records = record.U64();
  end.size = record.U64();
  end.offset = record.U64();
  end.recordOffset = recordOffset;
  return {};
}

// Takes the zip64 values that the 32-bit fields defer to. An uncompressed
// size of exactly 0xFFFFFFFF without an extra field is accepted, as old
// writers stored such sizes plainly.
Error ApplyZip64Extra(std::string_view extra, File& file) {
  bool needUncompressed = file.UncompressedSize == kUint32Max;
  bool needCompressed = file.CompressedSize == kUint32Max;
  bool needOffset = file.HeaderOffset == kUint32Max;
  FieldReader fields{extra};
  while (fields.rest.size() >= 4) {
    uint16_t tag = fields.U16();
    uint16_t size = fields.U16();
    if (fields.rest.size() < size) break;
    FieldReader field{fields.Bytes(size)};
    if (tag != kZip64ExtraId) continue;
    struct Deferred {
      bool& needed;
      uint64_t& value;
    };
    for (Deferred deferred : {Deferred{needUncompressed, file.UncompressedSize},
                              Deferred{needCompressed, file.CompressedSize},
                              Deferred{needOffset, file.HeaderOffset}}) {
      if (!deferred.needed) continue;
      deferred.needed = false;
      if (field.rest.size() < 8) return ErrFormat();
      deferred.value = field.U64();
    }
  }
  if (needCompressed || needOffset) return ErrFormat();
  return {};
}

// Parses the directory record at the front of in. ErrFormat (no
// signature) and UnexpectedEOF (cut short) both end the directory.
Error ParseCentralHeader(FieldReader& in, File& file) {
  FieldReader fixed{in.Bytes(kCentralHeaderLength)};
  if (!in.ok) return UnexpectedEOF();
  if (fixed.U32() != kCentralHeaderSignature) return ErrFormat();
  file.CreatorVersion = fixed.U16();
  file.ReaderVersion = fixed.U16();
  file.Flags = fixed.U16();
  file.Method = fixed.U16();
  file.ModifiedTime = fixed.U16();
  file.ModifiedDate = fixed.U16();
  file.CRC32 = fixed.U32();
  file.CompressedSize = fixed.U32();
  file.UncompressedSize = fixed.U32();
  size_t nameLength = fixed.U16();
  size_t extraLength = fixed.U16();
  size_t commentLength = fixed.U16();
  fixed.Skip(4);  // disk number start, internal attributes
  file.ExternalAttrs = fixed.U32();
  file.HeaderOffset = fixed.U32();
  std::string_view name = in.Bytes(nameLength);
  std::string_view extra = in.Bytes(extraLength);
  in.Skip(commentLength);
  if (!in.ok) return UnexpectedEOF();
  file.Name.assign(name);
  return ApplyZip64Extra(extra, file);
}

// Inflates into buffer, which is reused: it only ever grows.
Error Inflate(libdeflate_decompressor* decompressor,
              std::string_view compressed, uint64_t uncompressedSize,
              std::string& buffer) {
  if (compressed.empty() ||
      uncompressedSize / kMaxDeflateRatio > compressed.size()) {
    return UnexpectedEOF();
  }
  libdeflate_result result = LIBDEFLATE_BAD_DATA;
  size_t produced = 0;
  // The old content need not survive, so growing copies nothing.
  if (buffer.capacity() < uncompressedSize) {
    buffer.clear();
    buffer.reserve(uncompressedSize);
  }
  buffer.resize_and_overwrite(uncompressedSize, [&](char* out, size_t n) {
    size_t consumed = 0;
    result = libdeflate_deflate_decompress_ex(decompressor, compressed.data(),
                                              compressed.size(), out, n,
                                              &consumed, &produced);
    return result == LIBDEFLATE_SUCCESS ? produced : 0;
  });
  switch (result) {
    case LIBDEFLATE_SUCCESS:
      if (produced != uncompressedSize) return UnexpectedEOF();
      return {};
    case LIBDEFLATE_INSUFFICIENT_SPACE:  // runs past the declared size
      return UnexpectedEOF();
    default:
      return ErrCorruptDeflate();
  }
}

// The data descriptor's signature is optional: without it the CRC-32 comes
// first. Only the CRC-32 is used; the sizes come from the directory.
Error CheckDataDescriptor(std::string_view descriptor, uint32_t expectedCRC) {
  FieldReader fields{descriptor};
  uint32_t first = fields.U32();
  uint32_t crc = first == kDataDescriptorSignature ? fields.U32() : first;
  fields.Skip(8);
  if (!fields.ok) return UnexpectedEOF();
  if (crc != expectedCRC) return ErrChecksum();
  return {};
}

}  // namespace

Result<Reader> Reader::New(std::string_view archive) {
  Result<size_t> endAt = FindEnd(archive);
  if (!endAt) return Fail(endAt.error());
  FieldReader record{archive.substr(*endAt + 4, kEndLength - 4)};
  record.Skip(4);  // disk numbers
  record.Skip(2);  // entries on this disk
  DirectoryEnd end;
  end.records = record.U16();
  end.size = record.U32();
  end.offset = record.U32();
  end.recordOffset = *endAt;
  if (end.records == kUint16Max || end.size == kUint32Max ||
      end.offset == kUint32Max) {
    if (Error err = ReadEnd64(archive, end)) return Fail(err);
  }

  // The directory ends where the end record starts. When its recorded
  // offset says otherwise, the archive has bytes in front (a
  // self-extracting stub) and every local header offset shifts too.
  constexpr uint64_t kMaxOffset = std::numeric_limits<int64_t>::max();
  if (end.size > kMaxOffset || end.offset > kMaxOffset ||
      end.size > end.recordOffset) {
    return Fail(ErrFormat());
  }
  uint64_t directoryStart = end.recordOffset - end.size;
  int64_t baseOffset =
      static_cast<int64_t>(directoryStart) - static_cast<int64_t>(end.offset);
  // Some writers record a wrong size; trust the recorded offset when a
  // directory record is found there.
  if (baseOffset > 0) {
    File probe;
    FieldReader atRecordedOffset{archive.substr(end.offset)};
    if (!ParseCentralHeader(atRecordedOffset, probe)) {
      baseOffset = 0;
      directoryStart = end.offset;
    }
  }

  if (end.records > archive.size() / kLocalHeaderLength) {
    return Fail(platform::errors::New<Msg::kImpossibleCount>(
        std::to_string(end.records), std::to_string(archive.size())));
  }

  std::vector<File> files;
  files.reserve(std::min<uint64_t>(
      end.records, (archive.size() - directoryStart) / kCentralHeaderLength));
  // The 16-bit count wraps in archives with more entries, so the directory
  // is read until a record fails and only the low 16 bits are compared.
  FieldReader directory{archive.substr(directoryStart)};
  Error stop;
  for (;;) {
    File file;
    stop = ParseCentralHeader(directory, file);
    if (stop) break;
    file.HeaderOffset += static_cast<uint64_t>(baseOffset);
    files.push_back(std::move(file));
  }
  if (static_cast<uint16_t>(files.size()) !=
      static_cast<uint16_t>(end.records)) {
    return Fail(stop);
  }
  return Reader(archive, std::move(files));
}

Result<Entry> Reader::OpenEntry(size_t index) const {
  if (index >= files_.size()) {
    // Callers take their indexes from Files(): only a caller's mistake,
    // never an archive, gets here.
    return Fail(platform::errors::New("zip: no entry at index " +
                                      std::to_string(index)));
  }
  const File& file = files_[index];
  const uint64_t archiveSize = archive_.size();
  if (file.HeaderOffset >= archiveSize ||
      archiveSize - file.HeaderOffset < kLocalHeaderLength) {
    return Fail(EndOfStream());
  }
  FieldReader header{archive_.substr(file.HeaderOffset, kLocalHeaderLength)};
  if (header.U32() != kLocalHeaderSignature) return Fail(ErrFormat());
  header.Skip(22);  // versions, flags, method, time, date, CRC-32, sizes
  uint64_t nameLength = header.U16();
  uint64_t extraLength = header.U16();
  uint64_t dataStart =
      file.HeaderOffset + kLocalHeaderLength + nameLength + extraLength;

  Entry entry;
  entry.decompressor_ = decompressor_.get();
  entry.flags_ = file.Flags;
  entry.method_ = file.Method;
  entry.crc32_ = file.CRC32;
  entry.compressedSize_ = file.CompressedSize;
  entry.uncompressedSize_ = file.UncompressedSize;
  // Directories carry no data whatever their method says.
  if (file.Name.ends_with('/')) {
    entry.isDirectory_ = true;
    return entry;
  }
  if (file.Method != kMethodStore && file.Method != kMethodDeflate) {
    return Fail(ErrAlgorithm());
  }
  uint64_t present = dataStart < archiveSize ? std::min(file.CompressedSize,
                                                        archiveSize - dataStart)
                                             : 0;
  if (present > 0) entry.data_ = archive_.substr(dataStart, present);
  entry.dataCut_ = present < file.CompressedSize;
  if (!entry.dataCut_ && (file.Flags & kFlagDataDescriptor)) {
    uint64_t descriptorStart = dataStart + file.CompressedSize;
    if (descriptorStart < archiveSize) {
      entry.descriptor_ =
          archive_.substr(descriptorStart, kDataDescriptorLength);
    }
  }
  return entry;
}

Result<std::string_view> Entry::Read(std::string& buffer) {
  // Directories are empty whatever data their entry carries.
  if (isDirectory_) return std::string_view();
  if (dataCut_) return Fail(UnexpectedEOF());
  std::string_view content;
  if (method_ == kMethodStore) {
    if (compressedSize_ != uncompressedSize_) return Fail(UnexpectedEOF());
    content = data_;
  } else {
    if (Error err = Inflate(decompressor_, data_, uncompressedSize_, buffer)) {
      return Fail(err);
    }
    content = buffer;
  }
  uint32_t actualCRC = libdeflate_crc32(0, content.data(), content.size());
  if (flags_ & kFlagDataDescriptor) {
    if (Error err = CheckDataDescriptor(descriptor_, crc32_)) return Fail(err);
    if (actualCRC != crc32_) return Fail(ErrChecksum());
  } else if (crc32_ != 0 && actualCRC != crc32_) {
    // A zero CRC-32 without a data descriptor means the writer left it unset.
    return Fail(ErrChecksum());
  }
  return content;
}

Result<std::string> Entry::ReadAll() {
  std::string buffer;
  Result<std::string_view> content = Read(buffer);
  if (!content) return Fail(content.error());
  if (content->data() == buffer.data()) return buffer;
  return std::string(*content);
}

bool Entry::IsStored() const { return isDirectory_ || method_ == kMethodStore; }

}  // namespace platform::zip
