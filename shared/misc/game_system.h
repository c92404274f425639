// Game systems and their manager. Every feature of the game is one object of
// a class derived from CGameSystemImp, created by class name from section
// "game system" of the configuration, numbered 1, 2, 3 ... in list order,
// initialised in that order and exited in reverse. Each system owns the
// command channel of its own sub-protocol and stamps its id into the header
// of every message it sends. The manager's Init stops at the first class it
// cannot create or the first Init that fails and answers false; Exit frees
// every system it made, initialised or not. Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/cmd/cmd_channel.h"
#include "shared/misc/game_object.h"

namespace ev_base {
class EvIni;
class EvMemPacket;
}  // namespace ev_base
struct EvPerfNode;

// The stage message that carries game-system commands.
enum { GAME_SYSTEM_MESSAGE_ID = 1, GAME_SYSTEM_HEADER_SIZE = 5 };

class CGameSystem : public CGameObject {
  EV_OBJECT_DECLARE(CGameSystem)

 public:
  using CGameObject::Init;
  virtual bool Init(ev_base::EvIni* ini) = 0;
  virtual void Update(int32_t elapsed) = 0;
  virtual void Exit() = 0;
  virtual void OnIdle() {}
  virtual int32_t Query(int32_t value1, int32_t value2) = 0;
};

class CGameSystemImp : public CGameSystem {
  EV_OBJECT_DECLARE(CGameSystemImp)

 public:
  CGameSystemImp();
  ~CGameSystemImp() override;

  template <class O, class C>
  bool RegisterCmd(int32_t cmd, O* object, int32_t (C::*method)(ev_base::EvMemPacket*),
                   const char* name, const char* desc) {
    return m_channel.AddMemberCmd(cmd, object, method, name, desc);
  }
  bool OnCmd(int32_t cmd, ev_base::EvMemPacket* packet);
  // Clears the packet for writing, then u16 1, the id's low byte, u16 cmd.
  void WriteCmdHeader(ev_base::EvMemPacket* packet, uint16_t cmd) const;

  uint32_t GetSystemId() const { return m_dwSystemId; }
  void SetSystemId(uint32_t id) { m_dwSystemId = id; }
  const std::string& GetSystemName() const { return m_strSystemName; }
  void SetSystemName(const char* name) { m_strSystemName = name ? name : ""; }
  CCmdChannel& GetChannel() { return m_channel; }
  // The engine's standalone counter of the system's name, which times Update.
  EvPerfNode* GetPerfCounter() const { return m_pPerfCounter; }
  void SetPerfCounter(EvPerfNode* counter) { m_pPerfCounter = counter; }

 private:
  CCmdChannel m_channel;
  uint32_t m_dwSystemId;
  std::string m_strSystemName;
  EvPerfNode* m_pPerfCounter;  // the engine's, kept for the process
};

class CGameSystemMgr : public CGameObject {
  EV_OBJECT_DECLARE(CGameSystemMgr)

 public:
  CGameSystemMgr();
  ~CGameSystemMgr() override;

  using CGameObject::Init;
  bool Init(ev_base::EvIni* ini);
  void Update(int32_t elapsed);
  void Exit();
  CGameSystemImp* FindByName(const char* name) const;
  CGameSystemImp* FindById(uint32_t id) const;

  const std::vector<CGameSystemImp*>& GetSystems() const { return m_systems; }

  // The manager every FindByName caller goes through; set by its owner.
  static CGameSystemMgr* GetCurrent();
  static void SetCurrent(CGameSystemMgr* manager);
  // The next id to hand out; starts at 1 and the client never resets it.
  static uint32_t PeekNextId();
  // Test programs that start many managers in one process put the counter
  // back after each test: only the id's low byte travels, so a manager
  // numbered past 255 would miss its messages.
  static void SetNextIdForTest(uint32_t next);

 private:
  std::vector<CGameSystemImp*> m_systems;  // owned, in creation order
};

// The current manager's system of the name when it is a T (its class or a
// class derived from it); null without a manager, without a system of the
// name or when that system is of another class. Every system's look-up goes
// through here; those that keep what they found keep it themselves.
template <class T>
T* FindGameSystemAs(const char* name) {
  CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
  CGameSystemImp* system = manager ? manager->FindByName(name) : nullptr;
  return system && system->IsKindOf(&T::ms_classType) ? static_cast<T*>(system) : nullptr;
}

// The engine's standalone performance counter of that name (under
// "AloneRoot", so it shows in the engine's reports), made on first request
// and kept for the process; the same name always gives the same counter.
EvPerfNode* GetGsPerfCounter(const char* name);
