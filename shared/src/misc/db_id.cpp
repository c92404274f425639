#include "shared/misc/db_id.h"

#include "base/core/ev_clock.h"

namespace {

struct SDbIdGenerator {
  SDbId tmpl;
  bool started = false;
  uint32_t referenceSecond = 0;
  uint32_t perSecond = 0;
  uint32_t counter = 0;
};

SDbIdGenerator& Generator() {
  static SDbIdGenerator generator;
  return generator;
}

}  // namespace

uint32_t SDbId::EncodeTime(uint32_t t) {
  if (t < kTimeFloor) t = 0;
  return (t - kTimeBase) & ((1u << TIME_BITS) - 1);
}

void SDbId::SetTimeField(uint32_t field) {
  m_dwLow = (m_dwLow & 0x3ffffu) | ((field & 0x3fffu) << 18);
  m_dwHigh = (m_dwHigh & ~0x7fffu) | ((field >> 14) & 0x7fffu);
}

void SDbId::SetA(uint32_t v) { m_dwHigh = (m_dwHigh & 0x1fffffffu) | ((v & 0x7u) << 29); }
void SDbId::SetB(uint32_t v) { m_dwHigh = (m_dwHigh & ~(0xfu << 25)) | ((v & 0xfu) << 25); }
void SDbId::SetC(uint32_t v) { m_dwHigh = (m_dwHigh & ~(0x3ffu << 15)) | ((v & 0x3ffu) << 15); }
void SDbId::SetFlag(uint32_t v) { m_dwLow = (m_dwLow & ~(1u << 17)) | ((v & 1u) << 17); }
void SDbId::SetTime(uint32_t t) { SetTimeField(EncodeTime(t)); }
void SDbId::SetCounter(uint32_t v) { m_dwLow = (m_dwLow & ~COUNTER_MASK) | (v & COUNTER_MASK); }

void SDbId::ResetTime() {
  SetTime(0);
  SetCounter(0);
}

void SDbId::Make(uint32_t a, uint32_t b, uint32_t c, uint32_t counter) {
  Make(a, b, c, EvNowTime, counter);
}

void SDbId::Make(uint32_t a, uint32_t b, uint32_t c, uint32_t t, uint32_t counter) {
  SetA(a);
  SetB(b);
  SetC(c);
  SetTime(t);
  SetCounter(counter);
}

SDbId NewDbId() {
  SDbIdGenerator& g = Generator();
  uint32_t now = EvNowTime;
  if (!g.started) {
    g.started = true;
    g.referenceSecond = now;
  }
  // The tick clock is sampled once per frame and may lag a second read
  // directly from the system after a wait: never go back to a second that
  // has already handed out ids.
  if (now < g.referenceSecond) now = g.referenceSecond;
  // The counter keeps only 17 bits in the id, so it wraps there; a wider
  // wrap would let two ids of one second meet on the same low bits.
  if (g.counter >= SDbId::COUNTER_SPAN) g.counter = 0;
  if (g.perSecond >= SDbId::COUNTER_SPAN && now == g.referenceSecond) {
    EvSleep(1100);
    uint32_t fresh = static_cast<uint32_t>(EvGetTime());
    now = fresh > g.referenceSecond ? fresh : g.referenceSecond + 1;
  }
  if (now != g.referenceSecond) {
    g.referenceSecond = now;
    g.perSecond = 0;
  }
  SDbId id;
  id.m_dwLow = 0;
  id.m_dwHigh = 0;
  id.SetTime(g.referenceSecond);
  id.SetCounter(g.counter);
  id.SetFlag(g.tmpl.GetFlag());
  id.SetA(g.tmpl.GetA());
  id.SetB(g.tmpl.GetB());
  id.SetC(g.tmpl.GetC());
  ++g.perSecond;
  ++g.counter;
  return id;
}

void SetDbIdTemplate(const SDbId& id) {
  SDbId t = id;
  t.ResetTime();
  Generator().tmpl = t;
}

void ResetDbIdGenerator(uint32_t counter) {
  SDbIdGenerator& g = Generator();
  g = SDbIdGenerator();
  g.counter = counter;
}
