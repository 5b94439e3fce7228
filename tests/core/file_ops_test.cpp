/*
 * Checks the file helpers on real files in a temporary folder, addressed by relative paths. The
 * tests lay out files, call a helper and then look at the disk as well as at the result, since a
 * failing call must also leave the right files behind. The helpers differ on a missing path:
 * removing and counting accept it, while copying and listing raise a filesystem_error.
 */
#include "core/file_ops.h"

#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "core/exceptions.h"
#include "core/log.h"
#include "core/utf.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::readFile;
using hcy::test::writeFile;

class FileOps : public hcy::test::InTempFolder {
 protected:
  // Runs after a failed test too, so a log opened along the way does not stay open into the next
  // test.
  void TearDown() override { gf_closeLog(); }
};

TEST_F(FileOps, RemoveIfExists) {
  // True means that nothing is left at the path, so a missing file counts as success.
  EXPECT_TRUE(gf_removeIfExists("missing.zip"));

  writeFile("version.json", "{}");
  EXPECT_TRUE(gf_removeIfExists("version.json"));
  EXPECT_FALSE(fs::exists("version.json"));

#ifndef _WIN32
  // Windows lets only administrators make symbolic links (Wine none at all).
  fs::create_symlink("nowhere", "dangling");
  EXPECT_TRUE(gf_removeIfExists("dangling"));
  // exists() on the plain path follows the link and would be false even before the removal;
  // symlink_status looks at the link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status("dangling")));
#endif

  writeFile("full/file.txt", "x");
  try {
    gf_removeIfExists("full");
    ADD_FAILURE() << "a folder with a file in it was removed";
  } catch (const fs::filesystem_error& e) {
    EXPECT_NE(std::string(e.what()).find("remove"), std::string::npos) << e.what();
  }
}

TEST_F(FileOps, CopyOverReplacesAnExistingFileAndKeepsItWhenTheCopyFails) {
  writeFile("Log.txt", "this run\n");
  EXPECT_TRUE(gf_copyOver("Log.txt", "Log0.txt"));  // no target yet
  writeFile("Log.txt", "next run\n");
  EXPECT_TRUE(gf_copyOver("Log.txt", "Log0.txt"));  // over the existing one
  EXPECT_EQ(readFile("Log0.txt"), "next run\n");
  EXPECT_EQ(readFile("Log.txt"), "next run\n");
  // The source is missing, so the target must keep the text of the previous copy.
  EXPECT_THROW(gf_copyOver("missing.txt", "Log0.txt"), fs::filesystem_error);
  EXPECT_EQ(readFile("Log0.txt"), "next run\n");
  const auto entries = std::distance(fs::directory_iterator("."), fs::directory_iterator());
  EXPECT_EQ(entries, 2);  // no temporary copy left behind
}

TEST_F(FileOps, CountFilesCountsRegularFilesDirectlyInTheFolder) {
  // The folder does not exist yet, which gives 0 rather than an exception.
  EXPECT_EQ(gf_countFiles("airports/my_simaddon"), 0);
  writeFile("airports/my_simaddon/EGLL.txt", "x");
  writeFile("airports/my_simaddon/EHAM.txt", "x");
  writeFile("airports/my_simaddon/deeper/LFPG.txt", "x");
  EXPECT_EQ(gf_countFiles("airports/my_simaddon"), 2);
}

TEST_F(FileOps, ListXmlFilesGivesTheFourCharacterNamesOfXmlFiles) {
  // The extension matches in upper, lower or mixed case, and only the last one counts, so
  // EDDF.xml.bak is left out. The last literal is split because B, C and D are hex digits and
  // would be read as part of the escape.
  for (const char* name : {"EGLL.xml", "LFPG.XML", "KJFK.Xml", "ABCDE.xml", "EHA.xml", "EHAM.txt", "EDDF.xml.bak",
                           "\xC3\x85" "BCD.xml"}) {
    // gf_utf8ToPath: on Windows a path made of a char text reads it in the
    // ANSI code page, not as UTF-8.
    writeFile(fs::path("airports/my_thirdparty") / gf_utf8ToPath(name), "<airport/>");
  }
  // The name alone would pass, so only the check for a regular file keeps LOWW out.
  fs::create_directories("airports/my_thirdparty/LOWW.xml");  // a folder, not a file
  std::vector<std::string> codes = gf_listXmlFiles();
  // A folder is listed in no fixed order, so the codes are sorted before comparing.
  std::sort(codes.begin(), codes.end());
  // Four characters, not four bytes: the name with a two-byte letter counts.
  EXPECT_EQ(codes, (std::vector<std::string>{"EGLL", "KJFK", "LFPG", "\xC3\x85" "BCD"}));
}

TEST_F(FileOps, ListXmlFilesOfAMissingFolderRaisesTheFileSystemError) {
  EXPECT_THROW(gf_listXmlFiles(), fs::filesystem_error);
}

TEST_F(FileOps, RemoveAllFilesEmptiesTheFolderOfFilesAndEmptySubfolders) {
  writeFile("airports/my_simaddon/EGLL.txt", "x");
  writeFile("airports/my_simaddon/EHAM.xml", "x");
  fs::create_directories("airports/my_simaddon/empty");
  gf_removeAllFiles("airports/my_simaddon");
  EXPECT_TRUE(fs::is_directory("airports/my_simaddon"));
  EXPECT_TRUE(fs::is_empty("airports/my_simaddon"));

  // Neither a missing folder nor a file is touched.
  EXPECT_NO_THROW(gf_removeAllFiles("missing"));
  writeFile("plain.txt", "x");
  gf_removeAllFiles("plain.txt");
  EXPECT_TRUE(fs::exists("plain.txt"));
}

TEST_F(FileOps, RemoveAllFilesRaisesUserError5ForASubfolderWithFiles) {
  writeFile("airports/my_thirdparty/sub/EGLL.xml", "x");
  try {
    gf_removeAllFiles("airports/my_thirdparty");
    ADD_FAILURE() << "no exception";
  } catch (const hcy::UserErrorException& e) {
    // The code is kept apart from the text, and what() joins them as "5: " plus the text.
    EXPECT_EQ(e.code(), 5);
    EXPECT_NE(e.text().find("remove"), std::string::npos) << e.text();
    EXPECT_EQ(std::string(e.what()), "5: " + e.text());
  }
  EXPECT_TRUE(fs::exists("airports/my_thirdparty/sub/EGLL.xml"));
}

TEST_F(FileOps, KnownFolderPathNamesTheFolderWithAllItsCharacters) {
  // The name holds a two-byte letter and a four-byte character, which takes two UTF-16 units; a
  // conversion byte by byte would not give the same path.
  const std::string appData = (folder() / "Z\xC3\xBCrich \xF0\x9F\x9B\xA9").string();
  ::setenv("HLCR_APPDATA", appData.c_str(), 1);
  EXPECT_EQ(gf_knownFolderPath(CSIDL_APPDATA), gf_utf8ToPath(appData));
#ifndef _WIN32
  EXPECT_EQ(gf_knownFolderPath(0x0005), fs::path());  // no such folder in the layer (Windows has it)
#endif
}

}  // namespace
