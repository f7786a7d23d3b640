// Sparse files: the map of where the stored data fragments lie in the
// expanded content, read from its GNU and pax forms, checked and expanded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace platform::tar {

struct SparseFragment {
  int64_t offset = 0;
  int64_t length = 0;
};
using SparseMap = std::vector<SparseFragment>;

// Old GNU map entries (12-byte offset, 12-byte length), up to the first
// entry whose offset starts with a NUL. False when a number is unreadable.
bool AppendOldGnuSparseEntries(std::string_view entries, SparseMap& map);

// pax 0.0 and 0.1: the fragment count and "offset,length,..." text.
std::optional<SparseMap> ParseSparseMap0x1(std::string_view numBlocks,
                                           std::string_view mapText);

struct SparseMap1x0 {
  SparseMap map;
  size_t blocksBytes = 0;  // whole blocks the map takes at the data's start
};

// pax 1.0: the count and then the offsets and lengths, one decimal number
// per line, at the start of the entry's data (the part present in memory,
// cut to the entry). UnexpectedEOF when it ends first; ErrHeader for bad text.
platform::errors::Result<SparseMap1x0> ParseSparseMap1x0(std::string_view data);

// Fragments in order, without overlap, within the expanded size.
bool ValidSparseMap(const SparseMap& map, int64_t size);

// The expanded content: the stored fragments at their offsets and zeros in
// the holes. dense holds exactly the bytes of all fragments, in order.
// content's earlier bytes are overwritten.
void ExpandSparse(const SparseMap& map, int64_t size, std::string_view dense,
                  std::string& content);

}  // namespace platform::tar
