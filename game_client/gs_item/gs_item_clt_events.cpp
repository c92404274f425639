// The handlers of the server's item notifications: the server's word is
// applied to the local player's bags, equipment and soul flash as it comes,
// then the windows that show them are refreshed and the local events other
// clients wait for are raised.
#include <evplat/win32/kernel.h>

#include "base/core/ev_base.h"
#include "base/core/ev_mem_packet.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "gs_skill/gs_skill_talent_clt_ui_study.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "shared/gs_creature/cre_data.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/target_info.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/misc/gs_localize.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/gs_chat/gs_chat.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

namespace {

CItemContainer* PlayerBags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

CCreatureEquipments* PlayerEquipment() {
  CGameUser* user = GetUser();
  return user ? user->GetEquipments() : nullptr;
}

template <class T>
void RefreshWhenShown(T* dialog) {
  if (dialog && dialog->IsShown()) dialog->Refresh();
}

void RefreshSkillStudy() {
  CGsSkillClt* skills = FindGsSkillClt();
  RefreshWhenShown(skills ? skills->GetUiSkillStudy() : nullptr);
}

// The frame clock in milliseconds.
uint32_t NowMs() { return timeGetTime(); }

}  // namespace

CItemInstance* CGsItemClt::ReadItem(ev_base::EvMemPacket* record) {
  if (!record) return nullptr;
  record->BeginRead();
  CItemInstance* item = CreateItemFromPacket(record, false);
  // A code without a template is no item of this client: nothing may show,
  // wear or use it.
  if (item && !FindItemClass(item->m_ItemId)) DeleteItem(item);
  return item;
}

void CGsItemClt::RefreshBagSlot(int32_t bag, int32_t row, int32_t column) {
  if (!m_pUiItem) return;
  m_pUiItem->RefreshSlot(bag, row, column);
  m_pUiItem->RefreshHoverHint();
}

void CGsItemClt::RefreshEquip(int32_t part) {
  if (m_pUiItem) {
    m_pUiItem->RefreshEquipSlot(part);
    m_pUiItem->RefreshHoverHint();
  }
  RefreshWhenShown(m_pUiSFPractice);
  RefreshWhenShown(m_pUiSFBirth);
}

void CGsItemClt::RefreshSoulFlash() {
  if (m_pUiItem) {
    m_pUiItem->RefreshSoulFlashFace();
    m_pUiItem->RefreshHoverHint();
  }
  RefreshWhenShown(m_pUiSFPractice);
}

// ---- bags ----

void CGsItemClt::Event_BagItemUpdate(int32_t code, int32_t bag, int32_t row, int32_t column,
                                     ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  CItemContainer* bags = PlayerBags();
  if (!item) return;
  // A slot outside the bags takes nothing: the record is released.
  if (!bags || !bags->IsValidGrid(bag, row, column) || !m_pItemOperator) {
    DeleteItem(item);
    return;
  }
  m_pItemOperator->PutOrSetItem(GetUser(), bag, row, column, item);
  if (bags->GetItem(bag, row, column) != item) {
    DeleteItem(item);
    return;
  }
  RefreshBagSlot(bag, row, column);
  RefreshSkillStudy();
  if (code > 0 && code < 100)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->BroadcastEvent1(&g_evItemAdded, EvArg('p', static_cast<const void*>(item)));
}

void CGsItemClt::Event_BagItemAdded(int32_t code, int32_t bag, int32_t row, int32_t column,
                                    ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  CItemContainer* bags = PlayerBags();
  if (!item) return;
  if (!bags || !bags->IsValidGrid(bag, row, column) || !bags->SetItemAt(item, bag, row, column, 0) ||
      bags->GetItem(bag, row, column) != item) {
    if (!bags || bags->GetItem(bag, row, column) != item) DeleteItem(item);
    return;
  }
  RefreshBagSlot(bag, row, column);
  RefreshWhenShown(m_pUiItemCompose);
  RefreshSkillStudy();
  if (code > 0 && code < 100)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->BroadcastEvent1(&g_evItemAdded, EvArg('p', static_cast<const void*>(item)));
}

