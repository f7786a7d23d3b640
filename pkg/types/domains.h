// Domain: the main name and subject alternative names of one certificate.
#pragma once

#include <string>
#include <vector>

namespace types {

struct Domain {
  std::string Main;               // "Default subject name."
  std::vector<std::string> SANs;  // "Subject alternative names."

  // Main (when not empty) followed by every SAN.
  std::vector<std::string> ToStrArray() const;
  // The first entry becomes Main, the rest SANs; an empty list changes
  // nothing.
  void Set(const std::vector<std::string>& names);

  friend bool operator==(const Domain&, const Domain&) = default;
};

}  // namespace types
