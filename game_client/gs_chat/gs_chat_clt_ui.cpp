// The chat window's set-up: its widgets, the faces, pages and channel
// buttons of its tables, and its reset and end. Writing, the input line,
// the pages and buttons, the size and place and the per-frame work have
// files of their own.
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

// The integers of a cell split at any of ";", line feed, tab and carriage
// return, empty parts skipped.
std::vector<int32_t> SplitNumbers(const char* cell) {
  std::vector<int32_t> out;
  std::string part;
  for (const char* p = cell ? cell : "";; ++p) {
    if (*p == 0 || strchr(";\n\t\r", *p)) {
      if (!part.empty()) out.push_back(static_cast<int32_t>(atol(part.c_str())));
      part.clear();
      if (*p == 0) break;
    } else {
      part += *p;
    }
  }
  return out;
}

ui::SUiRect RectOf(int32_t x, int32_t y, int32_t w, int32_t h) { return ui::SUiRect{x, y, x + w - 1, y + h - 1}; }

ui::IUiImageFactory* Images() { return ui::EvUiGetDesktop().GetImageFactory(); }

}  // namespace

// ---- the window ------------------------------------------------------------------------------

CChatUi::CChatUi(CGameSystemChatClt* chat)
    : m_pChatSystem(chat),
      m_LineHistory(false, true, true, true, false),
      m_CommandHistory(true, true, true, false, false),
      m_PrivateHistory(true, true, true, false, false) {}

CChatUi::~CChatUi() { Exit(); }

EvUiWidget* CChatUi::Find(const std::string& path) {
  EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_Held.push_back(widget);
  return widget;
}

