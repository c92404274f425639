// The world share through the server's messages: the loopback server with
// "world=1" over the sample client, a scripted client that logs in, enters
// the game and sends what the client sends (walks, a skill use, a loot click,
// a task hand-in), and the server's answers and log lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_file.h"
#include "base/data/ev_ini.h"
#include "loopback_test_support.h"
#include "net/ev_net_device.h"
#include "pack/ev_pack_manager.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "support/loopback/loopback_mail.h"
#include "shared/misc/gs_localize.h"
#include "shared/misc/game_system.h"
#include "support/loopback/loopback_trade.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/gs_item.h"
#include "support/loopback/loopback_world.h"
#include "loopback_world_base.h"

namespace {

using lbtest::Message;
using lbtest::ScriptedClient;
using lbtest::Wire;


class WorldServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_base.Start("loopback_world_server_test", &lines));
    m_device = new EV_NetDeviceStd();
    ev_base::EvIni unused;
    ASSERT_TRUE(m_device->Init(unused));
    m_server.reset(new LoopbackServer(m_device));
    ASSERT_TRUE(m_server->GetEvents().LoadFile(LOOPBACK_EVENT_LIST));
    ASSERT_TRUE(m_server->GetData().LoadFile(EV_CLIENT_DIR "/../tests/support/loopback/loopback_accounts.txt"));
    m_server->GetClientData().Load(".");
    ASSERT_TRUE(m_server->GetScenario().Set("world=1"));
    ASSERT_TRUE(m_server->Start(LoopbackServer::Config())) << All();
  }
  void TearDown() override {
    m_clients.clear();
    m_server.reset();
    if (m_device) {
      m_device->Shutdown();
      delete m_device;
    }
    ASSERT_TRUE(m_base.Stop());
  }

  std::string All() const {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
  }
  bool Logged(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  void Step() {
    m_device->Tick(10);
    m_server->Update(10);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  bool Until(const std::function<bool()>& done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nettest::kWaitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      Step();
    }
    return true;
  }
  ScriptedClient* Connect(int port) {
    m_clients.emplace_back(new ScriptedClient());
    ScriptedClient* c = m_clients.back().get();
    EXPECT_TRUE(c->Open(m_device, port));
    EXPECT_TRUE(Until([&] { return !c->connects.empty(); }));
    return c;
  }
  bool Next(ScriptedClient* c, size_t seen) {
    return Until([&] { return c->messages.size() > seen; });
  }
  // The login road into the game with the sample role.
  ScriptedClient* EnterGame() {
    ScriptedClient* login = Connect(m_server->GetLoginPort());
    if (!Next(login, 0)) return nullptr;
    login->Send(Wire().U16(C2A_LOGIN).Str("loopback").Str(lbtest::Md5Hex("loopback")).b);
    if (!Next(login, 1)) return nullptr;
    login->Send(Wire().U16(C2A_SELECT_WORLD).U64(m_server->GetData().GetWorlds()[0].key).b);
    if (!Next(login, 2)) return nullptr;
    login->Close();
    uint32_t t1 = 0, t2 = 0;
    uint64_t t3 = 0;
    m_server->GetLastTokens(&t1, &t2, &t3);
    ScriptedClient* game = Connect(m_server->GetGamePort());
    game->Send(Wire().U16(C2S_LOGIN).U32(t1).U32(t2).U64(t3).b);
    if (!Next(game, 0)) return nullptr;
    game->Send(Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b);
    if (!Until([&] { return Logged("sees 4 creatures"); })) return nullptr;
    return game;
  }
  // A network event as the client sends it, through a game system or not.
  bool SendEvent(ScriptedClient* c, const char* system, const std::string& name, const std::vector<LoopbackArg>& args) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, ev_base::EvMemPacket::MAX_BITS);
    p.BeginWrite();
    if (system) {
      p.WriteU16(C2S_SYS_EVENT);
      p.WriteByte(m_server->GetClientData().FindSystemId(system));
    } else {
      p.WriteU16(C2S_EVENT);
    }
    return m_server->GetEvents().WriteAsClient(p, name, args) && c->session && c->session->SendPacket(&p);
  }
  // A game-system command as the client sends it.
  bool SendCommand(ScriptedClient* c, const char* system, int command, const lbtest::Bytes& body) {
    return c->Send(Wire().U16(C2S_GAME_SYSTEM).U8(static_cast<unsigned>(m_server->GetClientData().FindSystemId(system)))
                       .U16(static_cast<unsigned>(command))
                       .Raw(body)
                       .b);
  }
  // That server event through that game system as the client got it: the
  // bytes after the event's id, one entry each time.
  std::vector<lbtest::Bytes> EventBodies(ScriptedClient* c, const char* system, const char* event,
                                         size_t from = 0) const {
    const int id = m_server->GetClientData().FindSystemId(system);
    const LoopbackEventDef* def = m_server->GetEvents().Find(event);
    std::vector<lbtest::Bytes> found;
    for (size_t i = from; def && i < c->messages.size(); ++i) {
      const lbtest::Bytes& b = c->messages[i].bytes;
      if (b.size() >= 5 && nettest::GetU16(b.data()) == S2C_SYS_EVENT && b[2] == id &&
          nettest::GetU16(b.data() + 3) == def->id)
        found.emplace_back(b.begin() + 5, b.end());
    }
    return found;
  }
  // How many of that server event through that game system the client got.
  int Events(ScriptedClient* c, const char* system, const char* event, size_t from = 0) const {
    return static_cast<int>(EventBodies(c, system, event, from).size());
  }
  // In the world with the mail share and its inbox arrived: the player's
  // world record (null, with the test failed, when the road breaks).
  CGameUser* EnterWithTheInbox(ScriptedClient** client) {
    CGameUser* user = EnterTheWorld(client);
    EXPECT_TRUE(user && Until([&] { return Commands(*client, "mail", 1501) == 1; })) << All();
    return user;
  }
  // In the world alone: the player's world record (null, with the test
  // failed, when the road breaks).
  CGameUser* EnterTheWorld(ScriptedClient** client) {
    ScriptedClient* c = EnterGame();
    *client = c;
    EXPECT_NE(c, nullptr) << All();
    LoopbackGameWorld* world = m_server->GetWorld();
    if (!c || !world || world->Players().size() != 1u) {
      ADD_FAILURE() << "no single player in the world";
      return nullptr;
    }
    CGameUser* user = world->FindPlayer(world->Players()[0]);
    EXPECT_NE(user, nullptr);
    return user;
  }
  // How many messages of that game system's command the client got.
  int Commands(ScriptedClient* c, const char* system, int command, size_t from = 0) const {
    const int id = m_server->GetClientData().FindSystemId(system);
    int n = 0;
    for (size_t i = from; i < c->messages.size(); ++i) {
      const lbtest::Bytes& b = c->messages[i].bytes;
      n += b.size() >= 5 && nettest::GetU16(b.data()) == S2C_GAME_SYSTEM && b[2] == id &&
           nettest::GetU16(b.data() + 3) == command;
    }
    return n;
  }

  EV_NetDeviceStd* m_device = nullptr;
  std::unique_ptr<LoopbackServer> m_server;
  std::vector<std::unique_ptr<ScriptedClient>> m_clients;
  std::vector<std::string> lines;
  lbtest::SampleWorldBase m_base;
};

