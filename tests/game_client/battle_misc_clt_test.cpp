// The battle and misc clients over the sample world layout: a duel
// invitation answered through its box, the PK-mode notice and the next-mode
// request, the duel pairing with its countdown, the refused invitation; the
// default action bar laid out on "s2c_user_born", the custom message limit,
// the prize values and monster talk for unknown creatures.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_battle/gs_battle_clt.h"
#include "gs_misc/gs_misc_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/ui_shortcut.h"
#include "ui/evui_widget.h"
#include "ui/evui_event.h"

namespace {

const char kBattleScript[] =
    "PkPunish_GoldRate = { 0, 1, 2 }\nPkPunish_ExpRate = { 0, 1, 2 }\nPkPunish_NimbusRate = { 0, 1, 2 }\n"
    "PkPunish_DropEquipmentRate = { 0, 1, 2 }\nPkYellow = 1\nPkRed = 121\n";
const char kDeadPunish[] = "ID,PkState,PkDeadPunish,SkillDeadPunish,AutoDeadPunish,MurderDeadPunish\n";

class BattleMiscCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/common/battle/battle_config.lua", kBattleScript);
    clienttest::Put("local/common/battle/dead_punish.csv", kDeadPunish);
    clienttest::Put("local/chs/language/static_talk.csv", "ID,Content\n1,grr\n");
    // Rows by number; the class in its own cell (class 0 is a class, row 0
    // is never read); a row without a class serves none.
    std::string bar = "ID,Class,Bar\n1,1,";
    for (int n = 1; n <= 12; ++n) bar += (n == 12 ? "misc " : "skill ") + std::to_string(100 + n) + ";";
    bar += "\n2,2,skill 1;bogus 2;item\n3,0,misc 3\n4,,misc 4\n5,0,misc 2;misc 1\n";
    clienttest::Put("local/common/misc/default_bar.csv", bar);
    ASSERT_NE(StartItems(), nullptr);
    MakeLocalUser();
    other = GetGameWorld()->CreateUser();
    other->GetData().m_name = "Rival";
    other->OnEnterWorld();
    ASSERT_TRUE(battle.Init(nullptr)) << All();
    battle.m_pRemoteSender = &sender;
  }
  void TearDown() override {
    battle.Exit();
    // Init hands the script's debuff window to the buff rules: put theirs back.
    GetBattleSettings() = SBattleSettings();
    SetDeBuffWeakTime(GetBattleSettings().deBuffWeakTime);
    GetGameSwitches() = SGameSwitches();
    GetNameCheck()->Reset();
    itemclt::ItemClientTest::TearDown();
  }
  uint32_t Id(CGameCreature* c) const { return static_cast<uint32_t>(c->GetObjectId()); }
  ui::EvUiMessageBox* LastBox() const {
    return g_pUiMain->GetMessageBoxCount() ? g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1) : nullptr;
  }
  bool LoggedPart(const std::string& part) const {
    for (const std::string& l : lines)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  // The bytes of the n-th request.
  const std::vector<uint8_t>& Body(size_t n) const { return sender.sent.at(n).body; }

  CGsBattleClt battle;
  CGameUser* other = nullptr;
};

