// The unit frames over the sample layout: bars with their texts, the
// experience segments, the target frames following the player's target,
// selecting, the nearest-enemy cycle, clearing, being attacked, follow and
// its menu entry, the buff rows with their times and counts, the death
// dialog with its countdown, revive request and no-death offers, and the
// death-penalty notice.
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/gs_chat/chat_sink.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_sync/gs_sync_clt.h"
#include "present/present_creature.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/cre_test_support.h"
#include "ui/ui_message_box.h"
#include "ui/ui_main.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_events.h"
#include "shared/gs_skill/skill_records.h"
#include "shared/misc/gs_localize.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_battle/gs_battle.h"
#include "ui/evui_widget.h"
#include "ui/ui_character.h"
#include "ui/ui_events.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_progressbar.h"

// Raised by the present creature when a buff shows.
extern EvEvent g_evPresentBuff;

namespace ui_character_test {

using clienttest::Put;

// A creature whose hostility, kind and NPC row the test sets.
class CFrameTestNpc : public CGameCreature {
  EV_OBJECT_DECLARE(CFrameTestNpc)

 public:
  enum { CLASS_ID = 1981 };
  bool IsNpc() const override { return true; }
  SNpc* GetNpcRes() override { return m_bHasRow ? &m_row : nullptr; }
  int32_t GetRelation(int32_t) override { return m_relation; }
  bool IsAttackable() override { return m_bAttackable; }
  SNpc m_row;
  bool m_bHasRow = true;
  int32_t m_relation = 1;
  bool m_bAttackable = true;
};
EV_OBJECT_IMPLEMENT(CFrameTestNpc, CGameCreature, CFrameTestNpc::CLASS_ID, nullptr)

namespace {

const char kMessages[] =
    "STRID,LAN\n"
    "font_title,TitleFont\n"
    "msg_follow1,FOLLOW \nmsg_follow2,FAR \n"
    "MSG_DAY,%d day\nMSG_HOUR,%d hour\nMSG_SECONDS,%d s\n"
    "user_dead_dialog1, min (from %d)\nuser_dead_dialog2, s (from %d)\nuser_dead_dialog3,OK now\n"
    "user_dead_dialog4,lost %u exp %u nimbus %s\nuser_dead_dialog5,[player] \nuser_dead_dialog8,wait %d\n"
    "msg_no_dead_request,USE NO-DEATH?\nmsg_super_no_dead_request,USE SUPER?\n"
    "MSG_ITEM_GOLD,g\nMSG_ITEM_SILVER,s\nMSG_ITEM_COPPER,c\n";

// The events sent to the server: the name and the bytes after the event id
// in hexadecimal.
class FrameSender : public ev_base::EvEventRemoteSender {
 public:
  FrameSender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    std::string text = ev->GetName();
    char hex[4];
    for (size_t i = 2; i < bytes.size(); ++i) {
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(bytes[i]));
      text += hex;
    }
    sent.push_back(text);
    return true;
  }
  std::vector<std::string> sent;

 private:
  ev_base::EvMemPacket m_packet;
};

uint32_t Id(const CGameObject* object) { return static_cast<uint32_t>(object->GetObjectId()); }

uint32_t g_testClock = 100000;
uint32_t TestClock() { return g_testClock; }

class UiCharacterTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    Put("local/chs/language/message.csv", kMessages);
    clienttest::UseChatSink();
    if (!moreSystems.empty())
      Put("client_game.ini",
          "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nchat = \"CChatSinkClt\"\n" + moreSystems);
    ASSERT_TRUE(StartClient()) << All();
    layer = GetUiLayerWorld();
    ASSERT_NE(layer, nullptr);
    layer->Show();
    frames = &layer->GetCharacterFrames();
    world = GetGameWorld();
    user = world->CreateUser();
    user->GetData().m_name = "Hero";
    user->GetData().m_level = 30;
    user->GetData().m_party = 1;
    SetUser(user);
    client->m_pRemoteSender = &sender;
    CUiCharacter::ResetNearestCycle();
    m_savedClock = CUiCharacter::SetClock(&TestClock);
  }
  void TearDown() override {
    CUiCharacter::SetClock(m_savedClock);
    if (client) client->m_pRemoteSender = nullptr;
    SetUser(nullptr);
    if (world) {
      for (CGameCreature* c = world->GetFirstCreature(); c; c = world->GetFirstCreature()) world->DestroyObject(c, true);
      world->CompletePendingDestructions();
    }
    ClientTest::TearDown();
  }
  CFrameTestNpc* NewNpc(const char* name, float x, float y) {
    auto* npc = static_cast<CFrameTestNpc*>(world->CreateObject(CFrameTestNpc::CLASS_ID, 0, 0, 0));
    EXPECT_NE(npc, nullptr);
    npc->GetData().m_name = name;
    npc->GetData().m_level = 30;
    npc->GetData().m_party = 1;
    npc->m_position.x = x;
    npc->m_position.y = y;
    return npc;
  }
  CGameUser* NewPlayer(const char* name, float x, float y) {
    CGameUser* other = world->CreateUser();
    other->GetData().m_name = name;
    other->GetData().m_party = 1;
    other->m_position.x = x;
    other->m_position.y = y;
    return other;
  }
  static void Broadcast1(const EvEvent* ev, const EvArg& a) { GetEventBroadcast()->BroadcastEvent1(ev, a); }
  static void Broadcast2(const EvEvent* ev, const EvArg& a, const EvArg& b) {
    GetEventBroadcast()->BroadcastEvent2(ev, a, b);
  }
  void Press(const EvEvent* ev) { Broadcast1(ev, EvArg('i', 1)); }
  static std::string TargetChanged(uint32_t id) {
    char text[64];
    std::snprintf(text, sizeof text, "CEV_CRE_TargetChanged %02x %02x %02x %02x", id & 0xFF, (id >> 8) & 0xFF,
                  (id >> 16) & 0xFF, (id >> 24) & 0xFF);
    return text;
  }
  // The server's answer to a target change: the player's own target.
  void ServerSetsTarget(uint32_t id) { SetTargetId(user, id); }
  // What the creature sync does with a creature's target from the server.
  static void SetTargetId(CGameCreature* creature, uint32_t id) {
    if (creature->m_shownTargetId == static_cast<int32_t>(id)) return;
    creature->m_shownTargetId = static_cast<int32_t>(id);
    creature->NotifyRareShowAttribChanged(RARE_TITLE);
  }
  std::vector<std::string> Chat() const {
    std::vector<std::string> texts;
    if (clienttest::CChatSinkClt* chat = clienttest::GetChatSink())
      for (const clienttest::SShownChat& s : chat->shown) texts.push_back(s.text);
    return texts;
  }
  const CUiCharacter::SCharFrame& Frame(int kind) const { return frames->GetFrame(kind); }
  static bool Shown(const ui::EvUiWidget* w) { return w && w->TestFlag(ui::UIFLAG_SHOW, false); }

  // Further "name = class" lines of the client's systems, set before SetUp.
  std::string moreSystems;
  UiLayerWorld* layer = nullptr;
  CUiCharacter* frames = nullptr;
  CGameWorld* world = nullptr;
  CGameUser* user = nullptr;
  FrameSender sender;
  CUiCharacter::Clock m_savedClock = nullptr;
};

// ---- bars ----------------------------------------------------------------------

TEST_F(UiCharacterTest, BarsCountAMaximumOfZeroAsOneAndClampTheirValue) {
  ui::EvUiProgressBar* bar = Frame(CUiCharacter::KIND_USER).hpBar;
  ASSERT_NE(bar, nullptr);
  const struct {
    int32_t value, maximum;
    double fill;
    const char* text;
  } cases[] = {{0, 0, 0.0, "0/1"}, {5, 0, 1.0, "1/1"}, {-3, 10, 0.0, "0/10"}, {25, 100, 0.25, "25/100"},
               {120, 100, 1.0, "100/100"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.maximum));
    EXPECT_TRUE(frames->_SetProgressBar(c.value, c.maximum, bar, true, 0));
    EXPECT_DOUBLE_EQ(bar->GetValue(), c.fill);
    EXPECT_EQ(bar->getText(), c.text);
  }
  EXPECT_TRUE(frames->_SetProgressBar(1, 3, bar, true, 1));
  EXPECT_EQ(bar->getText(), "33.3333%");
  // An unknown text mode is refused with its line.
  EXPECT_FALSE(frames->_SetProgressBar(1, 3, bar, true, 7));
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(false) at line"), 1) << All();
}

