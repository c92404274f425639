// The NPC dialogue: opening on "ghttp data" with the NPC's name, head icon
// and the expanded text, the single direct link that never opens it, links
// that keep the NPC, the refresh button over group tasks, the range check
// with its service windows, and the server's text handled safely (a bounded
// $L: expansion, malformed tokens, File links that leave the client).
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client/gs_chat/chat_sink.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "tests/support/walk_grid_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_task/gs_task.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/interactive.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_desktop.h"
#include "ui/evui_richtext.h"
#include "ui/evui_value.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_npc_dialog.h"
#include "ui/widgets/evui_editbox.h"

namespace ui_npc_dialog_test {

using clienttest::Put;

// An NPC whose talk test the test sets.
class CDialogTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CDialogTestNpc)

 public:
  enum { CLASS_ID = 1990 };
  bool IsNpc() const override { return true; }
  SNpc* GetNpcRes() override { return m_bHasRow ? &m_row : nullptr; }
  bool CanTalkWith(CGameCreature*) override { return m_bTalks; }
  SNpc m_row;
  bool m_bHasRow = true;
  bool m_bTalks = true;
};
EV_OBJECT_IMPLEMENT(CDialogTestNpc, CGameCreature, CDialogTestNpc::CLASS_ID, nullptr)

// The task system of the dialogue's client: three group tasks from a table
// in memory, and each user's takeable tasks set by the test.
class CDialogTaskSystem : public CGameSystemTask {
  EV_OBJECT_DECLARE(CDialogTaskSystem)

 public:
  bool Init(ev_base::EvIni*) override {
    static const char kRows[] = "ID,group,accept_party\n51,5,all\n61,6,all\n62,6,all\n";
    CGameResTableTask* table = new CGameResTableTask();
    SetTaskTable(table);
    return table->LoadFromMemory("dialog tasks", kRows, static_cast<int>(sizeof kRows - 1), false, nullptr, nullptr);
  }
  bool CanAcceptById(int32_t taskId, CGameCreature* user, bool check) override {
    if (check) ++acceptChecks;
    auto it = acceptable.find(user);
    return it != acceptable.end() && it->second.count(taskId) > 0;
  }
  std::map<CGameCreature*, std::set<int32_t>> acceptable;
  int acceptChecks = 0;
};
EV_OBJECT_IMPLEMENT(CDialogTaskSystem, CGameSystemTask, 0, nullptr)

namespace {

// Keeps the name and bytes of each event the client would send.
class DialogRecordingSender : public ev_base::EvEventRemoteSender {
 public:
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    names.push_back(ev->GetName());
    bytes.push_back(Bytes(packet));
    return true;
  }
  static std::vector<uint8_t> Bytes(ev_base::EvMemPacket* packet) {
    return std::vector<uint8_t>(packet->GetByteBuffer(), packet->GetByteBuffer() + packet->GetBytePosition());
  }
  // The bytes the event carries with these arguments.
  static std::vector<uint8_t> Expected(const EvEvent* ev, int count, const EvArg* args) {
    ev_base::EvMemPacket packet;
    packet.BeginWrite();
    EXPECT_TRUE(EvEvent::WriteToPacket(&packet, ev, count, args));
    return Bytes(&packet);
  }
  ev_base::EvMemPacket m_packet;
  std::vector<std::string> names;
  std::vector<std::vector<uint8_t>> bytes;
};

// The game URLs of module "npcshop" that reached their handler. One for the
// process: the URL client keeps the first handler registered for a module.
class ShopReceiver : public ev_base::EvObject {
  EV_OBJECT_DECLARE(ShopReceiver)

 public:
  void OnGurl(void*, void*, SGurl* gurl) { seen.push_back(std::string(gurl->m_szModule) + ":" + gurl->m_szCommand); }
  std::vector<std::string> seen;
};
const EvClassHandlerEntry kShopHandlers[] = {
    {&g_evGurl, EV_HANDLER(&ShopReceiver::OnGurl)},
    {nullptr, EvEventHandler()},
};
EV_OBJECT_IMPLEMENT(ShopReceiver, ev_base::EvObject, 0, kShopHandlers)
ShopReceiver& Shop() {
  static ShopReceiver* s_shop = new ShopReceiver();
  return *s_shop;
}

