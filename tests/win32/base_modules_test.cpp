// LoadLibraryW finds DLLs as Windows does and refuses one whose own DLLs are
// missing with the error of a missing file.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "win32_standin_base.h"

namespace {

using hcy::test::writeFile;

class BaseModules : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { win32_standin::setProgramPath("app/prog.exe"); }
  void TearDown() override { win32_standin::resetModules(); }

  static DWORD loadError(const wchar_t* name) {
    SetLastError(ERROR_SUCCESS);
    return LoadLibraryW(name) == nullptr ? GetLastError() : ERROR_SUCCESS;
  }
};

TEST_F(BaseModules, TheProgramsFolderIsSearchedFirstThenTheCurrentOne) {
  EXPECT_EQ(loadError(L"a.dll"), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  writeFile("a.dll", "MZ");
  const HMODULE fromHere = LoadLibraryW(L"a.dll");
  ASSERT_NE(fromHere, nullptr);
  writeFile("app/a.dll", "MZ");
  const HMODULE fromProgram = LoadLibraryW(L"a.dll");
  ASSERT_NE(fromProgram, nullptr);
  EXPECT_NE(fromProgram, fromHere);
  EXPECT_EQ(LoadLibraryW(L"a.dll"), fromProgram);  // loaded once

  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(fromProgram, path, MAX_PATH);
  EXPECT_EQ(std::filesystem::path(std::wstring(path, length)), std::filesystem::absolute("app/a.dll"));
  EXPECT_EQ(loadError(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(BaseModules, ADllWhoseImportIsMissingIsNotLoaded) {
  writeFile("app/sim.dll", "MZ");
  win32_standin::setDllImports(L"SIM.dll", {L"runtime.dll"});
  EXPECT_EQ(loadError(L"sim.dll"), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  writeFile("app/runtime.dll", "MZ");
  win32_standin::setDllImports(L"runtime.dll", {L"sim.dll"});  // a cycle is no fault
  EXPECT_EQ(loadError(L"sim.dll"), static_cast<DWORD>(ERROR_SUCCESS));
}

TEST_F(BaseModules, TheProgramsPathIsCutToTheBufferGiven) {
  const std::wstring full = std::filesystem::absolute("app/prog.exe").wstring();
  wchar_t path[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, MAX_PATH), full.size());
  EXPECT_EQ(std::wstring(path), full);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(GetModuleFileNameW(nullptr, path, 4), 4U);
  EXPECT_EQ(std::wstring(path), full.substr(0, 3));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
}

}  // namespace
