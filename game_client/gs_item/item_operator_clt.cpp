#include "gs_item/item_operator_clt.h"

#include <evplat/win32/kernel.h>

#include <cmath>

#include "gs_battle/gs_battle_clt.h"
#include "gs_order/gs_order_clt.h"
#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "game_cursor.h"
#include "gs_item/gs_item_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_skill/skill_container.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "ui/ui_layer_world.h"

namespace {

uint32_t SystemClock() { return timeGetTime(); }

void OperatorNotice(const char* text) {
  if (text && *text) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

CItemContainer* UserBags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

bool HasBuffOfSpecial(CGameCreature* creature, int32_t special) {
  CSkillContainer* skills = creature ? creature->GetSkills() : nullptr;
  return skills && skills->FindBuffBySpecial(special) != nullptr;
}

// The skill client's PK-mode check of the item's release on an object: only
// a creature can be refused, and a client without the skill system has no
// mode to check.
bool PkModeAllows(const CItemClass* itemClass, CGameObject* object) {
  if (!itemClass || !object || !object->IsKindOf(&CGameCreature::ms_classType)) return true;
  CGsSkillClt* skillSystem = FindGsSkillClt();
  return !skillSystem ||
         skillSystem->GetOperator()->CheckPkProtection(itemClass->m_ReleaseParam, static_cast<CGameCreature*>(object));
}

}  // namespace

uint32_t (*CItemOperator_Clt::s_pfnClock)() = &SystemClock;

EItemTargetStep CompleteItemTarget(int32_t targetType, STargetInfo& target, uint32_t selectedId,
                                   CGameCreature* player) {
  CGameWorld* world = GetGameWorld();
  switch (targetType) {
    case 0:
      if (target.kind != TARGET_VALUE) target = STargetInfo();
      return TARGET_SEND;
    case 1:
    case 4:
    case 9:
      if (target.kind != targetType) {
        target = STargetInfo();
        target.kind = targetType;
        target.object = FindWorldCreature(selectedId);
      }
      return TARGET_SEND;
    case 3:
    case 5:
    case 6:
    case 7:
    case 8:
      if (target.kind != targetType) {
        target = STargetInfo();
        target.kind = targetType;
        target.object = world ? world->FindObject(selectedId) : nullptr;
      }
      return TARGET_SEND;
    case 2:
      return target.kind == TARGET_POINT ? TARGET_SEND : TARGET_GROUND;
    case 10:
      target = STargetInfo();
      target.kind = 10;
      target.object = player ? player->m_pMaster : nullptr;
      return TARGET_SEND;
    case 11:
      target = STargetInfo();
      target.kind = 11;
      target.object = player ? player->GetPet() : nullptr;
      return TARGET_SEND;
    case 13:
      return TARGET_SEND;
    default:  // 12 and unknown kinds
      return TARGET_STOP;
  }
}

bool CItemOperator_Clt::UseItemAt(CGameCreature* creature, int bag, int row, int column, intptr_t a, int32_t b) {
  STargetInfo none;
  STargetInfo* target = a ? reinterpret_cast<STargetInfo*>(a) : &none;
  return UseItemAt(creature, bag, row, column, target, b != 0);
}

bool CItemOperator_Clt::UseItemAt(CGameCreature* creature, int bag, int row, int column, STargetInfo* target,
                                  bool check) {
  CItemContainer* bags = creature ? creature->GetBag() : nullptr;
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (!item) return false;
  STargetInfo none;
  if (!target) target = &none;
  if (check && !CanUseItemOnTarget(item, *target, 0, 0)) return false;
  CItemClass* itemClass = item->GetItemClass();
  SReleaseTarget releaseTarget;
  releaseTarget = ToReleaseTarget(*target);
  CSkillContainer* skills = creature->GetSkills();
  if (!skills) return false;
  // A new current release stops the one before it.
  CReleaseAction* release = skills->CreateRelease(new CReleaseCtrl_Clt(CReleaseCtrl_Clt::MODE_ITEM));
  if (!release->Begin(RELEASE_ITEM, static_cast<int32_t>(item->m_Serial), itemClass ? &itemClass->m_ReleaseParam : nullptr,
                      creature, releaseTarget, false))
    return false;
  bags->UseItemBegin(bag, row, column, &releaseTarget);
  release->FinishNow();
  return true;
}

int32_t CItemOperator_Clt::TargetRadius(CItemInstance* item) {
  CGameUser* user = GetUser();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  CGameExpression* expressions = GetGameExpression();
  if (!user || !itemClass || !expressions || !itemClass->m_ReleaseParam.TargetRadius) return 0;
  SExprContent content(user);
  content.self = user;
  content.target = user;
  return expressions->GetExprInteger(itemClass->m_ReleaseParam.TargetRadius, &content, 0);
}

void CItemOperator_Clt::RequestUseItem(CItemInstance* item, STargetInfo target, bool order) {
  if (!item) return;
  if (IsOrderPlacing()) {
    OperatorNotice(LanFind("msg_adjust_order_error"));
    return;
  }
  CGameUser* user = GetUser();
  CItemContainer* bags = UserBags();
  CItemClass* itemClass = item->GetItemClass();
  if (!user || !bags || !itemClass) return;
  if (HasBuffOfSpecial(user, 7) && itemClass->m_Type == TYPE_RIDE) return;
  int bag, row, column;
  if (!bags->FindItemPos(item->m_Serial, &bag, &row, &column)) return;
  switch (CompleteItemTarget(itemClass->m_ReleaseParam.TargetType, target, GetSelectedObjectId(), user)) {
    case TARGET_STOP:
      return;
    case TARGET_GROUND: {
      if (!CanBeginGroundTarget(item)) return;
      const int32_t radius = TargetRadius(item);
      if (CGameCursor* cursor = GetGameCursor()) cursor->SetCursor(game_cursor_aoe_item, &radius, 0);
      m_PendingGroundItem = item->m_Serial;
      return;
    }
    case TARGET_SEND:
      break;
  }
  if (!CanUseItemOnTarget(item, target, 10000, 0)) {
    OperatorNotice(bags->GetLastError().c_str());
    return;
  }
  if (item->GetItemType() == TYPE_TELEPORT && user->GetInstance() != 0) {
    OperatorNotice(LanFind("msg_teleport_error1"));
    return;
  }
  if (item->GetItemType() == TYPE_ORDER) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->BroadcastEvent2(&g_evUseItemOrder, EvArg('p', static_cast<const void*>(item)),
                              EvArg('i', static_cast<int32_t>(order ? 1 : 0)));
    return;
  }
  CGsItemClt* system = GetGsItemClt();
  if (!system) return;
  ev_base::EvMemPacket packet;
  packet.BeginWrite();
  if (!target.Serialize(packet)) return;
  system->ProcessRemoteEvent5(0, &g_evCevUseAItem, EvArg('c', static_cast<int32_t>(bag)),
                              EvArg('c', static_cast<int32_t>(row)), EvArg('c', static_cast<int32_t>(column)),
                              EvArg('m', static_cast<const void*>(&packet)), EvArg('d', item->m_Serial));
  // Skill releases wait a moment after an item use was asked for.
  g_dwLastItemUseRequest = SystemClock();
}

