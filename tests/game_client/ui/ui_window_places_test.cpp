// Where the client's own layouts put the in-game windows: windows that are
// open together stand apart (the settings beside the system menu that
// opened them, the friends window clear of the minimap, the windows that
// can greet a player at entry clear of each other and of a message box),
// the chat input's parts each have their own room, and the common window
// template is not see-through.
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_world_area_notice.h"

namespace ui_window_places_test {
namespace {

bool Overlap(const ui::SUiRect& a, const ui::SUiRect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

std::string Text(const ui::SUiRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class UiWindowPlacesTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    ASSERT_TRUE(StartBase()) << All();
    started = true;
    for (int i = 1; i < UiMain::LAYER_WORLD; ++i) UiMain::SetLayerMaker(i, nullptr);
    ASSERT_TRUE(StartSampleDesktop()) << All();
    delete g_pUiMain;
    g_pUiMain = new UiMain();
    ASSERT_TRUE(g_pUiMain->Init()) << All();
    ASSERT_NE(GetUiLayerWorld(), nullptr);
  }
  // The rectangle of a layout widget, of a message box as the client shows
  // one ("box" with one line, "box2" with two) or of the area notice
  // ("area").
  ui::SUiRect Rect(const std::string& path) {
    if (path == "area") {
      UiWorldAreaNotice("围墙院落");
      ui::EvUiWidget* label = GetUiWorldAreaNoticeLabel();
      EXPECT_NE(label, nullptr);
      return label ? label->GetRect() : ui::SUiRect();
    }
    if (path == "box" || path == "box2") {
      ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
      EXPECT_NE(box, nullptr);
      if (!box) return ui::SUiRect();
      if (path == "box2") static_cast<ui::EvUiEditBox*>(box->GetMessage())->SetMultiLine(true);
      box->Show(path == "box" ? "Rival邀请你加入公会OtherGuild" : "Rival邀请你加入公会OtherGuild\n是否同意？", "", true,
                true);
      const ui::SUiRect r = box->GetForm()->GetRect();
      box->Close();
      return r;
    }
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    EXPECT_NE(w, nullptr) << path;
    return w ? w->GetRect() : ui::SUiRect();
  }
};

struct Apart {
  const char* a;
  const char* b;
};

TEST_F(UiWindowPlacesTest, WindowsOpenTogetherStandApart) {
  const Apart cases[] = {
      // The settings windows open from the system menu, which stays open.
      {"layWorld.frmSystemMenu", "frmVedio"},
      {"layWorld.frmSystemMenu", "layWorld.frmAudio"},
      {"layWorld.frmSystemMenu", "layWorld.frmInterfaceSetting"},
      {"layWorld.frmSystemMenu", "layWorld.frmKeySetting"},
      {"layWorld.frmSystemMenu", "layWorld.frmHelp"},
      // The friends window and the minimap with its map frame.
      {"layWorld.frmAllConnection", "layWorld.frmMiniMap"},
      {"layWorld.frmAllConnection", "layWorld.frmMap"},
      // The minimap's calendar and ranking buttons.
      {"layWorld.frmCalendar", "layWorld.frmRankList"},
      // What can greet a player at entry: the lock, the quiz, an invitation
      // box, a roll and the death dialog.
      {"layWorld.frmAntiRobotLock", "layWorld.frmAntiRobot"},
      {"layWorld.frmAntiRobotLock", "box"},
      {"layWorld.frmAntiRobotLock", "box2"},
      {"layWorld.frmAntiRobotLock", "area"},
      {"layWorld.frmAntiRobot", "box"},
      {"layWorld.frmMessage", "box"},
      {"layWorld.frmRollItem1", "box"},
      {"layWorld.frmRollItem1", "layWorld.frmAntiRobot"},
      {"layWorld.frmRollItem1", "layWorld.frmAntiRobotLock"},
      {"layWorld.frmRollItem1", "layWorld.frmMessage"},
      {"layWorld.frmRollItem2", "layWorld.frmAntiRobot"},
      // The chat input line's parts.
      {"layWorld.frChat.lbInputPrefix", "layWorld.frChat.ebInput"},
      {"layWorld.frChat.ebInput", "layWorld.frChat.btChannel"},
      {"layWorld.frChat.btChannel", "layWorld.frChat.btCartoon"},
      {"layWorld.frChat.btCartoon", "layWorld.frChat.channel0"},
      {"layWorld.frChat.channel0", "layWorld.frChat.channel1"},
      {"layWorld.frChat.channel1", "layWorld.frChat.channel2"},
      {"layWorld.frChat.channel2", "layWorld.frChat.channel3"},
      {"layWorld.frChat.channel3", "layWorld.frChat.channel4"},
  };
  for (const Apart& c : cases) {
    const ui::SUiRect a = Rect(c.a), b = Rect(c.b);
    EXPECT_FALSE(Overlap(a, b)) << c.a << " " << Text(a) << " and " << c.b << " " << Text(b);
  }
  // A two-line box grows upwards as well as down.
  const ui::SUiRect one = Rect("box"), two = Rect("box2");
  EXPECT_LT(two.top, one.top);
  // The roll windows stand side by side.
  for (int i = 1; i <= 10; ++i)
    for (int j = i + 1; j <= 10; ++j) {
      const std::string a = "layWorld.frmRollItem" + std::to_string(i), b = "layWorld.frmRollItem" + std::to_string(j);
      EXPECT_FALSE(Overlap(Rect(a), Rect(b))) << a << " and " << b;
    }
}

// A window's title stands clear of the controls along its top edge.
TEST_F(UiWindowPlacesTest, TitlesStandClearOfTheControlsBesideThem) {
  const Apart cases[] = {
      {"layWorld.frmWorldMap", "layWorld.frmWorldMap.cbContinent"},
      {"layWorld.frmWorldMap", "layWorld.frmWorldMap.cbZone"},
      {"layWorld.frmWorldMap", "layWorld.frmWorldMap.btZoomIn"},
      {"layWorld.frmPhilately", "layWorld.frmPhilately.cbxFbselect"},
      {"layWorld.frmPhilately", "layWorld.frmPhilately.lbWhole"},
  };
  for (const Apart& c : cases) {
    ui::EvUiWidget* form = clienttest::FindUiWidget(c.a);
    ASSERT_NE(form, nullptr) << c.a;
    ASSERT_EQ(form->GetType(), ui::UITYPE_FORM) << c.a;
    ui::EvUiButton* bar = static_cast<ui::EvUiForm*>(form)->GetTitleBar();
    ASSERT_NE(bar, nullptr) << c.a;
    const ui::SUiRect title = bar->GetRect(), control = Rect(c.b);
    EXPECT_FALSE(Overlap(title, control)) << c.a << " title " << Text(title) << " and " << c.b << " " << Text(control);
  }
}

TEST_F(UiWindowPlacesTest, TheWindowsStayOnTheScreen) {
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetRenderDevice()->GetScreenRect(screen);
  for (const char* path : {"layWorld.frmSystemMenu", "layWorld.frmHelp", "layWorld.frmAllConnection",
                           "layWorld.frmCalendar", "layWorld.frmRankList", "layWorld.frmPhilately",
                           "layWorld.frmAntiRobot", "layWorld.frmAntiRobotLock", "layWorld.frmRollItem10"}) {
    const ui::SUiRect r = Rect(path);
    EXPECT_GE(r.left, screen.left) << path;
    EXPECT_GE(r.top, screen.top) << path;
    EXPECT_LE(r.right, screen.right) << path;
    EXPECT_LE(r.bottom, screen.bottom) << path;
  }
}

// Each quick-channel button holds its two-character caption with a margin:
// the sample client's normal font is 12 pixels high, so a GBK character
// (two bytes) is 12 pixels wide, 6 a byte.
TEST_F(UiWindowPlacesTest, TheQuickChannelButtonsHoldTheirCaptions) {
  for (int i = 0; i < 5; ++i) {
    const std::string path = "layWorld.frChat.channel" + std::to_string(i);
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path;
    const ui::SUiRect& r = w->GetRect();
    EXPECT_GE(r.right - r.left + 1, static_cast<int32_t>(w->getText().size()) * 6 + 8) << path;
  }
}

// Two windows over each other do not mix their texts: the common window
// template paints an opaque background.
TEST_F(UiWindowPlacesTest, WindowsOfTheCommonTemplateAreOpaque) {
  for (const char* path : {"layWorld.frmCalendar", "layWorld.frmPhilately", "layWorld.frmRankList",
                           "layWorld.frmGuild", "layWorld.frmGuildTShop", "layWorld.frmAllConnection",
                           "layWorld.frmSystemMenu", "frmVedio"}) {
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path;
    EXPECT_EQ(w->GetBackgroundColor() >> 24, 0xFFu) << path;
  }
}

}  // namespace
}  // namespace ui_window_places_test
