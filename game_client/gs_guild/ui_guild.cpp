#include "gs_guild/ui_guild.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_time.h"
#include "client_events.h"
#include "gs_guild/gs_guild_clt.h"
#include "gs_guild/ui_guild_bank.h"
#include "local_user.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/server_time.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_common.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

EV_OBJECT_IMPLEMENT(CUiGuild, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiGuildCreate, IUiGameWidget, 0, nullptr)
EV_OBJECT_IMPLEMENT(CUiGuildTShop, IUiGameWidget, 0, nullptr)

namespace {

const char kGuildForm[] = "layWorld.frmGuild";
const char kGuildCreateForm[] = "layWorld.frmGuildCreate";
const char kGuildTShopForm[] = "layWorld.frmGuildTShop";
const char* const kGuildPages[CUiGuild::PAGES] = {"frmInfo", "frmMembers", "frmRank", "frmTerritory"};
const char* const kGuildTabs[CUiGuild::PAGES] = {"btnTabInfo", "btnTabMembers", "btnTabRank", "btnTabTerritory"};

const uint32_t kGuildHeaderColour = 0xFFE0E020;
const uint32_t kGuildOnline = 0xFFE0E0E0;
const uint32_t kGuildOffline = 0xFF808080;

void GuildSetText(ui::EvUiWidget* w, const std::string& text) {
  if (w) w->SetTextString(text);
}

void GuildSetEnabled(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Enable();
  else
    w->Disable();
}

void GuildSetChecked(ui::EvUiWidget* w, bool on) {
  if (auto* check = dynamic_cast<ui::EvUiCheckButton*>(w)) check->SetChecked(on);
}

void GuildAddColumns(ui::EvUiListBox* list, const std::vector<std::pair<const char*, int32_t>>& columns) {
  if (!list) return;
  const uint32_t left = 0;
  list->RemoveAllColumns(false);
  for (const auto& c : columns) list->InsertColumn(LanFind(c.first), c.second, kGuildHeaderColour, -1, left, false);
  for (int32_t i = 0; i < list->GetColumnCount(); ++i)
    if (ui::EvUiWidget* header = list->GetColumnButton(i)) header->SetTextColorValue(kGuildHeaderColour);
  list->UpdateLayout();
}

void GuildAddRow(ui::EvUiListBox* list, const std::vector<std::string>& cells, uint32_t colour) {
  const int32_t row = list->getLineCount();
  if (!list->InsertRow(-1, false)) return;
  for (size_t c = 0; c < cells.size(); ++c) list->SetItemText(row, static_cast<int32_t>(c), cells[c], colour);
}

int32_t GuildSelectedRow(const ui::EvUiListBox* list) {
  return list && !list->GetSelection().empty() ? list->GetSelection().front() : -1;
}

std::string GuildFormat(const char* key, int32_t value) {
  TypedFormatter f(LanFind(key));
  f.PutInt(value);
  return f.str();
}

std::string GuildFormat(const char* key, const std::string& text) {
  TypedFormatter f(LanFind(key));
  f.PutStdString(text);
  return f.str();
}

std::string GuildBoxText(ui::SUiEvent* event) {
  const auto* box = event ? reinterpret_cast<const ui::EvUiInputBox*>(event->Arg1) : nullptr;
  ui::EvUiWidget* edit = box ? box->GetEdit() : nullptr;
  return edit ? std::string(edit->getText()) : std::string();
}

CGsGuildClt* GuildsClt() { return GetGsGuildClt(); }

void GuildRelease(std::vector<ui::EvUiWidget*>& held) {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget* w : held)
    if (w && alive) w->Release();
  held.clear();
}

// The member's place in its guild's ranking gives its grade; the leader's
// name for the information page.
std::string GuildLeaderName(const CGuild* guild) {
  const CGuildMember* leader = guild ? guild->FindMember(guild->m_leader) : nullptr;
  return leader ? leader->m_name : std::string();
}

}  // namespace

// ---- the guild window ---------------------------------------------------------------------

CUiGuild::CUiGuild() {}

CUiGuild::~CUiGuild() {
  FreeAllSubscriptions(this);
  ReleaseWidgets();
}

void CUiGuild::ReleaseWidgets() {
  GuildRelease(m_held);
  m_pForm = nullptr;
  for (int i = 0; i < PAGES; ++i) m_apTab[i] = m_apPage[i] = nullptr;
  m_pMembers = m_pRank = m_pBuildings = nullptr;
  m_pHouseholdBox = nullptr;
  m_pBulletin = nullptr;
  m_householdEntries = -1;
}

