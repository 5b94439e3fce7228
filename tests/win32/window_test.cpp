// Windows, classes and the built-in controls of the Win32 layer.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "test_window.h"

namespace {

using hcy::test::Received;
using hcy::test::TestWindow;
namespace standin = win32_standin;

constexpr int kBox = 101;
constexpr int kEdit = 102;
constexpr int kButton = 103;

std::wstring lf_text(HWND h) {
  wchar_t buffer[256] = {};
  const int n = GetWindowTextW(h, buffer, 256);
  return std::wstring(buffer, static_cast<std::size_t>(n));
}

TEST(Window, CreationSendsNcCreateThenCreateWithTheCreateStructBeforeItReturns) {
  int childrenDuringCreate = -1;
  CREATESTRUCTW seen{};
  HWND createdChild = nullptr;
  TestWindow window([&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    if (m == WM_CREATE) {
      seen = *reinterpret_cast<const CREATESTRUCTW*>(l);
      createdChild = CreateWindowExW(0, L"button", L"", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 5, 121, 12, 12, h,
                                     reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kBox)), nullptr, nullptr);
      childrenDuringCreate = static_cast<int>(standin::children(h).size());
    }
    return std::nullopt;
  });
  ASSERT_NE(window.hwnd, nullptr);
  ASSERT_GE(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].message, static_cast<UINT>(WM_NCCREATE));
  EXPECT_EQ(window.messages[1].message, static_cast<UINT>(WM_CREATE));
  EXPECT_EQ(seen.x, 100);
  EXPECT_EQ(seen.y, 50);
  EXPECT_EQ(seen.cx, 400);
  EXPECT_EQ(seen.cy, 300);
  EXPECT_EQ(static_cast<DWORD>(seen.style), static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
  EXPECT_EQ(std::wstring(seen.lpszName), L"Test");
  EXPECT_EQ(childrenDuringCreate, 1);
  EXPECT_EQ(GetDlgItem(window.hwnd, kBox), createdChild);
  EXPECT_EQ(GetDlgCtrlID(createdChild), kBox);
  EXPECT_EQ(GetParent(createdChild), window.hwnd);
  EXPECT_EQ(lf_text(window.hwnd), L"Test");  // the title, set by DefWindowProcW at WM_NCCREATE
}

TEST(Window, CreationFailsWhenCreateAnswersMinusOneOrATestAsksForIt) {
  TestWindow refused([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CREATE) {
      return -1;
    }
    return std::nullopt;
  });
  EXPECT_EQ(refused.hwnd, nullptr);
  EXPECT_EQ(refused.received(WM_DESTROY).size(), 1u);

  standin::failNextCreateWindow();
  TestWindow failed;
  EXPECT_EQ(failed.hwnd, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_TRUE(failed.messages.empty());
  TestWindow next;  // only the next creation fails
  EXPECT_NE(next.hwnd, nullptr);
}

TEST(Window, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
  TestWindow window;
  EXPECT_NE(window.child(L"BUTTON", BS_CHECKBOX, 1, RECT{0, 0, 12, 12}), nullptr);
  EXPECT_NE(window.child(L"edit", WS_BORDER, 2, RECT{0, 20, 50, 36}), nullptr);
  EXPECT_EQ(window.child(L"NoSuchClass", 0, 3, RECT{0, 40, 5, 45}), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CANNOT_FIND_WND_CLASS));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"halcyratestwindow";
  EXPECT_EQ(RegisterClassExW(&wc), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CLASS_ALREADY_EXISTS));
}

struct ClickCase {
  const char* name;
  DWORD style;
  int clicks;
  bool checkedAfter;
};

