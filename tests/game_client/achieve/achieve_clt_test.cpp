// The client's achievements over the sample world layout: the minimap
// button's level threshold (99 without a theme) and its flicker, the theme
// list by level, the record made at entry and read from updates (short ones
// refused), the album's progress text, its reward steps (reached by the
// rounded percent, the fourth unreached step kept secret, other parties
// left out) and the reward request; the reward and wanted items' cells with
// their hints, the member star rows, the icon boxes, the hover hint beside
// the mouse and the click that selects an icon.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_achieve/gs_achieve_clt.h"
#include "gs_item/gs_item_clt.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/widgets/evui_editbox.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

// The achievement client in a data slot of its own.
class CGsAchieveCltTest : public CGsAchieveClt {
  EV_OBJECT_DECLARE(CGsAchieveCltTest)

 public:
  bool InitShared(ev_base::EvIni* ini) override {
    SetSystemId(SYSTEM_DATA_SLOTS - 4);
    return CGsAchieveClt::InitShared(ini);
  }
};
EV_OBJECT_IMPLEMENT(CGsAchieveCltTest, CGsAchieveClt, 0, nullptr)

namespace {

// Reward 10: five steps of every party; 11: a step for party 3 only and one for all.
const char kRewards[] =
    "rewards\nID,reward\n"
    "10,[10;IsUser;AddExp(1)][20;IsUser;AddExp(1)][50;IsUser;AddExp(1)][60;IsUser;AddExp(1)][70;IsUser;AddExp(1)]"
    "[80;IsUser;AddExp(1)]\n"
    "11,[10;IsUser;szr:AddExp(1)][20;IsUser;AddExp(1)]\n";
const char kRequires[] = "requirements\nID,type,desc,tarid,req\n1,2,see the pond,6,1\n";
const char kAchieves[] =
    "achievements\n"
    "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,reqItems\n"
    "100,1,2,6,20,wolves,kill ten wolves,wolf.tga,100,bg.tga,1,101,10,\n"
    "101,11,2,6,1,pond,see the pond,pond.tga,100,,,,,\n"
    "102,1,2,6,40,deep,go deep,deep.tga,100,,,,11,\n";

bool Shown(const ui::EvUiWidget* widget) { return widget && widget->TestFlag(ui::UIFLAG_SHOW, false); }

class AchieveCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/achieve/reward.csv", rewardTable);
    clienttest::Put("local/common/achieve/require.csv", requireTable);
    clienttest::Put("local/common/achieve/achieve.csv", achieveTable);
    clienttest::Put("local/chs/language/message.csv", messageTable);
    moreSystems = "achieve = CGsAchieveCltTest\n";
    ASSERT_NE(StartItems(), nullptr) << All();
    achieve = FindGsAchieveClt();
    ASSERT_NE(achieve, nullptr) << All();
    achieve->m_pRemoteSender = &sender;
    MakeLocalUser();
    user->GetData().m_level = 20;
    user->GetData().m_party = 0;
  }
  void TearDown() override {
    if (achieve && user) achieve->OnCreLeaveWorld(user);
    ItemClientTest::TearDown();
    ResetGsAchieveCache();
  }
  ui::EvUiWidget* Find(const char* path) {
    ui::EvUiWidget* w = nullptr;
    if (!UiFindWidget(path, &w) || !w) return nullptr;
    w->Release();
    return w;
  }
  ui::EvUiWidget* Button() { return Find("layWorld.frmMiniMap.btnAchieve"); }
  ui::EvUiComboBox* Themes() { return achieve->GetAlbum().GetThemeList(); }
  ui::EvUiListBox* Rewards() { return dynamic_cast<ui::EvUiListBox*>(Find("layWorld.frmPhilately.1544")); }
  // An update of one state: id, progress, time, no requirement, no tier.
  void Update(int32_t id, float progress, size_t cut = 0) {
    ev_base::EvMemPacket out(4096, 16);
    out.BeginWrite();
    const int32_t count = 1, zero = 0;
    out.WriteBytes(&count, 4);
    out.WriteBytes(&id, 4);
    out.WriteBytes(&progress, 4);
    out.WriteBytes(&zero, 4);
    out.WriteBytes(&zero, 4);
    out.WriteBytes(&zero, 4);
    bytes.assign(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition() - cut);
    ev_base::EvMemPacket in(4096, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    achieve->OnAchieveUpdate(&in);
  }
  std::vector<std::string> RewardTexts(int column) {
    std::vector<std::string> out;
    ui::EvUiListBox* list = Rewards();
    for (int row = 0; list && row < list->getLineCount(); ++row) {
      ui::SUiListCell* cell = list->GetItem(row, column);
      out.push_back(column == 0 ? list->GetItemText(row, 0) : (cell && cell->pWidget ? cell->pWidget->getText() : ""));
    }
    return out;
  }

  int ThemeCount() {
    ui::EvUiListBox* list = Themes() ? Themes()->GetDropdownList() : nullptr;
    return list ? list->getLineCount() : -1;
  }

  std::string achieveTable = kAchieves;
  std::string rewardTable = kRewards;
  std::string requireTable = kRequires;
  std::string messageTable = "STRID,LAN\nmsg_ach_readme,About\n";
  CGsAchieveClt* achieve = nullptr;
  std::vector<uint8_t> bytes;
};

}  // namespace

