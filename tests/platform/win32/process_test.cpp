// Child processes, process facts, the registry table, message boxes, errors
// and the clocks.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "evplat/win32/kernel.h"

#if defined(__i386__) || defined(__x86_64__)
#include <x86intrin.h>
#endif

namespace {

const DWORD kLongWait = 20000;

// Runs a command line to its end and gives its exit code; -1 when it did not start.
long RunToEnd(const char* commandLine, const char* directory = nullptr, BOOL inherit = FALSE) {
  std::string line = commandLine;
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, inherit, 0, nullptr, directory, &si, &pi))
    return -1;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, kLongWait));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  return static_cast<long>(code);
}

TEST(Processes, ExitCodes) {
  const struct {
    const char* line;
    long code;
  } cases[] = {
      {"true", 0},
      {"false", 1},
      {"/bin/sh -c \"exit 3\"", 3},
      // Quoted words arrive whole, with escaped quotes inside them.
      {"/bin/sh -c \"test \\\"$0\\\" = 'a b'\" \"a b\"", 0},
      {"/bin/sh -c \"test \\\"$0\\\" = 'a b'\" \"a  b\"", 1},
      {"  \"/bin/sh\" -c \"exit 4\"", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(c.code, RunToEnd(c.line)) << c.line;
}

TEST(Processes, CurrentDirectory) {
  char pattern[] = "/tmp/evplat_spawn_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string marker = std::string(pattern) + "/Marker";
  int fd = open(marker.c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(fd, 0);
  close(fd);
  EXPECT_EQ(0, RunToEnd("/bin/sh -c \"test -f Marker\"", pattern));
  EXPECT_EQ(1, RunToEnd("/bin/sh -c \"test -f Marker\"", "/"));
  unlink(marker.c_str());
  rmdir(pattern);
}

TEST(Processes, DescriptorsInheritedOnlyWhenAsked) {
  int fd = open("/dev/null", O_RDONLY);   // deliberately without close-on-exec
  ASSERT_GT(fd, 2);
  std::string line = "/bin/sh -c \"test -e /proc/$$/fd/" + std::to_string(fd) + "\"";
  EXPECT_EQ(1, RunToEnd(line.c_str(), nullptr, FALSE));
  EXPECT_EQ(0, RunToEnd(line.c_str(), nullptr, TRUE));
  close(fd);
}

TEST(Processes, ChildGetsDefaultSignalActions) {
  struct sigaction ignore = {}, saved;
  ignore.sa_handler = SIG_IGN;
  ASSERT_EQ(0, sigaction(SIGPIPE, &ignore, &saved));
  // With the default action the shell dies of its own signal.
  long code = RunToEnd("/bin/sh -c \"kill -PIPE $$; exit 0\"");
  sigaction(SIGPIPE, &saved, nullptr);
  EXPECT_EQ(128 + SIGPIPE, code);
}

TEST(Processes, ApplicationNameAndEnvironment) {
  char line[] = "sh -c \"test \\\"$EVPLAT_X\\\" = yes\"";
  const char env[] = "EVPLAT_X=yes\0PATH=/usr/bin:/bin\0";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA("/bin/sh", line, nullptr, nullptr, FALSE, 0,
                             const_cast<char*>(env), nullptr, &si, &pi));
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hThread, kLongWait));   // the thread ends with it
  DWORD code = 99;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(0u, code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(Processes, MissingProgram) {
  char line[] = "/nonexistent/evplat_program --flag";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  SetLastError(0);
  EXPECT_FALSE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  char empty[] = "   ";
  EXPECT_FALSE(CreateProcessA(nullptr, empty, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
}

TEST(Processes, TimeoutWhileRunning) {
  char line[] = "sleep 30";
  STARTUPINFOA si = {sizeof si};
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(pi.hProcess, 10));
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(STILL_ACTIVE, code);
  ASSERT_EQ(0, kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(pi.hProcess, kLongWait));
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(128u + SIGKILL, code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

TEST(ProcessFacts, CommandLineQuotesBlanks) {
  char prog[] = "game_client", a[] = "a b", b[] = "plain", c[] = "", d[] = "say \"hi\"";
  char* argv[] = {prog, a, b, c, d, nullptr};
  EvPlatSetCommandLine(5, argv);
  EXPECT_STREQ("game_client \"a b\" plain \"\" \"say \\\"hi\\\"\"", GetCommandLineA());
  char cn[] = "\xE4\xB8\xAD";   // UTF-8 from the terminal becomes GBK
  char* argv2[] = {prog, cn, nullptr};
  EvPlatSetCommandLine(2, argv2);
  EXPECT_STREQ("game_client \xD6\xD0", GetCommandLineA());
}

TEST(ProcessFacts, Names) {
  char host[256] = {};
  ASSERT_EQ(0, gethostname(host, sizeof host - 1));
  char name[256];
  DWORD size = sizeof name;
  ASSERT_TRUE(GetComputerNameA(name, &size));
  EXPECT_STREQ(host, name);
  EXPECT_EQ(strlen(host), size);

  DWORD tiny = 1;
  SetLastError(0);
  EXPECT_FALSE(GetComputerNameA(name, &tiny));
  EXPECT_EQ(ERROR_BUFFER_OVERFLOW, GetLastError());
  EXPECT_EQ(strlen(host) + 1, tiny);

  size = sizeof name;
  ASSERT_TRUE(GetUserNameA(name, &size));
  EXPECT_EQ(strlen(name) + 1, size);   // counts the terminator
  EXPECT_GT(strlen(name), 0u);
  tiny = 1;
  EXPECT_FALSE(GetUserNameA(name, &tiny));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
  EXPECT_EQ(size, tiny);

  EXPECT_EQ(static_cast<DWORD>(getpid()), GetCurrentProcessId());
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(GetCurrentProcess(), &code));
  EXPECT_EQ(STILL_ACTIVE, code);
}

TEST(ProcessFacts, SystemInfo) {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_EQ(static_cast<DWORD>(sysconf(_SC_NPROCESSORS_ONLN)), info.dwNumberOfProcessors);
  EXPECT_EQ(static_cast<DWORD>(sysconf(_SC_PAGESIZE)), info.dwPageSize);
#if defined(__x86_64__)
  // Every 64-bit x86 processor has these.
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_MMX_INSTRUCTIONS_AVAILABLE));
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI_INSTRUCTIONS_AVAILABLE));
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_XMMI64_INSTRUCTIONS_AVAILABLE));
  EXPECT_TRUE(IsProcessorFeaturePresent(PF_RDTSC_INSTRUCTION_AVAILABLE));
