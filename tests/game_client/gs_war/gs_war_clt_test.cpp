// The client's city-war system: the cities at war from the server's list,
// the war zones and who is in a war, the requests with their leader rule,
// and lists that lie or stop short.
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_war/gs_war_clt.h"
#include "support/call_log.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/typed_formatter.h"
#include "ui/ui_layer_world.h"
#include <algorithm>
#include "shared/gs_creature/game_user.h"
#include "shared/gs_war/war_events.h"

namespace gs_war_clt_test {

namespace {

const char kWarAreas[] =
    "ID,Name,Duration,Areas,FlagAreas,NpcAssign,CommonNpcAssign,RebornNode,TransNode\n"
    "1,east,3600,2;3,3,,,10;15,1;1\n"
    "2,west,3600,7,7,,,1;1,1;1\n";

// The events sent: the name and the bytes after the event id.
class Sender : public ev_base::EvEventRemoteSender {
 public:
  Sender() : ev_base::EvEventRemoteSender(GetServerClientEventSet()), m_packet(4096, 64) {}
  ev_base::EvMemPacket* GetPacket(uintptr_t, const EvEvent*) override {
    m_packet.BeginWrite();
    return &m_packet;
  }
  bool Send(uintptr_t, const EvEvent* ev, ev_base::EvMemPacket* packet) override {
    const int size = packet->GetBytePosition();
    packet->BeginRead();
    std::string bytes(static_cast<size_t>(size), '\0');
    packet->ReadBytes(&bytes[0], size);
    names.push_back(ev->GetName());
    bodies.push_back(bytes.substr(2));
    return true;
  }
  std::vector<std::string> names;
  std::vector<std::string> bodies;

 private:
  ev_base::EvMemPacket m_packet;
};

// The war client with the player and the area under it set by the test.
class TestWar : public CGameSystemWar_Clt {
 public:
  int32_t area = -1;
  CGameUser* user = nullptr;

