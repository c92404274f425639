// Clocks and sleeping.
#include <sched.h>
#include <time.h>

#include <cerrno>

#include "internal.h"

namespace {

struct timespec Now(clockid_t clock) {
  struct timespec ts;
  clock_gettime(clock, &ts);
  return ts;
}

// The wall clock now, broken down by breakDown (local time or UTC).
void FillSystemTime(LPSYSTEMTIME st, struct tm* (*breakDown)(const time_t*, struct tm*)) {
  if (!st) return;
  struct timespec ts = Now(CLOCK_REALTIME);
  struct tm tm;
  time_t seconds = ts.tv_sec;
  breakDown(&seconds, &tm);
  st->wYear = static_cast<WORD>(tm.tm_year + 1900);
  st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
  st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
  st->wDay = static_cast<WORD>(tm.tm_mday);
  st->wHour = static_cast<WORD>(tm.tm_hour);
  st->wMinute = static_cast<WORD>(tm.tm_min);
  // A leap second reads as 60 here; the Windows record has no room for it.
  st->wSecond = static_cast<WORD>(tm.tm_sec > 59 ? 59 : tm.tm_sec);
  st->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

}  // namespace

DWORD timeGetTime() {
  struct timespec ts = Now(CLOCK_MONOTONIC);
  // Unsigned arithmetic: the value wraps at 2^32 like the original counter.
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<DWORD>(ms);
}

DWORD GetTickCount() { return timeGetTime(); }

void Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  if (milliseconds == INFINITE) {
    for (;;) {
      struct timespec day = {86400, 0};
      nanosleep(&day, nullptr);
    }
  }
  struct timespec req;
  req.tv_sec = static_cast<time_t>(milliseconds / 1000u);
  req.tv_nsec = static_cast<long>(milliseconds % 1000u) * 1000000L;
  struct timespec rem;
  while (nanosleep(&req, &rem) == -1 && errno == EINTR) req = rem;
}

void GetLocalTime(LPSYSTEMTIME st) { FillSystemTime(st, localtime_r); }

void GetSystemTime(LPSYSTEMTIME st) { FillSystemTime(st, gmtime_r); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct timespec ts = Now(CLOCK_MONOTONIC);
  count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = 1000000000LL;   // the counter counts nanoseconds
  return TRUE;
}
