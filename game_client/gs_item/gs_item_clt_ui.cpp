#include "gs_item/gs_item_clt_ui.h"
#include "shared/gs_business/gs_business.h"
#include "shared/gs_business/business_events.h"

#include <evplat/win32/user.h>

#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "client_events.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "shared/gs_chat/chat_events.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/misc/game_expression.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_skill/skill_container.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_button.h"
#include "gs_bank/gs_bank_clt.h"
#include "shared/gs_bank/bank_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_shortcut.h"

EV_OBJECT_IMPLEMENT(CUiItem, IUiGameWidget, 0, nullptr)

namespace {

bool SystemShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

const char* const kEquipPaths[CUiItem::EQUIP_PARTS] = {
    "layWorld.frmAll.frmUser.btnPart6",  "layWorld.frmAll.frmUser.btnPart7",  "layWorld.frmAll.frmUser.btnPart8",
    "layWorld.frmAll.frmUser.btnPart1",  "layWorld.frmAll.frmUser.btnPart4",  "layWorld.frmAll.frmUser.btnPart9",
    "layWorld.frmAll.frmUser.btnPart3",  "layWorld.frmAll.frmUser.btnPart5",  "layWorld.frmAll.frmUser.btnPart2",
    "layWorld.frmAll.frmUser.btnPart12", "layWorld.frmAll.frmUser.btnPart13", "layWorld.frmAll.frmUser.btnPart10",
    "layWorld.frmAll.frmUser.btnPart11"};

// The paths of other panels' widgets the window binds beside its own.
const char* const kOtherPaths[] = {
    "layWorld.frmGoldChange", "layWorld.frmGoldChange.btnOk", "layWorld.frmGoldChange.btnCancel",
    "layWorld.frmItem.btnMoneyChange", "layWorld.frmAll.frmUser.model", "layWorld.frmAll.frmUser.turnLeft",
    "layWorld.frmAll.frmUser.turnRight", "layWorld.frSystemButton.lbActBar0.SoulFlashFace",
    "layWorld.frSystemButton.SoulFlashContainer", "layWorld.frSystemButton.SoulFlashContainer.Equipment",
    "layWorld.frSystemButton.SoulFlashContainer.Stone1", "layWorld.frSystemButton.SoulFlashContainer.Stone2",
    "layWorld.frSystemButton.SoulFlashContainer.Stone3", "layWorld.frmPointShop.Mvpreview",
    "layWorld.frmPointShop.Mvrotateleft", "layWorld.frmPointShop.MvrotateRight"};

CItemContainer* InventoryBags() {
  CGameUser* user = GetUser();
  return user ? user->GetBag() : nullptr;
}

CItemOperator_Clt* Operator() {
  CGsItemClt* items = GetGsItemClt();
  return items ? items->GetItemOperator() : nullptr;
}

bool GridLocked(int bag, int row, int column) {
  CItemOperator_Clt* op = Operator();
  return !op || op->IsGridLocked(bag, row, column);
}

bool EquipLocked(int part) {
  CItemOperator_Clt* op = Operator();
  return !op || op->IsEquipLocked(part);
}

void SetFlag(ui::EvUiWidget* widget, uint32_t bits, bool on) { widget->ModifyFlag(on ? bits : 0, on ? 0 : bits); }


void SetPosition(ui::EvUiWidget* widget, const ui::SUiRect& rect) {
  if (widget) widget->SetRect(rect, false, true, true);
}

}  // namespace

void SendItemRequest(const EvEvent* ev, std::initializer_list<int32_t> values) {
  CGsItemClt* items = GetGsItemClt();
  if (!items) return;
  EvArg args[EvArg::MAX_ARG];
  int n = 0;
  const char* format = ev->GetFormat();
  for (int32_t value : values) {
    if (n >= EvArg::MAX_ARG) break;
    args[n] = EvArg(format[n], value);
    ++n;
  }
  items->ProcessRemoteEventArgs(0, ev, n, args);
}

bool (*CUiItem::s_pfnShiftDown)() = &SystemShiftDown;

CUiItem::CUiItem()
    : m_pFrmItem(nullptr),
      m_pFrChat(nullptr),
      m_pFrmItemBreak(nullptr),
      m_pBtnCommon(nullptr),
      m_pBtnTask(nullptr),
      m_pBtnDelete(nullptr),
      m_pHeadIcon(nullptr),
      m_pBreakLess(nullptr),
      m_pBreakMore(nullptr),
      m_pBreakCountText(nullptr),
      m_pBreakOk(nullptr),
      m_pBreakClose(nullptr),
      m_BreakCount(0),
      m_BreakSerial(0) {
  for (auto& page : m_apPageForm) page = nullptr;
  for (auto& row : m_apBagRowForm) row = nullptr;
  for (auto& bag : m_apSlotBtn)
    for (auto& row : bag)
      for (auto& button : row) button = nullptr;
  for (auto& button : m_apEquipBtn) button = nullptr;
}

