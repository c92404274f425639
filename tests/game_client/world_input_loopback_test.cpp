// The player's hands on the world, end to end over the loopback server on
// 127.0.0.1: the client logs in as "loopback" with the sync, scene, NPC and
// skill systems over the sample tables, the server's scene entry opens a
// sloped yard, and a Grey Wolf (npc 201) comes into view the way a server
// announces it (the grid record its own NPC of the row writes). The client's
// input entry points then take what the window hands them: Tab selects the
// wolf and the server hears the new target, as does a left click on it; a
// key of the action bar with the basic attack, or with the attack action,
// and a right click on the wolf send the basic attack at it, while a skill
// the player cannot pay for is refused with its reason; a click on walkable
// ground sends the walk, a click on blocked ground sends nothing and the
// pointer says it cannot go there; a held button walks on towards the
// pointer.
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "client_events.h"
#include "evplat/win32/user_defs.h"
#include "game_client.h"
#include "game_client/gs_chat/chat_notice_log.h"
#include "game_client/loopback_client_support.h"
#include "game_client/present/present_creature_test_support.h"
#include "game_cursor.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_chat/gs_chat_clt.h"
#include "gs_chat/gs_chat_clt_ui.h"
#include "gs_npc/gs_npc_clt.h"
#include "gs_scene/gs_scene_clt.h"
#include "gs_skill/gs_skill_clt.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_scene.h"
#include "present/user_operation.h"
#include "scene/tslb_scene.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_ectype/ectype_test_support.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/game_system.h"
#include "support/call_log.h"
#include "support/loopback/loopback_user.h"
#include "ui/ui_character.h"
#include "ui/ui_layer_world.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widgetcontainer.h"
#include "ui/ui_game_hint.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_scene_hint.h"
#include "ui/widgets/evui_editbox.h"
#include "ui/ui_shortcut.h"
#include "ui/ui_world_map.h"
#include "shared/cmd/cmd_channel.h"

namespace world_input_loopback_test {

namespace {

using clienttest::Put;

constexpr uint32_t kWolfId = 930201;
constexpr int32_t kWolfNpc = 201;
// A point of the screen no window of the world layout covers.
constexpr int kGroundX = 800, kGroundY = 250;

// The server's scene is a sloped yard of one block (5120 units a side).
void* OpenYard(const char*, bool, bool) { return presenttest::MakeSlopedScene(); }
void CloseYard(void* doc) {
  CPresentScene* scene = static_cast<CPresentScene*>(doc);
  scene->Close();
  delete scene;
}

// The bits a packet holds, as the server's command sender takes them.
std::string BitsOf(const ev_base::EvMemPacket& written) {
  ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  in.LoadForRead(written.GetByteBuffer(), written.GetBytePosition(), written.GetBitBuffer(), written.GetBitPosition());
  std::string bits;
  for (int i = 0; i < written.GetBitPosition(); ++i) {
    uint32_t bit = 0;
    in.SerializeBits(&bit, 1);
    bits.push_back(bit ? '1' : '0');
  }
  return bits;
}

class WorldInputLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    CmdStat::SetEnabled(false);
    CmdStat::SetSortMode(CmdStat::SORT_NONE);
    ResetNetStat();
    if (CPresent* present = GetPresent()) present->SetPickPoint(nullptr, false);
    GetUserOperation()->ClearActionCache();
    CUserOperation::s_click = CUserOperation::SClickState();
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
    CGameScene::SetDocLoader(nullptr, nullptr);
  }

