// scripts/demo as a person runs it, on a copy of its tree whose build step
// is a stand-in (the programs are those of this build).
#include <windows.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "support/process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class DemoScriptTest : public hcy::test::InTempFolder {
 protected:
  // The demo's tree: the script, the demo and scenario files, and the two
  // programs where the script looks for them.
  fs::path makeTree() const {
    const fs::path source(HLCR_SOURCE_DIR);
    const fs::path tree = folder() / "tree";
    fs::create_directories(tree / "scripts");
    fs::copy_file(source / "scripts/demo", tree / "scripts/demo");
    hcy::test::writeFile(tree / "scripts/build", "#!/usr/bin/env bash\nexit 0\n");
    fs::permissions(tree / "scripts/build", fs::perms::owner_all, fs::perm_options::add);
    fs::create_directories(tree / "tools");
    fs::create_directory_symlink(source / "tools/demo", tree / "tools/demo");
    fs::create_directory_symlink(source / "tools/scenario", tree / "tools/scenario");
    fs::create_directories(tree / "build/default/src");
    fs::create_directories(tree / "build/default/tools");
    fs::create_symlink(HLCR_PROGRAM, tree / "build/default/src/halcyra");
    fs::create_symlink(HLCR_STANDIN_PROGRAM, tree / "build/default/tools/halcyra-standin");
    return tree;
  }
};

TEST_F(DemoScriptTest, SaysSoWhenAnotherCopyAlreadyRuns) {
  const fs::path tree = makeTree();
  // The other copy: it holds the program's single-instance lock, which lives
  // in the temporary folder (this test's own).
  setenv("TMPDIR", folder().c_str(), 1);
  const HANDLE other = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  ASSERT_NE(other, nullptr);
  const pid_t demo = hcy::test::spawnProgram({"/bin/bash", (tree / "scripts/demo").string(), "5"},
                                             {"TMPDIR=" + folder().string()}, folder() / "demo.out");
  const std::optional<int> code = hcy::test::waitForExit(demo, 120s);
  CloseHandle(other);
  const std::string output = hcy::test::readFile(folder() / "demo.out");
  EXPECT_EQ(code, 1) << output;
  EXPECT_THAT(output, testing::HasSubstr("demo: Halcyra did not start: another copy of it is already running"));
  // No summary of a run that never was.
  EXPECT_THAT(output, testing::Not(testing::HasSubstr("aircraft created in the simulator")));
}

}  // namespace
