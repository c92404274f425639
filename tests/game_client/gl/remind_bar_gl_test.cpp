// The reminder bar of the world layer, drawn by the client's UI engine on the
// Direct3D 8 device's gl back end over the sample UI and the built sample
// pictures, and read back: with four reminders waiting the three buttons
// show the reminder picture ("ic_remind.tga"); with none the bar is gone and
// the screen shows what it showed before.
#include <unistd.h>

#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace remind_bar_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;
// The picture's letter, (250, 235, 170), fills its middle.
const DWORD kLetter = 0xFFFAEBAAu;

using GlRemindClient = worldgl::GlWorldUserClient;

class RemindBarGlTest : public worldgl::DesktopGlTest<GlRemindClient> {
 protected:
  RemindBarGlTest() : DesktopGlTest(kClear) {}
  void SetUp() override {
    DesktopGlTest::SetUp();
    if (HasFatalFailure()) return;
    m_misc = new CGameSystemMiscClt();
  }
  void TearDown() override {
    delete m_misc;
    DesktopGlTest::TearDown();
  }

  CGameSystemMiscClt* m_misc = nullptr;
};

TEST_F(RemindBarGlTest, ThreeButtonsShowTheReminderPictureAndAnEmptyBarIsGone) {
  m_misc->BindRemindBar();
  ASSERT_NE(m_misc->GetRemindBar(), nullptr) << m_client.Log();
  ui::SUiRect rects[CGameSystemMiscClt::REMIND_BUTTONS];
  for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n) {
    ASSERT_NE(m_misc->GetRemindButton(n), nullptr);
    rects[n] = m_misc->GetRemindButton(n)->GetRect();
  }
  UINT width = 0;
  auto at = [&](const std::vector<DWORD>& shot, const ui::SUiRect& r) {
    return shot[size_t((r.top + r.bottom) / 2) * width + size_t((r.left + r.right) / 2)];
  };
  // What shows there without the bar.
  m_misc->ClearReminders();
  std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  DWORD under[CGameSystemMiscClt::REMIND_BUTTONS];
  for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n) {
    under[n] = at(shot, rects[n]);
    EXPECT_FALSE(Near(under[n], kLetter, 6)) << "no letter without a reminder";
  }
  for (int k = 0; k < 4; ++k) m_misc->AddReminder([]() {});
  shot = Draw(&width);
  for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n)
    EXPECT_TRUE(Near(at(shot, rects[n]), kLetter, 6)) << "button " << n + 1 << " at " << rects[n].left << "," << rects[n].top;
  // Two opened: the third button hides, the first two still show.
  ASSERT_TRUE(m_misc->OpenReminder(0));
  ASSERT_TRUE(m_misc->OpenReminder(0));
  shot = Draw(&width);
  EXPECT_TRUE(Near(at(shot, rects[1]), kLetter, 6));
  EXPECT_FALSE(Near(at(shot, rects[2]), kLetter, 6)) << "the third button is hidden";
  // None left: the bar is gone and the clear colour shows through.
  m_misc->ClearReminders();
  shot = Draw(&width);
  for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n) EXPECT_TRUE(Near(at(shot, rects[n]), under[n], 2)) << n;
}

}  // namespace

}  // namespace remind_bar_gl_test