TEST(Controls, ButtonsReportEveryClickToTheParentAndOnlyAutomaticBoxesToggleThemselves) {
  const ClickCase cases[] = {
      {"plain check box", BS_CHECKBOX, 1, false},
      {"plain check box twice", BS_CHECKBOX, 2, false},
      {"automatic check box", BS_AUTOCHECKBOX, 1, true},
      {"automatic check box twice", BS_AUTOCHECKBOX, 2, false},
      {"push button", BS_DEFPUSHBUTTON, 1, false},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestWindow window;
    HWND button = window.child(L"button", c.style, kBox, RECT{5, 121, 17, 133});
    for (int i = 0; i < c.clicks; ++i) {
      EXPECT_TRUE(standin::click(button));
    }
    const std::vector<Received> commands = window.received(WM_COMMAND);
    ASSERT_EQ(commands.size(), static_cast<std::size_t>(c.clicks));
    for (const Received& r : commands) {
      EXPECT_EQ(LOWORD(r.wParam), kBox);
      EXPECT_EQ(HIWORD(r.wParam), BN_CLICKED);
      EXPECT_EQ(reinterpret_cast<HWND>(r.lParam), button);
    }
    EXPECT_EQ(IsDlgButtonChecked(window.hwnd, kBox), c.checkedAfter ? BST_CHECKED : BST_UNCHECKED);
  }
}

TEST(Controls, TheOwnerSetsTheMarkOfACheckBoxButAPushButtonHasNone) {
  TestWindow window;
  HWND box = window.child(L"button", BS_CHECKBOX, kBox, RECT{5, 121, 17, 133});
  HWND push = window.child(L"button", BS_DEFPUSHBUTTON, kButton, RECT{50, 121, 120, 141}, L"Re-read");
  EXPECT_TRUE(CheckDlgButton(window.hwnd, kBox, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(window.hwnd, kBox), static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(standin::isChecked(box));
  SendMessageW(push, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_EQ(SendMessageW(push, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(lf_text(push), L"Re-read");
  EXPECT_FALSE(CheckDlgButton(window.hwnd, 999, BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(window.hwnd, 999), 0u);
}

TEST(Controls, ADisabledOrHiddenControlTakesNoClicksAndNoTyping) {
  TestWindow window;
  HWND box = window.child(L"button", BS_CHECKBOX, kBox, RECT{5, 121, 17, 133});
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  EnableWindow(box, FALSE);
  EnableWindow(edit, FALSE);
  EXPECT_FALSE(standin::click(box));
  EXPECT_FALSE(standin::typeText(edit, std::string_view("12")));
  EnableWindow(box, TRUE);
  ShowWindow(window.hwnd, SW_HIDE);
  EXPECT_FALSE(standin::click(box));
  EXPECT_TRUE(window.received(WM_COMMAND).empty());
  EXPECT_EQ(standin::textOf(edit), "");
}

TEST(Controls, EnableWindowGivesThePreviousStateAndSendsEnableOnlyOnAChange) {
  int enables = 0;
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  const auto previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC));
  static WNDPROC s_previous = nullptr;
  static int* s_enables = nullptr;
  s_previous = previous;
  s_enables = &enables;
  SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) {
                      if (m == WM_ENABLE) {
                        ++*s_enables;
                      }
                      return CallWindowProcW(s_previous, h, m, w, l);
                    }));
  EXPECT_EQ(EnableWindow(edit, FALSE), FALSE);  // was enabled
  EXPECT_EQ(EnableWindow(edit, FALSE), TRUE);   // was disabled already
  EXPECT_FALSE(IsWindowEnabled(edit));
  EXPECT_EQ(EnableWindow(edit, TRUE), TRUE);
  EXPECT_TRUE(IsWindowEnabled(edit));
  EXPECT_EQ(enables, 2);
  EXPECT_EQ(EnableWindow(nullptr, TRUE), FALSE);
  EXPECT_FALSE(standin::diagnostics().empty());
}

// The subclass procedure an edit box gets in the program: Enter is its
// command, everything else goes on to the box's own procedure.
struct Subclass {
  static inline WNDPROC original = nullptr;
  static inline std::vector<UINT> seen;
  static inline int enters = 0;
  static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    seen.push_back(m);
    if (m == WM_CHAR && w == 13) {
      ++enters;
      return 0;
    }
    return CallWindowProcW(original, h, m, w, l);
  }
  // Each test starts with no messages seen and no Enter counted.
  static void install(HWND edit) {
    seen.clear();
    enters = 0;
    original = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
  }
};