  // Logged in, the role entered, the player standing in the server's scene.
  void Enter() {
    ASSERT_TRUE(server.GetScenario().Set("skills=1"));
    ASSERT_TRUE(StartServer());
    const std::string data = EV_CLIENT_DIR;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors(
        {"login.koa", "hero.koa", "hero_run.koa", "hair_0.kos", "head_0.kos", "elder.koa", "wolf.koa", "wolf_cub.koa"});
    for (const char* name : {"skills.csv", "buffs.csv", "skill_load.lua", "skill_present.lua", "skill_config.lua"})
      Put(std::string("local/common/skill/") + name, clienttest::Read(data + "/local/common/skill/" + name));
    for (const char* name : {"npc.csv", "pet.csv"})
      Put(std::string("local/common/npc/") + name, clienttest::Read(data + "/local/common/npc/" + name));
    for (const char* name : {"item_drop_bag.csv", "item_drop_color.csv", "world_drop.csv", "force.csv", "small_pet.csv"})
      Put(std::string("local/chs/npc/") + name, clienttest::Read(data + "/local/chs/npc/" + name));
    for (const char* name : {"skills_desc.csv", "buffs_desc.csv", "message.csv"})
      Put(std::string("local/chs/language/") + name, clienttest::Read(data + "/local/chs/language/" + name));
    Put("client_game.ini",
        "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
        "scene = \"CGsSceneClt\"\nnpc = \"CGsNpcClt\"\nskill = \"CGsSkillClt\"\nchat = \"" + chatSystem + "\"\n" +
        moreSystems);
    Put("local/common/scene/scenes.csv", "ID,Name,File\n1,yard,scene\\yard\\yard.scn\n");
    Put("local/common/scene/scene_config.lua",
        clienttest::Read(data + "/local/common/scene/scene_config.lua") + "WorldSceneId = 1\n");
    CGetGateList::SetClock(&StillClock);
    ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
    CGameScene::SetDocLoader(&OpenYard, &CloseYard);
    ASSERT_TRUE(server.GetClientData().Load("./")) << All();
    // The process numbers its systems on from the earlier tests' ones.
    for (const char* name : {"sync", "scene", "npc", "skill"}) {
      CGameSystemImp* system = CGameSystemMgr::GetCurrent()->FindByName(name);
      ASSERT_NE(system, nullptr) << name << "\n" << All();
      server.GetClientData().SetSystemId(name, static_cast<int>(system->GetSystemId()));
    }
    CreateNetPacket();
    ASSERT_TRUE(EnterWorld()) << All();
    ASSERT_TRUE(Pump([&] { return GetUser()->GetScene() && GetPresent()->GetScene(); })) << All();
    user = GetUser();
    ASSERT_NE(GetPresent()->FindPresentCreature(static_cast<uint32_t>(user->GetObjectId())), nullptr) << All();
  }

  // In the world with the wolf two units beside the player, within the
  // basic attack's reach.
  void EnterBesideTheWolf() {
    Enter();
    if (HasFatalFailure()) return;
    SendWolf(kLoopbackSceneX + 2.0f, kLoopbackSceneY);
  }

  // The Grey Wolf at (x, y) as a server announces it: its NPC of the row
  // (faction, attack flag and all) written as a grid record, with no marks
  // and no action.
  void SendWolf(float x, float y) {
    CGameNpc npc;
    ASSERT_TRUE(npc.InitFromNpcRow(kWolfNpc, 0));
    npc.m_position.x = x;
    npc.m_position.y = y;
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    uint16_t classId = NPC_CLASS_ID;
    uint32_t objectId = kWolfId;
    int32_t a = kWolfNpc, b = 0;
    p.SerializeValue(classId);
    p.SerializeValue(objectId);
    CGameWorld::SerializeVarInt(p, &a);
    CGameWorld::SerializeVarInt(p, &b);
    uint8_t flags = 1;  // the position block
    p.SerializeValue(flags);
    npc.SerializeSync(p, flags);
    uint32_t noMarks = 0;
    p.SerializeBits(&noMarks, 1);
    uint8_t noAction = 0;
    p.SerializeValue(noAction);
    if (CItemContainer* bag = npc.GetBag()) bag->Destroy();
    const std::string body(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
    ASSERT_TRUE(server.SendSystemCommand("loopback", "scene", 102, body, BitsOf(p)));
    ASSERT_TRUE(Pump([&] {
      return GetGameWorld()->FindCreature(kWolfId) && GetPresent()->FindPresentCreature(kWolfId);
    })) << All();
    wolf = GetGameWorld()->FindCreature(kWolfId);
  }

  // The requests the server got, by event name.
  std::vector<const LoopbackReceived*> Got(const char* name) const {
    std::vector<const LoopbackReceived*> out;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == name) out.push_back(&r);
    return out;
  }
  bool Heard(const char* name, size_t count = 1) {
    return Pump([&] { return Got(name).size() >= count; });
  }
  // A target as the skill request carries it: the kind, then the object id.
  static void TargetOf(const LoopbackReceived& use, uint8_t* kind, uint32_t* id) {
    *kind = 0;
    *id = 0;
    ASSERT_GE(use.event.args.size(), 5u);
    ev_base::EvMemPacket target;
    ASSERT_TRUE(target.LoadFromBuffer(use.event.args[2].text.data(), static_cast<int>(use.event.args[2].text.size())));
    target.BeginRead();
    ASSERT_TRUE(target.ReadBytes(kind, 1));
    ASSERT_TRUE(target.ReadBytes(id, 4));
  }
  void ExpectBasicAttackAtTheWolf(const LoopbackReceived& use) {
    EXPECT_EQ(use.event.args[0].number & 0xFFFF, 1) << "the basic attack";
    uint8_t kind = 0;
    uint32_t id = 0;
    TargetOf(use, &kind, &id);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(id, kWolfId);
  }
  // The client and the server run on for `ms` milliseconds, whatever happens.
  void Idle(int ms) {
    for (int i = 0; i < ms; ++i) {
      client->Tick(0.001f);
      g_pEvBase->Tick();
      server.Update(1);
    }
  }
  void Key(uint8_t key) {
    client->OnKeyDown(key);
    client->OnKeyUp(key);
  }
  // A press and release of the left button at the screen point, over the
  // ground point the present system finds under it.
  void ClickGround(const EvVector3& ground) {
    GetPresent()->SetPickPoint(&ground, true);
    client->OnMouseMove(kGroundX, kGroundY, 0, 0);
    client->OnLButtonDown(kGroundX, kGroundY);
    client->OnLButtonUp(kGroundX, kGroundY);
  }
  // The user's walk requests that went to the server: their target points.
  std::vector<std::pair<float, float>> Walks() const {
    std::vector<std::pair<float, float>> out;
    for (const LoopbackReceived* r : Got("user_move_to"))
      if (r->event.args.size() >= 2) out.push_back({r->event.args[0].v[0], r->event.args[1].v[0]});
    return out;
  }

