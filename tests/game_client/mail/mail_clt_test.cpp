// The mail client over the sample world layout: the server's full and
// single updates, the replies, the paged received list, the reading form's
// requests and the send form's checks, and the send form's attached item
// while the server changes the bags under it.
#include "gs_mail/gs_mail_clt.h"

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_item/item_operator_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_mail/ui_mail.h"
#include "shared/gs_misc/gs_misc.h"
#include "shared/event/ghttp.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/item_instance.h"
#include "shared/misc/gs_localize.h"
#include "shared/packet_bytes.h"
#include "ui/evui_richtext.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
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
  // A full update of these mails, read by the system through its command channel.
  bool Update(const std::vector<SMailInfo>& mails) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    uint32_t n = static_cast<uint32_t>(mails.size());
    p.SerializeValue(n);
    for (SMailInfo m : mails) m.Serialize(p);
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    return mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE, &in);
  }
  bool UpdateOne(uint32_t op, SMailInfo m) {
    EvMemPacket p;
    p.BeginWrite();
    p.SerializeValue(op);
    m.Serialize(p);
    EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    return mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE_ONE, &in);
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

// The shared list writer's bytes are the record's network form field by
// field, and what it writes the client's "s2c_mail_update" handler reads
// back, the attachment included.
TEST_F(MailCltTest, TheSharedListWritersBytesAreTheNetworkFormAndTheHandlerReadsThem) {
  Open();
  CMailList server;
  SMailInfo paid = Mail(0x0102030405060708ll, 1, 0x1112131415161718ll);
  paid.recvid = 0x2122232425262728ll;
  paid.starttime = 4242;
  paid.haveaccessory = 1;
  paid.accessory.money = 777;
  paid.accessory.itemTaken = 1;
  ASSERT_TRUE(server.AddMail(paid));
  SMailInfo armed = Mail(5);
  armed.haveaccessory = 1;
  armed.accessory.item = NewItem(itemclt::SWORD);
  ASSERT_TRUE(server.AddMail(armed));

  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  ASSERT_TRUE(server.WriteMailList(p));
  const std::string written = gstest::WrittenBytes(p);
  // The first record, pinned: ids, names, read byte, texts, times, then the
  // attachment: no item, money 777, item taken 1, money taken 0.
  const std::string first = gstest::Bytes()
                                .u32(2)
                                .u64(0x0102030405060708ull)
                                .u64(0x1112131415161718ull)
                                .u64(0x2122232425262728ull)
                                .text(paid.sendername)
                                .text("Me")
                                .u8(1)
                                .text(paid.title)
                                .text(paid.content)
                                .u32(paid.limittime)
                                .u32(4242)
                                .u8(1)
                                .u8(0)
                                .u8(1)
                                .u32(777)
                                .u8(1)
                                .u8(0)
                                .str();
  ASSERT_GE(written.size(), first.size());
  EXPECT_EQ(written.substr(0, first.size()), first);
  // The second carries its item in the item's network form.
  EXPECT_EQ(static_cast<uint8_t>(written[first.size() + 8 + 8 + 8 + (2 + 6) + (2 + 3) + 1 + (2 + 3) + (2 + 3) + 4 + 4 + 1]), 1)
      << "the item flag of the second mail";

  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
  EXPECT_TRUE(mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE, &in)) << All();
  ASSERT_EQ(List()->Count(), 2);
  const SMailInfo* got = List()->At(0);
  EXPECT_EQ(got->id, paid.id);
  EXPECT_EQ(got->senderid, paid.senderid);
  EXPECT_EQ(got->recvid, paid.recvid);
  EXPECT_EQ(got->sendername, paid.sendername);
  EXPECT_EQ(got->isread, 1);
  EXPECT_EQ(got->starttime, 4242u);
  EXPECT_EQ(got->accessory.money, 777u);
  EXPECT_EQ(got->accessory.itemTaken, 1);
  EXPECT_EQ(got->accessory.item, nullptr);
  const SMailInfo* second = List()->At(1);
  ASSERT_NE(second->accessory.item, nullptr);
  EXPECT_EQ(second->accessory.item->m_ItemId, itemclt::SWORD);
  EXPECT_NE(second->accessory.item, armed.accessory.item) << "the client's own item";
  EXPECT_EQ(Text(Recv()->GetRow(0).sender), paid.sendername);
}