ui::EvUiWidget* CUiGuild::Bind(const std::string& name) {
  ui::EvUiWidget* widget = nullptr;
  const std::string path = name.empty() ? std::string(kGuildForm) : std::string(kGuildForm) + "." + name;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  m_held.push_back(widget);
  return widget;
}

void CUiGuild::Button(const std::string& name, void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*),
                      ui::EvUiWidget** out) {
  ui::EvUiWidget* button = Bind(name);
  if (button) button->m_OnLClick.Add(ui::UiHandler(handler, this));
  if (out) *out = button;
}

ui::EvUiWidget* CUiGuild::Find(const std::string& name) const {
  ui::EvUiWidget* widget = nullptr;
  if (!m_pForm || !ui::EvUiGetDesktop().FindWidget(std::string(kGuildForm) + "." + name, &widget)) return nullptr;
  // The look-up takes a reference the caller does not keep.
  if (widget) widget->Release();
  return widget;
}

bool CUiGuild::Init() {
  ReleaseWidgets();
  m_pForm = Bind("");
  if (!m_pForm) return false;
  for (int i = 0; i < PAGES; ++i) {
    m_apPage[i] = Bind(kGuildPages[i]);
    Button(kGuildTabs[i], &CUiGuild::OnTab, &m_apTab[i]);
    if (!m_apPage[i] || !m_apTab[i]) return false;
  }
  Button("btnClose", &CUiGuild::OnClose);

  const std::string info = std::string(kGuildPages[PAGE_INFO]) + ".";
  m_pBulletin = Bind(info + "edtBulletin");
  Button(info + "btnBulletin", &CUiGuild::OnBulletin);
  Button(info + "btnBulletinClear", &CUiGuild::OnBulletinClear);
  Button(info + "btnDestroy", &CUiGuild::OnDestroy);
  Button(info + "btnLeave", &CUiGuild::OnLeave);

  const std::string members = std::string(kGuildPages[PAGE_MEMBERS]) + ".";
  m_pMembers = dynamic_cast<ui::EvUiListBox*>(Bind(members + "lstMembers"));
  m_pHouseholdBox = dynamic_cast<ui::EvUiComboBox*>(Bind(members + "cbxHousehold"));
  if (!m_pMembers || !m_pHouseholdBox) return false;
  m_pHouseholdBox->SetEnableInput(false);
  GuildAddColumns(m_pMembers, {{"GUILD_LIST_NAME", 90},
                          {"GUILD_LIST_LEVEL", 36},
                          {"GUILD_LIST_PARTY", 56},
                          {"GUILD_LIST_OFFICIAL", 56},
                          {"GUILD_LIST_TITLE", 70},
                          {"GUILD_LIST_HOUSEHOLD", 70},
                          {"GUILD_LIST_AREA", 76},
                          {"GUILD_LIST_CONTRIBUTE", 62},
                          {"GUILD_LIST_GRADE", 40}});
  Button(members + "btnInvite", &CUiGuild::OnInvite);
  Button(members + "btnKick", &CUiGuild::OnKick);
  Button(members + "btnUp", &CUiGuild::OnRankUp);
  Button(members + "btnDown", &CUiGuild::OnRankDown);
  Button(members + "btnTitle", &CUiGuild::OnTitle);
  Button(members + "btnSetHousehold", &CUiGuild::OnSetHousehold);
  Button(members + "btnHouseholdName", &CUiGuild::OnHouseholdName);
  Button(members + "btnLeader", &CUiGuild::OnLeader);

  const std::string rank = std::string(kGuildPages[PAGE_RANK]) + ".";
  m_pRank = dynamic_cast<ui::EvUiListBox*>(Bind(rank + "lstRank"));
  if (!m_pRank) return false;
  GuildAddColumns(m_pRank, {{"GUILD_RANK_COL_ORDER", 40},
                       {"GUILD_RANK_COL_NAME", 110},
                       {"GUILD_RANK_COL_FACTION", 60},
                       {"GUILD_RANK_COL_LEVEL", 40},
                       {"GUILD_RANK_COL_POINTS", 70},
                       {"GUILD_RANK_COL_LEADER", 110},
                       {"GUILD_RANK_COL_TERRITORY", 110}});
  Button(rank + "btnRankQuery", &CUiGuild::OnRankQuery);

  const std::string territory = std::string(kGuildPages[PAGE_TERRITORY]) + ".";
  m_pBuildings = dynamic_cast<ui::EvUiListBox*>(Bind(territory + "lstBuildings"));
  if (!m_pBuildings) return false;
  GuildAddColumns(m_pBuildings, {{"GUILDTERR_COL_NAME", 150}, {"GUILDTERR_COL_LEVEL", 60}, {"GUILDTERR_COL_STATE", 330}});
  Button(territory + "btnBuild", &CUiGuild::OnBuild);
  Button(territory + "btnContribute", &CUiGuild::OnContribute);
  Button(territory + "btnShop", &CUiGuild::OnShop);
  Button(territory + "btnWarehouse", &CUiGuild::OnWarehouse);

  if (!m_bSubscribed) {
    if (ev_base::EvEventBroadcast* events = GetEventBroadcast()) {
      events->Subscribe(&g_evToggleGuild, this, EV_HANDLER(&CUiGuild::OnToggleGuild));
      m_bSubscribed = true;
    }
  }
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  ShowPage(PAGE_INFO);
  return true;
}