  // A console line as the console runs it; its answers in `answers`.
  bool Console(const char* line) {
    answers.clear();
    ev_base::SmartPtr<ev_base::EvLog> out = g_pEvBase->GetRootLog()->GetChild("Answers");
    out->SetToParent(false);
    out->RemoveOutput("capture");
    out->AddOutput(ev_base::SmartPtr<ev_base::EvLogOutput>(new evtest::LineCapture(&answers)));
    return g_pEvBase->ExecuteCommand(line, out);
  }
  // The received messages the statistics hold: their count by name.
  static std::map<std::string, int> ReceivedCounts() {
    std::map<std::string, int> counts;
    NetStatTable* table = CmdStat::GetTable(1, 0, "recv");
    if (table)
      for (const auto& item : table->GetRecords()) counts[item.second->m_szName] = item.second->m_iCount;
    return counts;
  }
  static int Total(const std::map<std::string, int>& counts) {
    int total = 0;
    for (const auto& item : counts) total += item.second;
    return total;
  }

  // The chat system the client lists: the notice log unless a test needs
  // the client's own chat with its windows.
  std::string chatSystem = "CChatNoticeLogClt";
  // More "name = class" lines of the client's systems.
  std::string moreSystems;
  CGameUser* user = nullptr;
  CGameCreature* wolf = nullptr;
  std::vector<std::string> answers;
};

TEST_F(WorldInputLoopbackTest, EnteringTheWorldMakesTheGameHintTheDesktopsHintAndDrawsTheWorldsTopWindowsLast) {
  Enter();
  if (HasFatalFailure()) return;
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  CUiGameHint* hint = dynamic_cast<CUiGameHint*>(desktop.GetDefaultHint());
  ASSERT_NE(hint, nullptr) << All();
  ASSERT_NE(hint->GetHintEdit(), nullptr);
  EXPECT_EQ(hint->GetHintEdit()->getShortName(), "wgtHintEdit");
  EXPECT_EQ(hint->GetHintEdit()->GetTextColor(), 0xFFFFFFFFu);
  // A hovered widget's text is laid out 240 pixels wide in the hint edit.
  hint->SetTextString("the wolf's den");
  EXPECT_EQ(hint->GetHintEdit()->GetRect().right - hint->GetHintEdit()->GetRect().left + 1, 240);
  EXPECT_EQ(hint->getText(), "the wolf's den");
  for (const char* path : {"layWorld.frmItemBreak", "layWorld.btHelpIcon"}) {
    ui::EvUiWidget* widget = clienttest::FindUiWidget(path);
    ASSERT_NE(widget, nullptr) << path;
    EXPECT_TRUE(desktop.FindTopRenderWidget(widget->getId())) << path;
  }
  ui::EvUiWidget* close = GetUiLayerWorld()->GetWorldMap().GetCloseButton();
  ASSERT_NE(close, nullptr);
  EXPECT_TRUE(desktop.FindTopRenderWidget(close->getId()));
  EXPECT_EQ(All().find("hint widget could not be made"), std::string::npos) << All();
}

