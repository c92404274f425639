#include "base/core/ev_assert.h"

#include <evplat/dbghelp/dbghelp.h>
#include <evplat/win32/kernel.h>
#include <evplat/win32/user.h>
#include <pthread.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"

namespace {
char g_assertText[512];
char g_raisedText[512];
}  // namespace

void EvAssertFailed(const char* expression, const char* file, int line) {
  if (expression) {
    if (file)
      snprintf(g_assertText, sizeof g_assertText, "File: '%s' Line: %d \nAssert: %s\n", file, line,
               expression);
    else
      snprintf(g_assertText, sizeof g_assertText, "File: Unknown. Line: %d \nAssert: %s\n", line,
               expression);
  } else {
    if (file)
      snprintf(g_assertText, sizeof g_assertText, "Unknown assert, File: '%s' Line: %d\n", file,
               line);
    else
      snprintf(g_assertText, sizeof g_assertText, "Unknown assert, File: Unknown Line: %d\n", line);
  }
  throw static_cast<const char*>(g_assertText);
}

void EvRaiseError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // At most 500 characters; a longer text is cut there.
  vsnprintf(g_raisedText, 501, format, args);
  va_end(args);
  g_raisedText[500] = 0;
  throw static_cast<const char*>(g_raisedText);
}

// ---- the assertion box and the fatal error box ------------------------------------

namespace {

EvSpinLock* AssertBoxLock() {
  static EvSpinLock lock;
  return &lock;
}

}  // namespace

int EvAssertBox(const char* expression, const char* file, int line) {
  char text[780];
  snprintf(text, sizeof text, "assert Failed: [%s], File [%s], Line [%d]\n",
           expression ? expression : "", file ? file : "", line);
  ev_base::EvLog* log = GetBaseLog();
  if (log) log->Error("%s", text);

  int answer;
  {
    // Two threads never show two boxes at once.
    EvSpinLockGuard guard(*AssertBoxLock());
    HWND active = GetActiveWindow();
    HWND owner = active ? GetLastActivePopup(active) : nullptr;
    // A quit already posted would close the box at once: hold it back while
    // the box shows.
    MSG quit;
    bool quitPending = PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    snprintf(text, sizeof text, "%s:\n[%s]\nFile [%s]\nLine [%d]", EvGetBase()->GetName(),
             expression ? expression : "", file ? file : "", line);
    answer = MessageBoxA(owner, text, "assert Failed!",
                         MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    if (quitPending) PostQuitMessage(static_cast<int>(quit.wParam));
    if (answer != IDIGNORE) {
      // An attached debugger stops here; without one the trap goes to the
      // process's own handling.
      raise(SIGTRAP);
    }
  }
  return answer == IDIGNORE ? 0 : 1;
}

void EvFatalSystemError(const char* name) {
  DWORD code = GetLastError();
  char* message = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0,
                 reinterpret_cast<LPSTR>(&message), 0, nullptr);
  char text[80];
  snprintf(text, sizeof text, "%s failed with error %d: %s", name ? name : "",
           static_cast<int>(code), message ? message : "");
  MessageBoxA(nullptr, text, "Error", MB_OK);
  if (message) LocalFree(message);
  ExitProcess(code);
  abort();  // ExitProcess does not come back
}

// ---- call stacks -------------------------------------------------------------------

namespace {

// The symbol service starts once per process on first use; without it the
// texts carry addresses only.
bool SymbolsReady() {
  static int state = -1;
  if (state < 0) {
    SymSetOptions(SYMOPT_UNDNAME | SYMOPT_LOAD_LINES);
    state = SymInitialize(GetCurrentProcess(), nullptr, TRUE) ? 1 : 0;
    if (state) atexit([] { SymCleanup(GetCurrentProcess()); });
  }
  return state == 1;
}

// The calling thread's stack range: a saved frame pointer outside it cannot be read.
bool StackBounds(uintptr_t* low, uintptr_t* high) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* base = nullptr;
  size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &base, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  *low = reinterpret_cast<uintptr_t>(base);
  *high = *low + size;
  return true;
}

