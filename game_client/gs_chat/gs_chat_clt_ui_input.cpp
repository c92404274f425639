// The chat window's input: the send channel and private target with the
// input line's prefix, the keys, characters and Enter of the line, and the
// quoted items.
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

// ---- channels --------------------------------------------------------------------------------

void CChatUi::SetSendChannel(const CChannelPtr& channel) {
  m_pSendChannel = channel;
  if (!channel.Get()) return;
  SetInputPrefix(channel->GetSendPrefix(), channel->GetColor(),
                 channel->IsNetFlag(CHANNEL_PRIVATE) ? m_strPrivateTarget : std::string());
}

void CChatUi::SetPrivateTarget(const std::string& name) {
  m_strPrivateTarget = name;
  if (m_pSendChannel.Get() && m_pSendChannel->IsNetFlag(CHANNEL_PRIVATE))
    SetInputPrefix(m_pSendChannel->GetSendPrefix(), m_pSendChannel->GetColor(), name);
}

void CChatUi::SetInputPrefix(const std::string& format, uint32_t colour, const std::string& name) {
  if (m_pInputBox) m_pInputBox->SetTextColorValue(colour);
  if (!m_pInputPrefix) return;
  m_pInputPrefix->SetTextColorValue(colour);
  TypedFormatter formatter(format.c_str());
  if (!name.empty()) formatter.PutStdString(name);
  formatter.Finish();
  const std::string text = formatter.str();
  m_pInputPrefix->SetTextString(text);
  int32_t width = 0;
  if (ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager())
    if (ui::IUiFont* font = fonts->GetDefaultFont())
      width = font->GetTextWidth(text.c_str(), static_cast<int32_t>(text.size()), 0);
  // The label draws its text inset by its own text margin on either side.
  int32_t margin = m_pInputPrefix->GetBorderMargin(0);
  if (const ui::EvUiLabel* label = dynamic_cast<const ui::EvUiLabel*>(m_pInputPrefix)) margin = label->GetMarginX();
  ui::SUiRect rect = m_pInputPrefix->GetRect();
  rect.right = rect.left + 2 * margin + width;
  m_pInputPrefix->SetRect(rect, true, true, true);
}

void CChatUi::StartPrivateChat() {
  if (!m_pInputBox) return;
  std::string text = m_pInputBox->getText();
  const size_t start = text.find_first_not_of(" /");
  if (start == std::string::npos) {
    m_pInputBox->SetTextString("/");
    return;
  }
  text.erase(0, start);
  const size_t space = text.find(' ');
  const std::string name = text.substr(0, space);
  if (name.empty()) {
    m_pInputBox->SetTextString("/");
    return;
  }
  m_strPrivateTarget = name;
  SetSendChannel(GetChannel(CHANNEL_PRIVATE));
  m_pInputBox->SetTextString(space == std::string::npos ? std::string() : text.substr(space + 1));
}

void CChatUi::ShowInput(bool show) {
  if (!m_pChatFrame) return;
  if (!show) {
    m_pChatFrame->Hide();
    return;
  }
  m_pChatFrame->Show();
  if (m_pInputBox) {
    m_pInputBox->Show();
    m_pInputBox->SetFocus();
  }
}

void CChatUi::ShowPageFilters(const CChatPage& page) {
  for (ui::EvUiCheckButton* button : m_FilterButtons) {
    button->SetChecked(true);
    button->SetTextColorValue(0xFFFFFFFF);
    button->Enable();
  }
  auto find = [&](const std::string& name) -> ui::EvUiCheckButton* {
    for (ui::EvUiCheckButton* button : m_FilterButtons)
      if (button->getText() == name) return button;
    return nullptr;
  };
  if (page.m_pFilter.Get())
    for (const std::string& name : *page.m_pFilter)
      if (ui::EvUiCheckButton* button = find(name)) button->SetChecked(false);
  for (const std::string& name : page.m_ForbidChange)
    if (ui::EvUiCheckButton* button = find(name)) {
      button->SetTextColorValue(0xFF8F8F8F);
      button->Disable();
    }
}

void CChatUi::SelectHistoryByPrefix() {
  std::string text = GetInputText();
  const size_t start = text.find_first_not_of(' ');
  text = start == std::string::npos ? std::string() : text.substr(start);
  CDoskey* on = &m_LineHistory;
  if (!text.empty() && text[0] == '\\')
    on = &m_CommandHistory;
  else if (!text.empty() && text[0] == '/')
    on = &m_PrivateHistory;
  for (CDoskey* history : {&m_LineHistory, &m_CommandHistory, &m_PrivateHistory})
    if (history != on) history->Activate(false);
  on->Activate(true);
}