// With the client's own chat, its filter panel, channel menu and face panel
// join the top-render list at the world entry, before the hint form, which
// stays last.
TEST_F(WorldInputLoopbackTest, EnteringTheWorldDrawsTheChatWindowsLastButTheHintForm) {
  chatSystem = "CGameSystemChatClt";
  const std::string data = EV_CLIENT_DIR;
  for (const char* file : {"local/common/chat/chat_config.lua", "local/common/chat/channel_info.csv",
                           "local/common/chat/channel_page.csv", "local/common/chat/face_info.csv",
                           "local/common/chat/emotion_replace.csv", "local/chs/banned_chat_and_name.csv",
                           "local/chs/language/replace_text.csv", "local/chs/game_special.ini"})
    Put(file, clienttest::Read(data + "/" + file));
  Enter();
  if (HasFatalFailure()) return;
  CGameSystemChatClt* chat = GetGameSystemChatClt();
  ASSERT_NE(chat, nullptr) << All();
  const std::vector<ui::EvUiWidget*> windows = chat->GetChatUi().GetWindows();
  ASSERT_EQ(windows.size(), 3u) << All();
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  ui::EvUiWidgetContainer* top = desktop.GetTopRenderWidgets();
  ASSERT_NE(top, nullptr);
  // Where a widget stands in the top-render list; -1 when it is not there.
  auto place = [top](const ui::EvUiWidget* widget) {
    for (int i = 0; i < top->GetCount(); ++i)
      if (top->GetAt(i) == widget) return i;
    return -1;
  };
  const char* const paths[] = {"layWorld.frChannelFilter", "layWorld.frChannel", "layWorld.frComic"};
  for (size_t i = 0; i < windows.size(); ++i) {
    EXPECT_EQ(windows[i]->GetFullName(), paths[i]);
    EXPECT_GE(place(windows[i]), 0) << paths[i];
  }
  ui::EvUiWidget* hint = desktop.GetDefaultHint();
  ASSERT_NE(hint, nullptr);
  for (ui::EvUiWidget* window : windows) EXPECT_LT(place(window), place(hint)) << window->GetFullName();
}

TEST_F(WorldInputLoopbackTest, NetStatCountsTheServersMessagesWhileSwitchedOnAndGivesItsUsage) {
  Enter();
  if (HasFatalFailure()) return;
  // Off until the console asks: the world entry left nothing behind.
  EXPECT_EQ(Total(ReceivedCounts()), 0);
  ASSERT_TRUE(Console("net_stat sortbycnt"));
  EXPECT_TRUE(CmdStat::IsEnabled());
  EXPECT_EQ(CmdStat::GetSortMode(), CmdStat::SORT_BY_COUNT);
  SendWolf(kLoopbackSceneX + 60.0f, kLoopbackSceneY + 40.0f);
  if (HasFatalFailure()) return;
  const std::map<std::string, int> on = ReceivedCounts();
  EXPECT_GE(Total(on), 1) << All();
  // Sorted by count, the most frequent first.
  const std::vector<const SCmdStatRecord*> sorted = CmdStat::GetSorted();
  ASSERT_FALSE(sorted.empty());
  for (size_t i = 1; i < sorted.size(); ++i) EXPECT_GE(sorted[i - 1]->m_iCount, sorted[i]->m_iCount);
  // What the player sends is counted apart.
  Key(VK_TAB);
  ASSERT_TRUE(Heard("CEV_CRE_TargetChanged")) << All();
  NetStatTable* sent = CmdStat::GetTable(2, 0, "send");
  ASSERT_NE(sent, nullptr);
  EXPECT_GE(sent->GetCount(), 1);
  // Without an option it switches off: nothing more is counted.
  ASSERT_TRUE(Console("net_stat"));
  EXPECT_FALSE(CmdStat::IsEnabled());
  const int before = Total(ReceivedCounts());
  ASSERT_TRUE(server.SendEvent("loopback", "sev_cre_enter_battle", {LoopbackArg::Int('d', static_cast<int32_t>(user->GetObjectId()))}));
  ASSERT_TRUE(Pump([&] { return user->m_bInBattle == 1; })) << All();
  EXPECT_EQ(Total(ReceivedCounts()), before);
  ASSERT_TRUE(Console("net_stat sortbytime"));
  EXPECT_EQ(CmdStat::GetSortMode(), CmdStat::SORT_BY_TIME);
  ASSERT_TRUE(Console("net_stat sortbysize"));
  EXPECT_EQ(CmdStat::GetSortMode(), CmdStat::SORT_BY_SIZE);
  ASSERT_TRUE(Console("net_stat help"));
  ASSERT_FALSE(answers.empty());
  EXPECT_NE(answers.back().find("net_stat [sortbytime/sortbycnt/sortbysize/help]"), std::string::npos);
}