TEST_F(WorldServerTest, ThePlayersRequestsReachTheWorldAndItsAnswersReachHim) {
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Players().size(), 1u);
  const uint32_t player = world->Players()[0];
  // The entry: the world's creatures in view, the task record.
  EXPECT_TRUE(Until([&] { return Commands(c, "scene", 102) >= 4 && Commands(c, "task", 81) == 1; }));
  // The first data change reaches him and carries the world's life, which
  // the user record before it did not know.
  const Message* change = nullptr;
  for (const Message& m : c->messages)
    if (m.Id() == S2C_DATA_CHANGE) {
      change = &m;
      break;
    }
  ASSERT_NE(change, nullptr);
  {
    CGameUser* user = world->FindPlayer(player);
    ASSERT_NE(user, nullptr);
    const SCreData server = user->GetData();
    SCreData known = server;
    known.m_maxHp = SCreValue{100, 0, 100};
    known.m_hp = 100;
    user->GetData() = known;
    user->m_sentData = known;
    ev_base::EvMemPacket bits(16, ev_base::EvMemPacket::MAX_BITS);
    bits.BeginWrite();
    for (int b : change->bits) {
      uint32_t v = static_cast<uint32_t>(b);
      bits.SerializeBits(&v, 1);
    }
    ev_base::EvMemPacket r;
    ASSERT_TRUE(r.LoadRaw(change->bytes.data() + 2, static_cast<int>(change->bytes.size()) - 2, bits.GetBitBuffer(),
                          bits.GetBitPosition()));
    EXPECT_TRUE(user->SerializeCreData(r));
    float at[2] = {0, 0};
    EXPECT_TRUE(r.ReadBytes(at, sizeof at));
    EXPECT_EQ(user->GetData().GetMaxHp(), server.GetMaxHp());
    EXPECT_EQ(user->GetData().m_hp, server.m_hp);
    EXPECT_NE(server.GetMaxHp(), 100);
    EXPECT_FLOAT_EQ(at[0], kLoopbackSceneX);
    EXPECT_FLOAT_EQ(at[1], kLoopbackSceneY);
    user->GetData() = server;
    user->m_sentData = server;
  }

  // A walk onto the grass: taken, logged as the process tests read it.
  size_t seen = c->messages.size();
  const float x = kLoopbackSceneX + 100.0f, y = kLoopbackSceneY;
  ASSERT_TRUE(SendEvent(c, nullptr, "user_move_to",
                        {LoopbackArg::Float(x), LoopbackArg::Float(y), LoopbackArg::Int('c', 1),
                         LoopbackArg::Float(kLoopbackSceneX), LoopbackArg::Float(kLoopbackSceneY)}));
  ASSERT_TRUE(Until([&] { return Logged("the player walks to 2650,2450"); })) << All();
  // Into the yard's wall: refused, and the client is put back (sync 124).
  ASSERT_TRUE(SendEvent(c, nullptr, "user_move_to",
                        {LoopbackArg::Float(2400.0f), LoopbackArg::Float(2000.0f), LoopbackArg::Int('c', 2),
                         LoopbackArg::Float(x), LoopbackArg::Float(y)}));
  ASSERT_TRUE(Until([&] { return Commands(c, "sync", 124, seen) == 1; })) << All();
  EXPECT_TRUE(Logged("refused: blocked")) << All();

  // A skill use on a wolf far off: refused, its end told at once.
  seen = c->messages.size();
  ev_base::EvMemPacket target(16, 8);
  target.BeginWrite();
  const uint8_t kind = 1;
  const uint32_t wolf = world->Monsters()[0];
  target.WriteBytes(&kind, 1);
  target.WriteBytes(&wolf, 4);
  std::string saved(static_cast<size_t>(target.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(target.SaveToBuffer(&saved[0], &size));
  saved.resize(static_cast<size_t>(size));
  ASSERT_TRUE(SendEvent(c, "skill", "cev_use_a_skill",
                        {LoopbackArg::Int('w', 1), LoopbackArg::Int('c', 1), LoopbackArg::Packet(saved),
                         LoopbackArg::Int('c', 5), LoopbackArg::Int('c', 0)}));
  ASSERT_TRUE(Until([&] { return Logged("skill 1 of player " + std::to_string(player) + " refused"); })) << All();
  ASSERT_TRUE(Next(c, seen));

  // A loot click on a living wolf and a hand-in of the unfinished task at
  // Elder Chen: refused, nothing sent back for them.
  ASSERT_TRUE(SendEvent(c, "drop", "EV_C2S_ViewDropItem", {LoopbackArg::Int('d', wolf)}));
  ASSERT_TRUE(Until([&] { return Logged("refused: no corpse there"); })) << All();
  seen = c->messages.size();
  ASSERT_TRUE(SendCommand(c, "task", 82, Wire().U32(LOOPBACK_WOLF_TASK).U32(LOOPBACK_SAMPLE_NPC_OBJECT_ID).U32(0).b));
  ASSERT_TRUE(Until([&] { return Logged("refused: the task is not finished"); })) << All();
  EXPECT_EQ(Commands(c, "task", 83, seen), 0);

  // The session goes: so does the player.
  c->Close();
  ASSERT_TRUE(Until([&] { return world->Players().empty(); })) << All();
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// The account plays from its newest login: a second login takes the player of
// the first out of the world (the registry finds him by the account's name),
// his session closes, and the new entry brings the account's player back.
// The armour the player's items give is the world's: the sample armour worn
// at entry counts in his data, and taking it off takes it away, each told by
// a data change.
TEST_F(WorldServerTest, TheArmourThePlayerWearsCountsInTheWorldsDataAndComesOffWithIt) {
  ASSERT_TRUE(m_server->GetScenario().Set("items=1"));
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Players().size(), 1u);
  const uint32_t player = world->Players()[0];
  auto armour = [&] {
    CGameUser* user = world->FindPlayer(player);
    return user ? CreValue_Calc(user->GetData().m_armor[0]) : -1;
  };
  auto changes = [&] {
    int n = 0;
    for (const Message& m : c->messages) n += m.Id() == S2C_DATA_CHANGE;
    return n;
  };
  ASSERT_TRUE(Until([&] { return armour() > 0; })) << All();
  EXPECT_TRUE(Logged("wears 1 items: armour " + std::to_string(armour()))) << All();
  const int before = changes();
  const LoopbackArg part = LoopbackArg::Int('c', 4), any = LoopbackArg::Int('c', 255);
  ASSERT_TRUE(SendEvent(c, "item", "cev_unequip_a_item", {part, any, any, any}));
  EXPECT_TRUE(Until([&] { return armour() == 0 && changes() > before; })) << All();
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// What the player takes from the gift mail is his in the world: the sword
// lands in his bag and the money in his purse, each shown him (the bag's
// new item, a data change) and told him on the system channel; a part
// taken once is not given again.
TEST_F(WorldServerTest, TheGiftsSwordAndMoneyTakenFromTheMailReachTheBagAndThePurse) {
  ASSERT_TRUE(m_server->GetScenario().Set("mail=1"));
  ScriptedClient* c = nullptr;
  CGameUser* user = EnterWithTheInbox(&c);
  ASSERT_NE(user, nullptr);
  const uint32_t player = m_server->GetWorld()->Players()[0];
  const int swords = user->GetBag()->GetItemCount(LOOPBACK_MAIL_ITEM);
  const uint32_t money = user->GetMoney(MONEY_KIND_TOTAL);
  const LoopbackArg gift = LoopbackArg::Int('I', LOOPBACK_MAIL_GIFT);

  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory", {gift, LoopbackArg::Int('i', 0)}));
  ASSERT_TRUE(Until([&] { return Commands(c, "mail", 1502) == 1; })) << All();
  EXPECT_EQ(user->GetBag()->GetItemCount(LOOPBACK_MAIL_ITEM), swords + 1) << All();
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " is given item " + std::to_string(LOOPBACK_MAIL_ITEM)))
      << All();
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), money);

  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory", {gift, LoopbackArg::Int('i', 1)}));
  ASSERT_TRUE(Until([&] { return Commands(c, "mail", 1502) == 2; })) << All();
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), money + LOOPBACK_MAIL_MONEY) << All();
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " is given " + std::to_string(LOOPBACK_MAIL_MONEY) +
                     " money"))
      << All();
  EXPECT_EQ(user->m_sentData.m_money, user->GetData().m_money) << "the purse is shown him";

  // Taken is taken.
  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory", {gift, LoopbackArg::Int('i', 0)}));
  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory", {gift, LoopbackArg::Int('i', 1)}));
  ASSERT_TRUE(Until([&] { return Logged("the gift's item is not taken") && Logged("the gift's money is not taken"); }))
      << All();
  EXPECT_EQ(Commands(c, "mail", 1502), 2);
  EXPECT_EQ(user->GetBag()->GetItemCount(LOOPBACK_MAIL_ITEM), swords + 1);
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), money + LOOPBACK_MAIL_MONEY);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// With the item share the player's client shows the share's bags: the
// gift's sword goes there, into the first slot the sample items leave free
// (after the sword, the potions and the helm of the first row), and is told
// with its line; the world's own bag is not what he sees and stays as it was.
TEST_F(WorldServerTest, WithTheItemShareTheGiftsSwordGoesIntoTheBagsTheClientShows) {
  ASSERT_TRUE(m_server->GetScenario().Set("items=1"));
  ASSERT_TRUE(m_server->GetScenario().Set("mail=1"));
  ScriptedClient* c = nullptr;
  CGameUser* user = EnterWithTheInbox(&c);
  ASSERT_NE(user, nullptr);
  const int swords = user->GetBag()->GetItemCount(LOOPBACK_MAIL_ITEM);
  auto events = [&](const char* system, const char* event, size_t from) { return EventBodies(c, system, event, from); };
  const size_t seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory",
                        {LoopbackArg::Int('I', LOOPBACK_MAIL_GIFT), LoopbackArg::Int('i', 0)}));
  ASSERT_TRUE(Until([&] { return Commands(c, "mail", 1502) == 1; })) << All();
  const std::vector<lbtest::Bytes> added = events("item", "sev_bag_item_added", seen);
  ASSERT_EQ(added.size(), 1u) << All();
  ASSERT_GE(added[0].size(), 4u);
  EXPECT_EQ(int(added[0][1]), 0) << "bag";
  EXPECT_EQ(int(added[0][2]), 0) << "row";
  EXPECT_EQ(int(added[0][3]), 3) << "column";
  EXPECT_EQ(events("chat", "s2c_system_chat_with_item", seen).size(), 1u) << All();
  EXPECT_EQ(user->GetBag()->GetItemCount(LOOPBACK_MAIL_ITEM), swords);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// A mail sent with an item and money takes them from the sender as a server
