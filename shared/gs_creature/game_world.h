// The one registry of every game object in the process. It creates objects
// by class id through the class registry, keeps them by object id (the
// server's ids unchanged; 0 draws the next id of its own counter), keeps the
// players by object id and by database id, ticks every creature each frame
// and destroys objects at once or at the end of the current tick, so a
// handler may destroy its own object. A creation that fails (unknown class,
// failed Init, an id already taken) answers null with a log line where the
// registry knows why; a second destruction is logged and ignored.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "shared/misc/game_object.h"

class CGameCreature;
class CGameUser;
namespace ev_base {
class EvMemPacket;
}

enum {
  WORLD_TIMER_STAT = 101,
  WORLD_TIMER_SECOND = 102,
};

class CGameWorld : public CGameObject {
  EV_OBJECT_DECLARE(CGameWorld)

 public:
  CGameWorld();
  ~CGameWorld() override;
  void OnTimer(int32_t id) override;

  bool Init(void* config);
  CGameObject* CreateObject(uint16_t classId, uint32_t objectId, int32_t a, int32_t b);
  CGameObject* CreateObjectFromPacket(ev_base::EvMemPacket& packet, bool* created);
  // Reads nothing of the world: a server writes it for objects of its own.
  static void WriteObjectHeader(CGameObject* object, ev_base::EvMemPacket& packet);
  CGameUser* CreateUser();
  // The same with an id of the caller's (0: the next one): a server whose
  // other halves already name the player by a fixed id.
  CGameUser* CreateUser(uint32_t objectId);
  void DestroyObject(CGameObject* object, bool immediate);
  void DestroyObjectWithReason(CGameObject* object, int32_t reason);
  CGameObject* FindObject(uint32_t objectId) const;
  CGameCreature* FindCreature(uint32_t objectId) const;
  CGameUser* FindUser(uint32_t objectId) const;
  CGameUser* FindUserByDbId(uint64_t dbid) const;
  CGameUser* FindUserByName(const char* name) const;
  CGameUser* FindUserByAccountId(uint64_t id) const;
  CGameUser* FindUserByAccountName(const char* name) const;
  void Tick(int32_t elapsed);
  void Exit();
  void CompletePendingDestructions();

  // The players' maps, kept by the player's entering and leaving the world.
  void AddUser(CGameUser* user);
  void RemoveUser(CGameUser* user);

  bool IsClient() const { return m_bClient != 0; }
  void SetClient(bool client) { m_bClient = client ? 1 : 0; }
  int32_t GetSetting() const { return m_setting; }
  void SetSetting(int32_t value) { m_setting = value; }
  int GetObjectCount() const { return static_cast<int>(m_objects.size()); }
  int GetUserCount() const { return static_cast<int>(m_usersById.size()); }
  int GetCreatureCount() const { return m_creatureCount; }
  int GetPendingCount() const { return static_cast<int>(m_pending.size()); }
  CGameCreature* GetFirstCreature() const { return m_pFirstCreature; }
  // The creatures of the list in the list's order, in an array kept in step
  // with it, for walks that only read and write creature fields: each is
  // reached without following the link of the one before. A creature that
  // left leaves a null slot until the nulls are half the array (the order of
  // the others is kept).
  CGameCreature* const* GetCreatureSlots() const { return m_creatureSlots.data(); }
  size_t GetCreatureSlotCount() const { return m_creatureSlots.size(); }
  uint32_t GetNextObjectId() const { return m_nextObjectId; }
  // Takes the counter's value and moves it on: item serials share it.
  uint32_t TakeObjectId() { return m_nextObjectId++; }

  // The variable integer of the creation header: a 2-bit size code in the
  // bit part, then 0, 1, 2 or 4 bytes.
  static void SerializeVarInt(ev_base::EvMemPacket& packet, int32_t* value);

 private:
  void DestroyNow(CGameObject* object);
  void LinkCreature(CGameCreature* creature);
  void UnlinkCreature(CGameCreature* creature);
  void CloseSlotHoles();

  std::unordered_map<uint32_t, CGameUser*> m_usersById;
  std::unordered_map<uint64_t, CGameUser*> m_usersByDbId;
  int32_t m_setting;
  std::list<CGameObject*> m_pending;
  std::unordered_map<uint32_t, CGameObject*> m_objects;
  std::list<CGameObject*> m_firstTick;
  CGameCreature* m_pFirstCreature;
  CGameCreature* m_pLastCreature;
  int m_creatureCount;
  std::vector<CGameCreature*> m_creatureSlots;
  size_t m_slotHoles = 0;
  uint32_t m_nextObjectId;
  uint8_t m_bClient;
  // The creature walk of Tick.
  CGameCreature* m_pWalkNext;
  CGameCreature* m_pTicking;
  bool m_bWalkEnded;
};

CGameWorld* GetGameWorld();
// Made by the client's start-up; the world registers itself here.
void SetGameWorld(CGameWorld* world);
// The creature of an object id in the world: null without a world, for id 0
// and when the object is gone or is no creature.
CGameCreature* FindWorldCreature(uint32_t objectId);
