// PEM decoding: finds the first well-formed "-----BEGIN TYPE-----" block in
// any text and gives its type label and decoded bytes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

struct PemBlock {
  std::string type;   // the label between "BEGIN " and the closing dashes
  std::string bytes;  // the decoded body, usually DER
  size_t offset = 0;  // where its BEGIN line starts in the text decoded
};

// Decodes the first well-formed block of data. Text ahead of it and
// malformed blocks are skipped; "Key: value" header lines are read past and
// dropped. When a block is found, rest is set to the text after its END line;
// otherwise nothing is given and rest is data.
std::optional<PemBlock> DecodePem(std::string_view data,
                                  std::string_view* rest = nullptr);

// How many BEGIN lines start before offset in data, well formed or not: a
// block's place among the blocks of the text, less one.
size_t PemBlocksBefore(std::string_view data, size_t offset);

}  // namespace platform::crypto
