#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "base/core/ev_thread.h"
#include "sdk/base/threads/threads_test_support.h"
#include "sdk/base/base_test_support.h"

using ev_base::EvFunctionThread;
using ev_base::EvThread;
using evtest::Signal;
using evtest::Thrown;

namespace {

// A thread that records what ran where. Asked to, its body waits until the
// gate is open and it is woken (or a stop comes), then returns the set result.
class Probe : public EvThread {
 public:
  Probe() = default;
  ~Probe() override { Stop(0); }

  void* Handle() { return m_handle; }
  int State() {
    Lock();
    int state = m_state;
    Unlock();
    return state;
  }
  void PokeWake() { Wake(); }
  void OpenGate() {
    gateOpen = true;
    Wake();
  }
  void SetDeleteWhenDone() { m_deleteWhenDone = true; }

  std::atomic<int> beginResult{0};
  std::atomic<int> runResult{0};
  std::atomic<bool> waitForGate{false};
  std::atomic<bool> gateOpen{false};
  std::atomic<bool> stopSelf{false};

  std::atomic<int> begins{0};
  std::atomic<int> runs{0};
  std::atomic<int> ends{0};
  std::atomic<int> endCode{-1};
  std::atomic<uint32_t> endThread{0};
  std::atomic<uint32_t> runThread{0};
  std::atomic<bool> currentInBody{false};
  std::atomic<bool> stoppedInWait{false};
  Signal inBody;

 protected:
  int OnBegin() override {
    ++begins;
    return beginResult;
  }
  int Run() override {
    ++runs;
    runThread = GetCurrentThreadId();
    currentInBody = IsCurrent();
    if (stopSelf) Stop(3);  // on itself: nothing
    inBody.Set();
    // Only a wake or a stop moves the body on; the limit only keeps a broken
    // test from hanging. The gate is looked at only after a wait, so a pause
    // asked for before the gate opened always takes the body first.
    for (int i = 0; waitForGate && i < 10; ++i) {
      if (RequestWait(evtest::WAIT_LIMIT_MS / 10)) {
        stoppedInWait = true;
        return 99;
      }
      if (gateOpen) break;
    }
    return runResult;
  }
  int OnEnd(int exitCode) override {
    ++ends;
    endCode = exitCode;
    endThread = GetCurrentThreadId();
    return exitCode;
  }
};

// Ends by itself and is deleted: the flag it reports through outlives it.
class SelfDeleting : public Probe {
 public:
  explicit SelfDeleting(Signal* gone, std::atomic<int>* code) : m_gone(gone), m_code(code) {
    SetDeleteWhenDone();
    runResult = 5;
  }
  ~SelfDeleting() override { m_gone->Set(); }

 protected:
  int OnEnd(int exitCode) override {
    *m_code = exitCode;
    return exitCode;
  }

