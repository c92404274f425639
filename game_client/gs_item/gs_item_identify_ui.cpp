#include "gs_item/gs_item_identify_ui.h"

#include <evplat/win32/kernel.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "actor/ev_actor_instance.h"
#include "audio/ev_sound.h"
#include "base/core/ev_base.h"
#include "base/math/ev_camera.h"
#include "client_events.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt.h"
#include "local_user.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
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

EV_OBJECT_IMPLEMENT(CUiItemIdentify, CUiItemDialog, 0, nullptr)

uint32_t (*CUiItemIdentify::s_pfnClock)() = &timeGetTime;

namespace {

constexpr uint32_t kIdentifyDragOut = ui::UIFLAG_DRAGOUT_MOVE | ui::UIFLAG_DRAGOUT_CLICK | ui::UIFLAG_DRAGOUT_OTHER;

void IdentifyNotice(const char* text, int32_t flags = 17) {
  if (text && *text) ChatSystemMessage(text, flags, CHANNEL_SYSTEM, nullptr, nullptr);
}

void ShowIdentifyWidget(ui::EvUiWidget* widget, bool on) {
  if (widget) on ? widget->Show() : widget->Hide();
}

}  // namespace

CUiItemIdentify::~CUiItemIdentify() { FreeAllSubscriptions(this); }

std::vector<std::string> CUiItemIdentify::Paths() const {
  std::vector<std::string> paths;
  for (const char* child : {"", ".btBuildLeft", ".btBuildRight", ".btOK", ".btCancel", ".Eye", ".Progress"})
    paths.push_back(std::string("layWorld.frmBuild") + child);
  return paths;
}

bool CUiItemIdentify::Init() {
  FreeAllSubscriptions(this);
  if (!CUiItemDialog::Init() || m_widgets.size() != IW_COUNT) return false;
  auto bind = [this](EWidget which, ui::EvUiEventHandlers ui::EvUiWidget::*list,
                     void (CUiItemIdentify::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
    if (ui::EvUiWidget* widget = W(which)) {
      (widget->*list).Remove(ui::UiHandler(handler, this));
      (widget->*list).Add(ui::UiHandler(handler, this));
    }
  };
  using ui::EvUiWidget;
  // Hidden before its handler is bound, so the start-up hide asks nothing.
  W(IW_FRAME)->Hide();
  bind(IW_FRAME, &EvUiWidget::m_OnHide, &CUiItemIdentify::OnFrameHide);
  bind(IW_EYE, &EvUiWidget::m_OnDrawList, &CUiItemIdentify::OnModelDraw);
  bind(IW_OK, &EvUiWidget::m_OnLClick, &CUiItemIdentify::StartIdentify);
  bind(IW_CANCEL, &EvUiWidget::m_OnLClick, &CUiItemIdentify::OnFrameHide);
  bind(IW_ITEM, &EvUiWidget::m_OnDragInList, &CUiItemIdentify::OnItemDragIn);
  bind(IW_TOOL, &EvUiWidget::m_OnDragInList, &CUiItemIdentify::OnToolDragIn);
  bind(IW_ITEM, &EvUiWidget::m_OnDragNullList, &CUiItemIdentify::OnItemDragNull);
  bind(IW_ITEM, &EvUiWidget::m_OnHint, &CUiItemIdentify::OnItemHint);
  bind(IW_TOOL, &EvUiWidget::m_OnDragNullList, &CUiItemIdentify::OnToolDragNull);
  bind(IW_TOOL, &EvUiWidget::m_OnHint, &CUiItemIdentify::OnToolHint);
  for (EWidget slot : {IW_ITEM, IW_TOOL}) {
    W(slot)->ModifyFlag(ui::UIFLAG_HINT | ui::UIFLAG_DRAGIN, 0);
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evBagItemUpdate, this, EV_HANDLER(&CUiItemIdentify::OnBagItemUpdate));
    events->Subscribe(&g_evBagItemRemoved, this, EV_HANDLER(&CUiItemIdentify::OnBagItemRemoved));
  }
  if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterPanel(W(IW_FRAME), true);
  W(IW_FRAME)->ModifyFlag(ui::UIFLAG_DRAGIN, 0);
  bind(IW_FRAME, &EvUiWidget::m_OnDragInList, &CUiItemIdentify::OnFrameDragIn);
  SetupModel();
  return true;
}