// does: the item leaves the bags his client shows, the money and the
// postage leave his purse; an item he no longer holds, or a purse short of
// the postage, is refused and takes nothing.
TEST_F(WorldServerTest, AMailSentWithAnItemAndMoneyTakesThemAndThePostageFromTheSender) {
  ASSERT_TRUE(m_server->GetScenario().Set("items=1"));
  ASSERT_TRUE(m_server->GetScenario().Set("mail=1"));
  ScriptedClient* c = nullptr;
  CGameUser* user = EnterWithTheInbox(&c);
  ASSERT_NE(user, nullptr);
  auto removed = [&](size_t from) { return EventBodies(c, "item", "sev_bag_item_removed", from); };
  // The mail as the compose page sends it: the potions (the sample's second
  // item, serial 2, in the first row's second slot) and 100 copper.
  auto send = [&](uint32_t serial, uint32_t money) {
    ev_base::EvMemPacket p(ev_base::EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    uint32_t view = LOOPBACK_MAIL_VIEW_VALUE;
    p.SerializeValue(view);
    p.WriteString("赵青山");
    p.WriteString("药");
    p.WriteString("");
    uint8_t attached = 1, item = 1;
    p.SerializeValue(attached);
    p.SerializeValue(item);
    p.SerializeValue(serial);
    p.SerializeValue(money);
    std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
    int size = static_cast<int>(saved.size());
    EXPECT_TRUE(p.SaveToBuffer(&saved[0], &size));
    saved.resize(static_cast<size_t>(size));
    return SendEvent(c, "mail", "EV_C2S_UserSendMail", {LoopbackArg::Packet(saved)});
  };
  // With an empty purse the postage is missing: nothing goes.
  size_t seen = c->messages.size();
  ASSERT_TRUE(send(2, 100));
  ASSERT_TRUE(Until([&] { return Logged("the mail to "); })) << All();
  EXPECT_TRUE(removed(seen).empty());
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), 0u);

  const LoopbackArg gift = LoopbackArg::Int('I', LOOPBACK_MAIL_GIFT);
  ASSERT_TRUE(SendEvent(c, "mail", "EV_C2S_UserGetAccessory", {gift, LoopbackArg::Int('i', 1)}));
  ASSERT_TRUE(Until([&] { return user->GetMoney(MONEY_KIND_TOTAL) == uint32_t(LOOPBACK_MAIL_MONEY); })) << All();
  lines.clear();
  seen = c->messages.size();
  ASSERT_TRUE(send(2, 100));
  ASSERT_TRUE(Until([&] { return !removed(seen).empty(); })) << All();
  const lbtest::Bytes gone = removed(seen)[0];
  ASSERT_GE(gone.size(), 3u);
  EXPECT_EQ(int(gone[0]), 0);
  EXPECT_EQ(int(gone[1]), 0);
  EXPECT_EQ(int(gone[2]), 1);
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), uint32_t(LOOPBACK_MAIL_MONEY) - 100 - 10);
  ASSERT_TRUE(Until([&] { return user->m_sentData.m_money == user->GetData().m_money; })) << "the purse is shown him";

  // The potions went: sent again, they are refused and nothing is taken.
  lines.clear();
  seen = c->messages.size();
  ASSERT_TRUE(send(2, 100));
  ASSERT_TRUE(Until([&] { return Logged("the mail to "); })) << All();
  EXPECT_TRUE(removed(seen).empty());
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), uint32_t(LOOPBACK_MAIL_MONEY) - 100 - 10);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// The shop in the world: a buy is paid from the player's free money at the
// shop's price, a sale paid into it; each trade comes to him with its line
// and his purse with a data change, and a purse that cannot pay gets the
// refusal and nothing.
TEST_F(WorldServerTest, AShopBuyIsPaidFromThePurseAndASaleIntoIt) {
  ASSERT_TRUE(m_server->GetScenario().Set("items=1"));
  ASSERT_TRUE(m_server->GetScenario().Set("shop=1"));
  ScriptedClient* c = nullptr;
  CGameUser* user = EnterTheWorld(&c);
  ASSERT_NE(user, nullptr);
  const uint32_t player = m_server->GetWorld()->Players()[0];
  CGsItem* items = FindGameSystemAs<CGsItem>("item");
  ASSERT_TRUE(user && items);
  const CItemClass* potion = items->FindItemClass(2001);
  ASSERT_NE(potion, nullptr);
  ASSERT_GT(potion->m_Value, 0);
  const uint32_t price = static_cast<uint32_t>(potion->m_Value);  // the sample shop's factor is 1
  auto changes = [&](size_t from) {
    int n = 0;
    for (size_t i = from; i < c->messages.size(); ++i) n += c->messages[i].Id() == S2C_DATA_CHANGE;
    return n;
  };
  auto buy = [&](uint32_t itemId) {
    return SendEvent(c, "business", "c2s_buy_items",
                     {LoopbackArg::Int('d', LOOPBACK_SHOP_NPC_ID), LoopbackArg::Int('b', 0), LoopbackArg::Int('i', 1),
                      LoopbackArg::Int('d', itemId), LoopbackArg::Int('i', 1)});
  };
  ASSERT_TRUE(Until([&] { return Events(c, "item", "sev_item_refresh_container") == 1; })) << All();

  // A copper short of the price: refused, told, nothing given or paid.
  user->GetData().m_money = static_cast<int32_t>(price - 1);
  size_t seen = c->messages.size();
  ASSERT_TRUE(buy(2001));
  ASSERT_TRUE(Until([&] { return Logged("refused: the free money does not pay the price"); })) << All();
  ASSERT_TRUE(Until([&] { return Events(c, "chat", "s2c_system_chat", seen) == 1; })) << All();
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), price - 1);
  EXPECT_EQ(Events(c, "item", "sev_bag_item_added", seen), 0);
  // Goods the shop does not list are not sold.
  ASSERT_TRUE(buy(1001));
  ASSERT_TRUE(Until([&] { return Logged("refused: the shop does not sell it"); })) << All();

  // Enough: paid, the potion onto the sample stack of five, the purse and
  // the line told.
  ASSERT_GT(potion->m_MaxCount, 6);
  user->GetData().m_money = static_cast<int32_t>(price + 7);
  seen = c->messages.size();
  ASSERT_TRUE(buy(2001));
  ASSERT_TRUE(Until([&] { return Events(c, "item", "sev_bag_item_update", seen) == 1; })) << All();
  EXPECT_EQ(Events(c, "item", "sev_bag_item_added", seen), 0) << "no second stack";
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), 7u);
  EXPECT_EQ(changes(seen), 1);
  EXPECT_EQ(Events(c, "chat", "s2c_system_chat_with_item", seen), 1);
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " pays " + std::to_string(price) + " for item 2001"))
      << All();

  // The stack, six potions now (serial 2), sold: the shop pays 30% of its
  // value into the purse.
  seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, "business", "c2s_sale_items",
                        {LoopbackArg::Int('d', LOOPBACK_SHOP_NPC_ID), LoopbackArg::Int('d', 2), LoopbackArg::Int('i', 0)}));
  ASSERT_TRUE(Until([&] { return Events(c, "item", "sev_bag_item_removed", seen) == 1; })) << All();
  const uint32_t stackValue =
      potion->m_InitCount > 0 && potion->m_InitCount != 6 ? price * 6 / static_cast<uint32_t>(potion->m_InitCount) : price;
  EXPECT_EQ(user->GetMoney(MONEY_KIND_TOTAL), 7u + static_cast<uint32_t>(stackValue * 0.3));
  EXPECT_EQ(changes(seen), 1);
  EXPECT_EQ(Events(c, "chat", "s2c_system_chat_with_item", seen), 1);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// The own stall in the world: an item put on comes back in the refreshed
