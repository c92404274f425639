#include "ui/ui_damage_stat.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "game_client.h"
#include "gs_chat/gs_chat_clt_ui_sys_info.h"
#include "local_user.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/widgets/evui_scrollbar.h"

EV_OBJECT_IMPLEMENT(CUiDamageStat, CGameObject, 0, nullptr)

CUiDamageStat g_uiDamageStat;

namespace {

const uint32_t kHeaderColour = 0xFFFFFF00u;
const uint32_t kCellColour = 0xFFFFFFFFu;

struct SRow {
  std::string name;
  int32_t count;
  int32_t amount;
};

void SetEnabled(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Enable();
  else
    w->Disable();
}

void SetStatShown(ui::EvUiWidget* w, bool on) {
  if (!w) return;
  if (on)
    w->Show();
  else
    w->Hide();
}

int32_t TotalOf(const std::vector<SRow>& rows) {
  int64_t sum = 0;
  for (const SRow& r : rows) sum += r.amount;
  // An all-zero table shares against 1, so every share reads 0.00%.
  return sum == 0 ? 1 : static_cast<int32_t>(sum);
}

struct SColumn {
  const char* key;
  int32_t width;
};

// The table is shaped anew every frame. Making and freeing a widget for
// each cell every time costs far more than the texts, so the columns stay
// while their headers are the same and rows are only added or taken off at
// the end; every cell's text is written again by the caller. Rows kept
// lose their selection, as fresh ones would have none.
void ShapeList(ui::EvUiListBox* list, std::initializer_list<SColumn> columns, size_t rows) {
  bool same = list->GetColumnCount() == static_cast<int32_t>(columns.size());
  int32_t i = 0;
  for (const SColumn& c : columns) {
    const ui::SUiListColumn* have = same ? list->GetColumn(i++) : nullptr;
    same = have && have->Text == LanFind(c.key) && have->Width == c.width;
  }
  if (!same) {
    list->RemoveAllColumns(false);
    list->RemoveAllRows(false);
    const uint32_t left = 0;
    for (const SColumn& c : columns) list->InsertColumn(LanFind(c.key), c.width, kHeaderColour, -1, left, false);
  }
  while (list->getLineCount() > static_cast<int32_t>(rows)) list->RemoveRow(list->getLineCount() - 1, false);
  if (!list->GetSelection().empty()) list->ClearSelection();
  while (list->getLineCount() < static_cast<int32_t>(rows))
    if (!list->InsertRow(-1, false)) break;
}

}  // namespace

const char* const CUiDamageStat::kWidgetPaths[W_COUNT] = {
    "layWorld.frmValueStatistics",
    "layWorld.frmMiniMap.btnStat",
    "layWorld.frmValueStatistics.cbtCountChange",
    "layWorld.frmValueStatistics.btnClearValue",
    "layWorld.frmValueStatistics.btnReport",
    "layWorld.frmValueStatistics.cbxLabelList",
    "layWorld.frmValueStatistics.lbxDateList",
    "layWorld.frmValueStatistics.lbDetails",
    "layWorld.frmValueStatistics.lbDetails.lbxDetailsList",
    "layWorld.frmValueStatistics.lbStatType",
    "layWorld.frmValueStatistics.lbStatType.btnTeam",
    "layWorld.frmValueStatistics.lbStatType.btnPersonal",
    "layWorld.frmValueStatistics.lbChannel",
    "layWorld.frmValueStatistics.lbChannel.btnNormal",
    "layWorld.frmValueStatistics.lbChannel.btnTeam",
    "layWorld.frmValueStatistics.lbChannel.btnGuild",
    "layWorld.frmValueStatistics.edbGameInfo",
    "layWorld.frmValueStatistics.btnSystem",
    "layWorld.frmValueStatistics.btnValue",
};

