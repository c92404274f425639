#include "shared/gs_npc/pet_info.h"

#include <cstring>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "npc_internal.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"

using ev_base::EvMemPacket;
using namespace gs_npc;

namespace {

enum { PET_SKILL_BYTES = 11 };

void LogRefused(const char* why) {
  if (ev_base::EvLog* log = RootLog()) log->Error("pet record refused: %s\n", why);
}

template <class T>
void Move(EvMemPacket& p, T& value) {
  p.SerializeValue(value);
}

void MoveValue(EvMemPacket& p, SCreValue& v) {
  p.SerializeValue(v.base);
  p.SerializeValue(v.bonus);
  p.SerializeValue(v.percent);
}

int BytesLeft(const EvMemPacket& p) { return p.GetByteLimit() - p.GetBytePosition(); }

// Moves the sections of the mask between the record and the packet; the
// caller has set the packet's mode. False at the first fault.
bool MoveSections(EvMemPacket& p, SPetInfo& r, uint32_t mask, uint8_t version) {
  const bool reading = p.GetMode() == EvMemPacket::MODE_READ;
  if (mask & PET_SEC_KIND) {
    uint8_t kind = static_cast<uint8_t>(r.petKind);
    Move(p, kind);
    r.petKind = kind;
  }
  if (mask & PET_SEC_VALUE_A) Move(p, r.valueA);
  if (mask & PET_SEC_VALUE_B) Move(p, r.valueB);
  if (mask & PET_SEC_ITEM) Move(p, r.itemDbId);
  if (mask & PET_SEC_NPC) Move(p, r.npcId);
  if (mask & PET_SEC_STATE) Move(p, r.state);
  if (mask & PET_SEC_NAME) {
    if (reading) {
      const char* name = nullptr;
      if (!p.ReadString(&name)) {
        LogRefused("the name is cut short");
        return false;
      }
      r.data.m_name = name;
    } else {
      p.WriteString(r.data.m_name.c_str());
    }
    Move(p, r.nameByte);
  }
  if (mask & PET_SEC_DEAD) Move(p, r.dead);
  if (mask & PET_SEC_VALUE_C) Move(p, r.valueC);
  if (mask & PET_SEC_ENJOY) Move(p, r.enjoyRate);
  if (mask & PET_SEC_CLOSE) Move(p, r.closeRate);
  if (mask & PET_SEC_SKILLS) {
    uint8_t count = static_cast<uint8_t>(r.skills.size());
    Move(p, count);
    if (reading) {
      if (p.IsError()) return false;
      if (count * PET_SKILL_BYTES > BytesLeft(p)) {
        LogRefused("more skills than bytes");
        return false;
      }
      r.skills.resize(count);
    }
    for (size_t i = 0; i < count && i < r.skills.size(); ++i) {
      SPetSkill& s = r.skills[i];
      Move(p, s.id);
      Move(p, s.level);
      Move(p, s.autoUse);
      Move(p, s.studied);
      Move(p, s.cdEnd);
    }
  }
  if (mask & PET_SEC_LEVEL) Move(p, r.data.m_level);
  if (mask & PET_SEC_VALUE_D) Move(p, r.valueD);
  if (mask & PET_SEC_POINTS) Move(p, r.freePoints);
  if (mask & PET_SEC_ATTRIBUTES) {
    Move(p, r.data.m_exp);
    Move(p, r.data.m_level);
    Move(p, r.freePoints);
    for (SCreValue* v : {&r.data.m_str, &r.data.m_dex, &r.data.m_con, &r.data.m_wit, &r.data.m_spr}) MoveValue(p, *v);
  }
  if (mask & PET_SEC_EXP) Move(p, r.data.m_exp);
  if ((mask & PET_SEC_HP) && version == PET_RECORD_VERSION) {
    Move(p, r.hp);
    if (reading && !p.IsError()) r.data.m_hp = r.hp;
  }
  if (p.IsError()) {
    if (reading) LogRefused("the packet ends inside the record");
    return false;
  }
  return true;
}

CGameSystemPet* PetInfoSystem() { return GetGameSystemPet(); }

}  // namespace

