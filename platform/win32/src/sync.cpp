// Handles, threads, events, critical sections and the interlocked operations.
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "internal.h"

namespace evplat {

KernelObject::~KernelObject() = default;

namespace {

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::unordered_map<HANDLE, std::shared_ptr<KernelObject>>& Table() {
  static auto* table = new std::unordered_map<HANDLE, std::shared_ptr<KernelObject>>();
  return *table;
}

// Console handles sit far below any heap address.
const uintptr_t kConsoleHandleBase = 0x100;

}  // namespace

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object) {
  HANDLE handle = object.get();
  std::lock_guard<std::mutex> lock(TableLock());
  Table()[handle] = std::move(object);
  return handle;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle) {
  {
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = Table().find(handle);
    if (it != Table().end()) return it->second;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

bool ReleaseHandle(HANDLE handle) {
  std::shared_ptr<KernelObject> object;
  {
    std::lock_guard<std::mutex> lock(TableLock());
    auto it = Table().find(handle);
    if (it == Table().end()) return false;
    object = std::move(it->second);
    Table().erase(it);
  }
  // The object may be destroyed here, outside the table lock.
  return true;
}

HANDLE ConsoleHandleFor(int fd) {
  return reinterpret_cast<HANDLE>(kConsoleHandleBase + static_cast<uintptr_t>(fd));
}

int ConsoleHandleDescriptor(HANDLE handle) {
  uintptr_t v = reinterpret_cast<uintptr_t>(handle);
  if (v >= kConsoleHandleBase && v <= kConsoleHandleBase + 2) return static_cast<int>(v - kConsoleHandleBase);
  return -1;
}

namespace {

// A signalled flag with waiters. Threads and manual-reset events stay
// signalled; auto-reset events release one waiter and reset.
class Waitable : public KernelObject {
 public:
  explicit Waitable(bool autoReset, bool signalled) : autoReset_(autoReset), signalled_(signalled) {}

  DWORD Wait(DWORD milliseconds) override {
    std::unique_lock<std::mutex> lock(mutex_);
    auto ready = [this] { return signalled_; };
    if (milliseconds == INFINITE) {
      cv_.wait(lock, ready);
    } else if (!cv_.wait_for(lock, std::chrono::milliseconds(milliseconds), ready)) {
      return WAIT_TIMEOUT;
    }
    if (autoReset_) signalled_ = false;
    return WAIT_OBJECT_0;
  }

  void Set() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = true;
    if (autoReset_)
      cv_.notify_one();
    else
      cv_.notify_all();
  }

  void Reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    signalled_ = false;
  }

 protected:
  std::mutex mutex_;
  std::condition_variable cv_;
  const bool autoReset_;
  bool signalled_;
};

class EventObject : public Waitable {
 public:
  EventObject(bool manualReset, bool initialState) : Waitable(!manualReset, initialState) {}
};

class ThreadObject : public Waitable {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE start, LPVOID parameter, bool suspended)
      : Waitable(false, false), start_(start), parameter_(parameter), suspendCount_(suspended ? 1 : 0) {}

  // Body of the new thread; self keeps the object alive after CloseHandle.
  void Run(std::shared_ptr<ThreadObject> self) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      threadId_ = static_cast<DWORD>(syscall(SYS_gettid));
      started_ = true;
      cv_.notify_all();
      cv_.wait(lock, [this] { return suspendCount_ == 0; });
    }
    DWORD code = start_(parameter_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      exitCode_ = code;
      signalled_ = true;
      cv_.notify_all();
    }
    self.reset();
  }

  DWORD WaitForId() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return started_; });
    return threadId_;
  }

  DWORD Resume() {
    std::lock_guard<std::mutex> lock(mutex_);
    DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0) cv_.notify_all();
    return previous;
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return signalled_ ? exitCode_ : STILL_ACTIVE;
  }

  int priority = THREAD_PRIORITY_NORMAL;

 private:
  LPTHREAD_START_ROUTINE start_;
  LPVOID parameter_;
  DWORD suspendCount_;
  bool started_ = false;
  DWORD threadId_ = 0;
  DWORD exitCode_ = STILL_ACTIVE;
};

