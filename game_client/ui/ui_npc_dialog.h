// The window in which an NPC talks to the player. The server sends the
// dialogue through the game URL service ("ghttp data": the NPC's object id
// and the text); the window shows it as rich text with the NPC's head icon
// and name, hands clicked links to the game URL client and keeps the list of
// service windows that belong to the current NPC, closing them with itself
// when the player walks out of range or turns to another NPC.
//
// The text is the server's: its $L: keys are expanded into a buffer of
// BUFFER_SIZE bytes that it never overflows (an expansion that would stops
// there with one log line), a malformed $L: token stops the expansion at
// that token, and File links that leave the client's folders (absolute or
// climbing paths) are made plain text before the box shows them.
//
// Failure rule: a missing creature, player, NPC row or model stops the step
// silently; a widget the layout lacks raises the finder's assertion in Init.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ev_base {
class EvMemPacket;
}
namespace ui {
class EvUiWidget;
class EvUiEditBox;
class EvUiRichText;
}  // namespace ui
class CGhttpClient;
class CGameCreature;

// The NPC dialogue's duplicate-free list of service windows; not owning.
class UiWidgetList {
 public:
  // False when the window is listed already (or null).
  bool AddUnique(ui::EvUiWidget* widget);
  bool Contains(const ui::EvUiWidget* widget) const;
  size_t Size() const { return m_widgets.size(); }
  const std::vector<ui::EvUiWidget*>& GetWidgets() const { return m_widgets; }

 private:
  std::vector<ui::EvUiWidget*> m_widgets;
};

class CUiNpcDialog : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiNpcDialog)

 public:
  enum { BUFFER_SIZE = 12288, KEY_MAX = 200, LINE_SPACING = 4 };
  // Walking further than this from the NPC ends the talk (exactly this is in range).
  static constexpr float kTalkRange = 200.0f;

  CUiNpcDialog();
  ~CUiNpcDialog() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;
  // The world layer's per-frame call: the range check.
  void Update(uint32_t elapsedMs) override { Tick(elapsedMs); }
  virtual void Uninit();

  void Tick(uint32_t elapsedMs);
  void UpdateNpcInfo();
  void CloseSubWindows();

  // Handlers.
  void OnGhttpData(CGhttpClient* client, const char* name, const char* address, ev_base::EvMemPacket* packet);
  void OnLink(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRefreshClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseClick(ui::EvUiWidget* sender, ui::SUiEvent* event);

  uint32_t GetCurrentNpc() const { return m_dwCurrentNpc; }
  void SetCurrentNpc(uint32_t id) { m_dwCurrentNpc = id; }
  UiWidgetList& GetWindowList() { return m_windows; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiEditBox* GetTextBox() const { return m_pText; }
  ui::EvUiWidget* GetHeadIcon() const { return m_pHeadIcon; }
  ui::EvUiWidget* GetNameLabel() const { return m_pName; }
  ui::EvUiWidget* GetCloseButton() const { return m_pClose; }
  ui::EvUiWidget* GetRefreshButton() const { return m_pRefresh; }

  // A switch for tests: Init answers false while it is set.
  static bool s_bFailInit;

 private:
  ui::EvUiWidget* m_pForm;
  ui::EvUiEditBox* m_pText;
  ui::EvUiWidget* m_pHeadIcon;
  ui::EvUiWidget* m_pName;
  ui::EvUiWidget* m_pClose;
  ui::EvUiWidget* m_pRefresh;
  uint32_t m_dwCurrentNpc;
  UiWidgetList m_windows;
};

// Replaces every $L:key$ token (a key of letters, digits and underscores, at
// most CUiNpcDialog::KEY_MAX of them) by LanFind of the key, writing at most
// size - 1 bytes and a terminating zero into out. A token without its closing
// dollar sign or with a longer key stops the expansion there (one log line),
// and so does text that would not fit; false in both cases, with what was
// expanded before kept. Other dollar signs are copied as they are.
bool NpcDialog_ExpandLanKeys(const char* text, char* out, int size);
// Whether a File link's path stays inside the client's folders: not empty,
// not absolute (no leading slash or backslash, no drive letter) and without
// a ".." component.
bool NpcDialog_IsSafeFileLink(const std::string& path);
// The text box's filter: File links whose path is not safe lose their link.
void NpcDialog_FilterRichText(ui::EvUiRichText* text);