// ---- SPetInfo ----

bool SPetInfo::Serialize(EvMemPacket& packet, uint32_t sections) {
  if (packet.GetMode() == EvMemPacket::MODE_READ) {
    // Read into a copy: a refused record leaves this one as it was.
    SPetInfo read(*this);
    Move(packet, read.version);
    Move(packet, read.mask);
    if (packet.IsError()) {
      LogRefused("the packet ends inside the record");
      return false;
    }
    if (!MoveSections(packet, read, read.mask, read.version)) return false;
    read.version = PET_RECORD_VERSION;
    *this = read;
    return true;
  }
  mask = sections;
  Move(packet, version);
  Move(packet, mask);
  const bool ok = MoveSections(packet, *this, mask, version);
  version = PET_RECORD_VERSION;
  return ok && !packet.IsError();
}

void SPetInfo::Merge(const SPetInfo& other) {
  EvMemPacket scratch(EvMemPacket::MAX_BYTES, 0);
  scratch.BeginWrite();
  SPetInfo copy(other);
  if (!copy.Serialize(scratch, other.mask)) return;
  scratch.BeginRead();
  Serialize(scratch, 0);
}

int32_t SPetInfo::GetTalentPoints() const {
  const CGameSystemPet* system = PetInfoSystem();
  const int32_t first = system ? system->MinLevHaveTalent : 1;
  const int32_t perLevel = system ? system->PointPerLev : 1;
  if (data.m_level < first) return 0;
  return (data.m_level - first + 1) * perLevel;
}

int32_t SPetInfo::GetTotalPoints() const {
  return freePoints + data.m_str.base + data.m_dex.base + data.m_wit.base + data.m_con.base + data.m_spr.base;
}

void SPetInfo::ResetPoints() {
  for (SCreValue* v : {&data.m_str, &data.m_dex, &data.m_wit, &data.m_con, &data.m_spr}) v->base = 0;
  freePoints = static_cast<int16_t>(GetTalentPoints());
}

// ---- CPetList ----

CPetList::CPetList() : m_slots(PET_SLOT_COUNT) {
  for (int i = 0; i < PET_SLOT_COUNT; ++i) m_slots[static_cast<size_t>(i)].key = i;
}

SPetInfo* CPetList::GetSlot(int slot) {
  if (slot < 0 || slot >= Size()) return nullptr;
  SPetInfo& r = m_slots[static_cast<size_t>(slot)];
  return r.npcId ? &r : nullptr;
}

int CPetList::FindByKey(int32_t key) const {
  for (int i = 0; i < Size(); ++i)
    if (m_slots[static_cast<size_t>(i)].npcId && m_slots[static_cast<size_t>(i)].key == key) return i;
  return Size();
}

int CPetList::CountCombatPets() const {
  int n = 0;
  for (int i = 0; i < MAX_PET_NUM; ++i) n += m_slots[static_cast<size_t>(i)].npcId ? 1 : 0;
  return n;
}

int CPetList::CountCombatPetsNotActive1() const {
  int n = 0;
  for (int i = 0; i < MAX_PET_NUM; ++i) {
    const SPetInfo& r = m_slots[static_cast<size_t>(i)];
    n += r.npcId && r.state != 1 ? 1 : 0;
  }
  return n;
}

SPetInfo* CPetList::GetActivePet() {
  for (int i = 0; i < MAX_PET_NUM; ++i) {
    SPetInfo& r = m_slots[static_cast<size_t>(i)];
    if (r.npcId && (r.state == 1 || r.state == 2)) return &r;
  }
  return nullptr;
}

SPetInfo* CPetList::ClearActive() {
  SPetInfo* active = GetActivePet();
  if (active) active->state = 0;
  return active;
}

