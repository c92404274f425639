// The calendar's month view with one daily activity, drawn by the client's UI
// engine on the Direct3D 8 device's gl back end over the sample UI and the
// built sample pictures, and read back: every day of March 2015 shows the
// activity's icon in its first slot (the middle square the sample icon is
// filled with), the cells after the 31st and a day's second slot none.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "base/core/ev_mem_packet.h"
#include "base/core/ev_time.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_calendar/gs_calendar_clt.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_editbox.h"

namespace calendar_month_gl_test {

// The calendar client with one activity of the test's instead of the table.
class CGameSystemCalCltGl : public CGameSystemCalClt {
  EV_OBJECT_DECLARE(CGameSystemCalCltGl)

 public:
  bool InitShared(ev_base::EvIni*) override { return CreateCalClass(1, "ic_action_attack.tga", 1) != nullptr; }
};
EV_OBJECT_IMPLEMENT(CGameSystemCalCltGl, CGameSystemCalClt, 0, nullptr)

// The calendar client as the game has it: it reads the sample activity table.
class CGameSystemCalCltSampleGl : public CGameSystemCalClt {
  EV_OBJECT_DECLARE(CGameSystemCalCltSampleGl)
};
EV_OBJECT_IMPLEMENT(CGameSystemCalCltSampleGl, CGameSystemCalClt, 0, nullptr)

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

// The middle of "ic_action_attack.tga", the sample icon
// (client/image_src/world.txt), as the sample pack holds it.
DWORD AttackMiddle() { return worldgl::SamplePicturePixel("ic_action_attack", 0.5, 0.5); }

uint32_t At(int y, int m, int d, int h = 0) { return EvTime::FromLocal(y, m, d, h, 0, 0).GetSeconds(); }

class GlCalendarClient : public worldgl::GlItemClientBase {
 public:
  // With `sample`, the calendar reads the client's own activity and message
  // tables.
  bool Begin(bool sample = false) {
    if (!BeginWorld()) return false;
    if (sample)
      for (const char* file : {"local/chs/calendar/activity.csv", "local/chs/language/message.csv"})
        clienttest::Put(file, clienttest::Read(std::string(EV_CLIENT_DIR "/") + file));
    moreSystems = sample ? "calendar = CGameSystemCalCltSampleGl\n" : "calendar = CGameSystemCalCltGl\n";
    if (!StartItems()) return false;
    MakeLocalUser();
    return true;
  }
  ev_base::EvEventRemoteSender* Sender() { return &sender; }
};

class CalendarMonthGlTest : public dx8test::Dx8Test {
 protected:
  CalendarMonthGlTest() : Dx8Test("gl") {}
  virtual bool Sample() const { return false; }
  void SetUp() override {
    const char* own = getenv("TZ");
    m_hadZone = own != nullptr;
    if (own) m_savedZone = own;
    setenv("TZ", "UTC0", 1);
    tzset();
    Dx8Test::SetUp();
    ASSERT_TRUE(m_client.Begin(Sample())) << m_client.Log();
    m_device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    ASSERT_NE(m_device, nullptr);
    m_cal = FindGsCalendarClt();
    ASSERT_NE(m_cal, nullptr) << m_client.Log();
    m_cal->m_pRemoteSender = m_client.Sender();
    m_cal->m_serverTime = [this]() { return m_now; };
    m_cal->OnPrompt(false, "UTC0", 0, 0);
  }
  void TearDown() override {
    m_client.End();
    m_device = nullptr;
    Dx8Test::TearDown();
    if (m_hadZone)
      setenv("TZ", m_savedZone.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  std::vector<DWORD> Draw(UINT* width) {
    EXPECT_TRUE(m_device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(m_device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    m_device->EndScene();
    UINT height = 0;
    return BackBuffer(width, &height);
  }
  // The server's calendar: activity 1 daily at 10:00 for an hour, not running.
  void RespondDaily() { RespondDailyActivity("Daily", At(2015, 1, 1, 10), 3600); }
  // The server's calendar of one activity (id 1 unless given), daily from
  // that start for that many seconds, not running.
  void RespondDailyActivity(std::string name, uint32_t start, uint32_t seconds, uint32_t id = 1) {
    ev_base::EvMemPacket out(4096, 16);
    out.BeginWrite();
    int32_t n = 1;
    out.WriteBytes(&n, 4);
    out.SerializeStdString(name);
    for (uint32_t v : {id, start, 0u, 0u, 0u, seconds, 1u, 1u, 0u}) out.WriteBytes(&v, 4);
    uint8_t running = 0;
    out.WriteBytes(&running, 1);
    std::vector<uint8_t> bytes(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition());
    ev_base::EvMemPacket in(4096, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    m_cal->OnCalendarResponse(1, &in);
  }

  GlCalendarClient m_client;
  CGameSystemCalClt* m_cal = nullptr;
  uint32_t m_now = 0;
  bool m_hadZone = false;
  std::string m_savedZone;
};

TEST_F(CalendarMonthGlTest, EveryDayOfTheMonthShowsTheDailyActivitysIcon) {
  m_now = At(2015, 3, 4, 12);  // March 2015 starts on a Sunday: cells 0 to 30
  m_cal->ToggleCalendar();
  RespondDaily();
  ASSERT_EQ(m_cal->GetFirstCellOffset(), 0);
  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](const ui::SUiRect& r) {
    return shot[size_t((r.top + r.bottom) / 2) * width + size_t((r.left + r.right) / 2)];
  };
  const DWORD icon = AttackMiddle();
  for (int cell : {0, 3, 17, 30, 31, 41}) {
    ui::EvUiWidget* slot = m_cal->GetCell(cell).icons[0];
    ASSERT_NE(slot, nullptr);
    const DWORD got = at(slot->GetRect());
    if (cell <= 30)
      EXPECT_TRUE(Near(got, icon, 8)) << "day " << cell + 1;
    else
      EXPECT_FALSE(Near(got, icon, 8)) << "cell " << cell << " after the month";
  }
  // The second slot of a day stays empty: one activity a day.
  EXPECT_FALSE(Near(at(m_cal->GetCell(3).icons[1]->GetRect()), icon, 8));
}

// A day's number shows whole: as many of its pixels in its cell as the same
// number drawn in a box taller than its glyphs (its pixels: those that
// differ from the cell drawn without the number).
TEST_F(CalendarMonthGlTest, TheDayNumbersShowTheirWholeDigits) {
  m_now = At(2015, 3, 4, 12);
  m_cal->ToggleCalendar();
  RespondDaily();
  UINT width = 0;
  Draw(&width);
  for (int cell : {5, 27}) {
    ui::EvUiWidget* number = m_cal->GetCell(cell).dateNum;
    ASSERT_NE(number, nullptr);
    const std::string text = number->getText();
    ASSERT_FALSE(text.empty()) << cell;
    const ui::SUiRect place = number->GetRect();
    const ui::SUiRect around(place.left - 2, place.top - 6, place.right + 2, place.bottom + 6);
    number->SetText("");
    const std::vector<DWORD> bare = Draw(&width);
    number->SetText(text.c_str());
    auto count = [&](const std::vector<DWORD>& shot) {
      int n = 0;
      for (int y = around.top; y <= around.bottom; ++y)
        for (int x = around.left; x <= around.right; ++x) {
          const size_t i = size_t(y) * width + size_t(x);
          if (!Near(shot[i], bare[i], 30)) ++n;
        }
      return n;
    };
    const int inPlace = count(Draw(&width));
    ui::SUiRect tall = place;
    tall.top -= 4;
    tall.bottom += 4;
    number->SetRect(tall, true, false, false);
    const int whole = count(Draw(&width));
    number->SetRect(place, true, false, false);
    ASSERT_GT(whole, 10) << "day " << text;
    EXPECT_GE(inPlace, whole * 97 / 100) << "day " << text << ": " << inPlace << " of " << whole;
  }
}

// The sample activities as the game reads them: each that has an icon shows
// a picture of its own in its day's slot, not an empty place on the cell.
class CalendarSampleGlTest : public CalendarMonthGlTest {
 protected:
  bool Sample() const override { return true; }
};

TEST_F(CalendarSampleGlTest, EachSampleActivityWithAnIconShowsItsPictureInItsDaysSlot) {
  int withIcon = 0;
  for (int id = 1; id <= 16; ++id) {
    SCalClass* activity = m_cal->FindCalClass(id);
    if (!activity || !activity->HasIcon()) continue;
    SCOPED_TRACE("activity " + std::to_string(id) + " " + activity->icon);
    ++withIcon;
    m_now = At(2015, 3, 4, 12);
    if (m_cal->GetShownMonth().GetSeconds() == 0) m_cal->ToggleCalendar();
    // The server's calendar: this activity daily at 10:00 for an hour.
    RespondDailyActivity("activity", At(2015, 1, 1, 10), 3600, static_cast<uint32_t>(id));
    ui::EvUiWidget* slot = m_cal->GetCell(3).icons[0];
    ui::EvUiWidget* free = m_cal->GetCell(3).icons[1];
    ASSERT_TRUE(slot && free);
    ASSERT_TRUE(slot->TestFlag(ui::UIFLAG_SHOW, false));
    UINT width = 0;
    const std::vector<DWORD> shot = Draw(&width);
    ASSERT_EQ(width, 1024u);
    // The cell's ground: the empty second slot's middle, with the slot hidden.
    const ui::SUiRect r = slot->GetRect(), g = free->GetRect();
    const DWORD ground = shot[size_t((g.top + g.bottom) / 2) * width + size_t((g.left + g.right) / 2)];
    int drawn = 0;
    for (int y = r.top + 2; y <= r.bottom - 2; ++y)
      for (int x = r.left + 2; x <= r.right - 2; ++x) drawn += !Near(shot[size_t(y) * width + size_t(x)], ground, 24);
    const int inside = (r.Width() - 3) * (r.Height() - 3);
    EXPECT_GE(drawn, inside / 2) << drawn << " of " << inside << " pixels of the slot differ from the cell";
  }
  EXPECT_GE(withIcon, 1) << "the sample names no activity with an icon";
}

// A click on a day's icon opens the day's activities: the times of the one
// chosen stand whole in their box, the heading and each time line, every
// line ending inside the box.
TEST_F(CalendarSampleGlTest, TheChosenActivitysTimesStandWholeInTheirBox) {
  m_now = At(2015, 3, 4, 12);
  m_cal->ToggleCalendar();
  // Activity 1 daily from 23:00 for two hours: a day's list holds the
  // night's start and the last night's end, both written with their dates.
  RespondDailyActivity("activity", At(2015, 1, 1, 23), 7200);
  ui::EvUiWidget* slot = m_cal->GetCell(3).icons[0];
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->TestFlag(ui::UIFLAG_SHOW, false));
  m_cal->OnDayIconClick(slot, nullptr);
  ui::EvUiWidget* times = clienttest::FindUiWidget("layWorld.frmCalendar.frmContent.message1");
  ASSERT_NE(times, nullptr);
  ASSERT_TRUE(times->getVisible());
  UINT width = 0;
  Draw(&width);  // lays the rich text out
  auto* box = dynamic_cast<ui::EvUiEditBox*>(times);
  ASSERT_NE(box, nullptr);
  ASSERT_GE(box->GetLineCount(), 3) << "the heading and the two days' times";
  const ui::SUiRect r = box->GetRect();
  const std::vector<DWORD> shot = Draw(&width);
  for (int32_t l = 0; l < box->GetLineCount(); ++l) {
    bool shown = false;
    for (const ui::SUiRichTextItem& item : box->GetLine(l)->items) {
      if (item.text.find_first_not_of(' ') == std::string::npos) continue;
      shown = true;
      EXPECT_LE(item.rect[2], r.right) << "line " << l << " " << item.text << " ends at " << item.rect[2]
                                       << ", its box at " << r.right;
      EXPECT_LE(item.rect[3], r.bottom) << "line " << l << " " << item.text;
      EXPECT_GE(item.rect[1], r.top) << "line " << l << " " << item.text;
    }
    EXPECT_TRUE(shown) << "line " << l;
  }
  // The text is drawn: rows of the box with pixels that differ from its ground.
  const DWORD ground = shot[size_t(r.bottom - 1) * width + size_t(r.right - 1)];
  int rows = 0;
  for (int y = r.top; y <= r.bottom; ++y) {
    bool any = false;
    for (int x = r.left; x <= r.right && !any; ++x) any = !Near(shot[size_t(y) * width + size_t(x)], ground, 30);
    rows += any;
  }
  EXPECT_GE(rows, 24) << "rows of drawn text in the times' box";
}

}  // namespace

}  // namespace calendar_month_gl_test
