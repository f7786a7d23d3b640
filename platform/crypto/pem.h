// PEM decoding: finds the first well-formed "-----BEGIN TYPE-----" block in
// any text and gives its type label and decoded bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::crypto {

struct PemBlock {
  std::string type;   // the label between "BEGIN " and the closing dashes
  std::string bytes;  // the decoded body, usually DER
};

// Decodes the first well-formed block of data. Text ahead of it and
// malformed blocks are skipped; "Key: value" header lines are read past and
// dropped. When a block is found, rest is set to the text after its END line;
// otherwise nothing is given and rest is data.
std::optional<PemBlock> DecodePem(std::string_view data,
                                  std::string_view* rest = nullptr);

// DecodePem of a text of which only the start is at hand (all of it when
// whole). settled says whether the start decides the result for every text
// that begins with it: so it does when the block found lies in the start up
// to the line end after its END line, or when the start is the whole text.
// When it does not, the result is not to be used.
std::optional<PemBlock> DecodeFirstPem(std::string_view start, bool whole,
                                       bool& settled);

}  // namespace platform::crypto
