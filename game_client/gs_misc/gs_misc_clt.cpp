#include "gs_misc/gs_misc_clt.h"

#include <cstring>
#include <utility>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_text_util.h"
#include "base/core/ev_unicode.h"
#include "client_events.h"
#include "local_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_misc/misc_events.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_chat/gs_chat.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_help.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_shortcut.h"

namespace {

const EvClassHandlerEntry kMiscHandlers[] = {
    {&g_evS2cShowGmUi, EV_HANDLER(&CGameSystemMiscClt::OnShowGmUi)},
    {&g_evS2cUserBorn, EV_HANDLER(&CGameSystemMiscClt::Event_UserBorn)},
    {&g_evS2cPlayEffect, EV_HANDLER(&CGameSystemMiscClt::Event_PlayEffect)},
    {&g_evS2cCustomMsgUpdate, EV_HANDLER(&CGameSystemMiscClt::Event_CustomMsgUpdate)},
    {&g_evS2cPrizeAward, EV_HANDLER(&CGameSystemMiscClt::Event_PrizeAward)},
    {&g_evS2cMonsterStaticTalk, EV_HANDLER(&CGameSystemMiscClt::Event_MonsterStaticTalk)},
    {nullptr, EvEventHandler()},
};

void MiscNotice(const std::string& text) {
  if (!text.empty()) ChatSystemMessage(text, 17, CHANNEL_SYSTEM, nullptr, nullptr);
}

// Characters, not bytes: a double-byte character counts once.
size_t CountChars(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++n)
    i += EvIsDBCSLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
  return n;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemMiscClt, CGsMisc, 0, kMiscHandlers)

bool CGameResTableDefaultBar::ReadRow(const EvTableRow& row, SDefaultBar* record, bool overlay) {
  (void)overlay;
  const char* id = GetRowCell(row, "ID");
  const char* party = GetRowCell(row, "Class");
  record->id = id ? atoi(id) : 0;  // the row's number, which the table keys
  record->party = party && *party ? atoi(party) : -1;
  const char* bar = GetRowCell(row, "Bar");
  record->bar = bar ? bar : "";
  return true;
}

CGameSystemMiscClt::CGameSystemMiscClt()
    : m_Sender(this), m_pIndexedHelp(nullptr), m_pDefaultBar(nullptr), m_pRemindBar(nullptr) {
  m_pRemoteSender = &m_Sender;
  for (ui::EvUiWidget*& button : m_apRemindButton) button = nullptr;
}

CGameSystemMiscClt::~CGameSystemMiscClt() {
  ReleaseRemindBar();
  m_pRemoteSender = nullptr;
  FreeAllSubscriptions(this);
  delete m_pDefaultBar;
}

bool CGameSystemMiscClt::Init(ev_base::EvIni* ini) {
  if (!CGsMisc::Init(ini)) return false;
  g_pfnAiCreatureSpeech = &OnCreatureSpeech;
  delete m_pDefaultBar;
  m_pDefaultBar = new CGameResTableDefaultBar();
  if (!m_pDefaultBar->Load(GetLocalizeCommonFile("misc/default_bar.csv").c_str(), false, nullptr, nullptr)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", "[CGameSystemMiscClt::Init] Load default_bar.csv ERROR!\n");
    return false;
  }
  // The agreement pages the login screen shows before the first login.
  g_strAccordText1 = LanFind("msg_accord_text1");
  g_strAccordText2 = LanFind("msg_accord_text2");
  IndexHelp();
  BindRemindBar();
  // The server may send the GM word to every listener rather than to this
  // system: hear it there too (showing the window twice is harmless).
  FreeAllSubscriptions(this);
  if (ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr)
    broadcast->Subscribe(&g_evS2cShowGmUi, this, EV_HANDLER(&CGameSystemMiscClt::OnShowGmUi));
  return true;
}

void CGameSystemMiscClt::Exit() {
  delete m_pDefaultBar;
  m_pDefaultBar = nullptr;
  m_pIndexedHelp = nullptr;
  // The queued calls reach into other systems, which are going too.
  m_reminders.clear();
  ReleaseRemindBar();
  CGsMisc::Exit();
}

