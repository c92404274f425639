// The team finder over the sample world layout: the window's pages and
// combos, the posted wishes and searches as the server receives them, the
// guards against a second request within a second, the result list read
// from the server's message (also when cut short), and the checks that end
// in a notice instead of a request.
#include <cstring>
#include <memory>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "team_finder/team_build_clt.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_team/team_data.h"
#include "shared/gs_team/team_test_support.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_combobox.h"
#include "ui/widgets/evui_listbox.h"

// The finder with its requests kept instead of sent.
class CGameSystemTeamBuildCltTest : public CGameSystemTeamBuildClt {
  EV_OBJECT_DECLARE(CGameSystemTeamBuildCltTest)

 public:
  struct SRequest {
    uint16_t cmd = 0;
    std::vector<uint32_t> values;
  };
  std::vector<SRequest> requests;
  uint32_t clock = 1000;
  CGameSystemTeamBuildCltTest() {
    m_now = [this] { return clock; };
  }

 protected:
  bool SendRequest(ev_base::EvMemPacket* packet) override {
    SRequest r;
    const uint8_t* bytes = packet->GetByteBuffer();
    const int used = packet->GetBytePosition();
    if (used < GAME_SYSTEM_HEADER_SIZE) return false;
    memcpy(&r.cmd, bytes + 3, 2);
    for (int at = GAME_SYSTEM_HEADER_SIZE; at + 4 <= used; at += 4) {
      uint32_t v = 0;
      memcpy(&v, bytes + at, 4);
      r.values.push_back(v);
    }
    requests.push_back(r);
    return true;
  }
};
EV_OBJECT_IMPLEMENT(CGameSystemTeamBuildCltTest, CGameSystemTeamBuildClt, 0, nullptr)

namespace team_build_clt_test {

namespace {

const char kMessages[] =
    "STRID,LAN\nmsg_tb_name,Finder\nmsg_tb_type_fb,Instance\nmsg_tb_type_task,Task\n"
    "msg_tb_already_inteam,in a team\nmsg_tb_select_type,choose\nmsg_tb_nouser,nobody\n"
    "\"\"\"msg_tbtxt_search\"\"\",searching\nmsg_tbtxt_search_result,found %d\n"
    "GUILD_LIST_NAME,Name\nGUILD_LIST_LEVEL,Level\nGUILD_LIST_PARTY,Class\nGUILD_LIST_AREA,Area\n";

// One result entry in its wire form.
void PutEntry(ev_base::EvMemPacket& p, uint32_t object, const char* name, const char* area, uint16_t level,
              uint8_t party) {
  const uint64_t second = 7;
  p.WriteBytes(&object, 4);
  p.WriteBytes(&second, 8);
  p.WriteString(name);
  p.WriteString(area);
  p.WriteBytes(&level, 2);
  p.WriteBytes(&party, 1);
}

// Keeps every "PopPopmenu" (the broadcast keeps its subscribers).
class CPopRecorder : public ev_base::EvObject {
  EV_OBJECT_DECLARE(CPopRecorder)

