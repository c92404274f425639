// The engine's one kind of lock: a 32-bit word, 0 when free, taken by atomic
// exchange. Log categories, the allocators and base creation use it.
#pragma once

#include <atomic>
#include <cstdint>

class EvSpinLock {
 public:
  constexpr EvSpinLock() : m_word(0) {}
  EvSpinLock(const EvSpinLock&) = delete;
  EvSpinLock& operator=(const EvSpinLock&) = delete;

  // One exchange, never waits: true when the lock was free and is now held.
  bool TryLock() { return m_word.exchange(1, std::memory_order_acquire) == 0; }
  // Exchanges until the previous value was 0, yielding the time slice between tries.
  void Lock() {
    if (!TryLock()) LockSlow();
  }
  void Unlock() { m_word.exchange(0, std::memory_order_release); }
  bool IsLocked() const { return m_word.load(std::memory_order_relaxed) != 0; }

 private:
  void LockSlow();
  std::atomic<int32_t> m_word;
};

// Holds a lock for a scope and releases it on every exit path.
class EvSpinLockGuard {
 public:
  explicit EvSpinLockGuard(EvSpinLock& lock) : m_lock(lock) { m_lock.Lock(); }
  ~EvSpinLockGuard() { m_lock.Unlock(); }
  EvSpinLockGuard(const EvSpinLockGuard&) = delete;
  EvSpinLockGuard& operator=(const EvSpinLockGuard&) = delete;

 private:
  EvSpinLock& m_lock;
};
