// The NPC dialogue over the loopback server, end to end: the client logs in
// as "loopback" and enters "gs_game"; the player and an NPC are made from the
// bytes a server announces objects with; the server's switch "npctalk=1"
// sends the game URL message that opens the dialogue with the NPC's text.
// A right click on the NPC asks the server to talk, a far walk names its
// path node, a ground click of a player on auto-play cancels it, and the
// refresh button sends its request: the server keeps each of them.
#include <string>

#include "base/core/ev_mem_packet.h"
#include "game_client/loopback_client_support.h"
#include "game_client/present/present_creature_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "present/present.h"
#include "present/present_scene.h"
#include "present/user_operation.h"
#include "shared/gs_scene/gs_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_npc/npc_entries.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "support/loopback/loopback_npc_talk.h"
#include "ui/evui_richtext.h"
#include "ui/evui_value.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_npc_dialog.h"
#include "ui/widgets/evui_editbox.h"
#include "support/path_node_graph.h"

// An NPC the player may talk to: the talk flags of its interaction and a row.
class CLoopbackTalkNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CLoopbackTalkNpc)

 public:
  enum { CLASS_ID = 1989 };
  bool IsNpc() const override { return true; }
  SNpc* GetNpcRes() override { return &m_row; }
  bool CanTalkWith(CGameCreature*) override { return true; }
  int32_t GetInteractFlags(int32_t) override { return CUserOperation::INTERACT_TALK; }
  SNpc m_row;
};
EV_OBJECT_IMPLEMENT(CLoopbackTalkNpc, CGameCreature, CLoopbackTalkNpc::CLASS_ID, nullptr)

namespace {

using clienttest::Put;

constexpr uint32_t kPlayerId = 7100;
constexpr int16_t kModel = 2;       // the sample row with a head icon
constexpr uint32_t kForms = 1 | 8;  // full and model

class NpcDialogLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    if (CGameWorld* world = GetGameWorld()) {
      world->CompletePendingDestructions();
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature())
        world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    SetUser(nullptr);
    if (GetPresent()) GetPresent()->SetScene(nullptr);
    if (sloped) {
      sloped->Close();
      delete sloped;
    }
    delete gameScene;
    delete grid;
    SetCurrentRelease(nullptr);
    LoopbackClientTest::TearDown();
  }
  // An object as a server announces it, read into the client's world.
  CGameCreature* FromServerForm(uint16_t classId, uint32_t objectId, const char* name) {
    CGameWorld* world = GetGameWorld();
    ev_base::EvMemPacket out(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    out.BeginWrite();
    {
      auto* sent = static_cast<CGameCreature*>(world->CreateObject(classId, objectId, 0, 0));
      EXPECT_NE(sent, nullptr);
      if (!sent) return nullptr;
      sent->GetData().m_name = name;
      sent->GetData().m_party = 0;
      sent->GetData().m_sex = 0;
      sent->SetModel(kModel);
      world->WriteObjectHeader(sent, out);
      sent->Serialize(out, kForms);
      world->DestroyObject(sent, true);
      world->CompletePendingDestructions();
    }
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    EXPECT_TRUE(in.LoadForRead(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    bool created = false;
    CGameObject* object = world->CreateObjectFromPacket(in, &created);
    EXPECT_TRUE(created);
    if (!object || !object->IsKindOf(&CGameCreature::ms_classType)) return nullptr;
    auto* creature = static_cast<CGameCreature*>(object);
    creature->Serialize(in, kForms);
    EXPECT_FALSE(in.IsError());
    return creature;
  }
  int Received(const char* name) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived()) n += r.event.def && r.event.def->name == name;
    return n;
  }

  CPresentScene* sloped = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* gameScene = nullptr;
};

