// A certificate's public key as the certificate reader decoded it: what a
// key pair check holds a private key against.
#pragma once

#include <string>

namespace platform::crypto {

// The key algorithms told apart by callers; kOther stands for the rest.
enum class KeyAlgorithm { kRsa, kEc, kEd25519, kOther };

struct PublicKey {
  KeyAlgorithm algorithm = KeyAlgorithm::kOther;
  std::string modulus;   // RSA: the INTEGER's content, positive
  std::string exponent;  // RSA: the INTEGER's content, positive
  std::string curve;     // EC: the library's name of the curve
  std::string point;     // EC: 04, X and Y; Ed25519: the key's 32 bytes
};

}  // namespace platform::crypto
