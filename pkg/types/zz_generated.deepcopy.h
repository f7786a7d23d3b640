// Copy operations of Domain that leave nothing shared between the copies.
#pragma once

#include <memory>

#include "pkg/types/domains.h"

namespace types {

// Fills out with in's name and a list of its own.
void DeepCopyInto(const Domain& in, Domain& out);

// A new record filled by DeepCopyInto, or null for a null in.
std::unique_ptr<Domain> DeepCopy(const Domain* in);

}  // namespace types