#endif
  EXPECT_FALSE(IsProcessorFeaturePresent(9999));
}

TEST(ProcessFacts, GuardStdDescriptors) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(0);
    close(2);
    EvPlatGuardStdDescriptors();
    struct stat a, null;
    int ok = fstat(0, &a) == 0 && stat("/dev/null", &null) == 0 && a.st_rdev == null.st_rdev &&
             fstat(2, &a) == 0 && a.st_rdev == null.st_rdev && fcntl(1, F_GETFD) != -1;
    // The next descriptor opened is not one of the three.
    int fd = open("/dev/null", O_RDONLY);
    _exit(ok && fd > 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

DWORD QueryProcessorMhz(LONG* rc) {
  HKEY key = nullptr;
  EXPECT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                         "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", 0,
                                         KEY_READ, &key));
  DWORD type = 0, mhz = 0, size = sizeof mhz;
  *rc = RegQueryValueExA(key, "~MHz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size);
  if (*rc == ERROR_SUCCESS) {
    EXPECT_EQ(REG_DWORD, type);
    EXPECT_EQ(4u, size);
  }
  EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
  return mhz;
}

#if defined(__i386__) || defined(__x86_64__)
uint64_t MonotonicNs() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

// The counter and the clock read together: the counter between two clock
// reads, the closest of a few tries (a preemption between them is skipped).
void ReadTogether(uint64_t* counter, uint64_t* ns) {
  uint64_t best = UINT64_MAX;
  for (int i = 0; i < 8; ++i) {
    const uint64_t a = MonotonicNs();
    const uint64_t c = __rdtsc();
    const uint64_t b = MonotonicNs();
    if (b - a < best) {
      best = b - a;
      *counter = c;
      *ns = a + (b - a) / 2;
    }
  }
}
#endif

