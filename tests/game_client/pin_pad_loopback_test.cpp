// The PIN road end to end with the loopback server on 127.0.0.1 and the
// sample screens: the login answer asks for the PIN, the selection screen's
// pad opens with the request's prompt, the digits are typed on the pad's own
// buttons, OK sends their digest (5002) and the server, which checks it,
// answers with the world list; a wrong PIN never brings the list.
#include <string>
#include <vector>

#include "base/core/ev_event.h"
#include "client_events.h"
#include "client_test_support.h"
#include "game_client.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "gs_loginsession/game_stage_start.h"
#include "gs_loginsession/get_gate_list.h"
#include "loopback_client_support.h"
#include "shared/gs_creature/cre_tables.h"
#include "support/loopback/loopback_data.h"
#include "support/loopback/loopback_server.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_listbox.h"
#include "ui/ui_main.h"

namespace pin_pad_loopback_test {

namespace {

using clienttest::Put;

ui::EvUiWidget* W(const std::string& path) { return clienttest::FindUiWidget(path); }
void Click(const std::string& path) { clienttest::ClickUiWidget(path); }

const char kPad[] = "laySelectChar.frmPin";

class PinPadLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  // The server asks "loopback" for the PIN of kind `kind` (cells for kind
  // 2) and knows the digest of `pin`, stored as the server stores secrets.
  bool Start(int kind, const std::string& pin, const uint8_t (&cells)[3]) {
    if (!StartServer()) return false;
    LoopbackAccount* account = server.GetData().FindAccount("loopback");
    if (!account) return false;
    account->pinMd5 = LoopbackMd5Hex(LoopbackMd5Hex(pin));
    for (int i = 0; i < 3; ++i) account->pinBytes[i] = cells[i];
    server.GetScenario().pinKind = kind;
    clienttest::PutSampleLoginScript("select_role.lua");
    clienttest::PutSampleActors({"login.koa", "hero.koa"});
    Put("local/chs/language/message.csv",
        "STRID,LAN\npin_msg1,TYPE PIN\npin_msg2,TYPE CELLS\nmsg_login1,OTHER\nmsg_login2,WRONG\n"
        "server_disconnect,LOST\n");
    CGetGateList::SetClock(&StillClock);
    if (!StartClient() || !g_pUiMain || !CreTables_Load()) return false;
    CreateNetPacket();
    return FindLoginStages();
  }
  // Logged in; true once the pad stands open on the selection screen.
  bool ToPad() {
    return SubmitLogin() && Pump([&] { return Current("gs_select_char") && W(kPad)->getVisible(); });
  }
  void Type(const std::string& digits) {
    for (char d : digits) Click(std::string(kPad) + ".frmChekPoint.btPoint" + d);
  }
  std::string Prompt() { return W(std::string(kPad) + ".lbPinIndex")->getText(); }
  std::string Entry() { return W(std::string(kPad) + ".frmChekPoint.lbPinIndex")->getText(); }
  bool OkEnabled() { return W(std::string(kPad) + ".btPinOk")->getEnable(); }
};

struct PinCase {
  int kind;
  uint8_t cells[3];
  const char* pin;
  const char* prompt;
  const char* fullEntry;
};

class PinKindTest : public PinPadLoopbackTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinKindTest, ThePinTypedOnThePadIsCheckedByTheServerAndTheWorldListFollows) {
  const PinCase& c = GetParam();
  {
    ASSERT_TRUE(Start(c.kind, c.pin, c.cells)) << All();
    ASSERT_TRUE(ToPad()) << All();
    EXPECT_EQ(Prompt(), c.prompt);
    EXPECT_TRUE(select->GetServerList().empty());
    EXPECT_FALSE(OkEnabled());
    // A challenge takes six digits: a seventh would spoil the digest.
    Type(std::string(c.pin) + (c.kind == 2 ? "7" : ""));
    EXPECT_EQ(Entry(), c.fullEntry);
    ASSERT_TRUE(OkEnabled());
    Click(std::string(kPad) + ".btPinOk");
    EXPECT_FALSE(W(kPad)->getVisible());
    ASSERT_TRUE(Pump([&] { return !select->GetServerList().empty(); })) << All();
    EXPECT_EQ(select->GetServerList().size(), 1u);
    EXPECT_TRUE(W("laySelectChar.frServies")->getVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PinKindTest,
                         ::testing::Values(PinCase{1, {0, 0, 0}, "2468", "TYPE PIN", "****"},
                                           PinCase{2, {0, 23, 45}, "135790", "TYPE CELLS (A0 C3 E5)", "** ** **"}));

TEST_F(PinPadLoopbackTest, AWrongPinBringsNoWorldList) {
  const uint8_t cells[3] = {1, 2, 3};
  ASSERT_TRUE(Start(2, "111111", cells)) << All();
  ASSERT_TRUE(ToPad()) << All();
  Type("11");
  Click(std::string(kPad) + ".btPinClear");
  EXPECT_EQ(Entry(), "__ __ __");
  Type("111112");
  Click(std::string(kPad) + ".btPinOk");
  EXPECT_FALSE(W(kPad)->getVisible());
  // The server refuses it as a wrong password; the refusal box shows and
  // the list never comes.
  ASSERT_TRUE(Pump([&] { return !clienttest::VisibleBoxTexts().empty(); })) << All();
  EXPECT_EQ(clienttest::VisibleBoxTexts(), std::vector<std::string>{"WRONG"});
  EXPECT_TRUE(select->GetServerList().empty());
}

// Past the pad, the screen's own buttons carry the road on: OK on the world
// list redirects, the screen asks the game server for the world, the role
// stands in its slot, and the turn buttons steer the stage's turn while held.
TEST_F(PinPadLoopbackTest, AfterThePinTheWorldOkBringsTheRoleWhoseShowcaseTheTurnButtonsSteer) {
  const uint8_t cells[3] = {0, 0, 0};
  ASSERT_TRUE(Start(1, "2468", cells)) << All();
  ASSERT_TRUE(ToPad()) << All();
  Type("2468");
  Click(std::string(kPad) + ".btPinOk");
  ASSERT_TRUE(Pump([&] { return !select->GetServerList().empty(); })) << All();
  // No world was saved, so none is chosen yet: OK then only logs.
  ASSERT_TRUE(W("laySelectChar.frServies.btServiesOk")->getEnable());
  Click("laySelectChar.frServies.btServiesOk");
  EXPECT_TRUE(W("laySelectChar.frServies")->getVisible());
  EXPECT_TRUE(W("laySelectChar.frmSelectCharacter.lbServerName")->getText().empty());
  static_cast<ui::EvUiListBox*>(W("laySelectChar.frServies.lstServers"))->SelectRow(0);
  Click("laySelectChar.frServies.btServiesOk");
  EXPECT_EQ(W("laySelectChar.frmSelectCharacter.lbServerName")->getText(), select->GetServerList().front().strName);
  ASSERT_TRUE(Pump([&] { return W("laySelectChar.ckbSelectChar00")->getVisible(); })) << All();
  EXPECT_FALSE(W("laySelectChar.frServies")->getVisible());
  EXPECT_EQ(W("laySelectChar.ckbSelectChar00.lbName")->getText(), client->GetRoleList().front().m_strText);
  Click("laySelectChar.ckbSelectChar00");
  ASSERT_NE(select->GetSelectedRole(), nullptr);

  ui::EvUiWidget* left = W("laySelectChar.btLeft");
  ui::EvUiWidget* right = W("laySelectChar.btRight");
  ui::SUiEvent event(0);
  struct Step {
    ui::EvUiWidget* button;
    bool down;
    int turn;
  };
  const Step steps[] = {{left, true, -1}, {left, false, 0}, {right, true, 1}, {right, true, 2}, {right, false, 0}};
  for (const Step& s : steps) {
    (s.down ? s.button->m_OnMouseLDown : s.button->m_OnMouseLUp).Fire(s.button, &event);
    EXPECT_EQ(select->GetTurn(), s.turn);
  }
}

}  // namespace

}  // namespace pin_pad_loopback_test