 private:
  Signal* m_gone;
  std::atomic<int>* m_code;
};

bool Ended(Probe& probe) {
  return WaitForSingleObject(probe.Handle(), evtest::WAIT_LIMIT_MS) == WAIT_OBJECT_0;
}

TEST(EvThread, ConstructedStopped) {
  Probe probe;
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_FALSE(probe.IsCurrent());
  EXPECT_EQ(probe.State(), EvThread::STOPPED);
  EXPECT_EQ(probe.Handle(), nullptr);
}

TEST(EvThread, BodyRunsOnItsOwnThreadAndEndsThere) {
  Probe probe;
  probe.waitForGate = true;
  probe.runResult = 7;
  probe.Start();
  // Running when Start returns, and held there by the gate.
  EXPECT_TRUE(probe.IsRunning());
  EXPECT_FALSE(probe.IsCurrent());
  ASSERT_TRUE(probe.inBody.Wait());
  EXPECT_TRUE(probe.currentInBody);
  EXPECT_NE(probe.runThread.load(), GetCurrentThreadId());

  probe.OpenGate();
  ASSERT_TRUE(Ended(probe));
  probe.Join();
  EXPECT_EQ(probe.Handle(), nullptr);
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_EQ(probe.begins, 1);
  EXPECT_EQ(probe.runs, 1);
  EXPECT_EQ(probe.ends, 1);
  EXPECT_EQ(probe.endCode, 7);
  EXPECT_EQ(probe.endThread.load(), probe.runThread.load());
}

TEST(EvThread, StartOnARunningThreadFails) {
  Probe probe;
  probe.waitForGate = true;
  probe.Start();
  std::string text = Thrown([&] { probe.Start(); });
  EXPECT_NE(text.find("ev_thread_win32"), std::string::npos) << text;
  EXPECT_NE(text.find("\nAssert: !IsRunning()\n"), std::string::npos) << text;
  probe.OpenGate();
}

TEST(EvThread, StopOnAStoppedThreadDoesNothing) {
  Probe probe;
  probe.Stop(4);
  EXPECT_EQ(probe.ends, 0);
  probe.Start();
  ASSERT_TRUE(Ended(probe));
  ASSERT_TRUE(evtest::WaitUntil([&] { return !probe.IsRunning(); }));
  probe.Stop(4);
  EXPECT_EQ(probe.ends, 1);
  EXPECT_EQ(probe.endCode, 0);
}

TEST(EvThread, StopOnItselfDoesNothing) {
  Probe probe;
  probe.stopSelf = true;
  probe.runResult = 8;
  probe.Start();
  ASSERT_TRUE(Ended(probe));
  probe.Join();
  EXPECT_EQ(probe.ends, 1);
  EXPECT_EQ(probe.endCode, 8);
}

TEST(EvThread, StopFromOutsideEndsTheBodyAndRunsOnEndHere) {
  Probe probe;
  probe.waitForGate = true;
  probe.Start();
  ASSERT_TRUE(probe.inBody.Wait());
  probe.Stop(9);
  EXPECT_TRUE(probe.stoppedInWait);
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_EQ(probe.State(), EvThread::STOPPED);
  EXPECT_EQ(probe.Handle(), nullptr);
  // The stopper's code, on the stopper's thread, once.
  EXPECT_EQ(probe.ends, 1);
  EXPECT_EQ(probe.endCode, 9);
  EXPECT_EQ(probe.endThread.load(), GetCurrentThreadId());
  EXPECT_FALSE(probe.IsStopRequested());
}

TEST(EvThread, DeleteWhenDoneLeavesNoObject) {
  Signal gone;
  std::atomic<int> code{-1};
  SelfDeleting* thread = new SelfDeleting(&gone, &code);
  thread->Start();
  ASSERT_TRUE(gone.Wait());
  EXPECT_EQ(code, 5);
}

TEST(EvThread, NonZeroOnBeginSkipsBodyAndEnd) {
  Probe probe;
  probe.beginResult = 6;
  probe.Start();
  ASSERT_TRUE(Ended(probe));
  EXPECT_EQ(probe.runs, 0);
  EXPECT_EQ(probe.ends, 0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(probe.Handle(), &code));
  EXPECT_EQ(code, 6u);
  // Still marked running; a stop then ends it properly.
  EXPECT_TRUE(probe.IsRunning());
  probe.Stop(2);
  EXPECT_FALSE(probe.IsRunning());
  EXPECT_EQ(probe.ends, 1);
  EXPECT_EQ(probe.endCode, 2);
}

TEST(EvThread, StartsAgainAfterItsBodyEnded) {
  Probe probe;
  probe.runResult = 1;
  probe.Start();
  ASSERT_TRUE(Ended(probe));
  ASSERT_TRUE(evtest::WaitUntil([&] { return !probe.IsRunning(); }));
  probe.runResult = 2;
  probe.Start();
  ASSERT_TRUE(Ended(probe));
  probe.Join();
  EXPECT_EQ(probe.runs, 2);
  EXPECT_EQ(probe.ends, 2);
  EXPECT_EQ(probe.endCode, 2);
}

TEST(EvThread, SuspendPausesTheBodyUntilResume) {
  Probe probe;
  probe.waitForGate = true;
  probe.Start();
  ASSERT_TRUE(probe.inBody.Wait());
  EXPECT_EQ(probe.Suspend(), 0);
  EXPECT_EQ(probe.State(), EvThread::SUSPEND);
  EXPECT_FALSE(probe.IsRunning());
  // Paused: an open gate and a wake do not let the body finish.
  probe.OpenGate();
  EXPECT_NE(WaitForSingleObject(probe.Handle(), 100), WAIT_OBJECT_0);
  EXPECT_EQ(probe.ends, 0);
  EXPECT_EQ(probe.Resume(), 1);
  // Resumed: no longer paused (the body may already be on its way out, so
  // "running" cannot be asked for here).
  EXPECT_NE(probe.State(), EvThread::SUSPEND);
  // Resume's own wake may have gone to the pause; wake the wait once more.
  probe.PokeWake();
  ASSERT_TRUE(Ended(probe));
  probe.Join();
  EXPECT_EQ(probe.ends, 1);
}

TEST(EvThread, StopEndsASuspendedThread) {
  Probe probe;
  probe.waitForGate = true;
  probe.Start();
  ASSERT_TRUE(probe.inBody.Wait());
  probe.Suspend();
  probe.Stop(4);
  EXPECT_EQ(probe.State(), EvThread::STOPPED);
  EXPECT_TRUE(probe.stoppedInWait);
  EXPECT_EQ(probe.endCode, 4);
}

TEST(EvThread, DestroyingARunningThreadStopsIt) {
  auto* probe = new Probe;
  probe->waitForGate = true;
  probe->Start();
  ASSERT_TRUE(probe->inBody.Wait());
  delete probe;  // returns only once the thread has ended
  SUCCEED();
}

struct AssertCase {
  const char* name;
  int suspendFirst;  // 0 not started, 1 running, 2 running and suspended
  bool resume;
  const char* expression;
};

void PrintTo(const AssertCase& c, std::ostream* os) { *os << c.name; }

class ThreadAssertTest : public ::testing::TestWithParam<AssertCase> {};

TEST_P(ThreadAssertTest, BrokenPreconditionsThrowTheirText) {
  const AssertCase& c = GetParam();
  Probe probe;
  probe.waitForGate = true;
  if (c.suspendFirst > 0) {
    probe.Start();
    ASSERT_TRUE(probe.inBody.Wait());
  }
  if (c.suspendFirst > 1) probe.Suspend();
  std::string text = Thrown([&] {
    if (c.resume)
      probe.Resume();
    else
      probe.Suspend();
  });
  EXPECT_NE(text.find("sdk/base/src/core/ev_thread_win32.cpp"), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("\nAssert: ") + c.expression + "\n"), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    All, ThreadAssertTest,
    ::testing::Values(AssertCase{"SuspendNeverStarted", 0, false, "m_handle != 0"},
                      AssertCase{"ResumeNeverStarted", 0, true, "m_handle != 0"},
                      AssertCase{"ResumeWithoutSuspend", 1, true, "m_state == SUSPEND"},
                      AssertCase{"SuspendTwice", 2, false, "m_state == EvThread::RUNNING"}),
    [](const ::testing::TestParamInfo<AssertCase>& info) { return std::string(info.param.name); });

// ---- launcher -----------------------------------------------------------------

struct Seen {
  std::atomic<uintptr_t> user{0};
  std::atomic<uint32_t> thread{0};
  Signal done;
};

void PlainFunction(uintptr_t user) {
  Seen* seen = reinterpret_cast<Seen*>(user);
  seen->user = user;
  seen->thread = GetCurrentThreadId();
  seen->done.Set();
}

class Worker : public EvFunctionThread::Target {
 public:
  void Work(uintptr_t user) {
    seen.user = user;
    seen.thread = GetCurrentThreadId();
    seen.done.Set();
  }
  Seen seen;
};

TEST(EvFunctionThread, RunsAPlainFunctionWithTheUserValue) {
  Seen seen;
  EvFunctionThread launcher;
  ASSERT_TRUE(launcher.Start(PlainFunction, reinterpret_cast<uintptr_t>(&seen)));
  ASSERT_TRUE(seen.done.Wait());
  EXPECT_EQ(seen.user.load(), reinterpret_cast<uintptr_t>(&seen));
  EXPECT_NE(seen.thread.load(), GetCurrentThreadId());
}

TEST(EvFunctionThread, RunsAMemberFunctionOnTheObject) {
  Worker worker;
  {
    // The launcher may go before its thread does.
    EvFunctionThread launcher;
    ASSERT_TRUE(launcher.Start(&worker, static_cast<EvFunctionThread::Method>(&Worker::Work), 42));
  }
  ASSERT_TRUE(worker.seen.done.Wait());
  EXPECT_EQ(worker.seen.user.load(), 42u);
  EXPECT_NE(worker.seen.thread.load(), GetCurrentThreadId());
}

TEST(EvFunctionThread, NothingToRunIsRefused) {
  EvFunctionThread launcher;
  EXPECT_FALSE(launcher.Start(static_cast<EvFunctionThread::Function>(nullptr), 1));
  EXPECT_FALSE(launcher.Start(nullptr, static_cast<EvFunctionThread::Method>(nullptr), 1));
}

}  // namespace