CUiItem::~CUiItem() {
  FreeAllSubscriptions(this);
  ReleaseWidgets();
}

void CUiItem::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  if (alive) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    desktop.DragInHandlers.Remove(ui::UiHandler(&CUiItem::OnAnyDrop, this));
    desktop.DragNullHandlers.Remove(ui::UiHandler(&CUiItem::OnAnyDrop, this));
  }
  auto drop = [alive](ui::EvUiWidget*& widget) {
    if (widget && alive) widget->Release();
    widget = nullptr;
  };
  for (ui::EvUiWidget** w : {&m_pFrmItem, &m_pFrChat, &m_pFrmItemBreak, &m_pBtnDelete, &m_pHeadIcon, &m_pBreakLess,
                             &m_pBreakMore, &m_pBreakCountText, &m_pBreakOk, &m_pBreakClose})
    drop(*w);
  ui::EvUiWidget* common = m_pBtnCommon;
  ui::EvUiWidget* task = m_pBtnTask;
  drop(common);
  drop(task);
  m_pBtnCommon = nullptr;
  m_pBtnTask = nullptr;
  for (auto& bag : m_apSlotBtn)
    for (auto& row : bag)
      for (auto& button : row) drop(button);
  for (auto& page : m_apPageForm) drop(page);
  for (auto& row : m_apBagRowForm) drop(row);
  for (auto& button : m_apEquipBtn) drop(button);
  for (auto& other : m_others) drop(other);
  m_others.clear();
  mpUIFreeMoney.Detach();
  mpUIBindMoney.Detach();
  m_ToConvert_Money.Detach();
  m_UnBind_Money.Detach();
}

void CUiItem::Bind(const char* path, ui::EvUiWidget** out) {
  *out = nullptr;
  UiFindWidget(path, out);
}

