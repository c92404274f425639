#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_npc/ai_thread.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/data/ev_ini.h"
#include "script/ev_lua.h"
#include "script/ev_lua_bind.h"
#include "script/ev_script.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/ai_kinds.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_task/task_events.h"
#include "shared/gs_task/task_info.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/game_system.h"
#include "shared/misc/gs_common.h"

extern EvEvent g_evUserPetAttack;
extern EvEvent g_evUserPetReturn;
extern EvEvent g_evAddViewPair;

EV_OBJECT_IMPLEMENT(CAIMgr, CGameObject, 0, nullptr)

namespace {
CGameNpc* AsNpc(CGameCreature* c) {
  return c && c->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(c) : nullptr;
}

CGameUser* AsUser(CGameCreature* c) { return c && c->IsUser() ? static_cast<CGameUser*>(c) : nullptr; }

intptr_t W(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Objects destroyed while a step of theirs ran, waiting for the step to end.
std::vector<CAIObject*>& DyingAIs() {
  static std::vector<CAIObject*> dying;
  return dying;
}
}  // namespace

bool SendAIMsg(CGameCreature* to, int32_t id, int32_t argc, intptr_t a0, intptr_t a1, intptr_t a2) {
  if (!to || !to->m_pAi) return false;
  SAIMsg msg;
  msg.id = id;
  msg.argc = argc;
  msg.argv[0] = a0;
  msg.argv[1] = a1;
  msg.argv[2] = a2;
  CAIObject* ai = to->m_pAi;
  CAIStep step(ai);
  return ai->OnMessage(msg);
}

CAIMgr* GetAIMgr() {
  CGsNpc* npcs = FindGameSystemAs<CGsNpc>("npc");
  return npcs ? npcs->m_pAIMgr : nullptr;
}

CAIMgr::CAIMgr()
    : m_pScript(nullptr), m_tickInterval(500), m_freezeTime(10), m_moveRate(20), m_bSubscribed(false) {}

CAIMgr::~CAIMgr() {
  ReapDestroyedAIs();
  if (m_pScript) {
    if (EvScriptMgr* scripts = ScriptMgr()) scripts->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  while (m_list.next != &m_list) m_list.next->Unlink();
}

int32_t CAIMgr::GetCount() const {
  int32_t n = 0;
  for (const SAILink* l = m_list.next; l != &m_list; l = l->next) ++n;
  return n;
}

CAIObject* CAIMgr::CreateAI(const char* type) {
  const std::string name = type ? type : "";
  CAIObject* ai = nullptr;
  if (name == "noncombatant_pet") ai = new CAINonCombatantPet();
  else if (name == "combatant_pet") ai = new CAICombatantPet();
  else if (name == "common") ai = new CAICommonNpc();
  else if (name == "monster") ai = new CAIMonster();
  else if (name == "underling") ai = new CAIUnderling();
  else if (name == "door") ai = new CAIDoor();
  else if (name == "plant") ai = new CAIPlant();
  else if (name == "defendtower") ai = new CAIDefendTower();
  else if (name == "null" || name.empty()) ai = new CAINull();
  else if (name == "user") ai = new CAIUser();
  else if (name == "majorxl") ai = new CAIMajorXL();
  else if (name == "guild_pet") ai = new CAIGuildPet();
  else if (name == "guard") ai = new CAIGuard();
  else {
    if (ev_base::EvLog* log = RootLog()) log->Warn("Unknown AI Type: %s\n", name.c_str());
    ai = new CAINull();
  }
  ai->SetAIType(name.c_str());
  ai->SetManager(this);
  ai->m_mgrLink.owner = ai;
  ai->m_mgrLink.InsertBefore(&m_list);
  return ai;
}

void CAIMgr::DestroyAI(CAIObject* ai) {
  if (!ai || ai->m_destroyed) return;
  if (ai->m_mgrLink.IsLinked()) ai->m_mgrLink.Unlink();
  ai->Release();
  if (ai->m_running > 0) {
    // A step of this object is still on the stack (a script it raised took
    // its owner away): the step stops at its next look, the object goes
    // after it.
    ai->m_destroyed = true;
    ai->m_pOwner = nullptr;
    DyingAIs().push_back(ai);
    return;
  }
  delete ai;
}

void CAIMgr::ReapDestroyedAIs() {
  std::vector<CAIObject*>& dying = DyingAIs();
  for (size_t i = 0; i < dying.size();) {
    if (dying[i]->m_running > 0) {
      ++i;
      continue;
    }
    CAIObject* ai = dying[i];
    dying.erase(dying.begin() + static_cast<std::ptrdiff_t>(i));
    delete ai;
  }
}

void CAIMgr::CreateUserAI(CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return;
  // A second entry must not leave the first object listed with its owner.
  if (CAIObject* old = creature->m_pAi) {
    creature->m_pAi = nullptr;
    DestroyAI(old);
  }
  CAIObject* ai = CreateAI("user");
  if (!ai) {
    if (ev_base::EvLog* log = RootLog()) log->Error("create user ai error\n");
    return;
  }
  creature->m_pAi = ai;
  ai->Attach(creature);
}

void CAIMgr::OnCreatureLeaveWorld(CGameCreature* creature) {
  if (!creature || !creature->IsUser()) return;
  creature->ReleaseServants();
  CAIObject* ai = creature->m_pAi;
  creature->m_pAi = nullptr;
  DestroyAI(ai);
}

void CAIMgr::OnTimer(int32_t id) {
  CGameObject::OnTimer(id);
  // Event threads of NPCs that went away are deleted here, outside the
  // script host's walk of its threads.
  CAIThread::ReapReleased();
  // A cursor link without owner rides behind the object being updated, so
  // the pass goes on correctly when the update destroys that object or the
  // next one.
  SAILink cursor;
  SAILink* link = m_list.next;
  while (link != &m_list && link->owner) {
    CAIObject* ai = link->owner;
    cursor.InsertBefore(link->next);
    if (ai->ShouldUpdate()) ai->Update();
    link = cursor.next;
    cursor.Unlink();
  }
  ReapDestroyedAIs();
}

bool CAIMgr::Init(ev_base::EvIni* ini) {
  // A second Init keeps the script and the subscriptions the first made:
  // the NPCs' script threads live in that script, and each event must
  // reach the manager once.
  if (!m_pScript) {
    if (EvScriptMgr* scripts = ScriptMgr()) m_pScript = scripts->CreateScript();
    if (m_pScript) LoadAIInitScript(m_pScript);
  }
  if (ev_base::EvEventBroadcast* b = ev_base::EvEventBroadcast::GetGlobal()) {
    if (b->IsInitialized() && !m_bSubscribed) {
      m_bSubscribed = true;
      b->Subscribe(&g_evCreDie, this, EV_HANDLER(&CAIMgr::OnCreDie));
      b->Subscribe(&g_evCreBeAttack, this, EV_HANDLER(&CAIMgr::OnCreBeAttack));
      b->Subscribe(&g_evCreRecvDamage, this, EV_HANDLER(&CAIMgr::OnCreRecvDamage));
      b->Subscribe(&g_evCreRecvHp, this, EV_HANDLER(&CAIMgr::OnCreRecvHp));
      b->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CAIMgr::OnCreatureLeaveWorld));
      b->Subscribe(&g_evCrePostEnterWorld, this, EV_HANDLER(&CAIMgr::CreateUserAI));
      b->Subscribe(&g_evUserPetAttack, this, EV_HANDLER(&CAIMgr::OnUserPetAttack));
      b->Subscribe(&g_evUserPetReturn, this, EV_HANDLER(&CAIMgr::OnUserPetReturn));
      b->Subscribe(&g_evCreInteractive, this, EV_HANDLER(&CAIMgr::OnCreInteractive));
      b->Subscribe(&g_evAcceptTask, this, EV_HANDLER(&CAIMgr::OnAcceptTask));
      b->Subscribe(&g_evFinishTask, this, EV_HANDLER(&CAIMgr::OnFinishTask));
      b->Subscribe(&g_evCancelTask, this, EV_HANDLER(&CAIMgr::OnCancelTask));
      b->Subscribe(&g_evCrePrePicked, this, EV_HANDLER(&CAIMgr::OnCrePrePicked));
      b->Subscribe(&g_evCrePreOpened, this, EV_HANDLER(&CAIMgr::OnCrePreOpened));
      b->Subscribe(&g_evCreOpened, this, EV_HANDLER(&CAIMgr::OnCreOpened));
      b->Subscribe(&g_evNpcDisapper, this, EV_HANDLER(&CAIMgr::OnNpcDisappear));
      b->Subscribe(&g_evSevNpcPreBeTamed, this, EV_HANDLER(&CAIMgr::OnNpcPreBeTamed));
      b->Subscribe(&g_evDropItemInfo, this, EV_HANDLER(&CAIMgr::OnDropItemInfo));
      b->Subscribe(&g_evAddViewPair, this, EV_HANDLER(&CAIMgr::OnAddViewPair));
    }
  }
  EvIniSection* preload = ini ? ini->FindSection("preload file") : nullptr;
  if (!preload) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CAIMgr::Init] no \"preload file\" section\n");
    return false;
  }
  for (int i = 0; i < preload->ItemCount(); ++i) {
    EvIniItem* item = preload->GetItemAt(i);
    if (item && !GlobalPreLoadFile(item->GetText())) return false;
  }
  EvIniSection* ai = ini->FindSection("ai");
  if (!ai) {
    if (ev_base::EvLog* log = RootLog()) log->Error("[CAIMgr::Init] no \"ai\" section\n");
    return false;
  }
  auto read = [&](const char* key, int32_t fallback) {
    EvIniItem* item = ai->Find(key);
    if (!item) {
      if (ev_base::EvLog* log = RootLog()) log->Warn("ini key [ai] %s missing\n", key);
      return fallback;
    }
    return static_cast<int32_t>(atoi(item->GetText()));
  };
  m_freezeTime = read("freezetime", 10);
  m_tickInterval = read("tickinterval", 500);
  m_moveRate = read("moverate", 10);
  SetTimer(AI_TIMER_ID, m_tickInterval);
  return true;
}