bool CUiGuild::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiGuild::Show() {
  if (!m_pForm) return;
  m_pForm->ShowAndFocus();
  ShowPage(m_page);
}

void CUiGuild::Hide() {
  if (m_pForm) m_pForm->Hide();
}

void CUiGuild::OnToggleGuild(int32_t value) {
  if (value != 1 && value != 4) return;
  if (IsVisible())
    Hide();
  else
    Show();
}

void CUiGuild::ShowPage(int page) {
  if (page < 0 || page >= PAGES) return;
  m_page = page;
  for (int i = 0; i < PAGES; ++i) {
    GuildSetChecked(m_apTab[i], i == page);
    if (!m_apPage[i]) continue;
    if (i == page)
      m_apPage[i]->Show();
    else
      m_apPage[i]->Hide();
  }
  // The ranking is the server's: the page asks for it each time it opens.
  if (page == PAGE_RANK && IsVisible())
    if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestRank();
  Refresh();
}

void CUiGuild::OnTab(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < PAGES; ++i)
    if (sender && sender == m_apTab[i]) ShowPage(i);
}

void CUiGuild::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

void CUiGuild::Refresh() {
  if (!IsVisible()) return;
  CGsGuildClt* guilds = GuildsClt();
  CGuild* guild = guilds ? guilds->GetMyGuild() : nullptr;
  const CGuildMember* me = guilds ? guilds->GetMyMember() : nullptr;
  switch (m_page) {
    case PAGE_INFO: RefreshInfo(guild, me); break;
    case PAGE_MEMBERS: RefreshMembers(guild, me); break;
    case PAGE_RANK: RefreshRank(); break;
    case PAGE_TERRITORY: RefreshTerritory(guild, me); break;
  }
}

void CUiGuild::RefreshInfo(CGuild* guild, const CGuildMember* me) {
  const std::string info = std::string(kGuildPages[PAGE_INFO]) + ".";
  if (!guild) {
    GuildSetText(Find(info + "lbName"), LanFind("GUILD_NONE"));
    for (const char* label : {"lbLevel", "lbLeader", "lbMembers", "lbHouseholds", "lbDestroy"})
      GuildSetText(Find(info + label), "");
    GuildSetText(m_pBulletin, "");
  } else {
    GuildSetText(Find(info + "lbName"), guild->m_name);
    GuildSetText(Find(info + "lbLevel"), GuildFormat("GUILD_INFO_LEVEL", guild->m_level));
    GuildSetText(Find(info + "lbLeader"), GuildFormat("GUILD_INFO_LEADER", GuildLeaderName(guild)));
    TypedFormatter members(LanFind("GUILD_INFO_MEMBERS"));
    members.PutInt(guild->CountOnlineMembers()).PutInt(guild->GetMemberCount()).PutInt(guild->GetMemberCapacity());
    GuildSetText(Find(info + "lbMembers"), members.str());
    TypedFormatter households(LanFind("GUILD_INFO_HOUSEHOLDS"));
    households.PutInt(guild->GetHouseholdCount()).PutInt(guild->GetHouseholdCapacity());
    GuildSetText(Find(info + "lbHouseholds"), households.str());
    GuildSetText(Find(info + "lbDestroy"), guild->m_deleteTime ? LanFind("GUILD_TO_DESTROY") : "");
    GuildSetText(m_pBulletin, guild->m_bulletin);
  }
  // Senetors and the leader write the bulletin; the leader dissolves.
  const bool writer = me && me->m_official > GUILD_OFFICIAL_MANAGER;
  if (auto* edit = dynamic_cast<ui::EvUiEditBox*>(m_pBulletin)) edit->SetEnableInput(writer);
  GuildSetEnabled(Find(info + "btnBulletin"), writer);
  GuildSetEnabled(Find(info + "btnBulletinClear"), writer);
  const bool leader = guild && me && me->m_roleId == guild->m_leader;
  GuildSetEnabled(Find(info + "btnDestroy"), leader);
  GuildSetText(Find(info + "btnDestroy"), LanFind(guild && guild->m_deleteTime ? "GUILD_DESTROY_CANCEL" : "GUILD_DESTROY"));
  GuildSetEnabled(Find(info + "btnLeave"), me != nullptr);
}