// The speed is the rate the time-stamp counter runs at against the monotonic
// clock, whatever the processor's clock is scaled to at the moment (a
// scaled clock is off by far more than the tolerance).
TEST(Registry, ProcessorSpeedIsTheRateOfTheTimeStampCounter) {
#if defined(__i386__) || defined(__x86_64__)
  LONG rc = 0;
  const DWORD mhz = QueryProcessorMhz(&rc);
  ASSERT_EQ(ERROR_SUCCESS, rc);
  uint64_t c0 = 0, t0 = 0, c1 = 0, t1 = 0;
  ReadTogether(&c0, &t0);
  Sleep(30);
  ReadTogether(&c1, &t1);
  ASSERT_GT(t1, t0);
  const double measured = static_cast<double>(c1 - c0) * 1000.0 / static_cast<double>(t1 - t0);
  EXPECT_NEAR(static_cast<double>(mhz), measured, measured * 0.01);
#else
  GTEST_SKIP() << "no time-stamp counter";
#endif
}

// A machine of our own: a clock that moves 0.25 ms at each read, a counter
// running at a chosen rate against it, and a processor list that reports the
// scaled clock of the moment.
uint64_t g_fakeNs = 0;
double g_fakeCounterMhz = 0;
ULONGLONG FakeNs() { return g_fakeNs += 250000; }
ULONGLONG FakeCounter() { return 777 + static_cast<ULONGLONG>(static_cast<double>(g_fakeNs) * g_fakeCounterMhz / 1000.0); }
void FakePause() {}

TEST(Registry, ProcessorSpeedTimesTheCounterNotTheScaledClock) {
  char dir[] = "/tmp/evplat_cpu_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string cpuinfo = std::string(dir) + "/cpuinfo", limit = std::string(dir) + "/max_freq";
  const std::string none = std::string(dir) + "/none";
  const struct {
    const char* listedMhz;  // "cpu MHz" of the processor list
    double counterMhz;      // 0: the counter stands still
    const char* limitKhz;   // null: no frequency limit
    LONG rc;
    DWORD mhz;
  } cases[] = {
      {"800.000", 2400.0, "3600000", ERROR_SUCCESS, 2400},
      {"3599.998", 2900.4, nullptr, ERROR_SUCCESS, 2900},
      {"1200.5", 1999.6, nullptr, ERROR_SUCCESS, 2000},
      {"800.000", 0.0, "3600000", ERROR_SUCCESS, 3600},
      {"800.000", 0.0, nullptr, ERROR_FILE_NOT_FOUND, 0},
  };
  for (const auto& c : cases) {
    FILE* f = fopen(cpuinfo.c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "processor\t: 0\nvendor_id\t: FakeVendor\ncpu MHz\t\t: %s\nmodel name\t: Fake\n\n", c.listedMhz);
    fclose(f);
    if (c.limitKhz) {
      f = fopen(limit.c_str(), "w");
      ASSERT_NE(nullptr, f);
      fprintf(f, "%s\n", c.limitKhz);
      fclose(f);
    }
    g_fakeNs = 5000000000ull;
    g_fakeCounterMhz = c.counterMhz;
    EVPLAT_PROCESSOR_SOURCES sources = {FakeCounter, FakeNs, FakePause, cpuinfo.c_str(),
                                        c.limitKhz ? limit.c_str() : none.c_str()};
    EvPlatSetProcessorSources(&sources);
    LONG rc = 0;
    const DWORD mhz = QueryProcessorMhz(&rc);
    EXPECT_EQ(c.rc, rc) << c.counterMhz;
    if (rc == ERROR_SUCCESS) {
      EXPECT_EQ(c.mhz, mhz) << c.counterMhz;
    }
    // The rest of the key still comes from the processor list.
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                                           0, KEY_READ, &key));
    char vendor[32] = {0};
    DWORD size = sizeof vendor - 1;
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "VendorIdentifier", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(vendor), &size));
    EXPECT_STREQ("FakeVendor", vendor);
    RegCloseKey(key);
  }
  EvPlatSetProcessorSources(nullptr);
  LONG rc = 0;
  QueryProcessorMhz(&rc);
  remove(cpuinfo.c_str());
  remove(limit.c_str());
  rmdir(dir);
}

