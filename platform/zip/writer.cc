#include "platform/zip/writer.h"

#include "platform/text/utf8.h"
#include "platform/zip/format.h"

namespace platform::zip {

using platform::errors::Error;
using namespace format;

namespace {

constexpr int kCompressionLevel = 5;

const Error& ErrLongName() {
  static const Error err =
      platform::errors::New("zip: FileHeader.Name too long");
  return err;
}

const Error& ErrWriteToDirectory() {
  static const Error err = platform::errors::New("zip: write to directory");
  return err;
}

const Error& ErrAddAfterClose() {
  static const Error err = platform::errors::New("zip: add after close");
  return err;
}

const Error& ErrClosed() {
  static const Error err = platform::errors::New("zip: writer closed twice");
  return err;
}

// Bit 11 is set only where it changes the meaning for a reader that
// assumes a legacy code page: some of those replace the tilde and the
// backslash, and none agree above 0x7F. Names that are not UTF-8 keep the
// legacy meaning.
bool NameNeedsUTF8Flag(std::string_view name) {
  bool needed = false;
  while (!name.empty()) {
    const size_t length = platform::text::DecodeRune(name, 0).size;
    if (length == 0) return false;
    unsigned char lead = static_cast<unsigned char>(name[0]);
    if (length > 1 || lead < 0x20 || lead > 0x7D || lead == '\\') {
      needed = true;
    }
    name.remove_prefix(length);
  }
  return needed;
}

bool NeedsZip64Sizes(uint64_t compressedSize, uint64_t uncompressedSize) {
  return compressedSize >= kUint32Max || uncompressedSize >= kUint32Max;
}

}  // namespace

Writer::Writer(platform::io::Writer& dest, std::optional<uint16_t> unixMode)
    : dest_(&dest),
      unixMode_(unixMode),
      compressor_(NewCompressor(kCompressionLevel)) {}

Error Writer::Add(std::string_view name, std::string_view content) {
  if (closed_) return ErrAddAfterClose();
  if (name.size() > kUint16Max) return ErrLongName();
  const bool isDirectory = name.ends_with('/');
  if (isDirectory && !content.empty()) return ErrWriteToDirectory();
  if (Error err = FinishEntry()) return err;

  EntryRecord entry;
  entry.nameStart = names_.size();
  entry.nameLength = name.size();
  entry.offset = written_;
  entry.method = isDirectory ? kMethodStore : kMethodDeflate;
  entry.flags = isDirectory ? 0 : kFlagDataDescriptor;
  if (NameNeedsUTF8Flag(name)) entry.flags |= kFlagUTF8;
  names_.append(name);
  entries_.push_back(entry);

  header_.clear();
  PutU32(header_, kLocalHeaderSignature);
  PutU16(header_, kVersion20);
  PutU16(header_, entry.flags);
  PutU16(header_, entry.method);
  PutU16(header_, 0);  // time
  PutU16(header_, 0);  // date
  PutU32(header_, 0);  // CRC-32 and sizes follow in the data descriptor
  PutU32(header_, 0);
  PutU32(header_, 0);
  PutU16(header_, name.size());
  PutU16(header_, 0);  // extra field length
  header_.append(name);
  if (Error err = Write(header_)) return err;
  if (isDirectory) return {};

  size_t bound =
      libdeflate_deflate_compress_bound(compressor_.get(), content.size());
  if (compressed_.size() < bound) compressed_.resize(bound);
  size_t compressedSize =
      libdeflate_deflate_compress(compressor_.get(), content.data(),
                                  content.size(), compressed_.data(), bound);
  if (compressedSize == 0) {
    return platform::errors::New("zip: deflate output exceeds its bound");
  }
  EntryRecord& last = entries_.back();
  last.crc32 = libdeflate_crc32(0, content.data(), content.size());
  last.compressedSize = compressedSize;
  last.uncompressedSize = content.size();
  descriptorPending_ = true;
  return Write(std::string_view(compressed_.data(), compressedSize));
}

Error Writer::FinishEntry() {
  if (!descriptorPending_) return {};
  descriptorPending_ = false;
  const EntryRecord& entry = entries_.back();
  // Sizes of 4 GiB and more get 8-byte fields here; the local header
  // cannot say so any more, and readers take the sizes from the directory.
  const bool wide =
      NeedsZip64Sizes(entry.compressedSize, entry.uncompressedSize);
  header_.clear();
  PutU32(header_, kDataDescriptorSignature);
  PutU32(header_, entry.crc32);
  PutUint(header_, entry.compressedSize, wide ? 8 : 4);
  PutUint(header_, entry.uncompressedSize, wide ? 8 : 4);
  return Write(header_);
}

Error Writer::WriteCentralHeader(const EntryRecord& entry) {
  const bool wideSizes =
      NeedsZip64Sizes(entry.compressedSize, entry.uncompressedSize);
  const bool zip64 = wideSizes || entry.offset >= kUint32Max;
  header_.clear();
  PutU32(header_, kCentralHeaderSignature);
  // Made by: the host system in the high byte, the version in the low one.
  PutU16(header_, unixMode_ ? static_cast<uint16_t>(kHostUnix << 8 | kVersion20)
                            : kVersion20);
  PutU16(header_, wideSizes ? kVersion45 : kVersion20);
  PutU16(header_, entry.flags);
  PutU16(header_, entry.method);
  PutU16(header_, 0);  // time
  PutU16(header_, 0);  // date
  PutU32(header_, entry.crc32);
  PutU32(header_, zip64 ? kUint32Max : entry.compressedSize);
  PutU32(header_, zip64 ? kUint32Max : entry.uncompressedSize);
  PutU16(header_, entry.nameLength);
  PutU16(header_, zip64 ? kZip64ExtraLength : 0);
  PutU16(header_, 0);  // comment length
  PutU16(header_, 0);  // disk number start
  PutU16(header_, 0);  // internal attributes
  // External attributes: on Unix, the file type and mode in the high half.
  PutU32(header_, unixMode_ ? (kUnixRegularFile | *unixMode_) << 16 : 0u);
  PutU32(header_, std::min(entry.offset, kUint32Max));
  header_.append(names_, entry.nameStart, entry.nameLength);
  if (zip64) {
    PutU16(header_, kZip64ExtraId);
    PutU16(header_, kZip64ExtraLength - 4);
    PutU64(header_, entry.uncompressedSize);
    PutU64(header_, entry.compressedSize);
    PutU64(header_, entry.offset);
  }
  return Write(header_);
}

Error Writer::WriteEnd(uint64_t directoryStart) {
  uint64_t records = entries_.size();
  uint64_t size = written_ - directoryStart;
  uint64_t offset = directoryStart;
  header_.clear();
  if (records >= kUint16Max || size >= kUint32Max || offset >= kUint32Max) {
    const uint64_t end64Offset = written_;
    PutU32(header_, kEnd64Signature);
    PutU64(header_, kEnd64Length - 12);  // without signature and this field
    PutU16(header_, kVersion45);         // made by
    PutU16(header_, kVersion45);         // needed
    PutU32(header_, 0);                  // this disk
    PutU32(header_, 0);                  // disk where the directory starts
    PutU64(header_, records);            // on this disk
    PutU64(header_, records);
    PutU64(header_, size);
    PutU64(header_, offset);
    PutU32(header_, kEnd64LocatorSignature);
    PutU32(header_, 0);  // disk of the zip64 end record
    PutU64(header_, end64Offset);
    PutU32(header_, 1);  // number of disks
    // All-ones values send readers to the zip64 record.
    records = kUint16Max;
    size = kUint32Max;
    offset = kUint32Max;
  }
  PutU32(header_, kEndSignature);
  PutU16(header_, 0);        // this disk
  PutU16(header_, 0);        // disk where the directory starts
  PutU16(header_, records);  // on this disk
  PutU16(header_, records);
  PutU32(header_, size);
  PutU32(header_, offset);
  PutU16(header_, 0);  // comment length
  return Write(header_);
}

Error Writer::Close() {
  if (Error err = FinishEntry()) return err;
  if (closed_) return ErrClosed();
  closed_ = true;
  const uint64_t directoryStart = written_;
  for (const EntryRecord& entry : entries_) {
    if (Error err = WriteCentralHeader(entry)) return err;
  }
  return WriteEnd(directoryStart);
}

Error Writer::Write(std::string_view bytes) {
  if (writeError_) return writeError_;
  writeError_ = dest_->Write(bytes);
  if (writeError_) return writeError_;
  written_ += bytes.size();
  return {};
}

}  // namespace platform::zip
