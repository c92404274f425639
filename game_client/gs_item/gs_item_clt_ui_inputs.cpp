// The inventory window's side inputs: the conversion of unbound money into
// bound money, the pop-up menu's "SeeEquipment" entry on another player and
// the clicks and hint of the soul-flash face on the action bar.
#include <cstdio>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "client_events.h"
#include "game_client.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_model.h"
#include "ui/evui_richtext.h"
#include "actor/ev_actor_instance.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/soul_flash_class.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"

namespace {

enum { GOLD_FRAME = 0, GOLD_OK = 1, GOLD_CANCEL = 2, MONEY_CHANGE = 3, SOUL_FLASH_FACE = 7, SEE_EQUIPMENT_ORDER = 100 };

void InputNotice(const char* text) {
  if (text && *text) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

// The player's money that is not bound.
uint32_t UnboundMoney(const CGameCreature* user) { return user->GetMoney(3) - user->GetMoney(1); }

bool InputTradeProtectionOver(CGameUser* user) {
  if (user->CanTradeNow()) return true;
  char text[2048];
  FormatBufInt(text, sizeof text, LanFind("msg_trade_forbid_self"), g_nForbidTradeInterval);
  InputNotice(text);
  return false;
}

}  // namespace

void CUiItem::BindSideInputs() {
  if (!m_ToConvert_Money.Attach("layWorld.frmGoldChange.1647"))
    EvAssertFailed("m_ToConvert_Money.Load(\"layWorld.frmGoldChange.1647\")", "gs_item_clt_ui", __LINE__);
  if (!m_UnBind_Money.Attach("layWorld.frmGoldChange.wtGold1"))
    EvAssertFailed("m_UnBind_Money.Load(\"layWorld.frmGoldChange.wtGold1\")", "gs_item_clt_ui", __LINE__);
  m_ToConvert_Money.SetEditable(false);
  m_ToConvert_Money.Clear();
  m_UnBind_Money.SetEditable(true);
  m_UnBind_Money.Clear();
  ui::EvUiWidget* frame = m_others[GOLD_FRAME];
  if (frame) {
    frame->Hide();
    if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(frame);
  }
  if (m_bSideInputsBound) return;
  m_bSideInputsBound = true;
  m_UnBind_Money.changeHandlers.Add(ui::UiHandler(&CUiItem::OnUnbindMoneyChanged, this));
  if (ui::EvUiWidget* button = m_others[MONEY_CHANGE])
    button->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnMoneyChangeClick, this));
  if (ui::EvUiWidget* ok = m_others[GOLD_OK]) ok->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnGoldChangeOk, this));
  if (ui::EvUiWidget* cancel = m_others[GOLD_CANCEL])
    cancel->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnGoldChangeCancel, this));
  if (ui::EvUiWidget* face = m_others[SOUL_FLASH_FACE]) {
    face->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnSoulFlashFaceLClick, this));
    face->m_OnRClick.Add(ui::UiHandler(&CUiItem::OnSoulFlashFaceRClick, this));
    face->m_OnHint.Add(ui::UiHandler(&CUiItem::OnSoulFlashFaceHint, this));
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->Subscribe(&g_evPopmenuAddItem, this, EV_HANDLER(&CUiItem::OnPopmenuAddItem));
}

// ---- money conversion ----

uint32_t CUiItem::GetConvertedMoney() const {
  return static_cast<uint32_t>(static_cast<double>(m_UnBind_Money.GetValue()) * g_fConvertToBindMoneyRate);
}

void CUiItem::OnMoneyChangeClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  ui::EvUiWidget* frame = m_others[GOLD_FRAME];
  if (!user || !frame || !InputTradeProtectionOver(user)) return;
  if (frame->getVisible()) {
    frame->Hide();
    return;
  }
  frame->Show();
  m_UnBind_Money.Clear();
  m_ToConvert_Money.Clear();
}

void CUiItem::OnUnbindMoneyChanged(ui::EvUiWidget*, ui::SUiEvent*) { m_ToConvert_Money.SetValue(GetConvertedMoney()); }

void CUiItem::OnGoldChangeOk(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user) return;
  const uint32_t amount = m_UnBind_Money.GetValue();
  if (amount == 0) {
    InputNotice(LanFind("msg_toconvetmoney_toosmall"));
    return;
  }
  if (amount > UnboundMoney(user)) {
    InputNotice(LanFind("msg_toconvetmoney_toolarge"));
    return;
  }
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  char text[2048];
  FormatBuf0(text, sizeof text, LanFind("msg_toconvetmoney_confirm"));
  box->m_okHandlers.Add(ui::UiHandler(&CUiItem::OnConvertMoneyConfirm, this));
  if (ui::EvUiWidget* form = box->GetForm()) form->SetParam1(amount);
  box->Show(text, "", true, true);
}