TEST_F(WorldInputLoopbackTest, TabSelectsTheWolfTheServerAnnouncedAndTheServerHearsTheTarget) {
  Enter();
  if (HasFatalFailure()) return;
  SendWolf(kLoopbackSceneX + 60.0f, kLoopbackSceneY + 40.0f);
  if (HasFatalFailure()) return;
  // The wolf came as its row makes it: hostile to the player.
  EXPECT_TRUE(wolf->IsAttackable());
  EXPECT_EQ(user->GetRelation(static_cast<int32_t>(kWolfId)), 1);
  Key(VK_TAB);
  ASSERT_TRUE(Heard("CEV_CRE_TargetChanged")) << All();
  const LoopbackReceived* changed = Got("CEV_CRE_TargetChanged").back();
  ASSERT_FALSE(changed->event.args.empty());
  EXPECT_EQ(static_cast<uint32_t>(changed->event.args[0].number), kWolfId);
  EXPECT_EQ(GetSelectedObjectId(), kWolfId);
  // The only hostile creature: the next press keeps it, and nothing new
  // goes to the server.
  Key(VK_TAB);
  EXPECT_EQ(GetSelectedObjectId(), kWolfId);
  EXPECT_EQ(Got("CEV_CRE_TargetChanged").size(), 1u);
}

// Escape through the client's own keys: an open box takes the press and
// closes alone, the target stays; the next press reaches the world layer's
// chain and drops the target.
TEST_F(WorldInputLoopbackTest, EscapeClosesAnOpenBoxFirstAndThenDropsTheTarget) {
  Enter();
  if (HasFatalFailure()) return;
  SendWolf(kLoopbackSceneX + 60.0f, kLoopbackSceneY + 40.0f);
  if (HasFatalFailure()) return;
  Key(VK_TAB);
  ASSERT_EQ(GetSelectedObjectId(), kWolfId) << All();
  ASSERT_NE(g_pUiMain->GetTargetCreature(), nullptr) << "the frames show the wolf";
  ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox();
  ASSERT_NE(box, nullptr);
  box->Show("text", "", true, false);
  ASSERT_TRUE(box->IsFormVisible());
  // A press as the window sends it: key down, its character, key up.
  auto escape = [this] {
    client->OnKeyDown(VK_ESCAPE);
    client->OnChar(VK_ESCAPE);
    client->OnKeyUp(VK_ESCAPE);
  };
  escape();
  EXPECT_FALSE(box->IsFormVisible());
  EXPECT_NE(g_pUiMain->GetTargetCreature(), nullptr) << "the box took the press";
  EXPECT_EQ(GetSelectedObjectId(), kWolfId);
  Idle(5);
  escape();
  EXPECT_EQ(g_pUiMain->GetTargetCreature(), nullptr);
  EXPECT_NE(GetSelectedObjectId(), kWolfId);
}

