// A creature's pet slots: five pet records held as the pet system's data on
// the creature. Slots 0 to 2 hold tamed combat pets, slot 3 the puppet (the
// record of the item that holds it), slot 4 the small pet. A record has one
// packet form, shared by the server's pet messages and the pet record an
// item carries: a format version, a section mask and the sections the mask
// names, in a fixed order. A record read from a packet that is cut short or
// inconsistent is refused with a log line and leaves the record as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/gs_creature/cre_data.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;

enum {
  MAX_PET_NUM = 3,
  PET_SLOT_SPECIAL = 3,
  PET_SLOT_SMALL = 4,
  PET_SLOT_COUNT = 5,
  PET_RECORD_VERSION = 2,
  PET_KIND_SMALL = 2,
};

// Section bits of the packet form, in the order they are sent.
enum : uint32_t {
  PET_SEC_KIND = 0x1,
  PET_SEC_VALUE_B = 0x4,
  PET_SEC_ITEM = 0x8,
  PET_SEC_NPC = 0x10,
  PET_SEC_STATE = 0x20,
  PET_SEC_NAME = 0x40,
  PET_SEC_DEAD = 0x80,
  PET_SEC_VALUE_C = 0x100,
  PET_SEC_ENJOY = 0x200,
  PET_SEC_CLOSE = 0x400,
  PET_SEC_SKILLS = 0x800,
  PET_SEC_ATTRIBUTES = 0x1000,
  PET_SEC_POINTS = 0x2000,
  PET_SEC_VALUE_D = 0x4000,
  PET_SEC_LEVEL = 0x8000,
  PET_SEC_VALUE_A = 0x10000,
  PET_SEC_EXP = 0x20000,
  PET_SEC_HP = 0x40000,
  PET_SEC_ALL = 0xffffffffu,
};

struct SPetSkill {
  int32_t id = 0;  // a buff the owner carries
  uint8_t level = 1;
  uint8_t autoUse = 0;
  uint8_t studied = 1;
  uint32_t cdEnd = 0;  // milliseconds
};

struct SPetInfo {
  uint8_t version = PET_RECORD_VERSION;
  int32_t petKind = 0;  // sent as 8 bits; PET_KIND_SMALL marks the small pet
  int16_t freePoints = 0;
  uint32_t mask = 0;  // the mask of the last transfer
  int32_t valueA = 0;
  int32_t valueB = 0;
  int32_t key = 0;  // the slot number in a list; not part of the packet form
  uint64_t itemDbId = 0;
  int32_t npcId = 0;  // 0: the slot is empty
  uint8_t state = 0;  // 0 inactive, 1 and 2 active
  uint8_t nameByte = 3;
  uint8_t dead = 0;
  uint8_t valueC = 1;
  int32_t enjoyRate = 0;
  uint16_t closeRate = 0;
  int16_t hp = 0;
  uint8_t valueD = 0;
  int32_t unsent = 0;
  std::vector<SPetSkill> skills;
  SCreData data;  // the pet as a creature

  // Writes (the packet in write mode; the mask is kept, -1 for all) or reads
  // the packet form. False, with a log line and the record unchanged, for a
  // read that runs past the packet or finds a skill count the bytes left
  // cannot hold; false for a write the packet cannot take.
  bool Serialize(ev_base::EvMemPacket& packet, uint32_t sections);
  // Takes over exactly the sections flagged in the other record's mask.
  void Merge(const SPetInfo& other);

  // Attribute points by the pet system's settings: earned by the level
  // (GetLevelPoints is the expressions' name of it), and spent or free.
  int32_t GetTalentPoints() const;
  int32_t GetLevelPoints() const { return GetTalentPoints(); }
  int32_t GetTotalPoints() const;
  void ResetPoints();
};

class CPetList {
 public:
  CPetList();

  // The occupied slot's record; null for a slot outside the list or empty.
  SPetInfo* GetSlot(int slot);
  // The slot's record, occupied or not; null outside the list.
  SPetInfo* GetRecord(int slot) {
    return slot >= 0 && slot < Size() ? &m_slots[static_cast<size_t>(slot)] : nullptr;
  }
  // The first occupied slot with that key, else the list's size.
  int FindByKey(int32_t key) const;
  int CountCombatPets() const;
  int CountCombatPetsNotActive1() const;
  // The pet panel's name for the same count: the stored combat pets.
  int CountStored() const { return CountCombatPetsNotActive1(); }
  SPetInfo* GetActivePet();
  SPetInfo* ClearActive();
  SPetInfo* SetActive(int slot);
  // The NPC creature tamed into the first free combat slot; null when full.
  SPetInfo* AddTamedPet(CGameCreature* npc);
  // Asserts a combat slot.
  void ReleaseCombatPet(int slot);
  SPetInfo* GetSpecialPet();
  SPetInfo* SetSpecialPet(const SPetInfo& record);
  void ClearSpecialPet();
  SPetInfo* GetSmallPet() { return &m_slots[PET_SLOT_SMALL]; }

  bool WriteCombatPets(ev_base::EvMemPacket& packet);
  // Reads "slot, record" pairs while a slot number can be read; false with
  // a log line at a slot number outside 0 to 4 or a record that is refused
  // (the slots read before it keep what they took).
  bool ReadCombatPets(ev_base::EvMemPacket& packet);
  bool WriteSpecialPet(ev_base::EvMemPacket& packet);
  bool ReadSpecialPet(ev_base::EvMemPacket& packet);
  // The pet client's names for the two reads.
  bool ReadSlots(ev_base::EvMemPacket& packet) { return ReadCombatPets(packet); }
  bool ReadSpecial(ev_base::EvMemPacket& packet) { return ReadSpecialPet(packet); }

  int Size() const { return static_cast<int>(m_slots.size()); }

 private:
  std::vector<SPetInfo> m_slots;
};
