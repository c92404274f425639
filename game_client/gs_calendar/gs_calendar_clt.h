// The client's activity calendar ("calendar" in [game system]): the server's
// calendar with its start and stop notices, the server's time zone, the
// server time on the minimap, and the calendar window: one month as 42 day
// cells (six weeks from Sunday) with the icons of the day's activities, a
// recurrence filter, and a day's activity list with times and description.
// Every date shown or computed is the server's local date: the computations
// run with the server's zone put into the process environment ("TZ") and
// the process's own put back afterwards.
//
// Failure rule: a calendar that does not read (lying count, cut short)
// leaves the month view as it was (the shared reader writes the line); a
// zone text that would make the C library open a file of the server's
// choosing (starting with "/" or ":" or holding "..") is refused with a
// line; unknown event ids change nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/core/ev_time.h"
#include "gs_calendar/calendar_month.h"
#include "net_notify.h"
#include "shared/gs_calendar/gs_calendar.h"
#include "ui/evui_event.h"
#include "ui/evui_richtext.h"
#include "ui/ui_game_setting.h"

namespace ui {
class EvUiWidget;
class EvUiListBox;
class EvUiComboBox;
struct SUiEvent;
}  // namespace ui

// One of the 42 day cells: the cell, its day number, seven icons and "more".
struct SCalDayCell {
  enum { ICONS = 7 };
  ui::EvUiWidget* cell = nullptr;
  ui::EvUiWidget* dateNum = nullptr;
  ui::EvUiWidget* icons[ICONS] = {};
  ui::EvUiWidget* more = nullptr;
};

class CGameSystemCalClt : public CGameSystemCal, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemCalClt)

 public:
  enum { TIME_TIMER = 101, TIME_TIMER_MS = 60000, DAY_CELLS = 42 };
  enum Direction { MONTH_PREVIOUS, MONTH_NEXT, MONTH_CURRENT };
  // Paging forward stops at the year of the engine's latest calendar date.
  static int32_t LastCalendarYear();

  CGameSystemCalClt();
  ~CGameSystemCalClt() override;

  using CGameSystemCal::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;
  void OnTimer(int32_t id) override;
  // The shared activity table; tests give their own.
  virtual bool InitShared(ev_base::EvIni* ini) { return CGameSystemCal::Init(ini); }

  // ---- network ----
  void OnCalendarResponse(int32_t result, ev_base::EvMemPacket* packet);
  void OnEventStart(int32_t start, uint32_t eventId);
  void OnPrompt(bool showTip, const char* zone, int32_t offset, int32_t daylight);

  // ---- the server's zone ----
  void EnterServerTimeZone();
  void LeaveServerTimeZone();
  // The server's time of day in its zone, as the minimap's clock shows it.
  void ServerTimeOfDay(int* hour, int* minute);
  // Whether a zone text is safe to hand to the C library.
  static bool IsSafeZone(const char* zone);
  const std::string& GetServerZoneText() const { return m_serverZone; }
  int32_t GetServerOffset() const { return m_nServerOffset; }
  int32_t GetServerDaylight() const { return m_nServerDaylight; }

  // ---- the window ----
  void RefreshServerTime();
  void ToggleCalendar();
  void ChangeMonth(Direction direction);
  void DrawMonth();
  void OnMonthButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDayIconClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnDayIconHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ShowActivityDetails(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnFilterChanged(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCalendarButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTipButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnTimeHint(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnCloseContent(ui::EvUiWidget* sender, ui::SUiEvent* event);

  // The kind text ("msg_calendar_day" ...); " " outside 0-4.
  const std::string& KindText(int32_t kind) const;
  // The filter value of the combo's selected item (-1: all).
  int32_t FilterValue() const;

  const EvTime& GetShownMonth() const { return m_shownMonth; }
  int32_t GetFirstCellOffset() const { return m_nFirstOffset; }
  const std::vector<SCalDayEntry>* GetDay(int32_t day) const;
  const SCalDayCell& GetCell(int32_t index) const { return m_cells[index]; }
  int32_t GetHighlightedCell() const { return m_nHighlighted; }
  int32_t GetSelectedDay() const { return m_nSelectedDay; }
  const std::vector<SCalDayEntry>& GetShownEntries() const { return m_shownEntries; }
  const ui::EvUiRichText& GetTimeHint() const { return m_timeHint; }
  // The times of the activity shown last (what message1 shows).
  const ui::EvUiRichText& GetDetailsText() const { return m_details; }

  CNetSysEventClient m_Sender;
  // The server's calendar seconds; tests set their own.
  std::function<uint32_t()> m_serverTime;

 private:
  bool BindWindow();
  void BindDayCell(int32_t index, const std::string& path);
  void ReleaseWidgets();
  template <class T>
  T* Hold(const std::string& path);
  // Whether the entry shows under the filter (event, activity with an icon, kind bit).
  bool Counts(const SCalDayEntry& entry, int32_t filter) const;
  bool IsRunningToday(const SCalDayEntry& entry, bool today) const;
  void DrawDayCell(int32_t day, const std::vector<SCalDayEntry>& entries, int32_t filter);
  void SetZone(const std::string& text);

  std::string m_serverZone;  // "TZ=..." or empty
  int32_t m_nServerOffset;
  int32_t m_nServerDaylight = -1;
  // The process's own zone: whether "TZ" was set at Init and its value.
  bool m_bProcessZoneSet = false;
  std::string m_processZone;
  int32_t m_nZoneDepth = 0;
  ui::EvUiRichText m_timeHint;
  ui::EvUiRichText m_details;
  std::vector<ui::EvUiWidget*> m_held;
  game_setting::CBindings m_bindings;
  mutable std::string m_kindTexts[6];
  mutable bool m_bKindTexts = false;

  ui::EvUiWidget* m_pCalendarButton = nullptr;
  ui::EvUiWidget* m_pTimeLabel = nullptr;
  ui::EvUiWidget* m_pWindow = nullptr;
  ui::EvUiWidget* m_pTipButton = nullptr;
  ui::EvUiWidget* m_pMonthLabel = nullptr;
  ui::EvUiWidget* m_pContent = nullptr;
  ui::EvUiListBox* m_pMenu = nullptr;
  ui::EvUiWidget* m_pMessage1 = nullptr;
  ui::EvUiWidget* m_pMessage2 = nullptr;
  ui::EvUiComboBox* m_pFilter = nullptr;
  SCalDayCell m_cells[DAY_CELLS];

  EvTime m_shownMonth;
  CalDayMap m_dayMap;
  int32_t m_nFirstOffset = 0;
  int32_t m_nSelectedDay = 0;
  std::vector<SCalDayEntry> m_shownEntries;
  int32_t m_nHighlighted = -1;
};

CGameSystemCalClt* FindGsCalendarClt();