TEST_F(BattleMiscCltTest, ADuelInvitationIsAnsweredThroughItsBox) {
  struct Case {
    const char* what;
    bool accept;
  } cases[] = {{"accepted", true}, {"closed", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sender.sent.clear();
    battle.Event_DuelOtherInvite(Id(other));
    EXPECT_EQ(battle.GetInviterId(), Id(other));
    ui::EvUiMessageBox* box = LastBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box, battle.GetInvitationBox());
    if (c.accept) box->ConfirmOk();
    else box->Close();
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_duel_response"});
    ASSERT_EQ(Body(0).size(), 5u);
    uint32_t id = 0;
    memcpy(&id, Body(0).data(), 4);
    EXPECT_EQ(id, Id(other));
    EXPECT_EQ(Body(0)[4], c.accept ? 1 : 0);
    EXPECT_EQ(battle.GetInviterId(), 0u);
    EXPECT_FALSE(battle.AnswerInvitation(true)) << "answered once";
  }
  // A second invitation refuses the one still waiting.
  sender.sent.clear();
  battle.Event_DuelOtherInvite(Id(other));
  battle.Event_DuelOtherInvite(Id(user));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_duel_response"});
  EXPECT_EQ(Body(0)[4], 0);
  EXPECT_EQ(battle.GetInviterId(), Id(user));
  battle.Event_DuelOtherInvite(0);
  EXPECT_EQ(battle.GetInviterId(), Id(user)) << "an id of 0 is ignored";
}

TEST_F(BattleMiscCltTest, ThePkModeFollowsTheServerAndTheShortcutAsksForTheNext) {
  battle.Event_PkModeChanged(3);
  EXPECT_EQ(user->m_pkMode, 3);
  lines.clear();
  battle.Event_PkModeChanged(7);
  battle.Event_PkModeChanged(-1);
  EXPECT_EQ(user->m_pkMode, 3) << "a mode outside 0..4 is ignored";
  EXPECT_TRUE(LoggedPart("PK mode 7 is out of range")) << All();
  const struct {
    int mode;
    int next;
  } cases[] = {{0, 1}, {3, 4}, {4, 0}, {9, 0}};
  for (const auto& c : cases) {
    sender.sent.clear();
    user->m_pkMode = c.mode;
    ASSERT_TRUE(battle.RequestNextPkMode());
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_pkmode_change"});
    ASSERT_EQ(Body(0).size(), 1u);
    EXPECT_EQ(Body(0)[0], c.next) << c.mode;
  }
}

TEST_F(BattleMiscCltTest, ADuelPairsTheTwoAndCountsDownForTheUser) {
  battle.Event_DuelBegin(Id(user), 99999);
  EXPECT_EQ(user->m_pDuelOpponent, nullptr) << "an unknown creature pairs nothing";
  EXPECT_EQ(battle.m_nDuelCountdown, 0);
  battle.Event_DuelBegin(Id(user), Id(other));
  EXPECT_EQ(user->m_pDuelOpponent, other);
  EXPECT_EQ(other->m_pDuelOpponent, user);
  EXPECT_EQ(GetDuelCountdown(), 0) << "this system is not the manager's";
  EXPECT_EQ(battle.m_nDuelCountdown, CGsBattleClt::DUEL_COUNTDOWN_MS);
  battle.Update(1000);
  EXPECT_EQ(battle.m_nDuelCountdown, 2000);
  battle.Update(-5);
  EXPECT_EQ(battle.m_nDuelCountdown, 2000);
  battle.Update(5000);
  EXPECT_EQ(battle.m_nDuelCountdown, 0);
  battle.Event_DuelBegin(Id(user), Id(other));
  battle.Event_DuelEnd(1, Id(user), Id(other));
  EXPECT_EQ(user->m_pDuelOpponent, nullptr);
  EXPECT_EQ(other->m_pDuelOpponent, nullptr);
  EXPECT_EQ(battle.m_nDuelCountdown, 0);
  user->m_duelValue1 = 3;
  battle.Event_DuelOtherResponse(Id(other), 1);
  EXPECT_EQ(user->m_duelValue1, 3) << "an acceptance waits for the duel to begin";
  battle.Event_DuelOtherResponse(Id(other), 0);
  EXPECT_EQ(user->m_duelValue1, 0);
}

TEST_F(BattleMiscCltTest, AnInvitationTheRulesRefuseSendsNothing) {
  user->m_position.x = 0;
  other->m_position.x = 301;
  EXPECT_FALSE(battle.RequestDuel(other));
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_FALSE(battle.RequestDuel(nullptr));
  other->m_position.x = 300;
  ASSERT_TRUE(battle.RequestDuel(other));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_duel_invite"});
  uint32_t id = 0;
  memcpy(&id, Body(0).data(), 4);
  EXPECT_EQ(id, Id(other));
}