// Fifty-one mails: the writer sends the first fifty, the client holds them.
TEST_F(MailCltTest, TheWriterSendsAtMostFiftyMailsAndTheClientHoldsThem) {
  CMailList server;
  for (int64_t id = 1; id <= 51; ++id) ASSERT_TRUE(server.AddMail(Mail(id)));
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  ASSERT_TRUE(server.WriteMailList(p));
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
  EXPECT_TRUE(mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE, &in)) << All();
  ASSERT_EQ(List()->Count(), 50);
  EXPECT_EQ(List()->At(0)->id, 1);
  EXPECT_EQ(List()->At(49)->id, 50);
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
  EXPECT_FALSE(mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE, &in));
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

// The command channel reads 0 from a handler as handled and 1 as a packet that does not read.
TEST_F(MailCltTest, TheChannelSeesGoodUpdatesHandledAndBrokenOnesRefused) {
  EXPECT_TRUE(Update({Mail(1), Mail(2)}));
  EXPECT_TRUE(Update({}));
  EXPECT_TRUE(UpdateOne(1, Mail(3)));
  EXPECT_TRUE(UpdateOne(3, Mail(3, 1)));
  EXPECT_TRUE(UpdateOne(2, Mail(3)));
  // Ids the list does not hold are ignored, which is still a handled message.
  EXPECT_TRUE(UpdateOne(3, Mail(99, 1)));
  EXPECT_TRUE(UpdateOne(2, Mail(99)));
  EXPECT_TRUE(UpdateOne(7, Mail(4)));
  EXPECT_EQ(List()->Count(), 0);

  EvMemPacket p;
  p.BeginWrite();
  uint32_t op = 1;
  p.SerializeValue(op);
  SMailInfo m = Mail(5);
  m.Serialize(p);
  const uint32_t whole = p.GetBytePosition();
  // Inside the operation, inside the record, and one byte short of its end.
  for (uint32_t length : {2u, whole - 6, whole - 1}) {
    EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), length, nullptr, 0);
    EXPECT_FALSE(mail.OnCmd(CGameSystemMail_Clt::CMD_MAIL_UPDATE_ONE, &in)) << length;
  }
  EXPECT_EQ(List()->Count(), 0);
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

