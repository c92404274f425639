// The shared contacts system, named "friend": one list per player of
// friends, blocked players and enemies, the limits of each kind, the rules
// for combining kinds, and the record format exchanged with the server. The
// client's subclass adds the contact window and the reply handlers; the
// class itself is abstract.
//
// Failure rule: list operations answer a result code (below) and change
// nothing when they refuse; a list block or record that does not read
// returns false and leaves the list as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_system.h"

namespace ev_base {
class EvMemPacket;
}
class CGameCreature;

// Kind bits of one mask.
enum { CONTACT_FRIEND = 1, CONTACT_BLOCK = 2, CONTACT_ENEMY = 4 };
// Limits per kind.
enum { CONTACT_FRIEND_MAX = 50, CONTACT_ENEMY_MAX = 50, CONTACT_BLOCK_MAX = 20 };
// Kill counters stop here.
enum { CONTACT_KILL_MAX = 10000 };
// Field mask bits of the record format.
enum : uint32_t {
  CONTACT_FIELD_TIME = 0x2,
  CONTACT_FIELD_KILLS = 0x4,
  CONTACT_FIELD_KIND = 0x8,
  CONTACT_FIELD_ONLINE = 0x10,
  CONTACT_FIELD_NAME = 0x20,
  CONTACT_FIELD_TEXT = 0x40,
  CONTACT_FIELD_NUMBER = 0x80,
  CONTACT_FIELD_PARTY = 0x100,
  CONTACT_FIELD_ALL = 0xFFFFFFFFu,
};
// The list block's only format.
enum { CONTACT_LIST_FORMAT = 2 };

// Result codes of the list operations.
enum : int32_t {
  CONTACT_OK = 0,
  CONTACT_ERR_NOT_EXIST = 0x43540001,
  CONTACT_ERR_LIST_FULL = 0x43540002,
  CONTACT_ERR_SELF = 0x43540003,
  CONTACT_ERR_ALREADY = 0x43540004,
  CONTACT_ERR_FACTION = 0x43540006,
  CONTACT_ERR_NO_ROOM = -1,
};

struct SContact {
  uint32_t mask = 0;
  uint64_t roleId = 0;
  uint32_t time = 0;
  uint16_t killCount = 0;
  uint16_t killedCount = 0;
  uint32_t kind = 0;
  uint8_t online = 0;
  uint8_t faction = 0;  // not carried by the record format
  uint8_t spare = 0;    // copied with the entry, not carried
  uint8_t party = 0;
  std::string name;
  std::string text;  // the personal line shown for online contacts
  int32_t number = 0;  // the level

  // Writes the caller's mask (not the record's own), the role id and the
  // fields of that mask.
  bool Write(ev_base::EvMemPacket& packet, uint32_t mask) const;
  bool Read(ev_base::EvMemPacket& packet);
};

// The limit of a kind: friends 50, enemies 50, blocked 20, others 0.
int GetContactLimit(uint32_t kind);

class CContactList {
 public:
  int Count() const { return static_cast<int>(m_entries.size()); }
  int CountByKind(uint32_t mask) const;
  // Count of that kind has reached its limit (a kind without one is full).
  bool IsFull(uint32_t kind) const;
  uint32_t GetKindByRoleId(uint64_t roleId) const;
  uint32_t GetKindByName(const std::string& name) const;
  // The first entry with that key and any of the mask's kinds is copied out;
  // the out entry's kinds are cleared first.
  bool FindByRoleId(uint64_t roleId, SContact* out, uint32_t mask) const;
  bool FindByName(const std::string& name, SContact* out, uint32_t mask) const;
  // A position outside the list is a programming error (asserts).
  const SContact& At(int position) const;
  void List(uint32_t mask, std::vector<SContact>* out) const;
  int32_t Add(const SContact& entry, bool checkOwner);
  int32_t Update(const SContact& entry);
  int32_t Remove(const SContact& entry);
  void AddKillCount(uint64_t roleId);
  void AddKilledCount(uint64_t roleId);
  void Clear() { m_entries.clear(); }

  // The list block: the format byte, an int32 count, the entries written
  // with the caller's mask. Reading stops (false, the list empty) unless the
  // format is 2; a count the bytes cannot hold or an entry that does not read
  // fails with the list empty too, never a partial one.
  bool Write(ev_base::EvMemPacket& packet, uint32_t mask) const;
  bool Read(ev_base::EvMemPacket& packet);

  uint8_t m_format = CONTACT_LIST_FORMAT;
  uint64_t m_ownerRoleId = 0;
  uint8_t m_ownerFaction = 0;

 private:
  SContact* FindEntryByName(const std::string& name);
  SContact* FindEntryByRoleId(uint64_t roleId);
  std::vector<SContact> m_entries;
};

class CContactInfo : public CGameSystemImp {
  EV_OBJECT_DECLARE(CContactInfo)

 public:
  using CGameSystemImp::Init;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override {}
  void OnIdle() override {}
  int32_t Query(int32_t, int32_t) override { return -1; }
  // A creature entered the world after it was set up; it left the world;
  // the server's contact reply.
  virtual void OnCreatureEnter(CGameCreature* creature) = 0;
  virtual void OnCreatureLeave(CGameCreature* creature) = 0;
  virtual void OnContactRep(ev_base::EvMemPacket* packet) = 0;

  CContactList* GetContactList(CGameCreature* creature) const;
  void SetContactList(CGameCreature* creature, CContactList* list) const;
};

// The list of a creature: null for a null creature or when the manager has
// no system "friend".
CContactList* GetContactListOf(CGameCreature* creature);
// The list of the user with that role id in the world registry.
CContactList* GetContactListByDbId(uint64_t roleId);
