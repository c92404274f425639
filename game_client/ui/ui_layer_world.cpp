#include "ui/ui_layer_world.h"
#include "ui/ui_common.h"
#include "ui/ui_world_area_notice.h"

#include <evplat/win32/user.h>

#include <ctime>
#include <string>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_process.h"
#include "client_events.h"
#include "game_client.h"
#include "local_user.h"
#include "net/ev_net_client.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "gs_calendar/gs_calendar_clt.h"
#include "gs_misc/gs_misc_clt.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace {

UiLayerWorld::QuitFunction s_quit = &PostQuitMessage;
int32_t s_lastToggleValue = 0;

const EvClassHandlerEntry kWorldHandlers[] = {
    {&g_evProcTimerStart, EV_HANDLER(&UiLayerWorld::OnProcTimerStart)},
    {&g_evProcTimerTick, EV_HANDLER(&UiLayerWorld::OnProcTimerTick)},
    {&g_evProcTimerEnd, EV_HANDLER(&UiLayerWorld::OnProcTimerEnd)},
    {nullptr, EvEventHandler{}},
};

// The hint texts of the system buttons and the binding each shows.
struct SButtonHint {
  const char* hintKey;
  const char* binding;
};
const SButtonHint kButtonHints[UiLayerWorld::BTN_COUNT] = {
    {"msg_hint_actor", "ToggleAttribute()"},  {"msg_hint_skill", "ToggleSkill()"},
    {"msg_hint_talent", "ToggleTalent()"},    {"msg_hint_item", "ToggleItem()"},
    {"msg_hint_task", "ToggleTask()"},        {"msg_hint_system", "ToggleSystem()"},
    {"msg_hint_friend", "ToggleConnection()"}, {"msg_hint_guild", "ToggleGuild()"},
};

ui::SUiRichTextItem HintItem(const std::string& text, uint32_t colour) {
  ui::SUiRichTextItem item;
  item.text = text;
  item.font = LanFind("font_title");
  item.fontSize = atoi(LanFind("font_s_18"));
  item.color = colour;
  return item;
}

void SetButtonHint(ui::EvUiWidget* button, const char* hintKey, const char* binding) {
  if (!button) return;
  ui::SUiRichTextLine line;
  line.items.push_back(HintItem(std::string(LanFind(hintKey)) + "(", 0xFFEEEE00u));
  line.items.push_back(HintItem(g_uiKeySetting.GetEventKeyText(binding), 0xFFFFFFFFu));
  line.items.push_back(HintItem(")", 0xFFEEEE00u));
  ui::EvUiRichText hint;
  hint.AddLine(line);
  button->SetHintTextString("");
  button->SetHintRichText(hint);
}

// The calendar time of the server clock in UTC; 0:00 when it cannot be had.
void ServerHourMinute(int* hour, int* minute) {
  *hour = *minute = 0;
  const time_t now = static_cast<time_t>(GetServerTime());
  struct tm utc;
  if (gmtime_r(&now, &utc)) {
    *hour = utc.tm_hour;
    *minute = utc.tm_min;
  }
}

uint32_t RoundTripMs() {
  EV_NetStats stats;
  CGameClient* client = GetGameClient();
  if (!client) return 0xFFFFFFFFu;
  client->GetConnectionStats(&stats);
  return stats.m_latency;
}

}  // namespace

EV_OBJECT_IMPLEMENT(UiLayerWorld, IUiGameWidget, 0, kWorldHandlers)

const char* const UiLayerWorld::kButtonPaths[BTN_COUNT] = {
    "layWorld.frSystemButton.cbAttribute", "layWorld.frSystemButton.cbMagicWeapon",
    "layWorld.frSystemButton.cbTalent",    "layWorld.frSystemButton.cbItem",
    "layWorld.frSystemButton.cbTask",      "layWorld.frSystemButton.cbSystem",
    "layWorld.frSystemButton.cbFriends",   "layWorld.frSystemButton.cbGuild",
};
const char* const UiLayerWorld::kButtonEvents[BTN_COUNT] = {
    "ToggleAttribute", "ToggleSkill", "ToggleTalent", "ToggleItem",
    "ToggleTask",      "ToggleSystem", "ToggleConnection", "ToggleGuild",
};
const ui::SUiRect UiLayerWorld::kNetIconRects[NET_ICONS] = {
    {130, 68, 146, 84}, {156, 68, 172, 84}, {183, 68, 199, 84}};

IUiGameWidget* MakeUiLayerWorld() { return new UiLayerWorld(); }

