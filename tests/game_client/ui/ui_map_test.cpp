// The map frame: the minimap switch, the zoom, the scene minimap's draw and
// mouse-over, the world map button; the GM help form: its options, its
// submits and the help page with its URL-encoded fields.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_scene/game_scene.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "tests/support/walk_grid_fixture.h"
#include "support/call_log.h"
#include "present/scene_minimap.h"
#include "support/call_log.h"
#include "support/graph/call_log_graph_device.h"
#include "evplat/web/web.h"
#include "ui/ui_layer_login.h"
#include "ui/evui_desktop.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_map.h"
#include "ui/widgets/evui_button.h"
#include "ui/widgets/evui_editbox.h"

namespace ui_map_test {

namespace {

// The events sent: the name and the bytes after the event id.
class SentRecorder : public ev_base::EvEventRemoteSender {
 public:
  SentRecorder() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    sent.push_back({ev->GetName(), bytes.substr(2)});
    return true;
  }
  struct SSent {
    std::string name;
    std::string body;
  };
  std::vector<SSent> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

class WorldMapListener : public ev_base::EvObject {
  EV_OBJECT_DECLARE(WorldMapListener)

 public:
  void OnToggle(int32_t value) { values.push_back(value); }
  std::vector<int32_t> values;
};
EV_OBJECT_IMPLEMENT(WorldMapListener, ev_base::EvObject, 0, nullptr)

std::vector<std::string> g_opened;
bool RecordOpen(const char* address) {
  g_opened.push_back(address ? address : "");
  return true;
}

class UiMapTest : public clienttest::ClientTest {
 protected:
  // The minimap of one block loaded, the player Rowan in its middle (null
  // with the test failed when it does not load).
  CSceneMinimap* OneBlockMinimapWithRowan() {
    CSceneMinimap* minimap = GetPresent()->m_pSceneMinimap;
    clienttest::Put("mm.xml",
                    "<m w=\"1\" h=\"1\" centerx=\"0\" centery=\"0\" bltile=\"2\" blrate=\"1\" blwidth=\"64\" "
                    "cnt=\"1\" set=\"s\"><block x=\"0\" y=\"0\" file=\"a\"/></m>");
    if (!minimap || !minimap->Load("mm.xml")) {
      ADD_FAILURE() << All();
      return nullptr;
    }
    user->GetData().m_name = "Rowan";
    user->m_position.x = 64.0f;
    user->m_position.y = 64.0f;
    return minimap;
  }
  // The minimap unloaded and the test's device taken back. The marks'
  // pictures are the process's: they go back to this test's device before
  // it goes.
  void UnloadMinimap(CSceneMinimap* minimap) {
    minimap->Unload();
    CSceneMinimap::ReleaseData();
    client->SetDevice(nullptr);
  }
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    // The panels' notices go to the chat system.
    clienttest::UseChatSink();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    // Windows count as visible inside the shown world layer only.
    world->Show();
    map = &world->GetMapPanel();
    gmhelp = &map->GetGmhelp();
    ASSERT_NE(gmhelp->GetForm(), nullptr) << All();
    user = GetGameWorld()->CreateUser();
    SetUser(user);
    client->m_pRemoteSender = &sender;
    m_savedOpener = SetPageOpener(&RecordOpen);
    g_opened.clear();
    CUiGmhelp::Page() = SGmHelpPage();
  }
  void TearDown() override {
    SetPageOpener(m_savedOpener);
    CUiGmhelp::Page() = SGmHelpPage();
    if (user) user->m_pScene = nullptr;
    if (client) client->m_pRemoteSender = nullptr;
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  void Click(const char* path) { clienttest::ClickUiWidget(path); }
  // The messages shown to the player through the chat stand-in.
  // The system notices the chat system was asked to show.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    if (clienttest::CChatSinkClt* chat = clienttest::GetChatSink())
      for (const clienttest::SShownChat& shown : chat->shown)
        if (shown.channel == CHANNEL_SYSTEM) texts.push_back(shown.text);
    return texts;
  }

