// A skill release's damage list (std::deque<SDamageInfo>) made for the damage
// display's tests, kept behind an opaque pointer: the release's header and the
// presentation's both name a buff record.
#pragma once

#include <cstdint>

namespace presenttest {

class DamageList {
 public:
  DamageList();
  ~DamageList();
  DamageList(const DamageList&) = delete;
  DamageList& operator=(const DamageList&) = delete;
  // One entry in the wire form: the low 16 bits of flags, then the life
  // percent byte and the action serial byte.
  void Add(uint32_t targetId, uint32_t flags, int32_t value);
  void* Get() { return m_pList; }

 private:
  void* m_pList;
};

}  // namespace presenttest
