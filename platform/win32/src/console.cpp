// Message boxes without a desktop, and the console as standard output.
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "internal.h"

namespace {

std::atomic<EvPlatMessageHook> g_messageHook{nullptr};
std::atomic<int> g_messageAnswer{0};
std::atomic<HWND> g_messageOwner{nullptr};

int FirstButton(UINT type) {
  switch (type & 0xFu) {
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;   // MB_OK, MB_OKCANCEL
  }
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  g_messageOwner.store(owner);
  const char* c = caption ? caption : "";
  const char* t = text ? text : "";
  // The terminal reads UTF-8; the hook gets the texts as the caller wrote them.
  std::string line = evplat::GbkToUtf8(c, strlen(c)) + ": " + evplat::GbkToUtf8(t, strlen(t)) + "\n";
  evplat::WriteAll(STDERR_FILENO, line.data(), line.size());
  if (EvPlatMessageHook hook = g_messageHook.load()) hook(c, t);
  int answer = g_messageAnswer.load();
  return answer ? answer : FirstButton(type);
}

void EvPlatSetMessageBoxHook(EvPlatMessageHook hook) { g_messageHook.store(hook); }

void EvPlatSetMessageBoxAnswer(int answer) { g_messageAnswer.store(answer); }

HWND EvPlatLastMessageBoxOwner() { return g_messageOwner.load(); }

BOOL AllocConsole() { return TRUE; }

BOOL FreeConsole() { return TRUE; }

BOOL SetConsoleTitleA(LPCSTR title) {
  (void)title;
  return TRUE;
}

HANDLE GetStdHandle(DWORD which) {
  if (which == STD_INPUT_HANDLE) return evplat::ConsoleHandleFor(STDIN_FILENO);
  if (which == STD_OUTPUT_HANDLE) return evplat::ConsoleHandleFor(STDOUT_FILENO);
  if (which == STD_ERROR_HANDLE) return evplat::ConsoleHandleFor(STDERR_FILENO);
  SetLastError(ERROR_INVALID_PARAMETER);
  return INVALID_HANDLE_VALUE;
}

BOOL SetConsoleScreenBufferSize(HANDLE console, COORD size) {
  (void)size;
  if (evplat::ConsoleHandleDescriptor(console) < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL SetConsoleTextAttribute(HANDLE console, WORD attributes) {
  // Colours are left to the terminal.
  (void)attributes;
  if (evplat::ConsoleHandleDescriptor(console) < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL WriteConsoleA(HANDLE console, const void* buffer, DWORD chars, LPDWORD written, LPVOID reserved) {
  (void)reserved;
  int fd = evplat::ConsoleHandleDescriptor(console);
  if (fd < 1 || (!buffer && chars)) {
    SetLastError(fd < 1 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string text = evplat::GbkToUtf8(static_cast<const char*>(buffer), chars);
  evplat::WriteAll(fd, text.data(), text.size());
  if (written) *written = chars;
  return TRUE;
}
