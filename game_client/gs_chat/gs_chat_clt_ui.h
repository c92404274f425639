// The chat window: the pages of received lines (four in the chat frame,
// the fifth in the value-statistics window), their filters, the input line
// with its channel prefix, shortcuts, quoted items and three histories, the
// face panel, the channel menu, the three centre messages and the frame's
// fading. The client chat system owns the one instance and feeds it the
// tokens of every message through the IChatWindow writing operations.
//
// Rich-text items of the pages carry 32-bit parameters, so a sender link
// holds a handle of the name (kept for the window's life) and an item link
// a handle of the item (owned by the chat system), never a pointer.
//
// Failure rule: a missing table fails Init with a line; a page table of
// fewer than five rows fails with a line; face rows that do not describe
// whole rectangles, face pictures that do not load and filter numbers that
// name no channel are skipped with a line.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/core/ev_object.h"
#include "gs_chat/gs_chat_clt_ui_doskey.h"
#include "shared/gs_chat/chat_channel.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"
#include "ui/evui_types.h"

namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiScrollBarV;
class EvUiCheckButton;
class EvUiImageSequence;
}  // namespace ui
class CGameSystemChatClt;
struct CItemInstance;

// One rich-text line built for one display.
class CChatLineWriter {
 public:
  // The box at the path, referenced; or the given box, not referenced; or
  // none (the speech writer).
  explicit CChatLineWriter(const char* path);
  explicit CChatLineWriter(ui::EvUiEditBox* box = nullptr);
  ~CChatLineWriter();
  CChatLineWriter(const CChatLineWriter&) = delete;
  CChatLineWriter& operator=(const CChatLineWriter&) = delete;

  void AppendPlain(const std::string& text);
  void AppendSender(const std::string& text, int32_t nameHandle, bool player);
  void AppendItemLink(const std::string& text, uint32_t colour, int32_t itemHandle);
  void AppendFaceItem(ui::EvUiImageSequence* sequence);
  void Flush(bool paragraphEnd);

  bool m_bFiltered = false;
  bool m_bOwnsBox = false;
  ui::EvUiEditBox* m_pEditBox = nullptr;
  ui::SUiRichTextLine m_Line;
  uint32_t m_nDefaultColor = 0xFFFFFFFF;
  bool m_bDefaultUnderline = false;
  bool m_bDefaultTwinkle = false;
  uint32_t m_nColor = 0xFFFFFFFF;
  bool m_bUnderline = false;
  bool m_bTwinkle = false;

 private:
  ui::SUiRichTextItem TextItem(const std::string& text, uint32_t colour) const;
};
typedef CountedPtr<CChatLineWriter> CChatLineWriterPtr;

struct CChatPage {
  CountedPtr<std::vector<std::string>> m_pFilter;
  CChatLineWriterPtr m_pWriter;
  ui::EvUiCheckButton* m_pTabButton = nullptr;
  std::vector<std::string> m_ForbidChange;
  int32_t m_nSendChannel = 0;

  bool Filters(const std::string& channel) const;
};

struct SChatFace {
  int32_t id = 0;
  std::string imageName;
  std::vector<ui::SUiRect> frames;
  ui::SUiRect target{0, 0, 0, 0};
  ui::EvUiWidget* button = nullptr;
  ui::EvUiImageSequence* sequence = nullptr;
};

class CChatUi : public ev_base::EvObject, public ui::IUiEventReceiver, public IChatWindow {
 public:
  enum {
    PAGE_TABS = 4,
    SYSTEM_PAGE = 4,
    MIN_PAGES = 5,
    MAX_BOX_LINES = 512,
    DROP_LINES = 100,
    CENTER_MESSAGES = 3,
    CENTER_MS = 5000,
    FADE_MS = 1300,
    MAX_QUOTED_ITEMS = 5,
    MIN_FRAME_HEIGHT = 161,
    MIN_FRAME_TOP = 390,
  };
  static constexpr uint32_t CENTER_COLOR = 0xFFFFCC11;

  explicit CChatUi(CGameSystemChatClt* chat);
  ~CChatUi() override;

