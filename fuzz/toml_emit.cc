// Fuzz target: the TOML emitter. Random texts as keys and values must read
// back through toml++ as the same texts, with flags, integers, lists and
// tables keeping their kind.
#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "document.h"
#include "fuzz_check.h"
#include "platform/toml/emit.h"

namespace {

namespace doc = platform::document;

// Looks up each written entry by key instead of walking both sides in step, since toml++ keeps a
// table sorted by key, not in written order.
void checkTable(const toml::table& table, const doc::Mapping& mapping) {
  // Together with the lookups below this rules out extra keys; it relies on BuildMapping keeping
  // keys unique as read back.
  FUZZ_CHECK(table.size() == mapping.size(), "every key reads back");
  for (const doc::Entry& entry : mapping) {
    // A stray byte 0xFF in a key, for example, is looked up as the two bytes C3 BF.
    const toml::node* value = table.get(fuzzing::ReadBackText(entry.key));
    FUZZ_CHECK(value != nullptr, "a key reads back unchanged");
    const auto& v = entry.value.value;
    if (const auto* text = std::get_if<std::string>(&v)) {
      // value() is empty for a node that is not a string, so a changed kind fails here too.
      FUZZ_CHECK(value->value<std::string>() == fuzzing::ReadBackText(*text),
                 "a text reads back unchanged");
    } else if (const auto* flag = std::get_if<bool>(&v)) {
      // The kind is tested on its own because value() may convert between integers and booleans.
      FUZZ_CHECK(value->is_boolean() && value->value<bool>() == *flag,
                 "a flag reads back");
    } else if (const auto* number = std::get_if<int64_t>(&v)) {
      FUZZ_CHECK(value->is_integer() && value->value<int64_t>() == *number,
                 "an integer reads back");
    } else if (const auto* list = std::get_if<doc::TextList>(&v)) {
      // Null for any other kind, so the check tests the pointer before the size.
      const toml::array* array = value->as_array();
      FUZZ_CHECK(array && array->size() == list->size(),
                 "a list reads back as an array of the same length");
      for (size_t i = 0; i < list->size(); ++i) {
        FUZZ_CHECK((*array)[i].value<std::string>() ==
                       fuzzing::ReadBackText((*list)[i]),
                   "a list item reads back unchanged");
      }
    } else {
      const toml::table* sub = value->as_table();
      FUZZ_CHECK(sub != nullptr, "a mapping reads back as a table");
      checkTable(*sub, std::get<doc::Mapping>(v));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzing::Bytes in(
      std::string_view(reinterpret_cast<const char*>(data), size));
  const doc::Mapping document = fuzzing::BuildMapping(in);
  const std::string written = platform::toml::Emit(document);
  toml::table read;
  try {
    read = toml::parse(written);
  } catch (const toml::parse_error& e) {
    // Printed before the check aborts, so that a failure shows the parser's reason and the
    // document; checkTable runs only on a parsed one.
    std::fprintf(stderr, "%s\n---\n%s---\n",
                 std::string(e.description()).c_str(), written.c_str());
    FUZZ_CHECK(false, "the emitted TOML parses");
  }
  checkTable(read, document);
  return 0;
}