TEST(Controls, TypingReachesTheSubclassedEditProcedureAndEnterStopsThere) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  Subclass::install(edit);
  ASSERT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(edit, GWLP_WNDPROC)), &Subclass::proc);

  EXPECT_TRUE(standin::typeText(edit, std::string_view("12ab")));
  SendMessageW(edit, WM_CHAR, 8, 0);  // backspace
  EXPECT_TRUE(standin::pressEnter(edit));
  EXPECT_EQ(standin::textOf(edit), "12a");
  EXPECT_EQ(Subclass::enters, 1);
  EXPECT_EQ(standin::beepCount(edit), 0);
  // Each typed character changed the text once: EN_UPDATE, then EN_CHANGE.
  const std::vector<Received> commands = window.received(WM_COMMAND);
  ASSERT_EQ(commands.size(), 10u);
  EXPECT_EQ(HIWORD(commands[0].wParam), EN_UPDATE);
  EXPECT_EQ(HIWORD(commands[1].wParam), EN_CHANGE);
  EXPECT_EQ(LOWORD(commands[1].wParam), kEdit);
}

TEST(Controls, EnterThatReachesTheEditBoxItselfBeeps) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  standin::pressEnter(edit);
  EXPECT_EQ(standin::beepCount(edit), 1);
  EXPECT_EQ(standin::textOf(edit), "");
  EXPECT_TRUE(window.received(WM_COMMAND).empty());
}

TEST(Controls, WindowTextGoesThroughTheSubclassAndAChangeIsReported) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  Subclass::install(edit);
  Subclass::seen.clear();
  EXPECT_TRUE(SetWindowTextW(edit, L"24.5"));
  EXPECT_EQ(GetWindowTextLengthW(edit), 4);
  wchar_t small[3] = {L'x', L'x', L'x'};
  EXPECT_EQ(GetWindowTextW(edit, small, 3), 2);  // at most n - 1 units and the terminating zero
  EXPECT_EQ(std::wstring(small), L"24");
  EXPECT_EQ(Subclass::seen, (std::vector<UINT>{WM_SETTEXT, WM_GETTEXTLENGTH, WM_GETTEXT}));
  const std::vector<Received> commands = window.received(WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(HIWORD(commands[0].wParam), EN_UPDATE);
  EXPECT_EQ(HIWORD(commands[1].wParam), EN_CHANGE);
}

TEST(Controls, AnEditBoxKeepsALoneSurrogateAsItWasTyped) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, kEdit, RECT{111, 119, 200, 135});
  const wchar_t units[] = {L'a', static_cast<wchar_t>(0xD800), L'b', 0};
  standin::typeText(edit, std::wstring_view(units));
  wchar_t buffer[8] = {};
  ASSERT_EQ(GetWindowTextW(edit, buffer, 8), 3);
  EXPECT_EQ(static_cast<unsigned>(buffer[1]), 0xD800u);
  // A pair is deleted as one character.
  SetWindowTextW(edit, L"");
  const wchar_t pair[] = {static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00), 0};
  standin::typeText(edit, std::wstring_view(pair));
  SendMessageW(edit, WM_CHAR, 8, 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 0);
}

TEST(Window, CloseHandedToDefWindowProcDestroysTheWindowAndItsChildren) {
  TestWindow window;
  HWND box = window.child(L"button", BS_CHECKBOX, kBox, RECT{5, 121, 17, 133});
  SendMessageW(window.hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(window.hwnd));
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(window.received(WM_DESTROY).size(), 1u);
  EXPECT_EQ(window.received(WM_NCDESTROY).size(), 1u);
  EXPECT_TRUE(standin::topLevelWindows().empty());
}

TEST(Window, AProcedureThatAnswersCloseItselfKeepsTheWindow) {
  TestWindow window([](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_CLOSE) {
      return 0;
    }
    return std::nullopt;
  });
  SendMessageW(window.hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(window.received(WM_CLOSE).size(), 1u);
  EXPECT_TRUE(IsWindow(window.hwnd));
}

