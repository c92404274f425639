#include "gs_sync/gs_sync_clt.h"

#include <evplat/win32/kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/math/ev_math.h"
#include "base/data/ev_dict.h"
#include "client_events.h"
#include "game_client.h"
#include "game_main.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_loginsession/server_script.h"
#include "gs_item/gs_item_clt.h"
#include "gs_npc/gs_npc_drop_clt.h"
#include "gs_npc/gs_pet_clt.h"
#include "gs_war/gs_war_clt.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/npc_kinds.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/loot_body.h"
#include "shared/gs_sync/sync_events.h"
#include "local_user.h"
#include "present/input_monitor.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/user_operation.h"
#include "shared/misc/gs_common.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_editbox.h"
#include "world_creature.h"

EV_OBJECT_IMPLEMENT(CGameSystemSyncClt, CGameSystemSync, 0, nullptr)

namespace {

float s_syncDistance = 256.0f;

CGameObject* FindObject(uint32_t id) {
  CGameWorld* world = GetGameWorld();
  return world ? world->FindObject(id) : nullptr;
}

// The creature a command names, as the first read of its body: 1 when the id
// cannot be read, 0 with null when the world does not hold it.
int32_t ReadCreature(ev_base::EvMemPacket* packet, CGameCreature** out) {
  *out = nullptr;
  uint32_t id = 0;
  if (!packet || !packet->ReadBytes(&id, 4)) return 1;
  *out = FindWorldCreature(id);
  return 0;
}

bool IsOwnUser(const CGameCreature* creature) { return creature && creature == GetUser(); }

}  // namespace

// ---- process-wide state ----------------------------------------------------------

float GetSyncDistance() { return s_syncDistance; }
void SetSyncDistance(float distance) { s_syncDistance = distance; }

void SyncNoteMoveSpeed(CGameCreature* creature, float before) {
  if (!creature || creature->GetMoveSpeed() == before) return;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evMoveSpeedChanged, EvArg('p', static_cast<const void*>(creature)));
}

SPkAttackers& GetUserPkAttackers() {
  static SPkAttackers s_attackers;
  return s_attackers;
}

CGameSystemSyncClt* GetGsSyncClt() {
  CGameSystemSync* system = GetGsSync();
  if (!system || !system->IsKindOf(&CGameSystemSyncClt::ms_classType)) EvAssertFailed("pGsSync", __FILE__, __LINE__);
  return static_cast<CGameSystemSyncClt*>(system);
}

// ---- life --------------------------------------------------------------------------

CGameSystemSyncClt::CGameSystemSyncClt() : m_pReminderFrame(nullptr), m_pReminderText(nullptr) {}

CGameSystemSyncClt::~CGameSystemSyncClt() {}

