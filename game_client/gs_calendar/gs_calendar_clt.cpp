#include "gs_calendar/gs_calendar_clt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_listbox.h"

namespace {

const char kSource[] = "gs_calendar_clt";

const EvClassHandlerEntry kCalendarHandlers[] = {
    {&g_evCalendarS2CResponse, EV_HANDLER(&CGameSystemCalClt::OnCalendarResponse)},
    {&g_evCalendarS2CStart, EV_HANDLER(&CGameSystemCalClt::OnEventStart)},
    {&g_evCalendarS2CPrompt, EV_HANDLER(&CGameSystemCalClt::OnPrompt)},
    {nullptr, EvEventHandler()},
};

ui::SUiRichTextItem Text(const std::string& text, const std::string& font, int32_t size, uint32_t colour) {
  ui::SUiRichTextItem item;
  item.text = text;
  item.font = font;
  item.fontSize = size;
  item.color = colour;
  return item;
}

void AddLine(ui::EvUiRichText& out, const ui::SUiRichTextItem& item) {
  ui::SUiRichTextLine line;
  line.items.push_back(item);
  out.AddLine(line);
}

ui::IUiImage* NewImage(const char* name) {
  ui::IUiImageFactory* images = ui::EvUiGetDesktop().GetImageFactory();
  return images && name && *name ? images->CreateImage(name) : nullptr;
}

struct SFilterItem {
  const char* key;
  int32_t value;
};
const SFilterItem kFilters[] = {{"msg_calendar_all", -1},  {"msg_calendar_temp", 2},   {"msg_calendar_day", 4},
                                {"msg_calendar_week", 8},  {"msg_calendar_month", 16}, {"msg_calendar_year", 32}};

}  // namespace

EV_OBJECT_IMPLEMENT(CGameSystemCalClt, CGameSystemCal, 0, kCalendarHandlers)

CGameSystemCalClt::CGameSystemCalClt() : m_Sender(this), m_nServerOffset(static_cast<int32_t>(timezone)) {
  m_pRemoteSender = &m_Sender;
  m_serverTime = []() { return GetServerTime(); };
}

CGameSystemCalClt::~CGameSystemCalClt() {
  ReleaseWidgets();
  m_pRemoteSender = nullptr;
}

CGameSystemCalClt* FindGsCalendarClt() {
  return FindGameSystemAs<CGameSystemCalClt>("calendar");
}

template <class T>
T* CGameSystemCalClt::Hold(const std::string& path) {
  ui::EvUiWidget* widget = nullptr;
  if (!UiFindWidget(path.c_str(), &widget) || !widget) return nullptr;
  T* typed = dynamic_cast<T*>(widget);
  if (!typed) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Widget [%s] is not of the kind the calendar needs.\n", path.c_str());
    widget->Release();
    return nullptr;
  }
  m_held.push_back(widget);
  return typed;
}

bool CGameSystemCalClt::Init(ev_base::EvIni* ini) {
  if (!InitShared(ini)) return false;
  BindWindow();
  SetTimer(TIME_TIMER, TIME_TIMER_MS);
  // "TZ" unset and "TZ" empty are different zones (local and UTC): which
  // one the process had is kept, not only its text.
  const char* own = getenv("TZ");
  m_bProcessZoneSet = own != nullptr;
  m_processZone = own ? own : "";
  return true;
}

void CGameSystemCalClt::Exit() {
  KillTimer(TIME_TIMER);
  ReleaseWidgets();
  CGameSystemCal::Exit();
}

void CGameSystemCalClt::ReleaseWidgets() {
  m_bindings.UnbindAll();
  const bool live = ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun;
  for (ui::EvUiWidget* widget : m_held)
    if (live) widget->Release();
  m_held.clear();
  m_pCalendarButton = m_pTimeLabel = m_pWindow = m_pTipButton = m_pMonthLabel = m_pContent = nullptr;
  m_pMessage1 = m_pMessage2 = nullptr;
  m_pMenu = nullptr;
  m_pFilter = nullptr;
  for (SCalDayCell& cell : m_cells) cell = SCalDayCell();
  m_nHighlighted = -1;
}

