// Crash capture: fatal signals become the unhandled-exception filter's call,
// on an alternate stack so that a stack overflow is caught too, and our own
// dump text stands in for the minidump. Everything the filter may call here
// sticks to descriptor calls and fixed buffers.
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "evplat/dbghelp/dbghelp.h"
#include "evplat/win32/kernel.h"

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const size_t kAltStackSize = 64 * 1024;
const int kMaxFrames = 64;
const int kStackBytes = 1024;

std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<bool> g_installed{false};
char g_altStack[kAltStackSize];

void RestoreDefault(int sig) {
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(sig, &sa, nullptr);
}

void OnFatalSignal(int sig, siginfo_t* si, void* context) {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
  if (filter) {
    EXCEPTION_RECORD record;
    record.ExceptionCode = static_cast<DWORD>(sig);
    record.ExceptionFlags = si ? static_cast<DWORD>(si->si_code) : 0;
    record.ExceptionAddress = si ? si->si_addr : nullptr;
    EXCEPTION_POINTERS pointers;
    pointers.ExceptionRecord = &record;
    pointers.ContextRecord = context;
    if (filter(&pointers) == EXCEPTION_EXECUTE_HANDLER) _exit(128 + sig);
  }
  // The system's own handling follows: the default action, raised again.
  RestoreDefault(sig);
  raise(sig);
}

void Install() {
  stack_t ss;
  memset(&ss, 0, sizeof ss);
  ss.ss_sp = g_altStack;
  ss.ss_size = sizeof g_altStack;
  sigaltstack(&ss, nullptr);
  // backtrace loads its unwinder on first use; do that now, not in a crash.
  void* frames[2];
  backtrace(frames, 2);
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = OnFatalSignal;
  sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : kSignals) sigaction(sig, &sa, nullptr);
}

bool WriteAll(int file, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(file, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool WriteFormat(int file, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool WriteFormat(int file, const char* format, ...) {
  char line[256];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n < 0) return false;
  return WriteAll(file, line, strlen(line));
}

const char* SignalName(DWORD sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
  }
}

void WriteRegisters(int file, const void* context, uintptr_t* stackPointer) {
  *stackPointer = 0;
  if (!context) return;
#if defined(__x86_64__)
  const ucontext_t* uc = static_cast<const ucontext_t*>(context);
  static const struct {
    const char* name;
    int index;
  } kRegs[] = {{"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI},
               {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP}, {"r8", REG_R8},   {"r9", REG_R9},
               {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13}, {"r14", REG_R14},
               {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}};
  WriteFormat(file, "Registers:\n");
  for (const auto& r : kRegs)
    WriteFormat(file, "  %-6s %016llx\n", r.name, static_cast<unsigned long long>(uc->uc_mcontext.gregs[r.index]));
  *stackPointer = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#else
  WriteFormat(file, "Registers: not recorded on this machine\n");
#endif
}

void CopyFile(int file, const char* path) {
  int in = open(path, O_RDONLY | O_CLOEXEC);
  if (in < 0) return;
  char buffer[4096];
  ssize_t n;
  while ((n = read(in, buffer, sizeof buffer)) > 0)
    if (!WriteAll(file, buffer, static_cast<size_t>(n))) break;
  close(in);
}

// One byte of the crashed thread's stack. The dump copies the raw words
// around the stack pointer, guard zones between frames included: readable
// memory, which the address sanitizer must not take for a bad read.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((no_sanitize_address, noinline))
#endif
unsigned char StackByte(const unsigned char* p) { return *p; }

}  // namespace

LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  if (!g_installed.exchange(true)) Install();
  return g_filter.exchange(filter);
}

int EvPlatCrashCreateFile(const char* path) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file < 0) SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
  return file;
}

BOOL EvPlatCrashWrite(int file, const char* text) {
  if (file < 0 || !text) return FALSE;
  return WriteAll(file, text, strlen(text)) ? TRUE : FALSE;
}

void EvPlatCrashClose(int file) {
  if (file >= 0) close(file);
}

BOOL EvPlatCrashFileExists(const char* path) { return path && access(path, F_OK) == 0 ? TRUE : FALSE; }

BOOL EvPlatWriteDumpText(int file, DWORD processId, DWORD threadId, const EXCEPTION_POINTERS* info, DWORD dumpType) {
  if (file < 0) return FALSE;
  if (!WriteFormat(file, "Crash dump text\nProcess: %u\nThread: %u\n", processId, threadId)) return FALSE;
  const EXCEPTION_RECORD* record = info ? info->ExceptionRecord : nullptr;
  if (record)
    WriteFormat(file, "Signal: %u (%s) code %u address %p\n", record->ExceptionCode, SignalName(record->ExceptionCode),
                record->ExceptionFlags, record->ExceptionAddress);
  uintptr_t sp = 0;
  WriteRegisters(file, info ? info->ContextRecord : nullptr, &sp);
  WriteFormat(file, "Call stack:\n");
  void* frames[kMaxFrames];
  int count = backtrace(frames, kMaxFrames);
  backtrace_symbols_fd(frames, count, file);
  if ((dumpType & MiniDumpWithFullMemory) && sp) {
    // The words at the stack pointer; the stack of the crashed thread is
    // readable memory, so this cannot fault again.
    WriteFormat(file, "Stack memory at %p:\n", reinterpret_cast<void*>(sp));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(sp);
    for (int row = 0; row < kStackBytes; row += 16) {
      char line[80];
      int n = snprintf(line, sizeof line, "  +%04x", row);
      for (int i = 0; i < 16 && n < static_cast<int>(sizeof line) - 4; ++i)
        n += snprintf(line + n, sizeof line - n, " %02x", StackByte(p + row + i));
      snprintf(line + n, sizeof line - n, "\n");
      WriteAll(file, line, strlen(line));
    }
  }
  WriteFormat(file, "Memory map:\n");
  CopyFile(file, "/proc/self/maps");
  return TRUE;
}
