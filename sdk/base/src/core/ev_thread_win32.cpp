// The thread operations that talk to the system's threads and events.
#include <evplat/win32/kernel.h>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_thread.h"
#include "ev_thread_private.h"

namespace ev_base {

void EvThread::Start() {
  EV_ASSERT(!IsRunning());
  StartRecord record;
  record.thread = this;
  record.started = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  if (!record.started) {
    if (EvLog* log = GetBaseLog()) log->Error("EvThread: start failed: %u\n", GetLastError());
    return;
  }
  bool created;
  {
    EvThreadHeld held(this);
    // A body that ended by itself leaves its handle behind; a new start
    // replaces it.
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
    m_stopRequested = false;
    m_suspendCount = 0;
    DWORD id = 0;
    m_handle = CreateThread(nullptr, 0, Entry, &record, 0, &id);
    m_threadId = m_handle ? id : 0;
    created = m_handle != nullptr;
  }
  if (created) {
    WaitForSingleObject(record.started, INFINITE);
  } else if (EvLog* log = GetBaseLog()) {
    // The state stays stopped: callers see a thread that never ran.
    log->Error("EvThread: start failed: %u\n", GetLastError());
  }
  CloseHandle(record.started);
}

void EvThread::Stop(int exitCode) {
  if (IsCurrent()) return;
  HANDLE handle;
  {
    EvThreadHeld held(this);
    if (m_state == STOPPED) return;
    EV_ASSERT(m_handle != 0);
    m_stopRequested = true;
    handle = m_handle;
  }
  SetEvent(m_wake);
  WaitForSingleObject(handle, INFINITE);
  bool endedByItself;
  {
    EvThreadHeld held(this);
    CloseHandle(m_handle);
    m_handle = nullptr;
    // The body may have finished, run OnEnd and marked itself stopped just
    // before the request arrived.
    endedByItself = m_state == STOPPED;
  }
  if (!endedByItself) OnEnd(exitCode);
  EvThreadHeld held(this);
  m_state = STOPPED;
  m_stopRequested = false;
  m_suspendCount = 0;
}

int EvThread::Suspend() {
  EvThreadHeld held(this);
  EV_ASSERT(m_handle != 0);
  EV_ASSERT(m_state == EvThread::RUNNING);
  m_state = SUSPEND;
  return m_suspendCount++;
}

int EvThread::Resume() {
  int previous;
  {
    EvThreadHeld held(this);
    EV_ASSERT(m_handle != 0);
    EV_ASSERT(m_state == SUSPEND);
    m_state = RUNNING;
    previous = m_suspendCount;
    if (m_suspendCount > 0) --m_suspendCount;
  }
  SetEvent(m_wake);
  return previous;
}

void EvThread::Join() {
  HANDLE handle;
  {
    EvThreadHeld held(this);
    handle = m_handle;
  }
  if (!handle) return;
  // Not under the lock: the thread takes it on its way out.
  WaitForSingleObject(handle, INFINITE);
  EvThreadHeld held(this);
  if (m_handle == handle) {
    CloseHandle(m_handle);
    m_handle = nullptr;
  }
}

}  // namespace ev_base
