/*
 * Covers the name list conversions of Domain, its deep copies and its JSON form in both
 * directions. Tables of small records are compared through Domain's equality when reading and as
 * exact text when writing. The reading cases also fix how lenient the decoder is and how it words
 * a wrong type.
 */
#include "pkg/types/domains.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pkg/types/domains_json.h"
#include "pkg/types/zz_generated.deepcopy.h"

namespace types {
namespace {

using Names = std::vector<std::string>;

TEST(Domain, ToStrArray) {
  // With an empty Main the list starts at the first SAN, and a Domain without names gives an empty
  // list.
  const struct {
    Domain domain;
    Names names;
  } cases[] = {
      {{"", {"a", "b"}}, {"a", "b"}},
      {{"x", {}}, {"x"}},
      {{"x", {"", "x"}}, {"x", "", "x"}},  // empty and repeated names stay
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.names, c.domain.ToStrArray());
}

TEST(Domain, Set) {
  Domain domain{"old", {"old-san"}};
  // The braces make an empty list, which must leave both members untouched.
  domain.Set({});
  EXPECT_EQ((Domain{"old", {"old-san"}}), domain);
  // A single name also has to clear the earlier SANs.
  domain.Set({"only"});
  EXPECT_EQ((Domain{"only", {}}), domain);
  domain.Set({"a", "b", "c"});
  EXPECT_EQ((Domain{"a", {"b", "c"}}), domain);
}

// A copy shares nothing with its original: once the original changes, the
// copy is still what the original was, whichever way it was made.
TEST(Domain, DeepCopyStaysAsItWasWhenTheOriginalChanges) {
  Domain original{"a", {"b", "c"}};
  std::unique_ptr<Domain> copy = DeepCopy(&original);
  // The target starts with three SANs, one more than the source, so an element left over from
  // before would show.
  Domain into{"stale", {"stale", "more", "and more"}};
  DeepCopyInto(original, into);

  // Changes the name, an existing element and the length of the list, so storage shared in any of
  // these would alter the copies.
  original.Main = "changed";
  original.SANs[0] = "changed";
  original.SANs.push_back("added");

  ASSERT_NE(nullptr, copy);
  EXPECT_EQ((Domain{"a", {"b", "c"}}), *copy);
  EXPECT_EQ((Domain{"a", {"b", "c"}}), into);
  EXPECT_EQ(nullptr, DeepCopy(nullptr));
}

TEST(DomainJSON, Write) {
  const struct {
    Domain domain;
    std::string json;
  } cases[] = {
      {{}, "{}"},
      {{"", {"a", "b"}}, R"({"sans":["a","b"]})"},
      {{"x", {}}, R"({"main":"x"})"},
      {{"x", {"y"}}, R"({"main":"x","sans":["y"]})"},
      {{"a<b>&", {}}, R"({"main":"a\u003cb\u003e\u0026"})"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendDomainJSON(out, c.domain);
    EXPECT_EQ(c.json, out);
  }
}

TEST(DomainJSON, Read) {
  // Keys match whatever their case, null leaves a member empty, and unknown keys are skipped with
  // their nested values. A repeated sans replaces the earlier list: a, then b and c, gives b and
  // c.
  const struct {
    std::string json;
    Domain domain;
  } cases[] = {
      {R"({"main":"x","sans":["a","b"]})", {"x", {"a", "b"}}},
      {R"({"Main":"x","SANS":["a"]})", {"x", {"a"}}},
      {R"({"main":null,"sans":null,"other":[1,{"k":2}]})", {}},
      {"null", {}},
      {R"({"sans":["a"],"sans":["b","c"]})", {"", {"b", "c"}}},
  };
  for (const auto& c : cases) {
    auto got = DomainFromJSON(c.json);
    ASSERT_TRUE(got.has_value()) << c.json << ": " << got.error().Message();
    EXPECT_EQ(c.domain, *got) << c.json;
  }
}

TEST(DomainJSON, ReadWrongType) {
  // A wrong member is named by record and key, while a wrong top-level value is reported against
  // the record type alone.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"main":1})",
       "json: cannot unmarshal number into field Domain.main of type string"},
      {R"({"sans":"a"})",
       "json: cannot unmarshal string into field Domain.sans of type "
       "[]string"},
      {"[]", "json: cannot unmarshal array into value of type Domain"},
  };
  for (const auto& [json, message] : cases) {
    auto got = DomainFromJSON(json);
    ASSERT_FALSE(got.has_value()) << json;
    EXPECT_EQ(message, got.error().Message());
  }
}

}  // namespace
}  // namespace types
