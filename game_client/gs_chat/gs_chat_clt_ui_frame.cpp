// The chat window per frame: the centre messages and the frame's fading.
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

// ---- per frame -----------------------------------------------------------------------------

void CChatUi::AddCenterMessage(const std::string& text) {
  m_CenterMessages.push_back(std::make_pair(text, m_nClock));
  if (!m_CenterMessages.empty()) m_CenterMessages.erase(m_CenterMessages.begin());
}

void CChatUi::ApplyFade(float a) {
  if (m_pExtendSysInfo) m_pExtendSysInfo->SetTransparency(a);
  if (!m_pMoveFrame) return;
  const uint32_t rgb = m_pMoveFrame->GetBackgroundColor() & 0x00FFFFFF;
  m_pMoveFrame->SetBackgroundColorValue(rgb | (static_cast<uint32_t>(a * 140) << 24));
  if (ui::IUiImage* image = m_pMoveFrame->GetBackgroundImage()) image->SetTransparency(a * 0.35);
}

void CChatUi::Update(uint32_t elapsed) {
  m_nClock += elapsed;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (m_pMoveFrame && m_pSystemButtonFrame &&
      m_pMoveFrame->GetRect().right > m_pSystemButtonFrame->GetRect().left) {
    ui::SUiRect screen{0, 0, 0, 0};
    desktop.GetScreenRect(screen);
    const ui::SUiRect& r = m_pMoveFrame->GetRect();
    const int32_t height = r.bottom - r.top + 1;
    const int32_t gap = m_pActionBarLabel && m_pActionBarLabel->getVisible() ? 125 : 93;
    m_pMoveFrame->MoveTo(ui::SUiPoint{6, screen.bottom - height - gap}, true, true);
  }
  // Newest message in the first label.
  size_t label = 0;
  for (auto it = m_CenterMessages.rbegin(); it != m_CenterMessages.rend() && label < m_CenterLabels.size();
       ++it, ++label) {
    if (it->first.empty()) continue;
    EvUiWidget* widget = m_CenterLabels[label];
    const uint32_t age = m_nClock - it->second;
    if (it->second <= m_nClock && age <= CENTER_MS) {
      if (widget->getText() != it->first) {
        widget->SetTextString(it->first);
        // What the player is told in the middle of the screen stays in the
        // log, for a report of what he saw.
        if (ev_base::EvLog* log = RootLog())
          log->Debug("[CChatUi] %s shows: %s\n", widget->GetFullName().c_str(), it->first.c_str());
      }
      widget->Show();
    } else {
      it->first.clear();
      widget->Hide();
    }
  }
  if (m_pMoveFrame) {
    const ui::SUiRect& r = m_pMoveFrame->GetRect();
    const int32_t x = desktop.GetMouseX(), y = desktop.GetMouseY();
    const bool over = x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
    if (over) {
      if (m_nFadeState == 0) {
        m_nFadeState = 1;
        m_nFadeTime = 0;
      } else if (m_nFadeState == 3) {
        m_nFadeState = 1;
        m_nFadeTime = FADE_MS - m_nFadeTime;
      }
    } else {
      if (m_nFadeState == 2) {
        m_nFadeState = 3;
        m_nFadeTime = 0;
      } else if (m_nFadeState == 1) {
        m_nFadeState = 3;
        m_nFadeTime = FADE_MS - m_nFadeTime;
      }
    }
  }
  m_nFadeTime += static_cast<int32_t>(elapsed);
  switch (m_nFadeState) {
    case 0:
      ApplyFade(0.4f);
      if (m_pExtendSysInfo) m_pExtendSysInfo->ModifyFlag(0, 0x2);
      break;
    case 1:
      if (m_nFadeTime > 300) {
        ApplyFade(std::min(1.0f, (m_nFadeTime - 100) / 700.0f + 0.4f));
        if (m_pExtendSysInfo) m_pExtendSysInfo->ModifyFlag(0x2, 0);
      }
      if (m_nFadeTime > 1000) {
        m_nFadeState = 2;
        m_nFadeTime = 0;
      }
      break;
    case 2:
      ApplyFade(1.0f);
      if (m_pExtendSysInfo) m_pExtendSysInfo->ModifyFlag(0x2, 0);
      break;
    case 3:
      if (m_nFadeTime > 300) {
        ApplyFade(std::min(1.0f, std::max(0.4f, 1.0f - (m_nFadeTime - 300) / 700.0f + 0.4f)));
        if (m_nFadeTime > 1000) {
          if (m_pExtendSysInfo) m_pExtendSysInfo->ModifyFlag(0, 0x2);
          m_nFadeState = 0;
          m_nFadeTime = 0;
        }
      }
      break;
    default:
      break;
  }
}