bool CGameSystemSyncClt::Init(ev_base::EvIni* ini) {
  (void)ini;
  RegisterCmd(105, this, &CGameSystemSyncClt::OnEquipmentChanged, "s2c_chr_equipment_changed", "");
  RegisterCmd(128, this, &CGameSystemSyncClt::OnSoulFlashChanged, "s2c_chr_soulflash_changed", "");
  RegisterCmd(106, this, &CGameSystemSyncClt::OnBufferChanged, "s2c_chr_buffer_changed", "");
  RegisterCmd(108, this, &CGameSystemSyncClt::OnModelChanged, "s2c_chr_model_changed", "");
  RegisterCmd(123, this, &CGameSystemSyncClt::OnScaleChanged, "s2c_cre_scale_changed", "");
  RegisterCmd(125, this, &CGameSystemSyncClt::OnFreezeChanged, "s2c_cre_freeze_changed", "");
  RegisterCmd(126, this, &CGameSystemSyncClt::OnForceColorChanged, "s2c_cre_forcecolor_changed", "");
  RegisterCmd(107, this, &CGameSystemSyncClt::OnShowAttribChanged, "s2c_chr_show_attrib_changed", "");
  RegisterCmd(112, this, &CGameSystemSyncClt::OnRareShowAttribChanged, "s2c_chr_rare_show_attrib_changed", "");
  RegisterCmd(116, this, &CGameSystemSyncClt::OnUpdatePetData, "s2c_update_pet_data", "");
  RegisterCmd(117, this, &CGameSystemSyncClt::OnEnterEctype, "s2c_user_enter_ectype", "");
  RegisterCmd(118, this, &CGameSystemSyncClt::OnLeaveEctype, "s2c_user_leave_ectype", "");
  RegisterCmd(119, this, &CGameSystemSyncClt::OnWarAreaStateUpdate, "s2c_war_area_state_update", "");

  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evUserEnterGame, this, EV_HANDLER(&CGameSystemSyncClt::OnUserEnterGame));
    events->Subscribe(&g_evActionMoveTo, this, EV_HANDLER(&CGameSystemSyncClt::OnActionMoveTo));
    events->Subscribe(&g_evAction, this, EV_HANDLER(&CGameSystemSyncClt::OnAction));
    events->Subscribe(&g_evCreActionBegin, this, EV_HANDLER(&CGameSystemSyncClt::OnCreActionBegin));
    events->Subscribe(&g_evCreActionChange, this, EV_HANDLER(&CGameSystemSyncClt::OnCreActionChange));
    events->Subscribe(&g_evRevive, this, EV_HANDLER(&CGameSystemSyncClt::OnRevive));
    events->Subscribe(&g_evSevCreDie, this, EV_HANDLER(&CGameSystemSyncClt::OnCreDie));
    events->Subscribe(&g_evSevCreEnterBattle, this, EV_HANDLER(&CGameSystemSyncClt::OnCreEnterBattle));
    events->Subscribe(&g_evSevCreLeaveBattle, this, EV_HANDLER(&CGameSystemSyncClt::OnCreLeaveBattle));
    events->Subscribe(&g_evLevelUp, this, EV_HANDLER(&CGameSystemSyncClt::OnLevelUp));
    events->Subscribe(&g_evSevCreSpecialStateChanged, this, EV_HANDLER(&CGameSystemSyncClt::OnSpecialStateChanged));
    events->Subscribe(&g_evNpcBeTamedShow, this, EV_HANDLER(&CGameSystemSyncClt::OnNpcBeTamedShow));
    events->Subscribe(&g_evCevCreNotFind, this, EV_HANDLER(&CGameSystemSyncClt::OnCreNotFind));
    events->Subscribe(&g_evUserDefHomeChanged, this, EV_HANDLER(&CGameSystemSyncClt::OnDefHomeChanged));
    events->Subscribe(&g_evUserPkAttackersChanged, this, EV_HANDLER(&CGameSystemSyncClt::OnPkAttackersChanged));
    events->Subscribe(&g_evClearBreakTime, this, EV_HANDLER(&CGameSystemSyncClt::OnClearBreakTime));
    events->Subscribe(&g_evCltRunScript, this, EV_HANDLER(&CGameSystemSyncClt::OnRunScript));
    events->Subscribe(&g_evS2CDoorOpened, this, EV_HANDLER(&CGameSystemSyncClt::OnDoorOpened));
    events->Subscribe(&g_evS2CDoorClosed, this, EV_HANDLER(&CGameSystemSyncClt::OnDoorClosed));
    events->Subscribe(&g_evS2CStickFlag, this, EV_HANDLER(&CGameSystemSyncClt::OnStickFlag));
    events->Subscribe(&g_evS2CDropItem, this, EV_HANDLER(&CGameSystemSyncClt::OnDropItem));
    events->Subscribe(&g_evS2CNpcBeGrasped, this, EV_HANDLER(&CGameSystemSyncClt::OnNpcBeGrasped));
    events->Subscribe(&g_evS2CNpcAttackFlagChanged, this, EV_HANDLER(&CGameSystemSyncClt::OnNpcAttackFlagChanged));
  }

  RegisterCmd(120, this, &CGameSystemSyncClt::OnStallStateChanged, "s2c_stall_state_changed", "");
  RegisterCmd(121, this, &CGameSystemSyncClt::OnStallSloganChanged, "s2c_stall_slogan_changed", "");
  RegisterCmd(122, this, &CGameSystemSyncClt::OnSetBinder, "s2c_cre_set_binder", "");
  RegisterCmd(124, this, &CGameSystemSyncClt::OnSetPosition, "s2c_creature_set_position", "");
  RegisterCmd(127, this, &CGameSystemSyncClt::OnSmallPetChanged, "s2c_smallpet_changed", "");
  RegisterCmd(129, this, &CGameSystemSyncClt::OnTeamDamage, "s2c_team_damage", "");

  // The reminder is optional: a layout without it shows none.
  if (g_pUiMain) {
    if (UiFindWidget("layWorld.1494", &m_pReminderFrame) && m_pReminderFrame) m_pReminderFrame->Hide();
    UiFindWidget("layWorld.1494.1530", &m_pReminderText);
  }
  SetTimer(SYNC_CLT_TIMER, SYNC_CLT_TIMER_MS);
  return true;
}

void CGameSystemSyncClt::Exit() {
  m_pReminderFrame = nullptr;
  m_pReminderText = nullptr;
}

void CGameSystemSyncClt::OnTimer(int32_t id) {
  CGameSystemSync::OnTimer(id);
  if (id != SYNC_CLT_TIMER) return;
  // The healthy-play reminder stays hidden: the user's online-time level is
  // not kept by this client yet.
  if (m_pReminderFrame && m_pReminderFrame->getVisible()) m_pReminderFrame->Hide();
}

// ---- commands ------------------------------------------------------------------------

int32_t CGameSystemSyncClt::OnEquipmentChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature || IsOwnUser(creature)) return 0;
  if (CCreatureEquipments* equipment = creature->GetEquipments()) equipment->SerializeSync(*packet);
  if (packet->IsError()) return 1;
  // What the other player now wears may complete or break a suit.
  if (CGsItemClt* items = GetGsItemClt()) items->UpdateSuitEffect(creature);
  return 0;
}

int32_t CGameSystemSyncClt::OnSoulFlashChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature || IsOwnUser(creature)) return 0;
  if (creature->m_pSoulFlash) creature->m_pSoulFlash->SerializeSync(*packet);
  return packet->IsError() ? 1 : 0;
}

int32_t CGameSystemSyncClt::OnBufferChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature || IsOwnUser(creature)) return 0;
  if (CSkillContainer* skills = creature->GetSkills()) skills->SerializeBuffSync(*packet);
  return packet->IsError() ? 1 : 0;
}

int32_t CGameSystemSyncClt::OnModelChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  creature->SerializeSync(*packet, 8);
  if (packet->IsError()) return 1;
  creature->NotifyForceColorChanged();
  return 0;
}