TEST_F(AchieveCltTest, TheButtonWaitsForTheLowestThemeLevelAndFlickersWithoutProgress) {
  EXPECT_EQ(achieve->ThemeThreshold(), 20);
  struct {
    int level;
    bool shown;
    int themes;
  } cases[] = {{1, false, 0}, {19, false, 0}, {20, true, 1}, {39, true, 1}, {40, true, 2}, {99, true, 2}};
  for (const auto& c : cases) {
    user->GetData().m_level = c.level;
    achieve->OnCreLevelUp(user);
    EXPECT_EQ(Shown(Button()), c.shown) << c.level;
    EXPECT_EQ(ThemeCount(), c.themes) << c.level;
  }
  // Without a record in the album the button does not flicker.
  EXPECT_FALSE(Button()->IsFlickerShown());
  // At entry the refresh runs before the record is handed over: no flicker yet.
  achieve->OnCreEnterWorld(user);
  ASSERT_NE(achieve->PlayerRecord(), nullptr);
  EXPECT_EQ(achieve->PlayerRecord()->GetEntries().size(), 3u);
  EXPECT_FALSE(Button()->IsFlickerShown());
  // A level-up with nothing done makes it flicker; progress anywhere stops it.
  achieve->OnCreLevelUp(user);
  EXPECT_TRUE(Button()->IsFlickerShown());
  Update(101, 0.5f);
  achieve->OnCreLevelUp(user);
  EXPECT_FALSE(Button()->IsFlickerShown());
  // Events of other creatures change nothing.
  CGameUser* other = GetGameWorld()->CreateUser();
  other->GetData().m_level = 1;
  achieve->OnCreEnterWorld(other);
  EXPECT_EQ(achieve->GetContainer(other), nullptr);
  achieve->OnCreLeaveWorld(other);
  EXPECT_NE(achieve->PlayerRecord(), nullptr);
  GetGameWorld()->DestroyObject(other, true);
}

// Tables without a theme: nobody below level 99 sees the button.
class AchieveNoThemeTest : public AchieveCltTest {
 protected:
  AchieveNoThemeTest() {
    achieveTable =
        "achievements\nID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,"
        "reqItems\n101,11,2,6,1,pond,see the pond,pond.tga,100,,,,,\n";
  }
};

TEST_F(AchieveNoThemeTest, TheThresholdStaysNinetyNine) {
  EXPECT_EQ(achieve->ThemeThreshold(), 99);
  for (int level : {1, 98, 99}) {
    user->GetData().m_level = level;
    achieve->OnCreLevelUp(user);
    EXPECT_EQ(Shown(Button()), level >= 99) << level;
    EXPECT_EQ(ThemeCount(), 0) << level;
  }
}

