// 64-bit database ids, unique across servers and over time without asking
// the database: three origin fields copied from a template, a flag, the
// creation second and a running 17-bit counter. Stored as two 32-bit halves,
// the low half first. The generator hands out at most COUNTER_SPAN ids per
// second: past that it waits for the next second, so two ids never share
// both their second and their counter. Main thread only.
#pragma once

#include <cstdint>

struct SDbId {
  enum : uint32_t {
    COUNTER_BITS = 17,
    COUNTER_MASK = 0x1ffff,
    COUNTER_SPAN = 0x20000,
    TIME_BITS = 29,
  };
  // Seconds before this one (2008-01-01 00:00 at UTC+8) count as 0.
  static constexpr uint32_t kTimeFloor = 1199116800u;
  // The time field holds (t - kTimeBase) modulo 2^29.
  static constexpr uint32_t kTimeBase = 125374976u;

  uint32_t m_dwLow = 0;
  uint32_t m_dwHigh = 0;

  static uint32_t EncodeTime(uint32_t t);

  uint32_t GetCounter() const { return m_dwLow & COUNTER_MASK; }
  uint32_t GetFlag() const { return (m_dwLow >> 17) & 1; }
  uint32_t GetTime() const { return (m_dwLow >> 18) | ((m_dwHigh & 0x7fff) << 14); }
  uint32_t GetC() const { return (m_dwHigh >> 15) & 0x3ff; }
  uint32_t GetB() const { return (m_dwHigh >> 25) & 0xf; }
  uint32_t GetA() const { return m_dwHigh >> 29; }
  uint64_t ToU64() const { return (static_cast<uint64_t>(m_dwHigh) << 32) | m_dwLow; }

  void SetA(uint32_t v);
  void SetB(uint32_t v);
  void SetC(uint32_t v);
  void SetFlag(uint32_t v);
  void SetTime(uint32_t t);
  void SetCounter(uint32_t v);
  void ResetTime();
  void Make(uint32_t a, uint32_t b, uint32_t c, uint32_t counter);
  void Make(uint32_t a, uint32_t b, uint32_t c, uint32_t t, uint32_t counter);

  bool operator==(const SDbId& o) const { return m_dwLow == o.m_dwLow && m_dwHigh == o.m_dwHigh; }
  bool operator!=(const SDbId& o) const { return !(*this == o); }

 private:
  void SetTimeField(uint32_t field);
};

SDbId NewDbId();
void SetDbIdTemplate(const SDbId& id);

// The generator's state, for tests: the template goes back to zero fields,
// the counter to the given value and the reference second is forgotten.
void ResetDbIdGenerator(uint32_t counter);