void CGsItemClt::Event_BagItemExchangeGrid(int32_t bag1, int32_t row1, int32_t column1, int32_t bag2, int32_t row2,
                                           int32_t column2) {
  if (CItemContainer* bags = PlayerBags()) bags->ExchangeGrid(bag1, row1, column1, bag2, row2, column2);
  if (!m_pUiItem) return;
  m_pUiItem->RefreshSlot(bag1, row1, column1);
  m_pUiItem->RefreshSlot(bag2, row2, column2);
  m_pUiItem->RefreshHoverHint();
}

void CGsItemClt::Event_BagItemRemoved(int32_t bag, int32_t row, int32_t column) {
  CItemContainer* bags = PlayerBags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (!item) return;
  const uint32_t itemId = item->m_ItemId;
  if (m_pItemOperator) m_pItemOperator->RemoveItemAt(GetUser(), bag, row, column);
  RefreshBagSlot(bag, row, column);
  RefreshWhenShown(m_pUiItemCompose);
  RefreshSkillStudy();
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evItemDeleted, EvArg('d', itemId));
}

// ---- equipment ----

void CGsItemClt::Event_EquipmentChanged(int32_t part, ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  CCreatureEquipments* equipment = PlayerEquipment();
  if (!equipment || !equipment->EquipAt(item, part, false, 0) || equipment->GetEquip(part) != item) DeleteItem(item);
  RefreshEquip(part);
}

void CGsItemClt::Event_EquipmentEquiped(int32_t part, ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  CCreatureEquipments* equipment = PlayerEquipment();
  CItemInstance* worn = equipment && CCreatureEquipments::IsValidEquipPart(part) ? equipment->GetEquip(part) : nullptr;
  if (!equipment || (worn && worn->IsSame(item)) || !equipment->EquipAt(item, part, false, 0) ||
      equipment->GetEquip(part) != item)
    DeleteItem(item);
  RefreshEquip(part);
  UpdateSuitEffect(GetUser());
}

void CGsItemClt::Event_EquipmentUnequiped(int32_t part) {
  CCreatureEquipments* equipment = PlayerEquipment();
  if (equipment && CCreatureEquipments::IsValidEquipPart(part) && equipment->GetEquip(part))
    equipment->Unequip(part, true, true, 0);
  RefreshEquip(part);
  UpdateSuitEffect(GetUser());
}

// ---- soul flash ----

void CGsItemClt::Event_SoulFlashChanged(ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  CGameUser* user = GetUser();
  if (!user || !user->m_pSoulFlash || !m_pItemOperator)
    DeleteItem(item);
  else
    m_pItemOperator->SetSoulFlashItem(user, item);
  RefreshSoulFlash();
}

void CGsItemClt::Event_SoulFlashEquiped(ev_base::EvMemPacket* record) {
  CItemInstance* item = ReadItem(record);
  if (!item) return;
  CGameUser* user = GetUser();
  CSoulFlash* flash = user ? user->m_pSoulFlash : nullptr;
  if (!flash || (flash->GetEquipment() && flash->GetEquipment()->IsSame(item)) ||
      !flash->EquipReplace(item, false, 0))
    DeleteItem(item);
  RefreshSoulFlash();
}

void CGsItemClt::Event_SoulFlashUnequiped() {
  CGameUser* user = GetUser();
  CSoulFlash* flash = user ? user->m_pSoulFlash : nullptr;
  if (flash && flash->GetEquipment()) flash->Unequip(true, true, 0);
  RefreshSoulFlash();
}

void CGsItemClt::Event_SfBirthBegin() {
  if (!m_pUiSFBirth) return;
  m_pUiSFBirth->Hide();
  m_pUiSFBirth->m_StartTime = CUiSFDialog::s_pfnClock();
}

void CGsItemClt::Event_SfBirthEnd(bool success) {
  if (m_pUiSFBirth) m_pUiSFBirth->EndBirth(success);
}

void CGsItemClt::Event_SfPracticeBegin() {
  if (!m_pUiSFPractice) return;
  m_pUiSFPractice->Hide();
  m_pUiSFPractice->m_StartTime = CUiSFDialog::s_pfnClock();
}

void CGsItemClt::Event_SfPracticeEnd(bool success) {
  if (m_pUiSFPractice) m_pUiSFPractice->EndPractice(success);
}

void CGsItemClt::SetSoulFlashCombat(bool on) {
  CGameUser* user = GetUser();
  CPresent* present = GetPresent();
  CPresentCreature* shown =
      user && present ? present->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())) : nullptr;
  if (!shown || !shown->m_pGameCre || !shown->m_pGameCre->m_pSoulFlash) return;
  shown->m_pGameCre->m_pSoulFlash->m_bInCombat = on;
  shown->RefreshSoulFlash();
}