bool CUiItem::Init() {
  ReleaseWidgets();
  Bind("layWorld.frmItem", &m_pFrmItem);
  Bind("layWorld.frmItem.btnDelete", &m_pBtnDelete);
  ui::EvUiWidget* widget = nullptr;
  Bind("layWorld.frmItem.btnCommon", &widget);
  m_pBtnCommon = dynamic_cast<ui::EvUiCheckButton*>(widget);
  if (widget && !m_pBtnCommon) widget->Release();
  Bind("layWorld.frmItem.btnTask", &widget);
  m_pBtnTask = dynamic_cast<ui::EvUiCheckButton*>(widget);
  if (widget && !m_pBtnTask) widget->Release();
  if (!mpUIFreeMoney.Attach("layWorld.frmItem.goldnum"))
    EvAssertFailed("mpUIFreeMoney.Load(\"layWorld.frmItem.goldnum\")", "gs_item_clt_ui", __LINE__);
  if (!mpUIBindMoney.Attach("layWorld.frmItem.bindgoldnum"))
    EvAssertFailed("mpUIBindMoney.Load(\"layWorld.frmItem.bindgoldnum\")", "gs_item_clt_ui", __LINE__);
  for (const char* path : kOtherPaths) {
    ui::EvUiWidget* other = nullptr;
    Bind(path, &other);
    m_others.push_back(other);
  }
  if (m_others[0]) m_others[0]->Hide();
  Bind("layWorld.frmItem.HeadIcon", &m_pHeadIcon);
  Bind("layWorld.frChat", &m_pFrChat);
  Bind("layWorld.frmItemBreak", &m_pFrmItemBreak);
  Bind("layWorld.frmItemBreak.btItemb1", &m_pBreakLess);
  Bind("layWorld.frmItemBreak.btItemb2", &m_pBreakMore);
  Bind("layWorld.frmItemBreak.1354", &m_pBreakCountText);
  Bind("layWorld.frmItemBreak.btRewardOk", &m_pBreakOk);
  Bind("layWorld.frmItemBreak.btRewardClose", &m_pBreakClose);
  if (!m_pFrmItem || !m_pFrmItemBreak || !m_pBtnCommon || !m_pBtnTask) return false;
  m_pFrmItem->Hide();
  m_pFrmItemBreak->Hide();
  if (m_others[8]) m_others[8]->Hide();
  if (m_pBtnDelete) m_pBtnDelete->Hide();
  BindSideInputs();

  if (!m_bHandlersBound) {
    m_bHandlersBound = true;
    m_pFrmItem->m_OnHide.Add(ui::UiHandler(&CUiItem::OnFrameHide, this));
    if (m_pBtnDelete) m_pBtnDelete->m_OnDragInList.Add(ui::UiHandler(&CUiItem::OnDeleteDragIn, this));
    m_pBtnCommon->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnCommonPage, this));
    m_pBtnTask->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnTaskPage, this));
    if (ui::EvUiWidget* model = m_others[4]) {
      model->ModifyFlag(ui::UIFLAG_MOUSEEVENT | ui::UIFLAG_DRAGIN, 0);
      model->m_OnDragInList.Add(ui::UiHandler(&CUiItem::OnModelDragIn, this));
      model->m_OnDrawList.Add(ui::UiHandler(&CUiItem::OnDrawRole, this));
    }
    if (ui::EvUiWidget* preview = m_others[13]) {
      preview->m_OnDrawList.Add(ui::UiHandler(&CUiItem::OnDrawPreview, this));
      preview->m_OnHide.Add(ui::UiHandler(&CUiItem::OnPreviewHide, this));
    }
    if (m_pBreakLess) m_pBreakLess->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnBreakLess, this));
    if (m_pBreakMore) m_pBreakMore->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnBreakMore, this));
    if (m_pBreakOk) m_pBreakOk->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnBreakOk, this));
    if (m_pBreakClose) m_pBreakClose->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnBreakClose, this));
    m_pFrmItemBreak->m_OnHide.Add(ui::UiHandler(&CUiItem::OnBreakHide, this));
  }
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  desktop.DragInHandlers.Add(ui::UiHandler(&CUiItem::OnAnyDrop, this));
  desktop.DragNullHandlers.Add(ui::UiHandler(&CUiItem::OnAnyDrop, this));

  ui::EvUiWidgetFactory* factory = desktop.GetWidgetFactory();
  for (int i = 0; i < PAGES; ++i) {
    m_apPageForm[i] = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
    if (!m_apPageForm[i]) return false;
    m_pFrmItem->AddChild(m_apPageForm[i]);
    SetPosition(m_apPageForm[i], ui::SUiRect(22, 88, 238, 277));
  }
  for (int k = 0; k < BAG_ROWS; ++k) {
    m_apBagRowForm[k] = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "") : nullptr;
    if (!m_apBagRowForm[k]) return false;
    m_pFrmItem->AddChild(m_apBagRowForm[k]);
    SetPosition(m_apBagRowForm[k], ui::SUiRect(22, 287 + 36 * k, 238, 322 + 36 * k));
  }
  auto bindSlot = [this](ui::EvUiWidget* button) {
    button->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
    button->m_OnRClick.Add(ui::UiHandler(&CUiItem::OnSlotRClick, this));
    button->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnSlotLClick, this));
    button->m_OnDragInList.Add(ui::UiHandler(&CUiItem::OnSlotDragIn, this));
    button->m_OnDragOutList.Add(ui::UiHandler(&CUiItem::OnSlotDragOut, this));
    button->m_OnHint.Add(ui::UiHandler(&CUiItem::OnSlotHint, this));
    button->m_OnDragNullList.Add(ui::UiHandler(&CUiItem::OnSlotDragNull, this));
  };
  for (int bag = 0; bag < BAGS; ++bag) {
    const int rows = bag < PAGES ? ROWS : 1;
    ui::EvUiWidget* parent = bag < PAGES ? m_apPageForm[bag] : m_apBagRowForm[bag - PAGES];
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < COLUMNS; ++column) {
        ui::EvUiWidget* button = LoadItemButton();
        if (!button) return false;
        m_apSlotBtn[bag][row][column] = button;
        parent->AddChild(button);
        // The template is hidden; a slot shows with its page.
        button->Show();
        SetPosition(button, ui::SUiRect(SLOT * column, SLOT * row, SLOT * column + 35, SLOT * row + 35));
        bindSlot(button);
      }
  }
  for (int part = 0; part < EQUIP_PARTS; ++part) {
    Bind(kEquipPaths[part], &m_apEquipBtn[part]);
    ui::EvUiWidget* button = m_apEquipBtn[part];
    if (!button) continue;
    button->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
    button->m_OnRClick.Add(ui::UiHandler(&CUiItem::OnEquipRClick, this));
    button->m_OnLClick.Add(ui::UiHandler(&CUiItem::OnEquipLClick, this));
    button->m_OnDragInList.Add(ui::UiHandler(&CUiItem::OnEquipDragIn, this));
    button->m_OnHint.Add(ui::UiHandler(&CUiItem::OnEquipHint, this));
    button->m_OnDragOutList.Add(ui::UiHandler(&CUiItem::OnSlotDragOut, this));
  }
  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evToggleItem, this, EV_HANDLER(&CUiItem::OnToggleItem));
      events->Subscribe(&g_evOnShortcut, this, EV_HANDLER(&CUiItem::OnShortcut));
      events->Subscribe(&g_evCreShowAttribChanged, this, EV_HANDLER(&CUiItem::OnShowAttribChanged));
      events->Subscribe(&g_evSetUser, this, EV_HANDLER(&CUiItem::OnSetUser));
      events->Subscribe(&g_evSoulFlashEquiped, this, EV_HANDLER(&CUiItem::OnSoulFlashEquiped));
      events->Subscribe(&g_evSoulFlashUnequiped, this, EV_HANDLER(&CUiItem::OnSoulFlashUnequiped));
      events->Subscribe(&g_evSoulFlashChanged, this, EV_HANDLER(&CUiItem::OnSoulFlashChanged));
      events->Subscribe(&g_evItemUseBegin, this, EV_HANDLER(&CUiItem::OnItemUseBegin));
      events->Subscribe(&g_evItemUseEnd, this, EV_HANDLER(&CUiItem::OnItemUseEnd));
      events->Subscribe(&g_evCreEnterScene, this, EV_HANDLER(&CUiItem::OnCreEnterScene));
      events->Subscribe(&g_evCreModelChanged, this, EV_HANDLER(&CUiItem::OnCreModelChanged));
      events->Subscribe(&g_evCreatureDataChange, this, EV_HANDLER(&CUiItem::OnCreatureDataChange));
      events->Subscribe(&g_evEquipmentItemEquiped, this, EV_HANDLER(&CUiItem::OnEquipmentItemEquiped));
      events->Subscribe(&g_evEquipmentItemUnequiped, this, EV_HANDLER(&CUiItem::OnEquipmentItemUnequiped));
      m_bSubscribed = true;
    }
  }
  // Escape hides the window and the split dialog (the split is then cancelled).
  if (UiLayerWorld* world = GetUiLayerWorld()) {
    world->AddEscapeWindow(m_pFrmItem);
    world->AddEscapeWindow(m_pFrmItemBreak);
  }
  if (GetUser()) SetPage(true);
  SetTimer(TIMER_REFRESH, 5000);
  SetTimer(TIMER_HINT, 1000);
  return true;
}