void CUiItemIdentify::SetupModel() {
  m_role.DropFigure();
  if (ui::EvUiWidget* eye = W(IW_EYE)) {
    const ui::SUiRect& r = eye->GetRect();
    const float width = static_cast<float>(r.right - r.left + 1), height = static_cast<float>(r.bottom - r.top + 1);
    m_role.m_pCamera->SetProjection(45.0f * (3.14159265f / 180.0f), height > 0 ? width / height : 1.0f, 3.0f,
                                    5000.0f);
  }
  m_role.m_pCamera->LookAt(EvVector3(0, -100, 16), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
  m_role.m_vPos = EvVector3(0, 0, 0);
  m_role.m_pRole = m_role.MakeModel(CGsItemClt::s_strItemIdentifyShowModel.c_str());
  if (m_role.m_pRole) m_role.m_pRole->PlayPose("wait", true, 1.0f, false, false, false);
}

void CUiItemIdentify::Show() {
  ui::EvUiWidget* frame = W(IW_FRAME);
  if (!frame || IsShown()) return;
  m_ItemSerial = m_ToolSerial = 0;
  frame->ShowAndFocus();
  frame->MoveTo(ui::SUiPoint(LEFT, TOP), true, true);
  Refresh();
}

void CUiItemIdentify::Hide() { SendItemRequest(&g_evCevItemStopIdentify, {}); }

void CUiItemIdentify::Refresh() {
  if (!ItemDialogBags()) return;
  struct {
    EWidget button;
    uint32_t* serial;
  } slots[] = {{IW_ITEM, &m_ItemSerial}, {IW_TOOL, &m_ToolSerial}};
  for (auto& slot : slots) {
    ui::EvUiWidget* button = W(slot.button);
    CItemInstance* item = ItemDialogInBags(*slot.serial);
    if (!button) continue;
    if (item) {
      UiSetForegroundImageWithMargins(button, item->GetIconName().c_str());
      button->ModifyFlag(kIdentifyDragOut, 0);
    } else {
      *slot.serial = 0;
      button->SetForegroundImageObject(nullptr);
      button->ModifyFlag(0, kIdentifyDragOut);
    }
  }
  if (m_StartTime == 0) ShowIdentifyWidget(W(IW_PROGRESS), false);
  if (DesktopRunning()) {
    ui::EvUiWidget* owner = ui::EvUiGetDesktop().GetHintOwner();
    if (owner && (owner == W(IW_ITEM) || owner == W(IW_TOOL))) owner->RefreshHint(owner);
  }
}

void CUiItemIdentify::OnItemDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) return ItemDialogNoticeWornDrop(event);
  const SAttribAddtion* attrib = item->GetAttrib();
  if (!attrib) return IdentifyNotice(LanFind("MSG_FUSE_ERROR4"));
  if (item->m_AttribNum >= attrib->GetAttribCount()) return IdentifyNotice(LanFind("MSG_IDENTIFY_ERROR4"));
  m_ItemSerial = item->m_Serial;
  Refresh();
}

void CUiItemIdentify::OnToolDragIn(ui::EvUiWidget*, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) return;
  m_ToolSerial = item->m_Serial;
  Refresh();
}

void CUiItemIdentify::OnFrameDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) return ItemDialogNoticeWornDrop(event);
  const CItemClass* c = item->GetItemClass();
  if (c && c->m_Type >= 30 && c->m_Type <= 36)
    OnToolDragIn(sender, event);
  else
    OnItemDragIn(sender, event);
}

void CUiItemIdentify::OnSlotDragNull(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (sender == W(IW_ITEM))
    m_ItemSerial = 0;
  else if (sender == W(IW_TOOL))
    m_ToolSerial = 0;
  else
    return;
  Refresh();
}