bool CGameSystemCalClt::BindWindow() {
  ReleaseWidgets();
  if ((m_pCalendarButton = Hold<ui::EvUiWidget>("layWorld.frmMiniMap.btnCalendar"))) {
    if (GetClasses().empty())
      m_pCalendarButton->Hide();
    else
      m_pCalendarButton->Show();
    m_bindings.Bind(m_pCalendarButton->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnCalendarButton, this));
  }
  if ((m_pTimeLabel = Hold<ui::EvUiWidget>("layWorld.frmMiniMap.lbTime"))) {
    m_pTimeLabel->ModifyFlag(0x202, 0);
    m_bindings.Bind(m_pTimeLabel->m_OnHint, ui::UiHandler(&CGameSystemCalClt::OnTimeHint, this));
  }
  const std::string root = "layWorld.frmCalendar";
  if ((m_pWindow = Hold<ui::EvUiWidget>(root))) {
    m_pWindow->Hide();
    if (UiLayerWorld* world = GetUiLayerWorld()) world->RegisterWindow(m_pWindow);
  }
  m_pMonthLabel = Hold<ui::EvUiWidget>(root + ".lbMonth");
  if (ui::EvUiWidget* previous = Hold<ui::EvUiWidget>(root + ".btnPrevious")) {
    previous->SetParam1(1);
    m_bindings.Bind(previous->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnMonthButton, this));
  }
  if (ui::EvUiWidget* next = Hold<ui::EvUiWidget>(root + ".brnNext")) {
    next->SetParam1(0);
    m_bindings.Bind(next->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnMonthButton, this));
  }
  for (int i = 0; i < 7; ++i)
    if (ui::EvUiWidget* weekday = Hold<ui::EvUiWidget>(root + ".lbWeekDay" + std::to_string(i)))
      weekday->SetParam1(static_cast<uint32_t>(i));
  for (int i = 0; i < DAY_CELLS; ++i) BindDayCell(i, root + ".lbxDate.lbDate" + std::to_string(i));
  if ((m_pContent = Hold<ui::EvUiWidget>(root + ".frmContent"))) m_pContent->Hide();
  if ((m_pMenu = Hold<ui::EvUiListBox>(root + ".frmContent.lbxMenu"))) {
    const uint32_t align = 0;
    m_pMenu->RemoveAllColumns(false);
    m_pMenu->InsertColumn(LanFind("msg_activity_name"), 200, 0xFFFFFF00, -1, align, true);
    m_bindings.Bind(m_pMenu->m_OnSelect, ui::UiHandler(&CGameSystemCalClt::ShowActivityDetails, this));
  }
  if ((m_pMessage1 = Hold<ui::EvUiWidget>(root + ".frmContent.message1"))) m_pMessage1->ModifyFlag(0, 0x10);
  if ((m_pMessage2 = Hold<ui::EvUiWidget>(root + ".frmContent.message2"))) m_pMessage2->ModifyFlag(0, 0x10);
  if (ui::EvUiWidget* close = Hold<ui::EvUiWidget>(root + ".frmContent.Close"))
    m_bindings.Bind(close->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnCloseContent, this));
  if ((m_pFilter = Hold<ui::EvUiComboBox>(root + ".cbFiltrate"))) {
    m_pFilter->RemoveAllItems();
    for (const SFilterItem& f : kFilters)
      m_pFilter->AddItem(LanFind(f.key), reinterpret_cast<void*>(static_cast<intptr_t>(f.value)));
    m_pFilter->Select(0);
    m_pFilter->SetEnableInput(false);
    m_bindings.Bind(m_pFilter->m_OnUpdateText, ui::UiHandler(&CGameSystemCalClt::OnFilterChanged, this));
  }
  if ((m_pTipButton = Hold<ui::EvUiWidget>("layWorld.btnCalendarTip")))
    m_bindings.Bind(m_pTipButton->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnTipButton, this));
  return true;
}

