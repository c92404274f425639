#include "base/core/ev_thread.h"

#include <evplat/win32/kernel.h>

#include "base/core/ev_assert.h"
#include "ev_thread_private.h"

namespace ev_base {

EvThread::EvThread() : m_lock(new CRITICAL_SECTION), m_wake(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  InitializeCriticalSection(m_lock);
}

EvThread::~EvThread() {
  if (!IsCurrent()) {
    bool ended;
    {
      EvThreadHeld held(this);
      ended = m_state == STOPPED;
    }
    // By now a subclass is gone, so this Stop reaches only our own OnEnd; the
    // subclasses that run for long stop in their own destructors.
    if (!ended) Stop(0);
    // A body that ended by itself may still be leaving the entry.
    Join();
  }
  if (m_handle) CloseHandle(m_handle);
  m_handle = nullptr;
  if (m_wake) CloseHandle(m_wake);
  DeleteCriticalSection(m_lock);
  delete m_lock;
}

int EvThread::OnBegin() { return 0; }

int EvThread::OnEnd(int exitCode) { return exitCode; }

int EvThread::Run() { return 0; }

bool EvThread::IsRunning() {
  EvThreadHeld held(this);
  return m_state == RUNNING;
}

bool EvThread::IsCurrent() {
  uint32_t id;
  {
    EvThreadHeld held(this);
    id = m_threadId;
  }
  return id != 0 && id == GetCurrentThreadId();
}

void EvThread::Lock() { EnterCriticalSection(m_lock); }

void EvThread::Unlock() { LeaveCriticalSection(m_lock); }

bool EvThread::IsStopRequested() {
  EvThreadHeld held(this);
  return m_stopRequested;
}

bool EvThread::RequestWait(uint32_t milliseconds) {
  bool waited = false;
  for (;;) {
    bool stop, paused;
    {
      EvThreadHeld held(this);
      stop = m_stopRequested;
      paused = m_suspendCount > 0;
    }
    if (stop) return true;
    if (paused) {
      // Resume and Stop both signal the event.
      WaitForSingleObject(m_wake, INFINITE);
      continue;
    }
    if (waited) return false;
    WaitForSingleObject(m_wake, milliseconds);
    waited = true;
  }
}

void EvThread::Wake() { SetEvent(m_wake); }

uint32_t EvThread::Entry(void* args) {
  EV_ASSERT(args != NULL);
  StartRecord* record = static_cast<StartRecord*>(args);
  EvThread* self = record->thread;
  HANDLE started = record->started;
  {
    EvThreadHeld held(self);
    self->m_state = RUNNING;
  }
  // The record belongs to Start, which frees it once this is signalled.
  SetEvent(started);

  int code = self->OnBegin();
  if (code != 0) return static_cast<uint32_t>(code);
  code = self->Run();

  bool stopping;
  {
    EvThreadHeld held(self);
    stopping = self->m_stopRequested;
  }
  // A body that returned because Stop asked leaves the end to the stopper,
  // which calls OnEnd with its own code and marks the thread stopped.
  if (stopping) return 0;

  self->OnEnd(code);
  bool deleteWhenDone;
  {
    EvThreadHeld held(self);
    deleteWhenDone = self->m_deleteWhenDone;
    self->m_state = STOPPED;
  }
  if (deleteWhenDone) delete self;
  return 0;
}

// ---- EvFunctionThread ---------------------------------------------------------

namespace {

struct FunctionCall {
  EvFunctionThread::Function function;
  EvFunctionThread::Target* object;
  EvFunctionThread::Method method;
  uintptr_t user;
};

DWORD FunctionEntry(LPVOID parameter) {
  FunctionCall* call = static_cast<FunctionCall*>(parameter);
  if (call->function)
    call->function(call->user);
  else
    (call->object->*call->method)(call->user);
  delete call;
  return 0;
}

}  // namespace

EvFunctionThread::~EvFunctionThread() {
  if (m_handle) CloseHandle(m_handle);
}

bool EvFunctionThread::Start(Function function, uintptr_t user) {
  m_function = function;
  m_object = nullptr;
  m_method = nullptr;
  m_user = user;
  return Launch();
}

bool EvFunctionThread::Start(Target* object, Method method, uintptr_t user) {
  m_function = nullptr;
  m_object = object;
  m_method = method;
  m_user = user;
  return Launch();
}

bool EvFunctionThread::Launch() {
  if (!m_function && (!m_object || !m_method)) return false;
  // The new thread gets its own copy: this launcher may be gone before the
  // thread reads it.
  FunctionCall* call = new FunctionCall{m_function, m_object, m_method, m_user};
  DWORD id = 0;
  HANDLE handle = CreateThread(nullptr, 0, FunctionEntry, call, 0, &id);
  if (!handle) {
    delete call;
    return false;
  }
  if (m_handle) CloseHandle(m_handle);
  m_handle = handle;
  return true;
}

}  // namespace ev_base
