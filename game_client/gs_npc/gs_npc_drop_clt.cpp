#include "gs_npc/gs_npc_drop_clt.h"

#include <cstdio>
#include <string>

#include <evplat/win32/user.h>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_cursor.h"
#include "local_user.h"
#include "gs_skill/gs_skill_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_tables.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_sync/sync_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "gs_npc/ui_loot_body.h"

EvEvent g_evCevNpcDropItem("CEV_NPC_DROP_ITEM", "p", ED_LOCAL);
EvEvent g_evCevNpcDropItemChange("CEV_NPC_DROP_ITEM_CHANGE", "p", ED_LOCAL);
EvEvent g_evPetOperate("PetOperate", "dddd", ED_LOCAL);

namespace {

const EvClassHandlerEntry kDropHandlers[] = {
    {&g_evS2CViewDropItem, EV_HANDLER(&CGsNpcDropClt::Event_ViewDropItem)},
    {&g_evS2CLootBodyOne, EV_HANDLER(&CGsNpcDropClt::Event_LootBodyOne)},
    {&g_evS2CGetNimbus, EV_HANDLER(&CGsNpcDropClt::Event_GetNimbus)},
    {&g_evS2CRoll, EV_HANDLER(&CGsNpcDropClt::Event_Roll)},
    {nullptr, EvEventHandler()},
};

// Interaction bits a creature shows the player.
enum { INTERACT_LOOT = 0x2, INTERACT_BOX = 0x4, INTERACT_PICK = 0x8 };
// The skills behind the clicks: the plain gathering skill, opening a box and
// the three gathering trades.
enum { SKILL_GATHER = 2, SKILL_OPEN_BOX = 3, SKILL_TRADE_FIRST = 11 };
enum { CRE_TYPE_PICK_NPC = 5, DEATH_GATHERED = 3, ACTION_KIND_DEATH = 5 };
enum { MOUSE_RIGHT_CLICK = 4, PICK_CREATURE = 1 };

bool SystemShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
CGsNpcDropClt::ShiftFunction s_pfnShift = &SystemShiftDown;

CGsNpcDropClt* s_pCached = nullptr;

int32_t CursorKind() {
  CGameCursor* cursor = GetGameCursor();
  return cursor ? cursor->GetCurrentKind() : game_cursor_none;
}
void SetCursorKind(int32_t kind) {
  if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(static_cast<uint32_t>(kind), nullptr, 0);
}

// A dead NPC of the world with a bag; null otherwise.
CGameNpc* DeadNpcWithBag(uint32_t id) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(id) : nullptr;
  if (!object || !object->IsKindOf(&CGameNpc::ms_classType)) return nullptr;
  CGameNpc* npc = static_cast<CGameNpc*>(object);
  return npc->IsDead() && npc->GetLoot() ? npc : nullptr;
}

void LogLine(const char* format, int32_t value) {
  if (ev_base::EvLog* log = GetBaseLog()) log->Error(format, value);
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGsNpcDropClt, CGameSystemImp, 0, kDropHandlers)

CGsNpcDropClt::CGsNpcDropClt()
    : m_Sender(this), m_pLootBody(nullptr), m_pRollItem(nullptr), m_bSubscribed(false) {
  m_pRemoteSender = &m_Sender;
}

CGsNpcDropClt::~CGsNpcDropClt() {
  if (s_pCached == this) s_pCached = nullptr;
  FreeAllSubscriptions(this);
  delete m_pLootBody;
  m_pLootBody = nullptr;
  delete m_pRollItem;
  m_pRollItem = nullptr;
  m_pRemoteSender = nullptr;
}

CGsNpcDropClt::ShiftFunction CGsNpcDropClt::SetShiftFunction(ShiftFunction shift) {
  ShiftFunction old = s_pfnShift;
  s_pfnShift = shift ? shift : &SystemShiftDown;
  return old;
}

