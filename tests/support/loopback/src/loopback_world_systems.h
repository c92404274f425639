// The loopback world's server halves of the shared game systems: the
// abstract creature, skill, NPC and pet systems with the frame update and
// the server's choices (the skill operator releases with effects on; the
// NPC system makes, initialises and ticks the AI manager), named by the
// world's own system list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/gs_creature.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_task/gs_task.h"

// The world's systems in the order of its list, "name = class" lines.
extern const char kLoopbackWorldSystems[];
// The id a world system takes: its place in that list (1, 2, ...). The
// manager numbers systems on from every manager the process made before,
// and a creature keeps a system's data in the slot of its id: a process
// that starts many worlds (a test program) would run out of slots.
uint32_t LoopbackWorldSystemId(const std::string& name);

class CGsCreatureLoopback : public CGsCreature {
  EV_OBJECT_DECLARE(CGsCreatureLoopback)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGsCreature::Init(ini);
  }
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

// What the world hears of a running release: its stages as they begin and
// end, and the damage list of each launch.
class ILoopbackReleaseWatch {
 public:
  virtual ~ILoopbackReleaseWatch() = default;
  virtual void OnStage(CReleaseAction* release, const char* event) = 0;
  virtual void OnDamageList(CReleaseAction* release) = 0;
  virtual void OnEnd(CReleaseAction* release, CGameCreature* caster, int32_t skillId, bool done) = 0;
};

// Releases the skill on the server: the use checks, then the caster's own
// release with effects on, its stages told to the watch.
class CLoopbackSkillOperator : public ISkillOperator {
 public:
  bool ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level, const SReleaseTarget& target,
                    int32_t check, int32_t unused) override;
  ILoopbackReleaseWatch* watch = nullptr;
};

class CGsSkillLoopback : public CGsSkill {
  EV_OBJECT_DECLARE(CGsSkillLoopback)

 public:
  using CGsSkill::Init;
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGsSkill::Init(ini);
  }
  void Update(int32_t elapsed) override { (void)elapsed; }
  ISkillOperator* GetSkillOperator() override { return &m_operator; }
  CLoopbackSkillOperator m_operator;
};

class CGsNpcLoopback : public CGsNpc {
  EV_OBJECT_DECLARE(CGsNpcLoopback)

 public:
  // The shared tables, then the AI manager with the AI script.
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

class CGameSystemPetLoopback : public CGameSystemPet {
  EV_OBJECT_DECLARE(CGameSystemPetLoopback)

 public:
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGameSystemPet::Init(ini);
  }
  void Exit() override {}
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};

class CGsItemLoopback : public CGsItem {
  EV_OBJECT_DECLARE(CGsItemLoopback)

 public:
  using CGsItem::Init;
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGsItem::Init(ini);
  }
};

class CGameSystemTaskLoopback : public CGameSystemTask {
  EV_OBJECT_DECLARE(CGameSystemTaskLoopback)

 public:
  using CGameSystemTask::Init;
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGameSystemTask::Init(ini);
  }
};

class LoopbackWorldOut;

// The server's chat rules: what the shared rules tell a player (a refusal,
// a notice) goes to that player's client as a system line; a server has no
// local player, so a text without a target reaches nobody.
class CGameSystemChatLoopback : public CGameSystemChatShared {
  EV_OBJECT_DECLARE(CGameSystemChatLoopback)

 public:
  using CGameSystemChatShared::Init;
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGameSystemChatShared::Init(ini);
  }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  void ShowMessage(int32_t channel, const std::string& text, CGameCreature* target, CGameCreature* speaker,
                   ItemListPacket* items, int32_t flags) override;
  void BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker, ItemListPacket* items,
                        int32_t flags, const int32_t* ids, int32_t idCount) override;
  // Where the lines go; the world sets it once its systems run.
  LoopbackWorldOut* out = nullptr;
};

// The scene table with the scenes' waypoint graphs and their routes, as a
// server keeps them for its players' long walks (loopback_world_walk.cpp).
class CGsSceneLoopback : public CGsScene {
  EV_OBJECT_DECLARE(CGsSceneLoopback)

 public:
  using CGsScene::Init;
  bool Init(ev_base::EvIni* ini) override {
    SetSystemId(LoopbackWorldSystemId(GetSystemName()));
    return CGsScene::Init(ini);
  }
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
};
