// Keyframe tracks: the time line of one parameter block of an effect or a
// material. Keys are (frame, value) pairs in ascending frame order, read and
// written with their owner's file; sampling between two neighbouring keys
// interpolates by the key type's own rule. A time outside the keys gives no
// value and leaves the output alone; a short read fails the owner's read.
#pragma once

#include <cstdint>
#include <vector>

#include "base/data/ev_archive.h"

struct SEmitterKey {
  bool m_bEmit = true;
  float m_fRate = 0.0f;

  // Emit comes from the earlier key; the rate moves linearly.
  static void Interpolate(SEmitterKey& out, const SEmitterKey& a, const SEmitterKey& b, float f);
  // The key block: emit, rate, end byte. False when the bytes did not move.
  static bool Transfer(ev_base::EvArchive& ar, SEmitterKey& key);
};

struct SDynRibbonKey {
  bool m_bActive = true;
  static void Interpolate(SDynRibbonKey& out, const SDynRibbonKey& a, const SDynRibbonKey& b,
                          float f);
  static bool Transfer(ev_base::EvArchive& ar, SDynRibbonKey& key);
};

struct SBlurKey {
  bool m_bActive = true;
  static void Interpolate(SBlurKey& out, const SBlurKey& a, const SBlurKey& b, float f);
  static bool Transfer(ev_base::EvArchive& ar, SBlurKey& key);
};

// Shared transfer steps of every track, whatever its key type.
namespace ev_keyframe_io {
bool Transfer(ev_base::EvArchive& ar, void* data, int size);
// u32 count on reading: false when the archive cannot hold count entries of
// at least minEntry bytes each.
bool Count(ev_base::EvArchive& ar, uint32_t& count, uint32_t minEntry);
bool EndByte(ev_base::EvArchive& ar);
}  // namespace ev_keyframe_io

template <class T>
class keyframe {
 public:
  struct Entry {
    uint32_t m_time;
    T m_value;
  };

  keyframe() = default;
  keyframe(const keyframe&) = default;
  keyframe& operator=(const keyframe&) = default;
  virtual ~keyframe() {}

  // Interpolates between the two keys around the time; false (out untouched)
  // before the first key, after the last and on tracks of fewer than two keys.
  bool Sample(uint32_t time, T& out) const {
    for (size_t i = 1; i < m_keys.size(); ++i) {
      const Entry& later = m_keys[i];
      const Entry& earlier = m_keys[i - 1];
      if (later.m_time >= time && time >= earlier.m_time) {
        // Two keys on one frame: the earlier key's values.
        const uint32_t span = later.m_time - earlier.m_time;
        const float f = span ? static_cast<float>(time - earlier.m_time) / static_cast<float>(span)
                             : 0.0f;
        T::Interpolate(out, earlier.m_value, later.m_value, f);
        return true;
      }
    }
    return false;
  }
  const T* FindKeyAt(uint32_t time) const {
    for (const Entry& e : m_keys)
      if (e.m_time == time) return &e.m_value;
    return nullptr;
  }
  uint32_t FirstKeyTime() const { return m_keys.empty() ? 0 : m_keys.front().m_time; }
  uint32_t LastKeyTime() const { return m_keys.empty() ? 0 : m_keys.back().m_time; }
  size_t KeyCount() const { return m_keys.size(); }

  // Reads or writes the track in the archive's direction; false on a short
  // transfer. A read replaces the keys.
  bool Serialize(ev_base::EvArchive& ar) {
    using namespace ev_keyframe_io;
    if (!Transfer(ar, &m_word1, 4) || !Transfer(ar, &m_word2, 4)) return false;
    uint32_t count = static_cast<uint32_t>(m_keys.size());
    // An entry is at least its time, one byte of key and two end bytes.
    if (!Count(ar, count, 7)) return false;
    if (ar.IsLoading()) {
      m_keys.clear();
      m_keys.reserve(count);
      for (uint32_t i = 0; i < count; ++i) {
        Entry e{0, T()};
        if (!Transfer(ar, &e.m_time, 4) || !T::Transfer(ar, e.m_value) || !EndByte(ar))
          return false;
        m_keys.push_back(e);
      }
    } else {
      for (Entry& e : m_keys)
        if (!Transfer(ar, &e.m_time, 4) || !T::Transfer(ar, e.m_value) || !EndByte(ar))
          return false;
    }
    return EndByte(ar);
  }

  std::vector<Entry> m_keys;
  uint32_t m_word1 = 0;  // carried with the track, not interpreted
  uint32_t m_word2 = 0;
};