void CUiGuild::RefreshMembers(CGuild* guild, const CGuildMember* me) {
  const std::string members = std::string(kGuildPages[PAGE_MEMBERS]) + ".";
  const int32_t selected = GuildSelectedRow(m_pMembers);
  const uint64_t selectedId = GetSelectedMember() ? GetSelectedMember()->m_roleId : 0;
  m_pMembers->RemoveAllRows(false);
  std::vector<const CGuildMember*> rows;
  if (guild) {
    for (const auto& entry : guild->Members()) rows.push_back(entry.second);
    // Higher ranks first, then the online, then by the server's ranking.
    std::sort(rows.begin(), rows.end(), [](const CGuildMember* a, const CGuildMember* b) {
      if (a->m_official != b->m_official) return a->m_official > b->m_official;
      if ((a->m_online != 0) != (b->m_online != 0)) return a->m_online != 0;
      if (a->m_rankPosition != b->m_rankPosition) return a->m_rankPosition < b->m_rankPosition;
      return a->m_roleId < b->m_roleId;
    });
  }
  int32_t reselect = -1;
  std::string listed;
  for (const CGuildMember* m : rows) {
    const CGuildHousehold* household = guild->FindHouseholdOfMemberName(m->m_name);
    listed += (listed.empty() ? "" : ", ") + std::to_string(m->m_roleId) + " at level " + std::to_string(m->m_level);
    if (m->m_roleId == selectedId) reselect = m_pMembers->getLineCount();
    GuildAddRow(m_pMembers,
           {m->m_name, EvIntToStr(m->m_level), m->m_class < 6 ? GetPartyName(m->m_class) : "",
            GetGuildOfficialName(m->m_official), m->m_title, household ? household->m_name : "", m->m_area,
            EvIntToStr(m->m_contribution), EvIntToStr(GetGuildMemberGrade(m->m_rankPosition, guild->GetMemberCount()))},
           m->m_online ? kGuildOnline : kGuildOffline);
  }
  m_pMembers->UpdateLayout();
  // One debug line each time the list's members or their levels change.
  if (listed != m_listedMembers) {
    m_listedMembers = listed;
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Debug("CUiGuild: the member list shows %s\n", listed.empty() ? "nobody" : listed.c_str());
  }
  if (reselect >= 0)
    m_pMembers->SelectRow(reselect);
  else if (selected >= 0 && selected < m_pMembers->getLineCount())
    m_pMembers->SelectRow(selected);

  // The households: "none" and one entry each; made again when their number
  // changes, so a choice survives a redraw.
  const int count = guild ? guild->GetHouseholdCount() : 0;
  if (count != m_householdEntries) {
    m_pHouseholdBox->RemoveAllItems();
    m_pHouseholdBox->AddItemString(LanFind("GUILD_HOUSEHOLD_NONE"), reinterpret_cast<void*>(static_cast<intptr_t>(-1)));
    for (int i = 0; i < count; ++i)
      m_pHouseholdBox->AddItemString(guild->GetHousehold(i)->m_name, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    m_pHouseholdBox->Select(0);
    m_householdEntries = count;
  }

  const int official = me ? me->m_official : -1;
  GuildSetEnabled(Find(members + "btnInvite"), official > GUILD_OFFICIAL_MASS);
  for (const char* name : {"btnKick", "btnUp", "btnDown", "btnTitle", "btnSetHousehold", "btnHouseholdName"})
    GuildSetEnabled(Find(members + name), official >= GUILD_OFFICIAL_MANAGER);
  GuildSetEnabled(Find(members + "btnLeader"), guild && me && me->m_roleId == guild->m_leader);
}

void CUiGuild::RefreshRank() {
  m_pRank->RemoveAllRows(false);
  CGsGuildClt* guilds = GuildsClt();
  if (guilds) {
    int32_t place = 1;
    for (const SGuildRankEntry& e : guilds->GetRanking())
      GuildAddRow(m_pRank,
             {EvIntToStr(place++), e.name, GetFactionName(e.faction), EvIntToStr(e.level), EvIntToStr(e.points),
              e.leaderName, e.territoryName},
             kGuildOnline);
  }
  m_pRank->UpdateLayout();
}

std::string CUiGuild::BuildingStateText(int32_t classId, int32_t level, uint32_t workEnd) {
  if (workEnd != 0) return GuildFormat("GUILDTERR_NOWBUILD_ENDAT", EvTime(workEnd, 0).Format("yyyy-MM-dd HH:mm"));
  CGsGuildClt* guilds = GuildsClt();
  const CGuildBuildingClass* cls = guilds ? guilds->GetBuildingClass(classId) : nullptr;
  if (!cls || level < 0 || static_cast<size_t>(level) >= cls->m_buildTime.size()) return std::string();
  const int32_t seconds = cls->m_buildTime[static_cast<size_t>(level)];
  return seconds < MINUTES_FROM ? GuildFormat("GUILDTERR_NEED_TIME", seconds) : GuildFormat("GUILDTERR_NEED_TIME1", seconds / 60);
}

void CUiGuild::RefreshTerritory(CGuild* guild, const CGuildMember* me) {
  (void)me;
  const std::string territory = std::string(kGuildPages[PAGE_TERRITORY]) + ".";
  CGsGuildClt* guilds = GuildsClt();
  CGuildTerritory* t = guild && guilds ? guilds->FindTerritoryOfGuild(guild->m_guildId) : nullptr;
  const CGuildTerritoryClass* place = t && guilds ? guilds->GetTerritoryClass(t->GetTerritoryId()) : nullptr;
  GuildSetText(Find(territory + "lbTerritory"), t ? (place ? place->m_name : std::string()) : LanFind("GUILDTERR_NONE"));
  GuildSetText(Find(territory + "lbMoney"), GuildFormat("GUILDTERR_INFO_MONEY", t ? t->GetMoney() / 10000 : 0));
  GuildSetText(Find(territory + "lbPoints"), GuildFormat("GUILDTERR_INFO_POINTS", t ? t->GetPoints() : 0));
  const int32_t selected = GuildSelectedRow(m_pBuildings);
  m_pBuildings->RemoveAllRows(false);
  m_buildingRows.clear();
  if (t && guilds) {
    for (auto it = guilds->GetBuildingTableBegin(); it != guilds->GetBuildingTableEnd(); ++it) {
      const CGuildBuildingClass* cls = it->second;
      if (!cls) continue;
      const CGuildBuilding* building = t->FindBuilding(cls->m_id);
      const int32_t level = building ? static_cast<int32_t>(building->m_level) : 0;
      m_buildingRows.push_back(cls->m_id);
      GuildAddRow(m_pBuildings, {cls->m_name, EvIntToStr(level), BuildingStateText(cls->m_id, level, building ? building->m_workEnd : 0)},
             building ? kGuildOnline : kGuildOffline);
    }
  }
  m_pBuildings->UpdateLayout();
  if (selected >= 0 && selected < m_pBuildings->getLineCount()) m_pBuildings->SelectRow(selected);
  const bool owned = t != nullptr;
  for (const char* name : {"btnBuild", "btnContribute", "btnShop", "btnWarehouse"}) GuildSetEnabled(Find(territory + name), owned);
}

CGuildMember* CUiGuild::GetSelectedMember() const {
  CGsGuildClt* guilds = GuildsClt();
  CGuild* guild = guilds ? guilds->GetMyGuild() : nullptr;
  const int32_t row = GuildSelectedRow(m_pMembers);
  if (!guild || row < 0) return nullptr;
  return guild->FindMemberByName(m_pMembers->GetItemText(row, 0));
}

int32_t CUiGuild::GetSelectedBuildingClass() const {
  const int32_t row = GuildSelectedRow(m_pBuildings);
  return row >= 0 && static_cast<size_t>(row) < m_buildingRows.size() ? m_buildingRows[static_cast<size_t>(row)] : 0;
}

void CUiGuild::AskText(const char* key, const std::string& initial,
                       void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  ui::EvUiInputBox* box = g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(handler, this));
  box->ShowModal(LanFind(key), "", initial.c_str(), true, true);
}

