// Shared by the thread and preload tests: events to hand signals between
// threads and waits that always end.
#pragma once

#include <evplat/win32/kernel.h>

#include <chrono>
#include <functional>
#include <thread>

namespace evtest {

// Generous: a wait only reaches it when something is broken.
enum { WAIT_LIMIT_MS = 20000 };

// An auto-reset event: one Set releases one Wait.
class Signal {
 public:
  Signal() : m_event(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {}
  ~Signal() { CloseHandle(m_event); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void Set() { SetEvent(m_event); }
  // True when set before the limit.
  bool Wait(DWORD ms = WAIT_LIMIT_MS) { return WaitForSingleObject(m_event, ms) == WAIT_OBJECT_0; }

 private:
  HANDLE m_event;
};

// Looks at the condition until it holds or the limit passes; the result is
// the condition's last answer.
inline bool WaitUntil(const std::function<bool()>& condition, int ms = WAIT_LIMIT_MS) {
  auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= limit) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace evtest
