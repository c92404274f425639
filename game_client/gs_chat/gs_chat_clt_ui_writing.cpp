// The chat window's writing: one rich-text line built for each display, the
// style, sender and text of the line, faces, the line's end and the scroll range.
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

namespace {

const char kNpcMark[] = "(npc)";

}  // namespace

template <class F>
void CChatUi::ForEachWriter(F f) {
  for (CChatPage& page : m_Pages)
    if (page.m_pWriter.Get()) f(*page.m_pWriter);
  if (m_pSpeechWriter.Get()) f(*m_pSpeechWriter);
}

// ---- one line for one display ----------------------------------------------------------------

CChatLineWriter::CChatLineWriter(const char* path) {
  EvUiWidget* widget = nullptr;
  if (path && UiFindWidget(path, &widget) && widget) {
    m_pEditBox = dynamic_cast<ui::EvUiEditBox*>(widget);
    if (m_pEditBox)
      m_bOwnsBox = true;
    else
      widget->Release();
  }
}

CChatLineWriter::CChatLineWriter(ui::EvUiEditBox* box) : m_pEditBox(box) {}

CChatLineWriter::~CChatLineWriter() {
  if (m_bOwnsBox && m_pEditBox) m_pEditBox->Release();
  m_Line.Clear();
}

ui::SUiRichTextItem CChatLineWriter::TextItem(const std::string& text, uint32_t colour) const {
  ui::SUiRichTextItem item;
  item.kind = ui::SUiRichTextItem::TEXT;
  item.text = text;
  item.color = colour;
  item.underline = m_bUnderline ? 1 : 0;
  item.shadowColor = 0x22000000;
  if (m_bTwinkle) {
    item.colorSpeed[0] = 0;
    item.colorSpeed[1] = 0;
    item.colorSpeed[2] = 0;
    item.colorSpeed[3] = 0xFF;
  }
  return item;
}

void CChatLineWriter::AppendPlain(const std::string& text) { m_Line.InsertItem(TextItem(text, m_nColor), -1); }

void CChatLineWriter::AppendSender(const std::string& text, int32_t nameHandle, bool player) {
  ui::SUiRichTextItem item = TextItem(text, m_nColor);
  item.param1 = nameHandle;
  item.param2 = player ? 1 : 0;
  item.locked = player ? 0 : 1;  // an NPC's name is no link
  m_Line.InsertItem(item, -1);
}

void CChatLineWriter::AppendItemLink(const std::string& text, uint32_t colour, int32_t itemHandle) {
  ui::SUiRichTextItem item = TextItem(text, colour);
  item.param1 = 0;
  item.param2 = itemHandle;
  m_Line.InsertItem(item, -1);
}

void CChatLineWriter::AppendFaceItem(ui::EvUiImageSequence* sequence) {
  ui::SUiRichTextItem item;
  item.kind = ui::SUiRichTextItem::SEQUENCE;
  item.SetImageSequence(sequence);
  m_Line.InsertItem(item, -1);
}

void CChatLineWriter::Flush(bool paragraphEnd) {
  if (!m_bFiltered && m_pEditBox) {
    // A paragraph starts flush; the lines it wraps onto, and the lines after
    // a break inside it, stand in by 24.
    m_Line.indent = paragraphEnd ? 0 : 24;
    m_Line.continuationIndent = 24;
    m_pEditBox->InsertLine(m_Line, -1);
    if (m_pEditBox->GetLineCount() > CChatUi::MAX_BOX_LINES) {
      do {
        m_pEditBox->RemoveLine(0, CChatUi::DROP_LINES);
      } while (m_pEditBox->GetLineCount() >= CChatUi::MAX_BOX_LINES);
      m_pEditBox->LayoutLines();
    }
  }
  m_Line.Clear();
}

bool CChatPage::Filters(const std::string& channel) const {
  if (!m_pFilter.Get()) return false;
  return std::find(m_pFilter->begin(), m_pFilter->end(), channel) != m_pFilter->end();
}

// ---- writing -------------------------------------------------------------------------------

