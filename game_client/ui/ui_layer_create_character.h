// The character creation screen, layer 3 of the UI root ("layCreateChar").
// Page 0 chooses a faction, page 1 a role of one of the six parties (job
// buttons or the models of the scene), its gender, hair and face, and a
// name. The layer forwards every choice to the creation stage
// "gs_create_char", looked up by name on each use, checks the name (3 to 16
// bytes, the misc system's character rule, no role of the other faction on
// the account) before the stage sends the request, and turns the server's
// answer and a lost connection into message boxes. It never writes to the
// network itself.
//
// Failure rule: Init answers false, after the "Can't find widget [path]" line
// on the root log, when the layout lacks a widget it binds. Every refusal is
// a message box; nothing is sent and the page, the selection and the typed
// name stay. Reaching the stage when the client has none raises the
// assertion "pStage"; SetJobIcons asserts its party and gender.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/gs_creature/cre_data.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiWidget;
}
class CGameStageCreateChar;

class UiLayerCreateCharacter : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(UiLayerCreateCharacter)

 public:
  enum { PARTY_ALL = MAX_PARTY, JOBS = MAX_PARTY, BUTTON_ENABLE_DELAY_MS = 3000 };
  enum { NAME_MIN_BYTES = 3, NAME_MAX_BYTES = 16 };
  enum { PAGE_FACTION = 0, PAGE_ROLE = 1 };

  UiLayerCreateCharacter();
  ~UiLayerCreateCharacter() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;

  void SetPage(uint32_t page);
  void SelectFaction(int32_t faction);
  // The job icons of a party for a gender; a combination without icons
  // keeps the layout's images.
  void SetJobIcons(uint32_t party, uint32_t gender);
  // False when the stage has no selected role.
  bool SetHairName(int32_t variant);
  bool SetFaceName(int32_t variant);
  bool ChangeGender(int32_t gender);

  // ---- widget handlers ----
  void OnClick_Accept(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Return(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_PrevHair(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_NextHair(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_PrevFace(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_NextFace(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_ChangeGender(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_RandomRole(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Faction(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClick_Job(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKeyChar_Name(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // The lost-connection box's OK.
  void OnClick_DisconnectOk(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // ---- engine events ----
  void Event_DisconnectServer();
  void Event_CreateRole(int32_t code);
  void Event_ButtonEnable(int32_t id);

  // The creation stage; asserts "pStage" when the client has none.
  static CGameStageCreateChar* GetCreateStage();
  // The message key of a create-role reply code; null for 0 (accepted).
  static const char* ReplyKey(int32_t code);
  // The job icon of a party and gender, or null.
  static const char* JobIconName(uint32_t party, uint32_t gender);

  bool IsShown() const { return m_bShown; }
  uint32_t GetPage() const { return m_dwPage; }
  int32_t GetChosenFaction() const { return m_nChosenFaction; }
  ui::EvUiWidget* GetAcceptButton() const { return m_pBtAccept; }

 private:
  bool Find(const std::string& path, ui::EvUiWidget** out);
  void Bind(ui::EvUiWidget* widget, ui::EvUiEventHandlers& list,
            void (UiLayerCreateCharacter::*method)(ui::EvUiWidget*, ui::SUiEvent*));
  void ReleaseWidgets();
  void ShowBox(const char* text);

  struct SBound {
    ui::EvUiEventHandlers* list;
    ui::SUiEventHandler entry;
  };

  uint32_t m_bShown;
  ui::EvUiWidget* m_pLayCreateChar;
  ui::EvUiWidget* m_pPhyleIndex;
  ui::EvUiWidget* m_pPIndex;
  ui::EvUiWidget* m_pPIndexFaction;
  ui::EvUiWidget* m_pLbHairName;
  ui::EvUiWidget* m_pBtCharLeft;
  ui::EvUiWidget* m_pBtCharRight;
  ui::EvUiWidget* m_pLbHeadName;
  ui::EvUiWidget* m_pBtFaceChangeLeft;
  ui::EvUiWidget* m_pBtFaceChangeRight;
  ui::EvUiWidget* m_pLbChangSexyName;
  ui::EvUiWidget* m_pLbChangeSexy;
  ui::EvUiWidget* m_pBtChangeMan;
  ui::EvUiWidget* m_pBtChangWomen;
  ui::EvUiWidget* m_pEdbCharName;
  ui::EvUiWidget* m_pEdbCharPassword;
  ui::EvUiWidget* m_pBtRandomRole;
  ui::EvUiWidget* m_pBtAccept;
  ui::EvUiWidget* m_pBtReturn;
  ui::EvUiWidget* m_pBtTurnLeft;
  ui::EvUiWidget* m_pBtTurnRight;
  ui::EvUiWidget* m_pFrNewChar;
  ui::EvUiWidget* m_pLblTitle;
  ui::EvUiWidget* m_pLbkaiguan;
  ui::EvUiWidget* m_pChkFactionXian;
  ui::EvUiWidget* m_pChkFactionMo;
  ui::EvUiWidget* m_apCBJob[JOBS];
  ui::EvUiWidget* m_apBtnJob[JOBS];
  ui::EvUiWidget* m_p1566;
  ui::EvUiWidget* m_p1598;
  uint32_t m_dwPage;
  int32_t m_nChosenFaction;
  std::vector<SBound> m_bound;
};

// The slot-3 maker of the UI root.
IUiGameWidget* MakeUiLayerCreateCharacter();

// The party form's title: its title bar's text, for a form that has one (the
// form's own text is drawn nowhere); another widget takes it as its text.
void SetCreateFormTitle(ui::EvUiWidget* widget, const char* text);
