// The present events: game events that are not the present system's own
// business turned into visible changes on present creatures and the present
// scene (speech bubbles, equipment and soul-flash looks, door and flag poses,
// one-shot effects, scale, freeze and colour, the GM show/hide switch) and
// floating messages over the player's own creature (battle state, buffs, race
// and honour points). One object for the whole run; Init subscribes its 28
// handlers once, Shutdown only forgets the present system, after which every
// handler logs "m_pPresent" and does nothing.
//
// Failure rule: a handler that misses something logs one
// "LOG_PROCESS_ERROR(expr) at line N in CPresentEvent::Handler" line under
// "Present" and changes nothing; a creature with no present creature is
// skipped without a line unless the handler says otherwise.
#pragma once

#include <cstdint>

#include "base/core/ev_object.h"

class CGameCreature;
class CPresent;
class CBuffClass;

class CPresentEvent : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CPresentEvent)

 public:
  enum { SUBSCRIPTION_COUNT = 28 };

  CPresentEvent();
  ~CPresentEvent() override;

  bool Init(CPresent* present);
  bool Shutdown();

  void Event_CreatureEnterBattle(CGameCreature* creature);
  void Event_CreatureLeaveBattle(CGameCreature* creature);
  void RecvEvent_GetRacePoint(int32_t kind, int32_t amount);
  void Event_CreatureLevelUp(CGameCreature* creature);
  void Event_ChatPlaneText(uint32_t creatureId, const char* text);
  void Event_ChatRichText(uint32_t creatureId, void* line);
  void Event_ItemEquipmentEquiped(CGameCreature* creature, int32_t part, int32_t extra);
  void Event_ItemEquipmentUnequiped(CGameCreature* creature, int32_t part, int64_t dbId, int32_t extra);
  void Event_ItemEquipmentChanged(CGameCreature* creature, int32_t part, int32_t extra);
  void Event_SoulFlashEquiped(CGameCreature* creature, int32_t extra);
  void Event_SoulFlashUnequiped(CGameCreature* creature, int64_t dbId, int32_t extra);
  void Event_SoulFlashChanged(CGameCreature* creature, int32_t extra);
  void Event_CreatureBeTamedShow(uint32_t creatureId, uint32_t unused);
  void Event_DoorOpened(CGameCreature* creature);
  void Event_DoorClosed(CGameCreature* creature);
  void Event_StickFlag(CGameCreature* creature);
  void OnEvent_SkillBuffAdded(uint32_t creatureId, CBuffClass* buffClass, int32_t isNew);
  void OnEvent_SkillBuffRemoved(CGameCreature* creature, uint32_t buffId);
  void Event_AddCreEff(uint32_t creatureId, const char* effect, const char* link);
  void Event_AddSceneEff(uint32_t unused, const char* effect, float x, float y);
  void RecvEvent_GmShowHide(bool show);
  void Event_CreatureScaleChanged(CGameCreature* creature);
  void Event_CreatureFreezeStateChanged(CGameCreature* creature);
  void Event_CreatureForceColorChanged(CGameCreature* creature);
  void Event_OnShortcut(int32_t a, int32_t b, void* c, void* d);
  void Event_UserHonorPointsChanged(CGameCreature* creature, int32_t delta);

  CPresent* m_pPresent;
  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;
};

CPresentEvent* GetPresentEvent();