TEST_F(WorldInputLoopbackTest, AnActionBarKeySendsTheBasicAttackAtTheSelectedWolf) {
  EnterBesideTheWolf();
  if (HasFatalFailure()) return;
  // The basic attack on the bar's first slot, the attack action on its
  // second: the keys "1" and "2".
  CUiShortcut* bar = GetUiShortcut();
  bar->ClearAll();
  ASSERT_EQ(bar->SetSkillShortcut(1, 1, 0), 1);
  ASSERT_EQ(bar->SetMiscShortcut(3, 1, 1), 1);
  Key(VK_TAB);
  ASSERT_TRUE(Heard("CEV_CRE_TargetChanged")) << All();
  ASSERT_EQ(GetSelectedObjectId(), kWolfId);
  Key('1');
  ASSERT_TRUE(Heard("cev_use_a_skill")) << All();
  ExpectBasicAttackAtTheWolf(*Got("cev_use_a_skill").back());
  // The server's answer ends the use; the attack action's key attacks again
  // once the stroke's cool-down is over.
  ASSERT_TRUE(Pump([&] { return !FindGsSkillClt()->m_nSkillInUse && user->GetSkills()->GetSkillInUse() == 0; }))
      << All();
  user->GetSkills()->SetSkillCdEndTime(1, 0);
  user->GetObjectAi()->Clear();
  GetUserOperation()->ClearActionCache();
  const size_t before = Got("cev_use_a_skill").size();
  Key('2');
  ASSERT_TRUE(Heard("cev_use_a_skill", before + 1)) << All();
  ExpectBasicAttackAtTheWolf(*Got("cev_use_a_skill").back());
  bar->ClearAll();
}

TEST_F(WorldInputLoopbackTest, ASkillThePlayerCannotPayForIsRefusedWithItsReasonAndNothingIsSent) {
  EnterBesideTheWolf();
  if (HasFatalFailure()) return;
  // The sample fireball costs energy, of which a fresh player has none.
  ASSERT_NE(user->GetSkills()->FindSkill(20), nullptr) << All();
  ASSERT_EQ(user->GetData().m_energy, 0u);
  CUiShortcut* bar = GetUiShortcut();
  bar->ClearAll();
  ASSERT_EQ(bar->SetSkillShortcut(20, 1, 0), 1);
  Key(VK_TAB);
  ASSERT_TRUE(Heard("CEV_CRE_TargetChanged")) << All();
  CallLog().clear();
  Key('1');
  Idle(300);
  EXPECT_TRUE(Got("cev_use_a_skill").empty());
  bool told = false;
  for (const std::string& line : CallLog()) told = told || line.find("能量不足") != std::string::npos;
  EXPECT_TRUE(told) << ::testing::PrintToString(CallLog());
  bar->ClearAll();
}

// The pointer resting on the wolf the server announced shows the scene's
// hover hint with its name first; leaving it hides the hint.
TEST_F(WorldInputLoopbackTest, ThePointerOnTheWolfShowsItsHoverHint) {
  EnterBesideTheWolf();
  if (HasFatalFailure()) return;
  CPresentCreature* shown = GetPresent()->FindPresentCreature(kWolfId);
  ASSERT_NE(shown, nullptr);
  CUiSceneHint& hint = GetUiLayerWorld()->GetSceneHint();
  ASSERT_NE(hint.GetHintBox(), nullptr);
  EXPECT_FALSE(hint.IsVisible());
  GetPresent()->_SetMouseOnCre(shown);
  EXPECT_TRUE(hint.IsVisible());
  ui::EvUiEditBox* box = hint.GetHintBox();
  ASSERT_GE(box->GetLineCount(), 2);
  ASSERT_FALSE(box->GetLine(0)->items.empty());
  EXPECT_EQ(box->GetLine(0)->items[0].text, wolf->GetData().m_name);
  EXPECT_FALSE(wolf->GetData().m_name.empty());
  EXPECT_EQ(box->GetLine(0)->items[0].color, 0xFF00FF00u);
  GetPresent()->_SetMouseOnCre(nullptr);
  EXPECT_FALSE(hint.IsVisible());
}

TEST_F(WorldInputLoopbackTest, ALeftClickOnTheWolfSelectsItAndARightClickAttacksIt) {
  EnterBesideTheWolf();
  if (HasFatalFailure()) return;
  // The pointer rests on the wolf: the present system's pick found it, and
  // the pointer shows the attack.
  CPresentCreature* shown = GetPresent()->FindPresentCreature(kWolfId);
  ASSERT_NE(shown, nullptr);
  client->OnMouseMove(kGroundX, kGroundY, 0, 0);
  GetPresent()->_SetMouseOnCre(shown);
  EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_attack);
  // The left button selects.
  client->OnLButtonDown(kGroundX, kGroundY);
  client->OnLButtonUp(kGroundX, kGroundY);
  ASSERT_TRUE(Heard("CEV_CRE_TargetChanged")) << All();
  EXPECT_EQ(static_cast<uint32_t>(Got("CEV_CRE_TargetChanged").back()->event.args[0].number), kWolfId);
  EXPECT_EQ(GetSelectedObjectId(), kWolfId);
  Idle(300);
  EXPECT_TRUE(Got("cev_use_a_skill").empty()) << "a left click only selects";
  EXPECT_TRUE(Walks().empty()) << "nor does it walk";
  // The right button attacks. (Without a graphics device the present
  // system's pick timer finds nothing under the pointer: the test puts the
  // wolf back where the real pick keeps it.)
  GetPresent()->_SetMouseOnCre(shown);
  client->OnRButtonDown(kGroundX, kGroundY);
  client->OnRButtonUp(kGroundX, kGroundY);
  ASSERT_TRUE(Heard("cev_use_a_skill")) << All();
  ExpectBasicAttackAtTheWolf(*Got("cev_use_a_skill").back());
  GetPresent()->_SetMouseOnCre(nullptr);
}

