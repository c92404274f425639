#include "gs_item/gs_item_clt.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/data/ev_ini.h"
#include "client_events.h"
#include "shared/misc/server_time.h"
#include "game_cursor.h"
#include "gs_item/item_operator_clt.h"
#include "gs_order/gs_order_clt.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "script/ev_lua.h"
#include "script/ev_script_var.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_common.h"
#include "gs_item/gs_item_clt_hint.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "ui/ui_main.h"
#include "ui/evui_richtext.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"
#include <cstdlib>

namespace {

const EvClassHandlerEntry kItemHandlers[] = {
    {&g_evSevBagItemUpdate, EV_HANDLER(&CGsItemClt::Event_BagItemUpdate)},
    {&g_evSevBagItemExchangeGrid, EV_HANDLER(&CGsItemClt::Event_BagItemExchangeGrid)},
    {&g_evSevBagItemRemoved, EV_HANDLER(&CGsItemClt::Event_BagItemRemoved)},
    {&g_evSevBagItemAdded, EV_HANDLER(&CGsItemClt::Event_BagItemAdded)},
    {&g_evSevEquipmentChanged, EV_HANDLER(&CGsItemClt::Event_EquipmentChanged)},
    {&g_evSevEquipmentEquiped, EV_HANDLER(&CGsItemClt::Event_EquipmentEquiped)},
    {&g_evSevEquipmentUnequiped, EV_HANDLER(&CGsItemClt::Event_EquipmentUnequiped)},
    {&g_evSevSoulflashChanged, EV_HANDLER(&CGsItemClt::Event_SoulFlashChanged)},
    {&g_evSevSoulflashEquiped, EV_HANDLER(&CGsItemClt::Event_SoulFlashEquiped)},
    {&g_evSevSoulflashUnequiped, EV_HANDLER(&CGsItemClt::Event_SoulFlashUnequiped)},
    {&g_evSevSfBirthBegin, EV_HANDLER(&CGsItemClt::Event_SfBirthBegin)},
    {&g_evSevSfBirthEnd, EV_HANDLER(&CGsItemClt::Event_SfBirthEnd)},
    {&g_evSevSfPracticeBegin, EV_HANDLER(&CGsItemClt::Event_SfPracticeBegin)},
    {&g_evSevSfPracticeEnd, EV_HANDLER(&CGsItemClt::Event_SfPracticeEnd)},
    {&g_evSevSoulflashCombatbegin, EV_HANDLER(&CGsItemClt::Event_SoulFlashCombatBegin)},
    {&g_evSevSoulflashCombatend, EV_HANDLER(&CGsItemClt::Event_SoulFlashCombatEnd)},
    {&g_evSevItemUseBegin, EV_HANDLER(&CGsItemClt::Event_ItemUseBegin)},
    {&g_evSevItemUseEnd, EV_HANDLER(&CGsItemClt::Event_ItemUseEnd)},
    {&g_evSevItemEnchantShow, EV_HANDLER(&CGsItemClt::Event_ItemEnchantShow)},
    {&g_evSevItemEnchantResult, EV_HANDLER(&CGsItemClt::Event_ItemEnchantResult)},
    {&g_evSevItemIdentifyShow, EV_HANDLER(&CGsItemClt::Event_ItemIdentifyShow)},
    {&g_evSevItemIdentifyResult, EV_HANDLER(&CGsItemClt::Event_ItemIdentifyResult)},
    {&g_evSevItemSmithingShow, EV_HANDLER(&CGsItemClt::Event_ItemSmithingShow)},
    {&g_evSevItemSmithingResult, EV_HANDLER(&CGsItemClt::Event_ItemSmithingResult)},
    {&g_evSevSoulMakestoneShow, EV_HANDLER(&CGsItemClt::Event_SoulMakeStoneShow)},
    {&g_evSevSoulMakeStoneResult, EV_HANDLER(&CGsItemClt::Event_SoulMakeStoneResult)},
    {&g_evSevSoulStonecomposeShow, EV_HANDLER(&CGsItemClt::Event_SoulStoneComposeShow)},
    {&g_evSevSoulStonecomposeResult, EV_HANDLER(&CGsItemClt::Event_SoulStoneComposeResult)},
    {&g_evSevSoulGemmypickoffShow, EV_HANDLER(&CGsItemClt::Event_SoulGemmyPickOffShow)},
    {&g_evSevSoulGemmypickoffResult, EV_HANDLER(&CGsItemClt::Event_SoulGemmyPickOffResult)},
    {&g_evSevSoulFlashbirthShow, EV_HANDLER(&CGsItemClt::Event_SoulFlashBirthShow)},
    {&g_evSevSoulflashCombatHit, EV_HANDLER(&CGsItemClt::Event_SoulFlashCombatHit)},
    {&g_evSevItemComposeList, EV_HANDLER(&CGsItemClt::Event_ItemComposeList)},
    {&g_evSevItemComposeBegin, EV_HANDLER(&CGsItemClt::Event_ItemComposeBegin)},
    {&g_evSevItemComposeEnd, EV_HANDLER(&CGsItemClt::Event_ItemComposeEnd)},
    {&g_evSevItemRefreshContainer, EV_HANDLER(&CGsItemClt::Event_ItemRefreshContainer)},
    {&g_evSevItemRefreshEquipment, EV_HANDLER(&CGsItemClt::Event_ItemRefreshEquipment)},
    {&g_evSevItemSethomeRequest, EV_HANDLER(&CGsItemClt::Event_ItemSetHomeRequest)},
    {&g_evSevItemCallfriendRequest, EV_HANDLER(&CGsItemClt::Event_ItemCallFriendRequest)},
    {&g_evSevItemOtherEquipmentData, EV_HANDLER(&CGsItemClt::Event_ItemOtherEquipmentData)},
    {nullptr, EvEventHandler()},
};

template <class T>
void Replace(T*& dialog) {
  delete dialog;
  dialog = new T();
}

// The frame of the hint the desktop shows; null when none is made.
ui::EvUiWidget* HintForm() {
  if (!DesktopRunning()) return nullptr;
  return ui::EvUiGetDesktop().GetDefaultHint();
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGsItemClt, CGsItem, 0, kItemHandlers)

bool CGsItemClt::s_bCanSeeOtherEquipment = true;
std::string CGsItemClt::s_strItemSmithingShowModel;
std::string CGsItemClt::s_strItemIdentifyShowModel;
bool CGsItemClt::s_bItemSmithingShowSelectLuckStone = true;

ui::SUiPoint PlaceBeside(const ui::SUiRect& anchor, int32_t w, int32_t h, const ui::SUiRect& screen) {
  ui::SUiPoint p;
  p.x = anchor.right + 10 + w - 1 > screen.right ? anchor.left - 10 - w + 1 : anchor.right + 10;
  p.y = anchor.top + h - 1 > screen.bottom ? anchor.bottom - h + 1 : anchor.top;
  return p;
}

CGsItemClt::CGsItemClt()
    : m_pUiItem(nullptr),
      m_pUiItemIdentify(nullptr),
      m_pUiItemSmithing(nullptr),
      m_pUiItemCompose(nullptr),
      m_pUiSeeEquipment(nullptr),
      m_pUiItemEnchant(nullptr),
      m_pUiSFBirth(nullptr),
      m_pUiSFPractice(nullptr),
      m_Sender(this),
      m_pItemOperator(nullptr),
      m_pOrderMatrix(nullptr),
      m_pOrderPicture(nullptr),
      m_nHintOrderItemId(0),
      m_pEquipCompare1(nullptr),
      m_pEquipCompare2(nullptr),
      m_nHintCompareItemId(0) {
  for (ui::EvUiWidget*& cell : m_apOrderCell) cell = nullptr;
  m_pRemoteSender = &m_Sender;
}

CGsItemClt::~CGsItemClt() {
  m_pRemoteSender = nullptr;
  FreeAllSubscriptions(this);
  DeleteDialogs();
  ReleaseWidgets();
  delete m_pItemOperator;
  m_pItemOperator = nullptr;
}

void CGsItemClt::DeleteDialogs() {
  delete m_pUiItem;
  m_pUiItem = nullptr;
  delete m_pUiItemIdentify;
  m_pUiItemIdentify = nullptr;
  delete m_pUiItemSmithing;
  m_pUiItemSmithing = nullptr;
  delete m_pUiItemCompose;
  m_pUiItemCompose = nullptr;
  delete m_pUiSeeEquipment;
  m_pUiSeeEquipment = nullptr;
  delete m_pUiItemEnchant;
  m_pUiItemEnchant = nullptr;
  delete m_pUiSFBirth;
  m_pUiSFBirth = nullptr;
  delete m_pUiSFPractice;
  m_pUiSFPractice = nullptr;
}

void CGsItemClt::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  if (alive) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    desktop.HintHandlers.Remove(ui::UiHandler(&CGsItemClt::OnAnyHint, this));
    for (ui::EvUiWidget* top : {m_pOrderMatrix, m_pEquipCompare1, m_pEquipCompare2})
      if (top) desktop.RemoveTopRenderWidget(top->getId());
  }
  for (ui::EvUiWidget** widget : {&m_pOrderMatrix, &m_pOrderPicture, &m_pEquipCompare1, &m_pEquipCompare2}) {
    if (*widget && alive) (*widget)->Release();
    *widget = nullptr;
  }
  for (ui::EvUiWidget*& cell : m_apOrderCell) {
    if (cell && alive) cell->Release();
    cell = nullptr;
  }
}