void CUiGuild::Confirm(const std::string& text, void (CUiGuild::*handler)(ui::EvUiWidget*, ui::SUiEvent*)) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(handler, this));
  box->Show(text.c_str(), "", true, true);
}

// ---- information page ----

void CUiGuild::OnBulletin(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsGuildClt* guilds = GuildsClt();
  if (guilds && m_pBulletin) guilds->RequestBulletin(m_pBulletin->getText());
}

void CUiGuild::OnBulletinClear(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestClearBulletin();
}

void CUiGuild::OnDestroy(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsGuildClt* guilds = GuildsClt();
  CGuild* guild = guilds ? guilds->GetMyGuild() : nullptr;
  if (!guild) return;
  // Cancelling a pending dissolution needs no question; a refusal none either.
  if (guild->m_deleteTime != 0 || !guilds->CanDestroyGuild(GetUser())) {
    guilds->RequestDestroy();
    return;
  }
  Confirm(LanFind("GUILD_DESTROY_ASK"), &CUiGuild::OnDestroyConfirm);
}

void CUiGuild::OnDestroyConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestDestroy();
}

void CUiGuild::OnLeave(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsGuildClt* guilds = GuildsClt();
  if (guilds && guilds->GetMyGuild()) Confirm(LanFind("GUILD_LEAVE_ASK"), &CUiGuild::OnLeaveConfirm);
}