SPetInfo* CPetList::SetActive(int slot) {
  SPetInfo* target = GetSlot(slot);
  if (!target) return nullptr;
  SPetInfo* previous = ClearActive();
  target->state = 1;
  return previous;
}

SPetInfo* CPetList::AddTamedPet(CGameCreature* npc) {
  if (!npc) return nullptr;
  for (int i = 0; i < MAX_PET_NUM; ++i) {
    SPetInfo& r = m_slots[static_cast<size_t>(i)];
    if (r.npcId) continue;
    r.itemDbId = 0;
    r.state = 1;
    r.npcId = npc->GetNpcResId();
    r.data = npc->GetData();
    r.nameByte = 0;
    r.enjoyRate = 50;
    r.closeRate = 0;
    r.data.m_mp = 100;  // the class gauge
    for (SPetSkill& s : r.skills) s.id = 0;
    if (const SNpc* row = npc->GetNpcRes()) {
      // The list grows to the row's pet skills so that each has its entry.
      if (r.skills.size() < row->PetSkills.size()) r.skills.resize(row->PetSkills.size());
      for (size_t k = 0; k < row->PetSkills.size(); ++k) {
        r.skills[k].id = row->PetSkills[k].id;
        r.skills[k].autoUse = 0;
      }
    }
    return &r;
  }
  return nullptr;
}

void CPetList::ReleaseCombatPet(int slot) {
  const int id = slot;
  EV_ASSERT((id>=0)&&(id<MAX_PET_NUM));
  SPetInfo& r = m_slots[static_cast<size_t>(slot)];
  r.npcId = 0;
  r.nameByte = 0;
  r.skills.clear();
}

SPetInfo* CPetList::GetSpecialPet() { return GetSlot(PET_SLOT_SPECIAL); }

SPetInfo* CPetList::SetSpecialPet(const SPetInfo& record) {
  SPetInfo& r = m_slots[PET_SLOT_SPECIAL];
  if (r.npcId) return nullptr;
  // The slot keeps its own key: written as the slot's present flag, a key
  // of 0 copied from the record would hide the record behind it.
  const int32_t key = r.key;
  r = record;
  r.key = key;
  return &r;
}

void CPetList::ClearSpecialPet() { m_slots[PET_SLOT_SPECIAL].npcId = 0; }

bool CPetList::WriteCombatPets(EvMemPacket& packet) {
  for (int i = 0; i < MAX_PET_NUM; ++i) {
    SPetInfo& r = m_slots[static_cast<size_t>(i)];
    int32_t key = r.key;
    packet.SerializeValue(key);
    if (!r.Serialize(packet, PET_SEC_ALL)) return false;
  }
  return !packet.IsError();
}

bool CPetList::ReadCombatPets(EvMemPacket& packet) {
  while (BytesLeft(packet) >= 4) {
    int32_t slot = 0;
    packet.SerializeValue(slot);
    if (slot < 0 || slot >= Size()) {
      if (ev_base::EvLog* log = RootLog()) log->Error("pet list refused: slot %d\n", static_cast<int>(slot));
      return false;
    }
    if (!m_slots[static_cast<size_t>(slot)].Serialize(packet, 0)) return false;
  }
  return true;
}

bool CPetList::WriteSpecialPet(EvMemPacket& packet) {
  SPetInfo& r = m_slots[PET_SLOT_SPECIAL];
  int32_t key = r.npcId ? r.key : 0;
  packet.SerializeValue(key);
  if (r.npcId && !r.Serialize(packet, PET_SEC_ALL)) return false;
  return !packet.IsError();
}

bool CPetList::ReadSpecialPet(EvMemPacket& packet) {
  int32_t key = 0;
  packet.SerializeValue(key);
  if (packet.IsError()) return false;
  return key == 0 || m_slots[PET_SLOT_SPECIAL].Serialize(packet, 0);
}