class MiscCltTest : public BattleMiscCltTest {
 protected:
  void SetUp() override {
    BattleMiscCltTest::SetUp();
    ASSERT_TRUE(misc.Init(nullptr)) << All();
    misc.m_pRemoteSender = &sender;
    sender.sent.clear();
  }
  void TearDown() override {
    misc.Exit();
    BattleMiscCltTest::TearDown();
  }
  CGameSystemMiscClt misc;
};

TEST_F(MiscCltTest, TheDefaultBarIsLaidOutWhenTheCharacterIsBorn) {
  CUiShortcut* bar = GetUiShortcut();
  ASSERT_NE(bar, nullptr);
  user->GetData().m_party = 1;
  misc.Event_UserBorn(0);
  // The n-th entry at page n / 10 + 1, index n % 10: the first on page 1.
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.kind, 1);
  EXPECT_EQ(bar->GetMainSlot(0, 0)->data.value, 101u);
  EXPECT_EQ(bar->GetMainSlot(0, 9)->data.value, 110u);
  // The eleventh and twelfth on page 2, indexes 0 and 1.
  EXPECT_EQ(bar->GetMainSlot(1, 0)->data.kind, 1);
  EXPECT_EQ(bar->GetMainSlot(1, 0)->data.value, 111u);
  EXPECT_EQ(bar->GetMainSlot(1, 1)->data.kind, 4) << "the twelfth entry is a character action";
  EXPECT_EQ(bar->GetMainSlot(1, 1)->data.value, 112u);
}

TEST_F(MiscCltTest, WrongBarEntriesAreReportedAndSkipped) {
  user->GetData().m_party = 2;
  EXPECT_EQ(misc.FillDefaultBar(2), 1);
  EXPECT_EQ(misc.FillDefaultBar(5), 0) << "a class without a row";
  EXPECT_EQ(misc.FillDefaultBar(-1), 0) << "the row without a class";
  ASSERT_NE(misc.FindDefaultBar(0), nullptr);
  EXPECT_EQ(misc.FindDefaultBar(0)->bar, "misc 3") << "the lowest-numbered row of class 0";
  ASSERT_NE(misc.GetDefaultBarTable(), nullptr);
}

TEST_F(MiscCltTest, TheCustomMessageMustStayUnder120Characters) {
  EXPECT_TRUE(misc.RequestModifyCustomMsg(std::string(119, 'a')));
  ASSERT_EQ(SentNames(), std::vector<std::string>{"c2sev_modify_custommsg"});
  EXPECT_FALSE(misc.RequestModifyCustomMsg(std::string(120, 'a')));
  std::string wide;
  for (int i = 0; i < 119; ++i) wide += "\xbd\xa3";
  EXPECT_TRUE(misc.RequestModifyCustomMsg(wide)) << "119 double-byte characters are 119 characters";
  EXPECT_EQ(sender.sent.size(), 2u);
  misc.Event_CustomMsgUpdate("stored");
  EXPECT_EQ(user->m_msg, "stored");
  misc.Event_CustomMsgUpdate(nullptr);
  EXPECT_EQ(user->m_msg, "");
}

TEST_F(MiscCltTest, ThePrizeValuesAreKeptAndClaimed) {
  misc.Event_PrizeAward(4, 9, 3600);
  EXPECT_EQ(user->m_prizeValue1, 4);
  EXPECT_EQ(user->m_prizeValue2, 9);
  EXPECT_EQ(user->m_prizeTime, 3600u);
  ASSERT_TRUE(misc.RequestPrize());
  ASSERT_EQ(SentNames(), std::vector<std::string>{"ev_c2s_prizeaward"});
  ASSERT_EQ(Body(0).size(), 8u);
  int32_t v[2] = {};
  memcpy(v, Body(0).data(), 8);
  EXPECT_EQ(v[0], 4);
  EXPECT_EQ(v[1], 9);
}

