// The one AI manager of a process: makes AI objects from type names, keeps
// every live one in an intrusive list and drives them from timer 1401, one
// state-machine update per ready object per pass. An initialised manager
// also owns the AI script (the start-up script and the "CAIObject" script
// class live in it), preloads the files its ini lists and turns engine
// events into AI messages. The NPC system owns it; the client makes it and
// arms the timer but never initialises it, so its NPCs carry no AI object.
// Failures of Init are logged and answer false; what was made stays.
#pragma once

#include <cstdint>

#include "shared/gs_npc/ai_object.h"
#include "shared/misc/game_object.h"

class EvLuaBase;
class CGameCreature;
namespace ev_base {
class EvIni;
}

enum { AI_TIMER_ID = 1401 };

class CAIMgr : public CGameObject {
  EV_OBJECT_DECLARE(CAIMgr)

 public:
  CAIMgr();
  ~CAIMgr() override;

  // The AI pass.
  void OnTimer(int32_t id) override;
  virtual bool Init(ev_base::EvIni* ini);
  virtual void Exit();
  virtual int32_t Query(int32_t a, int32_t b) { return (void)a, (void)b, -1; }

  // A new object of the kind the name gives (CAINull, with a warning, for a
  // name it does not know), listed, not yet attached.
  CAIObject* CreateAI(const char* type);
  // Unlinks, releases and deletes the object; nothing for null. An object
  // with a step running is detached now and deleted by ReapDestroyedAIs.
  static void DestroyAI(CAIObject* ai);
  // Deletes the objects destroyed during a step once no step of theirs runs
  // (after each pass, at Exit and with the manager).
  static void ReapDestroyedAIs();
  // A creature going away: AI objects still listed with it as their owner
  // (one replaced in its slot, say) keep no pointer to it.
  void ForgetOwner(CGameCreature* owner);
  void CreateUserAI(CGameCreature* creature);
  void OnCreatureLeaveWorld(CGameCreature* creature);

  // ---- the engine events turned into messages ----
  void OnCreDie(CGameCreature* dead, CGameCreature* killer, int8_t kind);
  void OnCreBeAttack(CGameCreature* victim, CGameCreature* attacker);
  void OnCreRecvDamage(CGameCreature* damaged, CGameCreature* source, int32_t amount);
  void OnCreRecvHp(CGameCreature* healed, CGameCreature* healer, int32_t amount, float factor);
  void OnUserPetAttack(CGameCreature* owner, CGameCreature* target, bool flag);
  void OnUserPetReturn(CGameCreature* owner);
  void OnCreInteractive(CGameCreature* user, CGameCreature* npc);
  void OnAcceptTask(CGameCreature* user, int32_t taskId);
  void OnFinishTask(CGameCreature* user, int32_t taskId);
  void OnCancelTask(CGameCreature* user, int32_t taskId);
  void OnCrePrePicked(CGameCreature* user, CGameCreature* npc);
  void OnCrePreOpened(CGameCreature* user, CGameCreature* npc);
  void OnCreOpened(CGameCreature* user, CGameCreature* door);
  void OnNpcDisappear(CGameCreature* creature);
  void OnNpcPreBeTamed(CGameCreature* user, CGameCreature* npc);
  void OnDropItemInfo(CGameCreature* a, CGameCreature* b) { (void)a, (void)b; }
  void OnAddViewPair(CGameCreature* a, CGameCreature* b);

  // The script's "OnBlast" (object id, NPC id, clock seconds).
  void CallOnBlast(CGameCreature* owner);
  EvLuaBase* GetScript() const { return m_pScript; }
  int32_t GetCount() const;
  SAILink* Head() { return &m_list; }

  EvLuaBase* m_pScript;
  SAILink m_list;
  int32_t m_tickInterval;
  int32_t m_freezeTime;
  int32_t m_moveRate;
  bool m_bSubscribed;  // the engine events are subscribed once, by the first Init
};

// The manager the NPC system holds; null without an NPC system or manager.
CAIMgr* GetAIMgr();

// Sends the message to the creature's AI object; false without one.
bool SendAIMsg(CGameCreature* to, int32_t id, int32_t argc, intptr_t a0 = 0, intptr_t a1 = 0, intptr_t a2 = 0);

// The start-up script of the AI and the script class of the AI objects.
bool LoadAIInitScript(EvLuaBase* script);
void RegisterAIScriptAPI(EvLuaBase* script);
struct lua_State;
// Pushes the AI object as a script object of the "CAIObject" class (a null
// object for null).
void PushAIObject(lua_State* L, CAIObject* ai);
