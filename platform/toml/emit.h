// Writes a document tree as TOML tables: one header per mapping with its
// dotted path, key lines before sub-tables, two spaces per level.
#pragma once

#include <string>

#include "platform/document/tree.h"

namespace platform::toml {

// TOML documents are built with the same tree as YAML ones, so a caller
// builds one shape for both forms.
using platform::document::Entry;
using platform::document::Mapping;
using platform::document::Node;
using platform::document::TextList;

// The whole document, every line ended by a line feed; an empty mapping gives
// empty text. Top-level texts, flags, integers and lists become key lines
// before the first table.
std::string Emit(const Mapping& document);

}  // namespace platform::toml
