/*
 * Builds archives wholly in memory: each builder points a format writer at a string sink, adds the
 * entries in order and closes the writer before taking the bytes. Failed steps are non-fatal test
 * failures, so a string comes back even then.
 */
#include "platform/testutil/archives.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/io/writer.h"
#include "platform/tar/writer.h"
#include "platform/zip/writer.h"

namespace platform::testutil {

std::string MakeTar(const Entries& entries) {
  platform::io::StringWriter out;
  platform::tar::Writer writer(out);
  for (const auto& [name, content] : entries) {
    platform::tar::Header header;
    header.Name = name;
    header.Mode = 0644;
    if (name.ends_with('/')) header.Typeflag = platform::tar::kTypeDir;
    // The header is written ahead of the content, so it must already state the size.
    header.Size = static_cast<int64_t>(content.size());
    header.ModTime = std::chrono::system_clock::now();
    EXPECT_FALSE(writer.WriteHeader(header)) << name;
    EXPECT_FALSE(writer.Write(content)) << name;
  }
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

std::string MakeZip(const Entries& entries) {
  platform::io::StringWriter out;
  platform::zip::Writer writer(out);
  for (const auto& [name, content] : entries) {
    EXPECT_FALSE(writer.Add(name, content)) << name;
  }
  EXPECT_FALSE(writer.Close());
  return out.Bytes();
}

std::string MakeArchive(std::string_view type, const Entries& entries) {
  if (type == "zip") return MakeZip(entries);
  // Any other type fails the test but still yields a tar.
  EXPECT_EQ("tar", type) << "no writer for this type";
  return MakeTar(entries);
}

}  // namespace platform::testutil