int32_t CGameSystemSyncClt::OnScaleChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  float scale = 0;
  if (!packet->ReadBytes(&scale, 4)) return 1;
  // A scale that is no number or not above zero would break every size.
  if (!std::isfinite(scale) || scale <= 0) return 1;
  creature->SetScale(scale, true);
  return 0;
}

int32_t CGameSystemSyncClt::OnFreezeChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  uint8_t frozen = 0;
  if (!packet->ReadBytes(&frozen, 1)) return 1;
  // Only a change moves the special-state counts.
  if ((frozen != 0) != (creature->m_bFrozen != 0)) creature->SetFrozen(frozen != 0, true);
  return 0;
}

int32_t CGameSystemSyncClt::OnForceColorChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  uint8_t on = 0;
  if (!packet->ReadBytes(&on, 1)) return 1;
  float colour[3] = {creature->m_forceColor[0], creature->m_forceColor[1], creature->m_forceColor[2]};
  if (on && !packet->ReadBytes(colour, sizeof colour)) return 1;
  creature->SetForceColor(on != 0, colour, true);
  return 0;
}

int32_t CGameSystemSyncClt::OnShowAttribChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  uint8_t bytes[3] = {0, 0, 0};  // life percent, mana percent, kind
  if (!packet->ReadBytes(bytes, 3)) return 1;
  SCreData& data = creature->GetData();
  data.m_maxHp = SCreValue{100, 0, 100};
  data.m_hp = bytes[0];
  data.UpdateMaxHp();
  // Parties 0 and 3 show a class gauge where the others show mana.
  if (data.m_party != 0 && data.m_party != 3) {
    data.m_maxMp = SCreValue{100, 0, 100};
    data.m_mp = bytes[1];
    data.UpdateMaxMp();
  } else {
    data.m_energy = bytes[1];
  }
  creature->NotifyShowAttribChanged(bytes[2]);
  return 0;
}

namespace {

// One line for a part the message cannot go past; the format takes one
// number.
void RareLog(const CGameCreature* creature, const char* format, unsigned value) {
  char text[160];
  snprintf(text, sizeof text, format, value);
  if (ev_base::EvLog* log = RootLog())
    log->Error("s2c_chr_rare_show_attrib_changed: creature %u: %s\n", static_cast<unsigned>(creature->GetObjectId()),
               text);
}

// Master or owner: kind 1 gives an NPC its master and its three settings,
// kind 2 gives a player's pet its owner and its two settings (the values its
// sync form carries after the owner, in that order).
bool ReadRareMaster(CGameCreature* creature, ev_base::EvMemPacket* packet) {
  uint16_t kind = 0;
  if (!packet->ReadBytes(&kind, 2)) return false;
  CGameNpc* npc = creature->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(creature) : nullptr;
  if (kind == 1) {
    if (!npc || !npc->IsNpc()) return RareLog(creature, "part 0x40 kind %u is for an NPC only", 1), false;
    uint32_t master = 0;
    int32_t attackFlag = 0, duelTarget = 0;
    uint8_t locked = 0;
    if (!packet->ReadBytes(&master, 4) || !packet->ReadBytes(&attackFlag, 4) || !packet->ReadBytes(&locked, 1) ||
        !packet->ReadBytes(&duelTarget, 4))
      return false;
    npc->SetMaster(master ? FindWorldCreature(master) : nullptr, true);
    // The closing notification of the message tells what changed.
    npc->m_nAttackFlag = attackFlag;
    npc->SetInteractiveLocked(locked != 0);
    npc->m_nDuelTarget = duelTarget;
    return true;
  }
  if (kind == 2) {
    if (!npc || !npc->IsUserPet()) return RareLog(creature, "part 0x40 kind %u is for a player's pet only", 2), false;
    uint32_t owner = 0;
    int32_t value = 0;
    uint8_t enjoy = 0;
    if (!packet->ReadBytes(&owner, 4) || !packet->ReadBytes(&value, 4) || !packet->ReadBytes(&enjoy, 1)) return false;
    CGameObject* found = owner ? FindObject(owner) : nullptr;
    npc->SetOwner(found && found->IsKindOf(&CGameUser::ms_classType) ? static_cast<CGameCreature*>(found) : nullptr,
                  false);
    npc->SetPetValueC(value);
    npc->m_byEnjoyRate = enjoy;
    return true;
  }
  // Without its kind the length of the rest is unknown.
  return RareLog(creature, "part 0x40 has no kind %u", kind), false;
}

// The guild line others see of a player: guild name, member title, rank and
// contribution; the eight bytes after them are not kept.
bool ReadRareUserTexts(CGameCreature* creature, ev_base::EvMemPacket* packet) {
  const char* guild = nullptr;
  const char* title = nullptr;
  uint8_t rank = 0;
  uint32_t contribution = 0;
  uint8_t unused[8];
  if (!packet->ReadString(&guild) || !guild || !packet->ReadString(&title) || !title ||
      !packet->ReadBytes(&rank, 1) || !packet->ReadBytes(&contribution, 4) || !packet->ReadBytes(unused, 8))
    return false;
  if (creature->IsUser()) {
    auto* user = static_cast<CGameUser*>(creature);
    user->m_guildName = guild;
    user->m_guildMemberTitle = title;
    user->m_guildMemberRank = rank;
    user->m_guildContrib = contribution;
  }
  return true;
}

// The order mark, and the item-use state on or off.
bool ReadRareSpecialValue(CGameCreature* creature, ev_base::EvMemPacket* packet) {
  int32_t mark = 0, useItem = 0;
  if (!packet->ReadBytes(&mark, 4) || !packet->ReadBytes(&useItem, 4)) return false;
  creature->m_orderMark = mark;
  creature->ChangeSpecialState(SS_USE_ITEM, useItem != 0, true);
  return true;
}

// A flight route: a dead creature revives, then it flies the route from the
// server's point.
bool ReadRareRoute(CGameCreature* creature, ev_base::EvMemPacket* packet) {
  uint16_t route = 0, part = 0;
  float at[3] = {0, 0, 0};
  if (!packet->ReadBytes(&route, 2) || !packet->ReadBytes(&part, 2) || !packet->ReadBytes(at, sizeof at))
    return false;
  if (route == 0 && part == 0) return true;
  if (!std::isfinite(at[0]) || !std::isfinite(at[1]) || !std::isfinite(at[2]))
    return RareLog(creature, "part 0x%x holds a point that is no number", 0x800), false;
  if (creature->IsDead()) creature->Revive(creature, 1);
  creature->m_airRouteId = route;
  creature->m_airValue = part;
  creature->SetPosition3(at[0], at[1], at[2]);
  if (CObjectAction* slot = creature->GetObjectAction())
    if (CActionAir* air = slot->SetAir(route, part, 0)) air->m_straight = 1;
  return true;
}

}  // namespace