void CGameSystemCalClt::BindDayCell(int32_t index, const std::string& path) {
  SCalDayCell& cell = m_cells[index];
  cell.cell = Hold<ui::EvUiWidget>(path);
  cell.dateNum = Hold<ui::EvUiWidget>(path + ".DateNum");
  for (int i = 0; i < SCalDayCell::ICONS; ++i) {
    ui::EvUiWidget* icon = Hold<ui::EvUiWidget>(path + ".campaign" + std::to_string(i));
    cell.icons[i] = icon;
    if (!icon) continue;
    icon->SetParam1(static_cast<uint32_t>(i));
    icon->ModifyFlag(0x200, 0);
    m_bindings.Bind(icon->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnDayIconClick, this));
    m_bindings.Bind(icon->m_OnHint, ui::UiHandler(&CGameSystemCalClt::OnDayIconHint, this));
  }
  if ((cell.more = Hold<ui::EvUiWidget>(path + ".More"))) {
    cell.more->SetParam1(static_cast<uint32_t>(-1));
    m_bindings.Bind(cell.more->m_OnLClick, ui::UiHandler(&CGameSystemCalClt::OnDayIconClick, this));
  }
}

void CGameSystemCalClt::OnTimer(int32_t id) {
  if (id == TIME_TIMER) RefreshServerTime();
}

// ---- the server's zone ----

bool CGameSystemCalClt::IsSafeZone(const char* zone) {
  if (!zone || !*zone) return false;
  // "/..." and ":..." name a zone file outright, ".." climbs out of the
  // zone folder: the server must not choose which file the library reads.
  return zone[0] != '/' && zone[0] != ':' && strstr(zone, "..") == nullptr;
}

void CGameSystemCalClt::SetZone(const std::string& text) {
  setenv("TZ", text.c_str(), 1);
  tzset();
}

void CGameSystemCalClt::EnterServerTimeZone() {
  if (m_nZoneDepth++ > 0 || m_serverZone.empty()) return;
  // The C library reads only "TZ": the offset and daylight values are kept
  // for the log, not handed to it.
  SetZone(m_serverZone.substr(3));
}

void CGameSystemCalClt::LeaveServerTimeZone() {
  if (m_nZoneDepth <= 0 || --m_nZoneDepth > 0 || m_serverZone.empty()) return;
  if (m_bProcessZoneSet) {
    SetZone(m_processZone);
  } else {
    unsetenv("TZ");
    tzset();
  }
}

// ---- network ----

void CGameSystemCalClt::OnPrompt(bool showTip, const char* zone, int32_t offset, int32_t daylight) {
  if (m_pTipButton) {
    if (showTip)
      m_pTipButton->Show();
    else
      m_pTipButton->Hide();
  }
  if (!zone || !*zone) return;
  if (!IsSafeZone(zone)) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("CALENDAR %s, %d:\"The server timezone-string is refused:%s\"\n", kSource, __LINE__, zone);
    return;
  }
  if (ev_base::EvLog* log = RootLog())
    log->Info("CALENDAR %s, %d:\"The server timezone-string is:%s, timezone:%d, daylight:%d\"\n", kSource, __LINE__,
              zone, offset, daylight);
  m_serverZone = std::string("TZ=") + zone;
  m_nServerOffset = offset;
  m_nServerDaylight = daylight;
  RefreshServerTime();
}

void CGameSystemCalClt::OnCalendarResponse(int32_t result, ev_base::EvMemPacket* packet) {
  if (result != 1 || !packet) return;
  if (!GetCalendar().ReadFromPacket(*packet)) return;
  ChangeMonth(MONTH_CURRENT);
  if (m_pContent) m_pContent->Hide();
}

void CGameSystemCalClt::OnEventStart(int32_t start, uint32_t eventId) {
  ev_base::EvCalendarEvent* event = FindEvent(static_cast<int32_t>(eventId));
  if (!event) return;
  if (start != 0)
    event->BeginNow();
  else
    event->EndNow();
}

// ---- the minimap ----

void CGameSystemCalClt::RefreshServerTime() {
  EnterServerTimeZone();
  const EvTime now(m_serverTime(), 0);
  if (m_pTimeLabel) m_pTimeLabel->SetTextString(now.Format("HH:mm"));
  m_timeHint.Clear();
  AddLine(m_timeHint, Text(std::string(LanFind("msg_calendar_server_time")) + " " + now.Format("yyyy-MM-dd HH:mm"),
                           "", 0, 0xFFFFFF00));
  LeaveServerTimeZone();
}

void CGameSystemCalClt::ServerTimeOfDay(int* hour, int* minute) {
  EnterServerTimeZone();
  const EvTime now(m_serverTime(), 0);
  *hour = now.GetHour();
  *minute = now.GetMinute();
  LeaveServerTimeZone();
}