TEST_F(UiCharacterTest, HalfTheExperienceFillsTheFirstSevenSegments) {
  const CUiCharacter::SCharFrame& f = Frame(CUiCharacter::KIND_USER);
  ASSERT_NE(f.expText, nullptr);
  EXPECT_TRUE(frames->_SetExpProgressBar(500, 1000, true, 1));
  for (int i = 0; i < CUiCharacter::EXP_SEGMENTS; ++i) {
    ASSERT_NE(f.expSegments[i], nullptr) << i;
    EXPECT_DOUBLE_EQ(f.expSegments[i]->GetValue(), i < 7 ? 1.0 : 0.0) << i;
  }
  EXPECT_EQ(f.expText->getText(), "50.0000%");
  // A part of one segment shows its share; mode 0 has blanks round "/".
  EXPECT_TRUE(frames->_SetExpProgressBar(3, 28, true, 0));
  EXPECT_DOUBLE_EQ(f.expSegments[0]->GetValue(), 1.0);
  EXPECT_NEAR(f.expSegments[1]->GetValue(), 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(f.expSegments[2]->GetValue(), 0.0);
  EXPECT_EQ(f.expText->getText(), "3 / 28");
}

TEST_F(UiCharacterTest, EnteringTheSceneShowsThePlayersFrameWithLifeAndTheClassGaugeForItsParties) {
  user->GetData().m_maxHp.base = 200;
  user->GetData().m_hp = 50;
  user->GetData().m_maxMp.base = 80;
  user->GetData().m_mp = 20;
  Broadcast2(&g_evCreEnterScene, EvArg('p', user), EvArg('p', nullptr));
  const CUiCharacter::SCharFrame& f = Frame(CUiCharacter::KIND_USER);
  EXPECT_TRUE(Shown(f.frame));
  EXPECT_EQ(f.name->getText(), "Hero");
  EXPECT_EQ(f.level->getText(), "30");
  EXPECT_DOUBLE_EQ(f.hpBar->GetValue(), 0.25);
  EXPECT_EQ(f.hpBar->getText(), "50/200");
  EXPECT_TRUE(Shown(f.mpBar));
  EXPECT_FALSE(Shown(f.gaugeBar));
  EXPECT_EQ(f.mpBar->getText(), "20/80");
  for (int party : {0, 3}) {
    user->GetData().m_party = static_cast<uint8_t>(party);
    user->GetData().m_energy = 40;
    Broadcast2(&g_evCreEnterScene, EvArg('p', user), EvArg('p', nullptr));
    EXPECT_TRUE(Shown(f.gaugeBar)) << party;
    EXPECT_FALSE(Shown(f.mpBar)) << party;
    EXPECT_EQ(f.gaugeBar->getText(), "40/100");
  }
}

// A player with a GM display level shows that level's text before his name
// in his own frame; the level's low byte counts, levels above 10 read as 10,
// and a title changes nothing. An NPC shows its bare name.
TEST_F(UiCharacterTest, APlayersGmLevelTextStandsBeforeHisNameInTheFrames) {
  SPrivCfg saved[PRIV_LEVEL_MAX + 1];
  for (int i = 0; i <= PRIV_LEVEL_MAX; ++i) saved[i] = s_PrivCfg[i];
  s_PrivCfg[1].namePrefix = "[GM]";
  s_PrivCfg[3].namePrefix = "<Keeper>";
  s_PrivCfg[10].namePrefix = "";
  const CUiCharacter::SCharFrame& f = Frame(CUiCharacter::KIND_USER);
  const struct {
    int32_t level;
    uint16_t title;
    const char* shown;
  } cases[] = {{1, 0, "[GM]Hero"}, {0, 0, "Hero"},     {3, 5, "<Keeper>Hero"},
               {12, 0, "Hero"},    {0x103, 0, "<Keeper>Hero"}, {0x100, 0, "Hero"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    user->SetPrivLevel(c.level);
    user->m_title = c.title;
    Broadcast2(&g_evCreEnterScene, EvArg('p', user), EvArg('p', nullptr));
    EXPECT_EQ(f.name->getText(), c.shown);
    EXPECT_EQ(GetCreDisplayName(user), c.shown);
  }
  user->SetPrivLevel(0);
  user->m_title = 0;
  CFrameTestNpc* wolf = NewNpc("Wolf", 10, 0);
  EXPECT_EQ(GetCreDisplayName(wolf), "Wolf");
  for (int i = 0; i <= PRIV_LEVEL_MAX; ++i) s_PrivCfg[i] = saved[i];
  EXPECT_EQ(GetCreDisplayName(nullptr), "");
}

// ---- targets -------------------------------------------------------------------

TEST_F(UiCharacterTest, SelectingTellsTheServerOnceAndTheServersAnswerShowsBothTargetFrames) {
  CFrameTestNpc* wolf = NewNpc("Wolf", 10, 0);
  CFrameTestNpc* bear = NewNpc("Bear", 20, 0);
  wolf->GetData().m_maxHp.base = 100;
  wolf->GetData().m_hp = 30;
  bear->GetData().m_maxHp.base = 10;
  bear->GetData().m_hp = 10;
  SetTargetId(wolf, Id(bear));
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(wolf)));
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(wolf)));
  EXPECT_EQ(sender.sent, std::vector<std::string>{TargetChanged(Id(wolf))});
  EXPECT_EQ(frames->GetTargetId(), Id(wolf));
  ServerSetsTarget(Id(wolf));
  const CUiCharacter::SCharFrame& t = Frame(CUiCharacter::KIND_TARGET);
  const CUiCharacter::SCharFrame& tt = Frame(CUiCharacter::KIND_TSTARGET);
  EXPECT_TRUE(Shown(t.frame));
  EXPECT_EQ(t.name->getText(), "Wolf");
  EXPECT_DOUBLE_EQ(t.hpBar->GetValue(), 0.3);
  EXPECT_TRUE(Shown(tt.frame));
  EXPECT_EQ(tt.name->getText(), "Bear");
  EXPECT_DOUBLE_EQ(tt.hpBar->GetValue(), 1.0);
  // The wolf's life changes and its frame follows.
  wolf->GetData().m_hp = 60;
  Broadcast1(&g_evPresentBloodRefresh, EvArg('d', Id(wolf)));
  EXPECT_DOUBLE_EQ(t.hpBar->GetValue(), 0.6);
  // Unknown, unattackable and zero ids change nothing.
  sender.sent.clear();
  bear->m_bAttackable = false;
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(bear)));
  Broadcast1(&g_evTargetCreature, EvArg('d', 987654u));
  Broadcast1(&g_evTargetCreature, EvArg('d', 0u));
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(frames->GetTargetId(), Id(wolf));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(dwCreatureId) at line"), std::string::npos) << All();
  EXPECT_NE(All().find("in CUiCharacter::Event_TargetCreature"), std::string::npos) << All();
  // Clearing hides both frames and tells the server.
  Press(&g_evClearTarget);
  EXPECT_EQ(frames->GetTargetId(), 0u);
  EXPECT_FALSE(Shown(t.frame));
  EXPECT_FALSE(Shown(tt.frame));
  EXPECT_EQ(sender.sent, std::vector<std::string>{TargetChanged(0)});
}

