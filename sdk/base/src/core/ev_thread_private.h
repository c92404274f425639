// Shared by the thread sources: the thread object's own lock held for a scope.
#pragma once

#include "base/core/ev_thread.h"

namespace ev_base {

class EvThreadHeld {
 public:
  explicit EvThreadHeld(EvThread* thread) : m_thread(thread) { m_thread->Lock(); }
  ~EvThreadHeld() { m_thread->Unlock(); }
  EvThreadHeld(const EvThreadHeld&) = delete;
  EvThreadHeld& operator=(const EvThreadHeld&) = delete;

 private:
  EvThread* m_thread;
};

}  // namespace ev_base
