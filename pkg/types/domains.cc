/*
 * Converts between a Domain and a flat list of names, main name first, keeping duplicates and
 * empty SANs.
 */
#include "pkg/types/domains.h"

namespace types {

std::vector<std::string> Domain::ToStrArray() const {
  std::vector<std::string> names;
  names.reserve(SANs.size() + 1);
  if (!Main.empty()) names.push_back(Main);
  names.insert(names.end(), SANs.begin(), SANs.end());
  return names;
}

void Domain::Set(const std::vector<std::string>& names) {
  if (names.empty()) return;
  Main = names.front();
  // The early return makes begin() + 1 valid; a single name leaves SANs empty.
  SANs.assign(names.begin() + 1, names.end());
}

}  // namespace types