TEST(Registry, TextsSizesAndMissingEntries) {
  HKEY key = nullptr;
  // Key names compare ignoring case.
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                                         "hardware\\description\\system\\centralprocessor\\0", 0,
                                         KEY_QUERY_VALUE, &key));
  DWORD type = 0, size = 0;
  LONG rc = RegQueryValueExA(key, "ProcessorNameString", nullptr, &type, nullptr, &size);
  if (rc == ERROR_SUCCESS) {
    EXPECT_EQ(REG_SZ, type);
    ASSERT_GT(size, 1u);
    std::string text(size, '#');
    DWORD small = size - 1;
    EXPECT_EQ(static_cast<LONG>(ERROR_MORE_DATA),
              RegQueryValueExA(key, "ProcessorNameString", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(&text[0]), &small));
    EXPECT_EQ(size, small);
    ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "ProcessorNameString", nullptr, nullptr,
                                              reinterpret_cast<BYTE*>(&text[0]), &size));
    EXPECT_EQ('\0', text[size - 1]);
  } else {
    EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND), rc);
  }
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
            RegQueryValueExA(key, "Nothing", nullptr, &type, nullptr, &size));
  RegCloseKey(key);
  HKEY other = nullptr;
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
            RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Anything", 0, KEY_READ, &other));
  EXPECT_EQ(nullptr, other);
  EXPECT_EQ(static_cast<LONG>(ERROR_FILE_NOT_FOUND),
            RegOpenKeyExA(HKEY_CURRENT_USER, "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0",
                          0, KEY_READ, &other));
}

std::string g_hookCaption, g_hookText;
void Hook(const char* caption, const char* text) {
  g_hookCaption = caption;
  g_hookText = text;
}

TEST(MessageBoxes, HookAndAnswers) {
  EvPlatSetMessageBoxHook(Hook);
  const struct {
    UINT type;
    int answer;
  } cases[] = {{MB_OK, IDOK},
               {MB_OKCANCEL | MB_ICONQUESTION, IDOK},
               {MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL, IDABORT},
               {MB_YESNOCANCEL, IDYES},
               {MB_YESNO, IDYES},
               {MB_RETRYCANCEL, IDRETRY}};
  for (const auto& c : cases) EXPECT_EQ(c.answer, MessageBoxA(nullptr, "text", "caption", c.type));
  EXPECT_EQ("caption", g_hookCaption);
  EXPECT_EQ("text", g_hookText);
  EvPlatSetMessageBoxAnswer(IDNO);
  EXPECT_EQ(IDNO, MessageBoxA(nullptr, "\xD6\xD0", nullptr, MB_YESNO));
  EXPECT_EQ("", g_hookCaption);
  EXPECT_EQ("\xD6\xD0", g_hookText);   // the hook gets the caller's bytes
  EvPlatSetMessageBoxAnswer(0);
  EXPECT_EQ(IDYES, MessageBoxA(nullptr, "t", "c", MB_YESNO));
  EvPlatSetMessageBoxHook(nullptr);
}

