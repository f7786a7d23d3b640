#include "platform/tar/reader.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "platform/tar/block.h"
#include "platform/tar/messages.h"
#include "platform/tar/pax.h"
#include "platform/text/decimal.h"

namespace platform::tar {

using platform::errors::EndOfStream;
using platform::errors::Error;
using platform::errors::Fail;
using platform::errors::Result;
using platform::errors::UnexpectedEOF;

const Error& ErrHeader() {
  static const Error err = platform::errors::New<Msg::kInvalidHeader>();
  return err;
}

const Error& ErrSparseMissingData() {
  static const Error err = platform::errors::New<Msg::kSparseMissingData>();
  return err;
}

const Error& ErrSparseUnreferencedData() {
  static const Error err =
      platform::errors::New<Msg::kSparseUnreferencedData>();
  return err;
}

namespace {

constexpr std::string_view kZeroBlock("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);

bool IsZeroBlock(std::string_view block) {
  for (size_t at = 0; at < block.size(); at += kZeroBlock.size()) {
    if (block.substr(at, kZeroBlock.size()) != kZeroBlock) return false;
  }
  return true;
}

// How many times the whole archive's size a sparse entry may expand to.
constexpr uint64_t kMaxSparseExpansion = 1024;

// Times beyond what the clock can hold (some 292 years either side of 1970)
// are pinned to its ends rather than overflowing.
std::chrono::system_clock::time_point FromUnix(int64_t seconds,
                                               int64_t nanoseconds) {
  using std::chrono::system_clock;
  constexpr int64_t kLimit =
      std::numeric_limits<int64_t>::max() / 1'000'000'000 - 1;
  if (seconds > kLimit) return system_clock::time_point::max();
  if (seconds < -kLimit) return system_clock::time_point::min();
  std::chrono::nanoseconds sinceEpoch(seconds * 1'000'000'000 + nanoseconds);
  return system_clock::time_point(
      std::chrono::duration_cast<system_clock::duration>(sinceEpoch));
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x80;
  });
}

// The prefix that goes in front of the name field, by format.
std::string_view NamePrefix(std::string_view block, Format format) {
  switch (format) {
    case Format::kUstar:
      return ParseString(FieldOf(block, kUstarPrefixField));
    case Format::kStar:
      return ParseString(FieldOf(block, kStarPrefixField));
    case Format::kGnu: {
      // GNU keeps times there, but some old writers put a ustar prefix in a
      // GNU block; unreadable times that look like a name mean just that.
      auto readable = [&](Field f) {
        std::string_view field = FieldOf(block, f);
        return field[0] == '\0' || ParseNumeric(field).has_value();
      };
      if (readable(kGnuAccessTimeField) && readable(kGnuChangeTimeField)) {
        return {};
      }
      std::string_view prefix = ParseString(FieldOf(block, kUstarPrefixField));
      return IsAscii(prefix) ? prefix : std::string_view();
    }
    default:
      return {};
  }
}

// The attributes a header block holds; false when a number is unreadable.
bool ParseHeaderBlock(std::string_view block, Format format, Header& hdr) {
  hdr.Typeflag = block[kTypeflagField.offset];
  hdr.Name = ParseString(FieldOf(block, kNameField));
  hdr.Linkname = ParseString(FieldOf(block, kLinknameField));
  bool readable = true;
  auto number = [&](Field f) {
    std::optional<int64_t> value = ParseNumeric(FieldOf(block, f));
    readable = readable && value.has_value();
    return value.value_or(0);
  };
  hdr.Size = number(kSizeField);
  hdr.Mode = number(kModeField);
  hdr.Uid = number(kUidField);
  hdr.Gid = number(kGidField);
  hdr.ModTime = FromUnix(number(kModTimeField), 0);
  if (format == Format::kV7) return readable;

  hdr.Uname = ParseString(FieldOf(block, kUnameField));
  hdr.Gname = ParseString(FieldOf(block, kGnameField));
  hdr.Devmajor = number(kDevmajorField);
  hdr.Devminor = number(kDevminorField);
  std::string_view prefix = NamePrefix(block, format);
  if (!prefix.empty()) {
    hdr.Name.insert(0, 1, '/');
    hdr.Name.insert(0, prefix);
  }
  return readable;
}

// Applies the last value of each pax record that the header has a field
// for; an empty value keeps the block's own.
Error MergePax(const PaxRecords& pax, Header& hdr) {
  auto text = [&](std::string_view key, std::string& field) {
    if (std::string_view value = pax.Get(key); !value.empty()) field = value;
  };
  text(kPaxPath, hdr.Name);
  text(kPaxLinkpath, hdr.Linkname);
  text(kPaxUname, hdr.Uname);
  text(kPaxGname, hdr.Gname);

  struct NumberRecord {
    std::string_view key;
    int64_t* field;
  };
  for (NumberRecord record :
       {NumberRecord{kPaxUid, &hdr.Uid}, NumberRecord{kPaxGid, &hdr.Gid},
        NumberRecord{kPaxSize, &hdr.Size}}) {
    std::string_view value = pax.Get(record.key);
    if (value.empty()) continue;
    const auto number = platform::text::ParseSignedDecimal(value);
    if (!number) return ErrHeader();
    *record.field = *number;
  }

  // Access and change times are not kept, but must still be readable.
  for (std::string_view key : {kPaxAtime, kPaxCtime, kPaxMtime}) {
    std::string_view value = pax.Get(key);
    if (value.empty()) continue;
    std::optional<UnixTime> time = ParsePaxTime(value);
    if (!time) return ErrHeader();
    if (key == kPaxMtime) {
      hdr.ModTime = FromUnix(time->seconds, time->nanoseconds);
    }
  }
  return {};
}

}  // namespace

Result<Header> Reader::Next() {
  if (err_) return Fail(err_);
  Result<Header> hdr = ReadNextHeader();
  if (!hdr) err_ = hdr.error();
  return hdr;
}

Result<Header> Reader::ReadNextHeader() {
  // Attributes that pax and GNU records give the entry that follows them.
  std::optional<PaxRecords> pax;
  std::string longName;
  std::string longLink;
  for (;;) {
    if (Error err = SkipEntryRemainder()) return Fail(err);
    Result<std::string_view> block = ReadHeaderBlock();
    if (!block) return Fail(block.error());
    Format format = DetectFormat(*block);
    if (format == Format::kUnknown) return Fail(ErrHeader());
    Header hdr;
    if (!ParseHeaderBlock(*block, format, hdr)) return Fail(ErrHeader());
    if (Error err = StartEntry(hdr)) return Fail(err);

    switch (hdr.Typeflag) {
      case kTypeXHeader:
      case kTypeXGlobalHeader: {
        Result<std::string_view> data = TakeEntryData();
        if (!data) return Fail(data.error());
        pax = ParsePaxRecords(*data);
        if (!pax) return Fail(ErrHeader());
        if (hdr.Typeflag == kTypeXGlobalHeader) {
          Header global;
          global.Typeflag = kTypeXGlobalHeader;
          std::string_view path = pax->Get(kPaxPath);
          global.Name = path.empty() ? hdr.Name : std::string(path);
          return global;
        }
        continue;
      }
      case kTypeGNULongName:
      case kTypeGNULongLink: {
        Result<std::string_view> data = TakeEntryData();
        if (!data) return Fail(data.error());
        std::string& target =
            hdr.Typeflag == kTypeGNULongName ? longName : longLink;
        target = ParseString(*data);
        continue;
      }
      default:
        break;
    }

    if (pax) {
      if (Error err = MergePax(*pax, hdr)) return Fail(err);
    }
    if (!longName.empty()) hdr.Name = std::move(longName);
    if (!longLink.empty()) hdr.Linkname = std::move(longLink);
    if (hdr.Typeflag == kTypeRegA) {
      // Old archives mark directories by a trailing slash alone.
      hdr.Typeflag = hdr.Name.ends_with('/') ? kTypeDir : kTypeReg;
    }
    // A pax size record changes how much data follows.
    if (Error err = StartEntry(hdr)) return Fail(err);
    if (Error err = ReadSparseMap(hdr, *block, pax ? &*pax : nullptr)) {
      return Fail(err);
    }
    if (IsHeaderOnlyType(hdr.Typeflag)) hdr.Size = 0;
    return hdr;
  }
}

Result<std::string_view> Reader::ReadHeaderBlock() {
  auto take = [&]() -> Result<std::string_view> {
    if (Available() == 0) return Fail(EndOfStream());
    if (Available() < kBlockSize) {
      position_ = archive_.size();
      return Fail(UnexpectedEOF());
    }
    std::string_view block = archive_.substr(position_, kBlockSize);
    position_ += kBlockSize;
    return block;
  };
  Result<std::string_view> block = take();
  if (!block || !IsZeroBlock(*block)) return block;
  // One zero block ends the archive only together with a second one (or the
  // end of the data); whatever follows them is never read.
  Result<std::string_view> next = take();
  if (!next) return next;
  if (IsZeroBlock(*next)) return Fail(EndOfStream());
  return Fail(ErrHeader());
}

Error Reader::StartEntry(const Header& hdr) {
  int64_t size = IsHeaderOnlyType(hdr.Typeflag) ? 0 : hdr.Size;
  if (size < 0) return ErrHeader();
  dataRemaining_ = size;
  padding_ = BlockPadding(size);
  sparse_ = false;
  sparseMap_.clear();
  return {};
}

Error Reader::SkipEntryRemainder() {
  if (static_cast<uint64_t>(dataRemaining_) > Available()) {
    position_ = archive_.size();
    return UnexpectedEOF();
  }
  position_ += static_cast<size_t>(dataRemaining_);
  // Padding may be cut short: the archive then ends at this entry boundary.
  position_ += std::min(static_cast<size_t>(padding_), Available());
  dataRemaining_ = 0;
  padding_ = 0;
  sparse_ = false;
  sparseMap_.clear();
  return {};
}

Result<std::string_view> Reader::TakeEntryData() {
  if (static_cast<uint64_t>(dataRemaining_) > Available()) {
    position_ = archive_.size();
    return Fail(UnexpectedEOF());
  }
  std::string_view data =
      archive_.substr(position_, static_cast<size_t>(dataRemaining_));
  position_ += data.size();
  dataRemaining_ = 0;
  return data;
}

Error Reader::ReadSparseMap(Header& hdr, std::string_view block,
                            const PaxRecords* pax) {
  SparseMap map;
  if (hdr.Typeflag == kTypeGNUSparse) {
    // star uses the same flag for a different layout.
    if (DetectFormat(block) != Format::kGnu) return ErrHeader();
    std::optional<int64_t> realSize =
        ParseNumeric(FieldOf(block, kGnuRealSizeField));
    if (!realSize) return ErrHeader();
    hdr.Size = *realSize;
    if (!AppendOldGnuSparseEntries(FieldOf(block, kGnuSparseMapField), map)) {
      return ErrHeader();
    }
    bool extended = block[kGnuIsExtendedField.offset] != '\0';
    while (extended) {
      // Extension blocks sit between the header and the data.
      if (Available() < kBlockSize) {
        position_ = archive_.size();
        return UnexpectedEOF();
      }
      std::string_view extension = archive_.substr(position_, kBlockSize);
      position_ += kBlockSize;
      if (!AppendOldGnuSparseEntries(
              FieldOf(extension, kSparseExtensionMapField), map)) {
        return ErrHeader();
      }
      extended = extension[kSparseExtensionIsExtendedField.offset] != '\0';
    }
  } else if (pax != nullptr) {
    std::string_view major = pax->Get(kPaxGnuSparseMajor);
    std::string_view minor = pax->Get(kPaxGnuSparseMinor);
    bool is1x0 = major == "1" && minor == "0";
    bool is0x = major == "0" && (minor == "0" || minor == "1");
    // Before 1.0 there were no version records, only the map itself.
    if (major.empty() && minor.empty()) {
      is0x = !pax->Get(kPaxGnuSparseMap).empty();
    }
    if (!is1x0 && !is0x) return {};

    if (std::string_view name = pax->Get(kPaxGnuSparseName); !name.empty()) {
      hdr.Name = name;
    }
    std::string_view size = pax->Get(kPaxGnuSparseSize);
    if (size.empty()) size = pax->Get(kPaxGnuSparseRealSize);
    if (!size.empty()) {
      const auto realSize = platform::text::ParseSignedDecimal(size);
      if (!realSize) return ErrHeader();
      hdr.Size = *realSize;
    }
    if (is1x0) {
      size_t present = std::min(static_cast<uint64_t>(dataRemaining_),
                                uint64_t{Available()});
      Result<SparseMap1x0> parsed =
          ParseSparseMap1x0(archive_.substr(position_, present));
      if (!parsed) return parsed.error();
      position_ += parsed->blocksBytes;
      dataRemaining_ -= static_cast<int64_t>(parsed->blocksBytes);
      map = std::move(parsed->map);
    } else {
      std::optional<SparseMap> parsed = ParseSparseMap0x1(
          pax->Get(kPaxGnuSparseNumBlocks), pax->Get(kPaxGnuSparseMap));
      if (!parsed) return ErrHeader();
      map = std::move(*parsed);
    }
  } else {
    return {};
  }

  if (IsHeaderOnlyType(hdr.Typeflag) || !ValidSparseMap(map, hdr.Size)) {
    return ErrHeader();
  }
  sparse_ = true;
  sparseMap_ = std::move(map);
  sparseSize_ = hdr.Size;
  return {};
}

Result<EntryData> Reader::TakeData() {
  if (err_) return Fail(err_);
  if (static_cast<uint64_t>(dataRemaining_) > Available()) {
    err_ = UnexpectedEOF();
    return Fail(err_);
  }
  EntryData data;
  data.stored = archive_.substr(position_, static_cast<size_t>(dataRemaining_));
  if (sparse_) {
    uint64_t referenced = 0;
    for (const SparseFragment& fragment : sparseMap_) {
      referenced += static_cast<uint64_t>(fragment.length);
    }
    if (referenced > data.stored.size()) err_ = ErrSparseMissingData();
    if (referenced < data.stored.size()) err_ = ErrSparseUnreferencedData();
    if (err_) return Fail(err_);
    data.sparse = true;
    data.sparseMap = std::move(sparseMap_);
    data.size = sparseSize_;
  } else {
    data.size = static_cast<int64_t>(data.stored.size());
  }
  position_ += data.stored.size();
  dataRemaining_ = 0;
  sparse_ = false;
  sparseMap_.clear();
  return data;
}

Result<std::string_view> Reader::Content(const EntryData& data,
                                         std::string& buffer) const {
  if (!data.sparse) return data.stored;
  // Holes are zeros that no archive byte stands behind, so a few header
  // bytes could otherwise claim any amount of memory. Bounding the expanded
  // size by the archive's own size keeps the cost of an entry proportional
  // to the input, as for deflate data; real sparse entries stay far below.
  if (static_cast<uint64_t>(data.size) > buffer.max_size() ||
      static_cast<uint64_t>(data.size) / kMaxSparseExpansion >
          archive_.size()) {
    return Fail(
        platform::errors::New<Msg::kSparseTooLarge>(std::to_string(data.size)));
  }
  ExpandSparse(data.sparseMap, data.size, data.stored, buffer);
  return std::string_view(buffer);
}

Result<std::string> Reader::ReadAll() {
  Result<EntryData> data = TakeData();
  if (!data) return Fail(data.error());
  std::string buffer;
  Result<std::string_view> content = Content(*data, buffer);
  if (!content) {
    err_ = content.error();
    return Fail(err_);
  }
  if (data->sparse) return buffer;
  return std::string(*content);
}

}  // namespace platform::tar
