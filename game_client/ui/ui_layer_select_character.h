// The server and character selection screen, layer 2 of the UI root
// ("laySelectChar"). After the account login it shows the world list in a
// modal form, lets the player choose a world, waits through the redirect and
// the queue, then lists up to three roles with name, level, class, faction
// and lock; from there the player picks a role, enters the game, deletes a
// role, goes to character creation or back to the login screen. The layer
// sends nothing itself: it calls the selection stage through
// SelectCharStageOps and reacts to the engine events the stage and the
// client raise.
//
// Failure rule: Init answers false, after the "Can't find widget [path]" line
// on the root log, when the layout lacks a widget it binds; a missing
// selection, an unexpected "ConnectServer" or a failed slot path write one
// "LOG_PROCESS_ERROR(...)" line on the "GameUI" log and change nothing.
// Engine events with null pointers are ignored.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
}
struct SGameServerInfo;
struct SRoleInfo;

// The selection stage's operations the layer calls. The default set finds
// the client's "gs_select_char" stage; tests put a recorder in its place.
class SelectCharStageOps {
 public:
  virtual ~SelectCharStageOps() {}
  // Null when the client has no selection stage.
  virtual const std::list<SGameServerInfo>* GetServerList();
  virtual bool HasStage();
  virtual bool SelectServer(int32_t index);
  virtual bool LoginGameServer();
  virtual bool SelectRole(int32_t index);
  virtual const SRoleInfo* GetSelectedRoleInfo();
  virtual bool EnterGame();
  virtual bool DeleteRole();
  virtual void ClearRoles();
  // The stage's showcase turn: changed while a turn button is held.
  virtual void ChangeTurn(int32_t delta);
  virtual void StopTurn();
  virtual int32_t GetTurn();

  // The set in force (never null); null puts the default back.
  static SelectCharStageOps* Get();
  static void Set(SelectCharStageOps* ops);
};

class UiPinPad;

class UiLayerSelectCharacter : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(UiLayerSelectCharacter)

 public:
  enum EState {
    ui_layer_select_character_hide = 0,
    ui_layer_select_character_show = 1,
    ui_layer_select_character_redir = 2,
    ui_layer_select_character_connected = 3,
  };
  enum { SLOTS = 3, BUTTON_ENABLE_DELAY_MS = 3000, SERVER_ROW_HEIGHT = 20 };

  // One role slot: the check button "laySelectChar.ckbSelectChar0N" and its
  // four labels. The button's Param1 holds the slot's index (a pointer does
  // not fit the 32-bit user value).
  struct SSlot {
    int32_t nIndex = -1;
    int32_t nLocked = 0;
    ui::EvUiWidget* pCheck = nullptr;
    ui::EvUiWidget* pName = nullptr;
    ui::EvUiWidget* pLevel = nullptr;
    ui::EvUiWidget* pCamp = nullptr;
    ui::EvUiWidget* pPosition = nullptr;
  };

  UiLayerSelectCharacter();
  ~UiLayerSelectCharacter() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;

  // ---- widget handlers ----
  void OnClick_SelectCharacter(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_CreateRole(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_DelRole(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_EnterGame(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKeyChar_EnterGame(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Return(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_SelSvrOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKeyChar_Servers(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMouseDown_TurnLeft(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMouseDown_TurnRight(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMouseUp_Turn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Nothing(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The delete box's OK.
  void OnDeleteOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- engine events ----
  void Event_ConnectFailed(int32_t reason);
  void Event_ConnectServer();
  void Event_DisconnectServer();
  void Event_Redirection();
  void Event_ReceiveServerInfoList(const void* key);
  void Event_ReceivePP(int32_t kind, const void* data);
  // Opens the PIN pad for a request of `kind` (kind 2: `data` holds the
  // three cell codes).
  void ShowPinPad(int32_t kind, const void* data);
  UiPinPad* GetPinPad() const { return m_pPinPad; }
  void Event_ReceiveRoleInfoList(const void* id, int32_t flag);
  void Event_ButtonEnable(int32_t id);
  void Event_GameWaitting(int32_t number);

  void RefreshServerList(uint32_t keyA, uint32_t keyB);
  void RefreshRoleList(uint32_t idLow, uint32_t idHigh, int32_t flag);
  void ShowServerLost();

  // The remaining-lock text: "msg_login13" then days, hours or minutes
  // (at least 1) with their unit; seconds is the time left.
  static std::string LockText(uint32_t seconds);
  // "msg_level" + the level in at most two digits + " " + the class name.
  static std::string LevelText(int32_t level, int32_t party);
  // The delete question: "msg_delete_char1", a line break, the name, the
  // level text and "?".
  static std::string DeleteQuestion(const SRoleInfo& role);
  // The row colour and the status text key of a server status code.
  static uint32_t StatusColor(uint8_t status);
  static const char* StatusKey(uint8_t status);

  int32_t GetState() const { return m_eState; }
  // -1 while btLeft is held, +1 while btRight is, 0 otherwise; the stage
  // turns the showcase from the pressed button itself.
  int32_t GetTurn() const { return SelectCharStageOps::Get()->GetTurn(); }
  const SSlot& GetSlot(int32_t i) const { return m_aSlots[i]; }
  ui::EvUiWidget* GetEnterButton() const { return m_pBtEnterGame; }
  // The offer to create a role on an empty list is made once per run.
  static void ResetCreateRoleOffer();

 private:
  bool Find(const char* path, ui::EvUiWidget** out);
  void ReleaseWidgets();
  void EnableAndFocus(ui::EvUiWidget* widget);
  // The PIN pad's part of the layer (its own file): binding, hiding and the
  // "ReceivePP" answer.
  bool InitPinPad();
  void HidePinPad();
  void StopPinTimer();

  int32_t m_eState;
  ui::EvUiWidget* m_pLaySelectChar;
  ui::EvUiWidget* m_pLbServerName;
  ui::EvUiWidget* m_pBtSelectServer;
  SSlot m_aSlots[SLOTS];
  ui::EvUiWidget* m_pBtCreateRole;
  ui::EvUiWidget* m_pBtDelRole;
  ui::EvUiWidget* m_pBtEnterGame;
  ui::EvUiWidget* m_pBtReturn;
  ui::EvUiWidget* m_pLbMask;
  ui::EvUiWidget* m_pFrServies;
  ui::EvUiWidget* m_pLstServers;
  ui::EvUiWidget* m_pBtServiesOk;
  ui::EvUiWidget* m_pBtServiesCancel;
  ui::EvUiWidget* m_pBtLeft;
  ui::EvUiWidget* m_pBtRight;
  ui::EvUiWidget* m_pFrmGameWatting;
  ui::EvUiWidget* m_pBtWattingClose;
  ui::EvUiWidget* m_pLbWaitNumber;
  // PIN pad.
  ui::EvUiWidget* m_pFrmPin;
  UiPinPad* m_pPinPad;
};

// The slot-2 maker of the UI root.
IUiGameWidget* MakeUiLayerSelectCharacter();