int32_t CGameSystemSyncClt::OnRareShowAttribChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  uint16_t flags = 0;
  if (!packet->ReadBytes(&flags, 2)) return 1;
  // No layout of the appearance records is known here: nothing after one
  // can be read in place.
  const uint16_t unread = RARE_PART_APPEARANCE1 | RARE_PART_APPEARANCE2;
  for (uint16_t bit = 1; bit && bit <= flags; bit = static_cast<uint16_t>(bit << 1)) {
    if (!(flags & bit)) continue;
    if (bit & unread) {
      RareLog(creature, "part 0x%x is not read here", bit);
      return 1;
    }
    if (bit == RARE_PART_NAME) {
      const char* name = nullptr;
      if (!packet->ReadString(&name)) return 1;
      creature->GetData().m_name = name;
    } else if (bit == RARE_PART_PK) {
      int16_t pk = 0;
      if (!packet->ReadBytes(&pk, 2)) return 1;
      creature->GetData().m_pk = pk;
    } else if (bit == RARE_PART_MASTER) {
      if (!ReadRareMaster(creature, packet)) return 1;
    } else if (bit == RARE_PART_USER_TEXTS) {
      if (!ReadRareUserTexts(creature, packet)) return 1;
    } else if (bit == RARE_PART_USER_FLAG) {
      uint8_t flag = 0;  // no field of the client keeps it
      if (!packet->ReadBytes(&flag, 1)) return 1;
    } else if (bit == RARE_PART_INSTANCE) {
      uint16_t kind = 0;
      int32_t id = 0;
      uint8_t side = 0;
      if (!packet->ReadBytes(&kind, 2) || !packet->ReadBytes(&id, 4) || !packet->ReadBytes(&side, 1)) return 1;
      creature->m_instanceKind = kind;
      creature->SetInstance(id);
      creature->m_instanceSide = side;
    } else if (bit == RARE_PART_SPECIAL_VALUE) {
      if (!ReadRareSpecialValue(creature, packet)) return 1;
    } else if (bit == RARE_PART_ROUTE) {
      if (!ReadRareRoute(creature, packet)) return 1;
    } else if (bit == RARE_PART_SHOWN) {
      // Title, the target the server keeps, locked pose, soul flash in
      // combat, direction, kind; kind 1 adds the auto-play flag and the
      // honour.
      uint16_t title = 0, pose = 0;
      int32_t target = 0;
      uint8_t soul = 0, direction = 0, kind = 0;
      if (!packet->ReadBytes(&title, 2) || !packet->ReadBytes(&target, 4) || !packet->ReadBytes(&pose, 2) ||
          !packet->ReadBytes(&soul, 1) || !packet->ReadBytes(&direction, 1) || !packet->ReadBytes(&kind, 1))
        return 1;
      uint8_t autoPlay = 0;
      int32_t honour = 0;
      if (kind == 1 && (!packet->ReadBytes(&autoPlay, 1) || !packet->ReadBytes(&honour, 4))) return 1;
      if (creature->m_title != title) creature->SetTitle(title);
      creature->m_shownTargetId = target;
      creature->m_lockedPose = pose;
      EvVectorFromDirection16(creature->m_direction, direction);
      // The player's own soul flash enters and leaves combat by the item
      // system's combat begin and end only.
      if (creature->m_pSoulFlash && !IsOwnUser(creature)) creature->m_pSoulFlash->m_bInCombat = soul != 0;
      if (kind == 1 && creature->IsUser()) {
        auto* user = static_cast<CGameUser*>(creature);
        user->m_bAutoPlay = autoPlay != 0;
        // Honour stays within 0 and its cap (or the value already held above
        // it): the change is made towards the value held there, which it
        // then reaches, so a wild value is not changed towards again on every
        // later message.
        int64_t wanted = honour;
        if (honour < 0) {
          if (ev_base::EvLog* log = RootLog())
            log->Error("s2c_chr_rare_show_attrib_changed: creature %u: honour %d below 0 is taken as 0\n",
                       static_cast<unsigned>(creature->GetObjectId()), honour);
          wanted = 0;
        }
        wanted = std::min<int64_t>(wanted, std::max(user->GetHonor(), user->GetMaxHonor()));
        if (wanted != user->GetHonor()) user->AddHonor(static_cast<int32_t>(wanted - user->GetHonor()));
      }
      // Every such part refreshes the figure's soul flash, whatever its state was.
      if (CPresent* present = GetPresent())
        if (CPresentCreature* shown = present->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId())))
          shown->RefreshSoulFlash();
    }
  }
  creature->NotifyRareShowAttribChanged(flags);
  return 0;
}