CUiDamageStat::CUiDamageStat() : m_iStatType(STAT_PERSONAL), m_iPage(PAGE_SYSTEM) {
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

CUiDamageStat::~CUiDamageStat() {
  // The one global object outlives the desktop: its references are only
  // forgotten then.
  for (ui::EvUiWidget*& w : m_apWidgets) w = nullptr;
}

ui::EvUiEditBox* CUiDamageStat::GetGameInfoBox() const { return dynamic_cast<ui::EvUiEditBox*>(m_apWidgets[W_INFO]); }
ui::EvUiListBox* CUiDamageStat::GetListBox() const { return dynamic_cast<ui::EvUiListBox*>(m_apWidgets[W_LIST]); }
ui::EvUiComboBox* CUiDamageStat::GetTableCombo() const {
  return dynamic_cast<ui::EvUiComboBox*>(m_apWidgets[W_TABLE]);
}

bool CUiDamageStat::Init() {
  Release();
  for (int i = 0; i < W_COUNT; ++i)
    if (!UiFindWidget(kWidgetPaths[i], &m_apWidgets[i]) || !m_apWidgets[i]) return false;
  typedef void (CUiDamageStat::*Handler)(ui::EvUiWidget*, ui::SUiEvent*);
  const struct {
    Widget widget;
    Handler handler;
  } kClicks[] = {
      {W_STAT_BUTTON, &CUiDamageStat::OnStatButton},     {W_COUNT_CHANGE, &CUiDamageStat::OnCountChange},
      {W_REPORT, &CUiDamageStat::OnReport},              {W_CLEAR, &CUiDamageStat::OnClear},
      {W_CHANNEL_NORMAL, &CUiDamageStat::OnChannel},     {W_CHANNEL_TEAM, &CUiDamageStat::OnChannel},
      {W_CHANNEL_GUILD, &CUiDamageStat::OnChannel},      {W_TYPE_TEAM, &CUiDamageStat::OnTypeTeam},
      {W_TYPE_PERSONAL, &CUiDamageStat::OnTypePersonal}, {W_SYSTEM, &CUiDamageStat::OnSystemPage},
      {W_VALUE, &CUiDamageStat::OnValuePage},
  };
  for (const auto& c : kClicks) m_apWidgets[c.widget]->m_OnLClick.Add(ui::UiHandler(c.handler, this));
  if (ui::EvUiComboBox* combo = GetTableCombo()) {
    combo->SetEnableInput(false);
    combo->RemoveAllItems();
    const char* const keys[4] = {"msg_damage_info", "msg_heal_info", "msg_bedamaged_info", "msg_behealed_info"};
    for (intptr_t i = 0; i < 4; ++i) combo->AddItemString(LanFind(keys[i]), reinterpret_cast<void*>(i + 1));
    combo->Select(0);
  }
  m_apWidgets[W_FORM]->Show();
  m_iPage = PAGE_SYSTEM;
  Refresh();
  return true;
}

void CUiDamageStat::Release() {
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  const struct {
    Widget widget;
    void (CUiDamageStat::*handler)(ui::EvUiWidget*, ui::SUiEvent*);
  } kClicks[] = {
      {W_STAT_BUTTON, &CUiDamageStat::OnStatButton},     {W_COUNT_CHANGE, &CUiDamageStat::OnCountChange},
      {W_REPORT, &CUiDamageStat::OnReport},              {W_CLEAR, &CUiDamageStat::OnClear},
      {W_CHANNEL_NORMAL, &CUiDamageStat::OnChannel},     {W_CHANNEL_TEAM, &CUiDamageStat::OnChannel},
      {W_CHANNEL_GUILD, &CUiDamageStat::OnChannel},      {W_TYPE_TEAM, &CUiDamageStat::OnTypeTeam},
      {W_TYPE_PERSONAL, &CUiDamageStat::OnTypePersonal}, {W_SYSTEM, &CUiDamageStat::OnSystemPage},
      {W_VALUE, &CUiDamageStat::OnValuePage},
  };
  if (desktopAlive)
    for (const auto& c : kClicks)
      if (m_apWidgets[c.widget]) m_apWidgets[c.widget]->m_OnLClick.Remove(ui::UiHandler(c.handler, this));
  for (ui::EvUiWidget*& w : m_apWidgets) {
    if (desktopAlive) ui::UiSafeRelease(w);
    w = nullptr;
  }
}

void CUiDamageStat::Tick(uint32_t) {
  CGameUser* user = GetUser();
  if (user && user->GetSkills()) Refresh();
}

std::string CUiDamageStat::AmountText(int32_t amount) {
  char text[32];
  if (amount <= 999)
    snprintf(text, sizeof text, "%5d", amount);
  else
    snprintf(text, sizeof text, "%.2fk", static_cast<double>(amount) / 1000.0);
  return text;
}

std::string CUiDamageStat::ShareText(int32_t amount, int32_t total) {
  char text[32];
  snprintf(text, sizeof text, "%.2f%%", static_cast<double>(amount) * 100.0 / static_cast<double>(total ? total : 1));
  return text;
}

void CUiDamageStat::Refresh() {
  CGameUser* user = GetUser();
  if (!user || !m_apWidgets[W_FORM]) return;
  const bool values = m_iPage == PAGE_VALUE;
  SetEnabled(m_apWidgets[W_REPORT], values);
  SetEnabled(m_apWidgets[W_TABLE], values);
  SetEnabled(m_apWidgets[W_COUNT_CHANGE], values);
  SetStatShown(m_apWidgets[W_LIST], values);
  SetStatShown(m_apWidgets[W_INFO], !values);
  if (g_pUiSysInfo) {
    SetStatShown(static_cast<ui::EvUiWidget*>(g_pUiSysInfo->GetScrollBar()), !values);
    SetStatShown(g_pUiSysInfo->GetJumpButton(), !values);
  }
  if (!values) return;
  if (m_iStatType == STAT_TEAM)
    FillTeam(user);
  else
    FillPersonal(user);
}

void CUiDamageStat::FillTeam(CGameCreature* user) {
  ui::EvUiListBox* list = GetListBox();
  ui::EvUiComboBox* combo = GetTableCombo();
  if (!list || !combo) return;
  SetEnabled(combo, true);
  const intptr_t table = reinterpret_cast<intptr_t>(combo->GetSelectedValue());
  std::vector<SRow> rows;
  if (table >= 1 && table <= STAT_TABLES)
    for (const STeamStatEntry& e : user->GetTeamStat(static_cast<int>(table - 1))) rows.push_back({e.name, 0, e.total});
  ShapeList(list, {{"msg_stat_member", 60}, {"msg_stat_head_total", 40}, {"msg_stat_head_scale", 60}}, rows.size());
  if (table < 1 || table > STAT_TABLES) return;
  const int32_t total = TotalOf(rows);
  std::stable_sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) { return a.amount > b.amount; });
  for (int32_t row = 0; row < static_cast<int32_t>(rows.size()) && row < list->getLineCount(); ++row) {
    const SRow& r = rows[static_cast<size_t>(row)];
    list->SetItemText(row, 0, r.name, kCellColour);
    list->SetItemText(row, 1, AmountText(r.amount), kCellColour);
    list->SetItemText(row, 2, ShareText(r.amount, total), kCellColour);
  }
  list->Refresh();
}

