#include "core/text_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/log.h"
#include "core/window_state.h"
#include "support/temp_folder.h"
#ifndef _WIN32
#include "win32_standin_base.h"
#endif

namespace {

using hcy::test::readFile;
using hcy::test::readTextFile;
using hcy::test::writeFile;
using Lines = std::vector<std::string>;

// UTF-16 bytes of `units` in the given byte order, after an optional mark.
std::string utf16File(std::u16string_view units, bool bigEndian, bool withMark) {
  std::string bytes;
  if (withMark) {
    bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  }
  for (const char16_t unit : units) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// Windows line ends, an empty line, a character outside the BMP and a last
// line without a line end.
constexpr std::u16string_view kUnicodeText = u"EGLL, gate 5\r\n\r\nZ\u00FCrich \xD83D\xDEE9\r\nlast";
const Lines kUnicodeLines = {"EGLL, gate 5", "", "Z\xC3\xBCrich \xF0\x9F\x9B\xA9", "last"};

class TextFiles : public hcy::test::InTempFolder {
 protected:
  void TearDown() override { gf_closeLog(); }
};

TEST_F(TextFiles, Utf16FilesReadInTheOrderOfTheirMarkWithoutCarriageReturns) {
  writeFile("le.txt", utf16File(kUnicodeText, false, true));
  writeFile("be.txt", utf16File(kUnicodeText, true, true));
  writeFile("nomark.txt", utf16File(kUnicodeText, true, false));

  EXPECT_EQ(gf_detectEncoding("le.txt"), FileEncoding::Unicode);
  EXPECT_EQ(gf_detectEncoding("be.txt"), FileEncoding::Unicode_big_endian);
  for (const char* name : {"le.txt", "be.txt", "nomark.txt"}) {
    SCOPED_TRACE(name);
    Lines lines;
    // The mark decides, whichever of the two UTF-16 encodings is given.
    EXPECT_TRUE(gf_readTextFileAnyEncoding(FileEncoding::Unicode_big_endian, name, lines));
    EXPECT_EQ(lines, kUnicodeLines);
  }
}

TEST_F(TextFiles, Utf8WithMarkAndAnsiFilesLoseTheMarkAndOneCarriageReturn) {
  writeFile("bom.txt", "\xEF\xBB\xBFtitle=A320\r\n\r\nlast\r\r\n");
  writeFile("ansi.txt", "[fltsim.0]\r\ntitle=B738\nend");
  EXPECT_EQ(gf_detectEncoding("bom.txt"), FileEncoding::UTF8_with_BOM);
  EXPECT_EQ(gf_detectEncoding("ansi.txt"), FileEncoding::ANSI);

  Lines lines = {"kept"};  // lines are appended
  EXPECT_TRUE(gf_readTextFileAnyEncoding(FileEncoding::UTF8_with_BOM, "bom.txt", lines));
  EXPECT_EQ(lines, (Lines{"kept", "title=A320", "", "last\r"}));

  lines.clear();
  EXPECT_TRUE(gf_readTextFileAnyEncoding(FileEncoding::ANSI, "ansi.txt", lines));
  EXPECT_EQ(lines, (Lines{"[fltsim.0]", "title=B738", "end"}));
  lines.clear();
  EXPECT_TRUE(gf_readTextFileAnyEncoding(FileEncoding::UTF8_without_BOM, "ansi.txt", lines));
  EXPECT_EQ(lines.size(), 3u);
}

TEST_F(TextFiles, DetectionOfShortAndMissingFiles) {
  gf_openLog();
  writeFile("empty.txt", "");
  writeFile("one.txt", "\xFF");
  writeFile("bb.txt", "\xEF\xBB");  // the third byte of the mark is not tested
#ifndef _WIN32
  const int handles = win32_standin::openHandleCount();
#endif
  EXPECT_EQ(gf_detectEncoding("empty.txt"), FileEncoding::ANSI);
  EXPECT_EQ(gf_detectEncoding("one.txt"), FileEncoding::ANSI);
  EXPECT_EQ(gf_detectEncoding("bb.txt"), FileEncoding::UTF8_with_BOM);
  EXPECT_EQ(gf_detectEncoding("missing.txt"), FileEncoding::none_found);
#ifndef _WIN32
  EXPECT_EQ(win32_standin::openHandleCount(), handles);  // every file closed again (counted by the Win32 layer)
#endif
  EXPECT_NE(readTextFile("Log.txt").find("cannot open file missing.txt for character encoding, err: 2\n"),
            std::string::npos);
  EXPECT_EQ(gf_fileEncodingName(FileEncoding::none_found), "none_found");
  EXPECT_EQ(gf_fileEncodingName(FileEncoding::Unicode_big_endian), "Unicode_big_endian");
}

TEST_F(TextFiles, InvalidUtf16StopsTheReadingWithAMessageAndKeepsEarlierLines) {
  gf_openLog();
  writeFile("bad.txt", utf16File(u"first\r\nsecond \xD83D\r\nthird\r\n", false, true));
  Lines lines;
  EXPECT_FALSE(gf_readTextFileAnyEncoding(FileEncoding::Unicode, "bad.txt", lines));
  EXPECT_EQ(lines, Lines{"first"});
  EXPECT_EQ(g_mainWindow.infoText, "conversion from error from utf16 to utf8, code: 1113");
  EXPECT_NE(readTextFile("Log.txt").find("conversion from error from utf16 to utf8, code: 1113\n"), std::string::npos);
}

TEST_F(TextFiles, ReadingAMissingFileFailsForEveryEncoding) {
  for (const FileEncoding encoding : {FileEncoding::ANSI, FileEncoding::Unicode, FileEncoding::UTF8_with_BOM}) {
    Lines lines;
    EXPECT_FALSE(gf_readTextFileAnyEncoding(encoding, "missing.txt", lines));
    EXPECT_TRUE(lines.empty());
  }
}

TEST_F(TextFiles, LineReadersClearTheStreamAndDropOneCarriageReturn) {
  // Through a file opened as the program opens its files: on Windows text
  // mode takes the CR of CR LF, elsewhere the reader drops it.
  writeFile("lines.txt", "a\r\nb\n\r\nlast");
  std::ifstream stream;
  ASSERT_TRUE(gf_openInputFile(stream, "lines.txt"));
  const Lines lines = gf_readLines(stream);
  EXPECT_EQ(lines, (Lines{"a", "b", "", "last"}));
  EXPECT_TRUE(stream.good());

  writeFile("again.txt", "x\r\ny");
  std::ifstream again;
  ASSERT_TRUE(gf_openInputFile(again, "again.txt"));
  EXPECT_EQ(gf_readLinesToList(again), (std::list<std::string>{"x", "y"}));
  EXPECT_TRUE(again.good());

  std::ifstream file;
  EXPECT_FALSE(gf_openInputFile(file, "missing.txt"));
  EXPECT_TRUE(file.good());
}

TEST_F(TextFiles, ReadFileLinesGivesNothingForMissingOrEmptyFiles) {
  writeFile("empty.txt", "");
  writeFile("list.txt", "EGLL\r\nEHAM\r\n");
  EXPECT_FALSE(gf_readFileLines("missing.txt", 32).has_value());
  EXPECT_FALSE(gf_readFileLines("empty.txt", 32).has_value());
  EXPECT_EQ(gf_readFileLines("list.txt", 32), (Lines{"EGLL", "EHAM"}));
}

TEST_F(TextFiles, WritersReplaceTheFileAndFailWhenItCannotBeOpened) {
  writeFile("out.txt", "an older and longer content\n");
  EXPECT_TRUE(gf_writeTextFile("EGLL", "out.txt", false));
  EXPECT_EQ(readFile("out.txt"), "EGLL");
  EXPECT_TRUE(gf_writeTextFile("EGLL", "out.txt", true));
  EXPECT_EQ(readTextFile("out.txt"), "EGLL\n");

  EXPECT_TRUE(gf_writeLines({"a", "", "c"}, "out.txt"));
  EXPECT_EQ(readTextFile("out.txt"), "a\n\nc\n");
  EXPECT_TRUE(gf_writeLines({}, "out.txt"));
  EXPECT_EQ(readFile("out.txt"), "");

  EXPECT_FALSE(gf_writeTextFile("x", "no/such/folder/out.txt", true));
  EXPECT_FALSE(gf_writeLines({"x"}, "no/such/folder/out.txt"));
}

}  // namespace
