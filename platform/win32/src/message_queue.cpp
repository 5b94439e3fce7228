// The message queue of each thread, as Windows keeps it: posted messages in
// order, the quit flag, and the messages other threads send, which run on
// this thread whenever it is inside a message call (GetMessageW,
// PeekMessageW, or a SendMessageW of its own to yet another thread).
//
// Lock order: a queue's lock may be held while the window table's lock is
// taken, never the other way round.
#include <chrono>
#include <condition_variable>
#include <deque>

#include "window_system.h"

namespace win32::detail {

namespace {

struct SentMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  bool done = false;  // under the sender's queue lock
  std::shared_ptr<ThreadQueue> sender;
};

}  // namespace

struct ThreadQueue {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentMessage>> incoming;
  bool quitPosted = false;
  int quitCode = 0;
  bool alive = true;
  std::uint64_t wakes = 0;  // changes at every event a waiting thread must look at
};

namespace {

void lf_notify(ThreadQueue& q) {
  ++q.wakes;
  q.wake.notify_all();
}

void lf_complete(SentMessage& sent, LRESULT result) {
  std::lock_guard lock(sent.sender->mutex);
  sent.result = result;
  sent.done = true;
  lf_notify(*sent.sender);
}

// A thread's windows and its queue end with it; whoever still waits for an
// answer from it gets 0.
void lf_retire(const std::shared_ptr<ThreadQueue>& queue) {
  std::deque<std::shared_ptr<SentMessage>> unanswered;
  {
    std::lock_guard lock(queue->mutex);
    queue->alive = false;
    unanswered.swap(queue->incoming);
    queue->posted.clear();
  }
  for (const auto& sent : unanswered) {
    lf_complete(*sent, 0);
  }
  dropWindowsOf(queue.get());
}

struct QueueHolder {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueHolder() {
    if (queue) {
      lf_retire(queue);
    }
  }
};

thread_local QueueHolder t_holder;

DWORD lf_tickCount() {
  static const auto start = std::chrono::steady_clock::now();
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

LRESULT lf_callProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  const WNDPROC proc = procOf(hwnd);
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  return proc(hwnd, message, wParam, lParam);
}

// Runs the messages other threads have sent to this one.
void lf_serveIncoming(ThreadQueue& me) {
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard lock(me.mutex);
      if (me.incoming.empty()) {
        return;
      }
      sent = me.incoming.front();
      me.incoming.pop_front();
    }
    lf_complete(*sent, lf_callProc(sent->hwnd, sent->message, sent->wParam, sent->lParam));
  }
}

bool lf_isSelfOrDescendant(HWND filter, HWND hwnd) {
  std::lock_guard lock(tableLock());
  for (Window* w = findLocked(hwnd); w != nullptr; w = findLocked(w->parent)) {
    if (w->handle == filter) {
      return true;
    }
  }
  return false;
}

bool lf_matches(const MSG& msg, HWND filter, UINT low, UINT high) {
  if ((low != 0 || high != 0) && (msg.message < low || msg.message > high)) {
    return false;
  }
  if (filter == nullptr) {
    return true;
  }
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    return msg.hwnd == nullptr;
  }
  return msg.hwnd != nullptr && lf_isSelfOrDescendant(filter, msg.hwnd);
}

MSG lf_message(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = hwnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  msg.time = lf_tickCount();
  return msg;
}

enum class Found { Nothing, Message, Quit };

// One look at the queue in the order Windows uses: sent messages (served,
// not returned), posted messages, the quit flag, then a due paint.
Found lf_look(ThreadQueue& me, const std::shared_ptr<ThreadQueue>& self, LPMSG out, HWND filter, UINT low,
              UINT high, bool remove, std::uint64_t* seen) {
  lf_serveIncoming(me);
  {
    std::lock_guard lock(me.mutex);
    if (seen != nullptr) {
      *seen = me.wakes;
    }
    for (auto it = me.posted.begin(); it != me.posted.end(); ++it) {
      if (lf_matches(*it, filter, low, high)) {
        *out = *it;
        if (remove) {
          me.posted.erase(it);
        }
        return Found::Message;
      }
    }
    if (me.quitPosted && filter == nullptr) {
      *out = lf_message(nullptr, WM_QUIT, static_cast<WPARAM>(me.quitCode), 0);
      if (remove) {
        me.quitPosted = false;
      }
      return Found::Quit;
    }
  }
  if ((low == 0 && high == 0) || (low <= WM_PAINT && WM_PAINT <= high)) {
    if (HWND due = pendingPaint(self, filter); due != nullptr) {
      *out = lf_message(due, WM_PAINT, 0, 0);
      return Found::Message;
    }
  }
  return Found::Nothing;
}

}  // namespace