void CUiGuild::OnLeaveConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestLeave();
}

// ---- members page ----

void CUiGuild::OnInvite(ui::EvUiWidget*, ui::SUiEvent*) { AskText("GUILD_INVITE_NAME", "", &CUiGuild::OnInviteName); }

void CUiGuild::OnInviteName(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string name = GuildBoxText(event);
  CGsGuildClt* guilds = GuildsClt();
  if (guilds && !name.empty()) guilds->RequestInviteByName(name);
}

void CUiGuild::OnKick(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  CGsGuildClt* guilds = GuildsClt();
  CGuild* guild = guilds ? guilds->GetMyGuild() : nullptr;
  if (!target || !guild) return;
  // Refused before the question is asked.
  if (!guild->CanManageMember(guilds->GetMyMember(), target)) {
    guilds->Tell(guild->m_lastError);
    return;
  }
  m_pendingMember = target->m_roleId;
  Confirm(GuildFormat("GUILD_KICK_ASK", target->m_name), &CUiGuild::OnKickConfirm);
}

void CUiGuild::OnKickConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestKick(m_pendingMember);
}

void CUiGuild::OnRankUp(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  CGsGuildClt* guilds = GuildsClt();
  if (target && guilds) guilds->RequestOfficial(target->m_roleId, true);
}

void CUiGuild::OnRankDown(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  CGsGuildClt* guilds = GuildsClt();
  if (target && guilds) guilds->RequestOfficial(target->m_roleId, false);
}

void CUiGuild::OnTitle(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  if (!target) return;
  m_pendingMember = target->m_roleId;
  AskText("GUILD_TITLE_ASK", target->m_title, &CUiGuild::OnTitleEntered);
}

void CUiGuild::OnTitleEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestTitle(m_pendingMember, GuildBoxText(event));
}

void CUiGuild::OnSetHousehold(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  CGsGuildClt* guilds = GuildsClt();
  if (!target || !guilds || !m_pHouseholdBox) return;
  const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pHouseholdBox->GetSelectedValue()));
  guilds->RequestSetHousehold(target->m_roleId, index);
}

void CUiGuild::OnHouseholdName(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pHouseholdBox) return;
  const int32_t index = static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pHouseholdBox->GetSelectedValue()));
  if (index < 0) return;
  m_pendingMember = static_cast<uint64_t>(index);
  AskText("GUILD_HOUSEHOLD_NAME_ASK", m_pHouseholdBox->getSelectItem(), &CUiGuild::OnHouseholdNameEntered);
}

void CUiGuild::OnHouseholdNameEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestHouseholdName(static_cast<int32_t>(m_pendingMember), GuildBoxText(event));
}

void CUiGuild::OnLeader(ui::EvUiWidget*, ui::SUiEvent*) {
  CGuildMember* target = GetSelectedMember();
  CGsGuildClt* guilds = GuildsClt();
  CGuild* guild = guilds ? guilds->GetMyGuild() : nullptr;
  if (!target || !guild) return;
  if (!guild->IsLeader(GetUser()) || target->m_roleId == guild->m_leader) {
    guilds->Tell(LanFind("GUILD_BULL_ERROR1"));
    return;
  }
  m_pendingMember = target->m_roleId;
  Confirm(GuildFormat("GUILD_LEADER_ASK", target->m_name), &CUiGuild::OnLeaderConfirm);
}

void CUiGuild::OnLeaderConfirm(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestSetLeader(m_pendingMember);
}

// ---- ranking page ----

void CUiGuild::OnRankQuery(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestRank();
}

// ---- territory page ----

void CUiGuild::OnBuild(ui::EvUiWidget*, ui::SUiEvent*) {
  const int32_t classId = GetSelectedBuildingClass();
  CGsGuildClt* guilds = GuildsClt();
  if (classId != 0 && guilds) guilds->RequestBuildUpgrade(classId);
}

void CUiGuild::OnContribute(ui::EvUiWidget*, ui::SUiEvent*) {
  AskText("GUILDTERR_CONTRIBUTE_ASK", "", &CUiGuild::OnContributeEntered);
}