std::string CChatUi::GetInputText() { return m_pInputBox ? m_pInputBox->getText() : std::string(); }

void CChatUi::SetColor(uint32_t colour) {
  ForEachWriter([&](CChatLineWriter& w) { w.m_nColor = colour; });
}
void CChatUi::ToggleUnderline() {
  ForEachWriter([](CChatLineWriter& w) { w.m_bUnderline = !w.m_bUnderline; });
}
void CChatUi::ToggleTwinkle() {
  ForEachWriter([](CChatLineWriter& w) { w.m_bTwinkle = !w.m_bTwinkle; });
}
void CChatUi::SetDefaultStyle(uint32_t colour, bool underline, bool twinkle) {
  ForEachWriter([&](CChatLineWriter& w) {
    w.m_nDefaultColor = w.m_nColor = colour;
    w.m_bDefaultUnderline = w.m_bUnderline = underline;
    w.m_bDefaultTwinkle = w.m_bTwinkle = twinkle;
  });
}
void CChatUi::RestoreDefaultStyle() {
  ForEachWriter([](CChatLineWriter& w) {
    w.m_nColor = w.m_nDefaultColor;
    w.m_bUnderline = w.m_bDefaultUnderline;
    w.m_bTwinkle = w.m_bDefaultTwinkle;
  });
}

int32_t CChatUi::NameHandle(const std::string& name) {
  auto it = m_SenderNames.find(name);
  if (it != m_SenderNames.end()) return it->second;
  m_SenderNameList.push_back(name);
  const int32_t handle = static_cast<int32_t>(m_SenderNameList.size());
  m_SenderNames[name] = handle;
  return handle;
}

const std::string* CChatUi::FindSenderName(int32_t handle) const {
  if (handle <= 0 || static_cast<size_t>(handle) > m_SenderNameList.size()) return nullptr;
  return &m_SenderNameList[static_cast<size_t>(handle - 1)];
}

void CChatUi::WriteSender(const std::string& channelName, const std::string& format, const std::string& senderName,
                          int32_t speakerId, bool gm) {
  std::string name = senderName;
  bool npc = false;
  const size_t mark = sizeof kNpcMark - 1;
  if (name.size() > mark && name.compare(0, mark, kNpcMark) == 0) {
    name.erase(0, mark);
    npc = true;
  }
  for (CChatPage& page : m_Pages) page.m_pWriter->m_bFiltered = page.Filters(channelName);
  if (m_pSpeechWriter.Get()) {
    m_pSpeechWriter->m_bFiltered = m_CurrentPage.Filters(channelName);
    if (!m_pSpeechWriter->m_bFiltered) m_nSpeakerId = speakerId;
  }
  TypedFormatter formatter(format.c_str());
  formatter.PutStdString(gm ? "[GM]" : "");
  formatter.PutStdString(name);
  formatter.Finish();
  const std::string text = formatter.str();
  if (!name.empty()) {
    const int32_t handle = NameHandle(name);
    for (CChatPage& page : m_Pages) page.m_pWriter->AppendSender(text, handle, !npc);
  } else {
    for (CChatPage& page : m_Pages) page.m_pWriter->AppendPlain(text);
  }
}

