// The murder client over the sample world layout: a contract announced and
// ended (the notice, the local user's mark), a record that does not read,
// and the contract window's application with its two refusals.
#include <cstring>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_murder/gs_murder_clt.h"
#include "shared/gs_creature/game_user.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/widgets/evui_button.h"

namespace {

class MurderCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\nmsg_murder_end,Bounty on %s is over\nmsg_murder_condition9,No reward\n"
                    "msg_murder_condition10,No target\n");
    clienttest::Put("local/common/config/murder.lua", "Murder_Enable = true\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    user->GetData().m_name = "Me";
    ASSERT_TRUE(murder.Init(nullptr)) << All();
    murder.m_pRemoteSender = &sender;
    CallLog().clear();
  }
  void TearDown() override {
    murder.Exit();
    itemclt::ItemClientTest::TearDown();
  }
  // The record's network form, ready to read; cut to `keep` bytes when asked.
  void Announce(const SMurderInfo& record, int keep = -1) {
    ev_base::EvMemPacket out(4096, 0);
    out.BeginWrite();
    SMurderInfo copy = record;
    ASSERT_TRUE(copy.Serialize(out));
    ev_base::EvMemPacket in(4096, 0);
    in.LoadRaw(out.GetByteBuffer(), keep < 0 ? out.GetBytePosition() : keep, nullptr, 0);
    murder.Event_MurderBegin(&in);
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  CGsMurderClt murder;
};

TEST_F(MurderCltTest, AContractComesWithItsRecordAndGoesWithItsNotice) {
  SMurderInfo record;
  record.id = 77;
  record.applyName = "Ann";
  record.targetName = "Me";
  record.rewardMoney = 20000;
  record.state = 1;
  Announce(record);
  SMurderInfo* kept = murder.FindMurder(77);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->applyName, "Ann");
  EXPECT_EQ(kept->rewardMoney, 20000u);
  Announce(record);
  EXPECT_EQ(murder.GetMurders().size(), 1u) << "a repeated announcement replaces its contract";

  user->m_bMurderer = true;
  struct Case {
    const char* what;
    int64_t id;
    const char* first;
    const char* target;
    bool notice;
    bool markLeft;
  } cases[] = {
      {"someone else, quietly", 5, "", "Bob", false, true},
      {"someone else, told", 6, "x", "Bob", true, true},
      {"the user", 77, "Ann", "Me", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CallLog().clear();
    murder.Event_MurderEnd(&c.id, c.first, c.target);
    const std::vector<std::string> said = Calls("chat sysmsg");
    if (c.notice) {
      ASSERT_EQ(said.size(), 1u);
      EXPECT_NE(said[0].find(std::string("Bounty on ") + c.target + " is over"), std::string::npos) << said[0];
    } else {
      EXPECT_TRUE(said.empty());
    }
    EXPECT_EQ(user->m_bMurderer, c.markLeft);
  }
  EXPECT_EQ(murder.FindMurder(77), nullptr);
  murder.Event_MurderEnd(nullptr, nullptr, nullptr);
  EXPECT_TRUE(murder.GetMurders().empty());
}

TEST_F(MurderCltTest, ARecordThatDoesNotReadIsLoggedAndDropped) {
  SMurderInfo record;
  record.id = 9;
  record.applyName = "Ann";
  record.targetName = "Bob";
  for (int keep : {0, 5, 20}) {
    SCOPED_TRACE(keep);
    lines.clear();
    Announce(record, keep);
    EXPECT_TRUE(murder.GetMurders().empty());
    EXPECT_TRUE(LoggedPart("a contract record that does not read was dropped")) << All();
  }
  murder.Event_MurderBegin(nullptr);
  EXPECT_TRUE(murder.GetMurders().empty());
}

TEST_F(MurderCltTest, TheWindowSendsTheApplicationWithTheItemSerial) {
  CUiMurder* window = murder.GetMurderWindow();
  murder.ShowMurderWindow(4242);
  EXPECT_TRUE(window->IsVisible());
  EXPECT_EQ(window->m_dwItemSerial, 4242u);
  struct Case {
    const char* what;
    const char* target;
    int32_t money, points;
    const char* refusal;
  } cases[] = {
      {"no reward", "Bob", 0, 0, "No reward"},
      {"no target", "", 100, 0, "No target"},
      {"neither", "", 0, 0, "No reward"},
      {"money", "Bob", 100, 0, nullptr},
      {"points", "Bob", 0, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sender.sent.clear();
    CallLog().clear();
    const bool sent = window->Apply(c.target, c.money, c.points, 1);
    EXPECT_EQ(sent, c.refusal == nullptr);
    if (c.refusal) {
      EXPECT_TRUE(sender.sent.empty());
      ASSERT_EQ(Calls("chat sysmsg").size(), 1u);
      EXPECT_NE(Calls("chat sysmsg")[0].find(c.refusal), std::string::npos);
      continue;
    }
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_murder_apply"});
    const std::vector<uint8_t>& body = sender.sent[0].body;
    // u16 length with the terminator, "Bob", NUL, then d, d, b, d.
    ASSERT_EQ(body.size(), 2u + 4u + 4u + 4u + 1u + 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()) + 2), "Bob");
    int32_t money = 0, points = 0;
    uint32_t serial = 0;
    memcpy(&money, body.data() + 6, 4);
    memcpy(&points, body.data() + 10, 4);
    memcpy(&serial, body.data() + 15, 4);
    EXPECT_EQ(money, c.money);
    EXPECT_EQ(points, c.points);
    EXPECT_EQ(body[14], 1);
    EXPECT_EQ(serial, 4242u);
  }
}