ui::EvUiWidget* CUiItem::GetSlotButton(int bag, int row, int column) const {
  if (static_cast<unsigned>(bag) >= BAGS || static_cast<unsigned>(row) >= ROWS ||
      static_cast<unsigned>(column) >= COLUMNS)
    return nullptr;
  return m_apSlotBtn[bag][row][column];
}

int32_t CUiItem::FrameHeight(int bags) { return bags <= 2 ? 340 : 350 + 36 * (bags - 2); }

void CUiItem::SetPage(bool common) {
  if (m_pBtnCommon) m_pBtnCommon->SetChecked(common);
  if (m_pBtnTask) m_pBtnTask->SetChecked(!common);
  Refresh();
}

void CUiItem::Refresh() {
  CGameUser* user = GetUser();
  CItemContainer* bags = InventoryBags();
  if (!user || !bags || !user->GetEquipments() || !m_pFrmItem) return;
  const int n = bags->GetBagCount();
  ui::SUiRect rect = m_pFrmItem->GetRect();
  rect.bottom = rect.top + FrameHeight(n);
  m_pFrmItem->SetRect(rect, false, true, true);
  const bool common = m_pBtnCommon && m_pBtnCommon->GetChecked();
  for (int i = 0; i < PAGES; ++i)
    if (m_apPageForm[i]) (i == (common ? 0 : 1)) ? m_apPageForm[i]->Show() : m_apPageForm[i]->Hide();
  for (int k = 0; k < BAG_ROWS; ++k)
    if (m_apBagRowForm[k]) (common && k + PAGES < n) ? m_apBagRowForm[k]->Show() : m_apBagRowForm[k]->Hide();
  for (int bag = 0; bag < BAGS; ++bag)
    for (int row = 0; row < (bag < PAGES ? ROWS : 1); ++row)
      for (int column = 0; column < COLUMNS; ++column) RefreshSlot(bag, row, column);
  for (int part = 0; part < EQUIP_PARTS; ++part) RefreshEquipSlot(part);
  RefreshMoney();
  RefreshSoulFlashFace();
  if (m_pHeadIcon) {
    const SModel* model = user->GetModel();
    if (model && !model->headIcon.empty()) m_pHeadIcon->SetBackgroundImageFile(model->headIcon.c_str(), nullptr);
  }
  RefreshHoverHint();
}

void CUiItem::RefreshMoney() {
  CGameUser* user = GetUser();
  if (!user) return;
  const uint32_t free = user->GetMoney(2), bound = user->GetMoney(1);
  mpUIFreeMoney.SetValue(free);
  mpUIBindMoney.SetValue(bound);
  if (free == m_shownMoney[0] && bound == m_shownMoney[1]) return;
  m_shownMoney[0] = free;
  m_shownMoney[1] = bound;
  if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
    log->Debug("CUiItem: the purse shows %u money and %u bound money\n", free, bound);
}

void CUiItem::Show() {
  if (!GetUser() || !m_pFrmItem || IsShown()) return;
  Refresh();
  m_pFrmItem->ShowAndFocus();
  PlaceWindow();
}