// The send form's attached item while the server changes the bags under it:
// an update of the item (same serial, a new object in its slot), its
// removal, and a refresh of the whole container (every object new, the item
// kept or gone), each delivered as a server message into the item client;
// then the slot's hint, Send, the confirmation's OK, Cancel and a drag out.
// An item still in the bags goes with the mail and its slot is unlocked at
// the end; a gone one leaves the slot empty and unlocks nothing.
namespace mail_clt_test {

// Where the attached potion lies.
enum { BAG = 0, ROW = 1, COLUMN = 1 };

// What the server does to the bags after the item was attached.
enum EChange { UPDATE, REMOVE, REFRESH_KEPT, REFRESH_GONE };
// What the player does next.
enum EAction { HINT, SEND, CONFIRM, CANCEL, DRAG_OUT };

// A send request as the form writes it: the block's bytes, then the fields.
struct SSentMail {
  bool read = false;
  uint8_t extra = 0, hasItem = 0;
  uint32_t serial = 0, money = 0;
};

SSentMail ParseSentMail(const std::vector<uint8_t>& body) {
  SSentMail mail;
  size_t at = 4;  // the block's header
  auto take = [&](void* out, size_t n) {
    if (at + n > body.size()) return false;
    memcpy(out, &body[at], n);
    at += n;
    return true;
  };
  uint32_t view = 0;
  if (!take(&view, 4)) return mail;
  for (int i = 0; i < 3; ++i) {
    uint16_t length = 0;
    if (!take(&length, 2) || at + length > body.size()) return mail;
    at += length;
  }
  if (!take(&mail.extra, 1)) return mail;
  if (mail.extra) {
    if (!take(&mail.hasItem, 1)) return mail;
    if (mail.hasItem && !take(&mail.serial, 4)) return mail;
    if (!take(&mail.money, 4)) return mail;
  }
  mail.read = true;
  return mail;
}

class MailSendAttachmentTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    for (uint16_t id : {itemclt::POTION, itemclt::SWORD}) classes->Add(id).m_bCanTrade = true;
    mail.SetSystemId(SYSTEM_DATA_SLOTS - 4);
    ASSERT_TRUE(mail.Init(nullptr)) << All();
    mail.m_pRemoteSender = &sender;
    mail.OnCreEnterWorld(user);
    window = mail.GetMailWindow();
    ASSERT_NE(window, nullptr);
    form = window->GetSendForm();
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    if (g_pUiMain) g_pUiMain->CloseMessageBoxes();
    mail.OnCreLeaveWorld(user);
    mail.Exit();
    itemclt::ItemClientTest::TearDown();
  }

  // The send page open and filled in, a stack of five potions attached.
  void AttachPotion() {
    mail.OnRecv_UserViewMail(77);
    clienttest::ClickUiWidget("layWorld.frmMail.btnSend");
    ASSERT_TRUE(form->IsVisible());
    user->SetMoney(1000);
    form->GetReceiverBox()->SetTextString("Bob");
    form->GetTitleBox()->SetTextString("hi");
    form->GetContentBox()->SetTextString("text");
    CItemInstance* potion = Give(itemclt::POTION, BAG, ROW, COLUMN, 5);
    ASSERT_NE(potion, nullptr);
    serial = potion->m_Serial;
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(items->GetUiItem()->GetSlotButton(BAG, ROW, COLUMN));
    form->GetSlot()->m_OnDragInList.Fire(form->GetSlot(), &drag);
    ASSERT_EQ(form->GetAttachment(), potion);
    ASSERT_TRUE(Locked());
    ASSERT_TRUE(form->GetSlot()->TestFlag(ui::UIFLAG_HINT, false));
  }

  void Change(EChange change) {
    static const itemclt::EBagChange kinds[] = {itemclt::BAG_UPDATE, itemclt::BAG_REMOVE, itemclt::BAG_REFRESH_KEPT,
                                                itemclt::BAG_REFRESH_GONE};
    ChangeBagSlot(kinds[change], BAG, ROW, COLUMN, [](CItemInstance& item) { item.m_Count = 9; });
  }

  bool Locked() const { return items->GetItemOperator()->IsGridLocked(BAG, ROW, COLUMN); }
  CItemInstance* InBags() const { return user->GetBag()->GetItemBySerial(serial); }
  size_t Boxes() const { return g_pUiMain ? g_pUiMain->GetMessageBoxCount() : 0; }
  void ConfirmLastBox() {
    ASSERT_GT(Boxes(), 0u);
    ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(Boxes() - 1);
    box->GetOkButton()->m_OnLClick.Fire(box->GetOkButton(), nullptr);
  }
  std::vector<SSentMail> SentMails() const {
    std::vector<SSentMail> out;
    for (const itemclt::SSent& s : sender.sent)
      if (s.name == "EV_C2S_UserSendMail") out.push_back(ParseSentMail(s.body));
    return out;
  }

  CGameSystemMail_Clt mail;
  CUiMail* window = nullptr;
  CMailSendForm* form = nullptr;
  uint32_t serial = 0;
};

class MailSendAttachmentCase : public MailSendAttachmentTest,
                               public ::testing::WithParamInterface<std::tuple<EChange, EAction>> {};

