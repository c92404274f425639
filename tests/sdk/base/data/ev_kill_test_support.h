// Killed writes for the save tests: the work that writes runs in a child
// process that counts the places where it could die (kill points) and, at
// the one the test chose, dies by SIGKILL. Before dying it may push the
// bytes it had buffered to the kernel, or lose them, as a real process
// would with a buffered stream. Bounded: a child that hangs is stopped by
// an alarm and reported.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace evtest {

struct KillPoints {
  static long& Passed() {
    static long n = 0;
    return n;
  }
  static long& KillAt() {
    static long n = -1;
    return n;
  }
  static bool& FlushFirst() {
    static bool b = false;
    return b;
  }
  // One place where the child may die; flush pushes its buffered bytes.
  static void Point(const std::function<void()>& flush) {
    if (Passed()++ != KillAt()) return;
    if (FlushFirst() && flush) flush();
    raise(SIGKILL);
  }
};

struct ChildEnd {
  bool killed = false;    // died by SIGKILL
  bool finished = false;  // the work returned true and the child exited 0
  long points = -1;       // kill points passed, when the child finished
};

// Runs work in a child that dies at kill point killAt (-1: never).
inline ChildEnd RunKilledChild(long killAt, bool flushFirst, const std::function<bool()>& work) {
  ChildEnd end;
  int fds[2];
  if (pipe(fds) != 0) return end;
  const pid_t pid = fork();
  if (pid < 0) return end;
  if (pid == 0) {
    close(fds[0]);
    alarm(20);
    KillPoints::Passed() = 0;
    KillPoints::KillAt() = killAt;
    KillPoints::FlushFirst() = flushFirst;
    const bool ok = work();
    const long points = KillPoints::Passed();
    if (write(fds[1], &points, sizeof points) != sizeof points) _exit(3);
    _exit(ok ? 0 : 2);
  }
  close(fds[1]);
  long points = -1;
  const bool told = read(fds[0], &points, sizeof points) == sizeof points;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  end.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0 && told;
  if (told) end.points = points;
  return end;
}

// Every kill point with both endings when that is at most limit trials,
// else limit different trials drawn with the seed, always holding the
// first and the last point.
inline std::vector<std::pair<long, bool>> ChooseKillPoints(long points, size_t limit,
                                                           uint32_t seed) {
  std::vector<std::pair<long, bool>> all;
  for (long p = 0; p < points; ++p) {
    all.push_back({p, false});
    all.push_back({p, true});
  }
  if (all.size() <= limit) return all;
  // The first and last stay in front; the rest is a seeded shuffle, of
  // which the first limit are taken: no point is tried twice.
  std::swap(all[1], all.back());
  uint32_t x = seed ? seed : 1;
  for (size_t i = 2; i < limit; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    std::swap(all[i], all[i + x % (all.size() - i)]);
  }
  all.resize(limit);
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace evtest
