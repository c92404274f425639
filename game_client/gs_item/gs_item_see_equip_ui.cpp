// The inspection window "layWorld.frmItemlook": another player's worn
// items on 13 part buttons and that player's figure in the window's model
// view, filled by the server's answer to "cev_item_see_equipment".
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace {

// The part shown by each button "btnPart<n>": slot 0 is btnPart6, and so on.
const int kButtonOfPart[CUiSeeEquipment::PARTS] = {6, 7, 8, 1, 4, 9, 3, 5, 2, 12, 13, 10, 11};
enum { MODEL = 14, TURN_LEFT = 15, TURN_RIGHT = 16 };

}  // namespace

EV_OBJECT_IMPLEMENT(CUiSeeEquipment, CUiItemDialog, 0, nullptr)

CUiSeeEquipment::~CUiSeeEquipment() {
  FreeAllSubscriptions(this);
  if (m_pShowCreature) {
    m_pShowCreature->OnDestroy();
    delete m_pShowCreature;
    m_pShowCreature = nullptr;
  }
}

std::vector<std::string> CUiSeeEquipment::Paths() const {
  std::vector<std::string> paths{"layWorld.frmItemlook"};
  for (int n = 1; n <= PARTS; ++n) paths.push_back("layWorld.frmItemlook.btnPart" + std::to_string(n));
  for (const char* child : {"model", "turnLeft", "turnRight"}) paths.push_back(std::string("layWorld.frmItemlook.") + child);
  return paths;
}

CGameCreature* CUiSeeEquipment::UseShowCreature() {
  if (!m_pShowCreature) {
    m_pShowCreature = new CGameCreature();
    // What the inspected player wears must not change this creature's values.
    if (CCreatureEquipments* equipment = m_pShowCreature->GetEquipments()) equipment->m_bApplyAttrib = false;
  }
  return m_pShowCreature;
}

ui::EvUiWidget* CUiSeeEquipment::GetPartButton(int part) const {
  if (part < 0 || part >= PARTS || m_widgets.size() <= MODEL) return nullptr;
  return m_widgets[static_cast<size_t>(kButtonOfPart[part])];
}

ui::EvUiWidget* CUiSeeEquipment::GetModelView() const {
  return m_widgets.size() > MODEL ? m_widgets[MODEL] : nullptr;
}

bool CUiSeeEquipment::Init() {
  if (!CUiItemDialog::Init()) return false;
  UseShowCreature();
  if (ui::EvUiWidget* view = GetModelView()) {
    view->m_OnDrawList.Remove(ui::UiHandler(&CUiSeeEquipment::OnDrawRole, this));
    view->m_OnDrawList.Add(ui::UiHandler(&CUiSeeEquipment::OnDrawRole, this));
  }
  for (int part = 0; part < PARTS; ++part) {
    ui::EvUiWidget* button = GetPartButton(part);
    if (!button) continue;
    button->ModifyFlag(ui::UIFLAG_HINT, 0);
    ItemDialogSetSlotImages(button, false, true);
    button->m_OnHint.Remove(ui::UiHandler(&CUiSeeEquipment::OnSlotHint, this));
    button->m_OnHint.Add(ui::UiHandler(&CUiSeeEquipment::OnSlotHint, this));
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(GetFrame(), false);
  if (!m_bSubscribed)
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evCreLeaveWorld, this, EV_HANDLER(&CUiSeeEquipment::OnCreLeaveWorld));
      m_bSubscribed = true;
    }
  return true;
}

void CUiSeeEquipment::Show() {
  ui::EvUiWidget* frame = GetFrame();
  if (!frame) return;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(LEFT, TOP), true, true);
  RefreshSlots();
  ResetRole();
}

void CUiSeeEquipment::Hide() { CUiItemDialog::Hide(); }

void CUiSeeEquipment::RefreshSlots() {
  for (int part = 0; part < PARTS; ++part) RefreshSlot(part);
}

