// The dungeon windows drawn end to end: the client logs in to the loopback
// test server and enters the game with the dungeon system listed; what the
// server's dungeon share sends is shown by the client's UI engine over the
// sample world layout on the Direct3D 8 device's gl back end and read back.
// The message form stands where the layout puts it in its own background;
// the score list's rows run in kill order (more kills first), each in the
// colour its actor's side and state give it; the team window's member rows
// hold the members' text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dx8_test_support.h"
#include "game_client.h"
#include "game_client/dungeon/dungeon_clt_fixture.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/loopback_client_support.h"
#include "graph/evg_graph.h"
#include "gs_dungeon/dungeon_team_clt.h"
#include "gs_dungeon/gs_dungeon_clt.h"
#include "gs_dungeon/ui_dungeons.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/present.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_dungeon/gs_dungeon.h"
#include "support/loopback/loopback_dungeon.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_listbox.h"

namespace dungeon_loopback_gl_test {

namespace {

using worldgl::Near;

const DWORD kClear = 0xFF102030u;

// The colours the dungeon windows give their rows.
const DWORD kTitle = 0xFFE0E0E0u;  // side titles, online members
const DWORD kOwnLive = 0xFF20E020u;
const DWORD kOtherLive = 0xFFE02020u;
const DWORD kGone = 0xFF808080u;

// The back buffer of the device the client's engines made.
class BackBufferReader : public dx8test::Dx8Test {
 public:
  explicit BackBufferReader(ev_graph_dx8::EvgDeviceD3D8* device) : Dx8Test("gl") { m_device = device; }
  void TestBody() override {}
  using Dx8Test::BackBuffer;
};

// `top` over `under` at the top colour's alpha.
DWORD Over(DWORD top, DWORD under) {
  const int alpha = int(top >> 24);
  DWORD out = 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int v = (int((top >> s) & 0xFF) * alpha + int((under >> s) & 0xFF) * (255 - alpha) + 127) / 255;
    out |= DWORD(v) << s;
  }
  return out;
}

class DungeonLoopbackGlTest : public clienttest::LoopbackClientTest {
 protected:
  void SetUp() override {
    setenv("EVPLAT_D3D8", "gl", 1);
    LoopbackClientTest::SetUp();
    // The client's engines with the window, the gl device and the UI engine
    // over the sample UI and pictures.
    clienttest::Put("client_engine.ini",
                    "[base]\nName = \"test\"\n[base.engine]\nnet = \"local,EV_NetDeviceStd\"\n"
                    "script = \"local,EvScriptMgr\"\nactor = \"local,EvEngineActor\"\nwindow = \"local,EvWindowMgr\"\n"
                    "graph = \"local,EvGraph\"\nui = \"local,EvUi\"\n[base.localization]\nDefaultCodePage = \"GBK\"\n"
                    "[script]\nlanguage = \"lua\"\nlog = false\n"
                    "[base.log]\nPriority = 7\nConsole = false\n[window.device]\nClassName = \"EvWin32Window\"\n"
                    "CreateWnd = \"main\"\n[main]\nTitle = \"t\"\nx = 0\ny = 0\nw = 1024\nh = 768\n[graph.device]\n"
                    "ClassName = \"EvgDeviceD3D8\"\nFramework = \"EventFramework\"\nAutoCreate = true\n"
                    "[graph.texture.path]\npacked = \"packed/texture\"\n"
                    "[ui]\nDriver = \"Ev\"\nPath = \"ui/\"\nTexturePath = \"packed/texture/\"\nThemePath = \"ui/theme/\"\n"
                    "StartFile = \"ui/start.xml\"\nLanguageFile = \"local/local_and_language.ini\"\n");
    std::remove("packed");
    ASSERT_EQ(symlink(EV_CLIENT_DIR "/packed", "packed"), 0);
  }
  void TearDown() override {
    // The present system's minimap, whose hint holds pictures of this test's
    // gl device, goes before the device does, as the client's shut-down
    // takes it.
    GetPresent()->Shutdown();
    LoopbackClientTest::TearDown();
    // The systems' cached pointers and the windows' throttles go with the client.
    ResetGsDungeonCltCache();
    ResetGsDungeonCache();
    CUiDungeons::s_lastMsgQuit = 0;
    CUiDungeonRank::s_lastQuery = 0;
    setenv("EVPLAT_D3D8", "record", 1);
  }

  std::vector<DWORD> Draw() {
    auto* device = dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice());
    if (!device) return {};
    EXPECT_TRUE(device->Clear(false, true, true, kClear, 1.0f, 0));
    EXPECT_TRUE(device->BeginScene());
    ui::EvUiGetDesktop().Draw();
    device->EndScene();
    BackBufferReader reader(device);
    UINT height = 0;
    std::vector<DWORD> shot = reader.BackBuffer(&m_width, &height);
    return height == 768 ? shot : std::vector<DWORD>();
  }
  DWORD At(const std::vector<DWORD>& shot, int x, int y) const { return shot[size_t(y) * m_width + size_t(x)]; }
  // How many pixels of the band are the colour (a glyph's solid middle).
  int Ink(const std::vector<DWORD>& shot, const ui::SUiRect& band, DWORD colour) const {
    int n = 0;
    for (int y = band.top; y <= band.bottom; ++y)
      for (int x = band.left; x < band.right; ++x) n += Near(At(shot, x, y), colour, 24) ? 1 : 0;
    return n;
  }
  ui::EvUiMessageBox* BoxSaying(const std::string& text) const {
    for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i) {
      ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(i);
      if (box->IsFormVisible() && box->GetMessage()->getText() == text) return box;
    }
    return nullptr;
  }

  UINT m_width = 0;
};