TEST_F(MiscCltTest, MonsterTalkForUnknownCreaturesOrRowsIsALine) {
  lines.clear();
  misc.Event_MonsterStaticTalk(99999, 1);
  misc.Event_MonsterStaticTalk(Id(other), 42);
  EXPECT_TRUE(LoggedPart("talk 1 of creature 99999 is unknown")) << All();
  EXPECT_TRUE(LoggedPart("talk 42 of creature")) << All();
  misc.Event_MonsterStaticTalk(Id(other), 1);
  misc.Event_PlayEffect(1, 2, nullptr);
  OnCreatureSpeech(other, 3);
}

TEST_F(MiscCltTest, FourRemindersShowThreeButtonsAndTheFourthWaits) {
  ui::EvUiWidget* frame = misc.GetRemindBar();
  ASSERT_NE(frame, nullptr) << "the world layout has the reminder bar";
  for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n) ASSERT_NE(misc.GetRemindButton(n), nullptr) << n;
  auto shown = [&]() {
    std::string s;
    for (int n = 0; n < CGameSystemMiscClt::REMIND_BUTTONS; ++n) s += misc.GetRemindButton(n)->getVisible() ? '1' : '0';
    return s;
  };
  EXPECT_FALSE(frame->getVisible()) << "nothing waits";
  std::vector<int> called;
  for (int k = 1; k <= 4; ++k) {
    misc.AddReminder([&called, k]() { called.push_back(k); });
    EXPECT_EQ(shown(), std::string("111").substr(0, static_cast<size_t>(std::min(k, 3))) +
                           std::string("000").substr(0, static_cast<size_t>(3 - std::min(k, 3))))
        << k;
  }
  EXPECT_TRUE(frame->getVisible());
  EXPECT_FALSE(misc.OpenReminder(3)) << "the fourth has no button";
  EXPECT_FALSE(misc.OpenReminder(-1));
  // Clicking the second button opens the second reminder and takes it off.
  ui::SUiEvent click(0);
  click.Arg1 = ui::UIMB_LEFT;
  misc.GetRemindButton(1)->OnClick(&click);
  EXPECT_EQ(called, std::vector<int>{2});
  ASSERT_EQ(misc.GetReminders().size(), 3u);
  EXPECT_EQ(shown(), "111") << "the fourth moves onto the third button";
  misc.GetReminders()[2].call();
  EXPECT_EQ(called, (std::vector<int>{2, 4}));
  called.clear();
  // Opening takes them in the order shown; the last hides the bar.
  const std::pair<int, const char*> steps[] = {{0, "110"}, {1, "100"}, {0, "000"}};
  for (const auto& step : steps) {
    EXPECT_TRUE(misc.OpenReminder(step.first));
    EXPECT_EQ(shown(), step.second);
  }
  EXPECT_EQ(called, (std::vector<int>{1, 4, 3}));
  EXPECT_FALSE(frame->getVisible());
  EXPECT_FALSE(misc.OpenReminder(0)) << "an empty bar opens nothing";
}

TEST_F(MiscCltTest, AReminderThatQueuesAnotherKeepsTheListWhole) {
  int inner = 0;
  misc.AddReminder([&]() { misc.AddReminder([&]() { ++inner; }); });
  ASSERT_TRUE(misc.OpenReminder(0));
  ASSERT_EQ(misc.GetReminders().size(), 1u);
  EXPECT_TRUE(misc.GetRemindButton(0)->getVisible());
  ASSERT_TRUE(misc.OpenReminder(0));
  EXPECT_EQ(inner, 1);
  EXPECT_TRUE(misc.GetReminders().empty());
}

}  // namespace
