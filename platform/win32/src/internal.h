// Shared pieces of the kernel layer: kernel objects behind handles, the
// errno translation and the text conversions other units lean on.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "evplat/win32/kernel.h"

namespace evplat {

// Anything a HANDLE can name. The handle value is the object's address; the
// table keeps the object alive until CloseHandle, and running work (a thread)
// keeps its own reference so closing early is safe.
class KernelObject {
 public:
  virtual ~KernelObject();
  // WAIT_OBJECT_0, WAIT_TIMEOUT or WAIT_FAILED (last error set).
  virtual DWORD Wait(DWORD milliseconds) = 0;
};

HANDLE RegisterHandle(std::shared_ptr<KernelObject> object);
// Null when the handle is not open (last error ERROR_INVALID_HANDLE).
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
bool ReleaseHandle(HANDLE handle);

// Console handles name descriptors 0-2 and are never closed.
HANDLE ConsoleHandleFor(int fd);
int ConsoleHandleDescriptor(HANDLE handle);   // -1 when not a console handle

// The Windows error code closest to an errno value.
DWORD ErrorFromErrno(int err);

// GBK lead-byte test of the process code page.
inline bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// GBK bytes to UTF-8. Bytes that are not valid GBK are copied unchanged, so
// a name that was never GBK still reaches the same file.
std::string GbkToUtf8(const char* text, size_t length);
// UTF-8 to GBK. Characters GBK lacks become '?'; bytes that are not valid
// UTF-8 are copied unchanged (the reverse of the rule above).
std::string Utf8ToGbk(const char* text, size_t length);

// Writes all of the bytes to a descriptor, retrying after signals.
void WriteAll(int fd, const char* data, size_t length);

}  // namespace evplat