// stall; the opening stalls the world's player too (he walks no more) and
// tells him his stall state and slogan; the closing ends it.
TEST_F(WorldServerTest, TheStallOpensInTheWorldUnderItsSlogan) {
  ASSERT_TRUE(m_server->GetScenario().Set("items=1"));
  ASSERT_TRUE(m_server->GetScenario().Set("shop=1"));
  ScriptedClient* c = nullptr;
  CGameUser* user = EnterTheWorld(&c);
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(Until([&] { return Events(c, "item", "sev_item_refresh_container") == 1; })) << All();
  size_t seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, "stall", "cev_add_stall_item", {LoopbackArg::Int('d', 3), LoopbackArg::Int('d', 100)}));
  ASSERT_TRUE(Until([&] { return Events(c, "stall", "sev_refresh_stall", seen) == 1; })) << All();
  EXPECT_TRUE(Logged("item 3 on the stall at 100")) << All();
  ASSERT_TRUE(SendEvent(c, "stall", "cev_add_stall_item", {LoopbackArg::Int('d', 99), LoopbackArg::Int('d', 100)}));
  ASSERT_TRUE(Until([&] { return Logged("refused: no such item in the bags"); })) << All();
  seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, "stall", "cev_set_slogan", {LoopbackArg::Text('s', "abc")}));
  ASSERT_TRUE(SendEvent(c, "stall", "cev_open_stall", {}));
  ASSERT_TRUE(Until([&] { return Commands(c, "sync", 120, seen) == 1; })) << All();
  EXPECT_TRUE(Until([&] { return Commands(c, "sync", 121, seen) == 2; })) << All();
  EXPECT_EQ(user->m_stallState, 1);
  EXPECT_EQ(user->m_stallSlogan, "abc");
  seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, "stall", "cev_close_stall", {}));
  ASSERT_TRUE(Until([&] { return Commands(c, "sync", 120, seen) == 1; })) << All();
  EXPECT_EQ(user->m_stallState, 0);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// What the stall and the shop tell the player reads in the sample client's