TEST_F(AchieveCltTest, RewardStepsAreReachedByTheRoundedPercent) {
  achieve->OnCreEnterWorld(user);
  // 49.95 rounds up to the step of 50.
  Update(100, 0.4995f);
  ASSERT_NE(achieve->GetAlbum().SelectedTheme(), nullptr);
  EXPECT_EQ(achieve->GetAlbum().SelectedTheme()->id, 100);
  EXPECT_EQ(Find("layWorld.frmPhilately.lbWhole.lbPcnt")->getText(), "49.95%");
  EXPECT_EQ(RewardTexts(0), (std::vector<std::string>{"  10%", "  20%", "  50%", "  60%", "  70%", "  80%"}));
  ui::EvUiListBox* list = Rewards();
  ASSERT_NE(list, nullptr);
  const uint32_t colours[] = {0xFFFFFF00, 0xFFFFFF00, 0xFFFFFF00, 0xFFFF0033, 0xFFFF0033, 0xFFFF0033};
  for (int row = 0; row < 6; ++row) {
    ASSERT_NE(list->GetItem(row, 0), nullptr);
    ui::EvUiWidget* cell = list->GetItem(row, 0)->pWidget;
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetTextColor(), colours[row]) << row;
    // The cell carries the state's id and the step's threshold.
    EXPECT_EQ(cell->getParam1(), 100u);
  }
  EXPECT_EQ(list->GetItem(2, 0)->pWidget->getParam2(), 50u);
  // The member's progress counts into the theme's.
  Update(101, 0.25f);
  EXPECT_EQ(Find("layWorld.frmPhilately.lbWhole.lbPcnt")->getText(), "74.95%");
  // A selected theme sends the request; none sends nothing.
  sender.sent.clear();
  achieve->GetAlbum().OnTakeReward(nullptr, nullptr);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"EV_C2S_GETREWARD"});
  Themes()->RemoveAllItems();
  sender.sent.clear();
  achieve->GetAlbum().OnTakeReward(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(AchieveCltTest, AStepOfAnotherPartyGetsNoRow) {
  user->GetData().m_level = 40;
  achieve->OnCreEnterWorld(user);
  achieve->OnCreLevelUp(user);
  ASSERT_EQ(ThemeCount(), 2);
  Themes()->Select(1);
  ASSERT_EQ(achieve->GetAlbum().SelectedTheme()->id, 102);
  // Party 0: only the step for every party is listed.
  EXPECT_EQ(RewardTexts(0), std::vector<std::string>{"  20%"});
  user->GetData().m_party = 5;
  Themes()->Select(1);
  EXPECT_EQ(RewardTexts(0), (std::vector<std::string>{"  10%", "  20%"}));
}

TEST_F(AchieveCltTest, ShortOrLyingUpdatesKeepTheRecord) {
  achieve->OnCreEnterWorld(user);
  Update(101, 0.25f);
  ASSERT_FLOAT_EQ(achieve->PlayerRecord()->Find(101)->progress, 0.25f);
  Update(101, 0.75f, 3);  // cut short
  Update(9999, 0.75f);    // an id the tables lack
  EXPECT_FLOAT_EQ(achieve->PlayerRecord()->Find(101)->progress, 0.25f);
  achieve->OnAchieveUpdate(nullptr);
  // Without a record nothing is read.
  achieve->OnCreLeaveWorld(user);
  EXPECT_EQ(achieve->PlayerRecord(), nullptr);
  Update(101, 0.5f);
  EXPECT_EQ(achieve->PlayerRecord(), nullptr);
}

TEST_F(AchieveCltTest, TheIconSelectionLastsUntilTheThemeOrItsPictureIsChosen) {
  achieve->OnCreEnterWorld(user);
  CAchieveUi& album = achieve->GetAlbum();
  EXPECT_EQ(album.GetSelectedIcon(), -1);
  album.SelectIcon(101);
  EXPECT_EQ(album.GetSelectedIcon(), 101);
  // Record updates keep it.
  Update(101, 0.5f);
  EXPECT_EQ(album.GetSelectedIcon(), 101);
  // An id of 0 or below is selected for the frames only.
  album.SelectIcon(0);
  EXPECT_EQ(album.GetSelectedIcon(), 0);
  album.OnPictureClick(nullptr, nullptr);
  EXPECT_EQ(album.GetSelectedIcon(), -1);
  album.SelectIcon(101);
  Themes()->Select(0);
  EXPECT_EQ(album.GetSelectedIcon(), -1);
  EXPECT_EQ(album.GetSelectedRewardThreshold(), -1);
}

namespace {

// A theme whose five reward steps each give a sword, and two members: one
// that asks for the sword (its stars), one without items.
class AchieveAlbumTest : public AchieveCltTest {
 protected:
  AchieveAlbumTest() {
    rewardTable =
        "rewards\nID,reward\n"
        "12,[10;IsUser;AddItem(500)][20;IsUser;AddItem(500)][30;IsUser;AddItem(500)][40;IsUser;AddItem(500)]"
        "[50;IsUser;AddItem(500)]\n";
    achieveTable =
        "achievements\n"
        "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,reqItems\n"
        "100,1,2,6,20,wolves,kill ten wolves,wolf.tga,100,bg.tga,1,101;103,12,\n"
        "101,11,2,6,1,pond,see the pond,ic_action_sit.tga,100,,,,,500\n"
        "103,13,2,6,1,hill,climb the hill,ic_action_attack.tga,100,,,,,\n";
  }
  ui::EvUiWidget* Cell(ui::EvUiListBox* list, int row, int column) {
    ui::SUiListCell* cell = list ? list->GetItem(row, column) : nullptr;
    return cell ? cell->pWidget : nullptr;
  }
  std::string SwordName() {
    CItemClass* sword = items->FindItemClass(itemclt::SWORD);
    return sword ? sword->m_Name : "<no sword>";
  }
  // The album shown over the player's progress, its first icon box and the
  // icon in its first line.
  void ShowAlbumAtItsFirstIcon(ui::EvUiEditBox** box, const ui::SUiRichTextItem** icon) {
    achieve->OnCreEnterWorld(user);
    Update(101, 0.5f);
    Update(103, 0.5f);
    Update(100, 0.1f);
    CAchieveUi& album = achieve->GetAlbum();
    album.Show();
    *box = dynamic_cast<ui::EvUiEditBox*>(album.GetIconBox(0));
    ASSERT_NE(*box, nullptr);
    ASSERT_GT((*box)->GetLineCount(), 0);
    *icon = nullptr;
    for (const ui::SUiRichTextItem& item : (*box)->GetLine(0)->items)
      if (item.kind == ui::SUiRichTextItem::IMAGE) *icon = &item;
    ASSERT_NE(*icon, nullptr);
  }
  static std::string HintText(const ui::EvUiWidget* w) {
    std::string text;
    ui::EvUiRichText hint = w->GetHintRichText();
    for (int32_t l = 0; l < hint.GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& item : hint.GetLine(l)->items) text += item.text;
    return text;
  }
};

}  // namespace

TEST_F(AchieveAlbumTest, RewardItemsShowTheirHintsAndTheFourthUnreachedStepIsASecret) {
  achieve->OnCreEnterWorld(user);
  Update(100, 0.15f);  // the step of 10 is reached, the four others not
  ui::EvUiListBox* list = Rewards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getLineCount(), 5);
  for (int row = 0; row < 5; ++row) {
    const bool hidden = row >= 4;  // the fourth unreached step
    ui::EvUiWidget* icon = Cell(list, row, 1);
    ui::EvUiWidget* name = Cell(list, row, 2);
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getText(), hidden ? "????????" : SwordName()) << row;
    if (hidden) {
      EXPECT_EQ(name->GetTextColor(), 0xFFFF0033u) << row;
    }
    for (ui::EvUiWidget* cell : {icon, name}) {
      EXPECT_EQ(cell->TestFlag(ui::UIFLAG_HINT, false), !hidden) << row;
      EXPECT_TRUE(cell->TestFlag(ui::UIFLAG_MOUSEEVENT, false)) << row;
      // Both cells carry the item's hint, which names it.
      EXPECT_NE(HintText(cell).find(SwordName()), std::string::npos) << row << ": " << HintText(cell);
    }
  }
}