// The server tells a creature's own target with the sync system's rarely
// shown attributes (112): the wolf the player selected turns on him, and the
// frame beside the target's shows him; when it gives him up the frame goes.
TEST_F(UiCharacterTest, TheServerTellingTheTargetsOwnTargetShowsItInTheFrameBesideTheTargets) {
  CGameSystemSyncClt sync;
  ASSERT_TRUE(sync.Init(static_cast<ev_base::EvIni*>(nullptr)));
  auto command = [&](const std::string& bytes) {
    ev_base::EvMemPacket packet(256, 8);
    cretest::LoadForRead(packet, bytes);
    for (const SCmdEntry& e : sync.GetChannel().GetEntries())
      if (e.m_iCmd == 112) return e.Call(&packet);
    ADD_FAILURE() << "no command 112";
    return -99;
  };
  // Id, the part's flag, then title, target, pose, soul flash, direction, kind.
  auto targetOf = [](uint32_t id, uint32_t target) {
    return cretest::Bytes().u32(id).u16(0x1000).u16(0).u32(target).u16(0).u8(0).u8(4).u8(0).str();
  };
  user->GetData().m_maxHp.base = 200;
  user->GetData().m_hp = 150;
  CFrameTestNpc* wolf = NewNpc("Wolf", 10, 0);
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(wolf)));
  ServerSetsTarget(Id(wolf));
  const CUiCharacter::SCharFrame& t = Frame(CUiCharacter::KIND_TARGET);
  const CUiCharacter::SCharFrame& tt = Frame(CUiCharacter::KIND_TSTARGET);
  ASSERT_TRUE(Shown(t.frame));
  EXPECT_FALSE(Shown(tt.frame)) << "the wolf has no target yet";
  ASSERT_EQ(command(targetOf(Id(wolf), Id(user))), 0) << All();
  EXPECT_EQ(wolf->m_shownTargetId, static_cast<int32_t>(Id(user)));
  ASSERT_TRUE(Shown(tt.frame));
  ASSERT_NE(tt.name, nullptr);
  EXPECT_EQ(tt.name->getText(), "Hero");
  EXPECT_DOUBLE_EQ(tt.hpBar->GetValue(), 0.75);
  // His life falls under the bite: both his frames follow.
  user->GetData().m_hp = 50;
  Broadcast1(&g_evPresentBloodRefresh, EvArg('d', Id(user)));
  EXPECT_DOUBLE_EQ(tt.hpBar->GetValue(), 0.25);
  EXPECT_DOUBLE_EQ(Frame(CUiCharacter::KIND_USER).hpBar->GetValue(), 0.25);
  // His own frame gives the figures; the two target frames show the bars alone.
  EXPECT_EQ(Frame(CUiCharacter::KIND_USER).hpBar->getText(), "50/200");
  EXPECT_EQ(tt.hpBar->getText(), "");
  EXPECT_EQ(t.hpBar->getText(), "");
  // The wolf gives him up.
  ASSERT_EQ(command(targetOf(Id(wolf), 0)), 0) << All();
  EXPECT_FALSE(Shown(tt.frame));
  EXPECT_TRUE(Shown(t.frame));
}

TEST_F(UiCharacterTest, ATargetThatLeavesViewIsSelectedAgainWhenItReturns) {
  CFrameTestNpc* wolf = NewNpc("Wolf", 10, 0);
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(wolf)));
  ServerSetsTarget(Id(wolf));
  // It leaves: the server drops the target.
  Broadcast2(&g_evCreLeaveScene, EvArg('p', wolf), EvArg('p', nullptr));
  EXPECT_FALSE(Shown(Frame(CUiCharacter::KIND_TARGET).frame));
  ServerSetsTarget(0);
  EXPECT_EQ(frames->GetTargetId(), 0u);
  EXPECT_EQ(frames->GetPrevTargetId(), Id(wolf));
  sender.sent.clear();
  Broadcast2(&g_evCreEnterScene, EvArg('p', wolf), EvArg('p', nullptr));
  EvEvent::ServiceEvents();
  EXPECT_EQ(frames->GetTargetId(), Id(wolf));
  EXPECT_EQ(sender.sent, std::vector<std::string>{TargetChanged(Id(wolf))});
}

