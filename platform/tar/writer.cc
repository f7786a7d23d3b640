/*
 * Streams archive entries to the destination as a small state machine. WriteHeader first settles
 * the previous entry, then sends the new header blocks in one write and notes how much data and
 * padding the entry still owes; Write pays off the data, and the next WriteHeader or Close pays
 * the padding. A failure of the destination is kept in err_ and ends all further output, while
 * refused headers and oversized writes are only returned.
 */
#include "platform/tar/writer.h"

#include <chrono>
#include <string>

#include "platform/tar/block.h"
#include "platform/tar/names.h"
#include "platform/tar/pax.h"

namespace platform::tar {

using platform::errors::Error;

// A single static object, so callers can compare a returned error with it.
const Error& ErrWriteTooLong() {
  static const Error err = platform::errors::New("tar: write too long");
  return err;
}

const Error& ErrWriteAfterClose() {
  static const Error err = platform::errors::New("tar: write after close");
  return err;
}

namespace {

constexpr char kZeroBytes[2 * kBlockSize] = {};

// count must not exceed two blocks, the size of the array behind the view; padding is below one
// block and the end marker is exactly two.
std::string_view Zeros(size_t count) { return {kZeroBytes, count}; }

Error CannotEncode(std::string_view why) {
  return platform::errors::New("tar: cannot encode header: " +
                               std::string(why));
}

// Half a second rounds up, towards the later second.
int64_t RoundToUnixSeconds(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // floor goes down even before 1970, so the remainder is never negative: -1.5 s gives -2 and a
  // remainder of 500 ms, which rounds to -1.
  auto whole = floor<seconds>(time);
  int64_t result = whole.time_since_epoch().count();
  return time - whole >= milliseconds(500) ? result + 1 : result;
}

// The zero defaults serve the pax header block, which sets nothing but its size.
struct BlockNumbers {
  int64_t mode = 0;
  int64_t uid = 0;
  int64_t gid = 0;
  int64_t size = 0;
  int64_t modTime = 0;
};

// A ustar header block; empty when a number cannot be stored.
std::string UstarBlock(char typeflag, std::string_view prefix,
                       std::string_view name, const BlockNumbers& numbers) {
  std::string block(kBlockSize, '\0');
  FormatString(block, kNameField, name);
  block[kTypeflagField.offset] = typeflag;
  FormatString(block, kMagicField, kMagicUstar);
  FormatString(block, kVersionField, "00");
  FormatString(block, kUstarPrefixField, prefix);
  struct NumberField {
    Field field;
    int64_t value;
  };
  for (NumberField number :
       {NumberField{kModeField, numbers.mode},
        NumberField{kUidField, numbers.uid},
        NumberField{kGidField, numbers.gid},
        NumberField{kSizeField, numbers.size},
        NumberField{kModTimeField, numbers.modTime},
        NumberField{kDevmajorField, 0}, NumberField{kDevminorField, 0}}) {
    if (!FormatNumeric(block, number.field, number.value)) return {};
  }
  // Comes last because the checksum covers the other fields; a later change to the block would
  // invalidate it.
  SetChecksum(block);
  return block;
}

// A 27-byte record gains 485 zeros; data already filling whole blocks gains none.
std::string Padded(std::string data) {
  data.resize(data.size() + static_cast<size_t>(BlockPadding(
                                static_cast<int64_t>(data.size()))),
              '\0');
  return data;
}

}  // namespace

Error Writer::Emit(std::string_view bytes) {
  if (Error err = out_.Write(bytes)) err_ = err;
  return err_;
}

Error Writer::EndEntry() {
  // Not stored in err_, so after a refused WriteHeader the missing bytes can still be written and
  // the header tried again.
  if (dataRemaining_ > 0) {
    return platform::errors::New("tar: missed writing " +
                                 std::to_string(dataRemaining_) + " bytes");
  }
  int64_t padding = padding_;
  // Cleared before the write, so the same entry is not padded twice.
  padding_ = 0;
  return padding > 0 ? Emit(Zeros(static_cast<size_t>(padding))) : Error();
}

Error Writer::WriteHeader(const Header& hdr) {
  if (err_) return err_;
  if (closed_) return ErrWriteAfterClose();
  if (Error err = EndEntry()) return err;

  if (hdr.Name.find('\0') != std::string::npos) {
    return CannotEncode("invalid PAX record: " +
                        platform::errors::Quote("path = " + hdr.Name));
  }
  if (hdr.Size < 0) return CannotEncode("negative size");
  char typeflag = hdr.Typeflag == kTypeRegA ? kTypeReg : hdr.Typeflag;
  BlockNumbers numbers{hdr.Mode, hdr.Uid, hdr.Gid, hdr.Size,
                       RoundToUnixSeconds(hdr.ModTime)};

  std::string blocks;
  if (std::optional<UstarName> fit = FitUstarName(hdr.Name)) {
    blocks = UstarBlock(typeflag, fit->prefix, fit->name, numbers);
  } else {
    std::string record = FormatPaxRecord(kPaxPath, hdr.Name);
    BlockNumbers paxNumbers;
    // The length without padding, taken before the record is moved from below.
    paxNumbers.size = static_cast<int64_t>(record.size());
    std::string paxBlock =
        UstarBlock(kTypeXHeader, {}, PaxHeaderName(hdr.Name), paxNumbers);
    // This name is only an approximation in ASCII; the path record ahead of it carries the exact
    // one.
    std::string entryBlock =
        UstarBlock(typeflag, {}, DropNonAscii(hdr.Name), numbers);
    // Both blocks must exist before anything is joined, so a number that cannot be stored never
    // leaves a pax header without its entry.
    if (!paxBlock.empty() && !entryBlock.empty()) {
      blocks = paxBlock + Padded(std::move(record)) + entryBlock;
    }
  }
  if (blocks.empty()) {
    return CannotEncode("a number does not fit its field (mode " +
                        std::to_string(hdr.Mode) + ", uid " +
                        std::to_string(hdr.Uid) + ", gid " +
                        std::to_string(hdr.Gid) + ")");
  }
  if (Error err = Emit(blocks)) return err;
  // For header-only types the block still records hdr.Size, but any non-empty Write is then too
  // long.
  dataRemaining_ = IsHeaderOnlyType(typeflag) ? 0 : hdr.Size;
  // Fixed now, while the full size is known: 513 bytes will need 511 zeros, 512 none.
  padding_ = BlockPadding(dataRemaining_);
  return {};
}

Error Writer::Write(std::string_view data) {
  if (err_) return err_;
  if (closed_) return ErrWriteAfterClose();
  if (static_cast<uint64_t>(data.size()) >
      static_cast<uint64_t>(dataRemaining_)) {
    return ErrWriteTooLong();
  }
  // Placed after the checks, so an empty write still reports an earlier failure but never reaches
  // the destination.
  if (data.empty()) return {};
  if (Error err = Emit(data)) return err;
  dataRemaining_ -= static_cast<int64_t>(data.size());
  return {};
}

Error Writer::Close() {
  // Tested before closed_, so a Close that failed to write fails again instead of reporting
  // success.
  if (err_) return err_;
  if (closed_) return {};
  closed_ = true;
  if (Error err = EndEntry()) return err;
  return Emit(Zeros(2 * kBlockSize));
}

}  // namespace platform::tar
