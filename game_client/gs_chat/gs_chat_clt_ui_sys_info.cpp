#include "gs_chat/gs_chat_clt_ui_sys_info.h"

#include <algorithm>

#include "base/core/ev_base.h"
#include "client_events.h"
#include "graph/window.h"
#include "ui/ui_damage_stat.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

EV_OBJECT_IMPLEMENT(CUiSysInfo, ev_base::EvObject, 0, nullptr)

CUiSysInfo* g_pUiSysInfo = nullptr;

CUiSysInfo::~CUiSysInfo() { Exit(); }

ui::EvUiEditBox* CUiSysInfo::Box() const { return g_uiDamageStat.GetGameInfoBox(); }

bool CUiSysInfo::Init() {
  ui::EvUiWidget* widget = nullptr;
  if (UiFindWidget("layWorld.frmValueStatistics.SBGameInfo", &widget) && widget) {
    m_pScrollBarWidget = widget;
    m_pScrollBar = dynamic_cast<ui::EvUiScrollBarV*>(widget);
  }
  if (m_pScrollBar) m_pScrollBar->SetScrollRange(0, 0, 0, -1.0);
  UiFindWidget("layWorld.frmValueStatistics.1827", &m_pJumpButton);
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = images ? images->CreateImage("uitex_201") : nullptr;
  if (!image) return false;
  image->SetSourceRect(ui::SUiRect{3, 93, 19, 109});
  image->SetTransparency(1.0);
  if (m_pJumpButton) {
    m_pJumpButton->SetFlicker(true, image, 1.0, 0);
    m_pJumpButton->SetFlicker(false, image, 1.0, 0);
  }
  image->Release();
  if (m_pScrollBar) m_pScrollBar->m_OnScroll.Add(ui::UiHandler(&CUiSysInfo::OnScroll, this));
  if (m_pJumpButton) m_pJumpButton->m_OnLClick.Add(ui::UiHandler(&CUiSysInfo::OnJumpToEnd, this));
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CUiSysInfo::OnConfigChange));
    events->Subscribe(&g_evWindowSize, this, EV_HANDLER(&CUiSysInfo::OnWindowSize));
  }
  return true;
}

void CUiSysInfo::OnConfigChange(const char*) {}

void CUiSysInfo::OnWindowSize(void*, int32_t, int32_t) {}

bool CUiSysInfo::UpdateScrollRange() {
  ui::EvUiEditBox* box = Box();
  if (!m_pScrollBar) return true;
  ui::SUiRichTextLine* first = box ? box->GetLine(0) : nullptr;
  if (!first) {
    m_pScrollBar->SetScrollRange(0, 0, 0, -1.0);
    return true;
  }
  ui::SUiRichTextLine* last = box->GetLine(box->GetLineCount() - 1);
  if (!last) return false;
  // In 64 bits: the box may lie at an end of the int range, or span it.
  const int64_t content = int64_t(last->rect[3]) - first->rect[1] + 1;
  const int64_t view = int64_t(box->GetTextRect().bottom) - box->GetTextRect().top + 1;
  if (content <= view) {
    m_pScrollBar->SetScrollRange(0, 0, 0, -1.0);
    return true;
  }
  const int32_t max = ui::UiSaturate(content - view);
  const int32_t pos = std::min(std::max(m_pScrollBar->GetScrollPos(), 0), max);
  m_pScrollBar->SetScrollRange(0, max, pos, -1.0);
  return true;
}

void CUiSysInfo::OnScroll(ui::EvUiWidget* widget, ui::SUiEvent* event) {
  (void)widget;
  (void)event;
  ui::EvUiEditBox* box = Box();
  ui::SUiRichTextLine* first = box ? box->GetLine(0) : nullptr;
  if (!first || !m_pScrollBar) return;
  // In 64 bits: the box may lie at the start of the int range.
  box->ShiftLines(0, int64_t(box->GetTextRect().top) - m_pScrollBar->GetScrollPos() - first->rect[1], 0);
  if (m_pJumpButton)
    m_pJumpButton->SetFlicker(m_pScrollBar->GetScrollPos() != m_pScrollBar->m_iMaximum,
                              m_pJumpButton->GetFlickerImage(), m_pJumpButton->GetFlickerCycle(),
                              m_pJumpButton->GetFlickerTime());
}

void CUiSysInfo::OnJumpToEnd(ui::EvUiWidget* widget, ui::SUiEvent* event) {
  (void)widget;
  (void)event;
  if (m_pScrollBar) m_pScrollBar->ScrollToEnd();
}

void CUiSysInfo::Exit() {
  FreeAllSubscriptions(this);
  if (m_pScrollBar) m_pScrollBar->m_OnScroll.Remove(ui::UiHandler(&CUiSysInfo::OnScroll, this));
  if (m_pJumpButton) m_pJumpButton->m_OnLClick.Remove(ui::UiHandler(&CUiSysInfo::OnJumpToEnd, this));
  if (m_pScrollBarWidget) m_pScrollBarWidget->Release();
  if (m_pJumpButton) m_pJumpButton->Release();
  m_pScrollBarWidget = nullptr;
  m_pScrollBar = nullptr;
  m_pJumpButton = nullptr;
}