void CGsItemClt::Event_SoulFlashCombatBegin() { SetSoulFlashCombat(true); }
void CGsItemClt::Event_SoulFlashCombatEnd() { SetSoulFlashCombat(false); }

// ---- use ----

void CGsItemClt::Event_ItemUseBegin(int32_t bag, int32_t row, int32_t column, ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  STargetInfo target;
  if (!target.Serialize(*record) || record->IsError()) return;
  if (m_pItemOperator) m_pItemOperator->UseItemAt(GetUser(), bag, row, column, &target, false);
}

void CGsItemClt::Event_ItemUseEnd(int32_t bag, int32_t row, int32_t column, int32_t result, bool inBattle) {
  CGameUser* user = GetUser();
  CItemContainer* bags = PlayerBags();
  if (user && bags && bags->GetUsingItem() && m_pItemOperator) m_pItemOperator->StopUseRelease(user, result);
  if (CGsSkillClt* skills = FindGsSkillClt()) skills->GetCastBar()->End(result == 1);
  if (!user) return;
  if (inBattle && !user->m_bInBattle)
    user->OnEnterBattle();
  else if (!inBattle && user->m_bInBattle)
    user->OnLeaveBattle();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (item && item->GetItemClass() && item->GetItemClass()->m_Type == CItemOperator_Clt::TYPE_RIDE &&
      user->m_rideItemSerial == 1)
    user->m_rideItemSerial = item->m_Serial;
}

// ---- dialogs ----

void CGsItemClt::Event_ItemEnchantShow(uint32_t) {
  if (m_pUiItem) m_pUiItem->Show();
  if (m_pUiItemEnchant) m_pUiItemEnchant->Show();
}

void CGsItemClt::Event_ItemEnchantResult(bool result) {
  if (!m_pUiItemEnchant) return;
  m_pUiItemEnchant->Refresh();
  m_pUiItemEnchant->OnEnchantResult(result);
}

void CGsItemClt::Event_ItemIdentifyShow(uint32_t) {
  if (m_pUiItem) m_pUiItem->Show();
  if (m_pUiItemIdentify) m_pUiItemIdentify->Show();
}

void CGsItemClt::Event_ItemIdentifyResult(bool result) {
  if (!m_pUiItemIdentify) return;
  m_pUiItemIdentify->Refresh();
  m_pUiItemIdentify->OnIdentifyResult(result);
}

void CGsItemClt::Event_ItemSmithingShow(uint32_t) {
  if (m_pUiItem) m_pUiItem->Show();
  if (m_pUiItemSmithing) m_pUiItemSmithing->Show();
}

void CGsItemClt::Event_ItemSmithingResult(bool result) {
  if (!m_pUiItemSmithing) return;
  m_pUiItemSmithing->Refresh();
  m_pUiItemSmithing->OnSmithingResult(result);
}

void CGsItemClt::Event_SoulMakeStoneShow(uint32_t) {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetSoulPanel()) world->GetSoulPanel()->Show();
}

void CGsItemClt::Event_SoulMakeStoneResult(bool result, uint32_t) {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetSoulPanel()) world->GetSoulPanel()->OnResult(result);
}

void CGsItemClt::Event_SoulStoneComposeShow(uint32_t) {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetSoulStoneCompose()) world->GetSoulStoneCompose()->Show();
}

void CGsItemClt::Event_SoulStoneComposeResult(uint32_t) {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetSoulStoneCompose()) world->GetSoulStoneCompose()->Refresh();
}

void CGsItemClt::Event_SoulGemmyPickOffShow(uint32_t) {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetGemPickOff()) world->GetGemPickOff()->Show();
}

void CGsItemClt::Event_SoulGemmyPickOffResult() {
  UiLayerWorld* world = GetUiLayerWorld();
  if (world && world->GetGemPickOff()) world->GetGemPickOff()->Refresh();
}

void CGsItemClt::Event_SoulFlashBirthShow(uint32_t) {
  if (CGsItemClt* items = GetGsItemClt())
    if (items->m_pUiSFBirth) items->m_pUiSFBirth->Show();
}