void CUiSeeEquipment::RefreshSlot(int part) {
  ui::EvUiWidget* button = GetPartButton(part);
  CCreatureEquipments* equipment = m_pShowCreature ? m_pShowCreature->GetEquipments() : nullptr;
  if (!button || !equipment) return;
  if (CItemInstance* item = equipment->GetEquip(part)) {
    UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
    CItemClass* itemClass = item->GetItemClass();
    if (itemClass && itemClass->m_bCountable) button->SetText(std::to_string(item->m_Count).c_str());
  } else {
    button->SetForegroundImageObject(nullptr);
    button->SetText("");
  }
}

void CUiSeeEquipment::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  int part = -1;
  for (int i = 0; i < PARTS; ++i)
    if (GetPartButton(i) == sender) part = i;
  if (part < 0 || !m_pShowCreature) return;
  CItemInstance* item = m_pShowCreature->GetEquipments() ? m_pShowCreature->GetEquipments()->GetEquip(part) : nullptr;
  if (!item) {
    // The empty part's name, in the title font at its larger size.
    ui::SUiRichTextItem text;
    text.text = GetEquipPartName(part);
    text.font = LanFind("font_title");
    text.fontSize = atoi(LanFind("font_s_18"));
    text.color = 0xFFE0E0E0u;
    ui::SUiRichTextLine line;
    line.items.push_back(text);
    ui::EvUiRichText hint;
    hint.AddLine(line);
    sender->SetHintRichText(hint);
    return;
  }
  CGameCreature* owner = FindWorldCreature(static_cast<uint32_t>(m_pShowCreature->GetObjectId()));
  CGsItemClt* items = GetGsItemClt();
  if (!owner || !items) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, owner, item, nullptr, nullptr, false, false);
  sender->SetHintRichText(hint);
}

void CUiSeeEquipment::OnCreLeaveWorld(CGameCreature* creature) {
  if (!creature || !m_pShowCreature || creature->GetObjectId() != m_pShowCreature->GetObjectId()) return;
  Hide();
  m_pShowCreature->SetObjectId(0);
}

void CUiSeeEquipment::Update(uint32_t elapsedMs) {
  if (!DesktopRunning() || m_widgets.size() <= TURN_RIGHT) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::EvUiWidget* capture = desktop.GetCaptureWidget();
  m_role.Turn(elapsedMs, capture && capture == m_widgets[TURN_LEFT], capture && capture == m_widgets[TURN_RIGHT]);
  if (ui::EvUiWidget* view = GetModelView()) {
    ui::SUiRect screen;
    desktop.GetScreenRect(screen);
    const ui::SUiRect& r = view->GetRect();
    const bool inside = r.left >= screen.left && r.right <= screen.right && r.bottom <= screen.bottom;
    if (inside != view->TestFlag(ui::UIFLAG_SHOW, false)) inside ? view->Show() : view->Hide();
  }
}

bool CUiSeeEquipment::ResetRole() {
  CGameCreature* seen =
      m_pShowCreature ? FindWorldCreature(static_cast<uint32_t>(m_pShowCreature->GetObjectId())) : nullptr;
  if (!seen) return false;
  m_role.DropFigure();
  if (ui::EvUiWidget* view = GetModelView()) m_role.SetCamera(view->GetRect());
  // Only a player is dressed; another creature keeps the bare figure, and
  // the worn-part effects of a player inspected before go with his figure.
  if (!seen->IsUser()) {
    m_role.RemoveEffectByTag("armet");
    m_role.RemoveEffectByTag("shoulder");
  }
  return m_role.Build(seen, seen->IsUser());
}

bool CUiSeeEquipment::DressRole(CGameCreature* creature, const SModel* pModel) {
  if (!creature || !creature->IsUser()) return false;
  return m_role.Dress(creature, pModel);
}

void CUiSeeEquipment::OnDrawRole(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* view = sender ? sender : GetModelView();
  if (!view || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_role.Draw(EvGraph_GetDevice(), view->GetRect(), screen);
}
