#include "actor/ev_keyframe.h"

namespace ev_keyframe_io {

bool Transfer(ev_base::EvArchive& ar, void* data, int size) {
  return ar.Error() == 0 && ar.Serialize(data, size) == size;
}

bool Count(ev_base::EvArchive& ar, uint32_t& count, uint32_t minEntry) {
  if (!Transfer(ar, &count, 4)) return false;
  if (ar.IsStoring()) return true;
  const int length = ar.Length();
  const int pos = ar.Tell();
  if (length < 0 || pos < 0) return true;
  const uint64_t left = length > pos ? static_cast<uint64_t>(length - pos) : 0;
  return static_cast<uint64_t>(count) * minEntry <= left;
}

bool EndByte(ev_base::EvArchive& ar) {
  uint8_t b = 1;
  return Transfer(ar, &b, 1);
}

namespace {
bool Flag(ev_base::EvArchive& ar, bool& flag) {
  uint8_t b = flag ? 1 : 0;
  if (!Transfer(ar, &b, 1)) return false;
  flag = b != 0;
  return true;
}
}  // namespace

}  // namespace ev_keyframe_io

using namespace ev_keyframe_io;

void SEmitterKey::Interpolate(SEmitterKey& out, const SEmitterKey& a, const SEmitterKey& b,
                              float f) {
  out.m_fRate = a.m_fRate + f * (b.m_fRate - a.m_fRate);
  out.m_bEmit = a.m_bEmit;
}

bool SEmitterKey::Transfer(ev_base::EvArchive& ar, SEmitterKey& key) {
  return Flag(ar, key.m_bEmit) && ev_keyframe_io::Transfer(ar, &key.m_fRate, 4) && EndByte(ar);
}

void SDynRibbonKey::Interpolate(SDynRibbonKey& out, const SDynRibbonKey& a, const SDynRibbonKey&,
                                float) {
  out.m_bActive = a.m_bActive;
}

bool SDynRibbonKey::Transfer(ev_base::EvArchive& ar, SDynRibbonKey& key) {
  return Flag(ar, key.m_bActive) && EndByte(ar);
}

void SBlurKey::Interpolate(SBlurKey& out, const SBlurKey& a, const SBlurKey&, float) {
  out.m_bActive = a.m_bActive;
}

bool SBlurKey::Transfer(ev_base::EvArchive& ar, SBlurKey& key) {
  return Flag(ar, key.m_bActive) && EndByte(ar);
}