 protected:
  int32_t AreaOf(const CGameCreature*) const override { return area; }
  CGameUser* LocalUser() const override { return user; }
};

std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class WarCltTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(war.LoadWarAreas("war_area.csv", kWarAreas)) << All();
    war.user = &user;
    war.m_pRemoteSender = &sender;
    user.SetObjectId(41);
  }
  void TearDown() override {
    war.m_pRemoteSender = &war.m_Sender;
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  int32_t Read(const std::string& body) {
    ev_base::EvMemPacket p(4096, 64);
    p.LoadRaw(body.data(), static_cast<int>(body.size()), nullptr, 0);
    return war.ReadActiveWarAreas(&p);
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  TestWar war;
  CGameUser user;
  Sender sender;
};

TEST_F(WarCltTest, TheServersListSaysWhichCitiesAndZonesAreAtWar) {
  EXPECT_FALSE(war.IsCityInWar(1));
  ASSERT_EQ(Read(U32(1) + U32(1)), 0) << All();
  const struct {
    int32_t city;
    bool atWar;
  } cities[] = {{1, true}, {2, false}, {0, false}, {-1, false}};
  for (const auto& c : cities) EXPECT_EQ(war.IsCityInWar(c.city), c.atWar) << c.city;
  const struct {
    uint16_t area;
    bool zone;
  } zones[] = {{2, true}, {3, true}, {7, false}, {4, false}};
  for (const auto& z : zones) EXPECT_EQ(war.IsWarZone(z.area), z.zone) << z.area;
  // A new list replaces the old one in order.
  ASSERT_EQ(Read(U32(2) + U32(2) + U32(1)), 0);
  EXPECT_EQ(war.GetActiveWarAreas(), (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(war.IsWarZone(7));
  ASSERT_EQ(Read(U32(0)), 0);
  EXPECT_FALSE(war.IsCityInWar(1));
  EXPECT_FALSE(war.IsWarZone(2));
}

TEST_F(WarCltTest, APlayerIsInAWarWithAWarStateInsideAWarZone) {
  ASSERT_EQ(Read(U32(1) + U32(1)), 0);
  const struct {
    const char* what;
    int32_t side;
    int32_t area;
    bool inWar;
  } cases[] = {
      {"war state in a war zone", 1, 2, true},
      {"no war state", 0, 2, false},
      {"outside the zones", 1, 7, false},
      {"no area known", 1, -1, false},
      {"an area id beyond 16 bits", 1, 0x10002, false},
  };
  for (const auto& c : cases) {
    user.m_sideFlag = c.side;
    war.area = c.area;
    EXPECT_EQ(war.IsInWar(&user), c.inWar) << c.what;
    EXPECT_EQ(war.IsAtWar(&user), c.inWar) << c.what;
    EXPECT_EQ(user.IsInWar(), false) << "no war system is listed here";
  }
  EXPECT_FALSE(war.IsInWar(nullptr));
}

TEST_F(WarCltTest, ListsThatLieOrStopShortKeepTheListHeld) {
  ASSERT_EQ(Read(U32(1) + U32(1)), 0);
  const struct {
    const char* what;
    std::string body;
  } cases[] = {
      {"empty", ""},
      {"a count cut short", std::string(3, '\x01')},
      {"more ids than bytes", U32(3) + U32(1) + U32(2)},
      {"a huge count", U32(0xFFFFFFFFu) + U32(1)},
      {"an id cut short", U32(1) + std::string(2, '\x01')},
  };
  for (const auto& c : cases) {
    lines.clear();
    EXPECT_EQ(Read(c.body), 1) << c.what;
    EXPECT_TRUE(LoggedPart("s2c_war_area_state_update: list of")) << c.what << All();
    EXPECT_EQ(war.GetActiveWarAreas(), std::vector<int32_t>{1}) << c.what;
  }
  // An unknown war area is told but kept: the server knows its wars.
  lines.clear();
  EXPECT_EQ(Read(U32(1) + U32(99)), 0);
  EXPECT_TRUE(LoggedPart("unknown war area 99")) << All();
  EXPECT_TRUE(war.IsCityInWar(99));
  EXPECT_FALSE(war.IsWarZone(2));
}

TEST_F(WarCltTest, RegistrationsNeedAGuildLeaderAndAKnownWarArea) {
  const struct {
    const char* what;
    bool leader;
    std::function<bool()> call;
    const char* sent;  // null: nothing goes
    std::string body;
  } cases[] = {
      {"attacker by a member", false, [&] { return war.RegAttacker(1); }, nullptr, ""},
      {"attacker by the leader", true, [&] { return war.RegAttacker(1); }, "EV_C2S_RegAttacker", U32(1)},
      {"attacker for an unknown area", true, [&] { return war.RegAttacker(5); }, nullptr, ""},
      {"defender by a member", false, [&] { return war.RegDefender(2); }, nullptr, ""},
      {"defender by the leader", true, [&] { return war.RegDefender(2); }, "EV_C2S_RegDefender", U32(2)},
      {"admission by a member", false, [&] { return war.AllowDefender(1, 7); }, nullptr, ""},
      {"admission by the leader", true, [&] { return war.AllowDefender(1, 0x100000007ULL); },
       "EV_C2S_AllowDefender", U32(1) + U32(7) + U32(1)},
      {"admission of no guild", true, [&] { return war.AllowDefender(1, 0); }, nullptr, ""},
      {"cancel by a member", false, [&] { return war.CancelRegAttacker(1); }, "EV_C2S_CancelRegAttacker", U32(1)},
      {"cancel defence by a member", false, [&] { return war.CancelRegDefender(2); }, "EV_C2S_CancelRegDefender",
       U32(2)},
      {"cancel for an unknown area", false, [&] { return war.CancelRegDefender(9); }, nullptr, ""},
      {"attacker flag", false, [&] { return war.GetWarAttackerFlag(); }, "EV_C2S_GetWarAttackerFlag", ""},
  };
  for (const auto& c : cases) {
    sender.names.clear();
    sender.bodies.clear();
    user.m_bGuildLeader = c.leader;
    EXPECT_EQ(c.call(), c.sent != nullptr) << c.what;
    if (c.sent) {
      ASSERT_EQ(sender.names, std::vector<std::string>{c.sent}) << c.what;
      EXPECT_EQ(sender.bodies[0], c.body) << c.what;
    } else {
      EXPECT_TRUE(sender.names.empty()) << c.what;
    }
  }
}

TEST_F(WarCltTest, TheServersWarStateAndShowRequestReachThePlayerOnly) {
  war.Event_UpdateUserWarState(41, 1, 2);
  EXPECT_EQ(user.m_sideFlag, 1);
  EXPECT_EQ(user.m_sideId, 2);
  lines.clear();
  war.Event_UpdateUserWarState(42, 9, 9);
  EXPECT_EQ(user.m_sideFlag, 1) << "another creature's state is not the player's";
  EXPECT_TRUE(LoggedPart("EV_S2C_UpdateUserWarState: no user 42")) << All();
  war.Event_WarAreaInfoShow(2);
  EXPECT_EQ(war.GetShownWarArea(), 2);
  war.Event_WarAreaInfoShow(77);
  EXPECT_EQ(war.GetShownWarArea(), 2);
  EXPECT_TRUE(LoggedPart("EV_S2C_WarAreaInfoShow: unknown war area 77")) << All();
}

class WarStartTest : public clienttest::ClientTest {
 protected:
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(WarStartTest, TheListedSystemReadsItsTableAndAMissingOneStopsTheStart) {
  WriteClientFiles();
  clienttest::Put("client_game.ini",
                  "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nwar = \"CGameSystemWar_Clt\"\n");
  clienttest::Put("local/chs/war/war_area.csv", kWarAreas);
  ASSERT_TRUE(StartClient()) << All();
  CGameSystemWar_Clt* listed = GetGsWarClt();
  ASSERT_NE(listed, nullptr);
  EXPECT_EQ(GetGsWar(), listed);
  ASSERT_NE(listed->FindWarArea(2), nullptr);
  EXPECT_FLOAT_EQ(listed->FindWarArea(1)->rebornPos.y, 300.0f);
}

TEST_F(WarStartTest, TheServerOpensTheWarWindowWhoseButtonsFollowTheLeaderRule) {
  WriteClientFiles();
  clienttest::Put("client_game.ini",
                  "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nwar = \"CGameSystemWar_Clt\"\n"
                  "chat = \"CChatNoticeLogClt\"\n");
  clienttest::Put("local/chs/war/war_area.csv", kWarAreas);
  ASSERT_TRUE(StartClient()) << All();
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  GetUiLayerWorld()->Show();
  CGameSystemWar_Clt* listed = GetGsWarClt();
  ASSERT_NE(listed, nullptr);
  CWarViewForm* window = listed->GetWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(window->IsVisible());
  Sender sender;
  listed->m_pRemoteSender = &sender;
  CGameUser user;
  SetUser(&user);
  // An unknown war area opens nothing; a known one opens the window.
  listed->ProcessEvent1(&g_evS2CWarAreaInfoShow, EvArg('d', 77u));
  EXPECT_FALSE(window->IsVisible());
  listed->SetActiveWarAreas({2});
  listed->ProcessEvent1(&g_evS2CWarAreaInfoShow, EvArg('d', 2u));
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetWarArea(), 2);
  EXPECT_EQ(clienttest::FindUiWidget("layWorld.frmWar.lbName")->getText(), "west");
  EXPECT_EQ(clienttest::FindUiWidget("layWorld.frmWar.lbState")->getText(), LanFind("msg_war_state_on"));
  EXPECT_FALSE(clienttest::FindUiWidget("layWorld.frmWar.btnRegAttacker")->getEnable()) << "not a guild leader";
  EXPECT_TRUE(clienttest::FindUiWidget("layWorld.frmWar.btnCancelAttacker")->getEnable());
  clienttest::ClickUiWidget("layWorld.frmWar.btnCancelAttacker");
  clienttest::ClickUiWidget("layWorld.frmWar.btnRegAttacker");
  EXPECT_EQ(sender.names, std::vector<std::string>{"EV_C2S_CancelRegAttacker"}) << "the rule holds behind the button";
  user.m_bGuildLeader = true;
  window->Refresh();
  EXPECT_TRUE(clienttest::FindUiWidget("layWorld.frmWar.btnRegAttacker")->getEnable());
  clienttest::ClickUiWidget("layWorld.frmWar.btnRegAttacker");
  ASSERT_EQ(sender.names.size(), 2u);
  EXPECT_EQ(sender.names[1], "EV_C2S_RegAttacker");
  EXPECT_EQ(sender.bodies[1], U32(2));
  // A defender guild the client does not know is refused with a notice.
  window->GetGuildEdit()->SetTextString("Nobody");
  CallLog().clear();
  clienttest::ClickUiWidget("layWorld.frmWar.btnAllowDefender");
  EXPECT_EQ(sender.names.size(), 2u);
  TypedFormatter unknown(LanFind("msg_war_guild_unknown"));
  unknown.PutCharPtr("Nobody");
  EXPECT_NE(std::find(CallLog().begin(), CallLog().end(), "chat sysmsg 7 17 " + unknown.str()), CallLog().end())
      << "the refusal's notice";
  clienttest::ClickUiWidget("layWorld.frmWar.btnClose");
  EXPECT_FALSE(window->IsVisible());
  SetUser(nullptr);
  listed->m_pRemoteSender = &listed->m_Sender;
}

TEST_F(WarStartTest, WithoutTheWarAreaTableTheStartStopsWithItsLine) {
  WriteClientFiles();
  clienttest::Put("client_game.ini",
                  "[game system]\nlogin_session = \"CGsLoginSessionClt\"\nwar = \"CGameSystemWar_Clt\"\n");
  std::remove("local/chs/war/war_area.csv");
  EXPECT_FALSE(StartClient());
  EXPECT_TRUE(LoggedPart("[war_area.csv]")) << All();
}

}  // namespace

}  // namespace gs_war_clt_test
