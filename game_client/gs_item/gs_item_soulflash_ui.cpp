#include "gs_item/gs_item_soulflash_ui.h"

#include <evplat/win32/kernel.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/item_operator_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_progressbar.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CUiSFDialog, CUiItemDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSFBirth, CUiSFDialog, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiSFPractice, CUiSFDialog, 0, nullptr)

uint32_t (*CUiSFDialog::s_pfnClock)() = &timeGetTime;

namespace {

constexpr uint32_t kSoulFlashDragOut = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;
constexpr int kSeedKind = 67;

void SoulFlashNotice(const char* text) {
  if (text && *text) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

void ShowSoulFlashWidget(ui::EvUiWidget* widget, bool on) {
  if (widget) on ? widget->Show() : widget->Hide();
}

CItemInstance* WornWeapon() {
  CGameUser* user = GetUser();
  CCreatureEquipments* worn = user ? user->GetEquipments() : nullptr;
  return worn ? worn->GetEquip(0) : nullptr;
}

template <class D>
void Bind(ui::EvUiWidget* widget, ui::EvUiEventHandlers ui::EvUiWidget::*list, D* self,
          void (D::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  if (!widget) return;
  (widget->*list).Remove(ui::UiHandler(handler, self));
  (widget->*list).Add(ui::UiHandler(handler, self));
}

}  // namespace

// ---- shared ----

CUiSFDialog::~CUiSFDialog() { FreeAllSubscriptions(this); }

ui::EvUiWidget* CUiSFDialog::Model() const {
  return GetFrame() ? GetWidget(GetFrame()->GetFullName() + ".Model") : nullptr;
}

void CUiSFDialog::SetupModel() {
  m_role.DropFigure();
  if (ui::EvUiWidget* model = Model()) {
    const ui::SUiRect& r = model->GetRect();
    const float width = static_cast<float>(r.right - r.left + 1), height = static_cast<float>(r.bottom - r.top + 1);
    m_role.m_pCamera->SetProjection(45.0f * (3.14159265f / 180.0f), height > 0 ? width / height : 1.0f, 3.0f,
                                    5000.0f);
  }
  m_role.m_pCamera->LookAt(EvVector3(0, -100, 16), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  m_role.m_vPos = EvVector3(0, 0, -30);
  m_role.m_pRole = m_role.MakeModel("npc_luzi");
  if (m_role.m_pRole) m_role.m_pRole->PlayPose("wait", true, 1.0f, false, false, false);
}

void CUiSFDialog::OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* area = sender ? sender : Model();
  if (!area || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_role.m_fYaw = m_ModelAngle;
  m_role.Draw(EvGraph_GetDevice(), area->GetRect(), screen);
}

void CUiSFDialog::TurnModel(uint32_t elapsedMs) {
  m_ModelAngle += static_cast<float>(elapsedMs) * 0.0006f;
  ui::EvUiWidget* model = Model();
  if (!model || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  const ui::SUiRect& r = model->GetRect();
  const bool inside = r.left >= screen.left && r.right <= screen.right && r.bottom <= screen.bottom;
  if (inside != model->TestFlag(ui::UIFLAG_SHOW, false)) ShowSoulFlashWidget(model, inside);
}

void CUiSFDialog::ShowProgress(const char* key, uint32_t seconds) {
  ui::EvUiWidget* bar = Progress();
  ShowSoulFlashWidget(bar, true);
  if (ui::EvUiWidget* caption = Caption()) caption->SetText(LanFind(key));
  // A setting of 0 seconds shows the bar full rather than dividing by zero.
  const uint32_t total = seconds * 1000u;
  const uint32_t elapsed = static_cast<uint32_t>(s_pfnClock() - m_StartTime);
  const float value = total ? static_cast<float>(elapsed) / static_cast<float>(total) : 1.0f;
  if (auto* progress = dynamic_cast<ui::EvUiProgressBar*>(bar)) progress->SetValue(value);
}

void CUiSFDialog::SetSlot(ui::EvUiWidget* button, CItemInstance* item) {
  if (!button) return;
  if (item)
    UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
  else
    button->SetForegroundImageObject(nullptr);
}

void CUiSFDialog::SlotHint(ui::EvUiWidget* button, CItemInstance* item, const char* emptyKey) {
  CGsItemClt* items = GetGsItemClt();
  if (!button || !items) return;
  if (item) {
    ui::EvUiRichText hint;
    items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
    button->SetHintRichText(hint);
    return;
  }
  if (!emptyKey) return;
  SetTitleHint(button, LanFind(emptyKey));
}

// ---- birth ----

std::vector<std::string> CUiSFBirth::Paths() const {
  return {"layWorld.frmSFBirth",       "layWorld.frmSFBirth.btSeed",  "layWorld.frmSFBirth.btOK",
          "layWorld.frmSFBirth.btCancel", "layWorld.frmSFBirth.btPreview", "layWorld.frmSFBirth.Model",
          "layWorld.SFProgress",       "layWorld.SFProgress.DoWhat"};
}

bool CUiSFBirth::Init() {
  FreeAllSubscriptions(this);
  if (!CUiItemDialog::Init()) return false;
  ShowSoulFlashWidget(Progress(), false);
  using ui::EvUiWidget;
  Bind(GetFrame(), &EvUiWidget::m_OnHide, this, &CUiSFBirth::OnFrameHide);
  Bind(Model(), &EvUiWidget::m_OnDrawList, static_cast<CUiSFDialog*>(this), &CUiSFDialog::OnModelDraw);
  Bind(GetWidget("layWorld.frmSFBirth.btOK"), &EvUiWidget::m_OnLClick, this, &CUiSFBirth::StartBirth);
  Bind(GetWidget("layWorld.frmSFBirth.btCancel"), &EvUiWidget::m_OnLClick, static_cast<CUiSFDialog*>(this),
       &CUiSFDialog::OnCancel);
  Bind(Seed(), &EvUiWidget::m_OnDragInList, this, &CUiSFBirth::OnSeedDragIn);
  Bind(Seed(), &EvUiWidget::m_OnDragNullList, this, &CUiSFBirth::OnSeedDragNull);
  Bind(Seed(), &EvUiWidget::m_OnHint, this, &CUiSFBirth::OnSeedHint);
  Bind(Weapon(), &EvUiWidget::m_OnHint, this, &CUiSFBirth::OnWeaponHint);
  Seed()->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
  Weapon()->ModifyFlag(ui::UIFLAG_HINT, 0);
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CUiSFBirth::OnBagItemUpdate));
    events->Subscribe(&g_evBagItemRemoved, this, EV_HANDLER(&CUiSFBirth::OnBagItemRemoved));
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(GetFrame(), true);
  GetFrame()->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  // A drop on the form is the same as one on the seed slot.
  Bind(GetFrame(), &EvUiWidget::m_OnDragInList, this, &CUiSFBirth::OnSeedDragIn);
  SetupModel();
  return true;
}

void CUiSFBirth::Show() {
  ui::EvUiWidget* frame = GetFrame();
  if (!frame || IsShown()) return;
  m_SeedSerial = 0;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(150, 200), true, true);
  Refresh();
}

void CUiSFBirth::Refresh() {
  if (!GetUser()) return;
  CItemInstance* seed = ItemDialogInBags(m_SeedSerial);
  if (!seed) m_SeedSerial = 0;
  SetSlot(Seed(), seed);
  if (ui::EvUiWidget* button = Seed()) seed ? button->ModifyFlag(kSoulFlashDragOut, 0) : button->ModifyFlag(0, kSoulFlashDragOut);
  SetSlot(Weapon(), WornWeapon());
  if (DesktopRunning())
    if (ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner())
      if (owner == Seed()) owner->RefreshHint(owner);
}

void CUiSFBirth::OnSeedDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  ui::EvUiWidget* dragged = event ? reinterpret_cast<ui::EvUiWidget*>(event->Arg1) : nullptr;
  if (!dragged) dragged = GetDragSlotWidget();
  CGsItemClt* items = GetGsItemClt();
  CUiItem* inventory = items ? items->GetUiItem() : nullptr;
  CItemContainer* bags = ItemDialogBags();
  if (!inventory || !bags || !dragged) return;
  int bag, row, column;
  inventory->FindGridOfWidget(dragged, &bag, &row, &column);
  CItemInstance* item = bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
  const CItemClass* c = item ? item->GetItemClass() : nullptr;
  if (!c || c->m_Type != kSeedKind) return;
  CItemOperator_Clt* locks = ItemDialogLocks();
  if (locks && m_SeedSerial) locks->UnlockItem(m_SeedSerial);
  m_SeedSerial = item->m_Serial;
  if (locks) locks->LockGrid(bag, row, column);
  Refresh();
}

