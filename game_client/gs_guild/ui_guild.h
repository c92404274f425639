// The guild window ("layWorld.frmGuild", toggled by "ToggleGuild": the
// system button and the guild key) with its four pages, the guild creation
// window ("layWorld.frmGuildCreate", opened by the server's
// "sev_guild_ui_create_show"), the territory shop (opened by the server's
// list) and the invitation question.
//
// - Information: name, level, leader, members (online of all, of the
//   capacity), households, the bulletin (written by senetors and the leader),
//   a pending dissolution; dissolve (or cancel it) and leave.
// - Members: one row per member (name, level, class, official rank, title,
//   household, area, contribution, grade), the household list, and the
//   officer's acts on the selected member: invite by name, kick, one rank up
//   or down, title, household, household name, leadership.
// - Ranking: the guild ranking as the server last sent it; the page asks for
//   it when it opens.
// - Territory: the territory's money and points and one row per building
//   class (level, running work or the time the next level takes); build or
//   raise the selected one, contribute gold, the territory shop, the guild
//   warehouse.
//
// Every act goes through the guild client, whose rule checks refuse before
// anything is sent. The window redraws when the guild client tells it the
// guild changed, and only while it is shown.
//
// Failure rule: without a guild the pages show nothing to act on and the
// buttons send nothing; a request refused by a rule shows its text in the
// chat and sends nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/evui_event.h"
#include "ui/ui_game_widget.h"

namespace ui {
class EvUiComboBox;
class EvUiListBox;
class EvUiWidget;
}  // namespace ui
class CGuild;
class CGuildMember;
struct SGuildTShopEntry;

class CUiGuild : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiGuild)

 public:
  enum EPage { PAGE_INFO, PAGE_MEMBERS, PAGE_RANK, PAGE_TERRITORY, PAGES };
  // A build time of this many seconds or more is shown in minutes.
  enum { MINUTES_FROM = 300 };

  CUiGuild();
  ~CUiGuild() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  void ShowPage(int page);
  int GetPage() const { return m_page; }
  ui::EvUiWidget* GetForm() const { return m_pForm; }
  ui::EvUiWidget* GetTab(int page) const { return page >= 0 && page < PAGES ? m_apTab[page] : nullptr; }
  ui::EvUiListBox* GetMemberList() const { return m_pMembers; }
  ui::EvUiListBox* GetRankList() const { return m_pRank; }
  ui::EvUiListBox* GetBuildingList() const { return m_pBuildings; }
  ui::EvUiComboBox* GetHouseholdBox() const { return m_pHouseholdBox; }
  // A widget of the window by its name under "layWorld.frmGuild" (for
  // example "frmInfo.btnLeave"); null when the window has none.
  ui::EvUiWidget* Find(const std::string& name) const;
  // The member of the selected row; null without a guild or a selection.
  CGuildMember* GetSelectedMember() const;
  // The building class of the selected row of the territory page; 0 none.
  int32_t GetSelectedBuildingClass() const;
  // The text of a building's state in the territory page: its running work,
  // or the time its next level takes (empty at the class's last level).
  static std::string BuildingStateText(int32_t classId, int32_t level, uint32_t workEnd);

  // "ToggleGuild": 1 from the key, 4 from the system button.
  void OnToggleGuild(int32_t value);
  void OnTab(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Information page.
  void OnBulletin(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBulletinClear(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDestroy(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDestroyConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeave(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeaveConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Members page.
  void OnInvite(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInviteName(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnKickConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRankUp(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnRankDown(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTitle(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTitleEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnSetHousehold(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHouseholdName(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnHouseholdNameEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeader(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnLeaderConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Ranking page.
  void OnRankQuery(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Territory page.
  void OnBuild(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnContribute(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnContributeEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnShop(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnWarehouse(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  ui::EvUiWidget* Bind(const std::string& name);
  void Button(const std::string& name, void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*),
              ui::EvUiWidget** out = nullptr);
  void ReleaseWidgets();
  void RefreshInfo(CGuild* guild, const CGuildMember* me);
  void RefreshMembers(CGuild* guild, const CGuildMember* me);
  void RefreshRank();
  void RefreshTerritory(CGuild* guild, const CGuildMember* me);
  // Asks for a text with the input box; the handler reads the answer.
  void AskText(const char* key, const std::string& initial,
               void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*));
  // Asks a yes-or-no question with a message box.
  void Confirm(const std::string& text, void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*));

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_apTab[PAGES] = {};
  ui::EvUiWidget* m_apPage[PAGES] = {};
  std::vector<ui::EvUiWidget*> m_held;
  ui::EvUiListBox* m_pMembers = nullptr;
  ui::EvUiListBox* m_pRank = nullptr;
  ui::EvUiListBox* m_pBuildings = nullptr;
  ui::EvUiComboBox* m_pHouseholdBox = nullptr;
  ui::EvUiWidget* m_pBulletin = nullptr;
  int m_page = PAGE_INFO;
  bool m_bSubscribed = false;
  // The member a question asks about, by role id (the row may move).
  uint64_t m_pendingMember = 0;
  // The building class of each row of the territory page.
  std::vector<int32_t> m_buildingRows;
  // The household combo's entries were made for this many households.
  int m_householdEntries = -1;
  std::string m_listedMembers;  // the members and levels the list last showed
};

// The guild creation window: a name and the request to found the guild.
// The territory shop ("layWorld.frmGuildTShop"): the territories on offer as
// the server's list brought them, each with its owner guild, the current
// buyer and price and the hours its offer has left; the selected row is
// bought (an offer in gold asked first), applied for, looked at in its scene
// or asked about its owner.
//
// Failure rule: a button without a selection sends nothing; the guild
// client's checks refuse with their notices.
class CUiGuildTShop : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiGuildTShop)

 public:
  CUiGuildTShop();
  ~CUiGuildTShop() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Refresh() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  // The hours an offer started at start has left at now: 0 once it is over.
  static int32_t HoursLeft(int32_t start, uint32_t duration, uint32_t now);
  ui::EvUiListBox* GetList() const { return m_pList; }
  // The entry of the selected row; null without one.
  const SGuildTShopEntry* GetSelected() const;

  void OnBuy(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnBuyEntered(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnApply(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnView(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnInfo(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnClose(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ReleaseWidgets();

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiListBox* m_pList = nullptr;
  std::vector<ui::EvUiWidget*> m_held;
  // The territory whose purchase waits for its offer.
  uint16_t m_buying = 0;
};

class CUiGuildCreate : public ui::IUiEventReceiver, public IUiGameWidget {
  EV_OBJECT_DECLARE(CUiGuildCreate)

 public:
  CUiGuildCreate();
  ~CUiGuildCreate() override;

  using IUiGameWidget::Init;
  bool Init() override;
  void Show() override;
  void Hide() override;
  bool IsVisible() const override;

  ui::EvUiWidget* GetNameEdit() const { return m_pName; }
  ui::EvUiWidget* GetOkButton() const { return m_pOk; }
  void OnOk(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCancel(ui::EvUiWidget* sender, ui::SUiEvent* event);

 private:
  void ReleaseWidgets();

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pName = nullptr;
  ui::EvUiWidget* m_pOk = nullptr;
  ui::EvUiWidget* m_pCancel = nullptr;
};