int32_t CGameSystemSyncClt::OnUpdatePetData(ev_base::EvMemPacket* packet) {
  uint32_t id = 0;
  uint8_t hasData = 0;
  if (!packet || !packet->ReadBytes(&id, 4) || !packet->ReadBytes(&hasData, 1)) return 1;
  CGameUser* user = GetUser();
  if (!user) return 0;
  CGameObject* object = id ? FindObject(id) : nullptr;
  CGameNpc* pet = object && object->IsKindOf(&CGameNpc::ms_classType) && static_cast<CGameNpc*>(object)->IsUserPet()
                      ? static_cast<CGameNpc*>(object)
                      : nullptr;
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  if (pet) {
    user->SetPet(pet);
    if (events) events->BroadcastEvent1(&g_evCombatPetReleased, EvArg('p', static_cast<const void*>(pet)));
  } else {
    user->SetPetId(0);
    if (events) events->BroadcastEvent1(&g_evCombatPetRecalled, EvArg('p', static_cast<const void*>(nullptr)));
  }
  if (hasData == 1 && pet) {
    if (!pet->SerializePet(*packet)) return 1;
    if (CGameSystemPetClt* pets = GetGsPetClt()) pets->RefreshPanel(false);
  }
  return 0;
}

int32_t CGameSystemSyncClt::OnEnterEctype(ev_base::EvMemPacket* packet) {
  uint16_t kind = 0;
  int32_t value = 0;
  uint8_t side = 0;
  if (!packet->ReadBytes(&kind, 2) || !packet->ReadBytes(&value, 4) || !packet->ReadBytes(&side, 1)) return 1;
  CGameUser* user = GetUser();
  if (!user) return 0;
  user->m_instanceKind = kind;
  user->SetInstance(value);
  user->m_instanceSide = side;
  return 0;
}

int32_t CGameSystemSyncClt::OnLeaveEctype(ev_base::EvMemPacket* packet) {
  (void)packet;
  CGameUser* user = GetUser();
  if (!user) return 0;
  user->m_instanceKind = 0;
  user->SetInstance(0);
  user->m_instanceSide = 0;
  return 0;
}

int32_t CGameSystemSyncClt::OnWarAreaStateUpdate(ev_base::EvMemPacket* packet) {
  CGameSystemWar_Clt* war = GetGsWarClt();
  return war ? war->ReadActiveWarAreas(packet) : 0;
}

int32_t CGameSystemSyncClt::OnStallStateChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  uint8_t state = 0;
  uint32_t value = 0;
  if (!packet->ReadBytes(&state, 1) || !packet->ReadBytes(&value, 4)) return 1;
  creature->m_stallId = value;
  creature->SetStallState(state != 0);
  return 0;
}

int32_t CGameSystemSyncClt::OnStallSloganChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  const char* slogan = nullptr;
  if (!packet->ReadString(&slogan) || !slogan) return 1;
  // Players write the slogans: they show as the chat shows players' words.
  creature->SetStallSlogan(FilterBannedWords(slogan).c_str());
  return 0;
}

int32_t CGameSystemSyncClt::OnSetBinder(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  int32_t binder = 0;
  if (!packet->ReadBytes(&binder, 4)) return 1;
  creature->SetBinder(binder);
  return 0;
}

int32_t CGameSystemSyncClt::OnSetPosition(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature) return 0;
  float xy[2] = {0, 0};
  uint8_t clear = 0;
  if (!packet->ReadBytes(xy, sizeof xy) || !packet->ReadBytes(&clear, 1)) return 1;
  if (!std::isfinite(xy[0]) || !std::isfinite(xy[1])) return 1;
  CreSetPosition(creature, xy[0], xy[1], clear != 0);
  return 0;
}

int32_t CGameSystemSyncClt::OnSmallPetChanged(ev_base::EvMemPacket* packet) {
  CGameCreature* creature = nullptr;
  if (ReadCreature(packet, &creature)) return 1;
  if (!creature || !creature->IsUser()) return 0;
  return creature->SerializeSmallPet(*packet) ? 0 : 1;
}

int32_t CGameSystemSyncClt::OnTeamDamage(ev_base::EvMemPacket* packet) {
  CGameUser* user = GetUser();
  if (!user) return 0;
  if (!user->SerializeTeamStats(*packet)) return 1;
  return user->SerializeSkills(*packet) ? 0 : 1;
}

// ---- the player enters ---------------------------------------------------------------