void CUiSFBirth::OnSeedDragNull(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CItemOperator_Clt* locks = ItemDialogLocks())
    if (m_SeedSerial) locks->UnlockItem(m_SeedSerial);
  m_SeedSerial = 0;
  Refresh();
}

void CUiSFBirth::OnFrameHide(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CItemOperator_Clt* locks = ItemDialogLocks())
    if (m_SeedSerial) locks->UnlockItem(m_SeedSerial);
}

void CUiSFBirth::StartBirth(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_SeedSerial == 0) return SoulFlashNotice(LanFind("MSG_SF_BIRTH_ERROR1"));
  CItemInstance* seed = ItemDialogInBags(m_SeedSerial);
  CGameUser* user = GetUser();
  if (!seed || !user || !user->m_pSoulFlash) return;
  if (!user->m_pSoulFlash->CanBirth(seed)) return SoulFlashNotice(user->m_pSoulFlash->GetError().c_str());
  SendItemRequest(&g_evCevSoulflashBirth, {static_cast<int32_t>(m_SeedSerial)});
  m_StartTime = s_pfnClock();
  if (m_StartTime == 0) m_StartTime = 1;
}

void CUiSFBirth::EndBirth(bool) {
  m_StartTime = 0;
  ShowSoulFlashWidget(Progress(), false);
}

