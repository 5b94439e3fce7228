#include "core/zip_archive.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/temp_folder.h"
#include "support/zip_builder.h"

namespace {

class ZipArchiveTest : public hcy::test::InTempFolder {};

TEST_F(ZipArchiveTest, ListsEntriesInOrderAndReadsThem) {
  const std::string big(1'200'000, 'x');
  hcy::test::writeZip("data.zip", {{"data/", ""}, {"data/EGLL.xml", "<airport/>"}, {"big.bin", big}});
  ZipArchive archive("data.zip", "");
  ASSERT_TRUE(archive.open(ZipArchive::ReadOnly, false));
  const std::vector<ZipEntry> entries = archive.getEntries();
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_EQ(entries[0].getName(), "data/");
  EXPECT_TRUE(entries[0].isDirectory());
  EXPECT_EQ(entries[1].getName(), "data/EGLL.xml");
  EXPECT_EQ(entries[1].readAsText(), "<airport/>");

  // Streamed in chunks smaller than the entry: every byte arrives once.
  std::ostringstream out;
  EXPECT_EQ(entries[2].readContent(out, ZipEntry::kDefaultChunkSize), 0);
  EXPECT_EQ(out.str(), big);
  archive.close();
  EXPECT_FALSE(archive.isOpen());
}

TEST_F(ZipArchiveTest, MissingOrBrokenArchivesDoNotOpen) {
  ZipArchive missing("missing.zip");
  EXPECT_FALSE(missing.open());
  EXPECT_TRUE(missing.getEntries().empty());
  hcy::test::writeFile("broken.zip", "PK this is not an archive");
  ZipArchive broken("broken.zip");
  EXPECT_FALSE(broken.open());
}

TEST_F(ZipArchiveTest, StreamFailureIsReported) {
  hcy::test::writeZip("one.zip", {{"a.txt", "abc"}});
  ZipArchive archive("one.zip");
  ASSERT_TRUE(archive.open());
  std::ostringstream failed;
  failed.setstate(std::ios::badbit);
  EXPECT_NE(archive.getEntries().at(0).readContent(failed), 0);
}

}  // namespace
