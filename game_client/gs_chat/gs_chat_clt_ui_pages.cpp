// The chat window's pages and buttons: the page tabs, the buttons of the
// frame and the panels they open, clicks on the pages' text and links, item
// hints, the scroll bar and hiding.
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
#include "local_user.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_chat/gs_chat_clt_ui_internal.h"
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

// ---- pages and buttons -----------------------------------------------------------------------

void CChatUi::SetFlickerOn(EvUiWidget* widget, bool on) {
  if (widget) widget->SetFlicker(on, widget->GetFlickerImage(), widget->GetFlickerCycle(), widget->GetFlickerTime());
}

std::vector<EvUiWidget*> CChatUi::GetWindows() const {
  std::vector<EvUiWidget*> windows;
  for (EvUiWidget* panel : {m_pFilterPanel, m_pChannelMenu, m_pFacePanel})
    if (panel) windows.push_back(panel);
  return windows;
}

void CChatUi::TogglePanel(EvUiWidget* panel) {
  if (!panel) return;
  if (panel->getVisible()) {
    panel->Hide();
  } else {
    panel->Show();
    ui::EvUiGetDesktop().AddTopRenderWidget(panel);
  }
}

void CChatUi::OnPageTab(EvUiWidget* widget, SUiEvent* event) {
  (void)event;
  const CChatPage* chosen = nullptr;
  for (const CChatPage& page : m_Pages)
    if (page.m_pTabButton && page.m_pTabButton == widget) chosen = &page;
  if (!chosen) return;
  if (m_CurrentPage.m_pWriter->m_pEditBox) m_CurrentPage.m_pWriter->m_pEditBox->Hide();
  if (m_CurrentPage.m_pTabButton) m_CurrentPage.m_pTabButton->SetChecked(false);
  m_CurrentPage = *chosen;
  if (m_CurrentPage.m_pWriter->m_pEditBox) m_CurrentPage.m_pWriter->m_pEditBox->Show();
  if (m_CurrentPage.m_pTabButton) m_CurrentPage.m_pTabButton->SetChecked(true);
  UpdateScrollRange();
  if (m_pChatScrollBar) m_pChatScrollBar->ScrollToEnd();
  SetFlickerOn(m_pJumpButton, false);
  ShowPageFilters(m_CurrentPage);
  CChannelPtr channel = GetChannel(m_CurrentPage.m_nSendChannel);
  if (channel.Get() && channel->IsNetFlag(CHANNEL_PRIVATE))
    StartPrivateChat();
  else if (channel.Get())
    SetSendChannel(channel);
  if (m_pChatFrame && m_pChatFrame->getVisible()) m_pChatFrame->SetFocus();
}

void CChatUi::OnButtonClick(EvUiWidget* widget, SUiEvent* event) {
  (void)event;
  if (!widget || widget == m_pInputBox) return;
  if (widget == m_pChannelButton) TogglePanel(m_pFilterPanel);
  if (widget == m_pJumpButton) {
    SetFlickerOn(m_pJumpButton, false);
    if (m_pChatScrollBar) m_pChatScrollBar->ScrollToEnd();
  }
  if (widget == m_pChatChannelButton) TogglePanel(m_pChannelMenu);
  if (widget == m_pFaceButton) TogglePanel(m_pFacePanel);
  if (m_pChatScrollBar && widget == static_cast<EvUiWidget*>(m_pChatScrollBar))
    SetFlickerOn(m_pJumpButton, m_pChatScrollBar->GetScrollPos() != m_pChatScrollBar->m_iMaximum);
  for (ui::EvUiCheckButton* button : m_FilterButtons) {
    if (button != widget || !m_CurrentPage.m_pFilter.Get()) continue;
    std::vector<std::string>& filter = *m_CurrentPage.m_pFilter;
    const std::string name = button->getText();
    auto it = std::find(filter.begin(), filter.end(), name);
    if (button->GetChecked()) {
      if (it != filter.end()) filter.erase(it);
    } else if (it == filter.end()) {
      filter.push_back(name);
    }
  }
  std::string key;
  for (EvUiWidget* tab : m_pChannelTabs)
    if (tab && tab == widget) key = tab->getText();
  for (EvUiWidget* button : m_ChannelButtons) {
    if (button != widget && (key.empty() || button->getText() != key)) continue;
    if (m_pChannelMenu) m_pChannelMenu->Hide();
    CChannelPtr channel = GetChannelByName(button->getText());
    if (channel.Get() && channel->IsNetFlag(CHANNEL_PRIVATE))
      StartPrivateChat();
    else
      SetSendChannel(channel);
    break;
  }
  for (const SChatFace& face : m_Faces) {
    if (face.button != widget || !m_pInputBox) continue;
    m_pInputBox->SetFocus();
    m_pInputBox->InsertText("#" + std::to_string(face.id));
    m_pInputBox->ScrollToCursor();
    if (m_pFacePanel) m_pFacePanel->Hide();
    break;
  }
}

namespace {
// A click on plain chat text is no link click: a link press the desktop
// holds is dropped, so the next button release completes nothing.
void ClearDesktopHyperLink() {
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (desktop.GetHyperLinkFrame()) desktop.SetHyperLinkFrame(nullptr);
}
}  // namespace