bool CChatUi::Init() {
  // The message frame goes back to its place with the other windows when
  // the interface settings restore them.
  if (g_pUiMain && DesktopRunning()) {
    EvUiWidget* moveFrame = nullptr;
    if (ui::EvUiGetDesktop().FindWidget("layWorld.frMove", &moveFrame) && moveFrame) {
      ui::UiSafeRelease(moveFrame);
      RegisterSizeRestoreWidget("layWorld.frMove");
    }
  }
  m_nClock = 0;
  ev_base::EvLog* log = RootLog();
  {
    CCsvTableReader replace;
    const std::string path = GetLanguageTextDir() + "replace_text.csv";
    if (!replace.Open(path.c_str(), "ID", nullptr)) {
      if (log) log->Error("[CChatUi::Init] %s does not open\n", path.c_str());
      return false;
    }
    for (int i = 0; i < replace.GetRowCount(); ++i) {
      m_CommandHistory.Add(replace.GetCell(i, "Prefix1"), true);
      m_CommandHistory.Add(std::string("\\") + replace.GetCell(i, "Prefix"), true);
    }
  }
  m_pItemHintFrame = Find("layWorld.frItemHint");
  if (m_pItemHintFrame) {
    m_pItemHintFrame->Hide();
    // Closed with the world's other windows.
    if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pItemHintFrame);
  }
  m_pItemHintBox = Find("layWorld.frItemHint.ebDisplay");
  m_pChatFrame = Find("layWorld.frChat");
  if (m_pChatFrame) {
    m_pChatFrame->Hide();
    if (auto* form = dynamic_cast<ui::EvUiForm*>(m_pChatFrame)) form->SetEscapeHide(true);
    Bind(m_pChatFrame->m_OnHide, &CChatUi::OnChatHide);
  }
  m_pInputBox = dynamic_cast<ui::EvUiEditBox*>(Find("layWorld.frChat.ebInput"));
  if (m_pInputBox) {
    m_pInputBox->ModifyFlag(0x2000, 0);
    Bind(m_pInputBox->m_OnUpdateText, &CChatUi::OnInputEnter);
    Bind(m_pInputBox->m_OnKeyDownList, &CChatUi::OnInputKeyDown);
    Bind(m_pInputBox->m_OnKeyCharList, &CChatUi::OnInputChar);
    Bind(m_pInputBox->m_OnDragInList, &CChatUi::OnInputDragIn);
    m_pInputBox->m_EscapeKillFocus = false;
  }
  for (CDoskey* history : {&m_LineHistory, &m_CommandHistory, &m_PrivateHistory})
    history->SetDisplay(CDoskeyDisplayPtr(new IDoskeyInputImp(m_pInputBox)));
  m_LineHistory.Activate(true);
  m_CommandHistory.Activate(false);
  m_PrivateHistory.Activate(false);
  m_pExtendSysInfo = Find("layWorld.frMove.lbExtendSysInfo");
  if (m_pExtendSysInfo) {
    Bind(m_pExtendSysInfo->m_OnMouseLDown, &CChatUi::OnResizeDown);
    Bind(m_pExtendSysInfo->m_OnMouseMoveList, &CChatUi::OnResizeMove);
    Bind(m_pExtendSysInfo->m_OnMouseLUp, &CChatUi::OnResizeUp);
  }
  if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
    if (m_subscriptions.IsEmptyList()) {
      events->Subscribe(&g_evConfigChange, this, EV_HANDLER(&CChatUi::OnConfigChange));
      events->Subscribe(&g_evWindowSize, this, EV_HANDLER(&CChatUi::OnWindowSize));
    }
  }
  for (const char* name : {"layTop.lbCenterMsg1", "layTop.lbCenterMsg2", "layTop.lbCenterMsg3"}) {
    EvUiWidget* label = Find(name);
    if (!label) continue;
    label->SetTextColorValue(CENTER_COLOR);
    // Notices stand above the windows: an open window (drawn after the
    // layers once it has had the focus) must not cover them.
    ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
    if (!desktop.FindTopRenderWidget(label->getId())) desktop.AddTopRenderWidget(label);
    m_CenterLabels.push_back(label);
  }
  m_CenterMessages.assign(CENTER_MESSAGES, std::make_pair(std::string(), 0u));
  m_pMoveFrame = Find("layWorld.frMove");
  m_pChannelButton = Find("layWorld.frMove.btChannel");
  if (m_pChannelButton) Bind(m_pChannelButton->m_OnLClick, &CChatUi::OnButtonClick);
  m_pJumpButton = Find("layWorld.frMove.btRoll");
  if (m_pJumpButton) {
    Bind(m_pJumpButton->m_OnLClick, &CChatUi::OnButtonClick);
    if (ui::IUiImage* image = Images() ? Images()->CreateImage("uitex_201") : nullptr) {
      image->SetSourceRect(ui::SUiRect{3, 93, 19, 110});
      m_pJumpButton->SetFlicker(true, image, 1.0, 0);
      m_pJumpButton->SetFlicker(false, image, 1.0, 0);
      image->Release();
    }
  }
  m_pChatScrollBar = dynamic_cast<ui::EvUiScrollBarV*>(Find("layWorld.frMove.sbChatInfo"));
  if (m_pChatScrollBar) {
    Bind(m_pChatScrollBar->m_OnScroll, &CChatUi::OnChatScroll);
    m_pChatScrollBar->SetScrollRange(0, 0, 0, -1.0);
  }
  for (int i = 0; i < 5; ++i) {
    m_pChannelTabs[i] = Find("layWorld.frChat.channel" + std::to_string(i));
    if (m_pChannelTabs[i]) Bind(m_pChannelTabs[i]->m_OnLClick, &CChatUi::OnButtonClick);
  }
  m_pChatChannelButton = Find("layWorld.frChat.btChannel");
  if (m_pChatChannelButton) Bind(m_pChatChannelButton->m_OnLClick, &CChatUi::OnButtonClick);
  m_pFaceButton = Find("layWorld.frChat.btCartoon");
  if (m_pFaceButton) Bind(m_pFaceButton->m_OnLClick, &CChatUi::OnButtonClick);
  m_pInputPrefix = Find("layWorld.frChat.lbInputPrefix");
  m_pChannelMenu = Find("layWorld.frChannel");
  m_pFilterPanel = Find("layWorld.frChannelFilter");
  m_pFacePanel = Find("layWorld.frComic");
  if (!ReadFaces() || !ReadPages()) return false;
  if (m_pChatScrollBar) Bind(m_pChatScrollBar->m_OnScroll, &CChatUi::OnButtonClick);
  m_pSpeechWriter.Reset(new CChatLineWriter(static_cast<ui::EvUiEditBox*>(nullptr)));
  if (!ReadChannelButtons()) return false;
  m_CurrentPage = m_Pages[0];
  if (m_CurrentPage.m_pTabButton) m_CurrentPage.m_pTabButton->SetChecked(true);
  if (m_CurrentPage.m_pWriter->m_pEditBox) m_CurrentPage.m_pWriter->m_pEditBox->Show();
  ShowPageFilters(m_CurrentPage);
  SetSendChannel(GetChannel(1));
  MarkPageBoxes();
  // The client's start-up read it from the special settings.
  m_nMaxFaces = GetClientSwitches().iChatImageNum;
  delete g_pUiSysInfo;
  g_pUiSysInfo = new CUiSysInfo();
  if (!g_pUiSysInfo->Init()) {
    if (log) log->Error("[CChatUi::Init] the system pane does not start\n");
    return false;
  }
  if (m_Pages[SYSTEM_PAGE].m_pWriter->m_pEditBox) m_Pages[SYSTEM_PAGE].m_pWriter->m_pEditBox->Show();
  m_pSystemButtonFrame = Find("layWorld.frSystemButton");
  m_pActionBarLabel = Find("layWorld.frSystemButton.lbActBar1");
  m_nSystemBarState = 0;
  return true;
}