UiLayerWorld* GetUiLayerWorld() {
  if (!g_pUiMain) return nullptr;
  return dynamic_cast<UiLayerWorld*>(g_pUiMain->GetLayer(UiMain::LAYER_WORLD));
}

uint32_t GetSelectedObjectId() {
  UiLayerWorld* world = GetUiLayerWorld();
  return world ? world->GetCharacterFrames().GetTargetId() : 0;
}

UiLayerWorld::QuitFunction UiLayerWorld::SetQuitFunction(QuitFunction quit) {
  QuitFunction old = s_quit;
  s_quit = quit ? quit : &PostQuitMessage;
  return old;
}

void UiLayerWorld::ResetToggleMemory() { s_lastToggleValue = 0; }

UiLayerWorld::UiLayerWorld()
    : m_pGmPanel(nullptr),
      m_pSoulPanel(nullptr),
      m_pSoulStoneCompose(nullptr),
      m_pGemPickOff(nullptr),
      m_iShown(0),
      m_pRoot(nullptr),
      m_pNetStatusLabel(nullptr),
      m_pNetStatusImage(nullptr),
      m_pSunLabel(nullptr),
      m_pNightLabel(nullptr),
      m_dwMinuteTimer(0),
      m_dwSecondTimer(0),
      m_bPanelsStarted(false) {
  for (ui::EvUiWidget*& b : m_apButtons) b = nullptr;
}

UiLayerWorld::~UiLayerWorld() {
  StopTimers();
  // The escape windows are the desktop's and may outlive this layer: their
  // hide handlers into it go with it.
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun)
    for (ui::EvUiWidget* window : m_escapeWindows)
      window->m_OnHide.Remove(ui::UiHandler(&UiLayerWorld::OnEscapeWindowHidden, this));
  m_escapeWindows.clear();
  if (m_bPanelsStarted) {
    m_characterFrames.Release();
    m_worldMap.UnInit();
    m_mapPanel.Uninit();
    m_systemMenu.Release();
    m_attributePanel.Uninit();
    m_npcDialog.Uninit();
    m_petPanel.Uninit();
    m_petControlBar.Uninit();
    m_popupMenu.Exit();
    m_moneyInput.Uninit();
    m_sceneHint.Uninit();
    g_uiShortcut.Release();
    g_uiKeySetting.Release();
    g_uiDamageStat.Release();
  }
  if (m_pGmPanel) m_pGmPanel->Uninit();
  delete m_pGmPanel;
  delete m_pSoulPanel;
  delete m_pSoulStoneCompose;
  delete m_pGemPickOff;
  // A failed start-up shuts the UI engine down before the root goes: the
  // references then point into freed widgets and are dropped, not released.
  const bool desktopAlive = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  ui::EvUiWidget** widgets[] = {&m_pRoot, &m_pNetStatusLabel, &m_pSunLabel, &m_pNightLabel};
  for (ui::EvUiWidget** w : widgets) {
    if (desktopAlive) ui::UiSafeRelease(*w);
    *w = nullptr;
  }
  for (ui::EvUiWidget*& b : m_apButtons) {
    if (desktopAlive) ui::UiSafeRelease(b);
    b = nullptr;
  }
  if (desktopAlive) ui::UiSafeRelease(m_pNetStatusImage);
  m_pNetStatusImage = nullptr;
}

