// The message queues: posting from any thread, sending across threads,
// the quit message, translation and the paint that an idle queue produces.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "test_window.h"

namespace {

using hcy::test::TestWindow;
namespace standin = win32_standin;

constexpr UINT kAsk = WM_APP + 10;
constexpr UINT kDone = WM_APP + 11;

TEST(Messages, AMessagePostedFromAnotherThreadAndThenQuitEndGetMessage) {
  TestWindow window([](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == kDone) {
      PostQuitMessage(static_cast<int>(w));
      return 0;
    }
    return std::nullopt;
  });
  std::thread poster([&] { EXPECT_TRUE(PostMessageW(window.hwnd, kDone, 7, 0)); });
  poster.join();
  MSG msg{};
  int dispatched = 0;
  BOOL result = 0;
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
    ++dispatched;
  }
  EXPECT_EQ(result, 0);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(window.received(kDone).size(), 1u);
  EXPECT_EQ(window.received(kDone)[0].thread, std::this_thread::get_id());
  EXPECT_GE(dispatched, 1);
}

TEST(Messages, PostedMessagesKeepTheirOrderAndQuitComesAfterThem) {
  TestWindow window;
  standin::pumpMessages();  // the first paint
  PostQuitMessage(3);
  PostMessageW(window.hwnd, WM_APP + 1, 1, 0);
  PostMessageW(window.hwnd, WM_APP + 2, 2, 0);
  const std::vector<MSG> taken = standin::pumpMessages();
  std::vector<UINT> order;
  for (const MSG& m : taken) {
    if (m.message != WM_PAINT) {
      order.push_back(m.message);
    }
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2, WM_QUIT}));
  EXPECT_EQ(taken.back().wParam, 3u);
  MSG msg{};
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));  // nothing left, and no wait
}

TEST(Messages, SendMessageFromAnotherThreadRunsOnTheOwnerAndWaitsForItsAnswer) {
  std::atomic<bool> senderReturned{false};
  bool returnedBeforeHandled = true;
  TestWindow window([&](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
    if (m == kAsk) {
      returnedBeforeHandled = senderReturned.load();
      return static_cast<LRESULT>(w * 2);
    }
    return std::nullopt;
  });
  LRESULT answer = 0;
  std::thread sender([&] {
    answer = SendMessageW(window.hwnd, kAsk, 21, 0);
    senderReturned = true;
  });
  EXPECT_TRUE(standin::pumpUntil([&] { return senderReturned.load(); }));
  sender.join();
  EXPECT_EQ(answer, 42);
  EXPECT_FALSE(returnedBeforeHandled);
  ASSERT_EQ(window.received(kAsk).size(), 1u);
  EXPECT_EQ(window.received(kAsk)[0].thread, std::this_thread::get_id());
}

TEST(Messages, AThreadWaitingForAnAnswerStillRunsWhatIsSentToIt) {
  // The worker owns a window of its own and sends to the main window; while
  // handling that, the main thread sends back to the worker's window.
  std::atomic<HWND> workerWindow{nullptr};
  std::atomic<bool> finished{false};
  LRESULT nested = 0;
  TestWindow window([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == kAsk) {
      nested = SendMessageW(workerWindow.load(), WM_GETTEXTLENGTH, 0, 0);
      return 1;
    }
    return std::nullopt;
  });
  LRESULT answer = 0;
  std::thread worker([&] {
    HWND own = CreateWindowExW(0, L"Edit", L"abcde", 0, 0, 0, 50, 16, nullptr, nullptr, nullptr, nullptr);
    workerWindow = own;
    answer = SendMessageW(window.hwnd, kAsk, 0, 0);
    finished = true;
  });
  EXPECT_TRUE(standin::pumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(nested, 5);
}

TEST(Messages, SetWindowTextFromAWorkerIsCarriedOutByTheOwningThread) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, 5, RECT{0, 0, 80, 16});
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    SetWindowTextW(edit, L"30");
    finished = true;
  });
  EXPECT_TRUE(standin::pumpUntil([&] { return finished.load(); }));
  worker.join();
  EXPECT_EQ(standin::textOf(edit), "30");
  const auto commands = window.received(WM_COMMAND);
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_EQ(commands[1].thread, std::this_thread::get_id());
}