bool CGsNpcDropClt::Init(ev_base::EvIni*) {
  if (!m_pLootBody) m_pLootBody = new CUiLootBody();
  if (!m_pLootBody->Init()) return false;
  if (!m_pRollItem) m_pRollItem = new CUiRollItem();
  if (!m_pRollItem->Init()) return false;
  SetTimer(TIMER_LOOT, TIMER_LOOT_MS);
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evMouse, this, EV_HANDLER(&CGsNpcDropClt::OnMouse));
      events->Subscribe(&g_evMouseMoveOnCre, this, EV_HANDLER(&CGsNpcDropClt::OnMouseOnCre));
      events->Subscribe(&g_evMouseMoveLeaveCre, this, EV_HANDLER(&CGsNpcDropClt::OnMouseLeaveCre));
      events->Subscribe(&g_evSevCreDie, this, EV_HANDLER(&CGsNpcDropClt::OnCreDie));
      events->Subscribe(&g_evCreDie, this, EV_HANDLER(&CGsNpcDropClt::OnCreDieLocal));
      m_bSubscribed = true;
    }
  }
  return true;
}

void CGsNpcDropClt::Exit() { KillTimer(TIMER_LOOT); }

void CGsNpcDropClt::OnTimer(int32_t id) {
  CGameSystemImp::OnTimer(id);
  if (id != TIMER_LOOT) return;
  if (m_pLootBody && m_pLootBody->IsVisible()) {
    CGameWorld* world = GetGameWorld();
    CGameObject* object = world ? world->FindObject(m_pLootBody->GetBody()) : nullptr;
    const bool npc = object && object->IsKindOf(&CGameNpc::ms_classType);
    const SLootBody* bag = npc ? static_cast<CGameNpc*>(object)->GetLoot() : nullptr;
    if (!npc || (bag && bag->m_itemCount <= 0)) {
      m_pLootBody->Hide();
      return;
    }
    if (m_pLootBody->IsVisible() && m_pLootBody->GetLootAll()) m_pLootBody->LootAllStep();
  }
  if (m_pRollItem) m_pRollItem->Tick();
}

// ---- the mouse ---------------------------------------------------------------------

void CGsNpcDropClt::UseSkillOn(int32_t skillId, int32_t targetKind, CGameCreature* target) {
  CGsSkillClt* skills = GetGsSkillClt();
  CSkillOperator_Clt* op = skills ? skills->GetOperator() : nullptr;
  if (!op) return;
  SReleaseTarget where;
  where.kind = targetKind;
  where.creature = target;
  op->UseSkill(skillId, 0, where, 1);
}

void CGsNpcDropClt::OnMouse(int32_t kind, int32_t pickKind, void* picked) {
  const int32_t cursor = CursorKind();
  if (cursor == game_cursor_aoe || cursor == game_cursor_aoe_item || cursor == game_cursor_cannotaoe) return;
  if (kind != MOUSE_RIGHT_CLICK || pickKind != PICK_CREATURE) return;
  CGameUser* user = GetUser();
  CGameCreature* target = static_cast<CGameCreature*>(picked);
  if (!user || target == user) return;
  // The presentation always names one; a missing one is logged, not asserted.
  if (!target) return LogLine("CGsNpcDropClt::OnMouse: no creature [%d]\n", pickKind);
  const int32_t flags = target->GetInteractFlags(user->GetObjectId());
  CSkillContainer* skills = user->GetSkills();
  if (flags & INTERACT_LOOT) {
    if (m_pLootBody) m_pLootBody->SetLootAll(s_pfnShift());
    if (user->GetDistance2D(target->m_position.x, target->m_position.y) > kLootRange) {
      if (CObjectAi* ai = user->GetObjectAi()) {
        if (SAiCommand* command = ai->AddCommand(AI_MoveTo_XX)) {
          SACMoveTo_XX* walk = static_cast<SACMoveTo_XX*>(command);
          walk->act = 0;
          walk->fixedPoint = 0;
          walk->targetId = target->GetObjectId();
        }
      }
      return;
    }
    if (skills && skills->GetSkillInUse() == SKILL_GATHER) return;
    CItemContainer* bag = user->GetBag();
    if (bag && bag->GetUsingItem()) return;
    ProcessRemoteEvent1(0, &g_evC2SViewDropItem, EvArg('d', static_cast<uint32_t>(target->GetObjectId())));
    return;
  }
  if (flags & INTERACT_PICK) {
    SNpc* row = target->GetNpcRes();
    const int32_t resource = row ? row->ResourceType : 0;
    if (resource == 0) return UseSkillOn(SKILL_GATHER, 4, target);
    if (resource < 1 || resource > 3) return;
    const int32_t skillId = SKILL_TRADE_FIRST + resource - 1;
    if (skills && skills->FindSkill(skillId)) return UseSkillOn(skillId, 5 + resource, target);
    CGsSkill* gsSkill = GetGsSkill();
    CSkillClass* skillClass = gsSkill ? gsSkill->GetSkillClass(skillId) : nullptr;
    if (!skillClass) return;
    // The shared buffer's size; the text is a localisation format with one %s.
    char text[2048];
    std::string message = LanFind("MSG_LIFESKILL_ERR");
    const size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, skillClass->Name);
    snprintf(text, sizeof text, "%s", message.c_str());
    ChatSystemMessage(text, 0x11, CHANNEL_SYSTEM, nullptr, nullptr);
    return;
  }
  if (flags & INTERACT_BOX) {
    if (skills && skills->FindSkill(SKILL_OPEN_BOX)) UseSkillOn(SKILL_OPEN_BOX, 5, target);
  }
}