TEST_P(MailSendAttachmentCase, TheAttachmentIsLookedUpAgainAfterTheBagsChanged) {
  const EChange change = std::get<0>(GetParam());
  const EAction action = std::get<1>(GetParam());
  ASSERT_NO_FATAL_FAILURE(AttachPotion());
  ui::EvUiWidget* slot = form->GetSlot();
  const size_t boxesBefore = Boxes();
  if (action == CONFIRM) {
    clienttest::ClickUiWidget("layWorld.frmMail.frmSendMail.btMailSend");
    ASSERT_EQ(Boxes(), boxesBefore + 1) << "an attachment is asked for first";
  }
  ASSERT_NO_FATAL_FAILURE(Change(change));
  const bool kept = change == UPDATE || change == REFRESH_KEPT;
  ASSERT_EQ(InBags() != nullptr, kept);
  if (kept) {
    EXPECT_EQ(InBags()->m_Count, 9) << "the server's object replaced the attached one";
  }
  const bool lockedAfterChange = Locked();
  switch (action) {
    case HINT:
      slot->ShowHint();
      if (kept) {
        ui::EvUiRichText expected;
        items->ShowItemHint(expected, user, InBags(), nullptr, nullptr, false, false);
        ASSERT_GT(expected.GetLineCount(), 0);
        EXPECT_EQ(slot->GetHintRichText().ToXml(), expected.ToXml());
        EXPECT_TRUE(slot->TestFlag(ui::UIFLAG_HINT, false));
      } else {
        EXPECT_EQ(slot->GetHintRichText().GetLineCount(), 0);
        EXPECT_FALSE(slot->TestFlag(ui::UIFLAG_HINT, false)) << "the slot shows empty";
      }
      break;
    case SEND:
      clienttest::ClickUiWidget("layWorld.frmMail.frmSendMail.btMailSend");
      if (kept) {
        ASSERT_EQ(Boxes(), boxesBefore + 1);
        ConfirmLastBox();
      } else {
        EXPECT_EQ(Boxes(), boxesBefore) << "without the item nothing is asked";
      }
      break;
    case CONFIRM:
      ConfirmLastBox();
      break;
    case CANCEL:
      clienttest::ClickUiWidget("layWorld.frmMail.frmSendMail.btMailCancel");
      EXPECT_FALSE(window->IsVisible());
      break;
    case DRAG_OUT:
      slot->m_OnDragOutList.Fire(slot, nullptr);
      break;
  }
  if (action == SEND || action == CONFIRM) {
    const std::vector<SSentMail> sent = SentMails();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0].read);
    if (kept || action == CONFIRM) {
      EXPECT_EQ(sent[0].extra, 1);
      EXPECT_EQ(sent[0].hasItem, kept ? 1 : 0);
      EXPECT_EQ(sent[0].serial, kept ? serial : 0u);
      EXPECT_EQ(sent[0].money, 0u);
    } else {
      EXPECT_EQ(sent[0].extra, 0) << "a plain mail";
    }
  }
  if (action == CANCEL || action == DRAG_OUT) {
    EXPECT_FALSE(slot->TestFlag(ui::UIFLAG_HINT, false));
    // Only a slot still holding the item is released: another item at the
    // old place keeps whatever lock it has.
    EXPECT_EQ(Locked(), kept ? false : lockedAfterChange);
  }
  if (!kept || action == CANCEL || action == DRAG_OUT) {
    EXPECT_EQ(form->GetAttachment(), nullptr);
  }
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<EChange, EAction>>& info) {
  static const char* const changes[] = {"Update", "Remove", "RefreshKept", "RefreshGone"};
  static const char* const actions[] = {"Hint", "Send", "Confirm", "Cancel", "DragOut"};
  return std::string(changes[std::get<0>(info.param)]) + "Then" + actions[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(ChangesAndActions, MailSendAttachmentCase,
                         ::testing::Combine(::testing::Values(UPDATE, REMOVE, REFRESH_KEPT, REFRESH_GONE),
                                            ::testing::Values(HINT, SEND, CONFIRM, CANCEL, DRAG_OUT)),
                         CaseName);

// A gone attachment also empties the slot when the window refreshes.
TEST_F(MailSendAttachmentTest, ARefreshOfTheWindowEmptiesTheSlotOfAGoneItem) {
  ASSERT_NO_FATAL_FAILURE(AttachPotion());
  ASSERT_NO_FATAL_FAILURE(Change(REMOVE));
  EXPECT_TRUE(form->GetSlot()->TestFlag(ui::UIFLAG_HINT, false)) << "nothing looked yet";
  window->Refresh();
  EXPECT_FALSE(form->GetSlot()->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_EQ(form->GetAttachment(), nullptr);
  // A new item in the place is not the mail's: closing leaves its lock.
  ASSERT_NE(Give(itemclt::SWORD, BAG, ROW, COLUMN), nullptr);
  items->GetItemOperator()->LockGrid(BAG, ROW, COLUMN);
  clienttest::ClickUiWidget("layWorld.frmMail.frmSendMail.btMailCancel");
  EXPECT_TRUE(Locked());
}

}  // namespace mail_clt_test