  UiLayerWorld* world = nullptr;
  CUiMap* map = nullptr;
  CUiGmhelp* gmhelp = nullptr;
  CGameUser* user = nullptr;
  SentRecorder sender;
  PageOpener m_savedOpener = nullptr;
};

// ---- map frame ----

TEST_F(UiMapTest, TheZoomStaysBetweenItsEnds) {
  EXPECT_EQ(map->GetZoomIndex(), 2);
  EXPECT_FLOAT_EQ(map->GetZoom(), 1741.2261f);
  for (int i = 0; i < 5; ++i) Click("layWorld.frmMiniMap.btZoomIn");
  EXPECT_EQ(map->GetZoomIndex(), 4);
  EXPECT_FLOAT_EQ(map->GetZoom(), 2960.8088f);
  for (int i = 0; i < 5; ++i) Click("layWorld.frmMiniMap.btZoomOut");
  EXPECT_EQ(map->GetZoomIndex(), 0);
  EXPECT_FLOAT_EQ(map->GetZoom(), 1024.0f);
}

TEST_F(UiMapTest, TheSwitchShowsAndHidesTheMinimap) {
  ui::EvUiWidget* minimap = clienttest::FindUiWidget("layWorld.frmMiniMap");
  ASSERT_NE(minimap, nullptr);
  minimap->Show();
  Click("layWorld.frmMap.cbMiniMap");  // checked at start: now cleared
  EXPECT_FALSE(minimap->getVisible());
  Click("layWorld.frmMap.cbMiniMap");
  EXPECT_TRUE(minimap->getVisible());
}

TEST_F(UiMapTest, TheBackgroundDrawsTheSceneMinimapAtItsPlaceZoomAndPlayer) {
  // One block of 2 x 2 tiles of 64 units, the world origin at its corner.
  CSceneMinimap* minimap = OneBlockMinimapWithRowan();
  ASSERT_NE(minimap, nullptr);
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  ui::EvUiWidget* bg = clienttest::FindUiWidget("layWorld.frmMiniMap.lbMapBg");
  ui::SUiEvent event(0);
  Click("layWorld.frmMiniMap.btZoomIn");
  const uint32_t before = minimap->GetFrameCounter();
  CallLog().clear();
  bg->m_OnDrawList.Fire(bg, &event);
  EXPECT_EQ(minimap->GetFrameCounter(), before + 1);
  // The whole map lies inside the view: each tile is one piece, each made
  // by name under the set's folder.
  char quad[64];
  std::snprintf(quad, sizeof quad, "Device::DrawPrimitive 1 4 2 format %u",
                static_cast<unsigned>(ev_graph::EVGVF_XYZRHW | ev_graph::EVGVF_DIFFUSE | ev_graph::EVGVF_TEX2));
  EXPECT_EQ(std::count(CallLog().begin(), CallLog().end(), quad), 4) << "the four tiles";
  EXPECT_NE(std::find(CallLog().begin(), CallLog().end(), "Device::CreateTexture minimap/s/a_0.bmp 0 1 1 0 0 -> " +
                          std::to_string(minimap->GetTile(0, 0)->texture)),
            CallLog().end());
  EXPECT_NE(minimap->GetTile(0, 0)->texture, 0u);
  // Without a local player nothing is drawn.
  SetUser(nullptr);
  bg->m_OnDrawList.Fire(bg, &event);
  EXPECT_EQ(minimap->GetFrameCounter(), before + 1);
  SetUser(user);
  UnloadMinimap(minimap);
}

TEST_F(UiMapTest, ThePointerOverTheMinimapShowsTheHintOfTheMarkUnderIt) {
  CSceneMinimap* minimap = OneBlockMinimapWithRowan();
  ASSERT_NE(minimap, nullptr);
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  ui::EvUiWidget* bg = clienttest::FindUiWidget("layWorld.frmMiniMap.lbMapBg");
  ASSERT_NE(bg, nullptr);
  // The tick marks the player; drawing places the mark in the middle.
  minimap->Tick();
  ui::SUiEvent event(0);
  bg->m_OnDrawList.Fire(bg, &event);
  ASSERT_EQ(minimap->GetHintText().GetLineCount(), 0);
  const ui::SUiRect r = bg->GetRect();
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // The pointer comes onto the player's mark: the hint names him at once.
  client->OnMouseMove(cx, cy, 0, 0);
  ASSERT_GT(minimap->GetHintText().GetLineCount(), 0) << All();
  bool named = false;
  for (int i = 0; i < minimap->GetHintText().GetLineCount(); ++i)
    for (const ui::SUiRichTextItem& item : minimap->GetHintText().GetLine(i)->items) named |= item.text == "Rowan";
  EXPECT_TRUE(named);
  // Off the mark but still over the minimap: no hint.
  client->OnMouseMove(r.left + 1, r.top + 1, 0, 0);
  EXPECT_EQ(minimap->GetHintText().GetLineCount(), 0);
  UnloadMinimap(minimap);
}

// The player's arrow is two marks, the arrow and the upper arrow over it;
// the hint under the pointer names him once, and another player standing
// on the same spot once beside him.
TEST_F(UiMapTest, TheHintUnderThePointerNamesEachOneThereOnce) {
  CSceneMinimap* minimap = OneBlockMinimapWithRowan();
  ASSERT_NE(minimap, nullptr);
  CCallLogGraphDevice device;
  client->SetDevice(&device);
  ui::EvUiWidget* bg = clienttest::FindUiWidget("layWorld.frmMiniMap.lbMapBg");
  ASSERT_NE(bg, nullptr);
  const struct {
    bool other;
    std::vector<std::string> names;
  } cases[] = {{false, {"Rowan"}}, {true, {"Rowan", "Hazel"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.other);
    CGameUser* other = nullptr;
    if (c.other) {
      other = GetGameWorld()->CreateUser();
      ASSERT_NE(other, nullptr);
      other->GetData().m_name = "Hazel";
      other->m_position = user->m_position;
    }
    minimap->Tick();
    ui::SUiEvent event(0);
    bg->m_OnDrawList.Fire(bg, &event);
    const ui::SUiRect r = bg->GetRect();
    client->OnMouseMove(r.left + 1, r.top + 1, 0, 0);
    client->OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2, 0, 0);
    std::vector<std::string> lines;
    for (int i = 0; i < minimap->GetHintText().GetLineCount(); ++i) {
      std::string text;
      for (const ui::SUiRichTextItem& item : minimap->GetHintText().GetLine(i)->items) text += item.text;
      lines.push_back(text);
    }
    std::vector<std::string> sortedLines = lines, sortedNames = c.names;
    std::sort(sortedLines.begin(), sortedLines.end());
    std::sort(sortedNames.begin(), sortedNames.end());
    EXPECT_EQ(sortedLines, sortedNames);
    if (other) GetGameWorld()->DestroyObject(other, true);
  }
  UnloadMinimap(minimap);
}

TEST_F(UiMapTest, TheWorldMapButtonTogglesTheWorldMap) {
  WorldMapListener listener;
  GetEventBroadcast()->Subscribe(&g_evToggleWorldMap, &listener, EV_HANDLER(&WorldMapListener::OnToggle));
  Click("layWorld.frmMap.btWorldMap");
  EXPECT_EQ(listener.values, std::vector<int32_t>{4});
}

TEST_F(UiMapTest, TheGmHelpButtonTogglesTheFormOrOpensThePage) {
  Click("layWorld.frmMiniMap.btnGmHelp");
  EXPECT_TRUE(gmhelp->IsShown());
  gmhelp->GetOtherOption()->SetChecked(true);
  gmhelp->GetProblemEdit()->SetTextString("typed");
  Click("layWorld.frmMiniMap.btnGmHelp");
  EXPECT_FALSE(gmhelp->IsShown());
  EXPECT_FALSE(gmhelp->GetOtherOption()->GetChecked());
  EXPECT_EQ(gmhelp->GetProblemEdit()->getText(), "");
  // With the switch off the button opens the page and never the form.
  client->GetSpecialSettings().AddSection("game");
  client->GetSpecialSettings().AddBool("game", "GmhelpFormIsShow", false);
  CUiGmhelp::Page().address = "http://help.example/faq";
  Click("layWorld.frmMiniMap.btnGmHelp");
  EXPECT_FALSE(gmhelp->IsShown());
  EXPECT_EQ(g_opened, std::vector<std::string>{"http://help.example/faq"});
}

// ---- GM help form ----

TEST_F(UiMapTest, SubmitsFollowTheChosenOption) {
  // The position goes along when the scene's passability test answers yes
  // for the player's tile (the test's own sense, passed on unchanged).
  CGameScene scene;
  CWalkGrid tiles(4, 4);
  scene.SetWalkGrid(&tiles);
  user->m_pScene = &scene;
  tiles.SetTile(0, 1, IWalkGrid::ATTR_OBSTACLE);  // under (10.5, 20.5); (3.0, 4.5) is open
  struct Case {
    const char* name;
    bool position, other;
    std::string text;
    float x, y;
    uint16_t airRoute;
    const char* message;   // null: none
    int kind;              // the kind sent, 0 for nothing sent
    std::string body;      // the text sent
  } cases[] = {
      {"none chosen", false, false, "", 10.5f, 20.5f, 0, "msg_gmhelp_invalid", 0, ""},
      {"obstacle tile", true, false, "", 10.5f, 20.5f, 0, nullptr, 1, ""},
      {"open tile", true, false, "", 3.0f, 4.5f, 0, nullptr, 1, "3.000000;4.500000"},
      {"air route", true, false, "", 3.0f, 4.5f, 7, nullptr, 0, ""},
      {"empty problem", false, true, "", 0, 0, 0, "msg_gmhelp_empty", 0, ""},
      {"255 bytes", false, true, std::string(255, 'a'), 0, 0, 0, nullptr, 2, std::string(255, 'a')},
      {"256 bytes", false, true, std::string(256, 'a'), 0, 0, 0, "msg_gmhelp_full", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sender.sent.clear();
    if (clienttest::CChatSinkClt* chat = clienttest::GetChatSink()) chat->shown.clear();
    gmhelp->Show();
    gmhelp->GetPositionOption()->SetChecked(c.position);
    gmhelp->GetOtherOption()->SetChecked(c.other);
    gmhelp->GetProblemEdit()->SetTextString(c.text);
    user->m_position.x = c.x;
    user->m_position.y = c.y;
    user->m_airRouteId = c.airRoute;
    Click("layWorld.frmGmHelp.btnSaveMoney");
    EXPECT_EQ(Messages().size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_NE(Messages()[0].find(LanFind(c.message)), std::string::npos);
    }
    if (c.kind == 0) {
      EXPECT_TRUE(sender.sent.empty());
    } else {
      ASSERT_EQ(sender.sent.size(), 1u);
      EXPECT_EQ(sender.sent[0].name, "minimap_gmhelp");
      int32_t kind = 0;
      memcpy(&kind, sender.sent[0].body.data(), 4);
      EXPECT_EQ(kind, c.kind);
      EXPECT_NE(sender.sent[0].body.find(c.body, 4), std::string::npos);
      if (c.body.empty()) {
        EXPECT_EQ(sender.sent[0].body.find(';'), std::string::npos);
      }
    }
    // A submit leaves the form open with its state.
    EXPECT_TRUE(gmhelp->IsShown());
    EXPECT_EQ(gmhelp->GetOtherOption()->GetChecked(), c.other);
  }
  user->m_airRouteId = 0;
}

TEST_F(UiMapTest, TheOptionsExcludeEachOtherAndCancelClearsThem) {
  gmhelp->Show();
  Click("layWorld.frmGmHelp.btnCheck1");
  EXPECT_TRUE(gmhelp->GetPositionOption()->GetChecked());
  gmhelp->GetProblemEdit()->SetTextString("stuck");
  Click("layWorld.frmGmHelp.btnOther");
  EXPECT_TRUE(gmhelp->GetOtherOption()->GetChecked());
  EXPECT_FALSE(gmhelp->GetPositionOption()->GetChecked());
  EXPECT_EQ(gmhelp->GetProblemEdit()->getText(), "");
  gmhelp->GetProblemEdit()->SetTextString("again");
  Click("layWorld.frmGmHelp.btnCheck1");
  EXPECT_FALSE(gmhelp->GetOtherOption()->GetChecked());
  EXPECT_EQ(gmhelp->GetProblemEdit()->getText(), "");
  Click("layWorld.frmGmHelp.btnLoadMoney");
  EXPECT_FALSE(gmhelp->IsShown());
  EXPECT_FALSE(gmhelp->GetPositionOption()->GetChecked());
}

// The names come from the server: encoded, none of them can add a field or
// end the query early.
TEST_F(UiMapTest, ThePageQueryEncodesEveryValue) {
  SGmHelpPage page;
  page.gameId = "g1";
  page.serverName = "North & South";
  page.accountName = "me&gnick=admin";
  page.roleNick = "\xD5\xBD#?=";
  EXPECT_EQ(CUiGmhelp::BuildQuery(page),
            "gid=g1&gserver=North%20%26%20South&gaccount=me%26gnick%3Dadmin&gnick=%D5%BD%23%3F%3D");
  EXPECT_EQ(CUiGmhelp::UrlEncode("AZaz09-_.~"), "AZaz09-_.~");
}

TEST_F(UiMapTest, TheFaqButtonOpensThePageByItsMethod) {
  struct Case {
    const char* method;
    const char* address;
    std::vector<std::string> opened;
    bool line;
  } cases[] = {
      {"", "http://h/faq", {"http://h/faq"}, false},
      {"get", "http://h/faq", {"http://h/faq?gid=1&gserver=S%201&gaccount=acc&gnick=n%26x"}, false},
      {"post", "http://h/faq", {}, true},
      {"put", "http://h/faq", {}, false},
      {"get", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.address);
    g_opened.clear();
    lines.clear();
    SGmHelpPage& page = CUiGmhelp::Page();
    page.method = c.method;
    page.address = c.address;
    page.gameId = "1";
    page.serverName = "S 1";
    page.accountName = "acc";
    page.roleNick = "n&x";
    Click("layWorld.frmGmHelp.FAQOnline");
    EXPECT_EQ(g_opened, c.opened);
    EXPECT_EQ(All().find("OpenUrlInIE") != std::string::npos, c.line) << All();
  }
}

}  // namespace

}  // namespace ui_map_test