void CItemOperator_Clt::RequestUseItemBySerial(uint32_t serial, int32_t kind, uint32_t w1, uint32_t w2, uint32_t w3,
                                               bool order) {
  CItemContainer* bags = UserBags();
  CItemInstance* item = bags ? bags->GetItemBySerial(serial) : nullptr;
  if (!item) return;
  STargetInfo target;
  target.kind = kind;
  if (kind == TARGET_POINT) {
    target.x = EvWordToFloat(w1);
    target.y = EvWordToFloat(w2);
    target.z = EvWordToFloat(w3);
  } else if (kind == TARGET_VALUE) {
    target.value = w1;
  } else if (CGameWorld* world = GetGameWorld()) {
    target.object = world->FindObject(w1);
  }
  RequestUseItem(item, target, order);
}

bool CItemOperator_Clt::RequestEquipItem(uint32_t serial, int part) {
  const uint32_t now = s_pfnClock();
  if (m_bEquipSent && now - m_dwLastEquipTime < EQUIP_GUARD_MS && part == m_nLastEquipPart) return false;
  CGameUser* user = GetUser();
  CItemContainer* bags = UserBags();
  int bag, row, column;
  if (!user || !bags || !bags->FindItemPos(serial, &bag, &row, &column)) return false;
  CItemInstance* item = bags->GetItem(bag, row, column);
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!itemClass) return false;
  CGsItemClt* system = GetGsItemClt();
  if (itemClass->m_Type == TYPE_SOUL_FLASH) {
    CSoulFlash* flash = user->m_pSoulFlash;
    if (flash && flash->CanEquip(item)) {
      if (!system) return false;
      system->ProcessRemoteEvent1(0, &g_evCevEquipSoulflash, EvArg('d', serial));
      return true;
    }
    if (flash) OperatorNotice(flash->GetError().c_str());
    return false;
  }
  if (itemClass->m_UseType != 1) return false;
  CCreatureEquipments* equipment = user->GetEquipments();
  if (!equipment) return false;
  if (!equipment->CanEquip(item)) {
    OperatorNotice(equipment->GetError().c_str());
    return false;
  }
  if (part == -1) part = equipment->FindFreePart(item);
  if (part > MAX_EQUIP_PART) return false;
  if (HasBuffOfSpecial(user, 7)) return false;
  if (!system) return false;
  system->ProcessRemoteEvent5(0, &g_evCevEquipAItem, EvArg('c', static_cast<int32_t>(bag)),
                              EvArg('c', static_cast<int32_t>(row)), EvArg('c', static_cast<int32_t>(column)),
                              EvArg('c', static_cast<int32_t>(part)), EvArg('d', serial));
  m_bEquipSent = true;
  m_dwLastEquipTime = now;
  m_nLastEquipPart = part;
  return true;
}

