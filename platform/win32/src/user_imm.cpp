// The input-method calls: associations only, no composition.
#include <map>
#include <mutex>

#include "evplat/win32/user.h"
#include "user_internal.h"

namespace evplat {
namespace {

std::mutex g_immLock;
// Windows whose association changed; the others keep their default context.
std::map<HWND, HIMC>& Associations() {
  static std::map<HWND, HIMC> s_map;
  return s_map;
}

// A window's own context: a handle no other window shares.
HIMC DefaultContext(HWND hwnd) { return reinterpret_cast<HIMC>(hwnd); }

HIMC Current(HWND hwnd) {
  auto it = Associations().find(hwnd);
  return it == Associations().end() ? DefaultContext(hwnd) : it->second;
}

void Note(const char* what) {
  if (UserBackend* b = Backend()) b->Note(what);
}

}  // namespace

// A new window at the same address starts with its own context again.
void ForgetImmContext(HWND hwnd) {
  std::lock_guard<std::mutex> guard(g_immLock);
  Associations().erase(hwnd);
}

}  // namespace evplat

HIMC ImmGetContext(HWND hwnd) {
  evplat::Note("imm get");
  if (!evplat::IsLive(hwnd)) return nullptr;
  std::lock_guard<std::mutex> guard(evplat::g_immLock);
  return evplat::Current(hwnd);
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
  evplat::Note(context ? "imm associate context" : "imm associate none");
  if (!evplat::IsLive(hwnd)) return nullptr;
  std::lock_guard<std::mutex> guard(evplat::g_immLock);
  const HIMC previous = evplat::Current(hwnd);
  if (context == evplat::DefaultContext(hwnd))
    evplat::Associations().erase(hwnd);
  else
    evplat::Associations()[hwnd] = context;
  return previous;
}

BOOL ImmReleaseContext(HWND hwnd, HIMC context) {
  (void)context;
  evplat::Note("imm release");
  return evplat::IsLive(hwnd) ? TRUE : FALSE;
}