// ---- the input line ------------------------------------------------------------------------

void CChatUi::OnInputKeyDown(EvUiWidget* widget, SUiEvent* event) {
  if (widget != m_pInputBox || !event) return;
  const int key = static_cast<int>(event->Arg1);
  for (CDoskey* history : {&m_LineHistory, &m_CommandHistory, &m_PrivateHistory}) {
    if (key == VK_UP)
      history->Prev();
    else if (key == VK_DOWN)
      history->Next();
    else if (key != VK_BACK)
      history->OnKey(key);
  }
}

void CChatUi::OnInputChar(EvUiWidget* widget, SUiEvent* event) {
  if (widget != m_pInputBox || !event) return;
  const int c = static_cast<int>(event->Arg1 & 0xFF);
  SelectHistoryByPrefix();
  for (CDoskey* history : {&m_LineHistory, &m_CommandHistory, &m_PrivateHistory}) history->OnKey(c);
  SelectHistoryByPrefix();
  const std::string text = GetInputText();
  for (const auto& shortcut : m_Shortcuts) {
    const std::string& key = shortcut.first;
    if (text == key && c == 13) {
      SetSendChannel(GetChannelByName(shortcut.second));
      m_pInputBox->SetTextString("");
      m_bKeepInputOpen = true;
      return;
    }
    if (text.size() > key.size() && text.compare(0, key.size(), key) == 0 && text[key.size()] == ' ') {
      SetSendChannel(GetChannelByName(shortcut.second));
      m_pInputBox->SetTextString(text.substr(key.size() + 1));
      return;
    }
  }
  if (text.empty() || text[0] != '/') return;
  const std::string rest = text.substr(1);
  const size_t space = rest.find(' ');
  if (space != std::string::npos) {
    const std::string name = rest.substr(0, space);
    if (name.size() > 2) {
      SetPrivateTarget(name);
      SetSendChannel(GetChannel(CHANNEL_PRIVATE));
      m_pInputBox->SetTextString(rest.substr(space + 1));
    }
  } else if (c == 13 && rest.size() > 2) {
    SetPrivateTarget(rest);
    SetSendChannel(GetChannel(CHANNEL_PRIVATE));
    m_pInputBox->SetTextString("");
    m_bKeepInputOpen = true;
  }
}

void CChatUi::OnInputEnter(EvUiWidget* widget, SUiEvent* event) {
  (void)widget;
  (void)event;
  if (!m_pChatSystem || !m_pInputBox) return;
  std::vector<uint32_t>& items = m_pChatSystem->GetSendItems();
  items.clear();
  if (ui::SUiRichTextLine* line = m_pInputBox->GetLine(0))
    for (const ui::SUiRichTextItem& item : line->items)
      if (item.param1 != 0) items.push_back(static_cast<uint32_t>(item.param1));
  if (m_pChatSystem->SendInput()) {
    m_LineHistory.Add(GetInputText(), true);
    m_LineHistory.Activate(true);
    m_pInputBox->SetTextString("");
    m_LineHistory.OnKey(0);
    m_CommandHistory.Activate(false);
    m_CommandHistory.OnKey(0);
    if (!m_strPrivateTarget.empty()) {
      m_PrivateHistory.Add("/" + m_strPrivateTarget, true);
      m_PrivateHistory.Activate(true);
    }
    m_PrivateHistory.Activate(false);
    m_PrivateHistory.OnKey(0);
    if (m_pChatFrame) m_pChatFrame->Hide();
  }
  if (!m_bKeepInputOpen && m_pChatFrame) m_pChatFrame->Hide();
  m_bKeepInputOpen = false;
  OnButtonClick(m_pJumpButton, nullptr);
}

int32_t CChatUi::CountQuotedItems() {
  int32_t count = 0;
  if (ui::SUiRichTextLine* line = m_pInputBox ? m_pInputBox->GetLine(0) : nullptr)
    for (const ui::SUiRichTextItem& item : line->items)
      if (item.param1 != 0) ++count;
  return count;
}

void CChatUi::AddItemLink(CItemInstance* item) {
  if (!item || !m_pInputBox) return;
  if (CountQuotedItems() >= MAX_QUOTED_ITEMS) return;
  std::string name;
  if (!ChatItemName(item, &name)) return;
  ui::SUiRichTextItem quoted;
  quoted.kind = ui::SUiRichTextItem::TEXT;
  quoted.text = "[" + name + "]";
  quoted.color = GetItemColorARGB(item->GetColor());
  quoted.underline = 0;
  quoted.param1 = static_cast<int32_t>(item->m_Serial);
  m_pInputBox->InsertItem(quoted);
}