void CGsItemClt::Event_SoulFlashCombatHit(ev_base::EvMemPacket* record) {
  if (!record) return;
  record->BeginRead();
  uint16_t templateId = 0;
  uint32_t objectId = 0;
  if (!record->ReadBytes(&templateId, 2) || !record->ReadBytes(&objectId, 4) || record->IsError()) return;
  CSoulFlashClass* soulFlash = FindSoulFlashClass(templateId);
  CPresent* present = GetPresent();
  CPresentCreature* shown = present ? present->FindPresentCreature(objectId) : nullptr;
  if (!soulFlash || !shown) return;
  shown->AddEffect(soulFlash->m_ActiveHurtEffect.c_str(), 0, "root", 0, true, nullptr,
                   soulFlash->m_ActiveHurtEffectScale);
}

void CGsItemClt::Event_ItemComposeList(uint32_t skill, ev_base::EvMemPacket* record) {
  CUiItemCompose* dialog = m_pUiItemCompose;
  CGameUser* user = GetUser();
  if (!dialog) return;
  dialog->m_Recipes.clear();
  if (user && user->GetSkills()) user->GetSkills()->ClearComposingCds();
  dialog->m_nLifeSkill = static_cast<int32_t>(skill);
  if (record) {
    record->BeginRead();
    uint16_t count = 0;
    if (record->ReadBytes(&count, 2)) {
      for (uint16_t i = 0; i < count; ++i) {
        uint16_t recipe = 0;
        if (!record->ReadBytes(&recipe, 2)) break;
        const SItemCompose* row = GetComposeTable() ? GetComposeTable()->Find(recipe) : nullptr;
        CItemClass* product = row ? FindItemClass(static_cast<uint32_t>(row->Product)) : nullptr;
        if (row && row->NeedSkill == static_cast<int32_t>(skill) && product && CreData_IsPartyOpen(product->m_Party))
          dialog->m_Recipes.push_back(row);
      }
      uint16_t cds = 0;
      if (!record->IsError() && record->ReadBytes(&cds, 2)) {
        for (uint16_t i = 0; i < cds; ++i) {
          uint16_t id = 0;
          uint32_t remaining = 0;
          if (!record->ReadBytes(&id, 2) || !record->ReadBytes(&remaining, 4)) break;
          if (remaining > 0 && user && user->GetSkills()) user->GetSkills()->SetComposingCdEndTime(id, NowMs() + remaining);
        }
      }
    }
  }
  dialog->SortRecipes();
  const int selected = dialog->GetSelectedRow();
  if (selected < 0 || static_cast<size_t>(selected) >= dialog->m_Recipes.size())
    if (auto* list = dynamic_cast<ui::EvUiListBox*>(dialog->W(CUiItemCompose::CW_LIST))) list->SelectRow(-1);
  dialog->Show();
}

void CGsItemClt::Event_ItemComposeBegin(uint32_t recipe) {
  if (CGsSkillClt* skills = FindGsSkillClt()) skills->GetCastBar()->Reset("");
  if (!m_pUiItemCompose) return;
  m_pUiItemCompose->m_wComposingRecipe = static_cast<uint16_t>(recipe);
  m_pUiItemCompose->m_dwComposeStart = timeGetTime();
}

void CGsItemClt::Event_ItemComposeEnd(uint32_t recipe, int32_t result, uint32_t coolDown) {
  CGameUser* user = GetUser();
  if (coolDown != 0 && user && user->GetSkills())
    user->GetSkills()->SetComposingCdEndTime(static_cast<int32_t>(recipe), NowMs() + coolDown);
  if (CGsSkillClt* skills = FindGsSkillClt()) skills->GetCastBar()->End(result != 0);
  CUiItemCompose* dialog = m_pUiItemCompose;
  if (!dialog) return;
  dialog->m_wComposingRecipe = 0;
  dialog->m_dwComposeStart = 0;
  if (result == 0) return;
  --dialog->m_nRepeatCount;
  const int most = dialog->GetMaxComposeCount();
  if (dialog->m_nRepeatCount > most) dialog->m_nRepeatCount = most;
  if (dialog->m_nRepeatCount > 0) dialog->StartCompose();
  dialog->Refresh();
}

// ---- whole refreshes ----

void CGsItemClt::Event_ItemRefreshContainer(ev_base::EvMemPacket* record) {
  CItemContainer* bags = PlayerBags();
  if (!bags || !record) return;
  record->BeginRead();
  bags->Serialize(*record, 0);
  if (m_pUiItem) m_pUiItem->Refresh();
}