TEST(Console, HandlesAndWrites) {
  EXPECT_TRUE(AllocConsole());
  EXPECT_TRUE(SetConsoleTitleA("[test]"));
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  EXPECT_NE(INVALID_HANDLE_VALUE, out);
  EXPECT_NE(out, GetStdHandle(STD_ERROR_HANDLE));
  EXPECT_TRUE(SetConsoleScreenBufferSize(out, COORD{640, 480}));
  EXPECT_TRUE(SetConsoleTextAttribute(out, 0x0E));
  DWORD written = 0;
  EXPECT_TRUE(WriteConsoleA(out, "console line\n", 13, &written, nullptr));
  EXPECT_EQ(13u, written);
  int dummy = 0;
  EXPECT_FALSE(WriteConsoleA(&dummy, "x", 1, &written, nullptr));
  EXPECT_FALSE(WriteConsoleA(GetStdHandle(STD_INPUT_HANDLE), "x", 1, &written, nullptr));
  EXPECT_TRUE(FreeConsole());
}

TEST(Errors, SystemTexts) {
  char buffer[256];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, buffer, sizeof buffer, nullptr);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(strlen(buffer), n);

  char* allocated = nullptr;
  DWORD m = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr,
                           ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<LPSTR>(&allocated), 0, nullptr);
  ASSERT_EQ(n, m);
  ASSERT_NE(nullptr, allocated);
  EXPECT_STREQ(buffer, allocated);
  EXPECT_EQ(nullptr, LocalFree(allocated));

  // Different codes, different texts.
  char other[256];
  ASSERT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_ACCESS_DENIED, 0, other,
                           sizeof other, nullptr), 0u);
  EXPECT_STRNE(buffer, other);

  SetLastError(0);
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 987654, 0, buffer, sizeof buffer, nullptr));
  EXPECT_NE(0u, GetLastError());
  EXPECT_EQ(0u, FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 3, nullptr));
  EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
}

TEST(Clocks, MillisecondsAndCounters) {
  DWORD a = timeGetTime();
  Sleep(15);
  DWORD b = timeGetTime();
  EXPECT_GE(static_cast<DWORD>(b - a), 15u);   // a sleep lasts at least as asked
  Sleep(0);
  DWORD c = GetTickCount();
  EXPECT_GE(static_cast<DWORD>(c - b), 0u);
  EXPECT_LT(static_cast<DWORD>(c - b), 0x80000000u);   // never backwards

  LARGE_INTEGER f, q1, q2;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(1000000000LL, f.QuadPart);
  ASSERT_TRUE(QueryPerformanceCounter(&q1));
  Sleep(2);
  ASSERT_TRUE(QueryPerformanceCounter(&q2));
  EXPECT_GE(q2.QuadPart - q1.QuadPart, 2000000LL);
}

TEST(Clocks, CalendarTimes) {
  time_t before = time(nullptr);
  SYSTEMTIME local, utc;
  GetLocalTime(&local);
  GetSystemTime(&utc);
  time_t after = time(nullptr);
  struct tm tb, ta;
  localtime_r(&before, &tb);
  localtime_r(&after, &ta);
  // The reading lies between two independent ones.
  EXPECT_TRUE(local.wYear == tb.tm_year + 1900 || local.wYear == ta.tm_year + 1900);
  EXPECT_TRUE(local.wMinute == tb.tm_min || local.wMinute == ta.tm_min);
  EXPECT_LT(local.wMilliseconds, 1000);
  EXPECT_LT(local.wDayOfWeek, 7);
  gmtime_r(&before, &tb);
  gmtime_r(&after, &ta);
  EXPECT_TRUE(utc.wHour == tb.tm_hour || utc.wHour == ta.tm_hour);
  EXPECT_TRUE(utc.wDay == tb.tm_mday || utc.wDay == ta.tm_mday);
  EXPECT_TRUE(utc.wMonth == tb.tm_mon + 1 || utc.wMonth == ta.tm_mon + 1);
}

TEST(DebugOutput, GoesToStderr) {
  testing::internal::CaptureStderr();
  OutputDebugStringA("debug \xD6\xD0\n");
  EXPECT_EQ(u8"debug 中\n", testing::internal::GetCapturedStderr());
}

}  // namespace