void Append(char* out, int size, int* used, const char* text) {
  if (*used >= size - 1) return;
  size_t room = static_cast<size_t>(size - 1 - *used);
  size_t n = strnlen(text, room);
  memcpy(out + *used, text, n);
  *used += static_cast<int>(n);
  out[*used] = 0;
}

void CopyText(char* out, size_t size, const char* text) {
  size_t n = strnlen(text, size - 1);
  memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

__attribute__((noinline)) void EvCaptureCallStack(uintptr_t* frames, int n) {
  if (!frames || n <= 0) return;
  if (n > EV_CALL_STACK_MAX) n = EV_CALL_STACK_MAX;
  bool symbols = SymbolsReady();
  uintptr_t low = 0, high = 0;
  bool bounded = StackBounds(&low, &high);

  int stored = 0;
  const uintptr_t* frame = static_cast<const uintptr_t*>(__builtin_frame_address(0));
  while (stored < n) {
    uintptr_t next = frame[0];
    uintptr_t returnAddress = frame[1];
    if (next == 0) break;
    if (next <= reinterpret_cast<uintptr_t>(frame) || (next & (sizeof(uintptr_t) - 1)) != 0 ||
        (bounded && (next < low || next + 2 * sizeof(uintptr_t) > high))) {
      frames[0] = 1;  // the chain went astray: what follows may be missing
      stored = stored ? stored : 1;
      break;
    }
    if (symbols && SymGetModuleBase64(GetCurrentProcess(), returnAddress) == 0) break;
    frames[stored++] = returnAddress;
    frame = reinterpret_cast<const uintptr_t*>(next);
  }
  if (stored < n) frames[stored] = 0;
}

bool EvIsAllocatorSource(const char* file) {
  static const char* const kAllocatorFiles[] = {"afxmem.cpp", "dbgheap.c", "malloc.c", "new.cpp",
                                                "newaop.cpp"};
  if (!file) return false;
  for (const char* name : kAllocatorFiles)
    if (strstr(file, name)) return true;
  return false;
}

const char* EvCallStackText(const uintptr_t* frames, int n, char* out, int size) {
  if (!out || size <= 0) return out;
  out[0] = 0;
  if (!frames || n <= 0) return out;
  if (n > EV_CALL_STACK_MAX) n = EV_CALL_STACK_MAX;
  int used = 0;
  int first = 0;
  if (frames[0] == 1) {
    Append(out, size, &used, "HINT: The following call stack may be incomplete.\n");
    first = 1;  // the marker is not an address
  }
  bool symbols = SymbolsReady();
  HANDLE process = GetCurrentProcess();
  for (int i = first; i < n && frames[i] != 0; ++i) {
    uintptr_t address = frames[i];
    char line[700];
    char file[260] = "";
    int lineNumber = 0;
    bool haveLine = false;
    if (symbols) {
      IMAGEHLP_LINE64 info;
      memset(&info, 0, sizeof info);
      info.SizeOfStruct = sizeof info;
      DWORD displacement = 0;
      if (SymGetLineFromAddr64(process, address, &displacement, &info) && info.FileName) {
        CopyText(file, sizeof file, info.FileName);
        for (char* p = file; *p; ++p)
          if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        lineNumber = static_cast<int>(info.LineNumber);
        haveLine = true;
        // Allocator frames say nothing about who went wrong.
        if (EvIsAllocatorSource(file)) continue;
      }
    }
    char function[257] = "(Function name unavailable)";
    if (symbols) {
      alignas(SYMBOL_INFO) char storage[sizeof(SYMBOL_INFO) + 256];
      memset(storage, 0, sizeof storage);
      SYMBOL_INFO* symbol = reinterpret_cast<SYMBOL_INFO*>(storage);
      symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
      symbol->MaxNameLen = 256;
      DWORD64 displacement = 0;
      if (SymFromAddr(process, address, &displacement, symbol) && symbol->Name[0])
        CopyText(function, sizeof function, symbol->Name);
    }
    if (haveLine)
      snprintf(line, sizeof line, "    %s (%d): %s\r\n", file, lineNumber, function);
    else
      snprintf(line, sizeof line, "    0x%.8llX (File and line number not available): %s\r\n",
               static_cast<unsigned long long>(address), function);
    Append(out, size, &used, line);
  }
  return out;
}