 public:
  void OnPop(const void* object) {
    const SPopmenuObject* o = static_cast<const SPopmenuObject*>(object);
    objects.push_back(*o);
  }
  std::vector<SPopmenuObject> objects;
};
EV_OBJECT_IMPLEMENT(CPopRecorder, ev_base::EvObject, 0, nullptr)
CPopRecorder* Pops() {
  static CPopRecorder* recorder = nullptr;
  static ev_base::EvEventBroadcast* subscribed = nullptr;
  if (!recorder) recorder = new CPopRecorder();
  if (subscribed != GetEventBroadcast()) {
    GetEventBroadcast()->Subscribe(&g_evPopPopmenu, recorder, EV_HANDLER(&CPopRecorder::OnPop));
    subscribed = GetEventBroadcast();
  }
  return recorder;
}

class TeamBuildCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ResetTeamSystemSlot();
    ASSERT_TRUE(StartWorldUi(kMessages)) << All();
    ectypes = ectypetest::StartEctype(ectypetest::EctypeRow(1, 5, 1, "1,1,0", "10,,,,,,,,,") +
                                      ectypetest::EctypeRow(2, 6, 1, "1,1,0", "30,,,,,,,,,") +
                                      ectypetest::EctypeRow(3, 50, 1, "1,1,0", "1,,,,,,,,,"));
    ASSERT_NE(ectypes, nullptr) << All();
    manager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(manager);
    ev_base::EvIni ini;
    ASSERT_TRUE(
        ini.LoadString("[game system]\nteam = CGameSystemTeamTest\nteambuild = CGameSystemTeamBuildCltTest\n"));
    ASSERT_TRUE(manager->Init(&ini)) << All();
    finder = static_cast<CGameSystemTeamBuildCltTest*>(FindGsTeamBuildClt());
    ASSERT_NE(finder, nullptr);
    me = GetGameWorld()->CreateUser();
    me->m_dbid = 4242;
    me->GetData().m_name = "Me";
    me->GetData().m_level = 20;
    GetGameWorld()->AddUser(me);
    SetUser(me);
  }
  void TearDown() override {
    if (me) {
      SetUser(nullptr);
      GetGameWorld()->RemoveUser(me);
    }
    if (ectypes) ectypes->Exit();
    ectypes.reset();
    itemclt::ItemClientTest::TearDown();
    ResetTeamSystemSlot();
  }
  // Chooses the item of that value in the combo, as a click on its row does.
  void Choose(ui::EvUiComboBox* combo, intptr_t value) {
    for (int i = 0; i < combo->GetDropdownList()->getLineCount(); ++i) {
      combo->Select(i);
      if (reinterpret_cast<intptr_t>(combo->GetSelectedValue()) == value) {
        ui::SUiEvent event(0);
        combo->m_OnUpdateText.Fire(combo, &event);
        return;
      }
    }
    ADD_FAILURE() << "no item of value " << value;
  }
  // The page's own flag: the window around it is hidden in these tests.
  static bool Shown(const ui::EvUiWidget* page) { return page->TestFlag(ui::UIFLAG_SHOW, false); }
  void Click(ui::EvUiWidget* widget) {
    ui::SUiEvent event(0);
    widget->m_OnLClick.Fire(widget, &event);
  }
  void ListMessage(ev_base::EvMemPacket& p, int cut = 0) {
    std::vector<uint8_t> bytes(p.GetByteBuffer(), p.GetByteBuffer() + p.GetBytePosition() - cut);
    ev_base::EvMemPacket in(static_cast<int>(bytes.size()) + 16, 16);
    in.LoadForRead(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    finder->OnMsgList(&in);
  }
  std::string LastBoxText() const {
    if (!g_pUiMain || g_pUiMain->GetMessageBoxCount() == 0) return std::string();
    ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
    return box && box->GetMessage() ? box->GetMessage()->getText() : std::string();
  }

  std::unique_ptr<CGsEctype> ectypes;
  CGameSystemTeamBuildCltTest* finder = nullptr;
  CGameUser* me = nullptr;
};

TEST_F(TeamBuildCltTest, TheWindowStartsHiddenOnThePostPageWithItsColumnsAndTypes) {
  ASSERT_NE(finder->GetFinderForm(), nullptr);
  EXPECT_FALSE(finder->GetFinderForm()->getVisible());
  EXPECT_TRUE(Shown(finder->GetPostPage()));
  EXPECT_FALSE(Shown(finder->GetSearchPage()));
  ui::EvUiWidget* move = nullptr;
  ASSERT_TRUE(UiFindWidget("layWorld.frMove.History4", &move));
  EXPECT_EQ(move->getText(), "Finder");
  move->Release();
  ui::EvUiListBox* list = finder->GetResultList();
  ASSERT_EQ(list->GetColumnCount(), 4);
  const int widths[] = {60, 40, 60, 70};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->GetColumnWidth(i), widths[i]) << i;
  EXPECT_EQ(TeamBuildTypeText(1), "Instance");
  EXPECT_EQ(TeamBuildTypeText(2), "Task");
  EXPECT_EQ(TeamBuildTypeText(3), "");
  EXPECT_EQ(TeamBuildTypeFromText("Task"), 2);
  EXPECT_EQ(TeamBuildTypeFromText("Other"), 0);
  // The tabs switch the pages.
  ui::EvUiWidget* searchTab = nullptr;
  ASSERT_TRUE(UiFindWidget("layWorld.frmNewTeam.btUser", &searchTab));
  Click(searchTab);
  searchTab->Release();
  EXPECT_TRUE(Shown(finder->GetSearchPage()));
  EXPECT_FALSE(Shown(finder->GetPostPage()));
}