void CGameSystemCalClt::OnTimeHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (sender) sender->SetHintRichText(m_timeHint);
}

void CGameSystemCalClt::ToggleCalendar() {
  if (!m_pWindow) return;
  if (m_pWindow->getVisible()) {
    m_pWindow->Hide();
    return;
  }
  ev_base::EvMemPacket empty;
  empty.BeginWrite();
  ProcessRemoteEvent2(0, &g_evCalendarC2SRequest, EvArg('i', 0), EvArg('m', static_cast<const void*>(&empty)));
  m_pWindow->ShowAndFocus();
}

void CGameSystemCalClt::OnCalendarButton(ui::EvUiWidget*, ui::SUiEvent*) { ToggleCalendar(); }

void CGameSystemCalClt::OnTipButton(ui::EvUiWidget*, ui::SUiEvent*) {
  ToggleCalendar();
  if (m_pTipButton) m_pTipButton->Hide();
}

void CGameSystemCalClt::OnCloseContent(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pContent) m_pContent->Hide();
}

// ---- the month ----

const std::string& CGameSystemCalClt::KindText(int32_t kind) const {
  static const char* const kKeys[] = {"msg_calendar_temp", "msg_calendar_day", "msg_calendar_week",
                                      "msg_calendar_month", "msg_calendar_year"};
  if (!m_bKindTexts) {
    for (int i = 0; i < 5; ++i) m_kindTexts[i] = LanFind(kKeys[i]);
    m_kindTexts[5] = " ";
    m_bKindTexts = true;
  }
  return kind >= 0 && kind <= 4 ? m_kindTexts[kind] : m_kindTexts[5];
}

int32_t CGameSystemCalClt::FilterValue() const {
  if (!m_pFilter) return -1;
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(m_pFilter->GetSelectedValue()));
}

const std::vector<SCalDayEntry>* CGameSystemCalClt::GetDay(int32_t day) const {
  auto it = m_dayMap.find(day);
  return it == m_dayMap.end() ? nullptr : &it->second;
}

void CGameSystemCalClt::ChangeMonth(Direction direction) {
  EnterServerTimeZone();
  if (direction == MONTH_CURRENT || m_shownMonth.GetSeconds() == 0 || m_shownMonth.IsInvalid()) {
    const EvTime now(m_serverTime(), 0);
    m_shownMonth = EvTime::FromLocal(now.GetYear(), now.GetMonth(), 10, 0, 0, 0);
  } else {
    m_shownMonth = EvTime::FromLocal(m_shownMonth.GetYear(), m_shownMonth.GetMonth(), 10, 0, 0, 0);
  }
  if (direction == MONTH_PREVIOUS) m_shownMonth = m_shownMonth.AddMonths(-1);
  if (direction == MONTH_NEXT) m_shownMonth = m_shownMonth.AddMonths(1);
  m_dayMap = CollectMonth(GetCalendar().GetEvents(), m_shownMonth.GetYear(), m_shownMonth.GetMonth());
  DrawMonth();
  LeaveServerTimeZone();
}

bool CGameSystemCalClt::Counts(const SCalDayEntry& entry, int32_t filter) const {
  ev_base::EvCalendarEvent* event = FindEvent(static_cast<int32_t>(entry.eventId));
  SCalClass* activity = event ? FindCalClass(static_cast<int32_t>(entry.eventId)) : nullptr;
  if (!activity || !activity->HasIcon()) return false;
  const int32_t kind = event->GetRecurrence();
  if (kind < 0 || kind > 29) return filter == -1;
  return (filter & (1 << (kind + 1))) != 0;
}

bool CGameSystemCalClt::IsRunningToday(const SCalDayEntry& entry, bool today) const {
  if (!today) return false;
  const std::vector<int32_t>& running = const_cast<CGameSystemCalClt*>(this)->GetCalendar().GetRunningIds();
  return std::find(running.begin(), running.end(), static_cast<int32_t>(entry.eventId)) != running.end();
}