void CUiDamageStat::FillPersonal(CGameCreature* user) {
  ui::EvUiListBox* list = GetListBox();
  ui::EvUiComboBox* combo = GetTableCombo();
  if (!list || !combo) return;
  if (combo->getSelectItemIndex() != 0) combo->Select(0);
  SetEnabled(combo, false);
  std::vector<SRow> rows;
  if (CSkillContainer* skills = user->GetSkills()) {
    for (const auto& entry : skills->GetSkills()) {
      CSkillInstance* skill = entry.second;
      CSkillClass* definition = skill ? skill->GetClass() : nullptr;
      if (!definition || (definition->SkillType != 1 && definition->SkillType != 2)) continue;
      if (skill->m_stats.useCount == 0 || skill->m_stats.damageTotal == 0) continue;
      rows.push_back({definition->Name, skill->m_stats.useCount, skill->m_stats.damageTotal});
    }
  }
  ShapeList(list,
            {{"msg_stat_head_skill", 60}, {"msg_stat_head_cnt", 40}, {"msg_stat_head_total", 40},
             {"msg_stat_head_scale", 60}},
            rows.size());
  const int32_t total = TotalOf(rows);
  std::stable_sort(rows.begin(), rows.end(), [](const SRow& a, const SRow& b) { return a.amount > b.amount; });
  for (int32_t row = 0; row < static_cast<int32_t>(rows.size()) && row < list->getLineCount(); ++row) {
    const SRow& r = rows[static_cast<size_t>(row)];
    list->SetItemText(row, 0, r.name, kCellColour);
    list->SetItemText(row, 1, std::to_string(r.count), kCellColour);
    list->SetItemText(row, 2, AmountText(r.amount), kCellColour);
    list->SetItemText(row, 3, ShareText(r.amount, total), kCellColour);
  }
  list->Refresh();
}

