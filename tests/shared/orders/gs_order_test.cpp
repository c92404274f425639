// Map orders: the templates and their 15 x 15 grid files (rows counted,
// cells with their links, malformed cells refused), the release check's
// codes, the layout against points worked out by hand, joining within 20
// units, the packet forms and the process-wide ids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_ini.h"
#include "shared/gs_creature/cre_test_support.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_team/team_data.h"
#include "shared/misc/game_system.h"
#include "shared/orders/gs_order.h"

using ev_base::EvMemPacket;

namespace {

class OrderTestSystem : public CGsOrder {
  EV_OBJECT_DECLARE(OrderTestSystem)
};
EV_OBJECT_IMPLEMENT(OrderTestSystem, CGsOrder, 0, nullptr)

// A grid file: the title row, then the given rows (cells by column).
std::string Grid(const std::vector<std::vector<std::pair<int, std::string>>>& rows, int count = 15) {
  std::string text = "ID";
  for (int c = 0; c < 15; ++c) text += "," + std::to_string(c);
  text += "\n";
  for (int r = 0; r < count; ++r) {
    std::vector<std::string> cells(15);
    if (r < static_cast<int>(rows.size()))
      for (const auto& cell : rows[r]) cells[cell.first] = cell.second;
    text += std::to_string(r);
    for (const std::string& cell : cells) text += "," + cell;
    text += "\n";
  }
  return text;
}

const char kTable[] =
    "ID,itemid,type,open,level,name,file,duration,createtime,ontimer,defdistance,script,aeffect,effect,"
    "activeeffect,leffect,llength,sceneeffect,llink\n"
    "1,500,0,1,10,cross,cross,60,5,1,10,s.lua,node.kof,e.kof,a.kof,l.kof,30,,line\n"
    "2,501,1,0,1,raid,raid,60,5,0,10,,,,,,,,\n";

// The cross: node 1 at (7, 7); 2 above it, 3 to its right, 4 to its left,
// 5 below it.
std::string CrossGrid() {
  std::vector<std::vector<std::pair<int, std::string>>> rows(15);
  rows[6] = {{7, "2(1)"}};
  rows[7] = {{6, "4(1)"}, {7, "1(2;3)"}, {8, "3(1;4)"}};
  rows[8] = {{7, "5()"}};
  return Grid(rows);
}

class OrderTest : public cretest::CreTest {
 protected:
  void SetUp() override {
    CreTest::SetUp();
    MakeWorld(60, 60);
    COrder::ResetIdCounter();
  }
  void TearDown() override {
    Stop();
    CreTest::TearDown();
  }
  bool Start(const std::string& raidGrid) {
    Stop();
    Put("local/order/orders.csv", kTable);
    Put("local/order/cross.csv", CrossGrid());
    Put("local/order/raid.csv", raidGrid);
    Put("local/order/orders.lua", "OrderVersion = 1\n");
    m_pManager = new CGameSystemMgr();
    CGameSystemMgr::SetCurrent(m_pManager);
    ResetGsOrderCache();
    ev_base::EvIni ini;
    EXPECT_TRUE(ini.LoadString("[game system]\norder = OrderTestSystem\n"));
    return m_pManager->Init(&ini);
  }
  void Stop() {
    if (!m_pManager) return;
    m_pManager->Exit();
    CGameSystemMgr::SetCurrent(nullptr);
    delete m_pManager;
    m_pManager = nullptr;
    ResetGsOrderCache();
  }
  COrderBase* Cross() { return GetGsOrder()->FindTemplate(1); }

  CGameSystemMgr* m_pManager = nullptr;
};

TEST_F(OrderTest, TemplatesReadTheirGridsWithNodesAndLinks) {
  ASSERT_TRUE(Start(CrossGrid())) << All();
  COrderBase* cross = Cross();
  ASSERT_NE(cross, nullptr);
  EXPECT_EQ(cross->nodeCount, 5);
  EXPECT_EQ(cross->name, "cross");
  EXPECT_TRUE(cross->open);
  EXPECT_TRUE(cross->onTimer);
  EXPECT_EQ(cross->nodeDistance, 10);
  EXPECT_EQ(cross->linkKind, "line");
  const OrderNode* three = cross->FindNode(3);
  ASSERT_NE(three, nullptr);
  EXPECT_EQ(three->column, 8);
  EXPECT_EQ(three->row, 7);
  EXPECT_EQ(three->linkedKeys, (std::vector<int32_t>{1, 4}));
  EXPECT_TRUE(cross->FindNode(5)->linkedKeys.empty());
  // Links in node order, once each whichever node names them: 2-1, 4-1,
  // 1-3 (1-2 is known), 3-4 (3-1 is known).
  const int32_t links[][2] = {{2, 1}, {4, 1}, {1, 3}, {3, 4}};
  ASSERT_EQ(cross->links.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cross->links[i].first, links[i][0]) << i;
    EXPECT_EQ(cross->links[i].second, links[i][1]) << i;
    EXPECT_EQ(cross->links[i].value, 0) << i;
  }
  EXPECT_EQ(GetGsOrder()->FindOrder(500), cross);
  EXPECT_EQ(GetGsOrder()->FindOrder(499), nullptr);
  EXPECT_FLOAT_EQ(cross->GetGridDistance(2), 1.0f);
  EXPECT_FLOAT_EQ(cross->GetGridDistance(9), 1.0f);
  const EvVector3 g = cross->GetGridOffset(4);
  EXPECT_EQ(g.x, -1);
  EXPECT_EQ(g.y, 0);
  // Copies own their nodes.
  COrderBase* copy = cross->Clone();
  EXPECT_EQ(copy->nodeCount, 5);
  EXPECT_NE(copy->FindNode(1), cross->FindNode(1));
  EXPECT_EQ(copy->FindNode(1)->owner, copy);
  EXPECT_EQ(copy->links.size(), 4u);
  delete copy;
  // Objects of a node.
  OrderNode node;
  int a = 1, b = 2;
  EXPECT_EQ(node.SetObject(3, &a, false), &a);
  EXPECT_EQ(node.SetObject(3, &b, false), nullptr);
  EXPECT_EQ(node.FindObject(3), &a);
  EXPECT_EQ(node.SetObject(3, &b, true), &b);
  EXPECT_EQ(node.FindObject(4), nullptr);
}

