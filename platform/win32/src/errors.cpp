// Per-thread last error and the system texts for the codes this layer sets.
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "evplat/win32/user.h"
#include "internal.h"

namespace {

thread_local DWORD t_lastError = ERROR_SUCCESS;

struct ErrorText {
  DWORD code;
  const char* text;
};

// Our own wording; like the system texts they end with a line break, which
// callers strip when they embed the text in a line of their own.
const ErrorText kErrorTexts[] = {
    {ERROR_SUCCESS, "The operation completed.\r\n"},
    {ERROR_FILE_NOT_FOUND, "The file was not found.\r\n"},
    {ERROR_PATH_NOT_FOUND, "The path was not found.\r\n"},
    {ERROR_ACCESS_DENIED, "Access was denied.\r\n"},
    {ERROR_INVALID_HANDLE, "The handle is not valid.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, "There is not enough memory for this operation.\r\n"},
    {ERROR_NOT_SUPPORTED, "The operation is not supported.\r\n"},
    {ERROR_INVALID_PARAMETER, "A parameter is not valid.\r\n"},
    {ERROR_BUFFER_OVERFLOW, "The name does not fit in the buffer.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, "The buffer is too small for the data.\r\n"},
    {ERROR_MOD_NOT_FOUND, "The module was not found.\r\n"},
    {ERROR_PROC_NOT_FOUND, "The procedure was not found.\r\n"},
    {ERROR_ALREADY_EXISTS, "The object already exists.\r\n"},
    {ERROR_BAD_EXE_FORMAT, "The file is not a program that can be run.\r\n"},
    {ERROR_MORE_DATA, "More data is available.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION, "The text holds bytes that have no Unicode character.\r\n"},
    {ERROR_INVALID_WINDOW_HANDLE, "The window handle is not valid.\r\n"},
    {ERROR_CANNOT_FIND_WND_CLASS, "The window class was not found.\r\n"},
    {ERROR_CLASS_ALREADY_EXISTS, "The window class already exists.\r\n"},
    {ERROR_CLASS_DOES_NOT_EXIST, "The window class does not exist.\r\n"},
    {ERROR_CLIPBOARD_NOT_OPEN, "The clipboard is not open.\r\n"},
};

const char* FindErrorText(DWORD code) {
  for (const ErrorText& e : kErrorTexts)
    if (e.code == code) return e.text;
  return nullptr;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

DWORD FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                     DWORD size, va_list* args) {
  (void)source;
  (void)languageId;
  (void)args;
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char* text = FindErrorText(messageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  size_t length = strlen(text);
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    // size is the least number of bytes to allocate here.
    size_t bytes = length + 1 > size ? length + 1 : size;
    char* block = static_cast<char*>(malloc(bytes));
    if (!block) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return 0;
    }
    memcpy(block, text, length + 1);
    *reinterpret_cast<char**>(buffer) = block;
    return static_cast<DWORD>(length);
  }
  if (length + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  memcpy(buffer, text, length + 1);
  return static_cast<DWORD>(length);
}

HANDLE LocalFree(HANDLE mem) {
  free(mem);
  return nullptr;
}

namespace evplat {

DWORD ErrorFromErrno(int err) {
  switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENOEXEC: return ERROR_BAD_EXE_FORMAT;
    case ENOSYS:
    case EOPNOTSUPP: return ERROR_NOT_SUPPORTED;
    case ERANGE:
    case ENAMETOOLONG: return ERROR_INSUFFICIENT_BUFFER;
    default: return ERROR_INVALID_PARAMETER;
  }
}

}  // namespace evplat