std::shared_ptr<ThreadQueue> currentQueue() {
  if (!t_holder.queue) {
    t_holder.queue = std::make_shared<ThreadQueue>();
  }
  return t_holder.queue;
}

void wakeQueue(const std::shared_ptr<ThreadQueue>& queue) {
  if (queue) {
    std::lock_guard lock(queue->mutex);
    lf_notify(*queue);
  }
}

bool queueAlive(const std::shared_ptr<ThreadQueue>& queue) {
  if (!queue) {
    return false;
  }
  std::lock_guard lock(queue->mutex);
  return queue->alive;
}

void waitForMessages(std::chrono::milliseconds limit) {
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  std::unique_lock lock(me->mutex);
  const std::uint64_t seen = me->wakes;
  me->wake.wait_for(lock, limit, [&] { return me->wakes != seen; });
}

}  // namespace win32::detail

using namespace win32::detail;

LRESULT WINAPI SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  if (hWnd == nullptr) {
    addDiagnostic("SendMessageW: null window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::shared_ptr<ThreadQueue> owner = ownerOf(hWnd);
  if (!owner) {
    addDiagnostic("SendMessageW: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  if (owner == me) {
    return lf_callProc(hWnd, Msg, wParam, lParam);
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hWnd;
  sent->message = Msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  sent->sender = me;
  {
    std::lock_guard lock(owner->mutex);
    if (!owner->alive) {
      return 0;
    }
    owner->incoming.push_back(sent);
    lf_notify(*owner);
  }
  // As on Windows, a thread waiting for its answer still runs the messages
  // sent to it, so two threads sending to each other do not lock up.
  for (;;) {
    std::unique_lock lock(me->mutex);
    me->wake.wait(lock, [&] { return sent->done || !me->incoming.empty(); });
    if (sent->done) {
      return sent->result;
    }
    lock.unlock();
    lf_serveIncoming(*me);
  }
}

BOOL WINAPI PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ThreadQueue> target = hWnd == nullptr ? currentQueue() : ownerOf(hWnd);
  if (!target) {
    addDiagnostic("PostMessageW: no such window");
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard lock(target->mutex);
  if (!target->alive) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  target->posted.push_back(lf_message(hWnd, Msg, wParam, lParam));
  lf_notify(*target);
  return TRUE;
}

BOOL WINAPI GetMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  for (;;) {
    std::uint64_t seen = 0;
    const Found found = lf_look(*me, me, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true, &seen);
    if (found == Found::Message && lpMsg->message == kPictureBeforeCloseMessage) {
      writePictureBeforeClose(lpMsg->hwnd);  // the layer's own: never reaches the program
      continue;
    }
    if (found == Found::Message) {
      return TRUE;
    }
    if (found == Found::Quit) {
      // The end of the run's message loop: a picture of the window, if asked.
      for (HWND top : topLevelHandles()) {
        if (ownedByCurrentThread(top)) {
          writeRequestedPicture(top);
          break;
        }
      }
      return FALSE;
    }
    std::unique_lock lock(me->mutex);
    me->wake.wait(lock, [&] { return me->wakes != seen; });
  }
}

BOOL WINAPI PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (lpMsg == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  const bool remove = (wRemoveMsg & PM_REMOVE) != 0;
  return lf_look(*me, me, lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, remove, nullptr) != Found::Nothing;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->message != WM_KEYDOWN) {
    return FALSE;
  }
  const WPARAM key = lpMsg->wParam;
  wchar_t c = 0;
  if (key == VK_RETURN || key == VK_BACK || key == VK_TAB || key == VK_ESCAPE || key == VK_SPACE) {
    c = static_cast<wchar_t>(key);
  } else if (key >= '0' && key <= '9') {
    c = static_cast<wchar_t>(key);
  } else if (key >= 'A' && key <= 'Z') {
    c = static_cast<wchar_t>(key - 'A' + 'a');  // no shift state is modelled
  } else {
    return FALSE;
  }
  // The character is the next message the thread reads, as on Windows.
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  std::lock_guard lock(me->mutex);
  me->posted.push_front(lf_message(lpMsg->hwnd, WM_CHAR, static_cast<WPARAM>(c), lpMsg->lParam));
  lf_notify(*me);
  return TRUE;
}

int WINAPI TranslateAcceleratorW(HWND, HACCEL, LPMSG) { return 0; }

LRESULT WINAPI DispatchMessageW(const MSG* lpMsg) {
  if (lpMsg == nullptr || lpMsg->hwnd == nullptr) {
    return 0;
  }
  return lf_callProc(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

void WINAPI PostQuitMessage(int nExitCode) {
  const std::shared_ptr<ThreadQueue> me = currentQueue();
  std::lock_guard lock(me->mutex);
  me->quitPosted = true;
  me->quitCode = nExitCode;
  lf_notify(*me);
}