bool CChatUi::ReadFaces() {
  ev_base::EvLog* log = RootLog();
  CCsvTableReader reader;
  const std::string path = GetLocalizeCommonFile("chat/face_info.csv");
  if (!reader.Open(path.c_str(), "ID", nullptr)) {
    if (log) log->Error("[CChatUi::Init] %s does not open\n", path.c_str());
    return false;
  }
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const std::vector<int32_t> source = SplitNumbers(reader.GetCell(i, "SourcePosition"));
    const std::vector<int32_t> size = SplitNumbers(reader.GetCell(i, "Size"));
    const std::vector<int32_t> target = SplitNumbers(reader.GetCell(i, "TargetPosition"));
    if (source.empty() || source.size() % 2 != 0 || size.size() < 2 || target.size() < 2) {
      if (log) log->Warn("[CChatUi::Init] face row %d: positions or size incomplete, skipped\n", i + 1);
      continue;
    }
    SChatFace face;
    face.id = static_cast<int32_t>(atol(reader.GetCell(i, "ID")));
    face.imageName = reader.GetCell(i, "ImageName");
    for (size_t k = 0; k + 1 < source.size(); k += 2)
      face.frames.push_back(RectOf(source[k], source[k + 1], size[0], size[1]));
    face.target = RectOf(target[0], target[1], size[0], size[1]);
    m_Faces.push_back(face);
  }
  ui::IUiImageFactory* images = Images();
  for (SChatFace& face : m_Faces) {
    if (m_pFacePanel) {
      ui::EvUiWidgetFactory* factory = ui::EvUiGetDesktop().GetWidgetFactory();
      face.button = factory ? factory->CreateWidget(ui::UITYPE_BUTTON, "btFace" + std::to_string(face.id)) : nullptr;
      if (face.button) {
        m_pFacePanel->AddChild(face.button);
        m_Held.push_back(face.button);
        face.button->SetRect(face.target, false, true, true);
        Bind(face.button->m_OnLClick, &CChatUi::OnButtonClick);
      }
    }
    face.sequence = images ? images->CreateImageSequence() : nullptr;
    if (!face.sequence) continue;
    face.sequence->SetInterval(100);
    for (const ui::SUiRect& frame : face.frames) {
      ui::IUiImage* image = images->CreateImage(face.imageName.c_str());
      if (!image) {
        if (log) log->Warn("[CChatUi::Init] face %d: picture %s does not load\n", face.id, face.imageName.c_str());
        break;
      }
      image->SetSourceRect(frame);
      face.sequence->AddFrame(image, 100);
      image->Release();
    }
    if (face.button) face.button->SetCoverImage(face.sequence);
  }
  return true;
}

