#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/temp_folder.h"
#include "win32_standin_base.h"

namespace {

// The lock files go to the temp folder; each test gets its own.
class BaseMutex : public hcy::test::InTempFolder {
 protected:
  void SetUp() override { ::setenv("TMPDIR", folder().c_str(), 1); }
};

// Runs `body` in a child process and returns its exit code. `body` runs
// until the parent writes to the pipe (so the child holds what it opened
// while the parent looks), then the child ends without closing anything.
class Child {
 public:
  explicit Child(const std::function<int()>& body) {
    int toChild[2];
    int toParent[2];
    if (::pipe(toChild) != 0 || ::pipe(toParent) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      const char code = static_cast<char>(body());
      (void)!::write(toParent[1], &code, 1);
      char go = 0;
      (void)!::read(toChild[0], &go, 1);
      ::_exit(code);
    }
    ::close(toChild[0]);
    ::close(toParent[1]);
    release_ = toChild[1];
    ready_ = toParent[0];
  }
  // The child's result, once it has run its body (it is still alive).
  int waitReady() {
    char code = -1;
    EXPECT_EQ(::read(ready_, &code, 1), 1);
    return code;
  }
  // Lets the child end and returns its exit code.
  int finish() {
    const char go = 1;
    (void)!::write(release_, &go, 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    ::close(release_);
    ::close(ready_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  int ready_ = -1;
};

// 0: created, 1: already existed, 2: failed. The handle stays open unless
// `close` is set.
int createAndReport(const char* name, bool close = false) {
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
  if (mutex == nullptr) {
    return 2;
  }
  const int result = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  if (close) {
    CloseHandle(mutex);
  }
  return result;
}

TEST_F(BaseMutex, SecondCreationOfANameInTheSameProcessFindsTheFirst) {
  SetLastError(ERROR_ALREADY_EXISTS);  // stale value: the creator must clear it
  HANDLE first = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  HANDLE second = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  // "Local\" is the default namespace; another name is another mutex.
  HANDLE unprefixed = CreateMutexA(nullptr, FALSE, "$Halcyra$");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE other = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$2");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));

  for (HANDLE h : {first, second, unprefixed, other}) {
    EXPECT_TRUE(CloseHandle(h));
  }
  EXPECT_EQ(win32_standin::openHandleCount(), 0);

  // With every handle closed the mutex is gone; the next one creates it anew.
  HANDLE again = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(again));
}

TEST_F(BaseMutex, AnotherProcessSeesTheMutexWhileItsHolderLives) {
  HANDLE held = CreateMutexA(nullptr, TRUE, "Local\\$Halcyra$");
  ASSERT_NE(held, nullptr);
  Child child([] { return createAndReport("Local\\$Halcyra$"); });
  EXPECT_EQ(child.waitReady(), 1);
  EXPECT_EQ(child.finish(), 1);
  EXPECT_TRUE(CloseHandle(held));
}

TEST_F(BaseMutex, TheMutexOfAnotherProcessIsReleasedWhenThatProcessEnds) {
  Child child([] { return createAndReport("Local\\$Halcyra$"); });
  ASSERT_EQ(child.waitReady(), 0);
  EXPECT_EQ(createAndReport("Local\\$Halcyra$", true), 1);  // the child still holds it

  EXPECT_EQ(child.finish(), 0);  // ends without CloseHandle
  HANDLE mine = CreateMutexA(nullptr, FALSE, "Local\\$Halcyra$");
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(mine));
}

TEST_F(BaseMutex, OnlyTheInitialOwnerCanReleaseIt) {
  HANDLE owned = CreateMutexA(nullptr, TRUE, "owned");
  HANDLE found = CreateMutexA(nullptr, TRUE, "owned");  // exists: no ownership
  EXPECT_TRUE(ReleaseMutex(found));                     // same mutex, owned by this thread
  SetLastError(0);
  EXPECT_FALSE(ReleaseMutex(owned));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  HANDLE unnamed = CreateMutexA(nullptr, FALSE, nullptr);
  ASSERT_NE(unnamed, nullptr);
  EXPECT_FALSE(ReleaseMutex(unnamed));
  for (HANDLE h : {owned, found, unnamed}) {
    EXPECT_TRUE(CloseHandle(h));
  }
}

}  // namespace