void CGsItemClt::ReadSettings() {
  EvLuaBase* script = m_pItemScript;
  auto flag = [script](const char* name) {
    if (!script) return false;
    EvScriptVar& value = script->GetScriptVar(name);
    return value.GetKind() == EV_SCRIPTVAR_BOOL && value.GetBool();
  };
  auto text = [script](const char* name) {
    if (!script) return std::string();
    EvScriptVar& value = script->GetScriptVar(name);
    return value.GetKind() == EV_SCRIPTVAR_STRING ? value.GetString() : std::string();
  };
  s_bCanSeeOtherEquipment = flag("CanSeeOtherEquipment");
  s_strItemSmithingShowModel = text("ItemSmithingShowModel");
  s_strItemIdentifyShowModel = text("ItemIdentifyShowModel");
  s_bItemSmithingShowSelectLuckStone = flag("ItemSmithingShowSelectLuckStone");
}

bool CGsItemClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  ReadSettings();
  delete m_pItemOperator;
  m_pItemOperator = new CItemOperator_Clt();
  Replace(m_pUiItem);
  if (!m_pUiItem->Init()) return false;
  Replace(m_pUiItemIdentify);
  if (!m_pUiItemIdentify->Init()) return false;
  Replace(m_pUiItemSmithing);
  if (!m_pUiItemSmithing->Init()) return false;
  Replace(m_pUiItemCompose);
  if (!m_pUiItemCompose->Init()) return false;
  Replace(m_pUiSeeEquipment);
  if (!m_pUiSeeEquipment->Init()) return false;
  Replace(m_pUiItemEnchant);
  if (!m_pUiItemEnchant->Init()) return false;
  Replace(m_pUiSFBirth);
  if (!m_pUiSFBirth->Init()) return false;
  Replace(m_pUiSFPractice);
  if (!m_pUiSFPractice->Init()) return false;

  ReleaseWidgets();
  UiFindWidget("layWorld.OrderMatrix", &m_pOrderMatrix);
  UiFindWidget("layWorld.OrderMatrix.OrderPicture", &m_pOrderPicture);
  UiFindWidget("layWorld.EquipCompair1", &m_pEquipCompare1);
  UiFindWidget("layWorld.EquipCompair2", &m_pEquipCompare2);
  if (DesktopRunning()) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    for (ui::EvUiWidget* top : {m_pOrderMatrix, m_pEquipCompare1, m_pEquipCompare2})
      if (top) desktop.AddTopRenderWidget(top);
    ui::EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
    ui::IUiImageFactory* images = desktop.GetImageFactory();
    for (ui::EvUiWidget*& cell : m_apOrderCell) {
      cell = factory && m_pOrderMatrix ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
      if (!cell) continue;
      m_pOrderMatrix->AddChild(cell);
      if (ui::IUiImage* image = images ? images->CreateImage("uitex_14") : nullptr) {
        image->SetSourceRect(ui::SUiRect(5, 236, 36, 266));
        cell->SetBackgroundImageObject(image);
        image->Release();
      }
    }
    const ui::SUiEventHandler hint = ui::UiHandler(&CGsItemClt::OnAnyHint, this);
    if (!desktop.HintHandlers.Contains(hint)) desktop.HintHandlers.Add(hint);
  }
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CGsItemClt::OnSetUser));
      events->Subscribe(&g_evCreEnterWorld, this, EV_HANDLER(&CGsItemClt::OnCreEnterWorld));
      events->Subscribe(&g_evMouse, this, EV_HANDLER(&CGsItemClt::OnMouse));
      m_bSubscribed = true;
    }
  }
  return true;
}