void CUiItem::Hide() {
  if (m_pFrmItem) m_pFrmItem->Hide();
}

bool CUiItem::IsShown() const { return m_pFrmItem && m_pFrmItem->getVisible(); }

void CUiItem::PlaceWindow() {
  if (!m_pFrmItem || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  const ui::SUiRect& r = m_pFrmItem->GetRect();
  m_pFrmItem->MoveTo(ui::SUiPoint(screen.right - 61 - r.Width() + 1, screen.bottom - 161 - r.Height() + 1), true,
                     true);
}

void CUiItem::RefreshSlot(int bag, int row, int column) {
  ui::EvUiWidget* button = GetSlotButton(bag, row, column);
  if (!button) return;
  CItemContainer* bags = InventoryBags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  if (item) {
    UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
    CItemClass* itemClass = item->GetItemClass();
    button->SetUltraText1(itemClass && itemClass->m_bCountable ? std::to_string(item->m_Count) : std::string());
  } else {
    button->SetForegroundImageObject(nullptr);
    button->SetUltraText1("");
  }
  SetFlag(button, ui::UIFLAG_HINT, item != nullptr);
  const bool locked = GridLocked(bag, row, column);
  button->SetAlpha(locked ? 0.5f : 1.0f);
  SetFlag(button, ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER, item && !locked);
  SetFlag(button, ui::UIFLAG_DRAGIN, !locked);
}

void CUiItem::RefreshEquipSlot(int part) {
  ui::EvUiWidget* button = GetEquipButton(part);
  CGameUser* user = GetUser();
  CCreatureEquipments* equipment = user ? user->GetEquipments() : nullptr;
  if (!button || !equipment) return;
  CItemInstance* item = equipment->GetEquip(part);
  const uint32_t dragOut = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;
  if (item) {
    UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
    CItemClass* itemClass = item->GetItemClass();
    if (itemClass && itemClass->m_bCountable)
      button->SetUltraText1(std::to_string(item->m_Count));
    SetFlag(button, dragOut, !EquipLocked(part));
  } else {
    button->SetForegroundImageObject(nullptr);
    button->SetUltraText1("");
    SetFlag(button, dragOut, false);
  }
}

void CUiItem::RefreshHoverHint() {
  if (!DesktopRunning()) return;
  ui::EvUiWidget* hover = ui::EvUiGetDesktop().GetHighlightWidget();
  if (!hover) return;
  const bool ours = (m_pFrmItem && hover->IsChildOf(m_pFrmItem)) ||
                    hover->GetFullName() == "layWorld.frSystemButton.lbActBar0.SoulFlashFace";
  if (ours) hover->RefreshHint(hover);
}

void CUiItem::Update(uint32_t elapsedMs) {
  if (DesktopRunning()) {
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    ui::EvUiWidget* capture = desktop.GetCaptureWidget();
    m_role.Turn(elapsedMs, capture && capture == m_others[5], capture && capture == m_others[6]);
    m_preview.Turn(elapsedMs, capture && capture == m_others[14], capture && capture == m_others[15]);
    // The figure is drawn only while its view lies inside the screen.
    if (ui::EvUiWidget* view = GetModelView()) {
      ui::SUiRect screen;
      desktop.GetScreenRect(screen);
      const ui::SUiRect& r = view->GetRect();
      const bool inside = r.left >= screen.left && r.right <= screen.right && r.bottom <= screen.bottom;
      if (inside != view->TestFlag(ui::UIFLAG_SHOW, false)) inside ? view->Show() : view->Hide();
    }
  }
  CGameUser* user = GetUser();
  CItemContainer* bags = InventoryBags();
  if (!user || !bags) return;
  const uint32_t now = timeGetTime();
  for (int bag = 0; bag < BAGS; ++bag) {
    ui::EvUiWidget* parent = bag < PAGES ? m_apPageForm[bag] : m_apBagRowForm[bag - PAGES];
    if (!parent || !parent->getVisible()) continue;
    for (int row = 0; row < (bag < PAGES ? ROWS : 1); ++row)
      for (int column = 0; column < COLUMNS; ++column) {
        ui::EvUiWidget* button = m_apSlotBtn[bag][row][column];
        CItemInstance* item = bags->GetItem(bag, row, column);
        CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
        if (!button) continue;
        if (!itemClass || itemClass->m_UseType != 2) {
          button->SetCooldown(0);
          continue;
        }
        const uint32_t end = bags->FindItemCd(item->m_ItemId);
        if (end != 0 && static_cast<int32_t>(end - now) >= 0) {
          // The duration from the template's cool-down expression; without a
          // usable one the cover stays as it is.
          CGameExpression* expressions = GetGameExpression();
          ExprValue* value = nullptr;
          if (expressions && itemClass->m_ReleaseParam.CDTime) {
            SExprContent content(user);
            content.self = user;
            content.target = user;
            value = expressions->Execute(itemClass->m_ReleaseParam.CDTime, &content, 0, true);
          }
          const int32_t duration = value ? ExprValue_GetInt(*value) : 0;
          if (duration >= 1) button->SetCooldown(static_cast<double>(end - now) / duration);
          continue;
        }
        CSkillContainer* skills = user->GetSkills();
        if (!skills || static_cast<int32_t>(skills->m_publicCdEnd - now) < 0 || skills->m_publicCdLength <= 0)
          button->SetCooldown(0);
        else
          button->SetCooldown(static_cast<double>(skills->m_publicCdEnd - now) / skills->m_publicCdLength);
      }
  }
}

void CUiItem::OnTimer(int32_t id) {
  if (id == TIMER_REFRESH) {
    if (IsShown())
      Refresh();
    else
      RefreshSoulFlashFace();
  } else if (id == TIMER_HINT) {
    RefreshHoverHint();
  }
}

void CUiItem::FindGridOfWidget(const ui::EvUiWidget* widget, int* bag, int* row, int* column) const {
  *bag = *row = *column = -1;
  if (!widget) return;
  for (int b = 0; b < BAGS; ++b)
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c < COLUMNS; ++c)
        if (m_apSlotBtn[b][r][c] == widget) {
          *bag = b;
          *row = r;
          *column = c;
          return;
        }
}

