/*
 * Copies a Domain member by member; strings and vectors copy their contents, and a new member must
 * be assigned here too.
 */
#include "pkg/types/zz_generated.deepcopy.h"

namespace types {

void DeepCopyInto(const Domain& in, Domain& out) {
  out.Main = in.Main;
  out.SANs = in.SANs;
}

std::unique_ptr<Domain> DeepCopy(const Domain* in) {
  if (in == nullptr) return nullptr;
  auto out = std::make_unique<Domain>();
  DeepCopyInto(*in, *out);
  return out;
}

}  // namespace types
