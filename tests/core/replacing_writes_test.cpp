// The writers of the files the program rewrites: a write that fails (a full
// disk, a target that is a folder, a folder that is a file) leaves the old
// file as it was and no temporary file beside it.

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/file_ops.h"
#include "core/text_files.h"
#include "core/xml_util.h"
#include "support/full_disk.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hcy::test::FullDisk;
using hcy::test::readFile;
using hcy::test::writeFile;

struct Writer {
  const char* name;
  std::function<bool(const std::string& text, const fs::path& path)> write;
};

// The copy's source, written before the disk fills.
constexpr const char* kSource = "source";

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

bool lf_copy(const std::string& /*text*/, const fs::path& path) {
  try {
    return gf_copyOver(kSource, path);
  } catch (const fs::filesystem_error&) {
    return false;
  }
}

bool lf_writeXml(const std::string& text, const fs::path& path) {
  pugi::xml_document document;
  document.append_child("text").append_attribute("value") = text.c_str();
  return gf_writeXmlFile(document, path);
}

const Writer kWriters[] = {
    {"gf_writeLines", [](const std::string& text, const fs::path& path) { return gf_writeLines({text}, path); }},
    {"gf_writeTextFile",
     [](const std::string& text, const fs::path& path) { return gf_writeTextFile(text, path, true); }},
    {"gf_writeXmlFile", lf_writeXml},
    {"gf_writeXmlFileText",
     [](const std::string& text, const fs::path& path) { return gf_writeXmlFileText(text, path); }},
    {"gf_copyOver", lf_copy},
};

class ReplacingWrites : public hcy::test::InTempFolder, public testing::WithParamInterface<Writer> {
 protected:
  // The names in the working folder, without the copy's source.
  static std::set<std::string> entries() {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
      names.insert(entry.path().filename().string());
    }
    names.erase(kSource);
    return names;
  }
};

TEST_P(ReplacingWrites, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  const auto& write = GetParam().write;
  const std::string content(4096, 'x');
  writeFile(kSource, content);
  writeFile("out.txt", "old\n");
  fs::create_directories("folder/inside");
  writeFile("plain", "a file\n");
  const std::set<std::string> before = entries();

  if (FullDisk::available()) {
    const FullDisk full(1024);
    EXPECT_FALSE(write(content, "out.txt")) << "a full disk";
  }
  EXPECT_FALSE(write(content, "folder")) << "a folder in the way of the rename";
  EXPECT_FALSE(write(content, "plain/out.txt")) << "a folder that is a file";
  EXPECT_EQ(readFile("out.txt"), "old\n");
  EXPECT_TRUE(fs::is_directory("folder/inside"));
  EXPECT_EQ(readFile("plain"), "a file\n");
  EXPECT_EQ(entries(), before);

  // Where nothing is in the way, the file is replaced wholly.
  EXPECT_TRUE(write(content, "out.txt"));
  EXPECT_NE(readFile("out.txt").find(content), std::string::npos);
  EXPECT_EQ(entries(), before);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ReplacingWrites, testing::ValuesIn(kWriters),
                         [](const testing::TestParamInfo<Writer>& param) { return std::string(param.param.name); });

TEST(ReplacingWrite, AFullDiskGivesTheSystemsReason) {
  if (!FullDisk::available()) {
    GTEST_SKIP() << "no file-size limit to fill the disk with";
  }
  const hcy::test::TempFolder folder;
  const FullDisk full(16);
  const std::error_code error =
      gf_writeFileReplacing("out.txt", std::ios::out, [](std::ostream& out) { out << std::string(64, 'x'); });
  EXPECT_EQ(error, std::errc::file_too_large) << error.message();
}

}  // namespace
