// Fuzz target: the YAML emitter. Random texts as keys and values must read
// back through yaml-cpp as the same texts, with flags, integers, lists and
// mappings keeping their kind.
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "document.h"
#include "fuzz_check.h"
#include "platform/yaml/emit.h"

namespace {

namespace y = platform::yaml;

// A plain scalar that a typed reader would take for something else.
bool readsAsNonText(const YAML::Node& node) {
  if (node.Tag() != "?") return false;  // quoted or block: always text
  if (node.IsNull()) return true;
  bool flag;
  if (YAML::convert<bool>::decode(node, flag)) return true;
  int64_t integer;
  if (YAML::convert<int64_t>::decode(node, integer)) return true;
  return false;
}

// yaml-cpp decodes the escapes \N and \_ (U+0085, U+00A0), which the YAML 1.1
// escapes the emitter follows use, to the single bytes 0x85 and 0xA0 instead
// of their UTF-8 form; readers that follow the YAML specification do not.
// Only those two bytes are put right, so any other stray byte still counts.
std::string undoYamlCppEscapes(const std::string& scalar) {
  return fuzzing::ReplaceInvalidUTF8(
      scalar, [](uint8_t b) { return b == 0x85 || b == 0xA0; });
}

void checkText(const YAML::Node& node, const std::string& text) {
  FUZZ_CHECK(node.IsScalar(), "a text reads back as a scalar");
  FUZZ_CHECK(undoYamlCppEscapes(node.Scalar()) == fuzzing::ReadBackText(text),
             "a text reads back unchanged");
  FUZZ_CHECK(!readsAsNonText(node), "a text stays a text");
}

void checkMapping(const YAML::Node& node, const y::Mapping& mapping) {
  if (mapping.empty()) {
    FUZZ_CHECK(node.IsMap() && node.size() == 0, "an empty mapping");
    return;
  }
  FUZZ_CHECK(node.IsMap(), "a mapping reads back as a mapping");
  FUZZ_CHECK(node.size() == mapping.size(), "every key reads back");
  auto it = node.begin();
  for (const y::Entry& entry : mapping) {
    checkText(it->first, entry.key);
    const YAML::Node value = it->second;
    const auto& v = entry.value.value;
    if (const auto* text = std::get_if<std::string>(&v)) {
      checkText(value, *text);
    } else if (const auto* flag = std::get_if<bool>(&v)) {
      bool read;
      FUZZ_CHECK(YAML::convert<bool>::decode(value, read) && read == *flag,
                 "a flag reads back");
    } else if (const auto* number = std::get_if<int64_t>(&v)) {
      int64_t read;
      FUZZ_CHECK(YAML::convert<int64_t>::decode(value, read) && read == *number,
                 "an integer reads back");
    } else if (const auto* list = std::get_if<y::TextList>(&v)) {
      FUZZ_CHECK(value.IsSequence() && value.size() == list->size(),
                 "a list reads back as a list of the same length");
      for (size_t i = 0; i < list->size(); ++i) checkText(value[i], (*list)[i]);
    } else {
      checkMapping(value, std::get<y::Mapping>(v));
    }
    ++it;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Bytes in(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const y::Mapping document = fuzzing::BuildMapping(in);
  const std::string written = y::Emit(document);
  YAML::Node read;
  try {
    read = YAML::Load(written);
  } catch (const YAML::Exception& e) {
    std::fprintf(stderr, "%s\n---\n%s---\n", e.what(), written.c_str());
    FUZZ_CHECK(false, "the emitted YAML parses");
  }
  checkMapping(read, document);
  return 0;
}