TEST_F(UiCharacterTest, TheNearestEnemyKeyWalksOutwardsWithinRangeAndStartsAgainAfterFiveSeconds) {
  CFrameTestNpc* near = NewNpc("Near", 100, 0);
  CFrameTestNpc* far = NewNpc("Far", 0, 200);
  NewNpc("Beyond", 2000, 1);
  CFrameTestNpc* friendly = NewNpc("Friend", 5, 0);
  friendly->m_relation = 2;
  CFrameTestNpc* dead = NewNpc("Dead", 6, 0);
  dead->m_bDead = 1;
  std::vector<uint32_t> chosen;
  for (int i = 0; i < 3; ++i) {
    g_testClock += 1000;
    Press(&g_evTargetNearestEnemy);
    chosen.push_back(frames->GetTargetId());
  }
  EXPECT_EQ(chosen, (std::vector<uint32_t>{Id(near), Id(far), Id(near)}));
  Press(&g_evTargetNearestEnemy);
  EXPECT_EQ(frames->GetTargetId(), Id(far));
  // More than five seconds later the cycle starts at the nearest again.
  g_testClock += 5001;
  Press(&g_evTargetNearestEnemy);
  EXPECT_EQ(frames->GetTargetId(), Id(near));
  // The key's release does nothing.
  Broadcast1(&g_evTargetNearestEnemy, EvArg('i', 2));
  EXPECT_EQ(frames->GetTargetId(), Id(near));
}

TEST_F(UiCharacterTest, BeingAttackedSelectsTheAttackerOnlyWithoutATarget) {
  CFrameTestNpc* first = NewNpc("First", 10, 0);
  CFrameTestNpc* second = NewNpc("Second", 20, 0);
  Broadcast2(&g_evCreBeAttack, EvArg('p', user), EvArg('p', first));
  EXPECT_EQ(frames->GetTargetId(), Id(first));
  Broadcast2(&g_evCreBeAttack, EvArg('p', user), EvArg('p', second));
  EXPECT_EQ(frames->GetTargetId(), Id(first));
  Broadcast2(&g_evCreBeAttack, EvArg('p', user), EvArg('p', nullptr));
  EXPECT_EQ(Count("ERRO LOG_PROCESS_ERROR(pEnemy) at line"), 1) << All();
}

TEST_F(UiCharacterTest, FollowIsOfferedAndAcceptedUpToThreeHundredUnits) {
  CGameUser* atEdge = NewPlayer("Edge", 300.0f, 0);
  CGameUser* beyond = NewPlayer("Beyond", 300.5f, 0);
  CUIPopmenu& menu = layer->GetPopmenu();
  for (CGameUser* other : {atEdge, beyond}) {
    menu.Clear();
    SPopmenuObject object;
    object.dwObjId = Id(other);
    object.strName = other->GetData().m_name;
    object.nKind = SPopmenuObject::KIND_PLAYER;
    object.bOnline = true;
    frames->Event_PopmenuAddItem(&object);
    bool offered = false;
    for (const SPopmenuItem& item : menu.GetItems()) offered = offered || item.nOrder == 100;
    EXPECT_EQ(offered, other == atEdge) << other->GetData().m_name;
  }
  EXPECT_TRUE(frames->FollowTarget(Id(atEdge)));
  EXPECT_FALSE(frames->FollowTarget(Id(beyond)));
  EXPECT_EQ(Chat(), (std::vector<std::string>{"FOLLOW Edge", "FAR Beyond"}));
  // Not a player: refused without a word.
  EXPECT_FALSE(frames->FollowTarget(NewNpc("Wolf", 1, 0)->GetObjectId()));
  EXPECT_TRUE(frames->FollowTarget(0));
  EXPECT_EQ(Chat().size(), 2u);
}

TEST_F(UiCharacterTest, UnknownIdsAndCreaturesWithoutRowsLeaveALineAndTheFramesAsTheyWere) {
  CFrameTestNpc* ghost = NewNpc("Ghost", 10, 0);
  ghost->m_bHasRow = false;  // no NPC row, and no model row either
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(ghost)));
  ServerSetsTarget(Id(ghost));
  const CUiCharacter::SCharFrame& t = Frame(CUiCharacter::KIND_TARGET);
  EXPECT_TRUE(Shown(t.frame));
  EXPECT_EQ(t.name->getText(), "Ghost");
  EXPECT_FALSE(Shown(t.background));
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(pModel) at line"), std::string::npos) << All();
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(pcNpcInfo) at line"), std::string::npos) << All();
  // Life of a creature nobody knows: one line, nothing shown changes.
  ghost->GetData().m_maxHp.base = 10;
  ghost->GetData().m_hp = 5;
  Broadcast1(&g_evPresentBloodRefresh, EvArg('d', Id(ghost)));
  const double before = t.hpBar->GetValue();
  lines.clear();
  Broadcast1(&g_evPresentBloodRefresh, EvArg('d', 777777u));
  Broadcast1(&g_evCreLevelUp, EvArg('p', nullptr));
  EXPECT_DOUBLE_EQ(t.hpBar->GetValue(), before);
  EXPECT_NE(All().find("LOG_PROCESS_ERROR(pGameCre) at line"), std::string::npos) << All();
  EXPECT_NE(All().find("in CUiCharacter::Event_PresentBloodRefresh"), std::string::npos) << All();
}