int CUiItem::FindEquipSlotOfWidget(const ui::EvUiWidget* widget) const {
  if (!widget) return -1;
  for (int part = 0; part < EQUIP_PARTS; ++part)
    if (m_apEquipBtn[part] == widget) return part;
  return -1;
}

void CUiItem::CancelDrag() {
  if (DesktopRunning()) ui::EvUiGetDesktop().SetDragWidget(nullptr);
  // The action bar dims a button while its item is carried.
  if (CUiShortcut* bar = GetUiShortcut()) bar->RefreshGrid();
}

void CUiItem::SetDragItem(CItemInstance* item, ui::EvUiWidget* source) {
  SDragSlot drag;
  drag.subIndex = 0;
  drag.kind = 2;
  drag.value1 = static_cast<int32_t>(item->m_Serial);
  drag.value2 = static_cast<int32_t>(item->m_ItemId);
  drag.flag = 0;
  drag.sourceKind = 2;
  SetDragSlot(drag, source);
}

// ---- slots ----

void CUiItem::OnSlotDragOut(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  CItemContainer* bags = InventoryBags();
  if (!bags) return;
  if (CItemInstance* item = bags->GetItem(bag, row, column)) {
    if (!GridLocked(bag, row, column)) SetDragItem(item, sender);
    return;
  }
  const int part = FindEquipSlotOfWidget(sender);
  if (EquipLocked(part)) return;
  CGameUser* user = GetUser();
  CItemInstance* worn = user && user->GetEquipments() ? user->GetEquipments()->GetEquip(part) : nullptr;
  if (worn) SetDragItem(worn, sender);
}

void CUiItem::OnSlotDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  CItemContainer* bags = InventoryBags();
  if (!bags) return;
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  if (m_BreakSerial != 0) {
    const SItemPos source = bags->GetItemPos(m_BreakSerial);
    if (!bags->GetItemBySerial(m_BreakSerial)) {
      m_BreakSerial = 0;
      return;
    }
    const SItemPos target(bag, row, column);
    if (!bags->IsValidPos(source) || !bags->IsValidPos(target) || GridLocked(bag, row, column) ||
        !bags->GetItem(source))
      return;
    SendItemRequest(&g_evCevDivideAItem, {source.bag, source.row, source.column, bag, row, column, m_BreakCount});
    m_BreakSerial = 0;
    m_BreakCount = 0;
    if (CItemOperator_Clt* op = Operator()) op->UnlockGrid(source.bag, source.row, source.column);
    if (m_pFrmItemBreak) m_pFrmItemBreak->Hide();
    return;
  }
  uint8_t handled = 0;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent4(&g_evCevItemLDragIn, EvArg('i', bag), EvArg('i', row), EvArg('i', column),
                            EvArg('p', static_cast<const void*>(&handled)));
  if (handled) return;
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  if (GetDragSlot().kind == 11 && dragged)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->BroadcastEvent1(&g_evC2CEraseTradeItem, EvArg('d', dragged->getParam1()));
  const int part = FindEquipSlotOfWidget(dragged);
  if (part >= 0) {
    if (EquipLocked(part) || bags->GetItem(bag, row, column)) return;
    SendItemRequest(&g_evCevUnequipAItem, {part, bag, row, column});
    return;
  }
  int sb, sr, sc;
  FindGridOfWidget(dragged, &sb, &sr, &sc);
  if (bags->IsValidGrid(sb, sr, sc)) {
    if (dragged == sender || GridLocked(sb, sr, sc) || GridLocked(bag, row, column)) return;
    SendItemRequest(&g_evCevMoveItems, {sb, sr, sc, bag, row, column});
    return;
  }
  // A warehouse slot (its main grid or the extra bag's) dropped here comes
  // out of the warehouse. The guild warehouse claims its own drops through
  // the drag-in event above.
  CGsBankClt* bank = FindGsBankClt();
  CGameUser* user = GetUser();
  const SItemPos from = bank ? bank->GetSlotPos(dragged) : SItemPos();
  if (from.bag >= 0 && user && user->m_pBank && user->m_pBank->IsValidGrid(from.bag, from.row, from.column))
    SendItemRequest(&g_evCevUpdateBankItem, {CGsBankClt::CONTAINER_BANK, from.bag, from.row, from.column,
                                             CGsBankClt::CONTAINER_BAGS, bag, row, column});
}