  bool Init();
  void Update(uint32_t elapsedMs);
  void Reset();
  void Exit();
  // The chat's own windows that draw above the world's: the filter panel,
  // the channel menu and the face panel (those the layout has).
  std::vector<ui::EvUiWidget*> GetWindows() const;

  // ---- writing (the tokens call these) -----------------------------------------------
  std::string GetInputText() override;
  std::string GetPrivateTarget() override { return m_strPrivateTarget; }
  void AppendText(const std::string& text) override;
  void SetColor(uint32_t colour) override;
  void AppendFace(int32_t faceId) override;
  void ToggleUnderline() override;
  void ToggleTwinkle() override;
  void EndLine() override;
  void SetParagraphEnd(int32_t end) override { m_bParagraphEnd = end != 0; }
  void RestoreDefaultStyle() override;
  void SetDefaultStyle(uint32_t colour, bool underline, bool twinkle) override;
  void WriteSender(const std::string& channelName, const std::string& format, const std::string& name,
                   int32_t speakerId, bool gm) override;
  void UpdateScrollRange();

  // ---- channels and the input ----------------------------------------------------------
  CChannelPtr GetSendChannel() const { return m_pSendChannel; }
  void SetSendChannel(const CChannelPtr& channel);
  void SetPrivateTarget(const std::string& name);
  void SetInputPrefix(const std::string& format, uint32_t colour, const std::string& name);
  void StartPrivateChat();
  void ShowInput(bool show);
  void AddItemLink(CItemInstance* item);
  void AddCenterMessage(const std::string& text);
  void SelectHistoryByPrefix();
  void ShowPageFilters(const CChatPage& page);
  void MarkPageBoxes();

