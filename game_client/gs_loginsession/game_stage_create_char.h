// The character creation stage, "gs_create_char". It shows the creation
// scene that "loginsession/create_role.lua" drives and keeps a showcase in
// it: one ready-made model for every faction, party and gender that may be
// created (the switches of "game_special.ini" [create_party]). The player
// chooses a faction (step 0), then a role (step 1) by a job button or by
// clicking its model, changes its hair and face, turns it and sends the
// create-role request; the server's acceptance leads back to the selection
// stage. The creation screen (layer 3 of the UI root) calls the public
// operations and reads the faction lock, step, faction and selection.
//
// Failure rule: Init answers false (one ERRO line) when the model table
// cannot be loaded or has no title row; a model-table row outside the
// parties and genders, or a weapon row that names more weapons than it can
// carry, is left out with one WARN line. Message handlers answer 1 for a body
// shorter than its fields and change nothing. SendCreateRole answers false
// when nothing is selected or the request cannot be written or sent. The
// next/previous appearance operations and GetOtherGender assert a selection.
#pragma once

#include <cstdint>
#include <string>

#include "gs_loginsession/game_stage_showcase.h"
#include "gs_loginsession/select_role.h"
#include "gs_loginsession/stage_script_render.h"

class CGameClient;
struct EvVector3;

// One party and gender's look, a row of "creature/new_role_model.csv".
struct SNewRoleModel {
  uint8_t sex = 0;
  std::string act;
  std::string bodySkin;
  std::string handSkin;
  std::string footSkin;
  int32_t wpathNum = 0;
  std::string initPath;
  std::string initPathLink;
  std::string weapon1;
  std::string weapon1OutLink;
  std::string weapon1InLink;
  std::string weapon2;
  std::string weapon2OutLink;
  std::string weapon2InLink;
};

class CGameStageCreateChar : public CGameStageShowcase {
  EV_OBJECT_DECLARE(CGameStageCreateChar)

 public:
  enum {
    ROLE_SLOTS = MAX_PARTY * MAX_SEX,
    TIMER_USER_VALUE = 1,
    REQ_CREATE_ROLE = 1104,
    MSG_CREATE_CHAR_RET = 1106,
    MSG_CLOSE_REASON = 3,
  };

  CGameStageCreateChar();
  ~CGameStageCreateChar() override;

  // ---- stage slots -----------------------------------------------------------
  bool Init(ev_base::EvIni* gameConfig) override;
  void Render(ev_graph::EvgDevice* device) override;
  void Enter() override;
  void Leave() override;
  void Activate(bool active) override;
  const char* GetName() const override { return "gs_create_char"; }
  void OnRButtonDown(int32_t x, int32_t y) override;

  // ---- what the creation screen calls ------------------------------------------
  // Mode 0 only male, 1 only female, 2 both; false when neither may be made.
  bool GetPartyGenders(int32_t party, int32_t* mode) const;
  int8_t SetFaction(int8_t faction);
  int8_t GetOtherGender() const;
  void SetStep(uint32_t step, int8_t faction);
  SCreateRole* SelectRole(int32_t party, int32_t gender);
  int8_t SetHair(int8_t variant);
  int8_t NextHair();
  int8_t PrevHair();
  int8_t SetFace(int8_t variant);
  int8_t NextFace();
  int8_t PrevFace();
  bool SendCreateRole(std::string name);

  // ---- showcase ------------------------------------------------------------------
  bool LoadModelTable();
  void LoadCreateParty();
  bool BuildRoles();
  void ReleaseRoles();
  void PlayWaitSelect();
  // Left button down: the nearest linked model under the remembered mouse
  // position becomes the selected role.
  void PickRole() override;
  // The linked role of the current faction whose hit box the segment enters
  // first (the lower slot on a tie), or null.
  SCreateRole* PickNearest(const EvVector3& from, const EvVector3& to);

  // ---- engine timer ------------------------------------------------------------
  void OnProcTimer(int32_t id, int32_t userValue, int32_t third);
  void OnProcTimerStart(int32_t id, int32_t interval);
  void OnProcTimerEnd(int32_t id, int32_t fired);

  // Message handlers (the command channel's plain functions call these).
  int32_t OnCreateCharRet(ev_base::EvMemPacket* packet);
  int32_t OnSysCloseReason(ev_base::EvMemPacket* packet);

  // ---- state the screen and the tests read -----------------------------------
  const SNewRoleModel& GetModel(int index) const { return m_aModels[index]; }
  SCreateRole& GetRole(int faction, int slot) { return m_Roles[faction][slot]; }
  bool CanCreate(int party, int gender) const { return m_abCreatable[party][gender]; }
  int8_t GetFactionLock() const { return m_cFactionLock; }
  uint32_t GetStep() const { return m_dwStep; }
  int8_t GetCurFaction() const { return m_cCurSelFaction; }
  SCreateRole* GetSelectedRole() const { return m_pSelectRole; }
  float GetTurnAngle() const { return m_fTurnAngle; }
  uint32_t GetTimerId() const { return m_dwTimerId; }
  bool IsBuilt() const { return m_bBuilt; }
  uint8_t GetDefaultGender(int party) const { return m_acDefaultGender[party]; }

  SCreateRole m_Roles[MAX_FACTION][ROLE_SLOTS];
  SCreateRole* m_pSelectRole;
  int8_t m_cCurSelFaction;

 private:
  void BuildRole(int faction, int party, int gender);
  void ResetTurn();
  void HideRoleForms();

  SNewRoleModel m_aModels[ROLE_SLOTS];
  int8_t m_cFactionLock;
  bool m_abCreatable[MAX_PARTY][MAX_SEX];
  uint8_t m_acDefaultGender[MAX_PARTY];
  uint32_t m_dwStep;
  bool m_bBuilt;
};

// The showcase name of a role: "x" or "m" by faction, the party digit, then
// "_nan" or "_nv"; e.g. faction 1, party 2, female gives "m2_nv".
std::string CreateRoleName(int faction, int party, int gender);
