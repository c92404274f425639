// The team panel of the world layer: four member frames beside the player's
// own frame, the raid window with its twenty places that the raid's master
// rearranges by drag and drop, the team items of the player pop-up menu with
// the two loot forms, the auto-team switch and the invitation boxes. It keeps
// no team data of its own: every refresh redraws from the team object in the
// player's "team" data slot, and requests leave through the team system.
//
// Failure rule: a widget missing from the layout stays null and is skipped;
// no player, no team or no member behind a widget makes a handler do
// nothing. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/misc/game_object.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
class EvUiProgressBar;
class IUiImage;
class IUiObject;
}  // namespace ui
class CGameSystemTeamClt;
class CTeamBase;
class CTeam;
class CRaid;
class CTeamMbr;
struct SPopmenuObject;

// "TargetTeammate" ii (key command): 1, then a frame number 1 to 4.
extern EvEvent g_evTargetTeammate;

class CTeamUi : public CGameObject, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CTeamUi)

 public:
  enum { TEAM_FRAMES = 5, RAID_PLACES = 20, BUFF_ICONS = 32, SECOND_ICONS = 16 };

  // One frame: the team frames bind every field, the raid places only the
  // form, the name, the HP bar and the rank mark (in the leader field).
  struct SMemberFrame {
    uint64_t memberId = 0;
    ui::EvUiWidget* form = nullptr;
    ui::EvUiWidget* leader = nullptr;
    ui::EvUiWidget* portrait = nullptr;
    ui::EvUiWidget* name = nullptr;
    ui::EvUiWidget* level = nullptr;
    ui::EvUiProgressBar* hp = nullptr;
    ui::EvUiProgressBar* mp = nullptr;
    ui::EvUiProgressBar* resource = nullptr;
    std::vector<ui::EvUiWidget*> buffIcons;
    std::vector<ui::EvUiWidget*> secondIcons;

    void Clear();
    void SetHp(int32_t current, int32_t maximum);
    // Parties 0 and 3 show the resource bar instead of the MP bar.
    void SetMp(int32_t current, int32_t maximum, int32_t party);
    void SetLevel(int32_t level);
    void SetPortrait(uint16_t headId);
  };

  CTeamUi();
  ~CTeamUi() override;

  void SetTeamClt(CGameSystemTeamClt* system);
  CGameSystemTeamClt* GetTeamClt() const { return mTeamClt; }

  void Init();
  void Refresh();
  void RefreshTeam();
  void RefreshRaid();
  void ShowInviteBox(const char* name, int32_t number, int32_t party, int32_t invitation, bool invite);
  void OnPopmenuAddItem(SPopmenuObject* target);

  // ---- team lookups ----
  CTeamBase* GetTeam() const;
  CTeam* GetOwnTeam() const;
  CRaid* GetRaid() const;
  CTeamMbr* MemberOfWidget(ui::EvUiWidget* widget) const;
  void RefreshBuffIcons(SMemberFrame& f, const CTeamMbr& member, int frame);

  // ---- widget handlers ----
  void OnMemberHeadClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnMemberHeadRClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBuffHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAutoTeamSwitch(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteBoxOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteBoxCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ToggleBigTeam(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRaidDragOut(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRaidDragIn(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPickButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTargetTeammate(int32_t value, int32_t frame);

  // ---- pop-up menu listeners ----
  void OnPopmenuLeave(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuChangePickMode(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuChangePickLevel(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuDismiss(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuElevateRaid(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuInvite(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuElevate(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopmenuBanish(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopElevateAssistant(SPopmenuObject* object, int32_t mode, const std::string& command);
  void OnPopElevateSoldier(SPopmenuObject* object, int32_t mode, const std::string& command);
  void ShowPickModeForm();
  void ShowPickLevelForm();

  const SMemberFrame& GetTeamFrame(int i) const { return m_teamFrames[i]; }
  const SMemberFrame& GetRaidFrame(int i) const { return m_raidFrames[i]; }
  ui::EvUiWidget* GetPickForm(int i) const { return m_apPick[i]; }
  ui::EvUiWidget* GetBigTeamForm() const { return m_pBigTeam; }
  ui::EvUiWidget* GetBigTeamSwitch() const { return m_pBigTeamSwitch; }
  ui::IUiImage* GetCaptainImage() const { return m_pCaptainImage; }
  ui::IUiImage* GetAssistantImage() const { return m_pAssistantImage; }
  ui::IUiImage* GetOfflineImage() const { return m_pOfflineImage; }
  ui::IUiImage* GetFarawayImage() const { return m_pFarawayImage; }
  CTeamMbr* GetDraggedMember() const { return m_pDragged; }
  const std::string& GetInviterName() const { return m_inviterName; }
  int32_t GetInvitationNumber() const { return m_invitationNumber; }

  // Indices of the nine pick-form widgets.
  enum {
    PICK_MODE_FORM = 0,
    PICK_FREE,
    PICK_RANDOM,
    PICK_CAPTAIN,
    PICK_LEVEL_FORM,
    PICK_GREEN,
    PICK_BLUE,
    PICK_GOLD,
    PICK_AUTO_SWITCH,
    PICK_WIDGETS
  };

 private:
  void BindPickForms();
  void BindTeamFrames();
  void BindRaidFrames();
  void ReleaseAll();
  ui::EvUiWidget* Find(const std::string& path);
  void Send0(const EvEvent* ev);
  void PlacePickForm(ui::EvUiWidget* form, int kind, int first);
  bool UserIsMaster(CTeamBase* team) const;
  struct SInviteBox;
  SInviteBox TakeBox(ui::SUiEvent* event);

  CTeamMbr* m_pDragged;  // a member of the current raid, or null
  std::vector<ui::IUiObject*> m_release;
  ui::EvUiWidget* m_apPick[PICK_WIDGETS];
  SMemberFrame m_teamFrames[TEAM_FRAMES];
  ui::IUiImage* m_pOfflineImage;
  ui::IUiImage* m_pFarawayImage;
  ui::EvUiWidget* m_pBigTeam;
  ui::EvUiWidget* m_pBigTeamSwitch;
  SMemberFrame m_raidFrames[RAID_PLACES];
  ui::IUiImage* m_pCaptainImage;
  ui::IUiImage* m_pAssistantImage;
  CGameSystemTeamClt* mTeamClt;
  std::string m_inviterName;
  int32_t m_invitationNumber;
  // Each open box answers for its own player: two boxes open at once must
  // not both answer the later one.
  struct SInviteBox {
    std::string name;
    int32_t number = 0;
    bool request = false;
  };
  std::map<const void*, SInviteBox> m_boxes;
  bool m_bSubscribed;
};
