// Facts about the running process and the machine, and its standard streams.
#include <fcntl.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"

namespace {

// Reachable from static initialisers of other units, so built on first use.
struct CommandLine {
  std::mutex lock;
  bool set = false;
  std::string text;
};
CommandLine& TheCommandLine() {
  static auto* line = new CommandLine();
  return *line;
}

// Quotes an argument the way the Windows run-time splits it again: blanks
// and quotes need quoting; backslashes only matter in front of a quote.
void AppendArgument(std::string& out, const std::string& arg) {
  if (!out.empty()) out += ' ';
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) {
    out += arg;
    return;
  }
  out += '"';
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
}

std::string JoinArguments(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    // Arguments arrive in the terminal's UTF-8; the A interface speaks GBK.
    AppendArgument(line, evplat::Utf8ToGbk(a.data(), a.size()));
  }
  return line;
}

std::vector<std::string> ReadProcCmdline() {
  std::vector<std::string> args;
  FILE* f = fopen("/proc/self/cmdline", "rb");
  if (!f) return args;
  std::string current;
  bool any = false;
  int c;
  while ((c = fgetc(f)) != EOF) {
    any = true;
    if (c == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(c);
    }
  }
  if (any && !current.empty()) args.push_back(current);
  fclose(f);
  return args;
}

// Copies a name with the GetComputerName rules: *size is the buffer size on
// entry and the length without the terminator on success, or the size needed
// (with the terminator) when it does not fit.
BOOL CopyName(const std::string& name, LPSTR buffer, LPDWORD size, DWORD tooSmallError,
              bool countTerminator) {
  if (!size) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD needed = static_cast<DWORD>(name.size() + 1);
  if (!buffer || *size < needed) {
    *size = needed;
    SetLastError(tooSmallError);
    return FALSE;
  }
  memcpy(buffer, name.c_str(), needed);
  *size = countTerminator ? needed : needed - 1;
  return TRUE;
}

}  // namespace

LPSTR GetCommandLineA() {
  CommandLine& line = TheCommandLine();
  std::lock_guard<std::mutex> lock(line.lock);
  if (!line.set) {
    line.text = JoinArguments(ReadProcCmdline());
    line.set = true;
  }
  return &line.text[0];
}

void EvPlatSetCommandLine(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc && argv && argv[i]; ++i) args.emplace_back(argv[i]);
  CommandLine& line = TheCommandLine();
  std::lock_guard<std::mutex> lock(line.lock);
  line.text = JoinArguments(args);
  line.set = true;
}

BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  char host[256];
  if (gethostname(host, sizeof host) != 0) {
    SetLastError(evplat::ErrorFromErrno(errno));
    return FALSE;
  }
  host[sizeof host - 1] = 0;
  return CopyName(evplat::Utf8ToGbk(host, strlen(host)), buffer, size, ERROR_BUFFER_OVERFLOW,
                  false);
}

BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  std::string name;
  struct passwd pw;
  struct passwd* found = nullptr;
  char scratch[4096];
  if (getpwuid_r(getuid(), &pw, scratch, sizeof scratch, &found) == 0 && found && found->pw_name)
    name = found->pw_name;
  if (name.empty()) {
    const char* env = getenv("USER");
    if (env) name = env;
  }
  if (name.empty()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // Unlike the computer name, the user name's size counts the terminator.
  return CopyName(evplat::Utf8ToGbk(name.data(), name.size()), buffer, size,
                  ERROR_INSUFFICIENT_BUFFER, true);
}

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void ExitProcess(UINT exitCode) {
  // Other threads may still be running: end at once after flushing the C
  // streams rather than run static destructors underneath them.
  fflush(nullptr);
  _exit(static_cast<int>(exitCode));
}

void OutputDebugStringA(LPCSTR text) {
  if (!text) return;
  std::string line = evplat::GbkToUtf8(text, strlen(text));
  evplat::WriteAll(STDERR_FILENO, line.data(), line.size());
}

void GetSystemInfo(SYSTEM_INFO* info) {
  if (!info) return;
  long cpus = sysconf(_SC_NPROCESSORS_ONLN);
  long page = sysconf(_SC_PAGESIZE);
  info->dwNumberOfProcessors = static_cast<DWORD>(cpus > 0 ? cpus : 1);
  info->dwPageSize = static_cast<DWORD>(page > 0 ? page : 4096);
}

BOOL IsProcessorFeaturePresent(DWORD feature) {
#if defined(__i386__) || defined(__x86_64__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  switch (feature) {
    case PF_MMX_INSTRUCTIONS_AVAILABLE:
    case PF_XMMI_INSTRUCTIONS_AVAILABLE:
    case PF_XMMI64_INSTRUCTIONS_AVAILABLE:
    case PF_RDTSC_INSTRUCTION_AVAILABLE: {
      if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return FALSE;
      unsigned int bit = feature == PF_MMX_INSTRUCTIONS_AVAILABLE    ? 23
                         : feature == PF_XMMI_INSTRUCTIONS_AVAILABLE ? 25
                         : feature == PF_XMMI64_INSTRUCTIONS_AVAILABLE ? 26
                                                                       : 4;
      return (edx >> bit) & 1u ? TRUE : FALSE;
    }
    case PF_3DNOW_INSTRUCTIONS_AVAILABLE:
      if (!__get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx)) return FALSE;
      return (edx >> 31) & 1u ? TRUE : FALSE;
    default:
      return FALSE;
  }
#else
  (void)feature;
  return FALSE;
#endif
}

void EvPlatGuardStdDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() takes the lowest free descriptor, which is this one.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}

namespace evplat {

void WriteAll(int fd, const char* data, size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    length -= static_cast<size_t>(n);
  }
}

}  // namespace evplat