TEST_F(OrderTest, GridsOfOtherRowCountsAndMalformedCellsFailTheStart) {
  const struct {
    const char* what;
    std::string grid;
  } cases[] = {
      {"14 rows", Grid({{{7, "1()"}}}, 14)},
      {"16 rows", Grid({{{7, "1()"}}}, 16)},
      {"a cell without parentheses", Grid({{{7, "5"}}})},
      {"a cell without its closing parenthesis", Grid({{{7, "5(1;2"}}})},
      {"no title row", "0,1,2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    lines.clear();
    EXPECT_FALSE(Start(c.grid));
    EXPECT_TRUE(LoggedPart("Res Table ")) << All();
    EXPECT_TRUE(Logged("ERRO order init failed\n")) << All();
  }
  lines.clear();
  EXPECT_TRUE(Start(Grid({{{7, "1()"}}}))) << All();
}

TEST_F(OrderTest, TheReleaseCheckAnswersItsCodesInOrder) {
  ASSERT_TRUE(Start(Grid({{{7, "1()"}}}))) << All();
  CGameUser* user = world->CreateUser();
  user->OnEnterWorld();
  user->GetData().m_level = 5;
  EXPECT_EQ(GetGsOrder()->CanUseOrder(user, 499), ORDER_USE_NO_TEMPLATE);
  // Below the level: 3, even in no team.
  EXPECT_EQ(GetGsOrder()->CanUseOrder(user, 500), ORDER_USE_LEVEL);
  user->GetData().m_level = 10;
  EXPECT_EQ(GetGsOrder()->CanUseOrder(user, 500), ORDER_USE_NO_TEAM);
  EXPECT_EQ(GetGsOrder()->CanUseOrder(user, 501), ORDER_USE_NO_TEAM);
}

TEST_F(OrderTest, TheLayoutTurnsTheDrawingToTheLeadersFacing) {
  ASSERT_TRUE(Start(CrossGrid())) << All();
  CGameCreature* leader = NewCreature(500, 500);
  leader->m_direction = EvVector3(0, -1, 0);
  COrder order(Cross()->Clone());
  EXPECT_EQ(order.GetPosition().x, 1.0f);
  ASSERT_EQ(order.Join(leader, true, 1.0f, false), ORDER_JOIN_OK) << All();
  const struct {
    int32_t key;
    float x, y;
  } cases[] = {
      {1, 500, 500}, {2, 500, 490}, {3, 490, 500}, {4, 510, 500}, {5, 500, 510},
  };
  for (const auto& c : cases) {
    const OrderNode* n = order.m_pTemplate->FindNode(c.key);
    EXPECT_NEAR(n->position.x, c.x, 1e-3) << c.key;
    EXPECT_NEAR(n->position.y, c.y, 1e-3) << c.key;
  }
  // The leader stands on the grid's centre: the centre is its position.
  EXPECT_NEAR(order.GetPosition().x, 500, 1e-3);
  EXPECT_NEAR(order.GetPosition().y, 500, 1e-3);
  // Facing +x, scale 2: "up" on the grid is +x, 20 units a step.
  COrder turned(Cross()->Clone());
  leader->m_direction = EvVector3(3, 0, 0);
  ASSERT_EQ(turned.Join(leader, true, 2.0f, false), ORDER_JOIN_OK);
  EXPECT_NEAR(turned.m_pTemplate->FindNode(2)->position.x, 520, 1e-3);
  EXPECT_NEAR(turned.m_pTemplate->FindNode(2)->position.y, 500, 1e-3);
  // The drawing's right turns with the facing: to -y here.
  EXPECT_NEAR(turned.m_pTemplate->FindNode(3)->position.x, 500, 1e-3);
  EXPECT_NEAR(turned.m_pTemplate->FindNode(3)->position.y, 480, 1e-3);
  // Two occupied nodes: the layout fails and moves nothing.
  turned.m_pTemplate->FindNode(5)->occupant = 99;
  const EvVector3 before = turned.m_pTemplate->FindNode(2)->position;
  EXPECT_FALSE(turned.Layout(1.0f));
  EXPECT_EQ(turned.m_pTemplate->FindNode(2)->position.x, before.x);
}

TEST_F(OrderTest, CreaturesJoinFreeNodesWithinTwentyUnits) {
  ASSERT_TRUE(Start(CrossGrid())) << All();
  CGameCreature* leader = NewCreature(500, 500);
  leader->m_direction = EvVector3(0, -1, 0);
  COrder order(Cross()->Clone());
  CGameCreature* early = NewCreature(500, 490);
  // Nobody joins before the leader.
  EXPECT_EQ(order.Join(early, false, 1.0f, false), ORDER_JOIN_NO_NODE);
  cretest::CEventRecorder events;
  events.Listen<&g_evAddCreToOrder>();
  events.Listen<&g_evRemoveCreFromOrder>();
  ASSERT_EQ(order.Join(leader, true, 1.0f, true), ORDER_JOIN_OK);
  EXPECT_EQ(leader->m_orderMark, order.m_orderId);
  // Node 2 is at (500, 490): 20 units away joins, 20.1 does not.
  CGameCreature* near = NewCreature(500, 470);
  CGameCreature* far = NewCreature(500, 469.9f);
  EXPECT_EQ(order.Join(far, false, 1.0f, false), ORDER_JOIN_NO_NODE);
  EXPECT_EQ(order.Join(near, false, 1.0f, true), ORDER_JOIN_OK);
  EXPECT_TRUE(order.HasOccupant(near->GetObjectId()));
  EXPECT_EQ(events.Fired("EV_AddCreToOrder"), 2);
  EXPECT_EQ(events.Last("EV_AddCreToOrder")[2], 2u);
  // The only free node in its reach is taken now.
  CGameCreature* late = NewCreature(500, 475);
  EXPECT_EQ(order.Join(late, false, 1.0f, false), ORDER_JOIN_NO_NODE);
  EXPECT_EQ(order.CountOccupied(), 2);
  EXPECT_FALSE(order.IsFull());
  order.Leave(near, true);
  EXPECT_FALSE(order.HasOccupant(near->GetObjectId()));
  EXPECT_EQ(events.Fired("EV_RemoveCreFromOrder"), 1);
  EXPECT_EQ(near->m_orderMark, 0);
  EXPECT_EQ(order.Join(late, false, 1.0f, false), ORDER_JOIN_OK);
}

TEST_F(OrderTest, OrdersTravelInPacketsAndTakeConsecutiveIds) {
  ASSERT_TRUE(Start(CrossGrid())) << All();
  COrder first, second(Cross()->Clone());
  EXPECT_EQ(first.m_orderId, 1);
  EXPECT_EQ(second.m_orderId, 2);
  CGameCreature* leader = NewCreature(300, 300);
  leader->m_direction = EvVector3(1, 0, 0);
  ASSERT_EQ(second.Join(leader, true, 1.0f, false), ORDER_JOIN_OK);
  second.m_state = 4;
  EvMemPacket out(EvMemPacket::MAX_BYTES, 0);
  out.BeginWrite();
  ASSERT_TRUE(second.Serialize(out));
  EXPECT_EQ(out.GetBytePosition(), 12 + 5 * 28);
  const std::string bytes(reinterpret_cast<const char*>(out.GetByteBuffer()), out.GetBytePosition());
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  in.BeginRead();
  COrder read;
  ASSERT_TRUE(read.SerializeResolving(in));
  EXPECT_EQ(read.m_orderId, 2);
  EXPECT_EQ(read.m_state, 4);
  ASSERT_NE(read.m_pTemplate, nullptr);
  EXPECT_EQ(read.m_pTemplate->FindNode(1)->occupant, static_cast<uint32_t>(leader->GetObjectId()));
  EXPECT_FLOAT_EQ(read.m_pTemplate->FindNode(2)->position.x, second.m_pTemplate->FindNode(2)->position.x);
  // An unknown template id is refused.
  std::string unknown = bytes;
  unknown[8] = 9;
  EvMemPacket bad(EvMemPacket::MAX_BYTES, 0);
  bad.LoadRaw(unknown.data(), static_cast<int>(unknown.size()), nullptr, 0);
  bad.BeginRead();
  COrder none;
  EXPECT_FALSE(none.SerializeResolving(bad));
  // A short packet is refused.
  EvMemPacket cut(EvMemPacket::MAX_BYTES, 0);
  cut.LoadRaw(bytes.data(), 20, nullptr, 0);
  cut.BeginRead();
  COrder partial;
  EXPECT_FALSE(partial.SerializeResolving(cut));
}

}  // namespace