TEST_F(AchieveAlbumTest, TheStarsOfAMemberFollowItsProgress) {
  struct {
    float progress;
    int lit;
    const char* percent;
  } cases[] = {{0.0f, 0, "0.00%"}, {0.35f, 3, "35.00%"}, {0.99f, 9, "99.00%"}, {1.0f, 10, "100.00%"}};
  achieve->OnCreEnterWorld(user);
  ui::EvUiListBox* list = dynamic_cast<ui::EvUiListBox*>(Find("layWorld.frmPhilately.lbProgress.4001"));
  ASSERT_NE(list, nullptr);
  ui::EvUiWidget* templ = Find("layWorld.frmPhilately.frmTheme.lbAchievePoints");
  ASSERT_NE(templ, nullptr);
  const int stars = templ->GetChildren()->GetCount();
  ASSERT_EQ(stars, 10);
  for (const auto& c : cases) {
    Update(103, 0.0f);
    Update(101, c.progress);
    // One member asks for items: its name row, then its star row.
    ASSERT_EQ(list->getLineCount(), 2) << c.progress;
    EXPECT_EQ(Cell(list, 0, 1)->getText(), SwordName());
    EXPECT_TRUE(Cell(list, 0, 1)->TestFlag(ui::UIFLAG_HINT, false));
    ui::EvUiWidget* row = Cell(list, 1, 1);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->GetChildren(), nullptr);
    ASSERT_EQ(row->GetChildren()->GetCount(), stars) << c.progress;
    int lit = 0;
    for (int i = 0; i < stars; ++i) {
      ui::EvUiWidget* star = row->GetChildren()->GetAt(i);
      // The stars keep the template's places within the row.
      EXPECT_EQ(star->GetRect().left - row->GetRect().left,
                templ->GetChildren()->GetAt(i)->GetRect().left - templ->GetRect().left);
      EXPECT_EQ(star->getEnable(), i < c.lit) << c.progress << " star " << i;
      lit += star->getEnable();
    }
    EXPECT_EQ(lit, c.lit);
    EXPECT_TRUE(row->TestFlag(ui::UIFLAG_HINT, false));
    EXPECT_NE(HintText(row).find(c.percent), std::string::npos) << HintText(row);
  }
}