  // ---- handlers -------------------------------------------------------------------------
  void OnInputChar(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnInputKeyDown(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnInputEnter(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPageTab(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnButtonClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnPageClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  // An inventory item dragged into the input line is quoted into it.
  void OnInputDragIn(ui::EvUiWidget* widget, ui::SUiEvent* event);
  // The item hint frame laid out around the rich text and shown.
  void ShowItemHint(ui::EvUiRichText* richText);
  CItemInstance* GetLastHintItem() const { return m_pLastHintItem; }
  ui::EvUiWidget* GetItemHintFrame() const { return m_pItemHintFrame; }
  // A right click on a player's name opens that player's pop-up menu.
  void OnPageRightClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnChatScroll(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnChatHide(ui::EvUiWidget* widget, ui::SUiEvent* event);
  // The drag of the frame's top edge by its handle.
  void OnResizeDown(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnResizeMove(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnResizeUp(ui::EvUiWidget* widget, ui::SUiEvent* event);
  // Engine events "WindowSize" and "ConfigChange": the frame re-laid out.
  void OnWindowSize(void* window, int32_t width, int32_t height);
  void OnConfigChange(const char* key);

  // ---- what tests and the chat system read ------------------------------------------------
  const std::vector<CChatPage>& GetPages() const { return m_Pages; }
  const CChatPage& GetCurrentPage() const { return m_CurrentPage; }
  const std::vector<SChatFace>& GetFaces() const { return m_Faces; }
  const std::map<std::string, std::string>& GetShortcuts() const { return m_Shortcuts; }
  const std::vector<std::pair<std::string, uint32_t>>& GetCenterMessages() const { return m_CenterMessages; }
  const std::vector<ui::EvUiWidget*>& GetCenterLabels() const { return m_CenterLabels; }
  ui::EvUiEditBox* GetInputBox() const { return m_pInputBox; }
  ui::EvUiWidget* GetChatFrame() const { return m_pChatFrame; }
  ui::EvUiWidget* GetMoveFrame() const { return m_pMoveFrame; }
  ui::EvUiWidget* GetInputPrefix() const { return m_pInputPrefix; }
  ui::EvUiWidget* GetExtendSysInfo() const { return m_pExtendSysInfo; }
  CDoskey& GetLineHistory() { return m_LineHistory; }
  CDoskey& GetCommandHistory() { return m_CommandHistory; }
  CDoskey& GetPrivateHistory() { return m_PrivateHistory; }
  int32_t GetFadeState() const { return m_nFadeState; }
  int32_t GetMaxFaces() const { return m_nMaxFaces; }
  bool GetKeepInputOpen() const { return m_bKeepInputOpen; }
  // The name of a sender link's handle; null for none.
  const std::string* FindSenderName(int32_t handle) const;

 private:
  template <class F>
  void ForEachWriter(F f);
  bool ReadFaces();
  bool ReadPages();
  bool ReadChannelButtons();
  ui::EvUiWidget* Find(const std::string& path);
  void ApplyFade(float transparency);
  // The frame to the rectangle, its pages to their ends, the bar to them.
  void Relayout(const ui::SUiRect& rect);
  void SetFlickerOn(ui::EvUiWidget* widget, bool on);
  void TogglePanel(ui::EvUiWidget* panel);
  int32_t NameHandle(const std::string& name);
  int32_t CountQuotedItems();

  std::vector<ui::EvUiWidget*> m_CenterLabels;
  ui::EvUiScrollBarV* m_pChatScrollBar = nullptr;
  ui::EvUiWidget* m_pExtendSysInfo = nullptr;
  int32_t m_nFadeState = 0;
  int32_t m_nFadeTime = 0;
  int32_t m_nSpeakerId = 0;
  CChannelPtr m_pSendChannel;
  std::vector<SChatFace> m_Faces;
  CGameSystemChatClt* m_pChatSystem;
  CChatLineWriterPtr m_pSpeechWriter;
  std::vector<CChatPage> m_Pages;
  CChatPage m_CurrentPage;
  ui::EvUiWidget* m_pItemHintFrame = nullptr;
  ui::EvUiWidget* m_pItemHintBox = nullptr;
  CItemInstance* m_pLastHintItem = nullptr;  // compared only, never followed
  ui::EvUiWidget* m_pChatFrame = nullptr;
  ui::EvUiEditBox* m_pInputBox = nullptr;
  ui::EvUiWidget* m_pMoveFrame = nullptr;
  ui::EvUiWidget* m_pChannelButton = nullptr;
  ui::EvUiWidget* m_pJumpButton = nullptr;
  ui::EvUiWidget* m_pChannelTabs[5] = {};
  ui::EvUiWidget* m_pChatChannelButton = nullptr;
  ui::EvUiWidget* m_pFaceButton = nullptr;
  ui::EvUiWidget* m_pInputPrefix = nullptr;
  std::vector<std::pair<std::string, uint32_t>> m_CenterMessages;
  std::vector<ui::EvUiWidget*> m_ChannelButtons;
  std::vector<ui::EvUiCheckButton*> m_FilterButtons;
  ui::EvUiWidget* m_pFacePanel = nullptr;
  ui::EvUiWidget* m_pChannelMenu = nullptr;
  ui::EvUiWidget* m_pFilterPanel = nullptr;
  ui::EvUiWidget* m_pSystemButtonFrame = nullptr;
  ui::EvUiWidget* m_pActionBarLabel = nullptr;
  int32_t m_nSystemBarState = 0;
  CDoskey m_LineHistory;
  CDoskey m_CommandHistory;
  CDoskey m_PrivateHistory;
  std::map<std::string, std::string> m_Shortcuts;
  std::string m_strPrivateTarget;
  bool m_bKeepInputOpen = false;
  std::map<std::string, int32_t> m_SenderNames;
  std::vector<std::string> m_SenderNameList;  // by handle - 1
  uint32_t m_nClock = 0;
  bool m_bParagraphEnd = true;
  int32_t m_nMaxFaces = 5;
  int32_t m_nFaceCount = 0;
  void Bind(ui::EvUiEventHandlers& list, void (CChatUi::*method)(ui::EvUiWidget*, ui::SUiEvent*));

  // Every handler bound, taken off again in Exit.
  std::vector<std::pair<ui::EvUiEventHandlers*, ui::SUiEventHandler>> m_Bound;
  // Widgets found by path and held with one reference each, released in Exit.
  std::vector<ui::EvUiWidget*> m_Held;
};
