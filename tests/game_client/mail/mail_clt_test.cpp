// The mail client over the sample world layout: the server's full and
// single updates, the replies, the paged received list, the reading form's
// requests and the send form's checks.
#include "gs_mail/gs_mail_clt.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_mail/ui_mail.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_button.h"

namespace {

using ev_base::EvMemPacket;

class MailCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    // A slot of its own: the process numbers its managers' systems on.
    mail.SetSystemId(SYSTEM_DATA_SLOTS - 4);
    ASSERT_TRUE(mail.Init(nullptr)) << All();
    mail.m_pRemoteSender = &sender;
    mail.OnCreEnterWorld(user);
    ASSERT_NE(List(), nullptr);
    window = mail.GetMailWindow();
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    mail.OnCreLeaveWorld(user);
    mail.Exit();
    itemclt::ItemClientTest::TearDown();
  }
  CMailList* List() { return mail.GetMailList(user); }
  static SMailInfo Mail(int64_t id, uint8_t read = 0, int64_t sender = 9) {
    SMailInfo m;
    m.id = id;
    m.senderid = sender;
    m.sendername = "from" + std::to_string(id);
    m.recvname = "Me";
    m.isread = read;
    m.title = "t" + std::to_string(id);
    m.content = "c" + std::to_string(id);
    m.limittime = 100000 + 3 * 86400;
    return m;
  }
  // A full update of these mails, read by the system.
  void Update(const std::vector<SMailInfo>& mails) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    uint32_t n = static_cast<uint32_t>(mails.size());
    p.SerializeValue(n);
    for (SMailInfo m : mails) m.Serialize(p);
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    mail.OnRecv_MailUpdate(&in);
  }
  void UpdateOne(uint32_t op, SMailInfo m) {
    EvMemPacket p;
    p.BeginWrite();
    p.SerializeValue(op);
    m.Serialize(p);
    EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    mail.OnRecv_MailUpdateOne(&in);
  }
  void Open() { mail.OnRecv_UserViewMail(77); }
  CMailRecvForm* Recv() { return window->GetRecvForm(); }
  static std::string Text(ui::EvUiWidget* w) { return w ? w->getText() : std::string("<none>"); }
  static bool Checked(ui::EvUiWidget* w) {
    auto* c = dynamic_cast<ui::EvUiCheckButton*>(w);
    return c && c->GetChecked();
  }
  int Sent(const std::string& name) const {
    int n = 0;
    for (const itemclt::SSent& s : sender.sent) n += s.name == name;
    return n;
  }

  CGameSystemMail_Clt mail;
  CUiMail* window = nullptr;
};

TEST_F(MailCltTest, AFullUpdateReplacesTheListAndAnEmptyOneHidesThePageLabel) {
  Open();
  ASSERT_TRUE(window->IsVisible());
  EXPECT_EQ(window->GetViewValue(), 77u);
  Update({Mail(1), Mail(2, 1)});
  ASSERT_EQ(List()->Count(), 2);
  EXPECT_EQ(Text(Recv()->GetRow(0).sender), "from1");
  EXPECT_EQ(Text(Recv()->GetRow(1).title), "t2");
  EXPECT_EQ(Text(Recv()->GetPageLabel()), "1/1");
  EXPECT_TRUE(Recv()->GetPageLabel()->getVisible());
  Update({});
  EXPECT_EQ(List()->Count(), 0);
  EXPECT_FALSE(Recv()->GetPageLabel()->getVisible());
  EXPECT_FALSE(Recv()->GetNextButton()->getEnable());
  EXPECT_FALSE(Recv()->GetPrevButton()->getEnable());
  EXPECT_FALSE(Recv()->GetRow(0).hasMail);
}