void CUiGuild::OnContributeEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string text = GuildBoxText(event);
  char* end = nullptr;
  const unsigned long gold = strtoul(text.c_str(), &end, 10);
  // The window takes whole gold; anything else is no amount.
  if (text.empty() || !end || *end != '\0' || gold == 0 || gold > 0xFFFFFFFFul) return;
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestTerritoryContribute(static_cast<uint32_t>(gold));
}

void CUiGuild::OnShop(ui::EvUiWidget*, ui::SUiEvent*) {
  if (CGsGuildClt* guilds = GuildsClt()) guilds->RequestTerritoryShop();
}

void CUiGuild::OnWarehouse(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsGuildClt* guilds = GuildsClt();
  CUiGuildBank* bank = guilds ? guilds->GetBankWindow() : nullptr;
  if (!bank || !guilds->GetWarehouse()) return;
  bank->Show();
  guilds->RequestBankHistory();
}

// ---- the creation window ------------------------------------------------------------------

CUiGuildCreate::CUiGuildCreate() {}

CUiGuildCreate::~CUiGuildCreate() { ReleaseWidgets(); }

void CUiGuildCreate::ReleaseWidgets() {
  const bool alive = DesktopRunning();
  for (ui::EvUiWidget** w : {&m_pForm, &m_pName, &m_pOk, &m_pCancel}) {
    if (*w && alive) (*w)->Release();
    *w = nullptr;
  }
}