void CGsNpcDropClt::OnMouseOnCre(void* creature) {
  CGameUser* user = GetUser();
  CGameCreature* target = static_cast<CGameCreature*>(creature);
  if (!target || target == user) return;
  const int32_t cursor = CursorKind();
  if (cursor != game_cursor_normal && cursor != game_cursor_cannotmove) return;
  const int32_t flags = target->GetInteractFlags(user ? user->GetObjectId() : 0);
  if (flags & INTERACT_LOOT) return SetCursorKind(game_cursor_loot);
  if (flags & INTERACT_PICK) {
    SNpc* row = target->GetNpcRes();
    switch (row ? row->Type : 0) {
      case 2: return SetCursorKind(game_cursor_box);
      case 3: return SetCursorKind(game_cursor_plant);
      case 4: return SetCursorKind(game_cursor_mine);
      default: return;
    }
  }
  if (flags & INTERACT_BOX) SetCursorKind(game_cursor_box);
}

void CGsNpcDropClt::OnMouseLeaveCre(void*) {
  const int32_t cursor = CursorKind();
  if (cursor == game_cursor_loot || cursor == game_cursor_plant || cursor == game_cursor_box ||
      cursor == game_cursor_mine)
    SetCursorKind(game_cursor_normal);
}

// ---- deaths ------------------------------------------------------------------------

void CGsNpcDropClt::OnCreDie(int32_t id, int32_t killerId, int32_t kind, int32_t, int32_t, int32_t, int32_t,
                             int32_t) {
  CGameUser* user = GetUser();
  if (kind != DEATH_GATHERED || !user || killerId != user->GetObjectId()) return;
  CGameScene* scene = user->GetScene();
  CGameObject* object = scene ? scene->FindObject(static_cast<uint32_t>(id)) : nullptr;
  if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return;
  if (static_cast<CGameCreature*>(object)->GetCreType() != CRE_TYPE_PICK_NPC) return;
  ProcessRemoteEvent1(0, &g_evC2SViewDropItem, EvArg('d', static_cast<uint32_t>(id)));
}

void CGsNpcDropClt::OnCreDieLocal(void* dead, void* killer, int32_t flag) {
  CGameCreature* victim = static_cast<CGameCreature*>(dead);
  CGameCreature* by = static_cast<CGameCreature*>(killer);
  if (!victim) return;
  CObjectAction* action = by ? by->GetObjectAction() : nullptr;
  if (flag == 0 && by && !(action && action->GetActionType() == ACTION_KIND_DEATH)) return;
  CPresent* present = GetPresent();
  CPresentCreature* shown = present ? present->FindPresentCreature(static_cast<uint32_t>(victim->GetObjectId())) : nullptr;
  if (shown) shown->m_bSoulAbsorbReady = 1;
}