TEST_F(AchieveAlbumTest, AWildProgressFromTheServerReachesNothingOrEverything) {
  struct {
    const char* what;
    float progress;
    bool reached;
    int lit;
  } const cases[] = {
      {"not a number", std::numeric_limits<float>::quiet_NaN(), false, 0},
      {"far past the end", 1e10f, true, 10},
      {"endless", std::numeric_limits<float>::infinity(), true, 10},
      {"far below nothing", -1e10f, false, 0},
      {"endlessly below", -std::numeric_limits<float>::infinity(), false, 0},
  };
  achieve->OnCreEnterWorld(user);
  ui::EvUiListBox* members = dynamic_cast<ui::EvUiListBox*>(Find("layWorld.frmPhilately.lbProgress.4001"));
  ASSERT_NE(members, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The theme's progress is its member's: the reward steps and the
    // member's stars both follow it.
    Update(103, 0.0f);
    Update(100, 0.0f);
    Update(101, c.progress);
    ui::EvUiListBox* steps = Rewards();
    ASSERT_NE(steps, nullptr);
    ASSERT_EQ(steps->getLineCount(), 5);
    for (int row = 0; row < 5; ++row) {
      ui::EvUiWidget* cell = Cell(steps, row, 0);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->GetTextColor(), c.reached ? 0xFFFFFF00u : 0xFFFF0033u) << row;
    }
    ui::EvUiWidget* stars = Cell(members, 1, 1);
    ASSERT_NE(stars, nullptr);
    ASSERT_NE(stars->GetChildren(), nullptr);
    int lit = 0;
    for (int i = 0; i < stars->GetChildren()->GetCount(); ++i) lit += stars->GetChildren()->GetAt(i)->getEnable();
    EXPECT_EQ(lit, c.lit);
  }
}

TEST_F(AchieveAlbumTest, TheIconBoxesCarryTheMembersAndTheHoverHintReadsTheIdAsRichText) {
  achieve->OnCreEnterWorld(user);
  Update(101, 0.5f);
  Update(103, 0.5f);
  Update(100, 0.1f);
  CAchieveUi& album = achieve->GetAlbum();
  // The frames come from the shared sheet.
  EXPECT_NE(album.GetSelectedFrame(), nullptr);
  EXPECT_NE(album.GetNormalFrame(), nullptr);
  struct {
    int box;
    const char* id;
  } boxes[] = {{0, "101"}, {1, "103"}};
  for (const auto& b : boxes) {
    auto* box = dynamic_cast<ui::EvUiEditBox*>(album.GetIconBox(b.box));
    ASSERT_NE(box, nullptr);
    std::vector<std::string> ids;
    for (int32_t l = 0; l < box->GetLineCount(); ++l)
      for (const ui::SUiRichTextItem& item : box->GetLine(l)->items)
        if (item.kind == ui::SUiRichTextItem::IMAGE) ids.push_back(item.strParam);
    EXPECT_EQ(ids, std::vector<std::string>{b.id}) << b.box;
  }
  // The hint of the first box is read as rich text from the id it was
  // given: a bare number is none, so what the box held before is gone and
  // the hint stays empty.
  ui::EvUiWidget* first = album.GetIconBox(0);
  ui::EvUiRichText before;
  ASSERT_TRUE(before.LoadFromString("<UiRichText><Line><Items><Item text=\"old\"/></Items></Line></UiRichText>",
                                    false, false));
  first->SetHintRichText(before);
  ASSERT_EQ(HintText(first), "old");
  first->SetParam1(101);
  album.OnIconHint(first, nullptr);
  EXPECT_EQ(HintText(first), "");
  EXPECT_EQ(first->GetHintRichText().GetLineCount(), 0);
}

TEST_F(AchieveAlbumTest, HoveringAnIconShowsNoBoxWithItsBareIdAndAClickSelectsIt) {
  CAchieveUi& album = achieve->GetAlbum();
  ui::EvUiEditBox* box = nullptr;
  const ui::SUiRichTextItem* icon = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowAlbumAtItsFirstIcon(&box, &icon));
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const int x = (icon->rect[0] + icon->rect[2]) / 2, y = (icon->rect[1] + icon->rect[3]) / 2;
  desktop.OnMouseMove(x, y);
  ASSERT_EQ(box->GetItemAtPoint(ui::SUiPoint(desktop.GetMouseX(), desktop.GetMouseY())), icon);
  album.OnIconHover(box, nullptr);
  ui::EvUiWidget* form = box->GetHintForm();
  ASSERT_NE(form, nullptr);
  // The hint is asked for and the form moved beside the mouse, but the id
  // is no hint text: no box shows.
  EXPECT_FALSE(form->getVisible());
  EXPECT_EQ(form->GetRect().left, x + 2);
  EXPECT_EQ(form->GetRect().top, y + 2);
  EXPECT_EQ(HintText(box), "");
  // The box keeps neither the id nor the hint flag afterwards.
  EXPECT_EQ(box->getParam1(), 0u);
  EXPECT_FALSE(box->TestFlag(ui::UIFLAG_HINT, false));
  // A click there selects the icon; off every icon the hint goes.
  album.OnIconClick(box, nullptr);
  EXPECT_EQ(album.GetSelectedIcon(), 101);
  desktop.OnMouseMove(1, 1);
  album.OnIconHover(box, nullptr);
  EXPECT_FALSE(form->getVisible());
  EXPECT_EQ(album.GetSelectedIcon(), 101);
}