// language: each key the client and the world ask for has its text.
TEST_F(WorldServerTest, TheStallAndShopNoticesHaveTextsInTheSampleTables) {
  for (const char* key : {"msg_stall12", "msg_stall15", "msg_stall17", "msg_stall_notbe_transfer", "MSG_RIDE_OPERROR",
                          "msg_stall_open", "msg_stall_close", "msg_stall_price_ask", "MSG_GOLD_NOTENOUGH",
                          "msg_shop_bought", "msg_shop_sold"})
    EXPECT_STRNE(LanFind(key), "") << key;
  EXPECT_NE(std::string(LanFind("msg_stall15")).find("%d"), std::string::npos) << "the lowest level goes in";
}

TEST_F(WorldServerTest, ASecondLoginOfTheAccountTakesItsPlayerOutOfTheWorld) {
  ScriptedClient* first = EnterGame();
  ASSERT_NE(first, nullptr) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Players().size(), 1u);
  const uint32_t player = world->Players()[0];
  EXPECT_EQ(world->PlayerOfAccount(std::string("loopback")), player);
  EXPECT_EQ(world->PlayerOfAccount(uint64_t{1}), player) << "the first account of the file";
  ASSERT_NE(world->FindPlayer(player), nullptr);
  EXPECT_NE(world->FindPlayer(player)->FindTimer(102), nullptr);
  lines.clear();
  ScriptedClient* second = EnterGame();
  ASSERT_NE(second, nullptr) << All();
  const std::string id = std::to_string(player);
  EXPECT_TRUE(Logged("'loopback' logs in again; its player " + id + " leaves the world")) << All();
  EXPECT_TRUE(Logged("player " + id + " leaves (reason 2)")) << All();
  EXPECT_TRUE(Logged("its account logged in again, closing")) << All();
  ASSERT_EQ(world->Players().size(), 1u);
  EXPECT_EQ(world->PlayerOfAccount(std::string("loopback")), world->Players()[0]);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
  second->Close();
  ASSERT_TRUE(Until([&] { return world->Players().empty(); })) << All();
}