TEST(Window, DestroyWindowFromAnotherThreadIsRefused) {
  TestWindow window;
  BOOL result = TRUE;
  DWORD error = 0;
  std::thread([&] {
    result = DestroyWindow(window.hwnd);
    error = GetLastError();
  }).join();
  EXPECT_EQ(result, FALSE);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_TRUE(IsWindow(window.hwnd));
}

TEST(Window, TopmostChangesNeitherPositionNorSize) {
  TestWindow window;
  RECT before{};
  GetWindowRect(window.hwnd, &before);
  EXPECT_TRUE(SetWindowPos(window.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_TRUE(standin::isTopmost(window.hwnd));
  EXPECT_NE(GetWindowLongPtrW(window.hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  RECT after{};
  GetWindowRect(window.hwnd, &after);
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  SetWindowPos(window.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_FALSE(standin::isTopmost(window.hwnd));
  SetWindowPos(window.hwnd, nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetWindowRect(window.hwnd, &after);
  EXPECT_EQ(after.left, 30);
  EXPECT_EQ(after.bottom - after.top, 300);
}

TEST(Window, RectanglesAreOnTheScreenAndAMinimisedWindowLiesAtMinus32000) {
  TestWindow window;  // outer 400 x 300 at (100, 50)
  HWND box = window.child(L"button", BS_CHECKBOX, kBox, RECT{5, 121, 17, 133});
  RECT r{};
  GetClientRect(window.hwnd, &r);
  EXPECT_EQ(r.right, 394);  // a 3-pixel frame and a 23-pixel caption
  EXPECT_EQ(r.bottom, 271);
  GetWindowRect(box, &r);
  EXPECT_EQ(r.left, 100 + 3 + 5);
  EXPECT_EQ(r.top, 50 + 26 + 121);

  ShowWindow(window.hwnd, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(window.hwnd));
  GetWindowRect(window.hwnd, &r);
  EXPECT_EQ(r.left, -32000);
  EXPECT_EQ(r.top, -32000);
  ShowWindow(window.hwnd, SW_RESTORE);
  GetWindowRect(window.hwnd, &r);
  EXPECT_EQ(r.left, 100);
}

TEST(Window, AMissingControlIdIsNullWithItsErrorAndADiagnostic) {
  TestWindow window;
  standin::clearDiagnostics();
  EXPECT_EQ(GetDlgItem(window.hwnd, 4242), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_CONTROL_ID_NOT_FOUND));
  ASSERT_EQ(standin::diagnostics().size(), 1u);
  EXPECT_NE(standin::diagnostics()[0].find("4242"), std::string::npos);
}

TEST(Window, WindowLongsKeepUserDataAndTheStyleShowsVisibilityAndDisabling) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER | WS_DISABLED, kEdit, RECT{111, 119, 200, 135});
  const LONG_PTR style = GetWindowLongPtrW(edit, GWL_STYLE);
  EXPECT_NE(style & WS_VISIBLE, 0);
  EXPECT_NE(style & WS_DISABLED, 0);
  EXPECT_NE(style & WS_CHILD, 0);
  EXPECT_EQ(GetWindowLongPtrW(edit, GWLP_ID), kEdit);
  EXPECT_EQ(SetWindowLongPtrW(window.hwnd, GWLP_USERDATA, 77), 0);
  EXPECT_EQ(GetWindowLongPtrW(window.hwnd, GWLP_USERDATA), 77);
}

TEST(Resources, TheShortNameIconsAndCursorsLoad) {
  wchar_t buffer[100] = {};
  EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 101, buffer, 100), 4);
  EXPECT_EQ(std::wstring(buffer), L"HLCR");
  wchar_t tiny[3] = {};
  EXPECT_EQ(LoadStringW(nullptr, 101, tiny, 3), 2);
  EXPECT_EQ(std::wstring(tiny), L"HL");
  EXPECT_EQ(LoadStringW(nullptr, 999, buffer, 100), 0);
  EXPECT_NE(LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(100)), nullptr);
  EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
}

}  // namespace