void CAIMgr::ForgetOwner(CGameCreature* owner) {
  if (!owner) return;
  // The whole list: a pass's cursor (a link without owner) may stand in it
  // when a creature goes away during the pass.
  for (SAILink* l = m_list.next; l != &m_list; l = l->next)
    if (l->owner && l->owner->m_pOwner == owner) l->owner->m_pOwner = nullptr;
}

void CAIMgr::Exit() {
  KillTimer(AI_TIMER_ID);
  int32_t count = 0;
  for (SAILink* l = m_list.next; l != &m_list && l->owner;) {
    SAILink* next = l->next;
    CAIObject* ai = l->owner;
    l->Unlink();
    ai->Release();
    // The creature's slot must not keep a pointer to a deleted object.
    if (ai->m_pOwner && ai->m_pOwner->m_pAi == ai) ai->m_pOwner->m_pAi = nullptr;
    delete ai;
    ++count;
    l = next;
  }
  if (m_pScript) {
    if (EvScriptMgr* scripts = ScriptMgr()) scripts->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
  ReapDestroyedAIs();
  ClearPreloadedFiles();
  if (ev_base::EvLog* log = RootLog()) log->Info("AI Manger Exit, [%d] Destroyed \n", count);
}

void CAIMgr::CallOnBlast(CGameCreature* owner) {
  if (!m_pScript || !owner) return;
  CallScriptFunc(m_pScript, "OnBlast", "iii", static_cast<int>(owner->GetObjectId()),
                 static_cast<int>(owner->GetNpcResId()), static_cast<int>(EvNowTime));
}

// ---- routing ----

void CAIMgr::OnCreDie(CGameCreature* dead, CGameCreature* killer, int8_t kind) {
  (void)kind;
  if (!dead) return;
  // The pet system's pet-death hook; the user's own pet hook does nothing here.
  if (dead->IsUser() && dead->GetPet())
    if (CGameSystemPet* pets = GetGameSystemPet()) pets->OnUserPetDead(dead, 0);
  if (killer && !killer->IsUser()) SendAIMsg(killer, AIMSG_KILL, 2, W(dead), W(killer));
  if (!dead->m_servants.empty()) {
    if (dead->IsUser()) {
      dead->ReleaseServants();
      return;
    }
    const std::vector<int32_t> servants = dead->m_servants;
    for (int32_t id : servants) {
      CGameCreature* s = dead->GetScene() ? dead->GetScene()->FindCreature(static_cast<uint32_t>(id)) : nullptr;
      if (!s) continue;
      s->SetMaster(nullptr, true);
      if (CGameNpc* npc = AsNpc(s)) npc->SetAI("monster", nullptr);
      if (killer) SendAIMsg(s, AIMSG_BEATTACKED, 2, W(killer), W(s));
    }
    return;
  }
  if (CGameCreature* master = dead->m_pMaster) {
    if (master->IsUser()) master->RemoveServant(dead);
    else SendAIMsg(master, AIMSG_UNDERLING_BEKILLED, 2, W(dead), W(killer));
    dead->SetMaster(nullptr, true);
    dead->SetOwner(nullptr, true);
  }
}

void CAIMgr::OnCreBeAttack(CGameCreature* victim, CGameCreature* attacker) {
  if (!victim || !attacker) return;
  if (CGameUser* user = AsUser(victim)) {
    if (CGameCreature* pet = user->GetPet()) SendAIMsg(pet, AIMSG_MASTER_BEATTACKED, 2, W(attacker), W(victim));
    if (CGameScene* scene = user->GetScene()) {
      for (const SEscortEntry& e : user->m_escorts) {
        CGameCreature* npc = scene->FindCreature(static_cast<uint32_t>(e.npcId));
        if (npc && npc->IsNpc()) SendAIMsg(npc, AIMSG_ESCORTEE_BEATTACKED, 2, W(attacker), W(victim));
      }
    }
  } else {
    SendAIMsg(victim, AIMSG_BEATTACKED, 2, W(attacker), W(victim));
  }
  if (victim->m_servants.empty()) {
    if (victim->m_pMaster) SendAIMsg(victim->m_pMaster, AIMSG_UNDERLING_BEATTACKED, 2, W(attacker), W(victim));
    return;
  }
  if (victim->IsDead() || !victim->GetScene()) return;
  const std::vector<int32_t> servants = victim->m_servants;
  for (int32_t id : servants)
    if (CGameCreature* s = victim->GetScene()->FindCreature(static_cast<uint32_t>(id)))
      SendAIMsg(s, AIMSG_BOSS_BEATTACKED, 2, W(attacker), W(victim));
}

void CAIMgr::OnCreRecvDamage(CGameCreature* damaged, CGameCreature* source, int32_t amount) {
  if (!damaged || !source || amount < 0 || damaged->IsUser() || damaged->IsUserPet()) return;
  SendAIMsg(damaged, AIMSG_BEDAMAGED, 3, W(source), W(damaged), amount);
}

void CAIMgr::OnCreRecvHp(CGameCreature* healed, CGameCreature* healer, int32_t amount, float factor) {
  if (!healed || !healer || amount < 0) return;
  if (healer->GetCreType() == 2 && healer->m_pAi && healer->m_pAi->GetAIType() == "noncombatant_pet") return;
  const int32_t value = static_cast<int32_t>(static_cast<double>(amount) * factor);
  CGameScene* scene = healed->GetScene();
  if (!scene) return;
  const std::vector<SEnemyEntry> enemies = healed->m_enemies;
  for (const SEnemyEntry& e : enemies) {
    if (e.isPlayer != 0) continue;
    CGameCreature* c = scene->FindCreature(static_cast<uint32_t>(e.id));
    if (c && c->IsNpc()) SendAIMsg(c, AIMSG_CRE_BEHEALED, 3, W(healer), W(healed), value);
  }
}

void CAIMgr::OnUserPetAttack(CGameCreature* owner, CGameCreature* target, bool flag) {
  CGameUser* user = AsUser(owner);
  CGameCreature* pet = user ? user->GetPet() : nullptr;
  if (pet) SendAIMsg(pet, AIMSG_PET_ATTACK, 3, W(owner), W(target), flag ? 1 : 0);
}

void CAIMgr::OnUserPetReturn(CGameCreature* owner) {
  CGameUser* user = AsUser(owner);
  CGameCreature* pet = user ? user->GetPet() : nullptr;
  if (pet) SendAIMsg(pet, AIMSG_PET_RETURN, 1, W(owner));
}

void CAIMgr::OnCreInteractive(CGameCreature* user, CGameCreature* npc) {
  if (user && user->IsUser() && npc && !npc->IsUser()) SendAIMsg(npc, AIMSG_INTERACTIVE, 2, W(user), W(npc));
}

namespace {
CGameNpc* TalkingNpc(CGameUser* user) {
  CGameScene* scene = user ? user->GetScene() : nullptr;
  CGameCreature* c = scene ? scene->FindCreature(static_cast<uint32_t>(user->m_interactTarget)) : nullptr;
  return c && c->IsNpc() ? AsNpc(c) : nullptr;
}
}  // namespace

void CAIMgr::OnAcceptTask(CGameCreature* who, int32_t taskId) {
  CGameUser* user = AsUser(who);
  STaskInfo* task = GetTaskInfo(taskId);
  CGameNpc* npc = task ? TalkingNpc(user) : nullptr;
  if (!npc) return;
  const int32_t userId = static_cast<int32_t>(user->GetObjectId());
  if (task->relatedType != 2) {
    npc->OnAiEvent(AIEV_TASK_ACCEPT, userId, taskId, 0);
    return;
  }
  SEscortEntry entry;
  entry.taskId = taskId;
  entry.npcId = static_cast<int32_t>(npc->GetObjectId());
  user->AddEscortTask(entry);
  npc->AddEscortUser(userId);
  if (!npc->m_escortTask) {
    npc->m_escortTask = task;
    npc->OnAiEvent(AIEV_TASK_ACCEPT, userId, taskId, 0);
  }
}

void CAIMgr::OnFinishTask(CGameCreature* who, int32_t taskId) {
  CGameUser* user = AsUser(who);
  CGameNpc* npc = GetTaskInfo(taskId) ? TalkingNpc(user) : nullptr;
  if (npc) npc->OnAiEvent(AIEV_TASK_FINISH, static_cast<int32_t>(user->GetObjectId()), taskId, 0);
}

void CAIMgr::OnCancelTask(CGameCreature* who, int32_t taskId) {
  CGameUser* user = AsUser(who);
  STaskInfo* task = GetTaskInfo(taskId);
  if (!user || !task || task->relatedType < 1 || task->relatedType > 3) return;
  SEscortEntry* entry = user->FindEscortTask(taskId);
  if (!entry) return;
  CGameScene* scene = user->GetScene();
  CGameCreature* c = scene ? scene->FindCreature(static_cast<uint32_t>(entry->npcId)) : nullptr;
  if (c && c->IsNpc())
    if (CGameNpc* npc = AsNpc(c)) npc->RemoveEscortUser(static_cast<int32_t>(user->GetObjectId()));
  user->RemoveEscortTask(taskId);
}

void CAIMgr::OnCrePrePicked(CGameCreature* user, CGameCreature* npc) {
  if (user && npc && npc->GetNpcRes() && npc->GetNpcRes()->TypeFlag)
    SendAIMsg(npc, AIMSG_PRE_BEPICKED, 2, W(user), W(npc));
}

void CAIMgr::OnCrePreOpened(CGameCreature* user, CGameCreature* npc) {
  if (user && npc && npc->GetNpcRes() && npc->GetNpcRes()->TypeFlag)
    SendAIMsg(npc, AIMSG_PRE_BEOPENED, 2, W(user), W(npc));
}

void CAIMgr::OnCreOpened(CGameCreature* user, CGameCreature* door) {
  if (user && door && door->GetNpcRes() && AsDoor(door))
    SendAIMsg(door, AIMSG_BEOPENED, 2, W(user), W(door));
}

void CAIMgr::OnNpcDisappear(CGameCreature* c) {
  if (!c) return;
  const int32_t type = c->GetCreType();
  if (type != 2 && type != 4 && type != 5) return;
  if (c->m_pMaster) c->m_pMaster->RemoveServant(c);
  for (int32_t id : c->m_servants) {
    CGameCreature* s = FindWorldCreature(static_cast<uint32_t>(id));
    if (!s) continue;
    s->m_pMaster = nullptr;
    s->m_masterId = 0;
  }
}

void CAIMgr::OnNpcPreBeTamed(CGameCreature* user, CGameCreature* npc) {
  if (npc && npc->IsNpc() && user && user->IsUser()) SendAIMsg(npc, AIMSG_PRE_BETAMED, 1, W(user));
}

void CAIMgr::OnAddViewPair(CGameCreature* a, CGameCreature* b) {
  if (!a || !b) return;
  auto activate = [](CGameCreature* npc) {
    const SNpc* row = npc->GetNpcRes();
    if (!row || !row->IsActive) return;
    if (!npc->m_pAi->m_searchActive)
      if (ev_base::EvLog* log = RootLog()) log->Info("Npc %s 的搜寻功能被激活\n", row->Name.c_str());
    npc->m_pAi->m_searchActive = true;
    npc->m_pAi->m_searchTime = EvNowTime;
  };
  if ((a->IsUser() || a->IsUserPet()) && b->IsNpc() && b->m_pAi) activate(b);
  if (b->IsUser() && a->IsNpc() && a->m_pAi) activate(a);
  if (a->IsNpc() && b->IsNpc() && a->m_pAi && b->m_pAi &&
      b->GetRelation(static_cast<int32_t>(a->GetObjectId())) == 1) {
    a->m_pAi->m_searchActive = b->m_pAi->m_searchActive = true;
    a->m_pAi->m_searchTime = b->m_pAi->m_searchTime = EvNowTime;
  }
}