// Back to the character selection: the player leaves the scene (the scene
// system's 105 for him, which makes his client unload it) and the world
// before the answer; what his client still sends of play is dropped, the
// session stays, and he enters again as the first time.
TEST_F(WorldServerTest, BackToTheSelectionThePlayerLeavesTheSceneAndTheWorldAndEntersAgain) {
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Players().size(), 1u);
  const uint32_t player = world->Players()[0];
  const size_t seen = c->messages.size();
  ASSERT_TRUE(c->Send(Wire().U16(C2S_RETURN_TO_SELECT).b));
  size_t answer = 0;
  ASSERT_TRUE(Until([&] {
    for (size_t i = seen; i < c->messages.size(); ++i)
      if (c->messages[i].Id() == S2C_RETURNTO_SELECTCHAR_RET) return (answer = i) != 0;
    return false;
  })) << All();
  EXPECT_EQ(c->messages[answer].bytes, Wire().U16(S2C_RETURNTO_SELECTCHAR_RET).U8(1).b);
  const unsigned scene = static_cast<unsigned>(m_server->GetClientData().FindSystemId("scene"));
  size_t leave = 0;
  for (size_t i = seen; i < answer && !leave; ++i) {
    const lbtest::Bytes& b = c->messages[i].bytes;
    if (b.size() >= 5 && nettest::GetU16(b.data()) == S2C_GAME_SYSTEM && b[2] == scene &&
        nettest::GetU16(b.data() + 3) == 105)
      leave = i;
  }
  ASSERT_NE(leave, 0u) << "the leave of the scene comes before the answer";
  const lbtest::Bytes& body = c->messages[leave].bytes;
  ASSERT_EQ(body.size(), 9u);
  EXPECT_EQ(nettest::GetU32(body.data() + 5), player);
  EXPECT_TRUE(world->Players().empty());
  EXPECT_TRUE(Logged("player " + std::to_string(player) + " leaves (reason 3)")) << All();

  // A walk his client sent before it heard the answer: dropped, and the
  // session goes on.
  ASSERT_TRUE(SendEvent(c, nullptr, "user_move_to",
                        {LoopbackArg::Float(kLoopbackSceneX + 50.0f), LoopbackArg::Float(kLoopbackSceneY),
                         LoopbackArg::Int('c', 3), LoopbackArg::Float(kLoopbackSceneX),
                         LoopbackArg::Float(kLoopbackSceneY)}));
  ASSERT_TRUE(Until([&] { return Logged("of play after the return to the selection, dropped"); })) << All();
  EXPECT_EQ(c->disconnects, 0);

  // In again: the world's creatures in view once more.
  const size_t before = c->messages.size();
  ASSERT_TRUE(c->Send(Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b));
  ASSERT_TRUE(Until([&] { return Commands(c, "scene", 101, before) == 1 && Commands(c, "scene", 102, before) >= 4; }))
      << All();
  ASSERT_EQ(world->Players().size(), 1u);
  EXPECT_EQ(world->Players()[0], player);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// With the guild share, a player who gained a level in the world and comes