TEST_F(MurderCltTest, TheWindowIsTheWorldLayoutsFormAndAClickAppliesItsFields) {
  CUiMurder* window = murder.GetMurderWindow();
  ASSERT_NE(window->GetForm(), nullptr) << All();
  EXPECT_FALSE(window->GetForm()->getVisible());
  ASSERT_NE(GetUiLayerWorld(), nullptr);
  EXPECT_EQ(GetUiLayerWorld()->GetEscapeWindows().count(window->GetForm()), 1u) << "Escape closes it";

  // What an earlier use left is cleared by the next opening.
  window->GetTarget()->SetText("Old");
  window->GetPoints()->SetText("5");
  window->GetMoney().SetValue(777);
  murder.ShowMurderWindow(99);
  EXPECT_TRUE(window->GetForm()->getVisible());
  EXPECT_EQ(window->GetTarget()->getText(), "");
  EXPECT_EQ(window->GetPoints()->getText(), "");
  EXPECT_EQ(window->GetMoney().GetValue(), 0u);

  struct Case {
    const char* what;
    const char* target;
    uint32_t gold, silver, copper;
    const char* points;
    bool flag;
    const char* refusal;  // null: sent with these values
    int32_t money, pointsSent;
  } cases[] = {
      {"money only", "Bob", 2, 3, 4, "", false, nullptr, 20304, 0},
      {"points only, flagged", "Bob", 0, 0, 0, "12", true, nullptr, 0, 12},
      {"both", "Bob", 1, 0, 0, "7", false, nullptr, 10000, 7},
      {"nothing offered", "Bob", 0, 0, 0, "", false, "No reward", 0, 0},
      {"points not a number", "Bob", 0, 0, 0, "12x", false, "No reward", 0, 0},
      {"points past 32 bits", "Bob", 0, 0, 0, "4294967296", false, "No reward", 0, 0},
      {"money past a signed amount", "Bob", 300000, 0, 0, "", false, "No reward", 0, 0},
      {"no target", "", 1, 0, 0, "", false, "No target", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    murder.ShowMurderWindow(4242);
    window->GetTarget()->SetText(c.target);
    ASSERT_TRUE(window->GetMoney().SetParts(c.gold, c.silver, c.copper));
    window->GetPoints()->SetText(c.points);
    static_cast<ui::EvUiCheckButton*>(window->GetFlag())->SetChecked(c.flag);
    sender.sent.clear();
    CallLog().clear();
    window->OnApplyClick(window->GetApply(), nullptr);
    if (c.refusal) {
      EXPECT_TRUE(sender.sent.empty());
      ASSERT_EQ(Calls("chat sysmsg").size(), 1u);
      EXPECT_NE(Calls("chat sysmsg")[0].find(c.refusal), std::string::npos);
      EXPECT_TRUE(window->GetForm()->getVisible()) << "a refused application keeps the window";
      continue;
    }
    EXPECT_FALSE(window->GetForm()->getVisible()) << "the window closes once the application left";
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_murder_apply"});
    const std::vector<uint8_t>& body = sender.sent[0].body;
    ASSERT_EQ(body.size(), 2u + 4u + 4u + 4u + 1u + 4u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(body.data()) + 2), c.target);
    int32_t money = 0, points = 0;
    uint32_t serial = 0;
    memcpy(&money, body.data() + 6, 4);
    memcpy(&points, body.data() + 10, 4);
    memcpy(&serial, body.data() + 15, 4);
    EXPECT_EQ(money, c.money);
    EXPECT_EQ(points, c.pointsSent);
    EXPECT_EQ(body[14], c.flag ? 1 : 0);
    EXPECT_EQ(serial, 4242u);
  }

  murder.ShowMurderWindow(5);
  sender.sent.clear();
  window->OnCancelClick(window->GetCancel(), nullptr);
  EXPECT_FALSE(window->IsVisible());
  EXPECT_TRUE(sender.sent.empty());
  murder.ShowMurderWindow(5);
  murder.Exit();
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(window->m_dwItemSerial, 0u);
  ASSERT_TRUE(murder.Init(nullptr)) << "a second start binds the window again";
  EXPECT_NE(window->GetForm(), nullptr);
}

}  // namespace
