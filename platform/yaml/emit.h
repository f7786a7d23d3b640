// Writes a document tree as block-style YAML, choosing for every text the
// style that reads back as the same text, with the fixed layout operators
// can diff: two-space indentation, lists at their key's column, folding past
// column 80.
#pragma once

#include <string>

#include "platform/document/tree.h"

namespace platform::yaml {

using platform::document::Entry;
using platform::document::Mapping;
using platform::document::Node;
using platform::document::TextList;

// The whole document, every line ended by a line feed; an empty mapping is
// "{}\n". Entries keep their order.
std::string Emit(const Mapping& document);

}  // namespace platform::yaml