int32_t CGameSystemSyncClt::EnterUser(ev_base::EvMemPacket* packet) {
  ev_base::EvLog* log = RootLog();
  CGameWorld* world = GetGameWorld();
  if (!packet || !world) return 1;
  // The server introduces the player once per entry; a second introduction
  // keeps the player the client has.
  if (GetUser()) {
    if (log) log->Error("user_enter_game: a user is already in the game; the record is dropped\n");
    return 1;
  }
  bool created = false;
  CGameObject* object = world->CreateObjectFromPacket(*packet, &created);
  if (!object || !object->IsKindOf(&CGameUser::ms_classType)) {
    if (log) log->Error("user_enter_game: the record makes no user\n");
    if (object && created) world->DestroyObject(object, true);
    return 1;
  }
  CGameUser* user = static_cast<CGameUser*>(object);
  // Whatever could not be read leaves no half-made player behind.
  auto fail = [&](const char* what) {
    if (log) log->Error("user_enter_game: the user record is cut short (%s)\n", what);
    if (created) world->DestroyObject(user, true);
    return 1;
  };
  int64_t dbid = 0;
  uint8_t enterByte = 0, flags = 0;
  if (!packet->ReadBytes(&dbid, 8) || !packet->ReadBytes(&enterByte, 1) || !packet->ReadBytes(&flags, 1))
    return fail("header");
  user->Serialize(*packet, flags);
  if (packet->IsError()) return fail("creature form");
  // Taking on the model queued a clear action. The new player has done
  // nothing yet and stands on no map: it counts as begun, so nothing is
  // announced for a creature the presentation cannot place.
  if (CObjectAction* slot = user->GetObjectAction()) {
    CAction* current = slot->GetAction();
    if (created && current && current->GetKind() == ACT_Clear && !current->m_bStarted) current->m_bStarted = true;
  }
  user->m_dbid = dbid;
  ev_base::EvDictValue* kept = user->GetDict().GetOrAdd("EnterByte");
  kept->Clear();
  kept->m_iType = ev_base::EVDICT_INT;
  kept->m_data.i = enterByte;
  // The saved fields travel as a dictionary the user keeps beside its own.
  ev_base::EvDict saved;
  if (!ev_base::EvDict::SerializePacket(*packet, saved) || packet->IsError()) return fail("saved fields");
  std::string key;
  for (ev_base::EvDictValue* value = saved.FirstItem(key); value; value = saved.NextItem(key))
    user->GetDict().GetOrAdd(key.c_str())->Assign(*value);
  int32_t privLevel = 0;
  uint32_t serverSeconds = 0, serverValue = 0;
  uint8_t last = 0;
  if (!packet->ReadBytes(&privLevel, 4) || !packet->ReadBytes(&serverSeconds, 4) ||
      !packet->ReadBytes(&serverValue, 4) || !packet->ReadBytes(&last, 1))
    return fail("privilege and clock");
  const char* texts[8] = {};
  for (const char*& text : texts)
    if (!packet->ReadString(&text) || !text) return fail("session texts");

  CGameClient* client = GetGameClient();
  if (client) {
    client->SetServerTimeSync(serverSeconds, serverValue, timeGetTime());
    for (int i = 0; i < CGameClient::PLAYER_SESSION_TEXTS; ++i) client->PlayerSessionText(i) = texts[i];
    if (*texts[0]) client->SetSessionText(CGameClient::SESSION_ACCOUNT, texts[0]);
    if (*texts[1]) client->SetSessionText(CGameClient::SESSION_SERVER_NAME, texts[1]);
  }
  // The privilege table answers record 0 below and record 10 above its range.
  user->SetPrivLevel(privLevel);
  GetUserPkAttackers() = SPkAttackers();

  SetUser(user);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->BroadcastEvent1(&g_evSetUser, EvArg('p', static_cast<const void*>(user)));
    events->BroadcastEvent1(&g_evSetControl, EvArg('p', static_cast<const void*>(user)));
  }
  user->OnEnterWorld();
  // The world's windows that draw above the rest and its tooltip come with
  // the player.
  if (g_pUiMain && !g_pUiMain->SetupTopWidgets() && log)
    log->Error("user_enter_game: the world's hint widget could not be made\n");
  InputMonitor_Start(GetInputMonitor());
  if (log) log->Info("user_enter_game: '%s' (%u) enters the world\n", user->GetData().m_name.c_str(),
                     static_cast<uint32_t>(user->GetObjectId()));
  return 0;
}

// ---- engine events ---------------------------------------------------------------------

void CGameSystemSyncClt::OnActionMoveTo(int32_t id, float x, float y, float targetX, float targetY, int32_t mode) {
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (!creature) {
    if (ev_base::EvLog* log = RootLog()) log->Info("Event_CreatureActionMoveTo: 未找到ID为[%d]的Creature\n", id);
    return;
  }
  // A point that is no number would be kept as the creature's place.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(targetX) || !std::isfinite(targetY)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("action_move_to: creature %d: the points are no numbers\n", id);
    return;
  }
  if (!IsOwnUser(creature) && creature->GetDistance2D(x, y) > s_syncDistance) creature->SetPosition(x, y);
  if (CObjectAction* slot = creature->GetObjectAction())
    slot->SetMoveTo(targetX, targetY, static_cast<uint8_t>(mode));
}

