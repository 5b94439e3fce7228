#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_folder.h"
#include "win32_standin_base.h"

namespace {

std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

class BaseFiles : public hcy::test::InTempFolder {};

HANDLE openForReading(const std::wstring& name) {
  return CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

TEST_F(BaseFiles, ReadsAnExistingFileBitByBitUntilItsEnd) {
  hcy::test::writeFile("data.bin", "\xFF\xFE" "abc");
  const int before = win32_standin::openHandleCount();
  HANDLE file = openForReading(L"data.bin");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(win32_standin::openHandleCount(), before + 1);

  char buffer[8] = {};
  DWORD read = 99;
  ASSERT_TRUE(ReadFile(file, buffer, 2, &read, nullptr));
  EXPECT_EQ(read, 2u);
  EXPECT_EQ(std::string(buffer, 2), "\xFF\xFE");
  ASSERT_TRUE(ReadFile(file, buffer, 8, &read, nullptr));
  EXPECT_EQ(std::string(buffer, read), "abc");
  ASSERT_TRUE(ReadFile(file, buffer, 8, &read, nullptr));
  EXPECT_EQ(read, 0u);  // end of file: success with nothing read

  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(win32_standin::openHandleCount(), before);
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(file));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(ReadFile(file, buffer, 1, &read, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(BaseFiles, WideNamesReachTheFileSystemAsUtf8) {
  // "Zürich ✈ 🛩.txt" in UTF-16, the last character as a surrogate pair.
  hcy::test::writeFile("Z\xC3\xBCrich \xE2\x9C\x88 \xF0\x9F\x9B\xA9.txt", "x");
  HANDLE file = openForReading(wide(u"Z\u00FCrich \u2708 \xD83D\xDEE9.txt"));
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(BaseFiles, FailuresSetTheWindowsError) {
  std::filesystem::create_directory("folder");
  const struct {
    const char* name;
    std::wstring path;
    DWORD error;
  } cases[] = {
      {"missing file", L"missing.txt", ERROR_FILE_NOT_FOUND},
      {"missing folder on the way", L"nowhere/missing.txt", ERROR_PATH_NOT_FOUND},
      {"a folder", L"folder", ERROR_ACCESS_DENIED},
      {"unpaired surrogate in the name", wide(u"a\xD83D.txt"), ERROR_FILE_NOT_FOUND},
  };
  const int before = win32_standin::openHandleCount();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetLastError(0);
    EXPECT_EQ(openForReading(c.path), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
  }
  EXPECT_EQ(win32_standin::openHandleCount(), before);
}

}  // namespace