// ---- buffs ---------------------------------------------------------------------

class UiCharacterBuffTest : public UiCharacterTest {
 protected:
  // The buffs stay on the player until the world goes: taking them off
  // needs the skill system, which these tests do not start.
  CBuffInstance* AddBuff(uint16_t id, uint32_t remainMs, int32_t count, bool hidden = false) {
    CBuffClass& definition = m_classes[id];
    definition.Icon = "buff_" + std::to_string(id) + ".tga";
    definition.Name = "Buff" + std::to_string(id);
    definition.m_bHide = hidden;
    auto* buff = new CBuffInstance();
    buff->m_id = id;
    buff->m_pClass = &definition;
    buff->m_remainTime = remainMs;
    buff->m_triggerCount = count;
    EXPECT_TRUE(user->GetSkills()->AddBuff(buff, 1)) << id;
    return buff;
  }
  std::map<uint16_t, CBuffClass> m_classes;
};

TEST(UiCharacterBuffTimes, RemainingTimesReadAsDaysHoursMinutesOrSeconds) {
  // Without message tables the keys stand for their texts.
  const struct {
    uint32_t ms;
    const char* text;
  } cases[] = {{3599999, "59:59"}, {60000, "01:00"}, {999, ""}, {0, ""}};
  for (const auto& c : cases) EXPECT_EQ(CUiCharacter::BuffTimeText(c.ms), c.text) << c.ms;
}