void CGameSystemSyncClt::OnAction(int32_t id, float x, float y, ev_base::EvMemPacket* packet) {
  BeginCreatureAction(static_cast<uint32_t>(id), x, y, packet);
}

void CGameSystemSyncClt::OnCreActionBegin(CGameCreature* creature, CAction* action) {
  ReportOwnAction(creature, action, false);
}

void CGameSystemSyncClt::OnCreActionChange(CGameCreature* creature, CAction* action) {
  ReportOwnAction(creature, action, true);
}

void CGameSystemSyncClt::ReportOwnAction(CGameCreature* creature, CAction* action, bool changeOnly) {
  CGameUser* user = GetUser();
  if (!user || creature != user || !action) return;
  // The player's own actions carry serials below 128; the server's echo not.
  if (!action->IsAlive() || action->GetSerial() >= 128) return;
  const float stray = kUserStrayFactor * s_syncDistance;
  if (user->GetDistance2D(user->m_entryPosition.x, user->m_entryPosition.y) > stray)
    user->SetPosition(user->m_entryPosition.x, user->m_entryPosition.y);
  const int kind = action->GetKind();
  if (changeOnly && kind != ACT_MoveTo) return;
  CGameClient* client = GetGameClient();
  if (!client) return;
  CNetRemoteEvent_Clt* sender = &client->GetRemoteSender();
  const EvArg serial('c', static_cast<int32_t>(action->GetSerial()));
  switch (kind) {
    case ACT_MoveTo: {
      auto* move = static_cast<CActionMoveTo*>(action);
      if (EvNowTick > GetUserMoveLockMs())
        client->ProcessRemoteEventVia5(sender, &g_evUserMoveTo, EvArg('f', move->m_targetX),
                                       EvArg('f', move->m_targetY), serial, EvArg('f', user->m_position.x),
                                       EvArg('f', user->m_position.y));
      InputMonitor_CountAction(GetInputMonitor(), kind);
      break;
    }
    case ACT_PlayPose: {
      auto* pose = static_cast<CActionPlayPose*>(action);
      client->ProcessRemoteEventVia3(sender, &g_evUserPlayPose, EvArg('w', static_cast<int32_t>(pose->m_poseId)),
                                     EvArg('b', pose->m_hold != 0), serial);
      break;
    }
    case ACT_Sit:
      client->ProcessRemoteEventVia1(sender, &g_evUserSit, serial);
      break;
    case ACT_Clear:
      client->ProcessRemoteEventVia1(sender, &g_evUserClearAction, serial);
      break;
    default:
      break;
  }
}

void CGameSystemSyncClt::OnRevive(int32_t id, int32_t kind, float x, float y, int32_t reviverId) {
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (!creature) return;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("revive: creature %d: the point is no number\n", id);
    return;
  }
  creature->m_reviveTime = 0;
  creature->Revive(FindWorldCreature(static_cast<uint32_t>(reviverId)), kind);
  creature->SetPosition(x, y);
}

void CGameSystemSyncClt::OnCreDie(int32_t id, int32_t killerId, int32_t kind, int32_t time, int32_t value,
                                  int32_t flag1, int32_t flag2, int32_t flag3) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  // Only what the player's scene holds dies here.
  if (!user || !creature || creature->GetScene() != user->GetScene() || creature->IsDead()) return;
  creature->GetData().m_hp = 0;
  creature->GetData().UpdateMaxHp();
  creature->Die(FindWorldCreature(static_cast<uint32_t>(killerId)), kind);
  creature->m_deathTime = static_cast<uint32_t>(time);
  creature->m_reviveTime = static_cast<uint32_t>(value);
  if (creature->IsUser()) {
    auto* dead = static_cast<CGameUser*>(creature);
    dead->m_bDiePk = flag1 != 0;
    dead->m_bDieMur = flag2 != 0;
    dead->m_bDieDungeon = flag3 != 0;
  }
}

void CGameSystemSyncClt::OnCreEnterBattle(int32_t id) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (user && creature && creature->GetScene() == user->GetScene()) creature->OnEnterBattle();
}

namespace {
// The creature of the player's scene with that id and creature type.
CGameCreature* SceneCreatureOfType(int32_t id, int32_t type) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (!user || !creature || creature->GetScene() != user->GetScene()) return nullptr;
  return creature->GetCreType() == type ? creature : nullptr;
}
}  // namespace

void CGameSystemSyncClt::OnDoorOpened(int32_t id) {
  if (CGameDoor* door = AsDoor(SceneCreatureOfType(id, 4))) door->Open();
}

void CGameSystemSyncClt::OnDoorClosed(int32_t id) {
  if (CGameDoor* door = AsDoor(SceneCreatureOfType(id, 4))) door->Close();
}

void CGameSystemSyncClt::OnStickFlag(int32_t id) {
  if (CGameFlagNpc* flag = AsFlagNpc(SceneCreatureOfType(id, 6))) flag->StickFlag();
}

namespace {
// An NPC of the player's scene; null otherwise.
CGameNpc* SceneNpc(uint32_t id) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(id);
  if (!user || !creature || creature->GetScene() != user->GetScene()) return nullptr;
  return creature->IsKindOf(&CGameNpc::ms_classType) ? static_cast<CGameNpc*>(creature) : nullptr;
}