TEST_F(WorldInputLoopbackTest, AClickOnWalkableGroundWalksThereAndOnBlockedGroundThePointerSaysNo) {
  Enter();
  if (HasFatalFailure()) return;
  CPresentScene* yard = GetPresent()->GetScene();
  // A tile of the yard a rock stands on.
  const EvVector3 rock(kLoopbackSceneX + 200.0f, kLoopbackSceneY, 0.0f);
  *yard->GetTileAttrAt(rock.x, rock.y) |= tsl::ATTR_OBSTACLE;
  ASSERT_FALSE(GetPresent()->IsWalkable(rock.x, rock.y));
  const struct {
    const char* what;
    EvVector3 ground;
    bool walks;
  } kCases[] = {
      {"grass right of the player", EvVector3(kLoopbackSceneX + 150.0f, kLoopbackSceneY - 60.0f, 0.0f), true},
      {"the rock", rock, false},
      {"grass left of the player", EvVector3(kLoopbackSceneX - 150.0f, kLoopbackSceneY + 60.0f, 0.0f), true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const size_t before = Walks().size();
    // Each click stands well apart from the last in time.
    CUserOperation::s_click.dwLastMoveTime = 0;
    ClickGround(c.ground);
    if (c.walks) {
      ASSERT_TRUE(Pump([&] { return Walks().size() > before; })) << All();
      EXPECT_NEAR(Walks().back().first, c.ground.x, 0.01f);
      EXPECT_NEAR(Walks().back().second, c.ground.y, 0.01f);
    } else {
      // The pointer's next look at the ground: "cannot move".
      GetPresent()->OnTimer(0, CPresent::HIT_TEST_TIMER_VALUE);
      EXPECT_EQ(GetGameCursor()->GetCurrentKind(), game_cursor_cannotmove);
      // Half a second of the client and the server: nothing goes out.
      Idle(500);
      EXPECT_EQ(Walks().size(), before);
    }
  }
}

TEST_F(WorldInputLoopbackTest, AHeldButtonWalksOnTowardsThePointer) {
  Enter();
  if (HasFatalFailure()) return;
  const EvVector3 first(kLoopbackSceneX + 150.0f, kLoopbackSceneY, 0.0f);
  GetPresent()->SetPickPoint(&first, true);
  client->OnMouseMove(kGroundX, kGroundY, 0, 0);
  client->OnLButtonDown(kGroundX, kGroundY);
  ASSERT_TRUE(Pump([&] { return !Walks().empty(); })) << All();
  EXPECT_NEAR(Walks().back().first, first.x, 0.01f);
  // The button stays down while the pointer moves on: the walk follows it.
  const EvVector3 next(kLoopbackSceneX + 150.0f, kLoopbackSceneY + 300.0f, 0.0f);
  GetPresent()->SetPickPoint(&next, true);
  client->OnLDrag(kGroundX, kGroundY + 40, 0, 40);
  ASSERT_TRUE(Pump([&] { return !Walks().empty() && Walks().back().second > first.y + 1.0f; })) << All();
  EXPECT_NEAR(Walks().back().first, next.x, 0.01f);
  EXPECT_NEAR(Walks().back().second, next.y, 0.01f);
  client->OnLButtonUp(kGroundX, kGroundY + 40);
}

// Inside an instance the world map shows the player and his team mates at
// the instance's exit for the player's side, as the instance table gives it;
// an instance the table does not list is logged and places nothing.
TEST_F(WorldInputLoopbackTest, TheWorldMapShowsThePlayerInsideAnInstanceAtItsExitForHisSide) {
  moreSystems = "team = \"CGameSystemTeamCltTest\"\n";
  Enter();
  if (HasFatalFailure()) return;
  // Exit cells (130, 120) for side 0 and (131, 121) for side 1: world units
  // of 20 a cell, close to where the player stands.
  std::unique_ptr<CGsEctype> ectypes = ectypetest::StartEctype(
      std::string("1,7,e7,1,1,,2,\"1,1,0\",\"130,120,0;131,121,0\",,,,,,,,,\n"));
  ASSERT_NE(ectypes, nullptr) << All();
  CUiWorldMap& map = GetUiLayerWorld()->GetWorldMap();
  ASSERT_TRUE(map.Show()) << All();
  ASSERT_TRUE(map.GetForm()->getVisible());
  Idle(5);
  const std::string outside = map.GetUserPosLabel()->getText();
  ASSERT_FALSE(outside.empty()) << All();
  // A team mate inside the instance stands at its exit for the player's side.
  {
    CTeam team(CTeamMbr::CTeamMbr_FromCreature(user));
    CTeamMbr mate;
    mate.SetName("Mate");
    mate.m_roleId = 777;
    mate.m_objectId = 930777;
    mate.m_x = static_cast<int32_t>(kLoopbackSceneX);
    mate.m_y = static_cast<int32_t>(kLoopbackSceneY);
    mate.m_instanceKind = 7;
    ASSERT_EQ(team.AddMember(mate), 0u);
    user->GetData().m_faction = 1;
    lines.clear();
    Idle(2);
    int32_t tx = 0, ty = 0;
    ASSERT_TRUE(CurrentSceneWorldToTile(2620.0f, 2420.0f, &tx, &ty));
    CMapWidget& mark = map.GetTeamMark(1);
    EXPECT_TRUE(mark.m_pBtn_Widget->getVisible()) << All();
    EXPECT_EQ(mark.m_nX, tx);
    EXPECT_EQ(mark.m_nY, ty);
    EXPECT_EQ(mark.m_pBtn_Widget->GetHintText(), "Mate");
    EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pEctype) at line "), 0) << All();
    // In an instance the table does not list: its line, and no mark.
    std::vector<CTeamMbr*> members;
    CollectTeamMembers(&team, members);
    for (CTeamMbr* m : members)
      if (m->GetName() == "Mate") m->m_instanceKind = 8;
    Idle(1);
    EXPECT_GE(Count("ERRO LOG_PROCESS_ERROR(pEctype) at line "), 1) << All();
    EXPECT_FALSE(mark.m_pBtn_Widget->getVisible());
  }
  auto enter = [&](uint16_t kind) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    int32_t copy = 3;
    uint8_t side = 1;
    p.SerializeValue(kind);
    p.SerializeValue(copy);
    p.SerializeValue(side);
    const std::string body(reinterpret_cast<const char*>(p.GetByteBuffer()), static_cast<size_t>(p.GetBytePosition()));
    ASSERT_TRUE(server.SendSystemCommand("loopback", "sync", 117, body));
    ASSERT_TRUE(Pump([&] { return user->m_instanceKind == kind; })) << All();
  };
  for (uint8_t faction : {0, 1}) {
    user->GetData().m_faction = faction;
    enter(7);
    if (HasFatalFailure()) return;
    lines.clear();
    Idle(5);
    int32_t tx = 0, ty = 0;
    ASSERT_TRUE(CurrentSceneWorldToTile(faction ? 2620.0f : 2600.0f, faction ? 2420.0f : 2400.0f, &tx, &ty));
    EXPECT_EQ(map.GetUserPosLabel()->getText(), std::to_string(tx) + "," + std::to_string(ty)) << "side " << int(faction);
    EXPECT_TRUE(map.GetUserMark().m_pBtn_Widget->getVisible());
    EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pEctype) at line "), 0) << All();
  }
  // An instance the table does not know: its line, and the mark stays hidden.
  enter(8);
  if (HasFatalFailure()) return;
  lines.clear();
  Idle(1);
  EXPECT_GE(Count("ERRO LOG_PROCESS_ERROR(pEctype) at line "), 1) << All();
  EXPECT_FALSE(map.GetUserMark().m_pBtn_Widget->getVisible());
}

}  // namespace

}  // namespace world_input_loopback_test