bool CChatUi::ReadPages() {
  ev_base::EvLog* log = RootLog();
  CCsvTableReader reader;
  const std::string path = GetCommonDir() + "chat/channel_page.csv";
  if (!reader.Open(path.c_str(), "ID", "table")) {
    if (log) log->Error("[CChatUi::Init] %s does not open\n", path.c_str());
    return false;
  }
  if (reader.GetRowCount() < MIN_PAGES) {
    // Page 0 is the first page shown and page 4 the system pane.
    if (log) log->Error("[CChatUi::Init] %s holds %d pages, %d needed\n", path.c_str(), reader.GetRowCount(), MIN_PAGES);
    return false;
  }
  auto names = [&](const char* cell, int row, const char* column) {
    std::vector<std::string> out;
    for (int32_t flag : SplitNumbers(cell)) {
      CChannelPtr channel = GetChannel(flag);
      if (!channel.Get()) {
        if (log) log->Warn("[CChatUi::Init] page row %d: %s names no channel %d, skipped\n", row + 1, column, flag);
        continue;
      }
      out.push_back(channel->GetUIFlag());
    }
    return out;
  };
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    CChatPage page;
    const std::string box = i == SYSTEM_PAGE ? std::string("layWorld.frmValueStatistics.edbGameInfo")
                                             : "layWorld.frMove.ebDisplay" + std::to_string(i);
    page.m_pWriter.Reset(new CChatLineWriter(box.c_str()));
    if (i < PAGE_TABS) {
      page.m_pTabButton =
          dynamic_cast<ui::EvUiCheckButton*>(Find("layWorld.frMove.History" + std::to_string(i)));
      if (page.m_pTabButton) {
        page.m_pTabButton->SetTextString(reader.GetCell(i, "UiName"));
        page.m_pTabButton->SetChecked(false);
        Bind(page.m_pTabButton->m_OnLClick, &CChatUi::OnPageTab);
      }
    }
    page.m_pFilter.Reset(new std::vector<std::string>(names(reader.GetCell(i, "FilterList"), i, "FilterList")));
    page.m_ForbidChange = names(reader.GetCell(i, "ForbidChange"), i, "ForbidChange");
    page.m_nSendChannel = static_cast<int32_t>(atol(reader.GetCell(i, "SendChannel")));
    if (ui::EvUiEditBox* edit = page.m_pWriter->m_pEditBox) {
      Bind(edit->m_OnRClick, &CChatUi::OnPageRightClick);
      Bind(edit->m_OnLClick, &CChatUi::OnPageClick);
      edit->Hide();
    }
    m_Pages.push_back(page);
  }
  return true;
}

