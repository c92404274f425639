// The chat window's size and place: the drag of the frame's top edge, the
// layout of its parts, and the answers to the window's size and the settings.
#include "gs_chat/gs_chat_clt_ui.h"

#include <evplat/win32/user.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "client_events.h"
#include "game_client.h"
#include "graph/window.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_chat/gs_chat_clt_ui_sys_info.h"
#include "shared/gs_business/csv_table_reader.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_events.h"
#include "ui/ui_common.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_label.h"
#include "gs_item/gs_item_clt.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_scrollbar.h"

using ui::EvUiWidget;
using ui::SUiEvent;

// ---- the drag of the frame's top edge --------------------------------------------------------

namespace {
bool g_bResizing = false;
bool g_bResizeBlocked = false;
int32_t g_nResizeCarry = 0;  // the drag not yet made up for past a limit
}  // namespace

void CChatUi::OnResizeDown(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  (void)event;
  g_bResizing = true;
  g_bResizeBlocked = false;
  g_nResizeCarry = 0;
}

void CChatUi::OnResizeUp(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  (void)event;
  g_bResizing = false;
}

void CChatUi::OnResizeMove(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  if (!g_bResizing || !event || event->Type != ui::UIEVENT_MOUSEMOVE || !m_pMoveFrame) return;
  const int32_t dy = ui::EvUiGetDesktop().GetMouseDY();
  if (dy == 0) return;
  const int32_t s = dy < 0 ? 1 : -1;
  int32_t d = dy;
  if (g_bResizeBlocked) {
    d = dy + g_nResizeCarry;
    if (d * g_nResizeCarry > 0) {
      // Still past the limit: the mouse must come back over it first.
      g_nResizeCarry = d;
      return;
    }
    g_nResizeCarry = 0;
  }
  ui::SUiRect rect = m_pMoveFrame->GetRect();
  const int32_t top = rect.top - s * (d < 0 ? -d : d);
  const bool limit = s < 0 ? rect.bottom - top + 1 < MIN_FRAME_HEIGHT : top < MIN_FRAME_TOP;
  if (limit) {
    if (!g_bResizeBlocked) {
      g_bResizeBlocked = true;
      g_nResizeCarry = d;
    }
    return;
  }
  g_bResizeBlocked = false;
  rect.top = top;
  Relayout(rect);
}

void CChatUi::Relayout(const ui::SUiRect& rect) {
  if (!m_pMoveFrame) return;
  m_pMoveFrame->SetRect(rect, false, true, true);
  for (CChatPage& page : m_Pages)
    if (page.m_pWriter->m_pEditBox) page.m_pWriter->m_pEditBox->ScrollToEnd();
  UpdateScrollRange();
}

void CChatUi::OnWindowSize(void* window, int32_t width, int32_t height) {
  (void)window;
  (void)width;
  (void)height;
  if (!m_pMoveFrame) return;
  ui::SUiRect screen{0, 0, 0, 0};
  ui::EvUiGetDesktop().GetScreenRect(screen);
  ui::SUiRect rect = m_pMoveFrame->GetRect();
  if (screen.bottom < 700) {
    rect.top = rect.bottom - 160;
    Relayout(rect);
    return;
  }
  if (rect.top >= MIN_FRAME_TOP) return;
  if (m_pSystemButtonFrame && rect.right > m_pSystemButtonFrame->GetRect().left + 50)
    rect.bottom -= m_pActionBarLabel && m_pActionBarLabel->getVisible() ? 125 : 93;
  rect.top = rect.bottom >= 550 ? 391 : rect.bottom - 160;
  Relayout(rect);
}

void CChatUi::OnConfigChange(const char* key) {
  if (!key || !m_pMoveFrame) return;
  ui::SUiRect rect = m_pMoveFrame->GetRect();
  const std::string name = key;
  if (name == "ShowTopBar" && m_pSystemButtonFrame && rect.right > m_pSystemButtonFrame->GetRect().left + 50 &&
      m_pActionBarLabel && m_pActionBarLabel->getVisible()) {
    rect.top = rect.top >= 425 ? rect.bottom - 160 : 425;
    Relayout(rect);
  }
  if (!name.empty() && name != "Graph") return;
  ui::SUiRect screen{0, 0, 0, 0};
  ui::EvUiGetDesktop().GetScreenRect(screen);
  rect = m_pMoveFrame->GetRect();
  if (screen.bottom < 700) {
    rect.top = rect.bottom - 160;
    Relayout(rect);
  } else if (rect.top < 300) {
    rect.top = rect.bottom >= 460 ? 391 : rect.bottom - 160;
    Relayout(rect);
  }
}