void CUiDamageStat::Send(int32_t command, int32_t second, int32_t third) {
  if (CGameClient* client = GetGameClient())
    client->ProcessRemoteEventArgs(0, &g_evUserDamageStat, 3,
                                   std::vector<EvArg>{EvArg('i', command), EvArg('i', second), EvArg('i', third)}.data());
}

void CUiDamageStat::OnStatButton(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* form = m_apWidgets[W_FORM];
  if (!form) return;
  if (form->getVisible()) {
    form->Hide();
    Send(CMD_RESUME, 0, 0);
  } else {
    form->Show();
    Send(CMD_STOP, 0, 0);
  }
}

void CUiDamageStat::OnCountChange(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* panel = m_apWidgets[W_TYPE_PANEL];
  SetStatShown(panel, panel && !panel->getVisible());
}

void CUiDamageStat::OnReport(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiWidget* panel = m_apWidgets[W_CHANNEL_PANEL];
  SetStatShown(panel, panel && !panel->getVisible());
}

void CUiDamageStat::OnClear(ui::EvUiWidget*, ui::SUiEvent*) {
  ui::EvUiMessageBox* box = g_pUiMain ? g_pUiMain->CreateMessageBox() : nullptr;
  if (!box) return;
  box->m_okHandlers.Add(ui::UiHandler(&CUiDamageStat::OnClearConfirmed, this));
  box->Show(LanFind(m_iStatType == STAT_TEAM ? "msg_stat_clear_team" : "msg_stat_clear_personal"), "", true, true);
}

void CUiDamageStat::OnClearConfirmed(ui::EvUiWidget*, ui::SUiEvent*) { Send(CMD_CLEAR, m_iStatType, 0); }

void CUiDamageStat::OnChannel(ui::EvUiWidget* sender, ui::SUiEvent*) {
  SetStatShown(m_apWidgets[W_CHANNEL_PANEL], false);
  int32_t channel = 0;
  if (sender == m_apWidgets[W_CHANNEL_TEAM]) channel = 1;
  if (sender == m_apWidgets[W_CHANNEL_GUILD]) channel = 2;
  if (m_iStatType == STAT_PERSONAL) {
    Send(CMD_REPORT_PERSONAL, channel, 0);
  } else {
    ui::EvUiComboBox* combo = GetTableCombo();
    Send(CMD_REPORT_TEAM, channel,
         combo ? static_cast<int32_t>(reinterpret_cast<intptr_t>(combo->GetSelectedValue())) : 0);
  }
}

void CUiDamageStat::SetStatType(int type) {
  if (m_iPage == PAGE_VALUE) {
    if (m_iStatType != type) {
      m_iStatType = type;
      Refresh();
    }
  } else if (g_pEvBase && g_pEvBase->GetRootLog()) {
    g_pEvBase->GetRootLog()->Info("error: damage stat SetStat\n");
  }
  SetStatShown(m_apWidgets[W_TYPE_PANEL], false);
}

void CUiDamageStat::OnTypeTeam(ui::EvUiWidget*, ui::SUiEvent*) { SetStatType(STAT_TEAM); }
void CUiDamageStat::OnTypePersonal(ui::EvUiWidget*, ui::SUiEvent*) { SetStatType(STAT_PERSONAL); }

void CUiDamageStat::OnSystemPage(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_iPage == PAGE_SYSTEM) return;
  m_iPage = PAGE_SYSTEM;
  Refresh();
}

void CUiDamageStat::OnValuePage(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_iPage == PAGE_VALUE) return;
  m_iPage = PAGE_VALUE;
  // The value page always opens on the player's own figures.
  m_iStatType = STAT_PERSONAL;
  Refresh();
}