void CGameSystemCalClt::DrawMonth() {
  // The redraw after a filter change runs here too: "today" is the server's.
  EnterServerTimeZone();
  const int32_t year = m_shownMonth.GetYear(), month = m_shownMonth.GetMonth();
  m_nFirstOffset = EvTime::FromLocal(year, month, 1, 0, 0, 0).GetWeekday();
  const int32_t days = EvDaysInMonth(year, month);
  if (m_pMonthLabel) m_pMonthLabel->SetTextString(m_shownMonth.Format("yyyy-M"));
  for (int32_t i = 0; i < DAY_CELLS; ++i)
    if ((i < m_nFirstOffset || i >= m_nFirstOffset + days) && m_cells[i].cell) m_cells[i].cell->Hide();
  const int32_t filter = FilterValue();
  static const std::vector<SCalDayEntry> kNone;
  for (int32_t d = 1; d <= days; ++d) {
    const std::vector<SCalDayEntry>* entries = GetDay(d);
    DrawDayCell(d, entries ? *entries : kNone, filter);
  }
  LeaveServerTimeZone();
}

void CGameSystemCalClt::DrawDayCell(int32_t day, const std::vector<SCalDayEntry>& entries, int32_t filter) {
  const int32_t index = m_nFirstOffset + day - 1;
  if (index < 0 || index >= DAY_CELLS) return;
  SCalDayCell& cell = m_cells[index];
  if (cell.dateNum) cell.dateNum->SetTextString(std::to_string(day));
  const EvTime now(m_serverTime(), 0);
  const bool today = m_shownMonth.GetYear() == now.GetYear() && m_shownMonth.GetMonth() == now.GetMonth() &&
                     day == now.GetDay();
  int32_t counted = 0;
  bool moreRunning = false;
  for (size_t i = 0; i < entries.size(); ++i) {
    const SCalDayEntry& entry = entries[i];
    if (!Counts(entry, filter)) continue;
    const bool running = IsRunningToday(entry, today);
    if (counted < SCalDayCell::ICONS) {
      if (ui::EvUiWidget* icon = cell.icons[counted]) {
        SCalClass* activity = FindCalClass(static_cast<int32_t>(entry.eventId));
        ui::IUiImage* image = NewImage(activity->icon.c_str());
        if (image && running) image->m_dwColor = 0xFFE01111;
        icon->SetBackgroundImageObject(image);
        if (image) image->Release();
        icon->SetParam1(static_cast<uint32_t>(i));
        icon->SetParam2(static_cast<uint32_t>(day));
        icon->Show();
        icon->SetFlicker(running, nullptr, 1.0, 0);
      }
    } else if (running) {
      moreRunning = true;
    }
    ++counted;
  }
  for (int32_t n = counted; n < SCalDayCell::ICONS; ++n)
    if (cell.icons[n]) cell.icons[n]->Hide();
  if (cell.more) {
    if (counted >= SCalDayCell::ICONS + 1) {
      cell.more->SetParam2(static_cast<uint32_t>(day));
      cell.more->Show();
      cell.more->SetFlicker(moreRunning, nullptr, 1.0, 0);
    } else {
      cell.more->Hide();
    }
  }
  if (cell.cell) cell.cell->Show();
  if (cell.dateNum) cell.dateNum->SetTextColorValue(today ? 0xFFFFFF00 : 0xFF1EFF00);
}

void CGameSystemCalClt::OnFilterChanged(ui::EvUiWidget*, ui::SUiEvent*) { DrawMonth(); }

int32_t CGameSystemCalClt::LastCalendarYear() {
  // A fixed year would stop the window once that year has come; the real end
  // is the clock's own, the last year its unsigned seconds reach (a day back
  // from the end, so that the shown month of that year still fits).
  return EvLocalTime(0xFFFFFFFFu - 86400u).m_year;
}

void CGameSystemCalClt::OnMonthButton(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const bool forward = sender->getParam1() == 0;
  EnterServerTimeZone();
  const int32_t year = m_shownMonth.GetSeconds() == 0 ? 0 : m_shownMonth.GetYear();
  LeaveServerTimeZone();
  if (!forward && year < 1900) return;
  if (forward && year >= LastCalendarYear()) return;
  ChangeMonth(forward ? MONTH_NEXT : MONTH_PREVIOUS);
}

void CGameSystemCalClt::OnDayIconHint(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  const std::vector<SCalDayEntry>* entries = GetDay(static_cast<int32_t>(sender->getParam2()));
  const uint32_t position = sender->getParam1();
  if (!entries || position >= entries->size()) return;
  ev_base::EvCalendarEvent* event = FindEvent(static_cast<int32_t>((*entries)[position].eventId));
  if (!event) return;
  ui::EvUiRichText hint;
  AddLine(hint, Text(event->GetName(), LanFind("font_title"), atoi(LanFind("font_s_18")), 0xFF1EFF00));
  sender->SetHintRichText(hint);
}