// The album is closed while the pointer rests on a member's icon: the icon
// box, which the desktop made the hint's owner, lets it go with the album,
// and no hint stays over the world.
TEST_F(AchieveAlbumTest, AnIconHintGoesWhenTheAlbumIsClosedUnderThePointer) {
  CAchieveUi& album = achieve->GetAlbum();
  ui::EvUiEditBox* box = nullptr;
  const ui::SUiRichTextItem* icon = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowAlbumAtItsFirstIcon(&box, &icon));
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const int x = (icon->rect[0] + icon->rect[2]) / 2, y = (icon->rect[1] + icon->rect[3]) / 2;
  // The desktop hands the move to the box, whose handler shows the hint.
  desktop.OnMouseMove(x, y);
  ASSERT_EQ(desktop.GetHighlightWidget(), box);
  ui::EvUiWidget* form = box->GetHintForm();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(desktop.GetHintOwner(), box);
  EXPECT_FALSE(form->getVisible()) << "the bare id shows in a box";
  EXPECT_EQ(form->GetRect().left, x + 2);
  album.Hide();
  EXPECT_NE(desktop.GetHintOwner(), box) << "the closed album's box still owns the hint";
  EXPECT_FALSE(form->getVisible()) << "the icon's hint stays after the album is closed";
  desktop.Tick(16);
  EXPECT_FALSE(form->getVisible());
}