TEST(Messages, AMessageSentToAThreadThatHasEndedGivesZero) {
  HWND orphan = nullptr;
  std::thread([&] {
    orphan = CreateWindowExW(0, L"Edit", L"x", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }).join();
  EXPECT_FALSE(IsWindow(orphan));  // a thread's windows end with it
  EXPECT_EQ(SendMessageW(orphan, WM_GETTEXTLENGTH, 0, 0), 0);
}

TEST(Messages, TranslateMessageMakesTheCharacterTheNextMessage) {
  TestWindow window;
  HWND edit = window.child(L"Edit", WS_BORDER, 5, RECT{0, 0, 80, 16});
  PostMessageW(edit, WM_KEYDOWN, 'A', 0);
  PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(window.hwnd, WM_APP + 3, 0, 0);
  std::vector<UINT> order;
  for (const MSG& m : standin::pumpMessages()) {
    if (m.message != WM_PAINT) {
      order.push_back(m.message);
    }
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_APP + 3}));
  EXPECT_EQ(standin::textOf(edit), "a");
  EXPECT_EQ(standin::beepCount(edit), 1);  // Enter reached the box itself
  MSG msg{};
  msg.message = WM_KEYDOWN;
  EXPECT_EQ(TranslateAcceleratorW(window.hwnd, nullptr, &msg), 0);
}

TEST(Messages, AnIdleQueueGivesOnePaintForAnInvalidWindow) {
  int paints = 0;
  TestWindow window([&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_PAINT) {
      ++paints;
    }
    return std::nullopt;  // DefWindowProcW validates
  });
  standin::pumpMessages();
  paints = 0;
  InvalidateRect(window.hwnd, nullptr, TRUE);
  InvalidateRect(window.hwnd, nullptr, TRUE);
  standin::pumpMessages();
  EXPECT_EQ(paints, 1);
  standin::pumpMessages();
  EXPECT_EQ(paints, 1);
}

TEST(Messages, UpdateWindowPaintsAtOnceAfterTheWindowIsShown) {
  TestWindow window({}, WS_CAPTION | WS_SYSMENU);  // created hidden
  EXPECT_EQ(standin::paintCount(window.hwnd), 0);
  UpdateWindow(window.hwnd);
  EXPECT_EQ(standin::paintCount(window.hwnd), 0);  // nothing to paint while hidden
  EXPECT_FALSE(ShowWindow(window.hwnd, SW_SHOW));
  EXPECT_TRUE(UpdateWindow(window.hwnd));
  EXPECT_EQ(standin::paintCount(window.hwnd), 1);
  EXPECT_EQ(window.received(WM_ERASEBKGND).size(), 1u);
  UpdateWindow(window.hwnd);
  EXPECT_EQ(standin::paintCount(window.hwnd), 1);  // the region is valid now
}

TEST(Messages, InvalidateRectFromAnyThreadIsRecordedAndDoesNotWait) {
  TestWindow window;
  standin::clearInvalidations();
  const RECT band{0, 448, 880, 476};
  std::thread([&] {
    // The main thread pumps no messages meanwhile: the call must not wait for it.
    EXPECT_TRUE(InvalidateRect(window.hwnd, &band, TRUE));
    EXPECT_TRUE(InvalidateRect(window.hwnd, nullptr, FALSE));
  }).join();
  const auto recorded = standin::invalidations(window.hwnd);
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_FALSE(recorded[0].wholeClient);
  EXPECT_EQ(recorded[0].rect.top, 448);
  EXPECT_TRUE(recorded[0].erase);
  EXPECT_TRUE(recorded[1].wholeClient);
  EXPECT_FALSE(recorded[1].erase);

  standin::clearDiagnostics();
  InvalidateRect(nullptr, &band, TRUE);
  EXPECT_EQ(standin::invalidations(window.hwnd).size(), 2u);
  ASSERT_EQ(standin::diagnostics().size(), 1u);
  EXPECT_EQ(standin::diagnostics()[0], "InvalidateRect: null window");
}

}  // namespace