TEST_F(MailCltTest, ThirteenMailsMakeThreePages) {
  std::vector<SMailInfo> mails;
  for (int i = 1; i <= 13; ++i) mails.push_back(Mail(i));
  Open();
  Update(mails);
  const struct {
    const char* label;
    bool prev, next;
    int rows;
  } pages[] = {{"1/3", false, true, 6}, {"2/3", true, true, 6}, {"3/3", true, false, 1}};
  for (int page = 0; page < 3; ++page) {
    if (page > 0) clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.btMailRight");
    EXPECT_EQ(Recv()->GetPage(), page);
    EXPECT_EQ(Text(Recv()->GetPageLabel()), pages[page].label);
    EXPECT_EQ(Recv()->GetPrevButton()->getEnable(), pages[page].prev) << page;
    EXPECT_EQ(Recv()->GetNextButton()->getEnable(), pages[page].next) << page;
    EXPECT_EQ(Recv()->RowsOnPage(), pages[page].rows);
    EXPECT_EQ(Recv()->GetRow(pages[page].rows - 1).hasMail, true);
  }
  EXPECT_FALSE(Recv()->GetRow(1).hasMail);
  // A list that shrinks below the page shows an empty page.
  Update({Mail(1)});
  EXPECT_EQ(Recv()->RowsOnPage(), 0);
  EXPECT_TRUE(Recv()->GetPrevButton()->getEnable());
  EXPECT_FALSE(Recv()->GetRow(0).hasMail);
}

TEST_F(MailCltTest, AListThatLiesOrEndsMidEntryIsLoggedAndTheListKept) {
  Update({Mail(5)});
  EvMemPacket p;
  p.BeginWrite();
  uint32_t n = 3;
  p.SerializeValue(n);
  SMailInfo m = Mail(6);
  m.Serialize(p);
  EvMemPacket in;
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition() - 2, nullptr, 0);
  lines.clear();
  EXPECT_EQ(mail.OnRecv_MailUpdate(&in), 0);
  ASSERT_EQ(List()->Count(), 1);
  EXPECT_EQ(List()->At(0)->id, 5);
  EXPECT_TRUE(Logged("ERRO CGameSystemMail_Clt::OnRecv_MailUpdate: the mail list does not read\n")) << All();
}

TEST_F(MailCltTest, SingleUpdatesAddOnceChangeFlagsAndIgnoreUnknownIds) {
  Update({Mail(1)});
  SMailInfo again = Mail(1);
  again.title = "other";
  UpdateOne(1, again);
  ASSERT_EQ(List()->Count(), 1);
  EXPECT_EQ(List()->At(0)->title, "t1");
  UpdateOne(1, Mail(2));
  EXPECT_EQ(List()->Count(), 2);
  SMailInfo flags = Mail(2, 1);
  flags.title = "ignored";
  UpdateOne(3, flags);
  EXPECT_EQ(List()->FindMail(2)->isread, 1);
  EXPECT_EQ(List()->FindMail(2)->title, "t2");
  UpdateOne(3, Mail(99, 1));
  UpdateOne(2, Mail(99));
  EXPECT_EQ(List()->Count(), 2);
}

TEST_F(MailCltTest, DeletingTheSelectedOrAnEarlierMail) {
  Open();
  Update({Mail(1), Mail(2), Mail(3)});
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam3.btMailName");
  ASSERT_EQ(Recv()->GetSelectedIndex(), 2);
  EXPECT_TRUE(window->GetDetailForm()->IsVisible());
  UpdateOne(2, Mail(1));
  EXPECT_EQ(Recv()->GetSelectedIndex(), 1) << "the same mail, one row up";
  EXPECT_TRUE(Checked(Recv()->GetRow(1).icon));
  EXPECT_EQ(List()->At(Recv()->GetSelectedIndex())->id, 3);
  UpdateOne(2, Mail(3));
  EXPECT_EQ(Recv()->GetSelectedIndex(), -1);
  EXPECT_FALSE(window->GetDetailForm()->IsVisible());
  EXPECT_EQ(List()->Count(), 1);
}

TEST_F(MailCltTest, OpeningAnUnreadMailAsksOnceAndTheReplyMarksItRead) {
  Open();
  Update({Mail(1), Mail(2, 1)});
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam.btMailName");
  EXPECT_EQ(Sent("EV_C2S_UserReadMail"), 1);
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam2.btMailName");
  EXPECT_EQ(Sent("EV_C2S_UserReadMail"), 1) << "a read mail asks nothing";
  const uint64_t id = 1;
  mail.OnRecv_UserReadMailRep(&id, 555);
  EXPECT_EQ(List()->FindMail(1)->isread, 1);
  EXPECT_EQ(List()->FindMail(1)->limittime, 555u);
  lines.clear();
  mail.OnRecv_UserReadMailRep(&id, 556);
  EXPECT_TRUE(Logged("ERRO CGameSystemMail_Clt::OnRecv_UserReadMailRep Error\n")) << All();
  EXPECT_EQ(List()->FindMail(1)->limittime, 555u);
}