void CUiSFBirth::OnSeedHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SlotHint(sender, ItemDialogInBags(m_SeedSerial), "MSG_SF_HINT_SEED");
}

void CUiSFBirth::OnWeaponHint(ui::EvUiWidget* sender, ui::SUiEvent*) { SlotHint(sender, WornWeapon(), nullptr); }

void CUiSFBirth::OnBagItemUpdate(void*, int32_t bag, int32_t row, int32_t column) {
  CItemContainer* bags = ItemDialogBags();
  CItemInstance* item = bags && bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
  if (item && m_SeedSerial && item->m_Serial == m_SeedSerial) Refresh();
}

void CUiSFBirth::OnBagItemRemoved() {
  if (GetUser()) Refresh();
}

void CUiSFBirth::Update(uint32_t elapsedMs) {
  if (!ItemDialogBags()) return;
  if (IsShown()) TurnModel(elapsedMs);
  CGsItemClt* items = GetGsItemClt();
  if (m_StartTime != 0) ShowProgress("msg_sf_birth_show", items ? items->m_SoulFlash_Birth_Seconds : 0);
}

// ---- practice ----

std::vector<std::string> CUiSFPractice::Paths() const {
  return {"layWorld.frmSFPractice",          "layWorld.frmSFPractice.btSeed", "layWorld.frmSFPractice.btStone",
          "layWorld.frmSFPractice.btOK",     "layWorld.frmSFPractice.btCancel", "layWorld.frmSFPractice.Model",
          "layWorld.SFProgress",             "layWorld.SFProgress.DoWhat"};
}

bool CUiSFPractice::Init() {
  if (!CUiItemDialog::Init()) return false;
  ShowSoulFlashWidget(Progress(), false);
  using ui::EvUiWidget;
  Bind(Model(), &EvUiWidget::m_OnDrawList, static_cast<CUiSFDialog*>(this), &CUiSFDialog::OnModelDraw);
  Bind(GetWidget("layWorld.frmSFPractice.btOK"), &EvUiWidget::m_OnLClick, this, &CUiSFPractice::StartPractice);
  Bind(GetWidget("layWorld.frmSFPractice.btCancel"), &EvUiWidget::m_OnLClick, static_cast<CUiSFDialog*>(this),
       &CUiSFDialog::OnCancel);
  Bind(Weapon(), &EvUiWidget::m_OnHint, this, &CUiSFPractice::OnWeaponHint);
  Bind(Stone(), &EvUiWidget::m_OnHint, this, &CUiSFPractice::OnSoulFlashHint);
  Weapon()->ModifyFlag(ui::UIFLAG_HINT, 0);
  Stone()->ModifyFlag(ui::UIFLAG_HINT, 0);
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(GetFrame(), false);
  SetupModel();
  return true;
}

void CUiSFPractice::Show() {
  ui::EvUiWidget* frame = GetFrame();
  if (!frame || IsShown()) return;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(350, 200), true, true);
  Refresh();
}

void CUiSFPractice::Refresh() {
  CGameUser* user = GetUser();
  if (!user) return;
  SetSlot(Weapon(), user->GetWeapon());
  SetSlot(Stone(), user->m_pSoulFlash ? user->m_pSoulFlash->GetEquipment() : nullptr);
  if (DesktopRunning())
    if (ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner())
      if (owner == Weapon() || owner == Stone()) owner->RefreshHint(owner);
}

void CUiSFPractice::StartPractice(ui::EvUiWidget*, ui::SUiEvent*) {
  if (EvNowTime < m_LastSuccessTime + static_cast<uint32_t>(WAIT_SECONDS))
    return SoulFlashNotice(LanFind("msg_sf_practice_1mincd"));
  CGameUser* user = GetUser();
  if (!user || !user->m_pSoulFlash) return;
  if (!user->m_pSoulFlash->CanPractice()) return SoulFlashNotice(user->m_pSoulFlash->GetError().c_str());
  SendItemRequest(&g_evCevSoulflashPractice, {});
  m_StartTime = s_pfnClock();
  if (m_StartTime == 0) m_StartTime = 1;
}

void CUiSFPractice::EndPractice(bool success) {
  if (success) m_LastSuccessTime = EvNowTime;
  m_StartTime = 0;
  ShowSoulFlashWidget(Progress(), false);
}

void CUiSFPractice::OnWeaponHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  SlotHint(sender, user ? user->GetWeapon() : nullptr, "MSG_SF_PRAC_HINT1");
}

void CUiSFPractice::OnSoulFlashHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  CGameUser* user = GetUser();
  SlotHint(sender, user && user->m_pSoulFlash ? user->m_pSoulFlash->GetEquipment() : nullptr, "MSG_SF_PRAC_HINT2");
}

void CUiSFPractice::Update(uint32_t elapsedMs) {
  if (!ItemDialogBags()) return;
  if (IsShown()) {
    TurnModel(elapsedMs);
    return;
  }
  CGsItemClt* items = GetGsItemClt();
  if (m_StartTime != 0) ShowProgress("msg_sf_practice_show", items ? items->m_SoulFlash_Practice_Seconds : 0);
}