void CChatUi::AppendText(const std::string& text) {
  // The message's items are used up link by link across its texts.
  static std::vector<CItemInstance*> s_none;
  std::vector<CItemInstance*>& items = m_pChatSystem ? m_pChatSystem->GetMessageItemList() : s_none;
  if (items.empty()) {
    ForEachWriter([&](CChatLineWriter& w) { w.AppendPlain(text); });
    return;
  }
  std::string rest = text;
  for (;;) {
    size_t best = std::string::npos;
    size_t bestIndex = 0;
    std::string bestLabel;
    for (size_t i = 0; i < items.size(); ++i) {
      std::string name;
      if (!ChatItemName(items[i], &name)) continue;
      const std::string label = "[" + name + "]";
      const size_t at = rest.find(label);
      if (at != std::string::npos && (best == std::string::npos || at < best)) {
        best = at;
        bestIndex = i;
        bestLabel = label;
      }
    }
    if (best == std::string::npos) break;
    CItemInstance* item = items[bestIndex];
    items.erase(items.begin() + static_cast<long>(bestIndex));
    const uint32_t colour = GetItemColorARGB(item->GetColor());
    const int32_t handle = m_pChatSystem->ChatItemHandle(item);
    const std::string before = rest.substr(0, best);
    for (CChatPage& page : m_Pages) {
      if (!before.empty()) page.m_pWriter->AppendPlain(before);
      page.m_pWriter->AppendItemLink(bestLabel, colour, handle);
    }
    rest.erase(0, best + bestLabel.size());
  }
  if (!rest.empty())
    for (CChatPage& page : m_Pages) page.m_pWriter->AppendPlain(rest);
  if (m_pSpeechWriter.Get()) m_pSpeechWriter->AppendPlain(text);
}

void CChatUi::AppendFace(int32_t faceId) {
  if (m_nFaceCount >= m_nMaxFaces) return;
  for (SChatFace& face : m_Faces) {
    if (face.id != faceId) continue;
    if (!face.sequence) return;
    ForEachWriter([&](CChatLineWriter& w) { w.AppendFaceItem(face.sequence); });
    ++m_nFaceCount;
    return;
  }
}

void CChatUi::EndLine() {
  for (size_t i = 0; i < m_Pages.size(); ++i) {
    CChatLineWriter& w = *m_Pages[i].m_pWriter;
    const bool last = i + 1 == m_Pages.size();
    ui::EvUiScrollBarV* bar = last ? (g_pUiSysInfo ? g_pUiSysInfo->GetScrollBar() : nullptr) : m_pChatScrollBar;
    const bool atEnd = bar && bar->GetScrollPos() == bar->m_iMaximum;
    w.Flush(m_bParagraphEnd);
    if (last) {
      if (g_pUiSysInfo) g_pUiSysInfo->UpdateScrollRange();
    } else {
      UpdateScrollRange();
    }
    if (atEnd && bar) bar->ScrollToEnd();
  }
  if (m_nSpeakerId != 0 && m_pSpeechWriter.Get()) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast())
      events->BroadcastEvent2(&g_evChatRichText, EvArg('d', static_cast<uint32_t>(m_nSpeakerId)),
                              EvArg('p', static_cast<const void*>(&m_pSpeechWriter->m_Line)));
  }
  if (m_pSpeechWriter.Get()) m_pSpeechWriter->Flush(m_bParagraphEnd);
  m_nSpeakerId = 0;
  m_bParagraphEnd = false;
  m_nFaceCount = 0;
}

void CChatUi::UpdateScrollRange() {
  if (!m_pChatScrollBar || !m_CurrentPage.m_pWriter.Get()) return;
  ui::EvUiEditBox* box = m_CurrentPage.m_pWriter->m_pEditBox;
  ui::SUiRichTextLine* first = box ? box->GetLine(0) : nullptr;
  if (!first) {
    m_pChatScrollBar->SetScrollRange(0, 0, 0, -1.0);
    return;
  }
  ui::SUiRichTextLine* last = box->GetLine(box->GetLineCount() - 1);
  EV_ASSERT(last && "pLastLine");
  if (!last) return;
  // In 64 bits: the box may lie at an end of the int range, or span it.
  const int64_t content = int64_t(last->rect[3]) - first->rect[1] + 1;
  const int64_t view = int64_t(box->GetTextRect().bottom) - box->GetTextRect().top + 1;
  if (content <= view) {
    m_pChatScrollBar->SetScrollRange(0, 0, 0, -1.0);
    return;
  }
  const int32_t max = ui::UiSaturate(content - view);
  const int32_t pos = std::min(std::max(m_pChatScrollBar->GetScrollPos(), 0), max);
  m_pChatScrollBar->SetScrollRange(0, max, pos, static_cast<double>(view) / static_cast<double>(content));
}