namespace {

// A theme whose reward tier is keyed by its own id, with three steps of a
// sword; a member of the first box whose own conquest member (105) asks for
// two bears, and the theme's conquest member (104) asking for three wolves.
class AchieveRewardTest : public AchieveCltTest {
 protected:
  AchieveRewardTest() {
    rewardTable = "rewards\nID,reward\n100,[10;IsUser;AddItem(500)][50;IsUser;AddItem(500)][90;IsUser;AddItem(500)]\n";
    achieveTable =
        "achievements\n"
        "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,reqItems\n"
        "100,1,2,6,20,wolves,kill ten wolves,wolf.tga,100,bg.tga,,101;104,100,\n"
        "101,11,2,6,1,pond,see the pond,pond.tga,100,,,105,,\n"
        "104,12,2,6,1,pack,beat the pack,pack.tga,100,,1,,,\n"
        "105,12,2,6,1,den,clear the den,den.tga,100,,3,,,\n";
    requireTable = "requirements\nID,type,desc,tarid,req\n1,1,kill wolves,77,3\n3,1,kill bears,78,2\n";
    messageTable =
        "STRID,LAN\nmsg_ach_readme,About\nmsg_ach_conquer_unfinish,%s is not conquered\n"
        "msg_school16,%d-%d-%d\nmsg_ach_req_killnpc,%s %d/%d\n";
  }
  void SetUp() override {
    npcs = new CTestResTable<SNpc>();
    npcs->Add(77).Name = "Wolf";
    npcs->Add(78).Name = "Bear";
    SetNpcTable(npcs);
    AchieveCltTest::SetUp();
  }
  void TearDown() override {
    AchieveCltTest::TearDown();
    SetNpcTable(nullptr);
  }
  struct SStep {
    int32_t threshold;
    uint8_t done;
  };
  // An update of one state with its requirement counts and its steps.
  void Send(int32_t id, float progress, uint32_t time, const std::vector<std::pair<int32_t, int32_t>>& counts,
            const std::vector<SStep>& steps = {}, int32_t tierId = -1) {
    if (tierId == -1) tierId = id;
    ev_base::EvMemPacket out(4096, 16);
    out.BeginWrite();
    const auto put = [&](const void* v, int n) { out.WriteBytes(v, n); };
    const int32_t one = 1;
    put(&one, 4);
    put(&id, 4);
    put(&progress, 4);
    put(&time, 4);
    const int32_t n = static_cast<int32_t>(counts.size());
    put(&n, 4);
    for (const auto& c : counts) {
      put(&c.first, 4);
      put(&c.second, 4);
    }
    const int32_t tiers = steps.empty() ? 0 : 1;
    put(&tiers, 4);
    if (tiers) {
      put(&tierId, 4);
      const int32_t k = static_cast<int32_t>(steps.size());
      put(&k, 4);
      for (const SStep& s : steps) {
        const int32_t when = s.done ? 5 : 0;
        put(&s.threshold, 4);
        put(&s.done, 1);
        put(&when, 4);
      }
    }
    bytes.assign(out.GetByteBuffer(), out.GetByteBuffer() + out.GetBytePosition());
    ev_base::EvMemPacket in(4096, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    achieve->OnAchieveUpdate(&in);
  }
  ui::EvUiWidget* Cell(int row, int column) {
    ui::SUiListCell* cell = Rewards() ? Rewards()->GetItem(row, column) : nullptr;
    return cell ? cell->pWidget : nullptr;
  }
  bool Marked(int row) {
    ui::EvUiWidget* icon = Cell(row, 1);
    ui::EvUiWidget* name = Cell(row, 2);
    EXPECT_TRUE(icon && name) << row;
    EXPECT_EQ(icon && icon->IsHighlightLocked(), name && name->IsHighlightLocked()) << row;
    return icon && icon->IsHighlightLocked();
  }
  static std::string Lines(const ui::EvUiRichText& text, std::vector<uint32_t>* colours = nullptr) {
    std::string out;
    for (int32_t l = 0; l < text.GetLineCount(); ++l) {
      if (l) out += "|";
      for (const ui::SUiRichTextItem& item : text.GetLine(l)->items) {
        out += item.text;
        if (colours && !item.text.empty()) colours->push_back(item.color);
      }
    }
    return out;
  }
  std::string Description() {
    auto* box = dynamic_cast<ui::EvUiEditBox*>(Find("layWorld.frmPhilately.lbProgress.ebxDesc"));
    std::string out;
    for (int32_t l = 0; box && l < box->GetLineCount(); ++l) {
      if (l) out += "|";
      for (const ui::SUiRichTextItem& item : box->GetLine(l)->items) out += item.text;
    }
    return out;
  }
  CTestResTable<SNpc>* npcs = nullptr;
};

}  // namespace

TEST_F(AchieveRewardTest, ChoosingAStepMarksItsRowAndOpensTheButtonOnlyWhenItCanBeTaken) {
  achieve->OnCreEnterWorld(user);
  Send(100, 0.5f, 0, {}, {{10, 1}, {50, 0}, {90, 0}});
  ui::EvUiListBox* list = Rewards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getLineCount(), 3);
  ui::EvUiWidget* take = Find("layWorld.frmPhilately.btnDraw");
  ASSERT_NE(take, nullptr);
  EXPECT_FALSE(take->getEnable()) << "disabled until a step is chosen";
  // The taken step is grey, the reached one yellow, the open one red.
  const uint32_t colours[] = {0xFF999999, 0xFFFFFF00, 0xFFFF0033};
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 0)->GetTextColor(), colours[row]) << row;
  CAchieveUi& album = achieve->GetAlbum();
  const struct {
    int row;
    bool enabled;
  } picks[] = {{1, true}, {2, false}, {0, false}, {1, true}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.row);
    list->SelectRow(pick.row);  // what a click on the row does
    EXPECT_TRUE(list->GetSelection().empty()) << "the list keeps no selection";
    for (int row = 0; row < 3; ++row) EXPECT_EQ(Marked(row), row == pick.row) << row;
    EXPECT_EQ(take->getEnable(), pick.enabled);
    EXPECT_EQ(album.GetSelectedRewardAchieve(), 100);
    EXPECT_EQ(album.GetSelectedRewardThreshold(), static_cast<int32_t>(Cell(pick.row, 0)->getParam2()));
  }
  // The chosen step goes out with the theme.
  sender.sent.clear();
  album.OnTakeReward(take, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"EV_C2S_GETREWARD"});
  ASSERT_EQ(sender.sent[0].body.size(), 12u);
  int32_t values[3] = {};
  memcpy(values, sender.sent[0].body.data(), sizeof values);
  EXPECT_EQ(values[0], 100);
  EXPECT_EQ(values[1], 100);
  EXPECT_EQ(values[2], 50);
}

// The same theme whose reward tiers have their own id (300), not the theme's.
class AchieveOwnRewardIdTest : public AchieveRewardTest {
 protected:
  AchieveOwnRewardIdTest() {
    rewardTable = "rewards\nID,reward\n300,[10;IsUser;AddItem(500)][50;IsUser;AddItem(500)][90;IsUser;AddItem(500)]\n";
    achieveTable =
        "achievements\n"
        "ID,type,faction,party,activeLev,name,desc,mainflag,maxprog,background,reqs,depends,rewards,reqItems\n"
        "100,1,2,6,20,wolves,kill ten wolves,wolf.tga,100,bg.tga,,101;104,300,\n"
        "101,11,2,6,1,pond,see the pond,pond.tga,100,,,105,,\n"
        "104,12,2,6,1,pack,beat the pack,pack.tga,100,,1,,,\n"
        "105,12,2,6,1,den,clear the den,den.tga,100,,3,,,\n";
  }
};