uint32_t CGsItemClt::GetCurrentTime() { return ::GetServerTime(); }

void CGsItemClt::Update(int32_t elapsed) {
  const uint32_t ms = elapsed > 0 ? static_cast<uint32_t>(elapsed) : 0;
  if (m_pUiItem) m_pUiItem->Update(ms);
  for (IUiGameWidget* dialog : std::initializer_list<IUiGameWidget*>{
           m_pUiItemCompose, m_pUiSeeEquipment, m_pUiItemSmithing, m_pUiItemIdentify, m_pUiSFBirth, m_pUiSFPractice})
    if (dialog) dialog->Update(ms);
  if (CGameUser* user = GetUser())
    if (user->GetPrivRow() && user->GetPrivRow()->isGM) s_bCanSeeOtherEquipment = true;
  if (CGameCursor* cursor = GetGameCursor()) {
    const int32_t kind = cursor->GetCurrentKind();
    if (m_pItemOperator && (kind == game_cursor_aoe_item || kind == game_cursor_cannotaoe))
      m_pItemOperator->UpdateGroundCursor();
  }
  ui::EvUiWidget* hint = HintForm();
  const bool hintShown = hint && hint->getVisible();
  ui::SUiRect screen;
  if (DesktopRunning()) ui::EvUiGetDesktop().GetScreenRect(screen);
  if (m_pOrderMatrix) {
    if (m_nHintOrderItemId != 0 && hintShown) {
      BuildOrderMatrix(m_nHintOrderItemId);
      const ui::SUiRect& r = m_pOrderMatrix->GetRect();
      m_pOrderMatrix->MoveTo(PlaceBeside(hint->GetRect(), r.Width(), r.Height(), screen), true, true);
    } else {
      m_pOrderMatrix->Hide();
    }
  }
  if (m_nHintCompareItemId != 0 && hintShown) {
    const int n = ShowEquipCompareHints(m_nHintCompareItemId);
    ui::EvUiWidget* frames[2] = {m_pEquipCompare1, m_pEquipCompare2};
    for (int i = 0; i < n && i < 2; ++i) {
      ui::EvUiWidget* frame = frames[i];
      if (!frame) continue;
      FitCompareFrame(frame);
      const ui::SUiRect& r = frame->GetRect();
      const ui::SUiRect anchor = i == 0 || !frames[0] ? hint->GetRect() : frames[0]->GetRect();
      ui::SUiPoint p = PlaceBeside(anchor, r.Width(), r.Height(), screen);
      if (i == 1 && frames[0])
        p.x = frames[0]->GetRect().left <= hint->GetRect().left ? anchor.left - 10 - r.Width() + 1 : anchor.right + 10;
      frame->MoveTo(p, true, true);
      frame->Show();
    }
    for (int i = n; i < 2; ++i)
      if (frames[i]) frames[i]->Hide();
  } else {
    if (m_pEquipCompare1) m_pEquipCompare1->Hide();
    if (m_pEquipCompare2) m_pEquipCompare2->Hide();
  }
}