// back from the selection is listed in his guild at the level he reached,
// not at his account's.
TEST_F(WorldServerTest, BackFromTheSelectionTheGuildListsThePlayerAtTheWorldsLevel) {
  ASSERT_TRUE(m_server->GetScenario().Set("guild=1"));
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  EXPECT_TRUE(Logged("', listed at level 10")) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_EQ(world->Players().size(), 1u);
  CGameUser* user = world->FindPlayer(world->Players()[0]);
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->GetData().m_level, 10);
  user->AddExp(10000, true);
  ASSERT_EQ(user->GetData().m_level, 11);
  const size_t seen = c->messages.size();
  ASSERT_TRUE(c->Send(Wire().U16(C2S_RETURN_TO_SELECT).b));
  ASSERT_TRUE(Until([&] {
    for (size_t i = seen; i < c->messages.size(); ++i)
      if (c->messages[i].Id() == S2C_RETURNTO_SELECTCHAR_RET) return true;
    return false;
  })) << All();
  lines.clear();
  ASSERT_TRUE(c->Send(Wire().U16(C2S_ENTER_GAME).U64(1001).Str("").b));
  ASSERT_TRUE(Until([&] { return Logged("guild share sent to"); })) << All();
  EXPECT_TRUE(Logged("', listed at level 11")) << All();
}

// A chat line of a player in the world passes the shared speaking rules
// before it is echoed: the world channel counts his lines and, past the free
// count, wants a horn he does not carry; the faction channel lets a plain
// player speak once in its interval and tells him why a second line is
// refused, through the world's own chat system.
TEST_F(WorldServerTest, AChatLineInTheWorldPassesTheSpeakingRulesBeforeItIsEchoed) {
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  LoopbackGameWorld* world = m_server->GetWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_EQ(world->Players().size(), 1u);
  const uint32_t player = world->Players()[0];
  CGameUser* user = world->FindPlayer(player);
  ASSERT_NE(user, nullptr);
  const std::string id = std::to_string(player);
  auto echoes = [&] {
    int n = 0;
    for (const std::string& l : lines) n += l.find("chat line of 5 bytes echoed") != std::string::npos;
    return n;
  };
  auto say = [&](int channel) {
    return SendEvent(c, "chat", "c2s_chat",
                     {LoopbackArg::Int('i', channel), LoopbackArg::Text('s', ""), LoopbackArg::Text('S', "hello")});
  };

  // One line short of the free count: echoed, and counted.
  user->m_worldChatCount = 99999;
  ASSERT_TRUE(say(10));
  ASSERT_TRUE(Until([&] { return Logged("player " + id + " speaks on channel 10 (100000 world lines)"); })) << All();
  EXPECT_EQ(echoes(), 1);
  // At the free count without a horn: refused, not echoed, not counted.
  ASSERT_TRUE(say(10));
  ASSERT_TRUE(Until([&] { return Logged("chat of player " + id + " on channel 10 refused"); })) << All();
  EXPECT_EQ(echoes(), 1);
  EXPECT_EQ(user->m_worldChatCount, 100000);
  // Another channel does not count.
  ASSERT_TRUE(say(1));
  ASSERT_TRUE(Until([&] { return echoes() == 2; })) << All();
  EXPECT_EQ(user->m_worldChatCount, 100000);

  // The faction channel: the first line passes, the second at once is
  // refused and its notice reaches the client on the system channel.
  ASSERT_TRUE(say(16));
  ASSERT_TRUE(Until([&] { return echoes() == 3; })) << All();
  const size_t seen = c->messages.size();
  ASSERT_TRUE(say(16));
  ASSERT_TRUE(Until([&] { return Logged("chat of player " + id + " on channel 16 refused"); })) << All();
  EXPECT_TRUE(Logged("loopback: world: player " + id + " is told on channel 7: ")) << All();
  EXPECT_TRUE(Next(c, seen)) << "the refusal's notice";
  EXPECT_EQ(echoes(), 3);
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
  c->Close();
  ASSERT_TRUE(Until([&] { return world->Players().empty(); })) << All();
}

}  // namespace