TEST_F(AchieveOwnRewardIdTest, AReachedStepOpensTheButtonWhenTheTiersHaveTheirOwnId) {
  achieve->OnCreEnterWorld(user);
  Send(100, 0.5f, 0, {}, {{10, 1}, {50, 0}, {90, 0}}, 300);
  ui::EvUiListBox* list = Rewards();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->getLineCount(), 3);
  ui::EvUiWidget* take = Find("layWorld.frmPhilately.btnDraw");
  ASSERT_NE(take, nullptr);
  CAchieveUi& album = achieve->GetAlbum();
  const struct {
    int row;
    bool enabled;
  } picks[] = {{1, true}, {2, false}, {0, false}};
  for (const auto& pick : picks) {
    SCOPED_TRACE(pick.row);
    list->SelectRow(pick.row);
    EXPECT_EQ(take->getEnable(), pick.enabled);
  }
  // The request still names the theme and the achievement.
  list->SelectRow(1);
  sender.sent.clear();
  album.OnTakeReward(take, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"EV_C2S_GETREWARD"});
  int32_t values[3] = {};
  ASSERT_EQ(sender.sent[0].body.size(), sizeof values);
  memcpy(values, sender.sent[0].body.data(), sizeof values);
  EXPECT_EQ(values[0], 100);
  EXPECT_EQ(values[1], 100);
  EXPECT_EQ(values[2], 50);
}

TEST_F(AchieveRewardTest, TheConquestLineTellsWhatIsLeftOrWhenItWasDone) {
  achieve->OnCreEnterWorld(user);
  ui::EvUiWidget* line = Find("layWorld.frmPhilately.lbDownTime");
  ASSERT_NE(line, nullptr);
  Send(104, 0.0f, 0, {{1, 2}});
  Send(100, 0.2f, 0, {});
  EXPECT_EQ(line->getText(), "wolves is not conquered");
  EXPECT_EQ(line->GetTextColor(), 0xFF99AABBu);
  // Every wolf beaten: the day and the time of the completion.
  const uint32_t done = 1300000000u;
  Send(104, 1.0f, done, {{1, 3}});
  const time_t t = done;
  struct tm local {};
  localtime_r(&t, &local);
  char expected[64];
  snprintf(expected, sizeof expected, "%d-%d-%d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
           local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  EXPECT_EQ(line->getText(), expected);
  EXPECT_EQ(line->GetTextColor(), 0xFFFFFF00u);
}

TEST_F(AchieveRewardTest, TheConquestHintCountsTheKillsOfThePickedIconOrOfTheTheme) {
  achieve->OnCreEnterWorld(user);
  Send(104, 0.0f, 0, {{1, 1}});
  Send(105, 1.0f, 0, {{3, 2}});
  Send(100, 0.2f, 0, {});
  ui::EvUiWidget* line = Find("layWorld.frmPhilately.lbDownTime");
  ASSERT_NE(line, nullptr);
  ASSERT_TRUE(line->TestFlag(ui::UIFLAG_HINT, false));
  line->ShowHint();  // what the pointer resting on the line does
  std::vector<uint32_t> colours;
  EXPECT_EQ(Lines(line->GetHintRichText(), &colours), "Wolf 1/3");
  EXPECT_EQ(colours, std::vector<uint32_t>{0xFFFF6666u});
  // With the pond picked, its own conquest member speaks.
  achieve->GetAlbum().SelectIcon(101);
  line->ShowHint();
  colours.clear();
  EXPECT_EQ(Lines(line->GetHintRichText(), &colours), "Bear 2/2");
  EXPECT_EQ(colours, std::vector<uint32_t>{0xFFFFFF00u});
}

TEST_F(AchieveRewardTest, TheDescriptionFollowsThePickedIconAndFallsBackToTheTheme) {
  achieve->OnCreEnterWorld(user);
  Send(100, 0.2f, 0, {});
  EXPECT_EQ(Description(), "About|kill ten wolves");
  CAchieveUi& album = achieve->GetAlbum();
  album.SelectIcon(101);
  EXPECT_EQ(Description(), "About|see the pond");
  album.SelectIcon(0);  // selected for the frames only
  EXPECT_EQ(Description(), "About|see the pond");
  album.OnPictureClick(nullptr, nullptr);
  EXPECT_EQ(Description(), "About|kill ten wolves");
}