void CGsItemClt::Exit() {
  if (m_pUiSeeEquipment && m_pUiSeeEquipment->m_pShowCreature) m_pUiSeeEquipment->m_pShowCreature->OnDestroy();
  delete m_pItemOperator;
  m_pItemOperator = nullptr;
  CGsItem::Exit();
}

void CGsItemClt::BuildOrderMatrix(int32_t itemId) {
  CItemClass* itemClass = FindItemClass(static_cast<uint32_t>(itemId));
  if (!itemClass || !m_pOrderMatrix) return;
  const COrderBase* order = FindOrderOfItem(itemClass->m_ID);
  if (!order) return;
  m_pOrderMatrix->Show();
  int n = 0;
  // The grid's positions are the template's nodes; node 1 is the leader's.
  for (const OrderNode* node = order->FirstNode(); node; node = node->next) {
    if (n >= ORDER_CELLS) break;
    ui::EvUiWidget* cell = m_apOrderCell[n++];
    if (!cell) continue;
    const int32_t cx = 15 * node->column, cy = 15 * node->row;
    cell->Show();
    cell->SetRect(node->key == 1 ? ui::SUiRect(cx - 3, cy + 17, cx + 28, cy + 48)
                                 : ui::SUiRect(cx + 1, cy + 21, cx + 24, cy + 44),
                  false, true, true);
  }
  for (; n < ORDER_CELLS; ++n)
    if (m_apOrderCell[n]) m_apOrderCell[n]->Hide();
}