void CChatUi::OnPageClick(EvUiWidget* widget, SUiEvent* event) {
  (void)event;
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(widget);
  if (!box) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::SUiRichTextItem* item = box->GetItemAtPoint(ui::SUiPoint{desktop.GetMouseX(), desktop.GetMouseY()});
  if (!item || item->param2 == 0) {
    ClearDesktopHyperLink();
    return;
  }
  if (item->param1 != 0) {
    if (const std::string* name = FindSenderName(item->param1))
      if (m_pChatSystem) m_pChatSystem->BeginPrivateChat(*name);
    return;
  }
  CItemInstance* linked = m_pChatSystem ? m_pChatSystem->FindChatItem(item->param2) : nullptr;
  if (!linked) return;
  if (ui::IsKeyDown(VK_SHIFT)) {
    if (m_pChatFrame && m_pChatFrame->getVisible())
      if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
        events->BroadcastEvent1(&g_evDisplayItemInChat, EvArg('p', static_cast<const void*>(linked)));
    return;
  }
  CGsItemClt* items = GetGsItemClt();
  if (!items) return;
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, GetUser(), linked, nullptr, nullptr, false, false);
  // A second click on the same link closes its hint.
  if (m_pItemHintFrame && m_pItemHintFrame->getVisible() && m_pLastHintItem == linked) {
    m_pItemHintFrame->Hide();
    return;
  }
  ShowItemHint(&hint);
  m_pLastHintItem = linked;
}

void CChatUi::ShowItemHint(ui::EvUiRichText* richText) {
  auto* box = dynamic_cast<ui::EvUiEditBox*>(m_pItemHintBox);
  if (!m_pItemHintFrame || !box || !richText) return;
  // The box 240 pixels wide, the frame 201 rows high, above its bottom.
  const ui::SUiRect b = box->GetRect(), f = m_pItemHintFrame->GetRect();
  m_pItemHintFrame->SetRect(ui::SUiRect{f.left, f.bottom - 200, f.right + b.left - b.right + 239, f.bottom}, true,
                            true, true);
  box->SetRichText(richText, false);
  // Then shrunk or grown to the text's lines.
  int32_t w = 0, h = 0;
  for (int32_t i = 0; i < box->GetLineCount(); ++i) {
    const ui::SUiRichTextLine* line = box->GetLine(i);
    w = std::max(w, line->rect[2]);
    h = std::max(h, line->rect[3]);
  }
  const ui::SUiRect placed = box->GetRect(), frame = m_pItemHintFrame->GetRect();
  m_pItemHintFrame->SetRect(
      ui::SUiRect{frame.left, frame.top, frame.right + w - placed.right, frame.bottom + h - placed.bottom}, true, true,
      true);
  // Widgets placed by the chat frame follow it.
  if (m_pMoveFrame) {
    const ui::SUiRect r = m_pMoveFrame->GetRect();
    SUiEvent move(ui::UIEVENT_MOVE);
    move.Arg1 = static_cast<uintptr_t>(static_cast<intptr_t>(r.left));
    move.Arg2 = static_cast<uintptr_t>(static_cast<intptr_t>(r.right));
    move.Arg3 = static_cast<uintptr_t>(static_cast<intptr_t>(r.top));
    move.Arg4 = static_cast<uintptr_t>(static_cast<intptr_t>(r.bottom));
    m_pMoveFrame->m_OnMove.Fire(m_pMoveFrame, &move);
  }
  m_pItemHintFrame->Show();
}

void CChatUi::OnInputDragIn(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  // An inventory item dropped on the line is quoted through the same event
  // as a shift-click on a link.
  CItemInstance* item = ItemDialogItemAtDrop(event);
  if (!item) return;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evDisplayItemInChat, EvArg('p', static_cast<const void*>(item)));
}

void CChatUi::OnPageRightClick(EvUiWidget* widget, SUiEvent* event) {
  (void)event;
  ui::EvUiEditBox* box = dynamic_cast<ui::EvUiEditBox*>(widget);
  if (!box) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::SUiRichTextItem* item = box->GetItemAtPoint(ui::SUiPoint{desktop.GetMouseX(), desktop.GetMouseY()});
  if (!item || item->param1 == 0 || item->param2 == 0) {
    ClearDesktopHyperLink();
    return;
  }
  const std::string* name = FindSenderName(item->param1);
  if (!name) return;
  // The speaker's menu, as a click on the player in the world opens it; a
  // speaker out of sight still speaks, so counts as online.
  SPopmenuObject object;
  object.nKind = SPopmenuObject::KIND_PLAYER;
  object.strName = *name;
  CGameWorld* world = GetGameWorld();
  CGameUser* user = world ? world->FindUserByName(name->c_str()) : nullptr;
  object.dwObjId = user ? static_cast<uint32_t>(user->GetObjectId()) : 0;
  object.bOnline = true;
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
    events->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', static_cast<const void*>(&object)));
}

void CChatUi::OnChatScroll(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  (void)event;
  ui::EvUiEditBox* box = m_CurrentPage.m_pWriter.Get() ? m_CurrentPage.m_pWriter->m_pEditBox : nullptr;
  ui::SUiRichTextLine* first = box ? box->GetLine(0) : nullptr;
  if (!first || !m_pChatScrollBar) return;
  // In 64 bits: the box may lie at the start of the int range.
  box->ShiftLines(0, int64_t(box->GetTextRect().top) - m_pChatScrollBar->GetScrollPos() - first->rect[1], 0);
  SetFlickerOn(m_pJumpButton, m_pChatScrollBar->GetScrollPos() != m_pChatScrollBar->m_iMaximum);
}

void CChatUi::OnChatHide(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  (void)event;
  if (m_pFacePanel) m_pFacePanel->Hide();
  if (m_pChannelMenu) m_pChannelMenu->Hide();
}