void CGsItemClt::Event_ItemRefreshEquipment(ev_base::EvMemPacket* record) {
  CCreatureEquipments* equipment = PlayerEquipment();
  if (!equipment || !record) return;
  record->BeginRead();
  equipment->Serialize(*record);
  if (m_pUiItem) m_pUiItem->Refresh();
}

void CGsItemClt::Event_ItemOtherEquipmentData(uint32_t objectId, ev_base::EvMemPacket* record) {
  if (!FindWorldCreature(objectId) || !record || !m_pUiSeeEquipment) return;
  CGameCreature* shown = m_pUiSeeEquipment->UseShowCreature();
  shown->SetObjectId(static_cast<int32_t>(objectId));
  record->BeginRead();
  if (shown->GetEquipments() && shown->GetEquipments()->Serialize(*record)) m_pUiSeeEquipment->Show();
}

// ---- set home and call friend ----

void CGsItemClt::Event_ItemSetHomeRequest(uint32_t value) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_iUserValue1 = static_cast<int32_t>(value);
  box->m_okHandlers.Add(ui::UiHandler(&CGsItemClt::OnSetHomeConfirm, this));
  box->Show(LanFind("MSG_SETHOME_REQUEST"), "", true, true);
}

void CGsItemClt::OnSetHomeConfirm(ui::EvUiWidget*, ui::SUiEvent* event) {
  const ui::EvUiMessageBox* box = event ? reinterpret_cast<const ui::EvUiMessageBox*>(event->Arg1) : nullptr;
  if (!box) return;
  ProcessRemoteEvent1(0, &g_evCevItemSethomeResponse, EvArg('d', static_cast<uint32_t>(box->m_iUserValue1)));
}

void CGsItemClt::Event_ItemCallFriendRequest(const char* name, uint32_t value, float x, float y) {
  AddReminder(name ? name : "", value, x, y);
}

bool CGsItemClt::AddReminder(const std::string& name, uint32_t value, float x, float y) {
  // The question waits on the misc client's reminder bar; without that
  // client nothing is asked.
  CGameSystemMiscClt* misc = GetGameSystemMiscClt();
  if (!misc) return false;
  misc->AddReminder([this, name, value, x, y]() { OnRemindRequestCallFriend(name, value, x, y); });
  return true;
}

void CGsItemClt::OnRemindRequestCallFriend(const std::string& name, uint32_t value, float x, float y) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  m_callFriendBoxes[box] = SCallFriend{name, value, x, y};
  box->m_okHandlers.Add(ui::UiHandler(&CGsItemClt::OnCallFriendAccept, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&CGsItemClt::OnCallFriendRefuse, this));
  // A box closed without an answer forgets its question too.
  box->m_closeHandlers.Add(ui::UiHandler(&CGsItemClt::OnCallFriendClosed, this));
  char text[2048];
  snprintf(text, sizeof text, "%s", LanFind("msg_callfriend_request"));
  std::string message = text;
  const size_t at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, name);
  if (message.size() >= sizeof text) message.resize(sizeof text - 1);
  box->Show(message.c_str(), "", true, true);
}

void CGsItemClt::AnswerCallFriend(ui::SUiEvent* event, bool accept) {
  const void* box = event ? reinterpret_cast<const void*>(event->Arg1) : nullptr;
  auto it = m_callFriendBoxes.find(box);
  if (it == m_callFriendBoxes.end()) return;
  const SCallFriend answer = it->second;
  m_callFriendBoxes.erase(it);
  ProcessRemoteEvent5(0, &g_evCevItemCallfriendResponse, EvArg('s', static_cast<const void*>(answer.user.c_str())),
                      EvArg('d', answer.item), EvArg('f', answer.x), EvArg('f', answer.y), EvArg('b', accept));
}

void CGsItemClt::OnCallFriendAccept(ui::EvUiWidget*, ui::SUiEvent* event) { AnswerCallFriend(event, true); }
void CGsItemClt::OnCallFriendClosed(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (event) m_callFriendBoxes.erase(reinterpret_cast<const void*>(event->Arg1));
}
void CGsItemClt::OnCallFriendRefuse(ui::EvUiWidget*, ui::SUiEvent* event) { AnswerCallFriend(event, false); }