void Broadcast(EvEvent& ev, int count, const void* a, const void* b = nullptr) {
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  if (!events) return;
  const EvArg args[] = {EvArg('p', a), EvArg('p', b)};
  events->BroadcastEventArgs(&ev, count, args);
}

void LogCut(const char* event, uint32_t id) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s: the packet for [%u] is cut short\n", event, id);
}
}  // namespace

void CGameSystemSyncClt::OnDropItem(uint32_t id, ev_base::EvMemPacket* packet) {
  CGameNpc* npc = SceneNpc(id);
  SLootBody* loot = npc ? npc->GetLoot() : nullptr;
  if (!loot || !packet) return;
  // Read apart: a refused record leaves the corpse's earlier one whole.
  SLootBody record;
  record.Serialize(*packet);
  if (packet->IsError()) return LogCut("EV_S2C_DropItem", id);
  loot->m_bodyDuration = record.m_bodyDuration;
  loot->m_deathTime = record.m_deathTime;
  loot->m_itemCount = record.m_itemCount;
  loot->m_bReceived = record.m_bReceived;
  loot->m_owners.swap(record.m_owners);
  loot->m_pickMode = record.m_pickMode;
  loot->m_pickLevel = record.m_pickLevel;
  Broadcast(g_evCevNpcDropItem, 1, npc);
}

void CGameSystemSyncClt::OnNpcBeGrasped(uint32_t id, ev_base::EvMemPacket* packet) {
  CGameNpc* npc = SceneNpc(id);
  if (!npc || !packet) return;
  uint32_t grasperId = 0;
  if (!packet->ReadBytes(&grasperId, 4)) return LogCut("EV_S2C_NpcBeGrasped", id);
  CGameCreature* grasper = FindWorldCreature(grasperId);
  npc->SetMaster(grasper, true);
  if (grasper && grasper->IsUser()) Broadcast(g_evNpcBeGrasped, 2, npc, grasper);
}

void CGameSystemSyncClt::OnNpcAttackFlagChanged(uint32_t id, ev_base::EvMemPacket* packet) {
  CGameNpc* npc = SceneNpc(id);
  if (!npc || !packet) return;
  int32_t flag = 0;
  if (!packet->ReadBytes(&flag, 4)) return LogCut("EV_S2C_NpcAttackFlagChanged", id);
  npc->SetAttackFlag(flag);
  Broadcast(g_evAttackFlagChg, 1, npc);
}

void CGameSystemSyncClt::OnCreLeaveBattle(int32_t id) {
  CGameUser* user = GetUser();
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (user && creature && creature->GetScene() == user->GetScene()) creature->OnLeaveBattle();
}

void CGameSystemSyncClt::OnLevelUp(int32_t id, int32_t level) {
  CGameCreature* creature = FindWorldCreature(static_cast<uint32_t>(id));
  if (!creature) return;
  creature->GetData().m_level = static_cast<int16_t>(level & 0xFF);
  creature->OnLevelUp();
}

void CGameSystemSyncClt::OnSpecialStateChanged(int32_t mask) {
  if (CGameUser* user = GetUser()) user->SetSpecialStateBits(static_cast<uint32_t>(mask) & 0xFFFFu);
}

void CGameSystemSyncClt::OnNpcBeTamedShow(int32_t npcId, int32_t tamerId) {
  CGameObject* tamer = FindObject(static_cast<uint32_t>(tamerId));
  CGameCreature* npc = FindWorldCreature(static_cast<uint32_t>(npcId));
  if (!tamer || !tamer->IsKindOf(&CGameUser::ms_classType) || !npc || !npc->IsNpc()) return;
  npc->SetOwner(static_cast<CGameUser*>(tamer), true);
}

void CGameSystemSyncClt::OnCreNotFind(int32_t id) {
  CGameClient* client = GetGameClient();
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!client || !packet) return;
  WriteCmdHeader(packet, SYNC_CMD_CREATURE_NOT_FOUND);
  uint32_t objectId = static_cast<uint32_t>(id);
  packet->WriteBytes(&objectId, 4);
  client->SendPacket(packet);
}

void CGameSystemSyncClt::OnDefHomeChanged(const char* text) {
  if (CGameUser* user = GetUser()) user->m_defHome = text ? text : "";
}

void CGameSystemSyncClt::OnPkAttackersChanged(ev_base::EvMemPacket* packet) {
  SPkAttackers& attackers = GetUserPkAttackers();
  attackers.names.clear();
  attackers.changed[0] = attackers.changed[1] = true;
  uint8_t count = 0;
  if (!packet || !packet->ReadBytes(&count, 1)) return;
  for (int i = 0; i < count; ++i) {
    const char* name = nullptr;
    if (!packet->ReadString(&name) || !name) {
      if (ev_base::EvLog* log = RootLog()) log->Error("user_pkattackers_changed: the list is cut short\n");
      return;
    }
    attackers.names.insert(name);
  }
}

void CGameSystemSyncClt::OnClearBreakTime(const char* text) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  // The server's text may be long: the box holds up to 500 characters.
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(box->GetMessage())) edit->m_MaxChar = 500;
  box->Show(text ? text : "", "", true, false);
}

void CGameSystemSyncClt::OnRunScript(const char* text) {
  // Server text runs only in the sandboxed state of the server's scripts,
  // never in the client's own state with its files and processes.
  if (text && *text) server_script::RunText("clt_runscript", text);
}
