// Threads: one operating-system thread as an object with a start, a body and
// an optional self-deletion when the body ends; and a small launcher that runs
// a function on a new thread.
#pragma once

#include <cstdint>

struct _CRITICAL_SECTION;

namespace ev_base {

class EvThread {
 public:
  enum { RUNNING = 0, STOPPED = 1, SUSPEND = 2 };

  EvThread();
  EvThread(const EvThread&) = delete;
  EvThread& operator=(const EvThread&) = delete;

  // Returns once the new thread runs. Starting a running thread is a
  // programming error; an object whose body ended may be started again.
  virtual void Start();
  // Ends the thread from another thread and waits for it; OnEnd (exitCode)
  // then runs on the calling thread. Nothing when stopped or when called by
  // the thread itself. Threads here cannot be killed: the request ends the
  // current or next RequestWait and sets IsStopRequested, which a body that
  // runs for long must watch.
  virtual void Stop(int exitCode);
  // Pause and go on. The body pauses inside its next RequestWait. Both return
  // the suspend count before the call.
  virtual int Suspend();
  virtual int Resume();
  // First on the new thread; non-zero ends it at once with that code.
  virtual int OnBegin();
  // After the body (on the thread) or after Stop (on the stopping thread).
  // Returns the code it was given.
  virtual int OnEnd(int exitCode);
  // The body; its result goes to OnEnd.
  virtual int Run();
  // Stops a thread that has not ended yet, then frees the handle and the lock.
  virtual ~EvThread();

  bool IsRunning();
  bool IsCurrent();
  // Waits for the thread's end and forgets its handle.
  void Join();
  void Lock();
  void Unlock();

  // Set by Stop until the thread has ended.
  bool IsStopRequested();

 protected:
  // For the body: waits up to the given time, less when Wake or Stop comes
  // first, and for as long as the thread is suspended. True when a stop was
  // requested.
  bool RequestWait(uint32_t milliseconds);
  // Ends the body's current (or next) RequestWait early.
  void Wake();

  uint32_t m_threadId = 0;
  void* m_handle = nullptr;       // the system thread handle
  int m_state = STOPPED;
  bool m_deleteWhenDone = false;  // a subclass sets it to be deleted when its body returns

 private:
  // What Start hands to the new thread: the object and the event the thread
  // signals once it runs.
  struct StartRecord {
    EvThread* thread;
    void* started;
  };
  static uint32_t Entry(void* args);

  _CRITICAL_SECTION* m_lock;
  void* m_wake;                   // auto-reset event of RequestWait
  bool m_stopRequested = false;
  int m_suspendCount = 0;
};

// Runs a plain function, or a member function of an object, on a new thread
// that ends with exit code 0.
class EvFunctionThread {
 public:
  typedef void (*Function)(uintptr_t user);
  // Objects whose member functions the launcher runs derive from this.
  class Target {
   public:
    virtual ~Target() {}
  };
  typedef void (Target::*Method)(uintptr_t user);

  EvFunctionThread() {}
  EvFunctionThread(const EvFunctionThread&) = delete;
  EvFunctionThread& operator=(const EvFunctionThread&) = delete;
  // Closes the handle; a thread still running goes on by itself.
  ~EvFunctionThread();

  // True when the thread was created.
  bool Start(Function function, uintptr_t user);
  bool Start(Target* object, Method method, uintptr_t user);

 private:
  bool Launch();

  void* m_handle = nullptr;
  uintptr_t m_user = 0;
  Function m_function = nullptr;
  Target* m_object = nullptr;
  Method m_method = nullptr;
};

}  // namespace ev_base
