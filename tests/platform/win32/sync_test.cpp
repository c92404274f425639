// Threads, events, critical sections and the interlocked operations.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "evplat/win32/kernel.h"

namespace sync_test {

namespace {

// Generous bound for waits that must succeed; they end as soon as they can.
const DWORD kLongWait = 10000;

TEST(Events, AutoResetReleasesOneWait) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
  EXPECT_TRUE(SetEvent(e));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
  EXPECT_TRUE(CloseHandle(e));
}

TEST(Events, ManualResetStaysSet) {
  HANDLE e = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 10));
  EXPECT_TRUE(ResetEvent(e));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 1));
  EXPECT_TRUE(CloseHandle(e));
}

struct Shared {
  HANDLE go;
  HANDLE done;
  CRITICAL_SECTION cs;
  long counter = 0;
};

DWORD Worker(LPVOID parameter) {
  Shared* s = static_cast<Shared*>(parameter);
  if (WaitForSingleObject(s->go, kLongWait) != WAIT_OBJECT_0) return 99;
  EnterCriticalSection(&s->cs);
  ++s->counter;
  LeaveCriticalSection(&s->cs);
  if (s->done) SetEvent(s->done);
  return 7;
}

TEST(Threads, RunWaitAndExitCode) {
  Shared s;
  s.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  s.done = nullptr;
  InitializeCriticalSection(&s.cs);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, Worker, &s, 0, &id);
  ASSERT_NE(nullptr, t);
  EXPECT_NE(0u, id);
  EXPECT_NE(GetCurrentThreadId(), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(STILL_ACTIVE, code);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(t, 0));
  SetEvent(s.go);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, kLongWait));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 0));   // an ended thread stays signalled
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(7u, code);
  EXPECT_EQ(1, s.counter);
  EXPECT_TRUE(CloseHandle(t));
  CloseHandle(s.go);
  DeleteCriticalSection(&s.cs);
}

TEST(Threads, SuspendedUntilResumed) {
  Shared s;
  s.go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  s.done = nullptr;
  InitializeCriticalSection(&s.cs);
  HANDLE t = CreateThread(nullptr, 64 * 1024, Worker, &s, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(t, 20));
  EXPECT_EQ(0, s.counter);
  EXPECT_EQ(1u, ResumeThread(t));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, kLongWait));
  EXPECT_EQ(1, s.counter);
  EXPECT_EQ(0u, ResumeThread(t));
  CloseHandle(t);
  CloseHandle(s.go);
  DeleteCriticalSection(&s.cs);
}

TEST(Threads, ClosingTheHandleEarlyIsSafe) {
  Shared s;
  s.go = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  s.done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  InitializeCriticalSection(&s.cs);
  HANDLE t = CreateThread(nullptr, 0, Worker, &s, 0, nullptr);
  ASSERT_NE(nullptr, t);
  EXPECT_TRUE(CloseHandle(t));
  SetEvent(s.go);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s.done, kLongWait));
  EXPECT_EQ(1, s.counter);
  CloseHandle(s.go);
  CloseHandle(s.done);
  DeleteCriticalSection(&s.cs);
}

TEST(Threads, Priority) {
  HANDLE go = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  Shared s;
  s.go = go;
  s.done = nullptr;
  InitializeCriticalSection(&s.cs);
  HANDLE t = CreateThread(nullptr, 0, Worker, &s, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(THREAD_PRIORITY_NORMAL, GetThreadPriority(t));
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(THREAD_PRIORITY_BELOW_NORMAL, GetThreadPriority(t));
  ResumeThread(t);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, kLongWait));
  CloseHandle(t);
  CloseHandle(go);
  DeleteCriticalSection(&s.cs);
}

TEST(CriticalSections, RecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));   // the owner may enter again
  std::atomic<int> other{-1};
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_EQ(FALSE, other.load());
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other = TryEnterCriticalSection(&cs);
    if (other) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_EQ(TRUE, other.load());
  DeleteCriticalSection(&cs);
}

TEST(CriticalSections, GuardACounter) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(80000, counter);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, Results) {
  volatile LONG v = 5;
  EXPECT_EQ(6, InterlockedIncrement(&v));
  EXPECT_EQ(5, InterlockedDecrement(&v));
  EXPECT_EQ(5, InterlockedExchange(&v, 9));
  EXPECT_EQ(9, v);
  EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 8));   // no match: unchanged
  EXPECT_EQ(9, v);
  EXPECT_EQ(9, InterlockedCompareExchange(&v, 1, 9));
  EXPECT_EQ(1, v);

  volatile LONG shared = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&shared);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(40000, shared);
}

TEST(Handles, BadHandlesFailCleanly) {
  HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_TRUE(CloseHandle(e));
  SetLastError(0);
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(e, 0));
  EXPECT_FALSE(SetEvent(e));
  int notAHandle = 0;
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(&notAHandle, 0));
  EXPECT_FALSE(CloseHandle(nullptr));
  DWORD code;
  EXPECT_FALSE(GetExitCodeThread(e, &code));
  // An event is not a thread.
  HANDLE e2 = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  EXPECT_FALSE(GetExitCodeThread(e2, &code));
  EXPECT_EQ(static_cast<DWORD>(-1), ResumeThread(e2));
  CloseHandle(e2);
  // Pseudo and console handles need no closing.
  EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
  EXPECT_TRUE(CloseHandle(GetStdHandle(STD_OUTPUT_HANDLE)));
}

TEST(LastError, PerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD seen = 1;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  }).join();
  EXPECT_EQ(ERROR_SUCCESS, seen);
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

}  // namespace

}  // namespace sync_test