const char kMessages[] =
    "STRID,LAN\nnpc_hello,HELLO\nnpc_long,0123456789\nmsg_not_fount_item_zhuannian,NO ITEM\n";

uint32_t Id(const CGameCreature* creature) { return static_cast<uint32_t>(creature->GetObjectId()); }

std::string Doc(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>" + items +
         "</Items></Line></UiRichText>";
}

class UiNpcDialogTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    Put("client_game.ini", "[game system]\nlogin_session = \"CGsLoginSessionClt\"\ntask = \"CDialogTaskSystem\"\n");
    Put("local/chs/language/message.csv", kMessages);
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    // The client's own world layer keeps a dialogue too: it leaves the
    // events to the test's.
    if (UiLayerWorld* layer = GetUiLayerWorld()) layer->GetNpcDialog().Uninit();
    ASSERT_TRUE(dialog.Init()) << All();
    // The world screen is up: the dialogue's form counts as shown with it.
    ui::EvUiWidget* layer = clienttest::FindUiWidget("layWorld");
    ASSERT_NE(layer, nullptr);
    layer->Show();
    world = GetGameWorld();
    grid = new CWalkGrid(100, 100);
    scene = new CGameScene();
    scene->SetWalkGrid(grid);
    user = world->CreateUser();
    user->GetData().m_name = "Hero";
    user->OnEnterWorld();
    user->EnterScene(scene, 100, 100, 0);
    SetUser(user);
    client = GetGameClient();
    ASSERT_NE(client, nullptr);
    client->m_pRemoteSender = &sender;
    model.id = 2;
    model.headIcon = "npc_head_2";
    lines.clear();
  }
  void TearDown() override {
    if (client) client->m_pRemoteSender = nullptr;
    dialog.Uninit();
    SetUser(nullptr);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) {
        c->LeaveScene();
        world->DestroyObject(c, true);
      }
      world->CompletePendingDestructions();
    }
    delete scene;
    delete grid;
    SetCurrentRelease(nullptr);
    ClientTest::TearDown();
  }
  CDialogTestNpc* NewNpc(float x, float y, const char* name = "Smith") {
    auto* npc = static_cast<CDialogTestNpc*>(world->CreateObject(CDialogTestNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    npc->GetData().m_name = name;
    npc->m_pModel = &model;
    npc->m_row.ID = 42;
    npc->OnEnterWorld();
    npc->EnterScene(scene, x, y, 0);
    return npc;
  }
  // The game URL client's "ghttp data" for the NPC id and text, as the
  // server's message carries it (no names, no XML).
  void Talk(uint32_t npcId, const std::string* text) {
    ev_base::EvMemPacket out(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    out.BeginWrite();
    uint32_t no = 0;
    out.SerializeBits(&no, 1);
    out.SerializeBits(&no, 1);
    out.WriteBytes(&npcId, 4);
    if (text) out.WriteString(text->c_str());
    ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    ASSERT_TRUE(in.LoadForRead(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
    ASSERT_TRUE(client->GetGhttpClient()->OnReceive(&in));
  }
  void Talk(uint32_t npcId, const std::string& text) { Talk(npcId, &text); }
  std::string Shown() const { return dialog.GetTextBox()->getText(); }
  void FireLink(const char* text) {
    ui::UiRichLink link;
    ASSERT_TRUE(ui::UiParseLink(text, &link));
    ui::SUiEvent event(37);
    event.Arg1 = reinterpret_cast<uintptr_t>(&link);
    dialog.GetTextBox()->m_OnHyperLink.Fire(dialog.GetTextBox(), &event);
  }
  ui::EvUiWidget* Window(const char* path) {
    ui::EvUiWidget* w = clienttest::FindUiWidget(path);
    EXPECT_NE(w, nullptr) << path;
    return w;
  }

  CUiNpcDialog dialog;
  CGameWorld* world = nullptr;
  CWalkGrid* grid = nullptr;
  CGameScene* scene = nullptr;
  CGameUser* user = nullptr;
  CGameClient* client = nullptr;
  SModel model;
  DialogRecordingSender sender;
};

// ---- opening ----

TEST_F(UiNpcDialogTest, GhttpDataShowsTheExpandedTextWithTheNpcsNameAndHeadIcon) {
  CDialogTestNpc* npc = NewNpc(150, 100);
  Talk(Id(npc), Doc("<Item text=\"$L:npc_hello$ $username$, $2*21$\"/>"));
  EXPECT_TRUE(dialog.IsVisible()) << All();
  EXPECT_EQ(dialog.GetCurrentNpc(), Id(npc));
  EXPECT_EQ(Shown(), "HELLO Hero, 42");
  EXPECT_EQ(dialog.GetNameLabel()->getText(), "Smith");
  ASSERT_NE(dialog.GetHeadIcon()->GetBackgroundImage(), nullptr) << "the model's head icon picture";
  EXPECT_FALSE(dialog.GetRefreshButton()->getVisible());
  // Read-only, four pixels between lines.
  EXPECT_FALSE(dialog.GetTextBox()->m_EnableInput);
  EXPECT_FALSE(dialog.GetTextBox()->getFlag() & 0x10) << "no keyboard events";
  EXPECT_EQ(dialog.GetTextBox()->m_LineSpacing, 4);
  // The close button hides it and ends the talk.
  clienttest::ClickUiWidget("layWorld.frm_Dailoger.btClose");
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), 0u);
}

TEST_F(UiNpcDialogTest, NothingShowsForAnUnknownNpcAnEmptyTextOrASingleDirectLink) {
  CDialogTestNpc* npc = NewNpc(150, 100);
  CDialogTestNpc* direct = NewNpc(160, 100, "Ferry");
  direct->GetInteractive(true)->AddStringEntry(
      "ferry", "<Line><Items><Item text=\"go\" hlink=\"String:ferry:go?to=2\"/></Items></Line>", true);
  CDialogTestNpc* plain = NewNpc(170, 100, "Sage");
  // One entry that runs by itself but is no link: the dialogue opens.
  plain->GetInteractive(true)->AddStringEntry("talk", "<Line><Items><Item text=\"hi\"/></Items></Line>", true);
  struct Case {
    const char* what;
    uint32_t id;
    bool hasText;
    std::string text;
    bool shows;
  } cases[] = {
      {"unknown NPC", 99999, true, Doc("<Item text=\"x\"/>"), false},
      {"no text", Id(npc), false, "", false},
      {"empty text", Id(npc), true, "", false},
      {"a single String: link", Id(direct), true, Doc("<Item text=\"x\"/>"), false},
      {"a single entry without a link", Id(plain), true, Doc("<Item text=\"x\"/>"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog.Hide();
    Talk(c.id, c.hasText ? &c.text : nullptr);
    EXPECT_EQ(dialog.IsVisible(), c.shows);
    // The id is current all the same.
    EXPECT_EQ(dialog.GetCurrentNpc(), c.id);
  }
  EXPECT_EQ(Count("WARN [CUiNpcDialog] NPC 99999 is not in the world: nothing shown"), 1) << All();
  // A message too short for an id is refused with a line.
  ev_base::EvMemPacket out(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  out.BeginWrite();
  uint32_t no = 0;
  out.SerializeBits(&no, 1);
  out.SerializeBits(&no, 1);
  out.WriteByte(1);
  ev_base::EvMemPacket in(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
  ASSERT_TRUE(in.LoadForRead(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
  dialog.Hide();
  client->GetGhttpClient()->OnReceive(&in);
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(Count("ERRO [CUiNpcDialog] ghttp data without an NPC id"), 1) << All();
}

TEST_F(UiNpcDialogTest, ANewTalkClosesThePreviousNpcsServiceWindowsEvenForAnUnknownNpc) {
  CDialogTestNpc* npc = NewNpc(150, 100);
  ui::EvUiWidget* shop = Window("layWorld.frmMap");
  ASSERT_TRUE(dialog.GetWindowList().AddUnique(shop));
  EXPECT_FALSE(dialog.GetWindowList().AddUnique(shop)) << "listed once";
  EXPECT_EQ(dialog.GetWindowList().Size(), 1u);
  Talk(Id(npc), Doc("<Item text=\"x\"/>"));
  shop->Show();
  Talk(4242, Doc("<Item text=\"y\"/>"));
  EXPECT_FALSE(shop->getVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), 4242u);
}

// ---- links ----

TEST_F(UiNpcDialogTest, ALinkGoesToTheUrlClientHidesTheWindowAndKeepsTheNpc) {
  client->GetGhttpClient()->RegisterGurlHandler("npcshop", &Shop());
  Shop().seen.clear();
  CDialogTestNpc* npc = NewNpc(150, 100);
  Talk(Id(npc), Doc("<Item text=\"buy\" hlink=\"String:npcshop:open?id=3\"/>"));
  ASSERT_TRUE(dialog.IsVisible());
  FireLink("String:npcshop:open?id=3");
  EXPECT_EQ(Shop().seen, std::vector<std::string>{"npcshop:open"});
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), Id(npc));
  // A malformed target is logged by the URL client; the window hides all the same.
  Talk(Id(npc), Doc("<Item text=\"x\"/>"));
  FireLink("String:no colon");
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_TRUE(Logged("ERRO CGhttpClient::Go: 接收的Gurl格式错误 'no colon'\n")) << All();
}

// ---- refresh ----

TEST_F(UiNpcDialogTest, TheRefreshButtonShowsWhileAGroupTaskCanBeTaken) {
  CDialogTestNpc* npc = NewNpc(150, 100);
  npc->m_row.GroupTask = {5, 6};
  CDialogTaskSystem* tasks = static_cast<CDialogTaskSystem*>(GetGsTask());
  struct Case {
    const char* what;
    std::set<int32_t> acceptable;
    bool shows;
  } cases[] = {
      {"none can be taken", {}, false},
      {"the second group's second task", {62}, true},
      {"a task of no group of the NPC", {7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tasks->acceptable[user] = c.acceptable;
    Talk(Id(npc), Doc("<Item text=\"x\"/>"));
    EXPECT_EQ(dialog.GetRefreshButton()->getVisible(), c.shows);
  }
  EXPECT_GT(tasks->acceptChecks, 0) << "with the full checks";
}

TEST_F(UiNpcDialogTest, RefreshWithoutTheItemSaysSoAndWithItSendsTheNpc) {
  SItemTestSystem items;
  // The player's notices go to the chat system.
  items.moreSystems = "chat = CChatSinkClt\ntask = CDialogTaskSystem\n";
  ASSERT_TRUE(items.Start(false));
  clienttest::CChatSinkClt* chat = clienttest::GetChatSink();
  ASSERT_NE(chat, nullptr);
  items.AddClass(900, 1);
  CDialogTestNpc* npc = NewNpc(150, 100);
  npc->m_row.SortItem = 900;
  npc->m_row.GroupTask = {5};
  static_cast<CDialogTaskSystem*>(GetGsTask())->acceptable[user] = {51};
  // The request goes out through the task system's sender, not the client's.
  DialogRecordingSender taskSender;
  GetGsTask()->m_pRemoteSender = &taskSender;
  Talk(Id(npc), Doc("<Item text=\"x\"/>"));
  ASSERT_TRUE(dialog.GetRefreshButton()->getVisible());
  chat->shown.clear();
  clienttest::ClickUiWidget("layWorld.frm_Dailoger.btnRefresh");
  EXPECT_TRUE(sender.names.empty());
  EXPECT_TRUE(taskSender.names.empty());
  ASSERT_FALSE(chat->shown.empty());
  EXPECT_EQ(chat->shown.back().text, "NO ITEM");
  EXPECT_TRUE(dialog.IsVisible());

  ASSERT_NE(user->GetBag(), nullptr);
  CItemInstance* item = items.system->CreateItem(900, 0, 0, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(user->GetBag()->AddItem(item, false, 0));
  clienttest::ClickUiWidget("layWorld.frm_Dailoger.btnRefresh");
  EXPECT_TRUE(sender.names.empty());
  EXPECT_EQ(taskSender.names, std::vector<std::string>{"EV_C2S_UseGroupTaskItem"});
  const EvArg arg('d', npc->GetObjectId());
  ASSERT_EQ(taskSender.bytes.size(), 1u);
  EXPECT_EQ(taskSender.bytes[0], DialogRecordingSender::Expected(EvEvent::Find("EV_C2S_UseGroupTaskItem"), 1, &arg));
  GetGsTask()->m_pRemoteSender = nullptr;
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), 0u);
  user->GetBag()->Destroy();
  items.Stop();
}

// ---- range ----

TEST_F(UiNpcDialogTest, TheRangeCheckKeepsExactly200AndClosesBeyondWithTheServiceWindows) {
  struct Case {
    const char* what;
    float x;
    bool talks;
    bool keeps;
  } cases[] = {
      {"exactly 200", 300.0f, true, true},
      {"200.01", 300.01f, true, false},
      {"in range, no talk", 150.0f, false, false},
  };
  ui::EvUiWidget* shop = Window("layWorld.frmMap");
  ui::EvUiWidget* bank = Window("layWorld.frmSystemMenu");
  dialog.GetWindowList().AddUnique(shop);
  dialog.GetWindowList().AddUnique(bank);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDialogTestNpc* npc = NewNpc(c.x, 100);
    npc->m_bTalks = c.talks;
    Talk(Id(npc), Doc("<Item text=\"x\"/>"));
    ASSERT_TRUE(dialog.IsVisible());
    shop->Show();
    dialog.Update(16);
    EXPECT_EQ(dialog.IsVisible(), c.keeps);
    EXPECT_EQ(shop->getVisible(), c.keeps);
    EXPECT_FALSE(bank->getVisible());
    EXPECT_EQ(dialog.GetCurrentNpc(), c.keeps ? Id(npc) : 0u);
    dialog.Hide();
    shop->Hide();
  }
}

TEST_F(UiNpcDialogTest, AfterALinkWalkingAwayClosesTheServiceWindowAndAFailedTalkTestWhileHiddenDoesNot) {
  client->GetGhttpClient()->RegisterGurlHandler("npcshop", &Shop());
  CDialogTestNpc* npc = NewNpc(150, 100);
  ui::EvUiWidget* shop = Window("layWorld.frmMap");
  dialog.GetWindowList().AddUnique(shop);
  Talk(Id(npc), Doc("<Item text=\"x\"/>"));
  FireLink("String:npcshop:open?id=3");
  shop->Show();
  // Hidden: a failed talk test closes nothing.
  npc->m_bTalks = false;
  dialog.Update(16);
  EXPECT_TRUE(shop->getVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), Id(npc));
  // Out of range: the shop closes.
  user->SetPosition(400, 100);
  dialog.Update(16);
  EXPECT_FALSE(shop->getVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), 0u);
  // An NPC that left the scene ends the talk too.
  Talk(Id(npc), Doc("<Item text=\"x\"/>"));
  user->SetPosition(150, 110);
  npc->m_bTalks = true;
  npc->LeaveScene();
  dialog.Update(16);
  EXPECT_FALSE(dialog.IsVisible());
  EXPECT_EQ(dialog.GetCurrentNpc(), 0u);
}

TEST_F(UiNpcDialogTest, AfterTheDesktopShutDownUninitDropsTheWidgetsWithoutTouchingThem) {
  CUiNpcDialog other;
  ASSERT_TRUE(other.Init());
  ASSERT_NE(other.GetForm(), nullptr);
  dialog.Uninit();
  ui::EvUiGetDesktop().Shutdown();
  other.Uninit();
  EXPECT_EQ(other.GetForm(), nullptr);
  EXPECT_EQ(other.GetTextBox(), nullptr);
  EXPECT_EQ(other.GetRefreshButton(), nullptr);
}

// ---- the server's text ----

TEST_F(UiNpcDialogTest, TheLanExpansionStopsAtTheBufferAndAtMalformedTokens) {
  std::vector<char> out(64);
  struct Case {
    const char* what;
    std::string text;
    int size;
    bool ok;
    std::string result;
  } cases[] = {
      {"keys and other dollars", "a$L:npc_hello$b$1+1$", 64, true, "aHELLOb$1+1$"},
      {"an unknown key", "[$L:no_such_key$]", 64, true, "[]"},
      {"no closing dollar", "ok $L:npc_hello and on", 64, false, "ok "},
      {"a space in the key", "ok $L:npc hello$", 64, false, "ok "},
      {"an empty key", "ok $L:$", 64, false, "ok "},
      {"a key of 200", "<$L:" + std::string(200, 'k') + "$>", 64, true, "<>"},
      {"a key of 201", "<$L:" + std::string(201, 'k') + "$>", 64, false, "<"},
      {"text that just fits", std::string(63, 'x'), 64, true, std::string(63, 'x')},
      {"text one over", std::string(64, 'x'), 64, false, std::string(63, 'x')},
      {"a value that does not fit", std::string(55, 'x') + "$L:npc_long$", 64, false, std::string(55, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    std::fill(out.begin(), out.end(), '#');
    EXPECT_EQ(NpcDialog_ExpandLanKeys(c.text.c_str(), out.data(), c.size), c.ok);
    EXPECT_EQ(std::string(out.data()), c.result);
    EXPECT_EQ(Count("ERRO [CUiNpcDialog]"), c.ok ? 0 : 1) << All();
  }
}

TEST_F(UiNpcDialogTest, AnOverlongDialogueIsCutAtTheBufferWithALineAndStillShowsWhatFits) {
  CDialogTestNpc* npc = NewNpc(150, 100);
  // Each token expands to ten bytes: 1,300 of them overflow 12,288 bytes.
  std::string tokens;
  for (int i = 0; i < 1300; ++i) tokens += "$L:npc_long$";
  const std::string text = Doc("<Item text=\"start\"/>") + tokens;
  Talk(Id(npc), text);
  EXPECT_EQ(Count("ERRO [CUiNpcDialog] the dialogue text exceeds 12288 bytes"), 1) << All();
  // The cut text is no rich text beyond its document: the box shows nothing
  // of the tail, and nothing crashed.
  EXPECT_EQ(Shown().find("0123456789"), std::string::npos);
}

TEST_F(UiNpcDialogTest, FileLinksThatLeaveTheClientLoseTheirLink) {
  struct Case {
    const char* path;
    bool safe;
  } cases[] = {
      {"help/npc.xml", true},       {"a..b/c.xml", true},        {"/etc/passwd", false},
      {"\\windows\\x.xml", false}, {"c:/x.xml", false},         {"../x.xml", false},
      {"help/../../x.xml", false},  {"help\\..\\x.xml", false},  {"help/..", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(NpcDialog_IsSafeFileLink(c.path), c.safe) << c.path;

  CDialogTestNpc* npc = NewNpc(150, 100);
  Talk(Id(npc), Doc("<Item text=\"bad\" hlink=\"File:../../secret.xml\"/><Item text=\"good\" "
                               "hlink=\"File:help/npc.xml\"/>"));
  const ui::SUiRichTextLine* line = dialog.GetTextBox()->GetLine(0);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->items.size(), 2u);
  EXPECT_EQ(line->items[0].link.kind, 0);
  EXPECT_EQ(line->items[1].link.kind, ui::UiRichLink::KIND_FILE);
  EXPECT_EQ(line->items[1].link.text, "help/npc.xml");
  EXPECT_EQ(Count("WARN [CUiNpcDialog] file link '../../secret.xml'"), 1) << All();
}

}  // namespace

}  // namespace ui_npc_dialog_test
