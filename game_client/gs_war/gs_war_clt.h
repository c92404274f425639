// The client's city-war system ("war" in [game system]): the shared war-area
// table with what the server tells about wars. The server's sync command
// "s2c_war_area_state_update" sends the list of war areas at war now (the
// cities at war); the war areas' map areas are the war zones, and a player
// whose war state is set is in a war while standing in one. The war requests
// go out through this system; registrations and admissions only for a guild
// leader. The server's "EV_S2C_WarAreaInfoShow" opens the war window
// (CWarViewForm) on the war area it names.
//
// Failure rule: a list that does not read keeps the one held and writes a
// line; unknown war areas write a line and send nothing. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "net_notify.h"
#include "shared/gs_war/gs_war.h"
#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

class CGameUser;
class CWarViewForm;

class CGameSystemWar_Clt : public CGameSystemWar {
  EV_OBJECT_DECLARE(CGameSystemWar_Clt)

 public:
  CGameSystemWar_Clt();
  ~CGameSystemWar_Clt() override;

  using CGameSystemWar::Init;
  // The shared table, then the war window.
  bool Init(ev_base::EvIni* ini) override;
  CWarViewForm* GetWindow() const { return m_pWindow.get(); }

  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }
  void Exit() override;

  bool IsInWar(const CGameCreature* creature) const override;
  bool IsAtWar(const CGameCreature* creature) const override { return IsInWar(creature); }
  bool IsCityInWar(int32_t cityId) const override;
  bool IsWarZone(uint16_t areaId) const override;

  // The body of the sync command: u32 count, then count war area ids. The
  // held list is replaced only by a whole one; answers 0, or 1 when the body
  // did not read (with a line).
  int32_t ReadActiveWarAreas(ev_base::EvMemPacket* packet);
  void SetActiveWarAreas(const std::vector<int32_t>& ids);
  const std::vector<int32_t>& GetActiveWarAreas() const { return m_activeWarAreas; }

  // ---- requests; false when nothing was sent ----
  bool RegAttacker(int32_t warAreaId);
  bool RegDefender(int32_t warAreaId);
  bool AllowDefender(int32_t warAreaId, uint64_t guildId);
  bool GetWarAttackerFlag();
  bool CancelRegAttacker(int32_t warAreaId);
  bool CancelRegDefender(int32_t warAreaId);

  // ---- server events ----
  void Event_WarAreaInfoShow(uint32_t warAreaId);
  void Event_UpdateUserWarState(uint32_t objectId, int32_t city, int32_t side);
  // The war area the server last asked to show; 0 before any.
  int32_t GetShownWarArea() const { return m_nShownWarArea; }

  CNetSysEventClient m_Sender;

 protected:
  // The map area the creature stands in, -1 when none is known: the present
  // scene's area map at the creature's position.
  virtual int32_t AreaOf(const CGameCreature* creature) const;
  // The local player; tests replace it.
  virtual CGameUser* LocalUser() const;

 private:
  bool KnownWarArea(int32_t warAreaId, const char* request) const;
  bool LeaderOnly(const char* request) const;

  std::vector<int32_t> m_activeWarAreas;
  int32_t m_nShownWarArea;
  std::unique_ptr<CWarViewForm> m_pWindow;
};

// The listed war client, or null.
CGameSystemWar_Clt* GetGsWarClt();

// The city-war window ("layWorld.frmWar"): the war area the server names in
// "EV_S2C_WarAreaInfoShow" (name, length of a war, whether its city is at
// war now) with the registrations. A guild leader registers the guild as an
// attacker or asks to defend, and admits a defender guild by its name; anyone
// cancels a registration or asks for the attacker flag. The requests go out
// through the war client, which checks the war area and the leadership
// again.
//
// Failure rule: an unknown war area opens nothing; a defender guild the
// client does not know is refused with a notice and nothing is sent. Main
// thread only.
namespace ui {
class EvUiWidget;
}  // namespace ui

class CWarViewForm : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CWarViewForm)

 public:
  CWarViewForm();
  ~CWarViewForm() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // Shows the war area; false (nothing shown) for one the table lacks.
  bool ShowWarArea(int32_t warAreaId);
  int32_t GetWarArea() const { return m_warArea; }
  ui::EvUiWidget* GetGuildEdit() const { return m_pGuild; }

  void OnRegAttacker(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelAttacker(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRegDefender(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancelDefender(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAllowDefender(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnAttackerFlag(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  ui::EvUiWidget* Hold(const char* name);
  void ReleaseWidgets();

  std::vector<ui::EvUiWidget*> m_held;
  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pName = nullptr;
  ui::EvUiWidget* m_pDuration = nullptr;
  ui::EvUiWidget* m_pState = nullptr;
  ui::EvUiWidget* m_pGuild = nullptr;
  // The buttons only a guild leader uses.
  std::vector<ui::EvUiWidget*> m_leaderButtons;
  int32_t m_warArea = 0;
};