// ---- the reminder bar ---------------------------------------------------------------------

void CGameSystemMiscClt::BindRemindBar() {
  ReleaseRemindBar();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  if (desktop.GetState() != ui::EvUiDesktop::dsRun) return;
  // Quiet lookups: a layout without the bar keeps the list, unseen.
  if (!desktop.FindWidget("layWorld.frmRemindBar", &m_pRemindBar)) m_pRemindBar = nullptr;
  for (int n = 0; n < REMIND_BUTTONS; ++n) {
    ui::EvUiWidget*& button = m_apRemindButton[n];
    if (!desktop.FindWidget("layWorld.frmRemindBar.btnRemind" + std::to_string(n + 1), &button)) button = nullptr;
    if (button) button->m_OnLClick.Add(ui::UiHandler(&CGameSystemMiscClt::OnRemindButton, this));
  }
  RemindBar_Refresh();
}

void CGameSystemMiscClt::ReleaseRemindBar() {
  const bool alive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget*& button : m_apRemindButton) {
    if (button && alive) {
      button->m_OnLClick.Remove(ui::UiHandler(&CGameSystemMiscClt::OnRemindButton, this));
      button->Release();
    }
    button = nullptr;
  }
  if (m_pRemindBar && alive) m_pRemindBar->Release();
  m_pRemindBar = nullptr;
}

void CGameSystemMiscClt::AddReminder(std::function<void()> call) {
  m_reminders.push_back(CallBackEntry{std::move(call)});
  RemindBar_Refresh();
}

bool CGameSystemMiscClt::OpenReminder(int n) {
  if (n < 0 || n >= REMIND_BUTTONS || static_cast<size_t>(n) >= m_reminders.size()) return false;
  // Off the list before the call: whatever the call queues or opens sees
  // the list as the player does.
  CallBackEntry entry = std::move(m_reminders[static_cast<size_t>(n)]);
  m_reminders.erase(m_reminders.begin() + n);
  RemindBar_Refresh();
  if (entry.call) entry.call();
  return true;
}

void CGameSystemMiscClt::ClearReminders() {
  m_reminders.clear();
  RemindBar_Refresh();
}

void CGameSystemMiscClt::RemindBar_Refresh() {
  for (int n = 0; n < REMIND_BUTTONS; ++n) {
    ui::EvUiWidget* button = m_apRemindButton[n];
    if (!button) continue;
    if (static_cast<size_t>(n) < m_reminders.size())
      button->Show();
    else
      button->Hide();
  }
  if (m_pRemindBar) {
    if (m_reminders.empty())
      m_pRemindBar->Hide();
    else
      m_pRemindBar->Show();
  }
}

void CGameSystemMiscClt::OnRemindButton(ui::EvUiWidget* sender, ui::SUiEvent* event) {
  (void)event;
  for (int n = 0; n < REMIND_BUTTONS; ++n)
    if (sender && sender == m_apRemindButton[n]) {
      OpenReminder(n);
      return;
    }
}

void CGameSystemMiscClt::IndexHelp() {
  CUiHelp* help = GetUiHelp();
  // The index names its NPCs by their rows: built before the NPC table is
  // read, it would stay empty for the run.
  if (help && help != m_pIndexedHelp && GetNpcTable()) {
    help->BuildNpcIndex();
    m_pIndexedHelp = help;
  }
}

void CGameSystemMiscClt::OnShowGmUi() { ::OnShowGmUi(); }

bool CGameSystemMiscClt::RequestModifyCustomMsg(const std::string& text) {
  if (CountChars(text) >= CUSTOM_MSG_LIMIT) {
    MiscNotice(LanFind("user_custommsg_length"));
    return false;
  }
  return ProcessRemoteEvent1(0, &g_evC2sModifyCustomMsg, EvArg('S', static_cast<const void*>(text.c_str())));
}

bool CGameSystemMiscClt::RequestPrize() {
  CGameUser* user = GetUser();
  if (!user) return false;
  return ProcessRemoteEvent2(0, &g_evC2sPrizeAward, EvArg('i', user->m_prizeValue1), EvArg('i', user->m_prizeValue2));
}