bool CUiGuildCreate::Init() {
  ReleaseWidgets();
  const std::string form = kGuildCreateForm;
  if (!UiFindWidget(kGuildCreateForm, &m_pForm) || !UiFindWidget((form + ".edtName").c_str(), &m_pName) ||
      !UiFindWidget((form + ".btnOk").c_str(), &m_pOk) || !UiFindWidget((form + ".btnCancel").c_str(), &m_pCancel))
    return false;
  m_pOk->m_OnLClick.Add(ui::UiHandler(&CUiGuildCreate::OnOk, this));
  m_pCancel->m_OnLClick.Add(ui::UiHandler(&CUiGuildCreate::OnCancel, this));
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

void CUiGuildCreate::Show() {
  if (!m_pForm) return;
  GuildSetText(m_pName, "");
  m_pForm->ShowAndFocus();
}

void CUiGuildCreate::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiGuildCreate::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

void CUiGuildCreate::OnOk(ui::EvUiWidget*, ui::SUiEvent*) {
  CGsGuildClt* guilds = GuildsClt();
  if (!guilds || !m_pName) return;
  // A refused name keeps the window for another try.
  if (guilds->RequestCreate(m_pName->getText())) Hide();
}

void CUiGuildCreate::OnCancel(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }

// ---- the territory shop ---------------------------------------------------------------------

CUiGuildTShop::CUiGuildTShop() {}

CUiGuildTShop::~CUiGuildTShop() { ReleaseWidgets(); }

void CUiGuildTShop::ReleaseWidgets() {
  GuildRelease(m_held);
  m_pForm = nullptr;
  m_pList = nullptr;
}

bool CUiGuildTShop::Init() {
  ReleaseWidgets();
  const std::string form = kGuildTShopForm;
  ui::EvUiWidget* list = nullptr;
  if (!UiFindWidget(kGuildTShopForm, &m_pForm)) return false;
  m_held.push_back(m_pForm);
  if (!UiFindWidget((form + ".lstShop").c_str(), &list)) return false;
  m_held.push_back(list);
  m_pList = dynamic_cast<ui::EvUiListBox*>(list);
  const struct {
    const char* name;
    void (CUiGuildTShop::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
  } buttons[] = {{"btnBuy", &CUiGuildTShop::OnBuy},
                 {"btnApply", &CUiGuildTShop::OnApply},
                 {"btnView", &CUiGuildTShop::OnView},
                 {"btnInfo", &CUiGuildTShop::OnInfo},
                 {"btnClose", &CUiGuildTShop::OnClose}};
  for (const auto& b : buttons) {
    ui::EvUiWidget* w = nullptr;
    if (!UiFindWidget((form + "." + b.name).c_str(), &w)) return false;
    m_held.push_back(w);
    w->m_OnLClick.Add(ui::UiHandler(b.handler, this));
  }
  GuildAddColumns(m_pList, {{"GUILDTERR_SHOP_NAME", 120},
                            {"GUILDTERR_SHOP_OWNER", 120},
                            {"GUILDTERR_SHOP_BUYER", 110},
                            {"GUILDTERR_SHOP_PRICE", 90},
                            {"GUILDTERR_SHOP_LEFT", 96}});
  m_pForm->Hide();
  if (UiLayerWorld* world = GetUiLayerWorld()) world->AddEscapeWindow(m_pForm);
  return true;
}

int32_t CUiGuildTShop::HoursLeft(int32_t start, uint32_t duration, uint32_t now) {
  const int64_t left = static_cast<int64_t>(start) + duration - static_cast<int64_t>(now);
  return left > 0 ? static_cast<int32_t>(left / 3600) : 0;
}

void CUiGuildTShop::Refresh() {
  if (!m_pList) return;
  m_pList->RemoveAllRows(false);
  CGsGuildClt* guilds = GuildsClt();
  if (guilds) {
    const uint32_t duration = GetGuildConfig().tshopDuration;
    const uint32_t now = GetServerTime();
    for (const SGuildTShopEntry& e : guilds->GetTShop().OpenEntries()) {
      const CGuildTerritoryClass* place = guilds->GetTerritoryClass(e.territoryId);
      GuildAddRow(m_pList,
                  {place ? place->m_name : EvIntToStr(e.territoryId), e.ownerGuildName, e.buyerName,
                   EvIntToStr(e.buyerPrice), GuildFormat("guildt_shop_lefttime", HoursLeft(e.startTime, duration, now))},
                  kGuildOnline);
    }
  }
  m_pList->UpdateLayout();
}

void CUiGuildTShop::Show() {
  if (!m_pForm) return;
  Refresh();
  m_pForm->ShowAndFocus();
}

void CUiGuildTShop::Hide() {
  if (m_pForm) m_pForm->Hide();
}

bool CUiGuildTShop::IsVisible() const { return m_pForm && m_pForm->getVisible(); }

const SGuildTShopEntry* CUiGuildTShop::GetSelected() const {
  CGsGuildClt* guilds = GuildsClt();
  const int32_t row = GuildSelectedRow(m_pList);
  if (!guilds || row < 0) return nullptr;
  const std::vector<SGuildTShopEntry>& open = guilds->GetTShop().OpenEntries();
  return static_cast<size_t>(row) < open.size() ? &open[static_cast<size_t>(row)] : nullptr;
}

void CUiGuildTShop::OnBuy(ui::EvUiWidget*, ui::SUiEvent*) {
  const SGuildTShopEntry* entry = GetSelected();
  ui::EvUiInputBox* box = entry && g_pUiMain ? g_pUiMain->CreateInputBox() : nullptr;
  if (!box) return;
  m_buying = entry->territoryId;
  box->m_okHandlers.Add(ui::UiHandler(&CUiGuildTShop::OnBuyEntered, this));
  box->ShowModal(LanFind("GUILDTERR_SHOP_BUY_ASK"), "", "", true, true);
}

void CUiGuildTShop::OnBuyEntered(ui::EvUiWidget*, ui::SUiEvent* event) {
  const std::string text = GuildBoxText(event);
  char* end = nullptr;
  const unsigned long gold = strtoul(text.c_str(), &end, 10);
  const uint16_t territory = m_buying;
  m_buying = 0;
  // The offer is typed in whole gold and travels in the smallest unit.
  if (!territory || text.empty() || !end || *end != '\0' || gold == 0 ||
      gold > static_cast<unsigned long>(GUILD_MONEY_MAX) / 10000)
    return;
  if (CGsGuildClt* guilds = GuildsClt())
    guilds->RequestTerritoryShopBuy(territory, static_cast<uint32_t>(gold) * 10000);
}

void CUiGuildTShop::OnApply(ui::EvUiWidget*, ui::SUiEvent*) {
  const SGuildTShopEntry* entry = GetSelected();
  CGsGuildClt* guilds = GuildsClt();
  if (entry && guilds) guilds->RequestTerritoryShopApply(entry->territoryId, 0);
}

void CUiGuildTShop::OnView(ui::EvUiWidget*, ui::SUiEvent*) {
  const SGuildTShopEntry* entry = GetSelected();
  CGsGuildClt* guilds = GuildsClt();
  if (entry && guilds) guilds->RequestTerritoryShopViewScene(entry->territoryId);
}

void CUiGuildTShop::OnInfo(ui::EvUiWidget*, ui::SUiEvent*) {
  const SGuildTShopEntry* entry = GetSelected();
  CGsGuildClt* guilds = GuildsClt();
  if (entry && guilds) guilds->RequestTerritoryInfo(entry->ownerGuild);
}

void CUiGuildTShop::OnClose(ui::EvUiWidget*, ui::SUiEvent*) { Hide(); }
