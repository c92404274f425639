// The client's calendar over the sample world layout: the server's calendar
// read from its response into the month view (42 day cells, the first on the
// weekday of the 1st), seven icons and "more", the recurrence filter, icon-
// less activities, occurrences across midnight and their time texts, paging
// that stops at January 2026, the server's zone (unsafe texts refused, the
// process's own zone put back) and responses that lie or are cut short.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/core/ev_time.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_calendar/gs_calendar_clt.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

// The calendar client with the test's activities instead of the shipped table:
// 1-9 have an icon, 20 has none.
class CGameSystemCalCltTest : public CGameSystemCalClt {
  EV_OBJECT_DECLARE(CGameSystemCalCltTest)

 public:
  bool InitShared(ev_base::EvIni*) override {
    for (int id = 1; id <= 9; ++id)
      if (SCalClass* c = CreateCalClass(id, "uitex_11", 1)) c->description = "about " + std::to_string(id);
    CreateCalClass(20, "", 1);
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemCalCltTest, CGameSystemCalClt, 0, nullptr)

namespace calendar_clt_test {

namespace {

// The widget's own show flag (its window may be closed).
bool Shown(const ui::EvUiWidget* widget) { return widget && widget->TestFlag(ui::UIFLAG_SHOW, false); }

const char kMessages[] =
    "STRID,LAN\nmsg_calendar_all,All\nmsg_calendar_temp,Once\nmsg_calendar_day,Daily\nmsg_calendar_week,Weekly\n"
    "msg_calendar_month,Monthly\nmsg_calendar_year,Yearly\nmsg_activity_name,Activity\nmsg_activity_time,When\n"
    "msg_calendar_server_time,Server time\nfont_title,title\nfont_s_18,18\nfont_s_12,small\n";

uint32_t At(int y, int m, int d, int h = 0, int min = 0) {
  return EvTime::FromLocal(y, m, d, h, min, 0).GetSeconds();
}

// One event as the server writes it.
struct SEvent {
  std::string name;
  int32_t id;
  uint32_t start, end, count, interval, duration;
  int32_t kind, every;
  uint32_t weekdays;
  uint8_t running;
};

class CalendarCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    const char* own = getenv("TZ");
    hadZone = own != nullptr;
    if (own) savedZone = own;
    // The test's own clock reads UTC; the server's zone is UTC as well.
    setenv("TZ", "UTC0", 1);
    tzset();
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    moreSystems = "calendar = CGameSystemCalCltTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    cal = FindGsCalendarClt();
    ASSERT_NE(cal, nullptr);
    cal->m_pRemoteSender = &sender;
    cal->m_serverTime = [this]() { return now; };
    cal->OnPrompt(false, "UTC0", 0, 0);
  }
  void TearDown() override {
    ItemClientTest::TearDown();
    if (hadZone)
      setenv("TZ", savedZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // The response's packet: count, then the events.
  enum : int32_t { ACTUAL = INT32_MIN };
  void Respond(const std::vector<SEvent>& events, int32_t count = ACTUAL, size_t cut = 0, int32_t result = 1) {
    ev_base::EvMemPacket out(8192, 16);
    out.BeginWrite();
    int32_t n = count != ACTUAL ? count : static_cast<int32_t>(events.size());
    out.WriteBytes(&n, 4);
    for (SEvent e : events) {
      out.SerializeStdString(e.name);
      for (uint32_t v : {static_cast<uint32_t>(e.id), e.start, e.end, e.count, e.interval, e.duration,
                         static_cast<uint32_t>(e.kind), static_cast<uint32_t>(e.every), e.weekdays})
        out.WriteBytes(&v, 4);
      out.WriteBytes(&e.running, 1);
    }
    bytes.assign(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition() - cut);
    ev_base::EvMemPacket in(8192, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    cal->OnCalendarResponse(result, &in);
  }
  // A daily event of the activity id, at h:mm for the given minutes.
  SEvent Daily(int32_t id, int h, int min, uint32_t minutes, uint8_t running = 0) {
    return {"Event " + std::to_string(id), id, At(2015, 1, 1, h, min), 0, 0, 0, minutes * 60, 1, 1, 0, running};
  }
  int VisibleIcons(int cell) {
    int n = 0;
    for (ui::EvUiWidget* icon : cal->GetCell(cell).icons) n += Shown(icon) ? 1 : 0;
    return n;
  }
  ui::EvUiWidget* Find(const char* path) {
    ui::EvUiWidget* w = nullptr;
    if (!UiFindWidget(path, &w) || !w) return nullptr;
    w->Release();
    return w;
  }
  std::string ListRow(int row) {
    auto* list = dynamic_cast<ui::EvUiListBox*>(Find("layWorld.frmCalendar.frmContent.lbxMenu"));
    return list ? list->GetItemText(row, 0) : "";
  }
  std::vector<std::string> TimeLines() {
    std::vector<std::string> out;
    const ui::EvUiRichText& text = cal->GetDetailsText();
    for (int i = 0; i < text.GetLineCount(); ++i)
      if (!text.GetLine(i)->items.empty()) out.push_back(text.GetLine(i)->items[0].text);
    return out;
  }

  CGameSystemCalClt* cal = nullptr;
  uint32_t now = 0;
  bool hadZone = false;
  std::string savedZone;
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST_F(CalendarCltTest, TheMonthFillsTheCellsFromTheWeekdayOfItsFirst) {
  struct {
    int year, month;
    int first, days;
  } cases[] = {
      {2015, 2, 0, 28},  // starts on a Sunday
      {2015, 8, 6, 31},  // starts on a Saturday with 31 days
      {2016, 2, 1, 29},  // a leap February from a Monday
  };
  for (const auto& c : cases) {
    now = At(c.year, c.month, 15, 12);
    Respond({Daily(1, 10, 0, 60)});
    EXPECT_EQ(cal->GetFirstCellOffset(), c.first) << c.year << "-" << c.month;
    for (int i = 0; i < CGameSystemCalClt::DAY_CELLS; ++i) {
      const bool used = i >= c.first && i < c.first + c.days;
      EXPECT_EQ(Shown(cal->GetCell(i).cell), used) << c.month << " cell " << i;
      if (used) {
        EXPECT_EQ(cal->GetCell(i).dateNum->getText(), std::to_string(i - c.first + 1));
      }
    }
    EXPECT_EQ(Find("layWorld.frmCalendar.lbMonth")->getText(),
              std::to_string(c.year) + "-" + std::to_string(c.month));
    // Today is yellow, other days green.
    EXPECT_EQ(cal->GetCell(c.first + 14).dateNum->GetTextColor(), 0xFFFFFF00u);
    EXPECT_EQ(cal->GetCell(c.first + 13).dateNum->GetTextColor(), 0xFF1EFF00u);
  }
}

TEST_F(CalendarCltTest, SevenEntriesShowSevenIconsAndAnEighthBringsMore) {
  now = At(2015, 3, 4, 12);  // March 2015 starts on a Sunday
  std::vector<SEvent> events;
  for (int id = 1; id <= 7; ++id) events.push_back(Daily(id, 8 + id, 0, 30));
  Respond(events);
  EXPECT_EQ(VisibleIcons(0), 7);
  EXPECT_FALSE(Shown(cal->GetCell(0).more));
  events.push_back(Daily(8, 20, 0, 30, 1));  // running, beyond the seventh
  Respond(events);
  EXPECT_EQ(VisibleIcons(0), 7);
  EXPECT_TRUE(Shown(cal->GetCell(0).more));
  EXPECT_EQ(cal->GetCell(0).more->getParam2(), 1u);
  // Only today's cell flickers for the running entry beyond the seventh.
  EXPECT_FALSE(cal->GetCell(0).more->IsFlickerShown());
  EXPECT_TRUE(cal->GetCell(3).more->IsFlickerShown());
  // The icons carry their entry's position and the day.
  EXPECT_EQ(cal->GetCell(3).icons[2]->getParam1(), 2u);
  EXPECT_EQ(cal->GetCell(3).icons[2]->getParam2(), 4u);
}

TEST_F(CalendarCltTest, TheFilterAndMissingIconsDecideWhatShows) {
  now = At(2015, 3, 4, 12);
  SEvent weekly = {"Weekly", 2, At(2015, 1, 1, 9), 0, 0, 0, 3600, 2, 1, 0x7F, 0};
  SEvent plain = Daily(20, 11, 0, 30);  // its activity has no icon
  SEvent unknown = Daily(77, 12, 0, 30);  // no activity of that id
  Respond({Daily(1, 10, 0, 30), weekly, plain, unknown});
  ASSERT_NE(cal->GetDay(4), nullptr);
  EXPECT_EQ(cal->GetDay(4)->size(), 4u);
  EXPECT_EQ(VisibleIcons(3), 2);
  auto* filter = dynamic_cast<ui::EvUiComboBox*>(Find("layWorld.frmCalendar.cbFiltrate"));
  ASSERT_NE(filter, nullptr);
  struct {
    int index;
    int32_t value;
    int icons;
  } cases[] = {{0, -1, 2}, {1, 2, 0}, {2, 4, 1}, {3, 8, 1}, {4, 16, 0}, {5, 32, 0}};
  for (const auto& c : cases) {
    filter->Select(c.index);
    EXPECT_EQ(cal->FilterValue(), c.value) << c.index;
    EXPECT_EQ(VisibleIcons(3), c.icons) << c.index;
  }
  // The day's list follows the filter too, and never lists the icon-less one.
  filter->Select(0);
  cal->OnDayIconClick(cal->GetCell(3).icons[1], nullptr);
  EXPECT_EQ(cal->GetShownEntries().size(), 2u);
  EXPECT_EQ(ListRow(0), "Event 1(Daily)");
  EXPECT_EQ(ListRow(1), "Weekly(Weekly)");
  EXPECT_EQ(cal->GetSelectedDay(), 4);
  EXPECT_EQ(cal->GetHighlightedCell(), 3);
  EXPECT_TRUE(Shown(Find("layWorld.frmCalendar.frmContent")));
}

TEST_F(CalendarCltTest, TimesAcrossMidnightAreWrittenWithTheirDates) {
  now = At(2015, 3, 4, 12);
  // 22:00 for three hours, and 10:00 for two.
  Respond({Daily(1, 22, 0, 180), Daily(2, 10, 0, 120)});
  cal->OnDayIconClick(cal->GetCell(3).icons[0], nullptr);
  ASSERT_EQ(cal->GetShownEntries().size(), 2u);
  // The evening before runs into today: both occurrences are listed.
  EXPECT_EQ(TimeLines(), (std::vector<std::string>{"       When", "      03-03 22:00 - 03-04 01:00",
                                                    "      03-04 22:00 - 03-05 01:00"}));
  auto* list = dynamic_cast<ui::EvUiListBox*>(Find("layWorld.frmCalendar.frmContent.lbxMenu"));
  list->SelectRow(1);
  EXPECT_EQ(TimeLines(), (std::vector<std::string>{"       When", "      10:00 - 12:00"}));
  EXPECT_EQ(Find("layWorld.frmCalendar.frmContent.message2")->getText(), "about 2");
  // The occurrence from the evening before is listed on the next day with its own start.
  const std::vector<SCalDayEntry>* fifth = cal->GetDay(5);
  ASSERT_NE(fifth, nullptr);
  bool found = false;
  for (const SCalDayEntry& e : *fifth) {
    if (e.eventId != 1) continue;
    for (uint32_t t : e.times) found = found || t == At(2015, 3, 4, 22);
  }
  EXPECT_TRUE(found);
}

TEST_F(CalendarCltTest, PagingGoesOnPastTheCurrentYearAndStopsWhereTheClockEnds) {
  // The clock's seconds end in February 2106: January 2106 is the last month.
  EXPECT_EQ(CGameSystemCalClt::LastCalendarYear(), 2106);
  ui::EvUiWidget* next = Find("layWorld.frmCalendar.brnNext");
  ui::EvUiWidget* previous = Find("layWorld.frmCalendar.btnPrevious");
  ASSERT_TRUE(next && previous);
  struct {
    int year, month;                          // today
    std::vector<std::pair<int, int>> shown;  // after each press of "next"
    std::pair<int, int> back;                 // after one press of "previous"
  } cases[] = {
      {2025, 11, {{2025, 12}, {2026, 1}, {2026, 2}}, {2026, 1}},
      {2026, 12, {{2027, 1}, {2027, 2}}, {2027, 1}},
      {2105, 11, {{2105, 12}, {2106, 1}, {2106, 1}, {2106, 1}}, {2105, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.year * 100 + c.month);
    now = At(c.year, c.month, 20, 12);
    Respond({Daily(1, 10, 0, 60)});
    for (const auto& e : c.shown) {
      cal->OnMonthButton(next, nullptr);
      EXPECT_EQ(cal->GetShownMonth().GetYear(), e.first);
      EXPECT_EQ(cal->GetShownMonth().GetMonth(), e.second);
      EXPECT_EQ(cal->GetShownMonth().GetDay(), 10);
    }
    cal->OnMonthButton(previous, nullptr);
    EXPECT_EQ(cal->GetShownMonth().GetYear(), c.back.first);
    EXPECT_EQ(cal->GetShownMonth().GetMonth(), c.back.second);
  }
}

TEST_F(CalendarCltTest, LyingOrShortResponsesLeaveTheMonthViewAsItWas) {
  now = At(2015, 3, 4, 12);
  Respond({Daily(1, 10, 0, 30), Daily(2, 11, 0, 30)});
  ASSERT_EQ(cal->GetDay(4)->size(), 2u);
  const std::vector<SEvent> three = {Daily(3, 9, 0, 30), Daily(4, 9, 0, 30), Daily(5, 9, 0, 30)};
  struct {
    int32_t count;
    size_t cut;
    int32_t result;
  } cases[] = {
      {1000, 0, 1},  // a count the bytes cannot hold
      {-5, 0, 1},    // a negative count
      {ACTUAL, 7, 1},  // cut inside the last event
      {ACTUAL, 0, 2},  // a result other than 1
  };
  for (const auto& c : cases) {
    Respond(three, c.count, c.cut, c.result);
    ASSERT_EQ(cal->GetDay(4)->size(), 2u) << c.count << " " << c.cut << " " << c.result;
  }
  ev_base::EvMemPacket empty(16, 16);
  empty.LoadForRead(nullptr, 0, nullptr, 0);
  cal->OnCalendarResponse(1, &empty);
  cal->OnCalendarResponse(1, nullptr);
  ASSERT_NE(cal->GetDay(4), nullptr);
  EXPECT_EQ(cal->GetDay(4)->size(), 2u);
  EXPECT_EQ((*cal->GetDay(4))[0].eventId, 1u);
  EXPECT_NE(All().find("Read events from the packet error"), std::string::npos);
  // A start notice for an id the calendar lacks changes nothing.
  cal->OnEventStart(1, 999);
  cal->OnEventStart(0, 999);
}

TEST_F(CalendarCltTest, TheButtonOpensWithARequestAndClosesWithout) {
  ui::EvUiWidget* window = Find("layWorld.frmCalendar");
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->getVisible());
  EXPECT_TRUE(Find("layWorld.frmMiniMap.btnCalendar")->getVisible());
  sender.sent.clear();
  cal->ToggleCalendar();
  EXPECT_TRUE(window->getVisible());
  EXPECT_EQ(SentNames(), std::vector<std::string>{"EV_CALENDAR_C2S_REQUEST"});
  cal->ToggleCalendar();
  EXPECT_FALSE(window->getVisible());
  EXPECT_EQ(SentNames().size(), 1u);
  // The tip button: shown by the prompt, hidden after it opened the window.
  ui::EvUiWidget* tip = Find("layWorld.btnCalendarTip");
  cal->OnPrompt(true, "", 0, 0);
  EXPECT_TRUE(tip->getVisible());
  cal->OnTipButton(tip, nullptr);
  EXPECT_FALSE(tip->getVisible());
  EXPECT_TRUE(window->getVisible());
}

TEST_F(CalendarCltTest, TheServerTimeShowsInTheServersZone) {
  now = At(2015, 3, 4, 23, 30);
  cal->OnPrompt(false, "CST-8", 28800, 0);
  EXPECT_EQ(cal->GetServerZoneText(), "TZ=CST-8");
  EXPECT_EQ(Find("layWorld.frmMiniMap.lbTime")->getText(), "07:30");
  ASSERT_EQ(cal->GetTimeHint().GetLineCount(), 1);
  EXPECT_EQ(cal->GetTimeHint().GetLine(0)->items[0].text, "Server time 2015-03-05 07:30");
  // The process's own zone is back afterwards.
  EXPECT_STREQ(getenv("TZ"), "UTC0");
  EXPECT_EQ(EvTime(now, 0).GetHour(), 23);
}

// The minimap's sun and moon tell the time of day in their hints: the same
// hour and minute as the clock beside them, in the server's zone.
TEST_F(CalendarCltTest, TheSunAndMoonHintsTellTheClocksTimeInTheServersZone) {
  clienttest::Put("local/chs/language/message.csv",
                  std::string(kMessages) + "msg_time_hint_am,am %d:%02d\nmsg_time_hint_pm,pm %d:%02d\n");
  ASSERT_TRUE(CGsLocalize::GetInstance()->Init(nullptr));
  const struct {
    const char* zone;
    int32_t offset;
    int h, min;
    const char* clock;
    const char* hint;
  } cases[] = {
      {"CST-8", 28800, 23, 30, "07:30", "am 7:30"},
      {"CST-8", 28800, 5, 17, "13:17", "pm 13:17"},
      {"UTC0", 0, 13, 17, "13:17", "pm 13:17"},
      {"EST5", -18000, 3, 5, "22:05", "pm 22:05"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone + std::string(" ") + c.clock);
    now = At(2015, 3, 4, c.h, c.min);
    cal->OnPrompt(false, c.zone, c.offset, 0);
    EXPECT_EQ(Find("layWorld.frmMiniMap.lbTime")->getText(), c.clock);
    for (const char* label : {"layWorld.frmMiniMap.lbSun", "layWorld.frmMiniMap.lbNight"}) {
      ui::EvUiWidget* w = Find(label);
      ASSERT_NE(w, nullptr) << label;
      ui::SUiEvent event(33);
      w->m_OnHint.Fire(w, &event);
      EXPECT_EQ(w->GetHintText(), c.hint) << label;
    }
    EXPECT_STREQ(getenv("TZ"), "UTC0");
  }
}

TEST_F(CalendarCltTest, ZoneTextsThatNameFilesAreRefused) {
  const char* refused[] = {"/etc/passwd", ":/tmp/zone", "../../../tmp/x", "Asia/../../etc/shadow", ":UTC"};
  for (const char* zone : refused) {
    lines.clear();
    cal->OnPrompt(true, zone, 0, 0);
    EXPECT_EQ(cal->GetServerZoneText(), "TZ=UTC0") << zone;
    EXPECT_NE(All().find("refused"), std::string::npos) << zone;
  }
  for (const char* zone : {"Asia/Shanghai", "CST-8", "EST5EDT"}) EXPECT_TRUE(CGameSystemCalClt::IsSafeZone(zone));
  EXPECT_FALSE(CGameSystemCalClt::IsSafeZone(nullptr));
  EXPECT_FALSE(CGameSystemCalClt::IsSafeZone(""));
}

TEST_F(CalendarCltTest, AProcessWithoutAZoneGetsNoZoneBack) {
  // The listed calendar lets the window go: only the test's one binds it.
  cal->Exit();
  unsetenv("TZ");
  tzset();
  CGameSystemCalCltTest other;
  ASSERT_TRUE(other.Init(nullptr));
  other.OnPrompt(false, "CST-8", 28800, 0);
  other.EnterServerTimeZone();
  EXPECT_STREQ(getenv("TZ"), "CST-8");
  other.LeaveServerTimeZone();
  // Not "TZ=" (which the C library reads as UTC): no "TZ" at all.
  EXPECT_EQ(getenv("TZ"), nullptr) << getenv("TZ");
  other.Exit();
}

}  // namespace calendar_clt_test