int CGameSystemMiscClt::FillDefaultBar(int32_t party) {
  const SDefaultBar* row = FindDefaultBar(party);
  CUiShortcut* bar = GetUiShortcut();
  if (!row || !bar) return 0;
  std::vector<std::string> entries;
  EvStrSplit(row->bar.c_str(), ";", entries, true);
  int placed = 0;
  for (size_t n = 0; n < entries.size(); ++n) {
    char type[16] = {};
    unsigned id = 0;
    const int page = static_cast<int>(n / 10) + 1, index = static_cast<int>(n % 10);
    if (std::sscanf(entries[n].c_str(), " %15s %u", type, &id) == 2 && id <= 0xFFFF) {
      if (std::strcmp(type, "skill") == 0) {
        bar->SetSkillShortcut(static_cast<uint16_t>(id), page, index);
        ++placed;
        continue;
      }
      if (std::strcmp(type, "misc") == 0) {
        bar->SetMiscShortcut(static_cast<uint16_t>(id), page, index);
        ++placed;
        continue;
      }
      if (std::strcmp(type, "item") == 0) {
        bar->SetItemShortcut(static_cast<uint16_t>(id), page, index);
        ++placed;
        continue;
      }
    }
    MiscNotice(std::string(LanFind("msg_table_wrong_flag1")) + entries[n] + LanFind("msg_table_wrong_flag2") +
           std::to_string(n) + LanFind("msg_table_wrong_flag3"));
  }
  bar->Save();
  return placed;
}

const SDefaultBar* CGameSystemMiscClt::FindDefaultBar(int32_t party) const {
  if (!m_pDefaultBar || party < 0) return nullptr;
  // The lowest-numbered row of the class wins.
  const SDefaultBar* found = nullptr;
  for (const auto& row : m_pDefaultBar->GetIdIndex())
    if (row.second && row.second->party == party && (!found || row.first < found->id)) found = row.second;
  return found;
}

void CGameSystemMiscClt::Event_UserBorn(uint32_t value) {
  (void)value;
  if (CGameUser* user = GetUser()) FillDefaultBar(user->GetData().m_party);
}

void CGameSystemMiscClt::Event_PlayEffect(float x, float y, const char* name) { (void)x, (void)y, (void)name; }

void CGameSystemMiscClt::Event_CustomMsgUpdate(const char* text) {
  CGameUser* user = GetUser();
  if (!user) return;
  user->m_msg = text ? text : "";
  if (ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr)
    broadcast->BroadcastEvent1(&g_evCustomMsgUpdate, EvArg('p', static_cast<const void*>(user)));
}

void CGameSystemMiscClt::Event_PrizeAward(int32_t value1, int32_t value2, uint32_t time) {
  CGameUser* user = GetUser();
  if (!user) return;
  user->m_prizeValue1 = value1;
  user->m_prizeValue2 = value2;
  user->m_prizeTime = time;
}

void CGameSystemMiscClt::Event_MonsterStaticTalk(uint32_t objectId, uint16_t talkId) {
  const SStaticTalk* talk = FindStaticTalk(talkId);
  CGameCreature* creature = FindWorldCreature(objectId);
  if (!talk || !creature) {
    if (ev_base::EvLog* log = RootLog())
      log->Warn("[CGameSystemMiscClt] talk %u of creature %u is unknown\n", static_cast<unsigned>(talkId),
                   objectId);
    return;
  }
  if (ev_base::EvEventBroadcast* broadcast = g_pEvBase ? GetEventBroadcast() : nullptr)
    broadcast->BroadcastEvent2(&g_evChatPlainText, EvArg('d', objectId),
                               EvArg('S', static_cast<const void*>(talk->content.c_str())));
}

CGameSystemMiscClt* GetGameSystemMiscClt() {
  return FindGameSystemAs<CGameSystemMiscClt>("misc");
}

void OnCreatureSpeech(CGameCreature* creature, int32_t lineId) { (void)creature, (void)lineId; }
