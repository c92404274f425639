// Small records other systems share with the creature layer: the target
// descriptor of a skill or item use with its one-byte-kind wire form, the
// item-experience session record in dictionary and packet form, and the
// evaluation of an item's parameter expression for a creature. A descriptor
// read for a creature that has left the world answers false; a short packet
// raises the packet's sticky error flag and the operation answers false.
#pragma once

#include <cstdint>
#include <string>

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base
class CGameCreature;
class CGameObject;

enum {
  TARGET_NONE = 0,
  TARGET_CREATURE = 1,
  TARGET_POINT = 2,
  TARGET_OBJECT_FIRST = 10,
  TARGET_OBJECT_LAST = 12,
  TARGET_VALUE = 13,
};

struct STargetInfo {
  int32_t kind = TARGET_NONE;
  // The creature or object of kinds 1 and 3 to 12 (not owned).
  CGameObject* object = nullptr;
  float x = 0;  // kind 2
  float y = 0;
  float z = 0;
  uint32_t value = 0;  // kind 13

  static bool IsCreatureKind(int32_t kind) { return kind == 1 || (kind >= 3 && kind <= 9); }
  static bool IsObjectKind(int32_t kind) { return kind >= TARGET_OBJECT_FIRST && kind <= TARGET_OBJECT_LAST; }
  CGameCreature* GetCreature() const;

  // By the packet's mode; any other mode is an assertion.
  bool Serialize(ev_base::EvMemPacket& packet);
  bool IsValid() const;
};

struct SItemExpSession {
  int64_t dbid = 0;
  std::string name;
  float fX = 0, fY = 0;
  int32_t startTime = 0;
  int32_t itemResId = 0;
  uint16_t itemMaxCount = 0;
  uint16_t sfResId = 0;
  uint16_t secPerUse = 0;
  int32_t expPerItem = 0;
  int32_t reserved = 0;

  bool Load(const ev_base::EvDict* dict);
  bool Save(ev_base::EvDict* dict) const;
  bool Serialize(ev_base::EvMemPacket& packet);
};

// The item template's "OtherParam" evaluated for the creature; 0 when
// anything is missing, the text does not compile or the result is not above 0.
int32_t EvalItemExpr(int32_t itemId, CGameCreature* creature);
