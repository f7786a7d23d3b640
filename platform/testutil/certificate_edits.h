// Certificates for the tests, made from valid fixtures by editing their DER
// tree (der_tree.h): where each field of a certificate sits, the elements
// that go into names and extensions, and a certificate's PEM with its
// expiry written another way. Only the signature no longer matches, which
// the tool never checks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/testutil/der_tree.h"
#include "platform/testutil/pem.h"

namespace platform::testutil::der {

inline constexpr uint8_t kUtcTime = 0x17;
inline constexpr uint8_t kGeneralizedTime = 0x18;

// The parts of a certificate whose TBS is v3 with extensions, as the
// fixtures are.
inline Node& Tbs(Node& certificate) { return certificate[0]; }
inline Node& Field(Node& certificate, TbsField field) {
  return certificate[0][field];
}
inline Node& ExtensionList(Node& certificate) {
  return Field(certificate, kExtensions)[0];
}
inline Node& OuterAlgorithm(Node& certificate) { return certificate[1]; }
inline Node& SignatureValue(Node& certificate) { return certificate[2]; }
inline Node& NotBefore(Node& certificate) {
  return Field(certificate, kValidity)[0];
}
inline Node& NotAfter(Node& certificate) {
  return Field(certificate, kValidity)[1];
}
// The subject public key info's algorithm identifier and BIT STRING.
inline Node& KeyAlgorithm(Node& certificate) {
  return Field(certificate, kPublicKeyInfo)[0];
}
inline Node& KeyBits(Node& certificate) {
  return Field(certificate, kPublicKeyInfo)[1];
}

// The RSAPublicKey inside an RSA certificate's BIT STRING, replaced by
// edit's.
inline void EditRsaKey(Node& certificate,
                       const std::function<void(Node&)>& edit) {
  Node key = Parse(KeyBits(certificate).content.substr(1));
  edit(key);
  KeyBits(certificate) = BitString(Encode(key));
}

inline Node Attribute(std::string_view oid, Node value) {
  return Sequence({Oid(oid), std::move(value)});
}
// A name of one attribute per relative name.
inline Node NameOf(std::vector<Node> attributes) {
  Node name = Sequence({});
  for (Node& attribute : attributes) {
    name.children.push_back(Set({std::move(attribute)}));
  }
  return name;
}
inline Node CommonName(Node value) {
  return NameOf({Attribute("2.5.4.3", std::move(value))});
}

inline Node Context(uint8_t number, std::vector<Node> children) {
  return Constructed(0xA0 | number, std::move(children));
}
inline Node ContextPrimitive(uint8_t number, std::string content) {
  return Primitive(0x80 | number, std::move(content));
}
// General names of the primitive kinds.
inline Node Email(std::string name) { return ContextPrimitive(1, name); }
inline Node Dns(std::string name) { return ContextPrimitive(2, name); }
inline Node Uri(std::string name) { return ContextPrimitive(6, name); }
inline Node IpAddress(std::string bytes) { return ContextPrimitive(7, bytes); }

inline Node SubjectAltNames(std::vector<Node> names) {
  return Extension("2.5.29.17", Sequence(std::move(names)));
}
// NameConstraints with these permitted subtrees, each of one base.
inline Node PermittedSubtrees(std::vector<Node> bases) {
  Node permitted = Context(0, {});
  for (Node& base : bases) {
    permitted.children.push_back(Sequence({std::move(base)}));
  }
  return Extension("2.5.29.30", Sequence({permitted}));
}

inline void AddExtension(Node& certificate, Node extension) {
  ExtensionList(certificate).children.push_back(std::move(extension));
}
// Puts extension in place of the one of its OID, or after the others.
inline void PutExtension(Node& certificate, Node extension) {
  for (Node& present : ExtensionList(certificate).children) {
    if (present[0].content == extension[0].content) {
      present = std::move(extension);
      return;
    }
  }
  AddExtension(certificate, std::move(extension));
}

// A certificate's DER made from a fixture's tree.
using Maker = std::function<std::string(Node)>;

inline Maker Edit(std::function<void(Node&)> edit) {
  return [edit](Node certificate) {
    edit(certificate);
    return Encode(certificate);
  };
}
inline Maker Rewrite(std::function<std::string(std::string)> rewrite) {
  return [rewrite](Node certificate) { return rewrite(Encode(certificate)); };
}

// The certificate of pem (its first block) with notAfter of the given tag
// and text, as one PEM block.
inline std::string WithNotAfter(std::string_view pem, uint8_t tag,
                                const std::string& text) {
  Node certificate = Parse(PemBlockDer(pem));
  NotAfter(certificate) = Primitive(tag, text);
  return PemBlock("CERTIFICATE", Encode(certificate));
}

}  // namespace platform::testutil::der