void CUiItemIdentify::StartIdentify(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_ItemSerial == 0) return IdentifyNotice(LanFind("MSG_FUSE_ERROR2"));
  if (m_ToolSerial == 0) return IdentifyNotice(LanFind("MSG_FUSE_ERROR3"));
  CItemContainer* bags = ItemDialogBags();
  if (!bags) return;
  if (!bags->CheckIdentify(m_ItemSerial, m_ToolSerial)) return IdentifyNotice(bags->GetLastError().c_str());
  SendItemRequest(&g_evCevItemIdentify, {static_cast<int32_t>(m_ItemSerial), static_cast<int32_t>(m_ToolSerial)});
  if (ui::EvUiWidget* ok = W(IW_OK)) ok->Disable();
  m_StartTime = s_pfnClock();
  // A clock reading of 0 would read as "nothing running".
  if (m_StartTime == 0) m_StartTime = 1;
}

void CUiItemIdentify::OnFrameHide(ui::EvUiWidget*, ui::SUiEvent*) {
  Hide();
  if (m_StartTime != 0) SendItemRequest(&g_evCevItemStopIdentify, {});
}

void CUiItemIdentify::OnIdentifyResult(bool success) {
  if (ev_audio::EvSound* engine = ev_audio::EvSound::GetInstance())
    engine->PlaySound("BlendOver.wav", false, 1.0f, EvVector3(0, 0, 0));
  IdentifyNotice(LanFind(success ? "MSG_IDENTIFY_SUCCESS" : "MSG_IDENTIFY_FAIL"), 18);
  m_StartTime = 0;
  if (ui::EvUiWidget* ok = W(IW_OK)) ok->Enable();
  ShowIdentifyWidget(W(IW_PROGRESS), false);
}

void CUiItemIdentify::OnSlotHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  const uint32_t serial = sender == W(IW_ITEM) ? m_ItemSerial : sender == W(IW_TOOL) ? m_ToolSerial : 0;
  CGsItemClt* items = GetGsItemClt();
  if (!sender || !items) return;
  if (CItemInstance* item = ItemDialogInBags(serial)) {
    ui::EvUiRichText hint;
    items->ShowItemHint(hint, GetUser(), item, nullptr, nullptr, false, false);
    sender->SetHintRichText(hint);
    return;
  }
  SetTitleHint(sender, LanFind(sender == W(IW_ITEM) ? "MSG_IDENTIFY_HINT_ITEM" : "MSG_IDENTIFY_HINT_GEM"));
}

void CUiItemIdentify::OnBagItemUpdate(void*, int32_t bag, int32_t row, int32_t column) {
  CItemContainer* bags = ItemDialogBags();
  CItemInstance* item = bags && bags->IsValidGrid(bag, row, column) ? bags->GetItem(bag, row, column) : nullptr;
  if (item && (item->m_Serial == m_ItemSerial || item->m_Serial == m_ToolSerial)) Refresh();
}

void CUiItemIdentify::OnBagItemRemoved() {
  if (GetUser()) Refresh();
}

void CUiItemIdentify::Update(uint32_t elapsedMs) {
  if (!ItemDialogBags()) return;
  m_ModelAngle += static_cast<float>(elapsedMs) * 0.0006f;
  if (DesktopRunning())
    if (ui::EvUiWidget* eye = W(IW_EYE)) {
      ui::SUiRect screen;
      ui::EvUiGetDesktop().GetScreenRect(screen);
      const ui::SUiRect& r = eye->GetRect();
      const bool inside = r.left >= screen.left && r.right <= screen.right && r.bottom <= screen.bottom;
      if (inside != eye->TestFlag(ui::UIFLAG_SHOW, false)) ShowIdentifyWidget(eye, inside);
    }
  ui::EvUiWidget* progress = W(IW_PROGRESS);
  if (m_StartTime != 0) {
    ShowIdentifyWidget(progress, true);
    if (auto* bar = dynamic_cast<ui::EvUiProgressBar*>(progress))
      bar->SetValue(static_cast<double>(static_cast<uint32_t>(s_pfnClock() - m_StartTime)) / RUN_MS);
  } else {
    ShowIdentifyWidget(progress, false);
  }
}

void CUiItemIdentify::OnModelDraw(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* eye = sender ? sender : W(IW_EYE);
  if (!eye || !DesktopRunning()) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_role.m_fYaw = m_ModelAngle;
  m_role.Draw(EvGraph_GetDevice(), eye->GetRect(), screen);
}
