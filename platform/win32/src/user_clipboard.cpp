// The clipboard (CF_TEXT only) and the global memory blocks it trades in.
// Text is GBK in the program and UTF-8 at the boundary with other programs.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "internal.h"
#include "user_internal.h"

namespace {

struct GlobalBlock {
  size_t size;
  int locks;
  // the bytes follow
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}
std::set<GlobalBlock*>& Blocks() {
  static std::set<GlobalBlock*> blocks;
  return blocks;
}

GlobalBlock* Block(HGLOBAL mem) {
  std::lock_guard<std::mutex> guard(Lock());
  GlobalBlock* b = static_cast<GlobalBlock*>(mem);
  return b && Blocks().count(b) ? b : nullptr;
}

bool g_open = false;
HWND g_owner = nullptr;
HGLOBAL g_given = nullptr;     // what SetClipboardData was handed
HGLOBAL g_fetched = nullptr;   // what GetClipboardData made; ours until the next change

void DropHeld() {
  if (g_given) GlobalFree(g_given);
  if (g_fetched) GlobalFree(g_fetched);
  g_given = g_fetched = nullptr;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  // A block beyond 256 MiB is refused rather than tried.
  if (bytes > (size_t(256) << 20)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  GlobalBlock* b = static_cast<GlobalBlock*>(malloc(sizeof(GlobalBlock) + bytes + 1));
  if (!b) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  b->size = bytes;
  b->locks = 0;
  char* data = reinterpret_cast<char*>(b + 1);
  if (flags & GMEM_ZEROINIT) memset(data, 0, bytes);
  data[bytes] = 0;
  std::lock_guard<std::mutex> guard(Lock());
  Blocks().insert(b);
  return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
  GlobalBlock* b = Block(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  return b + 1;
}

BOOL GlobalUnlock(HGLOBAL mem) {
  GlobalBlock* b = Block(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (b->locks > 0) --b->locks;
  return b->locks > 0 ? TRUE : FALSE;
}

size_t GlobalSize(HGLOBAL mem) {
  GlobalBlock* b = Block(mem);
  return b ? b->size : 0;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
  GlobalBlock* b = Block(mem);
  if (!b) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  {
    std::lock_guard<std::mutex> guard(Lock());
    Blocks().erase(b);
  }
  free(b);
  return nullptr;
}

BOOL OpenClipboard(HWND owner) {
  if (g_open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  g_open = true;
  g_owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  g_open = false;
  g_owner = nullptr;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  DropHeld();
  evplat::Backend()->SetClipboard(std::string());
  return TRUE;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (format != CF_TEXT) return FALSE;
  std::string text;
  return evplat::Backend()->GetClipboard(&text) && !text.empty() ? TRUE : FALSE;
}

HANDLE GetClipboardData(UINT format) {
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  std::string utf8;
  if (format != CF_TEXT || !evplat::Backend()->GetClipboard(&utf8) || utf8.empty()) return nullptr;
  std::string gbk = evplat::Utf8ToGbk(utf8.data(), utf8.size());
  if (g_fetched) GlobalFree(g_fetched);
  g_fetched = GlobalAlloc(GMEM_MOVEABLE, gbk.size() + 1);
  if (!g_fetched) return nullptr;
  char* data = static_cast<char*>(GlobalLock(g_fetched));
  memcpy(data, gbk.data(), gbk.size());
  data[gbk.size()] = 0;
  GlobalUnlock(g_fetched);
  return g_fetched;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!g_open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  if (format != CF_TEXT) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  size_t size = GlobalSize(data);
  const char* bytes = static_cast<const char*>(GlobalLock(data));
  if (!bytes) return nullptr;
  // The text ends at its terminator or at the end of the block.
  size_t length = strnlen(bytes, size);
  std::string utf8 = evplat::GbkToUtf8(bytes, length);
  GlobalUnlock(data);
  if (g_given && g_given != data) GlobalFree(g_given);
  g_given = data;
  evplat::Backend()->SetClipboard(utf8);
  return data;
}