bool CChatUi::ReadChannelButtons() {
  ev_base::EvLog* log = RootLog();
  CCsvTableReader reader;
  const std::string path = GetCommonDir() + "chat/channel_info.csv";
  if (!reader.Open(path.c_str(), "ID", "table")) {
    if (log) log->Error("[CChatUi::Init] %s does not open\n", path.c_str());
    return false;
  }
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  for (int i = 0; i < reader.GetRowCount(); ++i) {
    const std::string flag = reader.GetCell(i, "UIFlag");
    const std::string uiName = reader.GetCell(i, "UiName");
    EvUiWidget* widget = nullptr;
    if (!uiName.empty() && desktop.FindWidget(uiName, &widget) && widget) {
      m_Held.push_back(widget);
      widget->SetTextString(flag);
      m_ChannelButtons.push_back(widget);
      Bind(widget->m_OnLClick, &CChatUi::OnButtonClick);
    }
    const std::string filterName = reader.GetCell(i, "UiFilterName");
    widget = nullptr;
    if (!filterName.empty() && desktop.FindWidget(filterName, &widget) && widget) {
      m_Held.push_back(widget);
      if (ui::EvUiCheckButton* check = dynamic_cast<ui::EvUiCheckButton*>(widget)) {
        check->SetTextString(flag);
        check->SetChecked(true);
        m_FilterButtons.push_back(check);
        Bind(check->m_OnLClick, &CChatUi::OnButtonClick);
      }
    }
    for (const char* column : {"SwitchShortcut1", "SwitchShortcut2"}) {
      const std::string key = reader.GetCell(i, column);
      if (!key.empty()) m_Shortcuts[key] = flag;
    }
  }
  return true;
}

void CChatUi::MarkPageBoxes() {
  for (CChatPage& page : m_Pages)
    if (page.m_pWriter->m_pEditBox) page.m_pWriter->m_pEditBox->ModifyFlag(0x2, 0);
}

void CChatUi::Reset() {
  for (CChatPage& page : m_Pages)
    if (page.m_pWriter->m_pEditBox) page.m_pWriter->m_pEditBox->Clear();
  if (m_CurrentPage.m_pWriter.Get() && m_CurrentPage.m_pWriter->m_pEditBox)
    m_CurrentPage.m_pWriter->m_pEditBox->Clear();
  for (auto& message : m_CenterMessages) message.first.clear();
  for (EvUiWidget* label : m_CenterLabels) {
    label->SetTextString("");
    label->Hide();
  }
}

void CChatUi::Bind(ui::EvUiEventHandlers& list, void (CChatUi::*method)(EvUiWidget*, SUiEvent*)) {
  const ui::SUiEventHandler handler = ui::UiHandler(method, this);
  list.Add(handler);
  m_Bound.push_back(std::make_pair(&list, handler));
}

void CChatUi::Exit() {
  // The widgets outlive the window: no handler of this object stays on them.
  // Every list belongs to a widget still held here.
  for (const auto& bound : m_Bound) bound.first->Remove(bound.second);
  m_Bound.clear();
  if (g_pUiSysInfo) {
    g_pUiSysInfo->Exit();
    delete g_pUiSysInfo;
    g_pUiSysInfo = nullptr;
  }
  for (SChatFace& face : m_Faces) {
    // The face buttons are this window's own: they leave the panel with it.
    if (face.button && m_pFacePanel) m_pFacePanel->RemoveChild(face.button->getId(), false);
    if (face.sequence) {
      face.sequence->Release();
      face.sequence = nullptr;
    }
  }
  m_Faces.clear();
  m_CurrentPage = CChatPage();
  m_Pages.clear();
  m_pSpeechWriter.Reset(nullptr);
  m_CenterLabels.clear();
  m_ChannelButtons.clear();
  m_FilterButtons.clear();
  for (EvUiWidget* widget : m_Held) widget->Release();
  m_Held.clear();
  m_pChatScrollBar = nullptr;
  m_pExtendSysInfo = nullptr;
  m_pItemHintFrame = m_pItemHintBox = m_pChatFrame = m_pMoveFrame = nullptr;
  m_pInputBox = nullptr;
  m_pChannelButton = m_pJumpButton = m_pChatChannelButton = m_pFaceButton = m_pInputPrefix = nullptr;
  for (EvUiWidget*& tab : m_pChannelTabs) tab = nullptr;
  m_pFacePanel = m_pChannelMenu = m_pFilterPanel = m_pSystemButtonFrame = m_pActionBarLabel = nullptr;
}