void CUiItem::OnAnyDrop(ui::EvUiWidget*, ui::SUiEvent*) { CancelSplit(); }

void CUiItem::CancelSplit() {
  if (m_BreakSerial == 0) return;
  if (CItemOperator_Clt* op = Operator()) op->UnlockItem(m_BreakSerial);
  m_BreakCount = 0;
  m_BreakSerial = 0;
}

void CUiItem::OnSlotLClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CItemContainer* bags = InventoryBags();
  if (!bags) return;
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  if (ClickInCursorMode(bag, row, column)) return;
  CItemInstance* item = bags->GetItem(bag, row, column);
  if (s_pfnShiftDown()) {
    if (m_pFrChat && m_pFrChat->getVisible()) {
      if (!item || GridLocked(bag, row, column)) return;
      CancelDrag();
      ui::SUiEvent dragNull(14);
      if (DesktopRunning()) ui::EvUiGetDesktop().DragNullHandlers.Fire(sender, &dragNull);
      if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
        events->BroadcastEvent1(&g_evDisplayItemInChat, EvArg('p', static_cast<const void*>(item)));
      return;
    }
    BeginSplit(bag, row, column);
    return;
  }
  if (!item) return;
  uint8_t handled = 0;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent2(&g_evCevItemLClicked, EvArg('p', static_cast<const void*>(item)),
                            EvArg('p', static_cast<const void*>(&handled)));
}

bool CUiItem::BeginSplit(int bag, int row, int column) {
  CItemContainer* bags = InventoryBags();
  if (!bags) return false;
  if (m_BreakSerial != 0) {
    if (!bags->GetItemBySerial(m_BreakSerial)) m_BreakSerial = 0;
    return false;
  }
  CItemInstance* item = bags->GetItem(bag, row, column);
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!item || GridLocked(bag, row, column) || !itemClass || !itemClass->m_bCountable || item->m_Count == 1)
    return false;
  ui::EvUiWidget* button = GetSlotButton(bag, row, column);
  if (m_pFrmItemBreak && button) {
    const ui::SUiRect& b = button->GetRect();
    const ui::SUiRect& d = m_pFrmItemBreak->GetRect();
    // The button's rectangle is its parent's; the dialog sits above it on the screen.
    ui::EvUiWidget* parent = button->GetParent();
    const int32_t left = parent ? parent->GetRect().left : 0, top = parent ? parent->GetRect().top : 0;
    m_pFrmItemBreak->MoveTo(ui::SUiPoint(left + b.right - 1 - d.Width() + 1, top + b.top - 5 - d.Height() + 1), true,
                            true);
  }
  m_BreakSerial = item->m_Serial;
  m_BreakCount = 1;
  UpdateBreakCount();
  if (m_pFrmItemBreak) m_pFrmItemBreak->ShowAndFocus();
  if (CItemOperator_Clt* op = Operator()) op->LockGrid(bag, row, column);
  CancelDrag();
  return true;
}

void CUiItem::UpdateBreakCount() {
  if (m_pBreakCountText) m_pBreakCountText->SetText(std::to_string(m_BreakCount).c_str());
}

void CUiItem::OnBreakLess(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_BreakCount <= 1) return;
  --m_BreakCount;
  UpdateBreakCount();
}

void CUiItem::OnBreakMore(ui::EvUiWidget*, ui::SUiEvent*) {
  CItemContainer* bags = InventoryBags();
  CItemInstance* item = bags ? bags->GetItemBySerial(m_BreakSerial) : nullptr;
  if (!item || m_BreakCount >= static_cast<int32_t>(item->m_Count) - 1) return;
  ++m_BreakCount;
  UpdateBreakCount();
}