void CGsItemClt::UpdateSuitEffect(CGameCreature* creature) {
  if (!creature) return;
  CCreatureEquipments* equipment = creature->GetEquipments();
  const SItemSuit* chosen = nullptr;
  for (int part = 0; equipment && part < SUIT_PARTS && !chosen; ++part) {
    CItemInstance* item = equipment->GetEquip(part);
    CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
    const SItemSuit* suit = itemClass ? itemClass->m_pSuit : nullptr;
    if (suit && equipment->CountSuitItems(suit->ID) >= static_cast<int>(suit->Items.size())) chosen = suit;
  }
  CPresent* present = GetPresent();
  CPresentCreature* shown = present ? present->FindPresentCreature(static_cast<uint32_t>(creature->GetObjectId()))
                                    : nullptr;
  if (!shown) return;
  // The shown figure remembers its own suit effect, so it goes with it.
  std::string& remembered = shown->m_strSuitEffect;
  if (chosen) {
    const bool woman = creature->GetData().m_sex == 1;
    remembered = woman ? chosen->AppearenceEffect_Women : chosen->AppearenceEffect;
    const std::string& link = woman ? chosen->EffectLink_Women : chosen->EffectLink;
    shown->AddEffect(remembered.c_str(), 1, link.c_str(), 0, true, nullptr, 1.0f);
  } else if (!remembered.empty()) {
    // Id 0 takes every effect of the name; no effect carries the id -1, so
    // the suit's effect stayed on after the suit broke.
    shown->RemoveEffect(remembered.c_str(), 0);
    remembered.clear();
  }
}

// ---- listeners ----

void CGsItemClt::OnSetUser(void* creature) {
  CGameCreature* user = static_cast<CGameCreature*>(creature);
  if (user && user->GetEquipments()) user->GetEquipments()->m_bApplyAttrib = false;
}

void CGsItemClt::OnCreEnterWorld(void* creature) {
  CGameUser* user = GetUser();
  if ((!user || creature == user) && m_pUiItem) m_pUiItem->Refresh();
  if (m_pUiSFBirth && m_pUiSFBirth->m_StartTime != 0) m_pUiSFBirth->EndBirth(false);
  if (m_pUiSFPractice && m_pUiSFPractice->m_StartTime != 0) m_pUiSFPractice->EndPractice(false);
}

void CGsItemClt::OnMouse(int32_t kind, int32_t pickKind, void* picked) {
  CGameCursor* cursor = GetGameCursor();
  if (!cursor || !m_pItemOperator) return;
  const int32_t cursorKind = cursor->GetCurrentKind();
  if (cursorKind != game_cursor_aoe_item && cursorKind != game_cursor_cannotaoe) return;
  if (kind == 1 && cursorKind == game_cursor_aoe_item) {
    EvVector3 point;
    if (pickKind == 1 && picked)
      point = static_cast<CGameCreature*>(picked)->m_position;
    else if (pickKind == 2 && picked)
      point = *static_cast<const EvVector3*>(picked);
    else
      return;
    const uint32_t serial = m_pItemOperator->m_PendingGroundItem;
    m_pItemOperator->RequestUseItemBySerial(serial, TARGET_POINT, static_cast<uint32_t>(EvFloatToWord(point.x)),
                                            static_cast<uint32_t>(EvFloatToWord(point.y)),
                                            static_cast<uint32_t>(EvFloatToWord(point.z)), false);
    m_pItemOperator->m_PendingGroundItem = 0;
  } else if (kind == 4) {
    m_pItemOperator->m_PendingGroundItem = 0;
  }
}

void CGsItemClt::OnAnyHint(ui::EvUiWidget*, ui::SUiEvent*) {
  m_nHintOrderItemId = 0;
  m_nHintCompareItemId = 0;
}

// Panels reach the item client without a check: null when the game lists
// no client item system.
CGsItemClt* GetGsItemClt() {
  return FindGameSystemAs<CGsItemClt>("item");
}

CGsItemClt* FindGsItemClt() { return GetGsItemClt(); }

bool CGsItemClt::EquipItem(uint32_t serial, int part) {
  return m_pItemOperator && m_pItemOperator->RequestEquipItem(serial, part);
}

bool ItemUseConditionsHold(CGameUser* user, CItemInstance* item) {
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!user || !itemClass) return false;
  if (itemClass->m_UseCondition.empty()) return true;
  CGameExpression* expressions = GetGameExpression();
  if (!expressions) return false;
  SExprContent content(user);
  content.self = user;
  content.target = user;
  content.item = item;
  for (ItemExpr* condition : itemClass->m_UseCondition)
    if (!condition || !expressions->GetExprBool(condition, &content, 0)) return false;
  return true;
}

bool CGsItemClt::CanUseItem(CItemInstance* item) {
  CGameUser* user = GetUser();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!user || !itemClass || IsItemExpired(item)) return false;
  return ItemUseConditionsHold(user, item);
}