TEST_F(TeamBuildCltTest, OnlyInstancesUpToThePlayersLevelBelowFiftyAreOffered) {
  Choose(finder->GetWishType(0), TEAM_BUILD_TYPE_ECTYPE);
  ui::EvUiComboBox* targets = finder->GetWishTarget(0);
  std::vector<intptr_t> offered;
  for (int i = 0; i < targets->GetDropdownList()->getLineCount(); ++i) {
    targets->Select(i);
    offered.push_back(reinterpret_cast<intptr_t>(targets->GetSelectedValue()));
  }
  EXPECT_EQ(offered, std::vector<intptr_t>{5}) << "level 30 and id 50 are not offered";
}

TEST_F(TeamBuildCltTest, APostSendsThreePairsWithEmptyOnesAsZerosOncePerSecond) {
  Choose(finder->GetWishType(1), TEAM_BUILD_TYPE_ECTYPE);
  Choose(finder->GetWishTarget(1), 5);
  Click(finder->GetPostButton());
  ASSERT_EQ(finder->requests.size(), 1u);
  EXPECT_EQ(finder->requests[0].cmd, CGameSystemTeamBuildClt::REQ_POST);
  EXPECT_EQ(finder->requests[0].values, (std::vector<uint32_t>{0, 0, 1, 5, 0, 0}));
  EXPECT_FALSE(finder->GetPostButton()->getEnable());
  EXPECT_FALSE(finder->GetWishType(1)->getEnable());
  // The server's end of the post opens the page again; a post in the next
  // second is still ignored, two seconds later it goes.
  finder->OnMsgFinish(nullptr);
  EXPECT_TRUE(finder->GetPostButton()->getEnable());
  Choose(finder->GetWishType(0), TEAM_BUILD_TYPE_ECTYPE);
  Choose(finder->GetWishTarget(0), 5);
  finder->clock += 1;
  Click(finder->GetPostButton());
  EXPECT_EQ(finder->requests.size(), 1u);
  finder->clock += 1;
  Click(finder->GetPostButton());
  EXPECT_EQ(finder->requests.size(), 2u);
}

TEST_F(TeamBuildCltTest, APostWithoutAPairOrFromATeamEndsInANotice) {
  Choose(finder->GetWishType(0), TEAM_BUILD_TYPE_ECTYPE);
  Click(finder->GetPostButton());
  EXPECT_TRUE(finder->requests.empty());
  EXPECT_EQ(LastBoxText(), "choose");
  Choose(finder->GetWishTarget(0), 5);
  std::unique_ptr<CTeam> team(new CTeam());
  const CTeamMbr mine = CTeamMbr::CTeamMbr_FromCreature(me);
  team->AddMember(mine);
  mine.SetCreatureTeam(team.get());
  Click(finder->GetPostButton());
  mine.SetCreatureTeam(nullptr);
  EXPECT_TRUE(finder->requests.empty());
  EXPECT_EQ(LastBoxText(), "in a team");
}

TEST_F(TeamBuildCltTest, ASearchGoesOncePerSecondAndItsButtonWaitsThreeSeconds) {
  Click(finder->GetSearchButton());
  EXPECT_TRUE(finder->requests.empty()) << "nothing chosen";
  EXPECT_EQ(LastBoxText(), "choose");
  Choose(finder->GetSearchType(), TEAM_BUILD_TYPE_ECTYPE);
  Choose(finder->GetSearchTarget(), 5);
  Click(finder->GetSearchButton());
  Click(finder->GetSearchButton());
  ASSERT_EQ(finder->requests.size(), 1u);
  EXPECT_EQ(finder->requests[0].cmd, CGameSystemTeamBuildClt::REQ_SEARCH);
  EXPECT_EQ(finder->requests[0].values, (std::vector<uint32_t>{1, 5}));
  EXPECT_EQ(finder->GetStatusLabel()->getText(), "searching");
  EXPECT_FALSE(finder->GetSearchButton()->getEnable());
  finder->clock += 2;
  finder->OnTimer(CGameSystemTeamBuildClt::SEARCH_TIMER);
  EXPECT_FALSE(finder->GetSearchButton()->getEnable());
  finder->clock += 1;
  finder->OnTimer(CGameSystemTeamBuildClt::SEARCH_TIMER);
  EXPECT_TRUE(finder->GetSearchButton()->getEnable());
}

