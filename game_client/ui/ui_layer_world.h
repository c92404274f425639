// The world layer, layer 4 of the UI root: the in-game screen. It owns the
// common panels of the world, starts them in a fixed order, drives their
// per-frame updates, owns the system-button bar with its network-status
// icon and the minimap's sun and night labels, turns raw keys into event
// texts (escape runs its own chain), and answers a lost connection with a
// box whose answer quits the program.
//
// Failure rule: Init binds "layWorld" and its widgets by path; a missing one
// logs "Can't find widget [path]..." and raises the assertion, which stops
// the start-up. A panel that fails to start logs one LOG_PROCESS_ERROR line
// on "GameUI" with its flag name and line, the panels started before it are
// shut down again in a fixed order, and Init answers false. Event texts that
// name no event, lack arguments, are unbalanced or too long raise nothing
// and answer 0.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "ui/evui_event.h"
#include "ui/evui_types.h"
#include "ui/ui_game_widget.h"
#include "ui/ui_character.h"
#include "ui/ui_character_attrib.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_map.h"
#include "ui/ui_money_input.h"
#include "ui/ui_npc_dialog.h"
#include "ui/ui_pet.h"
#include "ui/ui_popmenu.h"
#include "ui/ui_scene_hint.h"
#include "ui/ui_soul.h"
#include "ui/ui_damage_stat.h"
#include "ui/ui_system_menu.h"
#include "ui/ui_world_map.h"

namespace ui {
class EvUiWidget;
class IUiImage;
}  // namespace ui
class CGameUser;