void CUiItem::OnBreakOk(ui::EvUiWidget*, ui::SUiEvent*) {
  CItemContainer* bags = InventoryBags();
  if (bags && m_pFrmItemBreak) {
    const SItemPos pos = bags->GetItemPos(m_BreakSerial);
    if (bags->IsValidPos(pos)) {
      if (ui::EvUiWidget* button = GetSlotButton(pos.bag, pos.row, pos.column)) {
        if (CItemInstance* item = bags->GetItem(pos)) SetDragItem(item, button);
        if (DesktopRunning()) ui::EvUiGetDesktop().SetDragWidget(button);
      }
      m_pFrmItemBreak->SetParam1(m_BreakSerial);
    }
  }
  if (m_pFrmItemBreak) m_pFrmItemBreak->Hide();
}

void CUiItem::OnBreakHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pFrmItemBreak && m_BreakSerial != 0 && m_BreakSerial == m_pFrmItemBreak->getParam1()) {
    m_pFrmItemBreak->SetParam1(0);
    return;
  }
  CancelSplit();
}

void CUiItem::OnBreakClose(ui::EvUiWidget*, ui::SUiEvent*) {
  CancelSplit();
  if (m_pFrmItemBreak) m_pFrmItemBreak->Hide();
}

void CUiItem::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int bag, row, column;
  FindGridOfWidget(sender, &bag, &row, &column);
  CItemContainer* bags = InventoryBags();
  CItemInstance* item = bags ? bags->GetItem(bag, row, column) : nullptr;
  CGsItemClt* items = GetGsItemClt();
  if (!item || !items) return;
  // While a shop buys, the hint says what it pays.
  CGameSystemBusiness* shop = GetGsBusiness();
  const bool open = shop && shop->IsShopOpen();
  const uint32_t price = open ? shop->GetShopBuyPrice(item) : 0;
  items->ShowItemHintOn(sender, item, open ? &price : nullptr);
}

void CUiItem::OnEquipHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const int part = FindEquipSlotOfWidget(sender);
  CGameUser* user = GetUser();
  CItemInstance* item = user && user->GetEquipments() ? user->GetEquipments()->GetEquip(part) : nullptr;
  CGsItemClt* items = GetGsItemClt();
  if (item && items)
    items->ShowItemHintOn(sender, item, nullptr);
  else if (sender && part >= 0)
    SetWidgetHintLine(sender, GetEquipPartName(part).c_str());
}

void CUiItem::OnEquipRClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  if (!user) return;
  if (CSkillContainer* skills = user->GetSkills())
    for (int special : {5, 7, 6})
      if (skills->FindBuffBySpecial(special)) return;
  const int part = FindEquipSlotOfWidget(sender);
  if (EquipLocked(part)) return;
  SendItemRequest(&g_evCevUnequipAItem, {part, -1, -1, -1});
}

void CUiItem::OnEquipLClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!s_pfnShiftDown() || !m_pFrChat || !m_pFrChat->getVisible()) return;
  const int part = FindEquipSlotOfWidget(sender);
  CGameUser* user = GetUser();
  CItemInstance* item = user && user->GetEquipments() ? user->GetEquipments()->GetEquip(part) : nullptr;
  if (!item || EquipLocked(part)) return;
  CancelDrag();
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evDisplayItemInChat, EvArg('p', static_cast<const void*>(item)));
}

void CUiItem::OnCommonPage(ui::EvUiWidget*, ui::SUiEvent*) {
  if (GetUser()) SetPage(true);
}

void CUiItem::OnTaskPage(ui::EvUiWidget*, ui::SUiEvent*) {
  if (GetUser()) SetPage(false);
}

void CUiItem::OnToggleItem(int32_t kind) {
  if (kind != 1 && kind != 4) return;
  if (IsShown()) {
    Hide();
  } else {
    Show();
    if (m_pFrmItem) m_pFrmItem->SetFocus();
  }
}

void CUiItem::OnShowAttribChanged(void*, int32_t) { RefreshMoney(); }

void CUiItem::OnItemUseBegin(void* creature, int32_t, int32_t, int32_t, void*) {
  CGsSkillClt* skills = FindGsSkillClt();
  if (CUiProgress* bar = skills ? skills->GetCastBar() : nullptr) {
    bar->SetServerEnd(0);
    bar->SetLocalEnd(0);
  }
  if (creature) static_cast<CGameCreature*>(creature)->ChangeSpecialState(SS_USE_ITEM, false, true);
}

void CUiItem::OnItemUseEnd(void* creature, int32_t, int32_t, int32_t, int32_t, void*) {
  CGsSkillClt* skills = FindGsSkillClt();
  if (CUiProgress* bar = skills ? skills->GetCastBar() : nullptr) bar->Hide();
  if (creature) static_cast<CGameCreature*>(creature)->ChangeSpecialState(SS_USE_ITEM, true, true);
}

void CUiItem::OnSetUser(void* creature) {
  if (creature || GetUser()) SetPage(true);
}