template <typename T>
std::shared_ptr<T> Lookup(HANDLE handle) {
  std::shared_ptr<KernelObject> object = LookupHandle(handle);
  if (!object) return nullptr;
  std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
  if (!typed) SetLastError(ERROR_INVALID_HANDLE);
  return typed;
}

}  // namespace
}  // namespace evplat

using evplat::EventObject;
using evplat::ThreadObject;

// ---- critical sections ----------------------------------------------------

void InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  if (cs) cs->impl = new std::recursive_mutex();
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  if (!cs) return;
  delete static_cast<std::recursive_mutex*>(cs->impl);
  cs->impl = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) {
  static_cast<std::recursive_mutex*>(cs->impl)->lock();
}

void LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  static_cast<std::recursive_mutex*>(cs->impl)->unlock();
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  return static_cast<std::recursive_mutex*>(cs->impl)->try_lock() ? TRUE : FALSE;
}

// ---- threads --------------------------------------------------------------

HANDLE CreateThread(void* attributes, size_t stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId) {
  (void)attributes;
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_shared<ThreadObject>(start, parameter,
                                               (creationFlags & CREATE_SUSPENDED) != 0);
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    // The requested size rounded to whole pages and at least the minimum.
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t size = (stackSize + page - 1) / page * page;
    if (size < static_cast<size_t>(PTHREAD_STACK_MIN)) size = static_cast<size_t>(PTHREAD_STACK_MIN);
    pthread_attr_setstacksize(&attr, size);
  }
  auto* self = new std::shared_ptr<ThreadObject>(object);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(arg);
        std::shared_ptr<ThreadObject> me = std::move(*holder);
        delete holder;
        ThreadObject* raw = me.get();
        raw->Run(std::move(me));
        return nullptr;
      },
      self);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete self;
    SetLastError(evplat::ErrorFromErrno(rc));
    return nullptr;
  }
  DWORD id = object->WaitForId();
  if (threadId) *threadId = id;
  return evplat::RegisterHandle(object);
}

DWORD ResumeThread(HANDLE thread) {
  auto object = evplat::Lookup<ThreadObject>(thread);
  if (!object) return static_cast<DWORD>(-1);
  return object->Resume();
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  auto object = evplat::Lookup<ThreadObject>(thread);
  if (!object || !exitCode) {
    if (object) SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *exitCode = object->ExitCode();
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  auto object = evplat::Lookup<ThreadObject>(thread);
  if (!object) return FALSE;
  object->priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  auto object = evplat::Lookup<ThreadObject>(thread);
  if (!object) return 0x7FFFFFFF;   // the Windows error return
  return object->priority;
}

// ---- events -----------------------------------------------------------------

HANDLE CreateEventA(void* attributes, BOOL manualReset, BOOL initialState, LPCSTR name) {
  (void)attributes;
  (void)name;   // names would share events between processes; nothing here needs that
  return evplat::RegisterHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) {
  auto object = evplat::Lookup<EventObject>(event);
  if (!object) return FALSE;
  object->Set();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto object = evplat::Lookup<EventObject>(event);
  if (!object) return FALSE;
  object->Reset();
  return TRUE;
}

// ---- waiting and closing -----------------------------------------------------

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (handle == GetCurrentProcess()) {
    // The process never ends while it waits on itself.
    if (milliseconds == INFINITE) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    Sleep(milliseconds);
    return WAIT_TIMEOUT;
  }
  std::shared_ptr<evplat::KernelObject> object = evplat::LookupHandle(handle);
  if (!object) return WAIT_FAILED;
  return object->Wait(milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == GetCurrentProcess() || evplat::ConsoleHandleDescriptor(handle) >= 0) return TRUE;
  if (!evplat::ReleaseHandle(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// ---- interlocked ---------------------------------------------------------------

LONG InterlockedExchange(volatile LONG* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

LONG InterlockedIncrement(volatile LONG* target) {
  return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedDecrement(volatile LONG* target) {
  return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

LONG InterlockedCompareExchange(volatile LONG* target, LONG exchange, LONG comparand) {
  LONG expected = comparand;
  __atomic_compare_exchange_n(target, &expected, exchange, false, __ATOMIC_SEQ_CST,
                              __ATOMIC_SEQ_CST);
  return expected;
}
