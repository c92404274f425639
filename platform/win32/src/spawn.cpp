// Child processes over posix_spawn.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "evplat/win32/paths.h"
#include "internal.h"

extern char** environ;

namespace {

// Exit code reported when the child's status was taken by someone else (for
// example with SIGCHLD ignored): unknown, so not success.
const DWORD kLostStatus = 0xFFFFFFFFu;

class ProcessObject : public evplat::KernelObject {
 public:
  explicit ProcessObject(pid_t pid) : pid_(pid) {
#ifdef SYS_pidfd_open
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
  }

  ~ProcessObject() override {
    if (pidfd_ >= 0) close(pidfd_);
    if (!exited_) {
      // Nobody will ask any more, but the child must not stay a zombie.
      pid_t pid = pid_;
      std::thread([pid] {
        int status;
        while (waitpid(pid, &status, 0) == -1 && errno == EINTR) {
        }
      }).detach();
    }
  }

  DWORD Wait(DWORD milliseconds) override {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (TryReapLocked()) return WAIT_OBJECT_0;
      }
      int slice = 50;
      if (milliseconds != INFINITE) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) return WAIT_TIMEOUT;
        if (left < slice) slice = static_cast<int>(left);
      }
      if (pidfd_ >= 0) {
        struct pollfd p = {pidfd_, POLLIN, 0};
        poll(&p, 1, slice);
      } else {
        // No process descriptors on this kernel: look again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(slice < 5 ? slice : 5));
      }
    }
  }

  DWORD ExitCode() {
    std::lock_guard<std::mutex> lock(mutex_);
    return TryReapLocked() ? exitCode_ : STILL_ACTIVE;
  }

  pid_t pid() const { return pid_; }

 private:
  bool TryReapLocked() {
    if (exited_) return true;
    int status = 0;
    pid_t r;
    do {
      r = waitpid(pid_, &status, WNOHANG);
    } while (r == -1 && errno == EINTR);
    if (r == pid_) {
      exited_ = true;
      if (WIFEXITED(status))
        exitCode_ = static_cast<DWORD>(WEXITSTATUS(status));
      else if (WIFSIGNALED(status))
        exitCode_ = 128u + static_cast<DWORD>(WTERMSIG(status));   // the shell's convention
      else
        exitCode_ = kLostStatus;
    } else if (r == -1 && errno == ECHILD) {
      exited_ = true;
      exitCode_ = kLostStatus;
    }
    return exited_;
  }

  std::mutex mutex_;
  const pid_t pid_;
  int pidfd_ = -1;
  bool exited_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

// The handle of the child's first thread: it ends with the process.
class ProcessThreadObject : public evplat::KernelObject {
 public:
  explicit ProcessThreadObject(std::shared_ptr<ProcessObject> process) : process_(std::move(process)) {}
  DWORD Wait(DWORD milliseconds) override { return process_->Wait(milliseconds); }

 private:
  std::shared_ptr<ProcessObject> process_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits a command line with the Windows run-time rules: blanks separate
// words, double quotes group, 2n backslashes before a quote give n and the
// quote toggles, 2n+1 give n and a literal quote, "" inside quotes is a quote.
// The program word ends at the first blank outside quotes, taken literally.
std::vector<std::string> SplitCommandLine(const char* line) {
  std::vector<std::string> words;
  const char* p = line;
  while (IsBlank(*p)) ++p;
  if (!*p) return words;
  std::string word;
  bool quoted = false;
  for (; *p && (quoted || !IsBlank(*p)); ++p) {
    if (*p == '"')
      quoted = !quoted;
    else
      word += *p;
  }
  words.push_back(word);
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) break;
    word.clear();
    quoted = false;
    while (*p && (quoted || !IsBlank(*p))) {
      if (*p == '\\') {
        size_t n = 0;
        while (*p == '\\') {
          ++n;
          ++p;
        }
        if (*p == '"') {
          word.append(n / 2, '\\');
          if (n % 2) {
            word += '"';
            ++p;
          }
        } else {
          word.append(n, '\\');
        }
        continue;
      }
      if (*p == '"') {
        if (quoted && p[1] == '"') {
          word += '"';
          p += 2;
          continue;
        }
        quoted = !quoted;
        ++p;
        continue;
      }
      word += *p++;
    }
    words.push_back(word);
  }
  return words;
}

std::string Native(const std::string& gbk) { return evplat::GbkToUtf8(gbk.data(), gbk.size()); }

}  // namespace

BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, void* processAttributes,
                    void* threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                    LPVOID environment, LPCSTR currentDirectory, STARTUPINFOA* startupInfo,
                    PROCESS_INFORMATION* processInformation) {
  (void)processAttributes;
  (void)threadAttributes;
  (void)creationFlags;
  (void)startupInfo;
  std::vector<std::string> words;
  if (commandLine) words = SplitCommandLine(commandLine);
  std::string program = application ? std::string(application) : (words.empty() ? "" : words[0]);
  if (program.empty() || !processInformation) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (words.empty()) words.push_back(program);

  std::string path = EvPlatNativePath(program.c_str());
  bool searchPath = false;
  if (path.find('/') == std::string::npos) {
    // Windows looks in the current directory before the search path.
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      path = "./" + path;
    else
      searchPath = true;
  }

  std::vector<std::string> args;
  for (const std::string& w : words) args.push_back(Native(w));
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);

  // An environment block is NUL-separated strings ended by an empty one.
  std::vector<std::string> envStrings;
  std::vector<char*> envp;
  char** env = environ;
  if (environment) {
    for (const char* e = static_cast<const char*>(environment); *e; e += strlen(e) + 1)
      envStrings.push_back(Native(e));
    for (std::string& e : envStrings) envp.push_back(&e[0]);
    envp.push_back(nullptr);
    env = envp.data();
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string dir;
  if (currentDirectory && *currentDirectory) {
    dir = EvPlatNativePath(currentDirectory);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  }
  // Without handle inheritance the child gets the standard streams only, not
  // our sockets and files.
  if (!inheritHandles) posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // The child starts with no blocked signals and default actions, whatever
  // this process ignores (a broken pipe, say).
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = 0;
  int rc = searchPath ? posix_spawnp(&pid, path.c_str(), &actions, &attr, argv.data(), env)
                      : posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), env);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(evplat::ErrorFromErrno(rc));
    return FALSE;
  }
  auto process = std::make_shared<ProcessObject>(pid);
  processInformation->hProcess = evplat::RegisterHandle(process);
  processInformation->hThread =
      evplat::RegisterHandle(std::make_shared<ProcessThreadObject>(process));
  processInformation->dwProcessId = static_cast<DWORD>(pid);
  processInformation->dwThreadId = static_cast<DWORD>(pid);
  return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode) {
  if (process == GetCurrentProcess() && exitCode) {
    *exitCode = STILL_ACTIVE;
    return TRUE;
  }
  std::shared_ptr<evplat::KernelObject> object = evplat::LookupHandle(process);
  auto typed = std::dynamic_pointer_cast<ProcessObject>(object);
  if (!typed || !exitCode) {
    SetLastError(typed ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *exitCode = typed->ExitCode();
  return TRUE;
}