TEST_F(UiCharacterBuffTest, ThePlayersRowShowsTheFirstFourteenVisibleBuffsWithTimesAndCounts) {
  AddBuff(1, 3599999, 1);
  AddBuff(2, 86400000, 100);
  AddBuff(3, 999, 0, true);  // hidden: takes no place
  AddBuff(4, 999, 5);
  AddBuff(5, 7200000, 0);
  AddBuff(6, 5000, 0);
  for (uint16_t id = 7; id <= 20; ++id) AddBuff(id, 1000, 0);
  Broadcast2(&g_evSkillBuffRemoved, EvArg('p', user), EvArg('d', 0u));
  const CUiCharacter::SCharFrame& f = Frame(CUiCharacter::KIND_USER);
  std::vector<uint32_t> ids;
  for (ui::EvUiWidget* icon : f.buffIcons) {
    ASSERT_NE(icon, nullptr);
    if (Shown(icon)) ids.push_back(icon->getParam1());
  }
  const std::vector<uint32_t> expected = {1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  EXPECT_EQ(ids, expected);
  EXPECT_EQ(f.buffIcons[0]->getParam2(), static_cast<uint32_t>(CUiCharacter::KIND_USER));
  const std::vector<std::string> times = {f.buffTimes[0]->getText(), f.buffTimes[1]->getText(),
                                          f.buffTimes[2]->getText(), f.buffTimes[3]->getText(),
                                          f.buffTimes[4]->getText()};
  EXPECT_EQ(times, (std::vector<std::string>{"59:59", "1 day", "", "2 hour", "5 s"}));
  EXPECT_EQ(f.buffIcons[0]->getText(), "1");
  EXPECT_EQ(f.buffIcons[1]->getText(), "");
  EXPECT_EQ(f.buffIcons[2]->getText(), "5");
}

TEST_F(UiCharacterBuffTest, RightClickingOwnBuffAsksTheServerAndTargetIconsDoNothing) {
  AddBuff(0x1234, 60000, 0);
  Broadcast2(&g_evSkillBuffRemoved, EvArg('p', user), EvArg('d', 0u));
  ui::EvUiWidget* own = Frame(CUiCharacter::KIND_USER).buffIcons[0];
  ASSERT_TRUE(Shown(own));
  own->m_OnRClick.Fire(own, nullptr);
  EXPECT_EQ(sender.sent, std::vector<std::string>{"cev_skill_buff_remove 34 12"});
  // The player targets himself: his buffs fill the target row too.
  Broadcast1(&g_evTargetCreature, EvArg('d', Id(user)));
  ServerSetsTarget(Id(user));
  ui::EvUiWidget* target = Frame(CUiCharacter::KIND_TARGET).buffIcons[0];
  ASSERT_NE(target, nullptr);
  EXPECT_TRUE(Shown(target));
  EXPECT_EQ(target->getParam2(), static_cast<uint32_t>(CUiCharacter::KIND_TARGET));
  sender.sent.clear();
  target->m_OnRClick.Fire(target, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  // An unknown creature's buffs change nothing.
  Broadcast2(&g_evSkillBuffRemoved, EvArg('p', nullptr), EvArg('d', 0u));
  GetEventBroadcast()->BroadcastEvent3(&g_evPresentBuff, EvArg('d', 424242u), EvArg('p', nullptr), EvArg('i', 0));
  EXPECT_TRUE(Shown(own));
}

TEST_F(UiCharacterBuffTest, PointingAtABuffShowsItsTooltipTitleAndDescriptionLines) {
  CBuffInstance* buff = AddBuff(0x21, 60000, 0);
  m_classes[0x21].Desc = "Guards the bearer\nfor a while";
  Broadcast2(&g_evSkillBuffRemoved, EvArg('p', user), EvArg('d', 0u));
  ASSERT_NE(buff, nullptr);
  ui::EvUiWidget* icon = Frame(CUiCharacter::KIND_USER).buffIcons[0];
  ASSERT_TRUE(Shown(icon));
  icon->m_OnHint.Fire(icon, nullptr);
  const ui::EvUiRichText& hint = icon->GetHintRichText();
  std::vector<std::string> lines;
  for (int i = 0; i < hint.GetLineCount(); ++i) {
    std::string text;
    for (const ui::SUiRichTextItem& item : hint.GetLine(i)->items) text += item.text;
    lines.push_back(text);
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Buff33", "Guards the bearer", "for a while"}));
  ASSERT_FALSE(hint.GetLine(0)->items.empty());
  EXPECT_EQ(hint.GetLine(0)->items[0].color, 0xFF77AA00u) << "the buff title's colour";
  // A target row's icon reads the target's buffs: without a target, no hint.
  ui::EvUiWidget* target = Frame(CUiCharacter::KIND_TARGET).buffIcons[0];
  ASSERT_NE(target, nullptr);
  target->SetParam1(0x21);
  target->SetParam2(CUiCharacter::KIND_TARGET);
  target->m_OnHint.Fire(target, nullptr);
  EXPECT_EQ(target->GetHintRichText().GetLineCount(), 0);
}

// ---- the death dialog ----------------------------------------------------------

class UiCharacterDeathTest : public UiCharacterTest {
 protected:
  void SetUp() override {
    UiCharacterTest::SetUp();
    GetBattleSettings().deadPunishBeginLev = 20;
    GetBattleSettings().pkRed = 100;
  }
  void TearDown() override {
    GetBattleSettings() = SBattleSettings();
    user->m_savePointCount = 0;
    UiCharacterTest::TearDown();
  }
  // The player died at the given server second and may revive from `ready`.
  void Die(uint32_t deathTime, uint32_t ready, uint32_t now) {
    client->SetServerTimeSync(now, 0, timeGetTime());
    user->m_bDead = 1;
    user->m_deathTime = deathTime;
    user->m_reviveTime = ready;
  }
  std::string Label() const { return frames->GetMessageLabel()->getText(); }
  int Sent(const std::string& name) const {
    int n = 0;
    for (const std::string& s : sender.sent) n += s.compare(0, name.size(), name) == 0;
    return n;
  }
};

TEST_F(UiCharacterDeathTest, TheCountdownShowsMinutesThenSecondsAndRevivesOnceAtZero) {
  ASSERT_NE(frames->GetMessageForm(), nullptr);
  frames->Tick(16);
  EXPECT_FALSE(Shown(frames->GetMessageForm()));
  // Not yet revivable: the wait and no button.
  Die(1000, 1010, 1004);
  frames->Tick(16);
  EXPECT_TRUE(Shown(frames->GetMessageForm()));
  EXPECT_EQ(Label(), "wait 6");
  EXPECT_FALSE(Shown(frames->GetMessageButton()));
  // 301 seconds to the automatic acceptance: 6 minutes; 59: seconds.
  const struct {
    uint32_t now;
    const char* text;
  } cases[] = {{999, "6 min (from 20)\r\nOK now"}, {1241, "59 s (from 20)\r\nOK now"},
               {1240, "2 min (from 20)\r\nOK now"}};
  for (const auto& c : cases) {
    Die(1000, 0, c.now);
    // The first revivable frame makes the no-death offers, which hide the
    // button once.
    frames->Tick(16);
    frames->Tick(16);
    EXPECT_EQ(Label(), c.text) << c.now;
    EXPECT_TRUE(Shown(frames->GetMessageButton()));
  }
  EXPECT_EQ(Sent("user_accept_revive"), 0);
  // At zero the request goes once, however many frames follow.
  Die(1000, 0, 1300);
  for (int i = 0; i < 5; ++i) frames->Tick(16);
  EXPECT_EQ(Sent("user_accept_revive"), 1);
  EXPECT_EQ(Label().substr(0, 2), "0 ");
  // Revival hides the dialog; inside a dungeon it never shows.
  user->m_bDead = 0;
  Broadcast1(&g_evCreRevive, EvArg('p', user));
  EXPECT_FALSE(Shown(frames->GetMessageForm()));
}

TEST_F(UiCharacterDeathTest, TheButtonRequestsRevivalOnceAndANewDeathMayRequestAgain) {
  Die(1000, 0, 1100);
  frames->Tick(16);
  ui::EvUiWidget* button = frames->GetMessageButton();
  ASSERT_NE(button, nullptr);
  button->m_OnLClick.Fire(button, nullptr);
  button->m_OnLClick.Fire(button, nullptr);
  EXPECT_EQ(Sent("user_accept_revive"), 1);
  user->m_bDead = 0;
  GetEventBroadcast()->BroadcastEvent3(&g_evCreRevive, EvArg('p', user), EvArg('p', user), EvArg('c', 1));
  frames->Tick(16);
  Die(2000, 0, 2100);
  frames->Tick(16);
  button->m_OnLClick.Fire(button, nullptr);
  EXPECT_EQ(Sent("user_accept_revive"), 2);
}

// A death with a no-death item in the bags.
class UiCharacterNoDeadTest : public UiCharacterDeathTest {
 protected:
  UiCharacterNoDeadTest() { moreSystems = "item = \"CGsItemTest\"\n"; }
  void SetUp() override {
    UiCharacterDeathTest::SetUp();
    CGameSystemMgr* manager = CGameSystemMgr::GetCurrent();
    items = manager ? dynamic_cast<CGsItem*>(manager->FindByName("item")) : nullptr;
    ASSERT_NE(items, nullptr) << All();
    auto* classes = new CTestResTable<CItemClass>();
    items->SetItemTable(classes);
    CItemClass& charm = classes->Add(900);
    charm.m_ID = 900;
    charm.m_Type = 90;
    charm.m_Name = "Charm";
    CItemInstance* item = items->CreateItem(900, 0, 0, 0);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(user->GetBag()->AddItem(item, false, 0));
  }
  // Whether this death offers the no-death item.
  bool Offered() {
    // The last death ends in revival; its offers are made again next time.
    user->m_bDead = 0;
    GetEventBroadcast()->BroadcastEvent3(&g_evCreRevive, EvArg('p', user), EvArg('p', user), EvArg('c', 1));
    Die(1000, 0, 1100);
    frames->Tick(16);
    for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i) {
      ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(i);
      if (box->IsFormVisible() && box->GetMessage()->getText() == "USE NO-DEATH?") return true;
    }
    return false;
  }
  CGsItem* items = nullptr;
};

TEST_F(UiCharacterNoDeadTest, TheOfferFollowsTheDeathsFlagsAndAMurderIsAlwaysOffered) {
  struct Case {
    const char* what;
    bool pk, murder, dungeon;
    int16_t pkValue;
    bool offered;
  } const kCases[] = {
      {"a monster's kill", false, false, false, 0, true},
      {"a fair kill by a player, no PK colour", true, false, false, 0, false},
      {"a kill on the murder records", true, true, false, 0, true},
      {"a player killed with a PK colour", true, false, false, 10, true},
      {"a death in a dungeon", false, false, true, 0, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    user->m_bDiePk = c.pk;
    user->m_bDieMur = c.murder;
    user->m_bDieDungeon = c.dungeon;
    user->GetData().m_pk = c.pkValue;
    EXPECT_EQ(Offered(), c.offered) << All();
  }
}

TEST_F(UiCharacterDeathTest, TheSavePointMarksFollowTheCount) {
  for (int count : {0, 1, 3, 5}) {
    user->m_savePointCount = static_cast<uint8_t>(count);
    frames->Tick(16);
    EXPECT_EQ(Shown(frames->GetSavePointLabel()), count >= 1) << count;
    for (int i = 0; i < CUiCharacter::SAVE_POINTS; ++i)
      EXPECT_EQ(Shown(frames->GetSavePointMark(i)), count >= i + 1) << count << " mark " << i;
  }
}

TEST_F(UiCharacterDeathTest, TheDeathPenaltyIsToldInTheChatWithItsMoneyInCoins) {
  EXPECT_EQ(CUiCharacter::DeadPunishMoneyText(12345), "1g23s45c");
  EXPECT_EQ(CUiCharacter::DeadPunishMoneyText(0), "0c");
  EXPECT_EQ(CUiCharacter::DeadPunishMoneyText(10002), "1g2c");
  GetEventBroadcast()->BroadcastEvent5(&g_evUserDeadPunish, EvArg('p', user), EvArg('d', 7u), EvArg('d', 8u),
                                       EvArg('d', 12345u), EvArg('c', 1));
  GetEventBroadcast()->BroadcastEvent5(&g_evUserDeadPunish, EvArg('p', user), EvArg('d', 5u), EvArg('d', 0u),
                                       EvArg('d', 0u), EvArg('c', 9));
  // All three zero, or another creature: nothing.
  GetEventBroadcast()->BroadcastEvent5(&g_evUserDeadPunish, EvArg('p', user), EvArg('d', 0u), EvArg('d', 0u),
                                       EvArg('d', 0u), EvArg('c', 1));
  CGameUser* other = NewPlayer("Other", 0, 0);
  GetEventBroadcast()->BroadcastEvent5(&g_evUserDeadPunish, EvArg('p', other), EvArg('d', 1u), EvArg('d', 1u),
                                       EvArg('d', 1u), EvArg('c', 1));
  EXPECT_EQ(Chat(), (std::vector<std::string>{"[player] lost 7 exp 8 nimbus 1g23s45c", "lost 5 exp 0 nimbus 0c"}));
}

}  // namespace

}  // namespace ui_character_test
