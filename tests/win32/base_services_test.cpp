#include <shlobj.h>
#include <timeapi.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "win32_standin_base.h"

namespace {

std::wstring wide(std::u16string_view units) { return std::wstring(units.begin(), units.end()); }

struct FolderAnswer {
  HRESULT result;
  std::wstring path;
};

FolderAnswer folderOf(int csidl) {
  WCHAR path[MAX_PATH];
  const HRESULT result = SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path);
  return {result, result == S_OK ? std::wstring(path) : std::wstring()};
}

TEST(BaseKnownFolders, AnswerFromTheEnvironmentElseFromHome) {
  ::setenv("HOME", "/home/pilot", 1);
  ::unsetenv("HLCR_APPDATA");
  ::setenv("HLCR_LOCALAPPDATA", "", 1);  // empty counts as not set
  EXPECT_EQ(folderOf(CSIDL_APPDATA).path, L"/home/pilot/.config");
  EXPECT_EQ(folderOf(CSIDL_LOCAL_APPDATA).path, L"/home/pilot/.local/share");

  // Set in UTF-8, answered in UTF-16 units, without the closing separator.
  ::setenv("HLCR_APPDATA", "/data/Z\xC3\xBCrich/\xF0\x9F\x9B\xA9/", 1);
  ::setenv("HLCR_LOCALAPPDATA", "/data/local", 1);
  const FolderAnswer roaming = folderOf(CSIDL_APPDATA);
  EXPECT_EQ(roaming.result, S_OK);
  EXPECT_EQ(roaming.path, wide(u"/data/Z\u00FCrich/\xD83D\xDEE9"));
  EXPECT_EQ(folderOf(CSIDL_LOCAL_APPDATA).path, L"/data/local");
}

TEST(BaseKnownFolders, FailsForOtherFoldersAndPathsThatDoNotFit) {
  ::setenv("HOME", "/home/pilot", 1);
  EXPECT_EQ(folderOf(0x0005 /* CSIDL_PERSONAL */).result, E_FAIL);

  ::setenv("HLCR_APPDATA", ("/" + std::string(MAX_PATH, 'a')).c_str(), 1);
  EXPECT_EQ(folderOf(CSIDL_APPDATA).result, E_FAIL);

  ::unsetenv("HLCR_LOCALAPPDATA");
  ::unsetenv("HOME");
  EXPECT_EQ(folderOf(CSIDL_LOCAL_APPDATA).result, E_FAIL);
}

TEST(BaseTimerPeriods, BeginsAndEndsAreCountedPerPeriod) {
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeBeginPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeBeginPeriod(5), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(win32_standin::openTimerPeriods(), 3);

  EXPECT_EQ(timeEndPeriod(2), static_cast<MMRESULT>(TIMERR_NOCANDO));  // never begun
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(5), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(timeEndPeriod(5), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(win32_standin::openTimerPeriods(), 1);
  EXPECT_EQ(timeEndPeriod(1), static_cast<MMRESULT>(TIMERR_NOERROR));
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);

  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(win32_standin::openTimerPeriods(), 0);
}

}  // namespace