// ---- the server's answers ------------------------------------------------------------

int CGsNpcDropClt::ReadDropRecords(SLootBody* bag, ev_base::EvMemPacket& packet) {
  if (!bag) return 0;
  int8_t count = 0;
  packet.SerializeValue(count);
  bag->ClearItems();
  int added = 0;
  for (int i = 0; i < count && !packet.IsError(); ++i) {
    SDropItem* entry = new SDropItem();
    entry->Serialize(packet);
    if (packet.IsError()) {
      // A cut record or an item this side cannot make: the rest cannot be trusted.
      LogLine("CGsNpcDropClt::Event_ViewDropItem: record %d does not read\n", i);
      delete entry;
      break;
    }
    if (bag->AddItem(entry)) ++added;
  }
  return added;
}

SDropItem* CGsNpcDropClt::ReadRollRecord(ev_base::EvMemPacket& packet, int32_t number) {
  SDropItem* record = new SDropItem();
  record->Serialize(packet);
  if (packet.IsError() || !record->m_pItem) {
    LogLine("CGsNpcDropClt::Event_Roll: the record of roll %d does not read\n", number);
    delete record;
    return nullptr;
  }
  return record;
}

void CGsNpcDropClt::Event_ViewDropItem(uint32_t bodyId, ev_base::EvMemPacket* packet) {
  CGameNpc* npc = DeadNpcWithBag(bodyId);
  if (!npc || !packet) return;
  SLootBody* bag = npc->GetLoot();
  ReadDropRecords(bag, *packet);
  if (!m_pLootBody) return;
  m_pLootBody->SetBody(bodyId);
  m_pLootBody->SetEntries(bag);
  m_pLootBody->Show();
}

void CGsNpcDropClt::Event_LootBodyOne(uint32_t bodyId, uint32_t entryId) {
  if (!m_pLootBody || !m_pLootBody->IsVisible()) return;
  CGameNpc* npc = DeadNpcWithBag(bodyId);
  if (!npc) return;
  SLootBody* bag = npc->GetLoot();
  if (bag->m_itemCount <= 0) return;
  --bag->m_itemCount;
  m_pLootBody->MarkLooted(static_cast<int32_t>(entryId));
  m_pLootBody->Show();
  if (bag->m_itemCount == 0) m_pLootBody->Hide();
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evCevNpcDropItemChange, EvArg('p', static_cast<void*>(npc)));
}

void CGsNpcDropClt::Event_GetNimbus(uint32_t deadId, ev_base::EvMemPacket* packet) {
  CGameWorld* world = GetGameWorld();
  CGameObject* object = world ? world->FindObject(deadId) : nullptr;
  if (!packet || !object || !object->IsKindOf(&CGameCreature::ms_classType)) return;
  CPresent* present = GetPresent();
  CPresentCreature* shown = present ? present->FindPresentCreature(deadId) : nullptr;
  if (!shown) return;
  int8_t count = 0;
  packet->SerializeValue(count);
  std::list<uint32_t> receivers;
  for (int i = 0; i < count; ++i) {
    uint32_t id = 0;
    packet->SerializeValue(id);
    if (packet->IsError()) break;
    receivers.push_back(id);
  }
  shown->m_listSoulTarget = receivers;
  if (shown->m_bSoulAbsorbReady) shown->EmitSoulAbsorb();
}

void CGsNpcDropClt::Event_Roll(uint32_t number, ev_base::EvMemPacket* packet) {
  if (!packet || !m_pRollItem) return;
  SDropItem* record = ReadRollRecord(*packet, static_cast<int32_t>(number));
  if (!record) return;
  record->m_rollStart = static_cast<int32_t>(CUiRollItem::Now());
  m_pRollItem->AddRoll(static_cast<int32_t>(number), record);
  m_pRollItem->Tick();
}

CGsNpcDropClt* GetGsNpcDropClt() {
  if (s_pCached) return s_pCached;
  s_pCached = FindGameSystemAs<CGsNpcDropClt>("drop");
  return s_pCached;
}

void SetGsNpcDropClt(CGsNpcDropClt* drop) { s_pCached = drop; }