class UiLayerWorld : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(UiLayerWorld)

 public:
  // The eight system buttons, in binding order.
  enum Button { BTN_ATTRIBUTE, BTN_MAGIC_WEAPON, BTN_TALENT, BTN_ITEM, BTN_TASK, BTN_SYSTEM, BTN_FRIENDS, BTN_GUILD,
                BTN_COUNT };
  enum NetIcon { NET_GOOD, NET_FAIR, NET_POOR, NET_ICONS };
  enum { TIMER_SECOND = 1, TIMER_MINUTE = 2, SECOND_MS = 1000, MINUTE_MS = 60000 };
  enum { EVENT_TEXT_MAX = 1023, VK_ESCAPE_KEY = 27 };
  static const char* const kButtonPaths[BTN_COUNT];
  static const char* const kButtonEvents[BTN_COUNT];
  static const ui::SUiRect kNetIconRects[NET_ICONS];

  UiLayerWorld();
  ~UiLayerWorld() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override {}
  void Show() override;
  void Hide() override;
  void Update(uint32_t elapsedMs) override;
  void Render();

  // Keys the desktop did not take, from the game stage; always 1.
  int32_t OnKeyDown(uint32_t nChar);
  int32_t OnKeyUp(uint32_t nChar);
  // The key handling the panels hand a key to (the system menu's Escape).
  int32_t OnKeyDownEx(uint32_t virtualKey) { return OnKeyDown(virtualKey); }
  // Raises the event an event text names, with the trigger value first; 1
  // when an event was raised, else 0.
  int32_t ExecuteEvent(int32_t triggerValue, const char* eventText);

  // Puts a panel's window among those escape hides and, the first time,
  // into the NPC dialogue's window list with the hide handler bound; 1.
  int32_t RegisterWindow(ui::EvUiWidget* window);
  // Only the escape set, for the settings windows.
  void AddEscapeWindow(ui::EvUiWidget* window) { m_escapeWindows.insert(window); }
  // A panel's form among those escape hides; a closable one also, the first
  // time, in the window list with the hide handler (RegisterWindow); 1.
  int32_t RegisterPanel(ui::EvUiWidget* form, bool closable) {
    if (closable) return RegisterWindow(form);
    if (form) AddEscapeWindow(form);
    return 1;
  }
  // The same, under the pet panel's name for it.
  void RegisterPanelForm(ui::EvUiWidget* form, bool panel) {
    RegisterPanel(form, panel);
  }
  const std::set<ui::EvUiWidget*>& GetEscapeWindows() const { return m_escapeWindows; }

  // The system buttons' hints from the current key bindings.
  void UpdateSystemButtonHints();
  // Redraws the key labels the layer shows after the bindings changed.
  void RefreshKeyLabels() { UpdateSystemButtonHints(); }
  // The icon that a round-trip time (ms, 0xFFFFFFFF without a connection)
  // gives: good below 500 ms of delay, fair below 1000, else poor.
  static NetIcon NetIconFor(uint32_t roundTripMs);
  void UpdateNetStatusIcon();

  // Engine events.
  void OnDisconnectServer();
  void OnToggleSystem(int32_t value);
  void OnSetUser(CGameUser* user);
  void OnCreLevelUp(void* creature);
  void OnProcTimerStart(uint32_t id, uintptr_t value);
  void OnProcTimerTick(uint32_t id, uintptr_t value, uint32_t ms);
  void OnProcTimerEnd(uint32_t id, uintptr_t value);

  // Widget handlers.
  void OnSystemButtonClick(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnHint_NetStatus(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnTimeHint(ui::EvUiWidget* widget, ui::SUiEvent* event);
  void OnEscapeWindowHidden(ui::EvUiWidget* widget, ui::SUiEvent* event);

  // What quits the program from the disconnection box (PostQuitMessage by
  // default); tests put their own.
  typedef void (*QuitFunction)(int exitCode);
  static QuitFunction SetQuitFunction(QuitFunction quit);
  // The static memory of the system toggle (tests start from 0).
  static void ResetToggleMemory();

  bool IsShown() const { return m_iShown != 0; }
  ui::EvUiWidget* GetRoot() const { return m_pRoot; }
  ui::EvUiWidget* GetButton(Button b) const { return m_apButtons[b]; }
  ui::EvUiWidget* GetNetStatusLabel() const { return m_pNetStatusLabel; }
  ui::IUiImage* GetNetStatusImage() const { return m_pNetStatusImage; }
  uint32_t GetSecondTimer() const { return m_dwSecondTimer; }
  uint32_t GetMinuteTimer() const { return m_dwMinuteTimer; }
  CUiCharacter& GetCharacterFrames() { return m_characterFrames; }
  CUiPet& GetPetPanel() { return m_petPanel; }
  CUiCharacterAttrib& GetAttributePanel() { return m_attributePanel; }
  CUiSystemMenu& GetSystemMenu() { return m_systemMenu; }
  CUiMap& GetMapPanel() { return m_mapPanel; }
  CUiGmCmd* GetGmPanel() const { return m_pGmPanel; }
  CUiSoul* GetSoulPanel() const { return m_pSoulPanel; }
  CUiSoulStoneCompose* GetSoulStoneCompose() const { return m_pSoulStoneCompose; }
  CUiGemmyPickOff* GetGemPickOff() const { return m_pGemPickOff; }
  CUiWorldMap& GetWorldMap() { return m_worldMap; }
  CUiNpcDialog& GetNpcDialog() { return m_npcDialog; }
  CUiMoneyInput& GetMoneyInput() { return m_moneyInput; }
  CUIPopmenu& GetPopmenu() { return m_popupMenu; }
  CUiSceneHint& GetSceneHint() { return m_sceneHint; }

 private:
  void LogProcessError(const char* what, int line, const char* where);
  void StopTimers();
  void OnDisconnectAnswer(ui::EvUiWidget* sender, ui::SUiEvent* event);

  CUiCharacter m_characterFrames;
  CUiSystemMenu m_systemMenu;
  CUiMap m_mapPanel;
  CUiWorldMap m_worldMap;
  CUiCharacterAttrib m_attributePanel;
  CUiNpcDialog m_npcDialog;
  CUiPet m_petPanel;
  CUiCtrlPet m_petControlBar;
  CUIPopmenu m_popupMenu;
  CUiSceneHint m_sceneHint;
  CUiMoneyInput m_moneyInput;
  CUiGmCmd* m_pGmPanel;
  CUiSoul* m_pSoulPanel;
  CUiSoulStoneCompose* m_pSoulStoneCompose;
  CUiGemmyPickOff* m_pGemPickOff;
  ui::EvUiWidget* m_apButtons[BTN_COUNT];
  int32_t m_iShown;
  ui::EvUiWidget* m_pRoot;
  std::set<ui::EvUiWidget*> m_escapeWindows;
  ui::EvUiWidget* m_pNetStatusLabel;
  ui::IUiImage* m_pNetStatusImage;
  ui::EvUiWidget* m_pSunLabel;
  ui::EvUiWidget* m_pNightLabel;
  uint32_t m_dwMinuteTimer;
  uint32_t m_dwSecondTimer;
  bool m_bPanelsStarted;
};

// The world layer of the UI root, or null without a root or a world layer.
UiLayerWorld* GetUiLayerWorld();
// The object id of the world layer's current target; 0 when nothing is
// selected or there is no world layer.
uint32_t GetSelectedObjectId();
// Creates the world layer for slot 4 of the UI root.
IUiGameWidget* MakeUiLayerWorld();