TEST_F(MailCltTest, TheTimeLabelCountsWholeDaysLeft) {
  const struct {
    uint32_t limit, now;
    const char* key;
    int days;
  } cases[] = {{100, 200, "msg_mail_lessthan_oneday", 0},
               {1000 + 86399, 1000, "msg_mail_lessthan_oneday", 0},
               {1000 + 86400, 1000, "msg_mail_remain_days", 1},
               {1000 + 3 * 86400 + 5, 1000, "msg_mail_remain_days", 3}};
  for (const auto& c : cases) {
    const std::string text = CMailRecvForm::TimeText(c.limit, c.now);
    std::string expected = LanFind(c.key);
    const size_t at = expected.find("%d");
    if (at != std::string::npos) expected.replace(at, 2, std::to_string(c.days));
    EXPECT_EQ(text, expected) << c.limit << " at " << c.now;
  }
}

TEST_F(MailCltTest, AFullyTakenMailIsDeletedOnceWhenItsPageCloses) {
  Open();
  SMailInfo m = Mail(4, 1);
  m.haveaccessory = 1;
  m.accessory.money = 30;
  m.accessory.moneyTaken = 1;
  Update({m});
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam.btMailName");
  ASSERT_TRUE(window->GetDetailForm()->IsVisible());
  window->GetDetailForm()->Hide();
  EXPECT_EQ(Sent("EV_C2S_UserDelMail"), 1);
  window->GetDetailForm()->Hide();
  EXPECT_EQ(Sent("EV_C2S_UserDelMail"), 1) << "no second delete while the first is out";
  const uint64_t id = 4;
  mail.OnRecv_DelMailRep(&id, 1);
  EXPECT_EQ(List()->Count(), 0);
  lines.clear();
  mail.OnRecv_DelMailRep(&id, 1);
  EXPECT_TRUE(Logged("ERRO CGameSystemMail_Clt::OnRecv_DelMailRep error\n")) << All();
}

TEST_F(MailCltTest, TheMinimapButtonShowsWhileUnreadMailWaits) {
  ui::EvUiWidget* button = window->GetMailButton();
  ASSERT_NE(button, nullptr);
  Update({Mail(1, 1)});
  mail.OnTimer(CGameSystemMail_Clt::UNREAD_TIMER);
  EXPECT_FALSE(button->getVisible());
  UpdateOne(1, Mail(2, 0));
  mail.OnTimer(CGameSystemMail_Clt::UNREAD_TIMER);
  EXPECT_TRUE(button->getVisible());
}

TEST_F(MailCltTest, ASecondViewWhileOpenKeepsTheFirstValue) {
  mail.OnRecv_UserViewMail(5);
  mail.OnRecv_UserViewMail(6);
  EXPECT_EQ(window->GetViewValue(), 5u);
  EXPECT_EQ(window->GetSendForm()->GetViewValue(), 5u);
}

TEST_F(MailCltTest, OnlyAGiftLinkAsksForTheGift) {
  SGurl link = SGurl();
  strcpy(link.m_szModule, "gifts");
  mail.OnGameUrl(nullptr, nullptr, &link);
  EXPECT_EQ(Sent("EV_C2S_UserGetGift"), 0);
  strcpy(link.m_szModule, "gift");
  mail.OnGameUrl(nullptr, nullptr, &link);
  ASSERT_EQ(Sent("EV_C2S_UserGetGift"), 1);
  const std::vector<uint8_t>& body = sender.sent.back().body;
  const std::string bytes(body.begin(), body.end());
  EXPECT_NE(bytes.find(std::string("\x07\x00unused\x00", 9)), std::string::npos);
}