void CGameSystemCalClt::OnDayIconClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  if (!sender) return;
  m_nSelectedDay = static_cast<int32_t>(sender->getParam2());
  if (m_pMenu) m_pMenu->RemoveAllRows(true);
  m_shownEntries.clear();
  const std::vector<SCalDayEntry>* entries = GetDay(m_nSelectedDay);
  if (entries && !entries->empty()) {
    const int32_t filter = FilterValue();
    int32_t row = 0;
    for (size_t i = 0; i < entries->size(); ++i) {
      const SCalDayEntry& entry = (*entries)[i];
      if (!Counts(entry, filter)) continue;
      ev_base::EvCalendarEvent* event = FindEvent(static_cast<int32_t>(entry.eventId));
      if (i == sender->getParam1()) row = static_cast<int32_t>(m_shownEntries.size());
      m_shownEntries.push_back(entry);
      if (m_pMenu)
        m_pMenu->InsertTextRow(std::string(event->GetName()) + "(" + KindText(event->GetRecurrence()) + ")",
                               0xFF1EFF00, -1, true);
    }
    if (m_pMenu) m_pMenu->SelectRow(row);
    if (m_pContent) m_pContent->Show();
  }
  if (m_nHighlighted >= 0 && m_cells[m_nHighlighted].cell) m_cells[m_nHighlighted].cell->SetForegroundImageObject(nullptr);
  m_nHighlighted = -1;
  const int32_t index = m_nFirstOffset + m_nSelectedDay - 1;
  if (index >= 0 && index < DAY_CELLS && m_cells[index].cell) {
    ui::IUiImage* image = NewImage("uitex_11");
    if (image) image->m_dwColor = 0xFFFF0000;
    m_cells[index].cell->SetForegroundImageObject(image);
    if (image) image->Release();
    m_nHighlighted = index;
  }
}

void CGameSystemCalClt::ShowActivityDetails(ui::EvUiWidget*, ui::SUiEvent*) {
  if (!m_pMenu || m_pMenu->GetSelection().empty()) return;
  const int32_t row = m_pMenu->GetSelection().front();
  if (row < 0 || static_cast<size_t>(row) >= m_shownEntries.size()) return;
  const SCalDayEntry& entry = m_shownEntries[static_cast<size_t>(row)];
  ev_base::EvCalendarEvent* event = FindEvent(static_cast<int32_t>(entry.eventId));
  if (!event) return;
  EnterServerTimeZone();
  const EvTime now(m_serverTime(), 0);
  auto sameDay = [&now](const EvTime& t) {
    return t.GetYear() == now.GetYear() && t.GetMonth() == now.GetMonth() && t.GetDay() == now.GetDay();
  };
  ui::EvUiRichText text;
  AddLine(text, Text(std::string(7, ' ') + LanFind("msg_activity_time"), LanFind("font_title"), 18, 0xFFFFFF00));
  for (uint32_t t : entry.times) {
    const EvTime start(t, 0), end(t + event->GetDuration(), 0);
    const char* format = sameDay(start) && sameDay(end) ? "HH:mm" : "MM-dd HH:mm";
    AddLine(text, Text(std::string(6, ' ') + start.Format(format) + " - " + end.Format(format), LanFind("font_s_12"),
                       13, 0xFF00FF00));
  }
  LeaveServerTimeZone();
  m_details = text;
  // The times' box is an edit box: the widget's one-argument setter keeps
  // nothing, the box's own shows the text.
  if (auto* box = dynamic_cast<ui::EvUiEditBox*>(m_pMessage1))
    box->SetRichText(&text, false);
  else if (m_pMessage1)
    m_pMessage1->SetRichText(&text);
  SCalClass* activity = FindCalClass(static_cast<int32_t>(entry.eventId));
  if (activity && m_pMessage2) {
    // A description that is no message key is shown as it stands.
    const char* text = LanFind(activity->description.c_str());
    m_pMessage2->SetText(*text ? text : activity->description.c_str());
  }
}