namespace {

// The client's long walk through the server's messages: "user_auto_walk" by
// the yard's waypoint walks the player, whose client is told the first leg
// (to that waypoint) as an event of its own; a walk of his own ends it.
TEST_F(WorldServerTest, ALongWalkRequestWalksThePlayerAndHisClientHearsTheFirstLeg) {
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  const size_t seen = c->messages.size();
  ASSERT_TRUE(SendEvent(c, nullptr, "user_auto_walk",
                        {LoopbackArg::Int('i', 1), LoopbackArg::Float(600.0f), LoopbackArg::Float(2450.0f)}));
  ASSERT_TRUE(Until([&] { return Logged(" by waypoints 1 to 3 towards 600,2450"); })) << All();
  // Waypoint 1 stands on tile 130,130: the leg goes to 2600,2600.
  const float leg[2] = {2600.0f, 2600.0f};
  const std::string target(reinterpret_cast<const char*>(leg), sizeof leg);
  auto told = [&] {
    for (size_t i = seen; i < c->messages.size(); ++i) {
      const Message& m = c->messages[i];
      if (m.Id() != S2C_EVENT) continue;
      const std::string bytes(m.bytes.begin(), m.bytes.end());
      if (bytes.find(target) != std::string::npos) return true;
    }
    return false;
  };
  ASSERT_TRUE(Until(told)) << All();
  // A bad one is refused with its line.
  ASSERT_TRUE(SendEvent(c, nullptr, "user_auto_walk",
                        {LoopbackArg::Int('i', 77), LoopbackArg::Float(600.0f), LoopbackArg::Float(2450.0f)}));
  ASSERT_TRUE(Until([&] { return Logged("by waypoint 77 refused: no such waypoint"); })) << All();
  // The refusal leaves the walk under way; a walk of his own ends it.
  CGameUser* user = m_server->GetWorld()->FindPlayer(m_server->GetWorld()->Players()[0]);
  ASSERT_NE(user, nullptr);
  ASSERT_TRUE(SendEvent(c, nullptr, "user_move_to",
                        {LoopbackArg::Float(user->m_position.x), LoopbackArg::Float(user->m_position.y + 40.0f),
                         LoopbackArg::Int('c', 3), LoopbackArg::Float(user->m_position.x),
                         LoopbackArg::Float(user->m_position.y)}));
  ASSERT_TRUE(Until([&] { return Logged("leaves his long walk"); })) << All();
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

// A player in automatic mode who leaves it ("user_cancel_auto") leaves his
// long walk too: the walk ends and the mode's flag goes.
TEST_F(WorldServerTest, LeavingTheAutomaticModeEndsTheLongWalk) {
  ScriptedClient* c = EnterGame();
  ASSERT_NE(c, nullptr) << All();
  CGameUser* user = m_server->GetWorld()->FindPlayer(m_server->GetWorld()->Players()[0]);
  ASSERT_NE(user, nullptr);
  user->SetAutoPlay(true);
  // Without a walk under way it only clears the mode.
  ASSERT_TRUE(SendEvent(c, nullptr, "user_cancel_auto", {}));
  ASSERT_TRUE(Until([&] { return !user->m_bAutoPlay; })) << All();
  EXPECT_FALSE(Logged("leaves his long walk")) << All();
  user->SetAutoPlay(true);
  ASSERT_TRUE(SendEvent(c, nullptr, "user_auto_walk",
                        {LoopbackArg::Int('i', 1), LoopbackArg::Float(600.0f), LoopbackArg::Float(2450.0f)}));
  ASSERT_TRUE(Until([&] { return Logged(" by waypoints 1 to 3 towards 600,2450"); })) << All();
  ASSERT_TRUE(SendEvent(c, nullptr, "user_cancel_auto", {}));
  ASSERT_TRUE(Until([&] { return Logged("leaves his long walk"); })) << All();
  EXPECT_FALSE(user->m_bAutoPlay);
  EXPECT_FALSE(Logged("arrives at")) << All();
  for (const std::string& l : lines) EXPECT_NE(l.compare(0, 5, "ERRO "), 0) << l;
}

}  // namespace
