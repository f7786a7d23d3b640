/*
 * Runs a table of paths through GetExtension: only text after the last dot of the last element
 * counts, case is kept, and a trailing dot or slash gives the empty text.
 */
#include "pkg/archive/archive.h"

#include <gtest/gtest.h>

namespace archive {
namespace {

TEST(GetExtensionTest, OnlyTheLastPartOfTheLastElementCounts) {
  struct Case {
    const char* path;
    const char* want;
  } cases[] = {
      {"backup.tar", "tar"},
      {"backup.tar.gz", "gz"},
      {"/srv/backups/cluster.zip", "zip"},
      {"release.d/backup", ""},
      {"backup.", ""},
      {".zip", "zip"},
      {"BACKUP.TAR", "TAR"},
      {"", ""},
      {"noext", ""},
      {"dir.v1/", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.want, GetExtension(c.path)) << c.path;
  }
}

}  // namespace
}  // namespace archive