bool CItemOperator_Clt::CanUseItemOnTarget(CItemInstance* item, const STargetInfo& target, int32_t rangeSlack,
                                           uint32_t cdSlack) {
  CItemContainer* bags = UserBags();
  if (!bags || !item) return false;
  SReleaseTarget releaseTarget;
  releaseTarget = ToReleaseTarget(target);
  if (!bags->CheckUseItem(item, &releaseTarget, rangeSlack, cdSlack)) return false;
  if (GetDuelCountdown() > 0) return false;
  CItemClass* itemClass = item->GetItemClass();
  if (CGameCreature* creature = releaseTarget.GetCreature())
    return PkModeAllows(itemClass, creature);
  return true;
}

bool CItemOperator_Clt::CanBeginGroundTarget(CItemInstance* item) {
  CGameUser* user = GetUser();
  if (!user || !item || IsItemExpired(item)) return false;
  if (GetDuelCountdown() > 0) return false;
  CItemClass* itemClass = item->GetItemClass();
  if (!itemClass) return false;
  if (CGameWorld* world = GetGameWorld())
    if (CGameObject* selected = world->FindObject(GetSelectedObjectId()))
      if (!PkModeAllows(itemClass, selected)) return false;
  return ItemUseConditionsHold(user, item);
}

bool CItemOperator_Clt::StopUseRelease(CGameCreature* creature, int32_t reason) {
  (void)creature;
  CGameUser* user = GetUser();
  CItemContainer* bags = UserBags();
  if (!user || !bags || !bags->GetUsingItem()) return false;
  CSkillContainer* skills = user->GetSkills();
  CReleaseAction* release = skills ? skills->GetRunningRelease() : nullptr;
  if (!release || release->state == RELEASE_STATE_START || release->state == RELEASE_STATE_END) return false;
  return release->Stop(reason);
}

void CItemOperator_Clt::RequestStopUse() {
  CItemContainer* bags = UserBags();
  CItemInstance* item = bags ? bags->GetUsingItem() : nullptr;
  CGsItemClt* system = GetGsItemClt();
  if (item && system) system->ProcessRemoteEvent1(0, &g_evCevStopUseAItem, EvArg('d', item->m_Serial));
}

void CItemOperator_Clt::RequestStopCompose() {
  CGsItemClt* system = GetGsItemClt();
  if (system && system->GetUiItemCompose() && system->GetUiItemCompose()->m_wComposingRecipe != 0)
    system->ProcessRemoteEvent0(0, &g_evCevItemStopCompose);
}

bool CItemOperator_Clt::PutOrSetItem(CGameCreature* creature, int bag, int row, int column, CItemInstance* item) {
  (void)creature;
  CItemContainer* bags = UserBags();
  if (!bags) return true;
  if (bags->GetItem(bag, row, column))
    bags->SetItemAt(item, bag, row, column, 0);
  else
    bags->PutItemAt(item, bag, row, column, 0);
  return true;
}

bool CItemOperator_Clt::RemoveItemAt(CGameCreature* creature, int bag, int row, int column) {
  (void)creature;
  if (CItemContainer* bags = UserBags()) bags->RemoveItemAt(bag, row, column, true, 0);
  SetGrid(bag, row, column, false);
  return true;
}

bool CItemOperator_Clt::SetSoulFlashItem(CGameCreature* creature, CItemInstance* item) {
  CSoulFlash* flash = creature ? creature->m_pSoulFlash : nullptr;
  if (!flash) return true;
  if (flash->GetEquipment()) {
    flash->Unequip(true, false, 0);
    flash->Attach(item, true, true);
  } else {
    flash->EquipReplace(item, false, 0);
  }
  return true;
}

int32_t CItemOperator_Clt::GroundCursorFor(const float point[3], bool validGround) {
  CGameUser* user = GetUser();
  CItemContainer* bags = UserBags();
  CItemInstance* item = bags ? bags->GetItemBySerial(m_PendingGroundItem) : nullptr;
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!user || !itemClass) return -1;
  const int32_t maxRange = itemClass->m_ReleaseParam.GetMaxTargetRange(user);
  const int32_t minRange = itemClass->m_ReleaseParam.GetMinTargetRange(user);
  const float dx = point[0] - user->m_position.x, dy = point[1] - user->m_position.y,
              dz = point[2] - user->m_position.z;
  const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
  return d > static_cast<float>(minRange) && d < static_cast<float>(maxRange) && validGround ? game_cursor_aoe_item
                                                                                            : game_cursor_cannotaoe;
}

void CItemOperator_Clt::UpdateGroundCursor() {
  CGameCursor* cursor = GetGameCursor();
  if (!cursor) return;
  EvVector3 point;
  const bool picked = cursor->GetGroundPoint(&point) != 0;
  const float p[3] = {point.x, point.y, point.z};
  const int32_t kind = GroundCursorFor(p, picked);
  if (kind < 0 || cursor->GetCurrentKind() == kind) return;
  CItemContainer* bags = UserBags();
  const int32_t radius = TargetRadius(bags ? bags->GetItemBySerial(m_PendingGroundItem) : nullptr);
  cursor->SetCursor(static_cast<uint32_t>(kind), &radius, 0);
}