// The send checks in their order: each row makes one more rule pass.
TEST_F(MailCltTest, TheSendChecksRunInOrder) {
  CMailSendForm* send = window->GetSendForm();
  user->SetMoney(100);
  const std::string title32(32, 'x'), title33(33, 'x'), content512(512, 'c'), content513(513, 'c');
  const struct {
    const char* receiver;
    const std::string* title;
    const std::string* content;
    uint32_t money;
    const char* refused;
  } cases[] = {
      {"", &title32, &content512, 0, "msg_mail_recv_null"},
      {"Bob", nullptr, &content512, 0, "msg_mail_title_null"},
      {"Bob", &title33, &content512, 0, "msg_mail_title_invalid"},
      {"Bob", &title32, nullptr, 0, "msg_mail_content_null"},
      {"Bob", &title32, &content513, 0, "msg_mail_content_invalid"},
      {"Bob", &title32, &content512, 101, "msg_mail_notenough_money"},
      {"Bob", &title32, &content512, 95, "msg_mail_notenough_postage"},
      {"Bob", &title32, &content512, 90, nullptr},
  };
  for (const auto& c : cases) {
    send->GetReceiverBox()->SetTextString(c.receiver);
    send->GetTitleBox()->SetTextString(c.title ? *c.title : "");
    send->GetContentBox()->SetTextString(c.content ? *c.content : "");
    send->GetMoney().SetValue(c.money);
    const char* refused = send->CheckMail();
    EXPECT_STREQ(refused ? refused : "pass", c.refused ? c.refused : "pass") << c.receiver << " " << c.money;
  }
  user->SetMoney(2000000000);
  send->GetMoney().SetValue(2000000000);
  EXPECT_STREQ(send->CheckMail(), "msg_mail_money_overflow");
  send->GetMoney().SetValue(1999999999);
  EXPECT_STREQ(send->CheckMail(), "msg_mail_notenough_postage") << "the overflow check passes";
}

// The special settings' "SendMoneyByUser", as the miscellaneous system read
// it, decides whether the send form offers money.
TEST_F(MailCltTest, TheSendFormOffersMoneyOnlyWithTheSwitch) {
  Open();
  CMailSendForm* send = window->GetSendForm();
  ASSERT_NE(send->GetMoneyFrame(), nullptr);
  for (bool on : {false, true}) {
    GetGameSwitches().sendMoneyByUser = on;
    send->Show();
    EXPECT_EQ(send->GetMoneyFrame()->TestFlag(ui::UIFLAG_SHOW, false), on);
  }
  GetGameSwitches().sendMoneyByUser = false;
}

TEST_F(MailCltTest, APlainMailIsSentAtOnceAndEndsWithoutAttachment) {
  Open();
  clienttest::ClickUiWidget("layWorld.frmMail.btnSend");
  CMailSendForm* send = window->GetSendForm();
  ASSERT_TRUE(send->IsVisible());
  user->SetMoney(50);
  send->GetReceiverBox()->SetTextString("Bob");
  send->GetTitleBox()->SetTextString("hi");
  send->GetContentBox()->SetTextString("text");
  clienttest::ClickUiWidget("layWorld.frmMail.frmSendMail.btMailSend");
  ASSERT_EQ(Sent("EV_C2S_UserSendMail"), 1) << All();
  EXPECT_FALSE(send->GetSendButton()->getEnable());
  const std::vector<uint8_t>& body = sender.sent.back().body;
  // A block holding the packet's saved form: its byte count, then its bytes.
  const std::string bytes(body.begin(), body.end());
  const std::string expected = std::string("\x4D\x00\x00\x00", 4) + std::string("\x04\x00", 2) + "Bob" +
                               std::string(1, '\0') + std::string("\x03\x00", 2) + "hi" + std::string(1, '\0') +
                               std::string("\x05\x00", 2) + "text" + std::string(1, '\0') + std::string(1, '\0');
  ASSERT_GE(bytes.size(), expected.size() + 4);
  EXPECT_EQ(static_cast<size_t>(uint8_t(bytes[2]) | uint8_t(bytes[3]) << 8), expected.size())
      << "has-attachment 0 ends the packet";
  EXPECT_EQ(bytes.substr(4, expected.size()), expected);
  mail.OnRecv_UserSendMailRep(0);
  EXPECT_TRUE(send->GetSendButton()->getEnable());
  EXPECT_EQ(Text(send->GetReceiverBox()), "Bob") << "a refused mail stays typed";
  mail.OnRecv_UserSendMailRep(1);
  EXPECT_EQ(Text(send->GetReceiverBox()), "");
}

}  // namespace