TEST_F(TeamBuildCltTest, TheResultListShowsWhatWasReadAndTheCount) {
  struct Case {
    int entries;
    int cut;  // bytes taken off the end
    size_t shown;
  } cases[] = {{0, 0, 0}, {2, 0, 2}, {2, 1, 1}, {1, 5, 0}};
  for (const Case& c : cases) {
    ev_base::EvMemPacket p(1024, 16);
    p.BeginWrite();
    for (int i = 0; i < c.entries; ++i) PutEntry(p, 700 + i, i ? "Bob" : "Ann", "North", 12 + i, 1);
    lines.clear();
    ListMessage(p, c.cut);
    EXPECT_EQ(Count("ERRO s2c_tb_list: entry") > 0, c.cut != 0) << All();
    ASSERT_EQ(finder->GetEntries().size(), c.shown) << c.entries << " " << c.cut;
    EXPECT_EQ(finder->GetResultList()->getLineCount(), static_cast<int32_t>(c.shown));
    TypedFormatter f("found %d");
    f.PutInt(static_cast<int32_t>(c.shown));
    EXPECT_EQ(finder->GetStatusLabel()->getText(), f.str());
  }
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  PutEntry(p, 701, "Bob", "North", 13, 2);
  ListMessage(p);
  ui::EvUiListBox* list = finder->GetResultList();
  EXPECT_EQ(list->GetItemText(0, 0), "Bob");
  EXPECT_EQ(list->GetItemText(0, 1), "13");
  EXPECT_EQ(list->GetItemText(0, 2), GetPartyName(2) ? GetPartyName(2) : "");
  EXPECT_EQ(list->GetItemText(0, 3), "North");
}

TEST_F(TeamBuildCltTest, AResultNeedsASelectionForItsButtonsAndMenu) {
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  PutEntry(p, 701, "Bob", "North", 13, 2);
  ListMessage(p);
  CPopRecorder* pops = Pops();
  pops->objects.clear();
  ui::SUiEvent event(0);
  finder->OnResultRightDown(finder->GetResultList(), &event);
  EXPECT_TRUE(pops->objects.empty());
  const size_t boxes = g_pUiMain->GetMessageBoxCount();
  finder->OnResultButton(nullptr, nullptr);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1);
  EXPECT_EQ(LastBoxText(), "nobody");
  finder->GetResultList()->SelectRow(0);
  finder->OnResultButton(nullptr, nullptr);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), boxes + 1) << "a valid selection shows nothing";
  finder->OnResultRightDown(finder->GetResultList(), &event);
  ASSERT_EQ(pops->objects.size(), 1u);
  EXPECT_EQ(pops->objects[0].dwObjId, 701u);
  EXPECT_EQ(pops->objects[0].strName, "Bob");
  EXPECT_EQ(pops->objects[0].nKind, SPopmenuObject::KIND_PLAYER);
  EXPECT_TRUE(pops->objects[0].bOnline);
}

// A right press on a result row selects it first, so the menu names the
// player under the pointer and not the row selected before.
TEST_F(TeamBuildCltTest, ARightPressOnAResultOpensTheMenuOfThatRow) {
  ev_base::EvMemPacket p(1024, 16);
  p.BeginWrite();
  PutEntry(p, 701, "Bob", "North", 13, 2);
  PutEntry(p, 702, "Ann", "South", 20, 1);
  ListMessage(p);
  ui::EvUiListBox* list = finder->GetResultList();
  ASSERT_EQ(list->getLineCount(), 2);
  list->SelectRow(0);
  const ui::SUiRect row = list->GetRowRect(1);
  ASSERT_GT(row.bottom, row.top);
  ui::SUiEvent press(ui::UIEVENT_MOUSEDOWN);
  press.Arg1 = ui::UIMB_RIGHT;
  press.Arg2 = static_cast<uintptr_t>(row.left + 2);
  press.Arg3 = static_cast<uintptr_t>(row.top + 2);
  list->OnCellRDown(list->GetItem(1, 0)->pWidget, &press);
  EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{1}));
  // The world layer's player menu opens on what the list broadcast.
  const SPopmenuObject& shown = GetUiLayerWorld()->GetPopmenu().GetObject();
  EXPECT_EQ(shown.dwObjId, 702u);
  EXPECT_EQ(shown.strName, "Ann");
}

TEST_F(TeamBuildCltTest, ShowingAndHidingTheWindowTellTheServer) {
  finder->GetFinderForm()->Show();
  finder->GetFinderForm()->Hide();
  ASSERT_EQ(finder->requests.size(), 2u);
  EXPECT_EQ(finder->requests[0].cmd, CGameSystemTeamBuildClt::REQ_OPENED);
  EXPECT_EQ(finder->requests[1].cmd, CGameSystemTeamBuildClt::REQ_CLOSED);
  EXPECT_TRUE(finder->requests[0].values.empty());
}

}  // namespace

}  // namespace team_build_clt_test