void UiLayerWorld::LogProcessError(const char* what, int line, const char* where) {
  if (ev_base::EvLog* log = GameUiLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", what, line, where);
}

bool UiLayerWorld::Init() {
  // 1. The layer, its buttons and the network label.
  UiFindWidget("layWorld", &m_pRoot);
  for (int i = 0; i < BTN_COUNT; ++i) UiFindWidget(kButtonPaths[i], &m_apButtons[i]);
  UiFindWidget("layWorld.frSystemButton.lbNetStatus", &m_pNetStatusLabel);

  // 2. The network icon: a part of "uitex_201" as the label's background.
  m_pNetStatusLabel->ModifyFlag(ui::UIFLAG_HINT, 0);
  if (ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory())
    m_pNetStatusImage = images->CreateImage("uitex_201");
  if (m_pNetStatusImage) m_pNetStatusImage->SetSourceRect(kNetIconRects[NET_GOOD]);
  m_pNetStatusLabel->SetBackgroundImageObject(m_pNetStatusImage);

  // 3. The minimap's time labels.
  UiFindWidget("layWorld.frmMiniMap.lbSun", &m_pSunLabel);
  UiFindWidget("layWorld.frmMiniMap.lbNight", &m_pNightLabel);
  for (ui::EvUiWidget* label : {m_pSunLabel, m_pNightLabel}) {
    label->ModifyFlag(ui::UIFLAG_HINT, 0);
    label->m_OnHint.Add(ui::UiHandler(&UiLayerWorld::OnTimeHint, this));
  }

  // 4. The panels, in order; the first failure undoes the ones before it.
  // A panel whose layout lacks a widget raises the finder's assertion: that
  // counts as its failure.
  enum Step {
    S_KEYS, S_CHARACTER, S_SHORTCUT, S_SYSTEM_MENU, S_MAP, S_WORLD_MAP, S_ATTRIBUTE, S_NPC_DIALOG, S_PET,
    S_PET_CTRL, S_POPMENU, S_COUNT
  };
  static const struct {
    const char* flag;
    int line;
  } kSteps[S_COUNT] = {
      {"nUIKeySettingInitFlag", 167}, {"nUiCharacterInitFlag", 170},     {"nShortcutInitFlag", 173},
      {"nSystemMenuInitFlag", 176},   {"nMapInitFlag", 179},             {"nWorldMapInitFlag", 182},
      {"nUiCharacterAttribInitFlag", 185}, {"nUiNpcDialogInitFlag", 188}, {"nUiPetFlag", 191},
      {"nUiPetCtrlFlag", 194},        {"UiPopmenuFlag", 197},
  };
  int done = 0;
  for (; done < S_COUNT; ++done) {
    bool ok = false;
    try {
      switch (done) {
        case S_KEYS: ok = g_uiKeySetting.Init(); break;
        case S_CHARACTER: ok = m_characterFrames.Init(); break;
        case S_SHORTCUT: ok = g_uiShortcut.Init(); break;
        case S_SYSTEM_MENU: ok = m_systemMenu.Init(this); break;
        case S_MAP: ok = m_mapPanel.Init(this); break;
        case S_WORLD_MAP: ok = m_worldMap.Init(); break;
        case S_ATTRIBUTE:
          // Escape hides the attribute window too.
          ok = m_attributePanel.Init();
          if (ok) AddEscapeWindow(m_attributePanel.GetWidget(CUiCharacterAttrib::W_FRAME));
          break;
        case S_NPC_DIALOG:
          // Escape hides the dialogue too.
          ok = m_npcDialog.Init();
          if (ok) AddEscapeWindow(m_npcDialog.GetForm());
          break;
        case S_PET: ok = m_petPanel.Init(); break;
        case S_PET_CTRL: ok = m_petControlBar.Init(); break;
        case S_POPMENU: ok = m_popupMenu.Init(); break;
      }
    } catch (const char*) {
      ok = false;
    }
    if (!ok) break;
  }
  if (done < S_COUNT) {
    LogProcessError(kSteps[done].flag, kSteps[done].line, "UiLayerWorld::Init");
    if (done > S_WORLD_MAP) m_worldMap.UnInit();
    if (done > S_MAP) m_mapPanel.Uninit();
    if (done > S_SYSTEM_MENU) m_systemMenu.Release();
    if (done > S_SHORTCUT) g_uiShortcut.Release();
    if (done > S_CHARACTER) m_characterFrames.Release();
    if (done > S_ATTRIBUTE) m_attributePanel.Uninit();
    if (done > S_PET) m_petPanel.Uninit();
    if (done > S_PET_CTRL) m_petControlBar.Uninit();
    if (done > S_NPC_DIALOG) m_npcDialog.Uninit();
    if (done > S_KEYS) g_uiKeySetting.Release();
    return false;
  }
  m_bPanelsStarted = true;

  // 5. and 6. Panels whose answers the layer does not weigh; a missing
  // widget still stops the start-up.
  m_sceneHint.Init();
  m_moneyInput.Init(this);
  m_pGmPanel = new CUiGmCmd();
  m_pGmPanel->Init(this);
  m_pSoulPanel = new CUiSoul();
  m_pSoulPanel->Init();
  m_pSoulStoneCompose = new CUiSoulStoneCompose();
  m_pSoulStoneCompose->Init();
  m_pGemPickOff = new CUiGemmyPickOff();
  m_pGemPickOff->Init();
  g_uiDamageStat.Init();
  if (CGameSystemMiscClt* misc = GetGameSystemMiscClt()) misc->IndexHelp();

  // 7. The buttons and the network hint.
  for (ui::EvUiWidget* button : m_apButtons)
    button->m_OnLClick.Add(ui::UiHandler(&UiLayerWorld::OnSystemButtonClick, this));
  m_pNetStatusLabel->m_OnHint.Add(ui::UiHandler(&UiLayerWorld::OnHint_NetStatus, this));
  UpdateSystemButtonHints();

  // 8. Engine events, heard while hidden too.
  ev_base::EvEventBroadcast* events = GetEventBroadcast();
  events->Subscribe(&g_evDisconnectServer, this, EV_HANDLER(&UiLayerWorld::OnDisconnectServer));
  events->Subscribe(&g_evToggleSystem, this, EV_HANDLER(&UiLayerWorld::OnToggleSystem));
  events->Subscribe(&g_evSetUser, this, EV_HANDLER(&UiLayerWorld::OnSetUser));
  events->Subscribe(&g_evCreLevelUp, this, EV_HANDLER(&UiLayerWorld::OnCreLevelUp));
  return true;
}

void UiLayerWorld::Show() {
  m_iShown = 1;
  if (m_pRoot) m_pRoot->Show();
  if (ui::EvUiWidget* form = g_uiDamageStat.GetForm()) form->Show();
}

void UiLayerWorld::Hide() {
  m_iShown = 0;
  if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
  if (m_pRoot) m_pRoot->Hide();
  g_uiShortcut.HideGrid();
}

void UiLayerWorld::Update(uint32_t elapsedMs) {
  m_characterFrames.Tick(elapsedMs);
  g_uiShortcut.Tick(static_cast<uint32_t>(elapsedMs), timeGetTime());
  m_npcDialog.Update(elapsedMs);
  m_worldMap.Tick(elapsedMs);
  m_petPanel.Update(elapsedMs);
  m_attributePanel.Update(elapsedMs);
  if (m_pSoulPanel) m_pSoulPanel->Update(elapsedMs);
  g_uiDamageStat.Tick(elapsedMs);
  UiWorldAreaNoticeTick(elapsedMs);
}

void UiLayerWorld::Render() { m_worldMap.DrawUserArrow(); }

// ---- windows that escape closes ----------------------------------------------------

int32_t UiLayerWorld::RegisterWindow(ui::EvUiWidget* window) {
  if (!window) return 1;
  if (m_escapeWindows.insert(window).second && m_npcDialog.GetWindowList().AddUnique(window))
    window->m_OnHide.Add(ui::UiHandler(&UiLayerWorld::OnEscapeWindowHidden, this));
  return 1;
}

// A service window closing ends the talk with its NPC.
void UiLayerWorld::OnEscapeWindowHidden(ui::EvUiWidget*, ui::SUiEvent*) { m_npcDialog.SetCurrentNpc(0); }

// ---- system buttons and hints ---------------------------------------------------------

void UiLayerWorld::OnSystemButtonClick(ui::EvUiWidget* widget, ui::SUiEvent* event) {
  EV_ASSERT(widget);
  EV_ASSERT(event);
  for (int i = 0; i < BTN_COUNT; ++i) {
    if (m_apButtons[i] != widget) continue;
    if (EvEvent* ev = EvEvent::Find(kButtonEvents[i])) GetEventBroadcast()->BroadcastEvent1(ev, EvArg('i', 4));
    return;
  }
}

void UiLayerWorld::UpdateSystemButtonHints() {
  for (int i = 0; i < BTN_COUNT; ++i) SetButtonHint(m_apButtons[i], kButtonHints[i].hintKey, kButtonHints[i].binding);
  SetButtonHint(m_characterFrames.GetPetButton(), "msg_shop_type_pet", "TogglePet()");
}

UiLayerWorld::NetIcon UiLayerWorld::NetIconFor(uint32_t roundTripMs) {
  const uint32_t delay = roundTripMs / 2;
  if (delay < 500) return NET_GOOD;
  if (delay < 1000) return NET_FAIR;
  return NET_POOR;
}

void UiLayerWorld::UpdateNetStatusIcon() {
  if (m_pNetStatusLabel && ui::EvUiGetDesktop().GetHintOwner() == m_pNetStatusLabel)
    m_pNetStatusLabel->RefreshHint(m_pNetStatusLabel);
  if (m_pNetStatusImage) m_pNetStatusImage->SetSourceRect(kNetIconRects[NetIconFor(RoundTripMs())]);
}

void UiLayerWorld::OnHint_NetStatus(ui::EvUiWidget* widget, ui::SUiEvent*) {
  EV_ASSERT(widget);
  CGameUser* user = GetUser();
  if (!user) {
    LogProcessError("pUser", 654, "UiLayerWorld::OnHint_NetStatus");
    return;
  }
  EV_NetStats stats;
  CGameClient* client = GetGameClient();
  if (client)
    client->GetConnectionStats(&stats);
  else
    stats.m_latency = 0xFFFFFFFFu;
  const int32_t delay = static_cast<int32_t>(stats.m_latency / 2);
  // The message texts are data: the typed formatter never reads an
  // argument a text asks for but is not given.
  char buffer[1024];
  if (FormatBufStr(buffer, sizeof buffer, LanFind("net_status_hint1"), delay) == -1) {
    LogProcessError("nRetCode != -1", 672, "UiLayerWorld::OnHint_NetStatus");
    return;
  }
  std::string text = buffer;
  text += "\r\n";
  text += LanFind("net_status_hint2");
  if (user->m_privLevel != 0) {
    const struct {
      const char* label;
      uint32_t value;
    } values[] = {
        {"sendPacketNum: ", stats.m_packetsSent},     {"recvPacketNum: ", stats.m_packetsReceived},
        {"totalByteSend: ", stats.m_bytesWritten},    {"totalByteRecv: ", stats.m_bytesRead},
        {"secByteSend: ", stats.m_averageSendRate},   {"secByteRecv: ", stats.m_averageRecvRate},
        {"lastSecByteSend: ", stats.m_sendRate},      {"lastSecByteRecv: ", stats.m_recvRate},
    };
    for (const auto& v : values) {
      text += "\r\n";
      text += v.label;
      text += std::to_string(v.value);
    }
  }
  widget->SetHintTextString(text);
}

void UiLayerWorld::OnTimeHint(ui::EvUiWidget* widget, ui::SUiEvent*) {
  if (!widget) return;
  int hour = 0, minute = 0;
  // The clock beside these labels shows the server's time in the server's
  // zone: the hint tells the same hour, not one some zones away. Without the
  // calendar that keeps the zone, UTC.
  if (CGameSystemCalClt* calendar = FindGsCalendarClt())
    calendar->ServerTimeOfDay(&hour, &minute);
  else
    ServerHourMinute(&hour, &minute);
  char buffer[1024];
  const char* format = LanFind(hour < 12 ? "msg_time_hint_am" : "msg_time_hint_pm");
  if (FormatBufLong2(buffer, sizeof buffer, format, hour, minute) == -1) return;
  widget->SetHintText(buffer);
}

// ---- engine events ---------------------------------------------------------------------

void UiLayerWorld::OnDisconnectServer() {
  if (m_iShown != 1 || !g_pUiMain) return;
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  if (!box) return;
  box->Show(LanFind("server_disconnect1"), "", true, false);
  box->m_okHandlers.Add(ui::UiHandler(&UiLayerWorld::OnDisconnectAnswer, this));
  box->m_cancelHandlers.Add(ui::UiHandler(&UiLayerWorld::OnDisconnectAnswer, this));
}

void UiLayerWorld::OnDisconnectAnswer(ui::EvUiWidget*, ui::SUiEvent*) { s_quit(0); }

void UiLayerWorld::OnToggleSystem(int32_t value) {
  // A key-up counts only after its key-down.
  if (value == 2 && s_lastToggleValue != 1) return;
  s_lastToggleValue = value;
  if (value == 1) return;
  ui::EvUiWidget* form = m_systemMenu.GetForm();
  if (!form) return;
  if (form->getVisible())
    m_systemMenu.CloseAll();
  else
    form->ShowAndFocus();
}

void UiLayerWorld::StopTimers() {
  if (m_dwMinuteTimer) EvKillTimer(m_dwMinuteTimer);
  if (m_dwSecondTimer) EvKillTimer(m_dwSecondTimer);
  m_dwMinuteTimer = m_dwSecondTimer = 0;
}

void UiLayerWorld::OnSetUser(CGameUser* user) {
  // Leaving the world sets no character: the timers keep running for the
  // next one instead of failing on the missing player.
  if (!user) return;
  StopTimers();
  m_dwSecondTimer = EvSetTimer(SECOND_MS, -1, this, TIMER_SECOND);
  m_dwMinuteTimer = EvSetTimer(MINUTE_MS, -1, this, TIMER_MINUTE);
}

void UiLayerWorld::OnCreLevelUp(void*) {}
void UiLayerWorld::OnProcTimerStart(uint32_t, uintptr_t) {}
void UiLayerWorld::OnProcTimerEnd(uint32_t, uintptr_t) {}

void UiLayerWorld::OnProcTimerTick(uint32_t, uintptr_t value, uint32_t) {
  if (value == TIMER_SECOND) {
    UpdateNetStatusIcon();
  } else if (value == TIMER_MINUTE) {
    // The server's time of day is read; nothing follows it yet.
    int hour = 0, minute = 0;
    ServerHourMinute(&hour, &minute);
  }
}