TEST_F(DungeonLoopbackGlTest, TheMessageFormScoreListAndTeamWindowShowWhatTheServerSent) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("dungeon=1"));
  dungeonclt::PutDungeonLoopbackClient();
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_NE(dynamic_cast<ev_graph_dx8::EvgDeviceD3D8*>(EvGraph_GetDevice()), nullptr) << All();
  CGsDungeonClt* dungeon = GetGsDungeonClt();
  ASSERT_NE(dungeon, nullptr) << All();
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("dungeon", static_cast<int>(dungeon->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  GetUiLayerWorld()->Show();
  CUiDungeons* panels = dungeon->GetPanels();
  CDungeonTeamOperator_Clt* op = dungeon->GetOperator();
  ASSERT_TRUE(Pump([&] {
    return dungeon->FindTeam(LOOPBACK_DUNGEON_TEAM) && dungeon->FindDungeon(LOOPBACK_DUNGEON_ID) &&
           BoxSaying(std::string(kLoopbackDungeonInviter) + " invites you (" + kLoopbackDungeonInviterTeam + ")") && BoxSaying("room of dungeon_arena ready");
  })) << All();
  // The boxes in the middle of the screen answered, so that the form shows.
  BoxSaying("room of dungeon_arena ready")->ConfirmOk();
  BoxSaying(std::string(kLoopbackDungeonInviter) + " invites you (" + kLoopbackDungeonInviterTeam + ")")->ConfirmOk();

  // The message form, where the layout puts it, in its own background over
  // the clear colour; just outside it the clear colour.
  ASSERT_TRUE(panels->m_pMsgForm->getVisible());
  std::vector<DWORD> shot = Draw();
  ASSERT_FALSE(shot.empty());
  const ui::SUiRect form = panels->m_pMsgForm->GetRect();
  EXPECT_EQ(form.left, 312);
  EXPECT_EQ(form.top, 200);
  // Between the content (to 170) and the quit button (from 182), left of
  // the children (from 16).
  const DWORD background = Over(panels->m_pMsgForm->GetBackgroundColor(), kClear);
  EXPECT_TRUE(Near(At(shot, form.left + 8, form.top + 176), background, 6)) << "inside the form";
  EXPECT_TRUE(Near(At(shot, form.left - 3, form.top + 176), kClear, 2)) << "left of the form";
  EXPECT_FALSE(Near(background, kClear, 6)) << "the form differs from what is under it";

  // The player stands in the dungeon; the score list shows both sides.
  panels->m_pMsgForm->Hide();
  CGameUser* me = GetUser();
  me->m_curDungeon = LOOPBACK_DUNGEON_ID;
  ASSERT_TRUE(dungeon->SendPairQuery());
  CDungeon* running = dungeon->FindDungeon(LOOPBACK_DUNGEON_ID);
  ASSERT_TRUE(Pump([&] {
    SDungeonActor* self = running->FindActor(me->GetObjectId());
    return self && self->GetDataInt("k") == LOOPBACK_DUNGEON_KILLS;
  })) << All();
  panels->m_pMsgForm->Hide();
  panels->m_pScoreButton->Show();
  panels->m_pScoreForm->Show();
  ui::EvUiListBox* scores = panels->m_pScoreList;
  // What the server sent, in the order the list must show it: each side's
  // title, then its actors by kills, more first; live actors in their
  // side's colour, one gone from the dungeon in grey.
  struct Actor {
    int kills;
    DWORD colour;
  };
  std::vector<Actor> own = {{LOOPBACK_DUNGEON_KILLS, kOwnLive}, {LOOPBACK_DUNGEON_FRIEND_KILLS, kGone}};
  std::sort(own.begin(), own.end(), [](const Actor& a, const Actor& b) { return a.kills > b.kills; });
  std::vector<DWORD> rows = {kTitle};
  for (const Actor& a : own) rows.push_back(a.colour);
  rows.push_back(kTitle);
  rows.push_back(kOtherLive);
  ASSERT_EQ(scores->getLineCount(), static_cast<int32_t>(rows.size()));
  shot = Draw();
  ASSERT_FALSE(shot.empty());
  const DWORD all[] = {kTitle, kOwnLive, kOtherLive, kGone};
  for (size_t r = 0; r < rows.size(); ++r) {
    const ui::SUiRect band = scores->GetRowRect(static_cast<int32_t>(r));
    ASSERT_GT(band.bottom, band.top) << "row " << r;
    for (DWORD colour : all) {
      if (colour == rows[r]) {
        EXPECT_GE(Ink(shot, band, colour), 6) << "row " << r << " in " << std::hex << colour;
      } else if (!(rows[r] == kTitle && colour == kGone)) {
        // The light titles' smoothed edges pass through grey; the other
        // colours never show in a row of another.
        EXPECT_LE(Ink(shot, band, colour), 1) << "row " << r << " not in " << std::hex << colour;
      }
    }
  }

  // The team window: its three members' rows hold their names in the
  // online colour; the row after them is empty.
  panels->m_pScoreForm->Hide();
  panels->m_pScoreButton->Hide();
  CUiDungeonTeam* window = op->GetTeamWindow();
  window->Show();
  ASSERT_EQ(window->m_pList->getLineCount(), 3);
  shot = Draw();
  ASSERT_FALSE(shot.empty());
  for (int32_t r = 0; r < 3; ++r)
    EXPECT_GE(Ink(shot, window->m_pList->GetRowRect(r), kTitle), 6) << "member row " << r;
  ui::SUiRect below = window->m_pList->GetRowRect(2);
  const int height = below.bottom - below.top + 1;
  below.top += height;
  below.bottom += height;
  EXPECT_EQ(Ink(shot, below, kTitle), 0) << "no fourth member";
}

}  // namespace

}  // namespace dungeon_loopback_gl_test