void CUiItem::OnConvertMoneyConfirm(ui::EvUiWidget*, ui::SUiEvent* event) {
  CGameUser* user = GetUser();
  const auto* box = event ? reinterpret_cast<const ui::EvUiMessageBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* form = box ? box->GetForm() : nullptr;
  const uint32_t amount = form ? form->getParam1() : 0;
  if (!user || amount == 0) return;
  // The player may have spent some meanwhile.
  if (amount > UnboundMoney(user)) {
    InputNotice(LanFind("msg_toconvetmoney_toolarge"));
    return;
  }
  if (CGameClient* client = GetGameClient())
    client->ProcessRemoteEvent2(0, &g_evUserConvertMoney, EvArg('d', amount), EvArg('i', 1));
  if (ui::EvUiWidget* frame = m_others[GOLD_FRAME]) frame->Hide();
}

void CUiItem::OnGoldChangeCancel(ui::EvUiWidget*, ui::SUiEvent*) {
  if (ui::EvUiWidget* frame = m_others[GOLD_FRAME]) frame->Hide();
}

// ---- "SeeEquipment" ----

void CUiItem::OnPopmenuAddItem(void* object) {
  auto* target = static_cast<SPopmenuObject*>(object);
  CGameUser* user = GetUser();
  UiLayerWorld* world = GetUiLayerWorld();
  if (!target || !user || !world || target->nKind != SPopmenuObject::KIND_PLAYER || target->dwObjId == 0 ||
      !CGsItemClt::s_bCanSeeOtherEquipment || target->dwObjId == static_cast<uint32_t>(user->GetObjectId()))
    return;
  // The menu frees the listener itself when the table has no such entry.
  world->GetPopmenu().AddItem(this, &CUiItem::OnPopmenu_SeeEquipment, target, "SeeEquipment", "builtin",
                              SEE_EQUIPMENT_ORDER, 0, 0, "", "");
}

void CUiItem::OnPopmenu_SeeEquipment(SPopmenuObject* object, int32_t mode, const std::string&) {
  if (mode != CUIPopmenu::mode_select || !object || object->dwObjId == 0) return;
  if (CGsItemClt* items = GetGsItemClt())
    items->ProcessRemoteEvent1(0, &g_evCevItemSeeEquipment, EvArg('d', object->dwObjId));
}

// ---- the soul-flash face ----

void CUiItem::OnSoulFlashFaceLClick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CSoulFlash* flash = user ? user->m_pSoulFlash : nullptr;
  if (!flash) return;
  if (flash->CanCombat()) {
    if (CGsItemClt* items = GetGsItemClt()) items->ProcessRemoteEvent0(0, &g_evCevSoulflashBegincombat);
  } else {
    InputNotice(flash->GetError().c_str());
  }
}

void CUiItem::OnSoulFlashFaceRClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsItemClt* items = GetGsItemClt()) items->ProcessRemoteEvent0(0, &g_evCevUnequipSoulflash);
}

void CUiItem::OnSoulFlashFaceHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  CSoulFlash* flash = user ? user->m_pSoulFlash : nullptr;
  CItemInstance* held = flash ? flash->GetEquipment() : nullptr;
  CGsItemClt* items = GetGsItemClt();
  if (!held || !items || !sender) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, user, held, nullptr, nullptr, false, false);
  sender->SetHintRichText(hint);
}

void CUiItem::RefreshSoulFlashFace() {
  CGameUser* user = GetUser();
  ui::EvUiWidget* face = m_others.size() > SOUL_FLASH_FACE ? m_others[SOUL_FLASH_FACE] : nullptr;
  if (!user || !face) return;
  CSoulFlash* flash = user->m_pSoulFlash;
  CItemInstance* held = flash ? flash->GetEquipment() : nullptr;
  std::string name;
  float scale = 2.0f;
  if (held) {
    face->ModifyFlag(ui::UIFLAG_HINT, 0);
    CItemClass* itemClass = held->GetItemClass();
    SSoulFlashData data;
    const CSoulFlashClass* flashClass = itemClass && LoadSoulFlashData(held, &data) ? data.GetClass(itemClass) : nullptr;
    if (!flashClass) return;
    const bool ready = ::GetServerTime() > data.m_LastCombatTime + GetSoulFlashCD(data.m_Mode);
    name = ready ? flashClass->m_ActiveUiModel : flashClass->m_UiModel;
    scale = flashClass->m_UiModelScale;
  } else {
    face->ModifyFlag(0, 0x600);
    name = "ui_soulflash_default";
  }
  if (name == m_strFaceModel || ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun) return;
  ui::IUiModelFactory* factory = ui::EvUiGetDesktop().GetModelFactory();
  ui::IUiModel* model = factory ? factory->CreateModel(name.c_str()) : nullptr;
  if (!model) return;
  auto* made = dynamic_cast<ui::EvUiModelImpl_Ev*>(model);
  if (EV_ActorInstance* instance = made ? made->GetActorInstance() : nullptr) {
    instance->SetScale(scale, scale, scale);
    instance->PlayPose("effect", true, 1.0f, false, false, false);
    face->SetCoverModel(model);
    m_strFaceModel = name;
  }
  // The creating reference goes either way: a model without an actor is dropped.
  model->Release();
}
