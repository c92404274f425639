// Where the client's own layouts put the in-game windows: windows that are
// open together stand apart (the settings beside the system menu that
// opened them, the friends window clear of the minimap, the windows that
// can greet a player at entry clear of each other and of a message box),
// the chat input's parts and a roll window's each have their own room, the
// death dialog has no close button, and the common window template is not
// see-through.
#include <iconv.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_layer.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/widgets/evui_form.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui/ui_game_hint.h"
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
    // The middle of the screen, where the camera shows the player.
    if (path == "middle") {
      ui::SUiRect screen;
      ui::EvUiGetDesktop().GetRenderDevice()->GetScreenRect(screen);
      const int32_t x = (screen.left + screen.right) / 2, y = (screen.top + screen.bottom) / 2;
      return ui::SUiRect(x, y, x, y);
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
      // ... and stand clear of the bar of system buttons at the foot.
      {"frmVedio", "layWorld.frSystemButton"},
      {"layWorld.frmAudio", "layWorld.frSystemButton"},
      {"layWorld.frmInterfaceSetting", "layWorld.frSystemButton"},
      {"layWorld.frmKeySetting", "layWorld.frSystemButton"},
      {"layWorld.frmHelp", "layWorld.frSystemButton"},
      // ... and of the target's frames at the top.
      {"layWorld.frmKeySetting", "layWorld.frmTarget"},
      {"layWorld.frmHelp", "layWorld.frmTarget"},
      {"layWorld.frmKeySetting", "layWorld.frmTstarget"},
      {"layWorld.frmHelp", "layWorld.frmTstarget"},
      // The friends window and the minimap with its map frame.
      {"layWorld.frmAllConnection", "layWorld.frmMiniMap"},
      {"layWorld.frmAllConnection", "layWorld.frmMap"},
      // The tracked tasks stand under the zone line below the minimap; the
      // system menu and the friends window, and the first roll window,
      // leave both in sight, above the bar of system buttons.
      {"layWorld.lbTrackTask", "layWorld.frmMap.lbUserPos"},
      {"layWorld.lbTrackTask", "layWorld.frmMap"},
      // ... right of the line that names a zone on entering it.
      {"layWorld.lbTrackTask", "labEnterNewScene"},
      {"layWorld.frmSystemMenu", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmSystemMenu", "layWorld.lbTrackTask"},
      {"layWorld.frmSystemMenu", "layWorld.frSystemButton"},
      {"layWorld.frmAllConnection", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmAllConnection", "layWorld.lbTrackTask"},
      {"layWorld.frmAllConnection", "layWorld.frSystemButton"},
      {"layWorld.frmRollItem1", "layWorld.lbTrackTask"},
      {"layWorld.frmRollItem2", "layWorld.lbTrackTask"},
      // ... and the first roll window the value statistics open at entry.
      {"layWorld.frmRollItem1", "layWorld.frmValueStatistics"},
      // The NPC dialogue and the loot window open below the player's and
      // the pet's frames.
      {"layWorld.frm_Dailoger", "layWorld.frmPet"},
      {"layWorld.frm_Dailoger", "layWorld.frmMainChar"},
      {"layWorld.frmLootBody", "layWorld.frmPet"},
      {"layWorld.frmLootBody", "layWorld.frmMainChar"},
      {"layWorld.frmLootBody", "layWorld.frmRollItem1"},
      // ... and leave the death dialog in sight: a dead player can loot.
      {"layWorld.frmLootBody", "layWorld.frmMessage"},
      // ... and so do the merchant's shop and the mailbox's mail, the mail
      // beside the letter it shows.
      {"layWorld.frmNpcShop", "layWorld.frmPet"},
      {"layWorld.frmNpcShop", "layWorld.frmMainChar"},
      {"layWorld.frmMail", "layWorld.frmPet"},
      {"layWorld.frmMail", "layWorld.frmMainChar"},
      {"layWorld.frmMail", "layWorld.frmMailTexts"},
      // The character page, the skill book and the stall open below the
      // player's and the pet's frames.
      {"layWorld.frmAll", "layWorld.frmPet"},
      {"layWorld.frmAll", "layWorld.frmMainChar"},
      {"layWorld.frmSkill", "layWorld.frmPet"},
      {"layWorld.frmSkill", "layWorld.frmMainChar"},
      {"layWorld.frmStall", "layWorld.frmPet"},
      {"layWorld.frmStall", "layWorld.frmMainChar"},
      // ... the letter clear of the minimap, its zone line and the tracked
      // tasks, and of the frames at the top.
      {"layWorld.frmMailTexts", "layWorld.frmMiniMap"},
      {"layWorld.frmMailTexts", "layWorld.frmMap"},
      {"layWorld.frmMailTexts", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmMailTexts", "layWorld.lbTrackTask"},
      {"layWorld.frmMailTexts", "layWorld.frmPet"},
      {"layWorld.frmMailTexts", "layWorld.frmMainChar"},
      {"layWorld.frmMailTexts", "layWorld.frmTarget"},
      {"layWorld.frmMailTexts", "layWorld.frmTstarget"},
      {"layWorld.frmMailTexts", "layWorld.frSystemButton"},
      {"layWorld.frmMail", "layWorld.frSystemButton"},
      // The minimap's calendar, ranking and achievement buttons: the three
      // windows open together, each clear of the others and of the minimap
      // with the buttons that close them again.
      {"layWorld.frmCalendar", "layWorld.frmRankList"},
      {"layWorld.frmPhilately", "layWorld.frmCalendar"},
      {"layWorld.frmPhilately", "layWorld.frmRankList"},
      {"layWorld.frmCalendar", "layWorld.frmMiniMap"},
      {"layWorld.frmCalendar", "layWorld.frmMap"},
      {"layWorld.frmRankList", "layWorld.frmMiniMap"},
      {"layWorld.frmRankList", "layWorld.frmMap"},
      {"layWorld.frmRankList", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmPhilately", "layWorld.frmMiniMap"},
      {"layWorld.frmPhilately", "layWorld.frmMap"},
      {"layWorld.frmPhilately", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmCalendar", "layWorld.frSystemButton"},
      {"layWorld.frmPhilately", "layWorld.frSystemButton"},
      // ... and the ranking stands clear of the frames at the top.
      {"layWorld.frmRankList", "layWorld.frmMainChar"},
      {"layWorld.frmRankList", "layWorld.frmPet"},
      {"layWorld.frmRankList", "layWorld.frmTarget"},
      {"layWorld.frmRankList", "layWorld.frmTstarget"},
      {"layWorld.frmRankList", "layWorld.btnCalendarTip"},
      // The minimap's NPC search stands beside the minimap that opens it,
      // clear of it, its zone line, the tracked tasks and the frames at the
      // top.
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmMiniMap.lbMapBg"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmMiniMap.BtnSearch"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmMap"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.lbTrackTask"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmTarget"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmTstarget"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmMainChar"},
      {"layWorld.frmMiniMap.frmSearch", "layWorld.frmPet"},
      {"layWorld.frmMiniMap.frmSearch", "middle"},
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
      {"layWorld.frmMessage", "layWorld.frmAntiRobot"},
      {"layWorld.frmMessage", "layWorld.frmAntiRobotLock"},
      {"layWorld.frmMessage", "box2"},
      {"layWorld.frmMessage", "area"},
      {"layWorld.frmMessage", "layWorld.frmPet"},
      {"layWorld.frmMessage", "layWorld.frmTarget"},
      {"layWorld.frmMessage", "layWorld.lbTrackTask"},
      // The calendar's tip, shown at entry when an activity is near.
      {"layWorld.btnCalendarTip", "layWorld.frmRollItem1"},
      {"layWorld.btnCalendarTip", "layWorld.frmMiniMap"},
      {"layWorld.btnCalendarTip", "layWorld.frmMap"},
      {"layWorld.btnCalendarTip", "layWorld.frmAntiRobotLock"},
      // The next three roll windows leave in sight what stands at entry: the
      // value statistics, the tracked tasks, the zone line and the zone's
      // name, the frames at the top and the quiz and death dialogs. (The
      // area's name is a short line centred in its wide label: the third
      // and fourth stand beside it, see below.)
      {"layWorld.frmRollItem2", "layWorld.frmValueStatistics"},
      {"layWorld.frmRollItem3", "layWorld.frmValueStatistics"},
      {"layWorld.frmRollItem4", "layWorld.frmValueStatistics"},
      {"layWorld.frmRollItem2", "layWorld.lbTrackTask"},
      {"layWorld.frmRollItem3", "layWorld.lbTrackTask"},
      {"layWorld.frmRollItem4", "layWorld.lbTrackTask"},
      {"layWorld.frmRollItem2", "area"},
      {"layWorld.frmRollItem2", "labEnterNewScene"},
      {"layWorld.frmRollItem3", "labEnterNewScene"},
      {"layWorld.frmRollItem4", "labEnterNewScene"},
      {"layWorld.frmRollItem2", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmRollItem3", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmRollItem3", "layWorld.frmMap"},
      {"layWorld.frmRollItem3", "layWorld.frmMiniMap"},
      {"layWorld.frmRollItem2", "layWorld.frmTarget"},
      {"layWorld.frmRollItem3", "layWorld.frmTarget"},
      {"layWorld.frmRollItem4", "layWorld.frmTarget"},
      {"layWorld.frmRollItem3", "layWorld.frmTstarget"},
      {"layWorld.frmRollItem4", "layWorld.frmPet"},
      {"layWorld.frmRollItem3", "layWorld.btnCalendarTip"},
      {"layWorld.frmRollItem3", "layWorld.frmRemindBar"},
      {"layWorld.frmRollItem2", "layWorld.frmAntiRobotLock"},
      {"layWorld.frmRollItem3", "layWorld.frmAntiRobotLock"},
      {"layWorld.frmRollItem3", "layWorld.frmAntiRobot"},
      {"layWorld.frmRollItem4", "layWorld.frmAntiRobot"},
      {"layWorld.frmRollItem2", "layWorld.frmMessage"},
      {"layWorld.frmRollItem3", "layWorld.frmMessage"},
      {"layWorld.frmRollItem4", "layWorld.frmMessage"},
      // The roll windows' column at the right, under the minimap's position
      // line and above the bar of system buttons.
      {"layWorld.frmRollItem1", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmRollItem4", "layWorld.frSystemButton"},
      {"layWorld.frmRollItem6", "layWorld.frSystemButton"},
      {"layWorld.frmRollItem10", "layWorld.frSystemButton"},
      // The world map leaves the player's frame and the minimap with its
      // position line in sight, and stands above the action bars.
      {"layWorld.frmWorldMap", "layWorld.frmMainChar"},
      {"layWorld.frmWorldMap", "layWorld.frmMiniMap"},
      {"layWorld.frmWorldMap", "layWorld.frmMap"},
      {"layWorld.frmWorldMap", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmWorldMap", "layWorld.frSystemButton.lbActBar1"},
      {"layWorld.frmWorldMap", "layWorld.frSystemButton.cbAttribute"},
      // ... and the target's frames with their bars and numbers.
      {"layWorld.frmWorldMap", "layWorld.frmTarget"},
      {"layWorld.frmWorldMap", "layWorld.frmTstarget"},
      // ... and the tracked tasks beside the minimap's column.
      {"layWorld.frmWorldMap", "layWorld.lbTrackTask"},
      // The task book leaves the tracked tasks, the player's and the pet's
      // frames and the minimap in sight.
      {"layWorld.frmTaskList", "layWorld.lbTrackTask"},
      {"layWorld.frmTaskList", "layWorld.frmMainChar"},
      {"layWorld.frmTaskList", "layWorld.frmPet"},
      {"layWorld.frmTaskList", "layWorld.frmMiniMap"},
      {"layWorld.frmTaskList", "layWorld.frmMap.lbUserPos"},
      {"layWorld.frmTaskList", "layWorld.frSystemButton"},
      // The world map's own lines each have their room: the combo boxes, the
      // zoom button, the two positions and its close button along the top,
      // the info line apart from them.
      {"layWorld.frmWorldMap.lbMousePos", "layWorld.frmWorldMap.btZoomIn"},
      {"layWorld.frmWorldMap.lbMousePos", "layWorld.frmWorldMap.lbUserPos"},
      {"layWorld.frmWorldMap.lbMousePos", "layWorld.frmWorldMap.lbUserPosCaption"},
      {"layWorld.frmWorldMap.lbMousePosCaption", "layWorld.frmWorldMap.btZoomIn"},
      {"layWorld.frmWorldMap.lbUserPos", "layWorld.btClose"},
      {"layWorld.frmWorldMap.edtInfo", "layWorld.frmWorldMap.lbMousePos"},
      {"layWorld.frmWorldMap.edtInfo", "layWorld.frmWorldMap.cbContinent"},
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

// The area's name, shown when the player walks into an area, is a line
// centred in its wide label: even a long name of eight characters leaves the
// third and fourth roll windows beside it in sight.
TEST_F(UiWindowPlacesTest, TheAreasNameStandsClearOfTheRollWindowsBesideIt) {
  // Eight characters (GBK): the sample's longest area names are four.
  const char name[] = "\xCE\xA7\xC7\xBD\xD4\xBA\xC2\xE4\xCE\xA7\xC7\xBD\xD4\xBA\xC2\xE4";
  UiWorldAreaNotice(name);
  ui::EvUiWidget* label = GetUiWorldAreaNoticeLabel();
  ASSERT_NE(label, nullptr);
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  ASSERT_NE(fonts, nullptr);
  const int32_t width = fonts->GetTextWidth(name, -1, 0, label->GetFontName().c_str());
  ASSERT_GE(width, 8 * 12);
  const ui::SUiRect r = label->GetRect();
  const int32_t middle = (r.left + r.right) / 2;
  const ui::SUiRect text(middle - width / 2 - 2, r.top, middle + width / 2 + 2, r.bottom);
  for (const char* roll : {"layWorld.frmRollItem3", "layWorld.frmRollItem4"}) {
    const ui::SUiRect w = Rect(roll);
    EXPECT_FALSE(Overlap(w, text)) << roll << " " << Text(w) << " and the name " << Text(text);
  }
}

// A roll window's parts each have their own room: the title bar and its close
// button along the top, the item's picture below them, the item's name
// beside the picture, the two buttons below the name and the time bar at
// the foot, all inside the window.
TEST_F(UiWindowPlacesTest, ARollWindowsNameStandsBesideItsPictureBelowTheTitle) {
  // The size of an item hint's title line, as the sample's message table
  // gives it ("font_s_18").
  int titleSize = 0;
  std::ifstream messages(EV_CLIENT_DIR "/local/chs/language/message.csv.u8");
  for (std::string line; std::getline(messages, line);)
    if (line.rfind("font_s_18,", 0) == 0) titleSize = std::atoi(line.c_str() + 10);
  for (int i = 1; i <= 10; ++i) {
    const std::string form = "layWorld.frmRollItem" + std::to_string(i);
    SCOPED_TRACE(form);
    ui::EvUiWidget* w = clienttest::FindUiWidget(form);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetType(), ui::UITYPE_FORM);
    ui::EvUiForm* f = static_cast<ui::EvUiForm*>(w);
    ASSERT_NE(f->GetTitleBar(), nullptr);
    ASSERT_NE(f->GetCloseButton(), nullptr);
    const ui::SUiRect whole = f->GetRect(), title = f->GetTitleBar()->GetRect(),
                      close = f->GetCloseButton()->GetRect();
    const ui::SUiRect picture = Rect(form + ".btItemPic"), name = Rect(form + ".lbItemName"),
                      roll = Rect(form + ".btRoll"), pass = Rect(form + ".btCancel"), bar = Rect(form + ".prgRollItem");
    const struct {
      const char* what;
      ui::SUiRect r;
    } parts[] = {{"picture", picture}, {"name", name}, {"roll", roll}, {"pass", pass}, {"bar", bar}};
    for (size_t a = 0; a < sizeof parts / sizeof parts[0]; ++a) {
      EXPECT_FALSE(Overlap(parts[a].r, title)) << parts[a].what << " " << Text(parts[a].r) << " title " << Text(title);
      EXPECT_FALSE(Overlap(parts[a].r, close)) << parts[a].what << " " << Text(parts[a].r) << " close " << Text(close);
      EXPECT_TRUE(parts[a].r.left >= whole.left && parts[a].r.right <= whole.right && parts[a].r.top >= whole.top &&
                  parts[a].r.bottom <= whole.bottom)
          << parts[a].what << " " << Text(parts[a].r) << " outside " << Text(whole);
      for (size_t b = a + 1; b < sizeof parts / sizeof parts[0]; ++b)
        EXPECT_FALSE(Overlap(parts[a].r, parts[b].r))
            << parts[a].what << " " << Text(parts[a].r) << " " << parts[b].what << " " << Text(parts[b].r);
    }
    // The name beside the picture, level with its top, with room for a
    // name of eight characters (12 pixels each) in the size of the item
    // hint's title line that it shows, with a margin above and below.
    EXPECT_GT(name.left, picture.right);
    EXPECT_EQ(name.top, picture.top);
    EXPECT_GE(name.right - name.left + 1, 8 * 12);
    ASSERT_GE(titleSize, 12);
    EXPECT_GE(name.bottom - name.top + 1, titleSize + 4) << Text(name);
  }
}

// The achievement album closes by its own close button; its one button
// below takes a reached reward and so does not read as the confirming
// button of a dialog that a player expects to close it.
TEST_F(UiWindowPlacesTest, TheAchievementAlbumClosesByItsCloseButtonAndItsRewardButtonSaysSo) {
  ui::EvUiWidget* w = clienttest::FindUiWidget("layWorld.frmPhilately");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->GetType(), ui::UITYPE_FORM);
  ui::EvUiForm* f = static_cast<ui::EvUiForm*>(w);
  ui::EvUiButton* close = f->GetCloseButton();
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(close->TestFlag(ui::UIFLAG_SHOW, false)) << "no close button is shown";
  ui::EvUiWidget* take = clienttest::FindUiWidget("layWorld.frmPhilately.btnDraw");
  ASSERT_NE(take, nullptr);
  EXPECT_FALSE(std::string(take->getText()).empty());
  // Not the dialogs' confirming word (GBK).
  EXPECT_NE(take->getText(), std::string("\xC8\xB7\xB6\xA8"));
  w->Show();
  ASSERT_TRUE(w->TestFlag(ui::UIFLAG_SHOW, false));
  ui::SUiEvent event(0);
  event.Arg1 = ui::UIMB_LEFT;
  close->OnClick(&event);
  EXPECT_FALSE(w->TestFlag(ui::UIFLAG_SHOW, false)) << "the close button leaves the album open";
}

// The achievements' theme progress reads as one line: the theme's box, its
// bar drawn with a picture of its own, and the percentage just after the bar
// (not a figure floating at the window's far end).
TEST_F(UiWindowPlacesTest, TheAchievementThemesPercentageFollowsItsDrawnBar) {
  ui::EvUiWidget* bar = clienttest::FindUiWidget("layWorld.frmPhilately.lbWhole.pbWhole");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetType(), ui::UITYPE_PROGRESSBAR);
  EXPECT_NE(static_cast<ui::EvUiProgressBar*>(bar)->GetProgressImage(), nullptr) << "the theme's bar draws nothing";
  EXPECT_EQ(bar->GetBackgroundColor() >> 24, 0xFFu) << "the bar's empty part is not shown";
  const ui::SUiRect theme = Rect("layWorld.frmPhilately.cbxFbselect"), r = bar->GetRect(),
                    percent = Rect("layWorld.frmPhilately.lbWhole.lbPcnt");
  EXPECT_GT(r.left, theme.right) << Text(r) << " " << Text(theme);
  EXPECT_LE(r.left - theme.right, 16) << Text(r) << " " << Text(theme);
  EXPECT_GT(percent.left, r.right) << Text(percent) << " " << Text(r);
  EXPECT_LE(percent.left - r.right, 8) << Text(percent) << " " << Text(r);
}

// The calendar's tip says what it is: a button with a caption, not a bare
// coloured box.
TEST_F(UiWindowPlacesTest, TheCalendarTipHasACaption) {
  ui::EvUiWidget* tip = clienttest::FindUiWidget("layWorld.btnCalendarTip");
  ASSERT_NE(tip, nullptr);
  EXPECT_FALSE(std::string(tip->getText()).empty());
  EXPECT_EQ(std::string(tip->getText()).find('$'), std::string::npos) << tip->getText();
}

// The death dialog has no close button: it stays while the player is dead
// and goes when he revives (Escape does not close it either).
TEST_F(UiWindowPlacesTest, TheDeathDialogShowsNoCloseButton) {
  ui::EvUiWidget* w = clienttest::FindUiWidget("layWorld.frmMessage");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->GetType(), ui::UITYPE_FORM);
  ui::EvUiForm* f = static_cast<ui::EvUiForm*>(w);
  // Its title and its button stay.
  ASSERT_NE(f->GetTitleBar(), nullptr);
  EXPECT_TRUE(f->GetTitleBar()->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_NE(clienttest::FindUiWidget("layWorld.frmMessage.btRewardOk"), nullptr);
  ui::EvUiButton* close = f->GetCloseButton();
  EXPECT_TRUE(!close || !close->TestFlag(ui::UIFLAG_SHOW, false)) << "a close button is shown";
}

// The input box (a stall's price, a count) holds its message, edit line and
// two buttons and no close button of its own in its corner, which, the box
// being centred on the screen, would sit over the window that asked.
TEST_F(UiWindowPlacesTest, TheInputBoxShowsNoCloseButton) {
  ui::EvUiInputBox* box = g_pUiMain->CreateInputBox();
  ASSERT_NE(box, nullptr);
  box->ShowModal("price?", "", "", true, true);
  ASSERT_TRUE(box->IsFormVisible());
  ASSERT_EQ(box->GetForm()->GetType(), ui::UITYPE_FORM);
  ui::EvUiForm* f = static_cast<ui::EvUiForm*>(box->GetForm());
  EXPECT_EQ(f->GetRect().left, 512 - 190) << "centred on the 1024-wide screen";
  EXPECT_TRUE(box->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_TRUE(box->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
  ui::EvUiButton* close = f->GetCloseButton();
  EXPECT_TRUE(!close || !close->TestFlag(ui::UIFLAG_SHOW, false)) << "a close button is shown";
  box->DoCancel();
}

// The skill book and the help topics close by a close button of their own
// at the right end of their title row, clear of the title and of every
// other control, as well as by Escape.
TEST_F(UiWindowPlacesTest, TheSkillBookAndTheHelpCloseByTheirButtonAtTheTitleRowsEnd) {
  for (const char* path : {"layWorld.frmSkill", "layWorld.frmHelp"}) {
    SCOPED_TRACE(path);
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetType(), ui::UITYPE_FORM);
    ui::EvUiForm* f = static_cast<ui::EvUiForm*>(w);
    ui::EvUiButton* close = f->GetCloseButton();
    ASSERT_NE(close, nullptr);
    ASSERT_TRUE(close->TestFlag(ui::UIFLAG_SHOW, false)) << "no close button is shown";
    ASSERT_NE(f->GetTitleBar(), nullptr);
    const ui::SUiRect whole = f->GetRect(), c = close->GetRect(), title = f->GetTitleBar()->GetRect();
    EXPECT_GE(c.top, whole.top) << Text(c);
    EXPECT_LE(c.bottom, title.bottom) << Text(c) << " below the title row " << Text(title);
    EXPECT_LE(c.right, whole.right) << Text(c);
    EXPECT_GE(c.right, whole.right - 8) << Text(c) << " not at the right end of " << Text(whole);
    EXPECT_FALSE(Overlap(c, title)) << Text(c) << " title " << Text(title);
    ui::EvUiWidgetContainer* children = w->GetChildren();
    ASSERT_NE(children, nullptr);
    for (int i = 0; i < children->GetCount(); ++i) {
      ui::EvUiWidget* child = children->GetAt(i);
      if (!child || child == close || child == f->GetTitleBar() || !child->TestFlag(ui::UIFLAG_SHOW, false)) continue;
      EXPECT_FALSE(Overlap(c, child->GetRect())) << child->GetFullName() << " " << Text(child->GetRect());
    }
    w->Show();
    ASSERT_TRUE(w->TestFlag(ui::UIFLAG_SHOW, false));
    ui::SUiEvent event(0);
    event.Arg1 = ui::UIMB_LEFT;
    close->OnClick(&event);
    EXPECT_FALSE(w->TestFlag(ui::UIFLAG_SHOW, false)) << "the close button leaves the window open";
  }
}

// Every window of the client's layouts that shows a close button has it
// where the skill book's and the help's stand: at the right end of the top
// row, clear of the title and of the window's other controls, not in the
// top-left corner over the title.
TEST_F(UiWindowPlacesTest, EveryShownCloseButtonStandsAtTheRightEndOfItsWindowsTopRow) {
  std::vector<ui::EvUiWidget*> all;
  std::function<void(ui::EvUiWidget*)> walk = [&](ui::EvUiWidget* w) {
    if (!w) return;
    all.push_back(w);
    if (ui::EvUiWidgetContainer* kids = w->GetChildren())
      for (int i = 0; i < kids->GetCount(); ++i) walk(kids->GetAt(i));
  };
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  for (int i = 0; i < desktop.GetLayerCount(); ++i) walk(desktop.GetLayerAt(i));
  int closing = 0;
  for (ui::EvUiWidget* w : all) {
    if (w->GetType() != ui::UITYPE_FORM) continue;
    ui::EvUiForm* f = static_cast<ui::EvUiForm*>(w);
    ui::EvUiButton* close = f->GetCloseButton();
    if (!close || !close->TestFlag(ui::UIFLAG_SHOW, false)) continue;
    ++closing;
    SCOPED_TRACE(w->GetFullName());
    const ui::SUiRect whole = f->GetRect(), c = close->GetRect();
    EXPECT_GE(c.top, whole.top) << Text(c);
    EXPECT_LE(c.bottom, whole.top + 24) << Text(c) << " below the top row of " << Text(whole);
    EXPECT_LE(c.right, whole.right) << Text(c);
    EXPECT_GE(c.right, whole.right - 8) << Text(c) << " not at the right end of " << Text(whole);
    ui::EvUiButton* bar = f->GetTitleBar();
    if (bar && bar->TestFlag(ui::UIFLAG_SHOW, false)) {
      EXPECT_FALSE(Overlap(c, bar->GetRect())) << Text(c) << " title " << Text(bar->GetRect());
    }
    ui::EvUiWidgetContainer* children = w->GetChildren();
    if (!children) continue;
    for (int i = 0; i < children->GetCount(); ++i) {
      ui::EvUiWidget* child = children->GetAt(i);
      if (!child || child == close || child == bar || !child->TestFlag(ui::UIFLAG_SHOW, false)) continue;
      // A page that fills the window lies under the button, which the
      // window keeps above its children.
      if (child->GetType() == ui::UITYPE_FORM) continue;
      EXPECT_FALSE(Overlap(c, child->GetRect())) << child->GetFullName() << " " << Text(child->GetRect());
    }
  }
  EXPECT_GE(closing, 2);
}

// With the action bar's top row folded, the bottom panel's empty strip
// above the lower row, and its empty room beside the row where the pet bars
// stand when a pet is out, leave the world under them to the pointer: the
// desktop finds no widget there that takes the mouse, as the world layer
// asks, and a press there is the world's. The panel's buttons still take it.
TEST_F(UiWindowPlacesTest, TheBottomPanelsEmptyPartsLeaveClicksToTheWorld) {
  ui::EvUiWidget* top = clienttest::FindUiWidget("layWorld.frSystemButton.lbActBar1");
  ASSERT_NE(top, nullptr);
  top->Hide();
  GetUiLayerWorld()->Show();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  auto under = [&](int32_t x, int32_t y) {
    desktop.OnMouseMove(x, y);
    ui::EvUiWidget* widget = nullptr;
    std::string name;
    if (desktop.PickWidget(&widget, nullptr, ui::UIFLAG_MOUSEEVENT, nullptr, nullptr) && widget) {
      name = widget->GetFullName();
      widget->Release();
    }
    return name;
  };
  const ui::SUiRect panel = Rect("layWorld.frSystemButton");
  ASSERT_EQ(panel.top, 686);
  for (const ui::SUiPoint& p : {ui::SUiPoint(20, 690), ui::SUiPoint(300, 700), ui::SUiPoint(690, 716),
                                ui::SUiPoint(800, 700), ui::SUiPoint(800, 750)}) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    EXPECT_EQ(under(p.x, p.y), "");
    EXPECT_FALSE(desktop.OnMouseDown(ui::UIMB_LEFT));
    desktop.OnMouseUp(ui::UIMB_LEFT);
  }
  for (const char* path : {"layWorld.frSystemButton.cbItem", "layWorld.frSystemButton.lbActBar0.btMainShortcut0"}) {
    const ui::SUiRect r = Rect(path);
    EXPECT_EQ(under((r.left + r.right) / 2, (r.top + r.bottom) / 2), path);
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
      {"layWorld.frmCalendar", "layWorld.frmCalendar.btnPrevious"},
      {"layWorld.frmCalendar", "layWorld.frmCalendar.lbMonth"},
      {"layWorld.frmCalendar", "layWorld.frmCalendar.brnNext"},
      {"layWorld.frmCalendar", "layWorld.frmCalendar.cbFiltrate"},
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
                           "layWorld.frmAntiRobot", "layWorld.frmAntiRobotLock", "layWorld.frmRollItem6",
                           "layWorld.frmRollItem10", "layWorld.frmPhilately", "layWorld.frmWorldMap"}) {
    const ui::SUiRect r = Rect(path);
    EXPECT_GE(r.left, screen.left) << path;
    EXPECT_GE(r.top, screen.top) << path;
    EXPECT_LE(r.right, screen.right) << path;
    EXPECT_LE(r.bottom, screen.bottom) << path;
  }
}

// The world map's lines stand inside it: the positions and the info line
// are the map's own, whatever room the frames around leave it.
TEST_F(UiWindowPlacesTest, TheWorldMapsLinesStandInsideIt) {
  const ui::SUiRect map = Rect("layWorld.frmWorldMap");
  for (const char* line : {"edtInfo", "lbMousePos", "lbUserPos"}) {
    const ui::SUiRect r = Rect(std::string("layWorld.frmWorldMap.") + line);
    EXPECT_TRUE(r.left >= map.left && r.right <= map.right && r.top >= map.top && r.bottom <= map.bottom)
        << line << " " << Text(r) << " in " << Text(map);
  }
}

// The world map's two map points say what they are: each has a caption of
// its own just left of it on its row (the point under the pointer and the
// player's own), with room between them and the numbers.
TEST_F(UiWindowPlacesTest, TheWorldMapsTwoPositionsAreCaptioned) {
  ui::EvUiWidget* map = clienttest::FindUiWidget("layWorld.frmWorldMap");
  ASSERT_NE(map, nullptr);
  ui::EvUiWidgetContainer* children = map->GetChildren();
  ASSERT_NE(children, nullptr);
  std::vector<std::string> captions;
  for (const char* line : {"lbMousePos", "lbUserPos"}) {
    const ui::SUiRect r = Rect(std::string("layWorld.frmWorldMap.") + line);
    std::string caption;
    ui::SUiRect place;
    for (int i = 0; i < children->GetCount(); ++i) {
      ui::EvUiWidget* child = children->GetAt(i);
      if (!child || std::string(child->getText()).empty() || !child->TestFlag(ui::UIFLAG_SHOW, false)) continue;
      const ui::SUiRect c = child->GetRect();
      if (c.right < r.left && c.right >= r.left - 8 && c.top < r.bottom && c.bottom > r.top) {
        caption = child->getText();
        place = c;
      }
    }
    EXPECT_FALSE(caption.empty()) << line << " " << Text(r) << " has no caption beside it";
    EXPECT_EQ(caption.find('$'), std::string::npos) << caption;
    if (!caption.empty()) {
      EXPECT_FALSE(Overlap(place, Rect("layWorld.frmWorldMap.btZoomIn"))) << line << " caption " << Text(place);
    }
    captions.push_back(caption);
  }
  ASSERT_EQ(captions.size(), 2u);
  EXPECT_NE(captions[0], captions[1]);
}

// The world map's close button, a window of its own, sits in the map's title
// row at its right end, clear of the combo boxes and the zoom button.
TEST_F(UiWindowPlacesTest, TheWorldMapsCloseButtonSitsInItsTitleRow) {
  const ui::SUiRect map = Rect("layWorld.frmWorldMap"), close = Rect("layWorld.btClose");
  EXPECT_GE(close.top, map.top) << Text(close) << " in " << Text(map);
  EXPECT_LE(close.bottom, Rect("layWorld.frmWorldMap.frmContinent01").top) << Text(close);
  EXPECT_LE(close.right, map.right) << Text(close) << " in " << Text(map);
  EXPECT_GT(close.left, Rect("layWorld.frmWorldMap.btZoomIn").right) << Text(close);
}

// The statistics window's table box shows the whole caption of each of its
// four tables, as the sample's message table gives them (its drop button
// takes room at its right).
TEST_F(UiWindowPlacesTest, TheStatisticsTableBoxHoldsEachTablesCaption) {
  ui::EvUiWidget* w = clienttest::FindUiWidget("layWorld.frmValueStatistics.cbxLabelList");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->GetType(), ui::UITYPE_COMBOBOX);
  auto* combo = static_cast<ui::EvUiComboBox*>(w);
  ASSERT_NE(combo->GetEditor(), nullptr);
  ASSERT_NE(combo->GetDropdownButton(), nullptr);
  const ui::SUiRect text = combo->GetEditor()->GetRect(), button = combo->GetDropdownButton()->GetRect();
  const int32_t room = std::min(text.right, button.left - 1) - text.left + 1;
  std::ifstream messages(EV_CLIENT_DIR "/local/chs/language/message.csv.u8");
  ASSERT_TRUE(messages.good());
  int found = 0;
  for (std::string line; std::getline(messages, line);) {
    for (const char* key : {"msg_damage_info", "msg_heal_info", "msg_bedamaged_info", "msg_behealed_info"}) {
      const std::string head = std::string(key) + ",";
      if (line.compare(0, head.size(), head) != 0) continue;
      std::string caption = line.substr(head.size());
      caption = caption.substr(0, caption.find(','));
      // Characters of the UTF-8 text: 12 pixels each in the sample's normal
      // font (6 for a one-byte one), and a margin.
      int32_t width = 0;
      for (unsigned char ch : caption)
        if ((ch & 0xC0) != 0x80) width += ch < 0x80 ? 6 : 12;
      EXPECT_GE(room, width + 4) << key << " " << Text(text) << " " << Text(button);
      ++found;
    }
  }
  EXPECT_EQ(found, 4);
  // The row's other buttons stand beside the box, all inside the window.
  const std::string row[] = {"btnSystem", "btnValue", "cbxLabelList", "cbtCountChange", "btnReport", "btnClearValue"};
  const ui::SUiRect form = Rect("layWorld.frmValueStatistics");
  for (size_t i = 0; i < sizeof(row) / sizeof(row[0]); ++i) {
    const ui::SUiRect r = Rect("layWorld.frmValueStatistics." + row[i]);
    EXPECT_LE(r.right, form.right) << row[i] << " " << Text(r) << " in " << Text(form);
    if (i > 0) {
      EXPECT_FALSE(Overlap(Rect("layWorld.frmValueStatistics." + row[i - 1]), r)) << row[i - 1] << " and " << row[i];
    }
  }
}

// The sample message table's title face ("font_title"), in GBK as the
// client reads its texts, and the size of an item's title line ("font_s_18").
struct STitleFont {
  std::string gbk;
  int size = 0;
};
STitleFont SampleTitleFont() {
  STitleFont font;
  std::string title;
  std::ifstream messages(EV_CLIENT_DIR "/local/chs/language/message.csv.u8");
  for (std::string line; std::getline(messages, line);) {
    if (line.rfind("font_title,", 0) == 0) title = line.substr(11);
    if (line.rfind("font_s_18,", 0) == 0) font.size = std::atoi(line.c_str() + 10);
  }
  if (title.empty()) return font;
  std::string gbk(title.size() * 2 + 4, '\0');
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return font;
  char* in = &title[0];
  char* out = &gbk[0];
  size_t inLeft = title.size(), outLeft = gbk.size();
  const bool converted = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  if (converted) font.gbk = gbk.substr(0, gbk.size() - outLeft);
  return font;
}

// The font the sample's message table names for titles ("font_title": item
// names, hints' first lines, the server list's headers) is one the desktop
// has loaded from its start file, in that face and made at the size of an
// item's title line ("font_s_18"), so those lines are not a smaller font
// stretched up to their size.
TEST_F(UiWindowPlacesTest, TheTitlesFontOfTheMessageTableIsLoadedAtTheTitleLinesSize) {
  const STitleFont title = SampleTitleFont();
  ASSERT_FALSE(title.gbk.empty());
  ASSERT_GT(title.size, 0);
  const std::string& gbk = title.gbk;
  const int titleSize = title.size;
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  ASSERT_NE(fonts, nullptr);
  ui::IUiFont* font = fonts->FindFont(gbk.c_str());
  ASSERT_NE(font, nullptr) << title.gbk;
  EXPECT_EQ(font->GetTextFace(), gbk);
  EXPECT_EQ(font->m_iSize, titleSize);
}

// The loot window's name boxes write a money entry in the face and at the
// size of an item's name beside it (the item hint's title line, "font_title"
// at "font_s_18"), so its lines do not mix a small font with a large one.
TEST_F(UiWindowPlacesTest, TheLootWindowsMoneyLinesTakeTheFaceAndSizeOfItsItemNames) {
  const STitleFont title = SampleTitleFont();
  ASSERT_FALSE(title.gbk.empty());
  const std::string& gbk = title.gbk;
  const int titleSize = title.size;
  ui::IUiFontManager* fonts = ui::EvUiGetDesktop().GetFontManager();
  ASSERT_NE(fonts, nullptr);
  for (int i = 1; i <= 4; ++i) {
    const std::string path = "layWorld.frmLootBody.ItemName" + std::to_string(i);
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path;
    ui::IUiFont* font = fonts->FindFont(w->GetFontName().c_str());
    ASSERT_NE(font, nullptr) << path << " " << w->GetFontName();
    EXPECT_EQ(font->GetTextFace(), gbk) << path;
    EXPECT_EQ(font->m_iSize, titleSize) << path;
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

// The quick-channel tabs a player sees each name another channel that can be
// spoken on (a caption the channel table's "UIFlag" column names), with room
// between neighbours.
TEST_F(UiWindowPlacesTest, TheShownQuickChannelTabsNameDistinctChannelsWithRoomBetween) {
  std::vector<std::string> spoken;
  std::ifstream table(EV_CLIENT_DIR "/local/common/chat/channel_info.csv");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    size_t at = 0;
    for (size_t comma; (comma = line.find(',', at)) != std::string::npos; at = comma + 1)
      cells.push_back(line.substr(at, comma - at));
    cells.push_back(line.substr(at));
    // The GBK table the client reads, as the widgets hold GBK. Column 13
    // ("UiName") names the channel menu's button: a channel that can be chosen.
    if (cells.size() > 13 && !cells[13].empty()) spoken.push_back(cells[8]);
  }
  ASSERT_FALSE(spoken.empty());
  std::vector<std::string> seen;
  int32_t lastRight = -1;
  for (int i = 0; i < 5; ++i) {
    const std::string path = "layWorld.frChat.channel" + std::to_string(i);
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    ASSERT_NE(w, nullptr) << path;
    // Its own flag: the input line itself shows only when a chat line is begun.
    if (!w->TestFlag(ui::UIFLAG_SHOW, false)) continue;
    EXPECT_NE(std::find(spoken.begin(), spoken.end(), w->getText()), spoken.end()) << path << " " << w->getText();
    EXPECT_EQ(std::find(seen.begin(), seen.end(), w->getText()), seen.end()) << path << " " << w->getText();
    seen.push_back(w->getText());
    if (lastRight >= 0) {
      EXPECT_GE(w->GetRect().left - lastRight, 2) << path;
    }
    lastRight = w->GetRect().right;
  }
  EXPECT_EQ(seen.size(), spoken.size());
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

// Every button of the player's frame says what it is: the portrait shows the
// face, the others carry a caption (the pet button is no bare grey square).
TEST_F(UiWindowPlacesTest, TheButtonsOfThePlayersFrameCarryCaptions) {
  ui::EvUiWidget* frame = clienttest::FindUiWidget("layWorld.frmMainChar");
  ASSERT_NE(frame, nullptr);
  ui::EvUiWidgetContainer* kids = frame->GetChildren();
  ASSERT_NE(kids, nullptr);
  int buttons = 0;
  for (int i = 0; i < kids->GetCount(); ++i) {
    ui::EvUiWidget* w = kids->GetAt(i);
    if (!w || w->GetType() != ui::UITYPE_BUTTON || !w->TestFlag(ui::UIFLAG_SHOW, false)) continue;
    const std::string name = w->GetFullName();
    if (name.size() >= 10 && name.compare(name.size() - 10, 10, "btCharHead") == 0) continue;
    if (w == static_cast<ui::EvUiForm*>(frame)->GetTitleBar() || w == static_cast<ui::EvUiForm*>(frame)->GetCloseButton())
      continue;
    ++buttons;
    EXPECT_FALSE(w->getText().empty()) << name;
  }
  EXPECT_GE(buttons, 1);
}

// The combat pet page's experience bar reads "level/percent" ("12/23.6%"):
// its caption names both parts the same way, and holds them (12 pixels a
// GBK character, two bytes).
TEST_F(UiWindowPlacesTest, ThePetExperienceCaptionNamesTheLevelAndThePercent) {
  ui::EvUiWidget* caption = clienttest::FindUiWidget("layWorld.frmAllPet.frmXianqingPet.lbExpPetCaption");
  ui::EvUiWidget* bar = clienttest::FindUiWidget("layWorld.frmAllPet.frmXianqingPet.pgbExpPet");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(bar, nullptr);
  const std::string text = caption->getText();
  const size_t slash = text.find('/');
  ASSERT_NE(slash, std::string::npos) << text;
  EXPECT_GT(slash, 0u);
  EXPECT_LT(slash + 1, text.size());
  const ui::SUiRect& r = caption->GetRect();
  EXPECT_GE(r.right - r.left + 1, static_cast<int32_t>(text.size()) * 6);
  EXPECT_FALSE(Overlap(r, bar->GetRect())) << Text(r) << " " << Text(bar->GetRect());
}

// The key settings' fifteen lines, their scroll bar, the information line
// and the buttons follow each other down inside the window.
TEST_F(UiWindowPlacesTest, TheKeySettingsPartsFollowEachOtherInsideTheWindow) {
  const std::string form = "layWorld.frmKeySetting";
  const ui::SUiRect whole = Rect(form);
  int32_t lastBottom = Rect(form + ".ckbRoleSpecify").bottom;
  for (int i = 0; i < 15; ++i) {
    const std::string n = std::to_string(i);
    const ui::SUiRect label = Rect(form + ".lbLine" + n), a = Rect(form + ".btLine" + n + "Col0"),
                      b = Rect(form + ".btLine" + n + "Col1");
    EXPECT_GT(label.top, lastBottom) << n;
    EXPECT_EQ(a.top, label.top) << n;
    EXPECT_EQ(b.top, label.top) << n;
    EXPECT_FALSE(Overlap(label, a)) << n;
    EXPECT_FALSE(Overlap(a, b)) << n;
    lastBottom = std::max(label.bottom, std::max(a.bottom, b.bottom));
  }
  const ui::SUiRect bar = Rect(form + ".sbScrollBar"), info = Rect(form + ".lbInformation");
  EXPECT_LE(bar.bottom, lastBottom + 2);
  EXPECT_GT(info.top, lastBottom);
  for (const char* button : {".btRestoreDefault", ".btCancelKeySetting", ".btOK", ".btCancel"}) {
    const ui::SUiRect r = Rect(form + button);
    EXPECT_GT(r.top, info.bottom) << button;
    EXPECT_LE(r.bottom, whole.bottom) << button;
  }
}

}  // namespace
}  // namespace ui_window_places_test

namespace ui_window_places_test {

// The minimap's hint, as the minimap shows it for the mark under the mouse:
// laid out in a large box, then shrunk to its text and set to end at the
// mouse, not left covering the screen.
TEST_F(UiWindowPlacesTest, TheMinimapHintShrinksToItsTextAtTheMouse) {
  CUiMinimapHint hint;
  ASSERT_TRUE(hint.Init());
  ui::EvUiWidget* edit = hint.GetHintEdit();
  ASSERT_NE(edit, nullptr);
  ui::EvUiRichText text;
  ui::SUiRichTextLine line;
  ui::SUiRichTextItem item;
  item.text = "\xBB\xB7\xBB\xD8\xBD\xA3\xBF\xCD";  // the player's name
  item.color = 0xFFFFFFFF;
  line.items.push_back(item);
  text.AddLine(line);
  ui::EvUiGetDesktop().OnMouseMove(940, 80);
  hint.ShowText(text);
  const ui::SUiRect r = edit->GetRect();
  EXPECT_TRUE(edit->getVisible());
  EXPECT_EQ(r.right, 940) << Text(r);
  EXPECT_EQ(r.bottom, 80) << Text(r);
  EXPECT_LT(r.right - r.left, 200) << Text(r);
  EXPECT_LT(r.bottom - r.top, 60) << Text(r);
  hint.Hide();
}

}  // namespace ui_window_places_test

namespace ui_window_places_test {

// The task book opens below the target's frame and the target's own target,
// with a row or more of the world between: the target's portrait does not
// cover the book's top border.
TEST_F(UiWindowPlacesTest, TheTaskBookOpensBelowTheTargetsFramesWithRoomBetween) {
  const ui::SUiRect book = Rect("layWorld.frmTaskList");
  for (const char* frame : {"layWorld.frmTarget", "layWorld.frmTstarget"}) {
    const ui::SUiRect r = Rect(frame);
    EXPECT_GT(book.top, r.bottom + 1) << frame << " " << Text(r) << " and the book " << Text(book);
  }
  // ... and still above the bar of system buttons.
  EXPECT_LT(book.bottom, Rect("layWorld.frSystemButton").top) << Text(book);
}

// The world map's foot stands a few rows above the action bars' upper row,
// so that row's slots stay in sight, while its picture keeps its full size
// below the title row.
TEST_F(UiWindowPlacesTest, TheWorldMapsFootStandsClearOfTheActionBarsUpperRow) {
  const ui::SUiRect map = Rect("layWorld.frmWorldMap");
  for (const char* row : {"layWorld.frSystemButton.lbActBar1", "layWorld.frSystemButton.lbActBar1.btMainShortcut0"}) {
    const ui::SUiRect r = Rect(row);
    EXPECT_GE(r.top - map.bottom, 4) << row << " " << Text(r) << " and the map " << Text(map);
  }
  for (const char* picture : {"frmContinent01", "frmZone001", "frmZone002"}) {
    const ui::SUiRect r = Rect(std::string("layWorld.frmWorldMap.") + picture);
    EXPECT_EQ(r.right - r.left + 1, 800) << picture << " " << Text(r);
    EXPECT_EQ(r.bottom - r.top + 1, 540) << picture << " " << Text(r);
    EXPECT_LE(r.bottom, map.bottom) << picture << " " << Text(r) << " in " << Text(map);
    for (const char* control : {"cbContinent", "cbZone", "btZoomIn", "lbMousePos", "lbUserPos"}) {
      const ui::SUiRect c = Rect(std::string("layWorld.frmWorldMap.") + control);
      EXPECT_LT(c.bottom, r.top) << control << " " << Text(c) << " over " << picture << " " << Text(r);
    }
    EXPECT_LT(Rect("layWorld.btClose").bottom, r.top) << picture;
  }
}

// The achievement album, opened from the minimap beside the calendar and the
// ranking, leaves in sight what stays on the screen while it is read: the
// combat log, the player's, the pet's and the target's frames, the tracked
// tasks and the death dialog, and the player himself, who stands in the
// middle of the screen. The ranking leaves the death dialog in sight too.
TEST_F(UiWindowPlacesTest, TheAchievementAlbumLeavesTheCombatLogTheFramesAndThePlayerInSight) {
  const Apart cases[] = {
      {"layWorld.frmPhilately", "layWorld.frmValueStatistics"},
      {"layWorld.frmPhilately", "layWorld.frmMainChar"},
      {"layWorld.frmPhilately", "layWorld.frmPet"},
      {"layWorld.frmPhilately", "layWorld.frmTarget"},
      {"layWorld.frmPhilately", "layWorld.frmTstarget"},
      {"layWorld.frmPhilately", "layWorld.lbTrackTask"},
      {"layWorld.frmPhilately", "layWorld.frmMessage"},
      {"layWorld.frmPhilately", "layWorld.frmCalendar"},
      {"layWorld.frmPhilately", "layWorld.frmRankList"},
      {"layWorld.frmRankList", "layWorld.frmMessage"},
      {"layWorld.frmCalendar", "layWorld.frmRankList"},
  };
  for (const Apart& c : cases) {
    const ui::SUiRect a = Rect(c.a), b = Rect(c.b);
    EXPECT_FALSE(Overlap(a, b)) << c.a << " " << Text(a) << " and " << c.b << " " << Text(b);
  }
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetRenderDevice()->GetScreenRect(screen);
  const int32_t middle = (screen.left + screen.right) / 2;
  // The player's figure is some 40 pixels wide about the middle.
  const ui::SUiRect album = Rect("layWorld.frmPhilately");
  EXPECT_TRUE(album.right < middle - 24 || album.left > middle + 24) << Text(album);
}

// A day's activities open over the calendar's last weeks: their box is not
// see-through, so the day cells' numbers and icons beneath do not mix with
// the activities' names and times.
TEST_F(UiWindowPlacesTest, TheCalendarsDayActivitiesHideTheCellsBeneath) {
  ui::EvUiWidget* days = clienttest::FindUiWidget("layWorld.frmCalendar.frmContent");
  ASSERT_NE(days, nullptr);
  EXPECT_EQ(days->GetBackgroundColor() >> 24, 0xFFu);
  const ui::SUiRect r = days->GetRect(), calendar = Rect("layWorld.frmCalendar");
  EXPECT_TRUE(r.left >= calendar.left && r.right <= calendar.right && r.top >= calendar.top &&
              r.bottom <= calendar.bottom)
      << Text(r) << " in " << Text(calendar);
}

}  // namespace ui_window_places_test