TEST_F(NpcDialogLoopbackTest, TheServersTalkOpensTheDialogueAndTheClientsRequestsReachTheServer) {
  ASSERT_TRUE(server.GetScenario().Set("npctalk=1"));
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa", "hair_0.kos", "head_0.kos"});
  // The game's notices go to the chat system; the pointer reaches the skill
  // system; the NPC's marks ask the task system.
  clienttest::PutSampleTaskTables();
  Put("client_game.ini", "[game system]\nloginsession = \"CGsLoginSessionClt\"\nchat = \"CChatSinkClt\"\nskill = \"CGsSkillCltTest\"\ntask = \"CGameSystemTaskClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  ASSERT_TRUE(server.GetClientData().Load("./"));
  CreateNetPacket();
  ASSERT_TRUE(FindLoginStages());
  ASSERT_TRUE(SubmitLogin()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_select_char") && !select->GetServerList().empty(); })) << All();
  ASSERT_TRUE(select->SelectServer(0)) << All();
  ASSERT_TRUE(Pump([&] { return !client->GetRoleList().empty(); })) << All();
  UiLayerWorld* layer = GetUiLayerWorld();
  ASSERT_NE(layer, nullptr);
  CUiNpcDialog& dialog = layer->GetNpcDialog();
  ASSERT_NE(dialog.GetForm(), nullptr) << All();

  CPresent* present = GetPresent();
  ASSERT_NE(present, nullptr);
  sloped = presenttest::MakeSlopedScene();
  present->SetScene(sloped);
  grid = new CWalkGrid(100, 100);
  gameScene = new CGameScene();
  gameScene->SetWalkGrid(grid);
  CGameCreature* made = FromServerForm(static_cast<uint16_t>(CGameUser::ms_classType.GetClassTypeID()), kPlayerId,
                                       "loopback");
  ASSERT_NE(made, nullptr) << All();
  ASSERT_TRUE(made->IsUser());
  auto* user = static_cast<CGameUser*>(made);
  SetUser(user);
  user->OnEnterWorld();
  user->EnterScene(gameScene, 20, 20, 0);
  CGameCreature* npc = FromServerForm(CLoopbackTalkNpc::CLASS_ID, LOOPBACK_NPC_TALK_ID, "Smith");
  ASSERT_NE(npc, nullptr) << All();
  npc->OnEnterWorld();
  npc->EnterScene(gameScene, 60, 40, 0);

  ASSERT_TRUE(select->EnterGame()) << All();
  ASSERT_TRUE(Pump([&] { return Current("gs_game") && dialog.IsVisible(); })) << All();
  EXPECT_EQ(dialog.GetCurrentNpc(), static_cast<uint32_t>(LOOPBACK_NPC_TALK_ID));
  EXPECT_EQ(dialog.GetTextBox()->getText(), kLoopbackNpcTalkLine);
  EXPECT_EQ(dialog.GetNameLabel()->getText(), "Smith");
  EXPECT_NE(dialog.GetHeadIcon()->GetBackgroundImage(), nullptr) << "the sample model's head icon";
  // Nothing on the way was refused. (The walk below finds no path on the
  // test's bare grid, which the move logs.)
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR"), 0) << All();
  EXPECT_EQ(Count("ERRO [CUiNpcDialog]"), 0) << All();

  // A right click on the NPC asks the server to talk.
  CUserOperation* operation = GetUserOperation();
  ASSERT_NE(operation, nullptr);
  operation->Event_Mouse(CPresent::MOUSE_RIGHT_DOWN, 1, npc);
  operation->Event_Mouse(CPresent::MOUSE_RIGHT_UP, 1, npc);
  // A far walk goes by the path node of the player's block.
  gameScene->SetTslScene(true);
  CGameScene::SBlockInfo block;
  block.pathKey = 7;
  gameScene->SetBlock(0, 0, block);
  evtest::PathNodeGraph nodes;
  nodes.AddNode(3, 10, 10, 7);
  g_mapPathNodeMgr[gameScene->GetSceneId()] = nodes.Mgr();
  GetEventBroadcast()->BroadcastEvent2(&g_evUserAutoWalkTo, EvArg('f', 30000.0f), EvArg('f', 100.0f));
  g_mapPathNodeMgr.erase(gameScene->GetSceneId());
  // A ground click of a player on auto-play ends it.
  user->m_bAutoPlay = true;
  EvVector3 ground(30, 30, 6);
  operation->Event_Mouse(CPresent::MOUSE_LEFT_DOWN, 2, &ground);
  operation->Event_Mouse(CPresent::MOUSE_LEFT_UP, 2, &ground);
  // The refresh button with the item in the bags.
  CGameSystemMgr* clientSystems = CGameSystemMgr::GetCurrent();
  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(900, 1);
  static_cast<CLoopbackTalkNpc*>(npc)->m_row.SortItem = 900;
  ASSERT_NE(user->GetBag(), nullptr);
  CItemInstance* item = items.system->CreateItem(900, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(user->GetBag()->AddItem(item, false, 0));
  // The request goes out through the client's task system.
  CGameSystemMgr::SetCurrent(clientSystems);
  dialog.OnRefreshClick(nullptr, nullptr);
  EXPECT_FALSE(dialog.IsVisible());
  ASSERT_TRUE(Pump([&] {
    return Received("EV_C2S_Interactive") && Received("user_auto_walk") && Received("user_cancel_auto") &&
           Received("EV_C2S_UseGroupTaskItem");
  })) << All();
  for (const LoopbackReceived& r : server.GetReceived()) {
    if (!r.event.def || r.event.def->name != "user_auto_walk") continue;
    ASSERT_EQ(r.event.args.size(), 3u);
    EXPECT_EQ(r.event.args[0].number, 3) << "the path node";
    EXPECT_FLOAT_EQ(r.event.args[1].v[0], 30000.0f);
  }
  for (const LoopbackReceived& r : server.GetReceived()) {
    if (!r.event.def || r.event.def->name != "EV_C2S_Interactive") continue;
    ASSERT_EQ(r.event.args.size(), 1u);
    EXPECT_EQ(r.event.args[0].number, LOOPBACK_NPC_TALK_ID);
  }

  // The guild bank's line, as an NPC offering it writes it: its link, chosen
  // in the dialogue, goes to the server as a game URL.
  char line[1024] = {};
  CNpcGuildBankEntry bankEntry;
  ASSERT_TRUE(bankEntry.BuildLine(npc, user, line, sizeof line));
  const std::string markup = line;
  const size_t at = markup.find("hlink=\"");
  ASSERT_NE(at, std::string::npos) << markup;
  const size_t from = at + 7;
  const std::string target = markup.substr(from, markup.find('"', from) - from);
  EXPECT_EQ(target, "ImgString:guildbank:NA?NA=0");
  ui::UiRichLink link;
  ASSERT_TRUE(ui::UiParseLink(target.c_str(), &link));
  ui::SUiEvent chosen(0);
  chosen.Arg1 = reinterpret_cast<uintptr_t>(&link);
  dialog.OnLink(nullptr, &chosen);
  auto asked = [&] {
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.message == 1119 && r.body == "guildbank:NA?NA=0") return true;
    return false;
  };
  ASSERT_TRUE(Pump(asked)) << All();
  user->GetBag()->Destroy();
  items.Stop();
}

}  // namespace
