// Mail and contacts end to end with the loopback server as the peer: the
// server's full mail update and its mailbox event reach the mail window over
// the network, the window's read request reaches the server, and the
// server's contact list reply fills the player's contact list.
#include <algorithm>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "contacts/contact_info_clt.h"
#include "game_client.h"
#include "game_client/loopback_client_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_mail/gs_mail_clt.h"
#include "gs_item/gs_item_clt.h"
#include "support/loopback/loopback_mail.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_creature/cre_events.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_mail/ui_mail.h"
#include "gs_sync/gs_sync_clt.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "ui/evui_widget.h"

namespace mail_loopback_test {
namespace {

std::string Saved(ev_base::EvMemPacket& p) {
  std::string saved(static_cast<size_t>(p.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  if (!p.SaveToBuffer(&saved[0], &size)) return std::string();
  saved.resize(static_cast<size_t>(size));
  return saved;
}

class MailLoopbackTest : public clienttest::LoopbackClientTest {
 protected:
  void TearDown() override {
    if (client) client->SetStage("gs_start");
    LoopbackClientTest::TearDown();
  }
  int Received(const char* event) const {
    int n = 0;
    for (const LoopbackReceived& r : server.GetReceived())
      if (r.event.def && r.event.def->name == event) ++n;
    return n;
  }
};

TEST_F(MailLoopbackTest, TheServersMailReachesTheWindowAndTheReadRequestComesBack) {
  ASSERT_TRUE(StartServer());
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nsync = \"CGameSystemSyncClt\"\n"
                  "mail = \"CGameSystemMail_Clt\"\nfriend = \"CContactInfoClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGameSystemMail_Clt* mail = FindGsMailClt();
  CContactInfoClt* contacts = FindContactInfoClt();
  ASSERT_TRUE(mail && contacts) << All();
  // Slots of their own: the process numbers its managers' systems on.
  mail->SetSystemId(SYSTEM_DATA_SLOTS - 4);
  contacts->SetSystemId(SYSTEM_DATA_SLOTS - 5);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  server.GetClientData().SetSystemId("sync", static_cast<int>(GetGsSyncClt()->GetSystemId()));
  server.GetClientData().SetSystemId("mail", static_cast<int>(mail->GetSystemId()));
  server.GetClientData().SetSystemId("friend", static_cast<int>(contacts->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  ASSERT_NE(mail->GetMailList(user), nullptr) << "the user's list is made as the user enters";

  // Two mails, the second unread with money.
  ev_base::EvMemPacket body(ev_base::EvMemPacket::MAX_BYTES, 0);
  body.BeginWrite();
  uint32_t two = 2;
  body.SerializeValue(two);
  SMailInfo first, second;
  first.id = 11;
  first.senderid = 5;
  first.sendername = "Bob";
  first.title = "hello";
  first.isread = 1;
  second.id = 12;
  second.sendername = "System";
  second.title = "gold";
  second.haveaccessory = 1;
  second.accessory.money = 2500;
  first.Serialize(body);
  second.Serialize(body);
  const std::string bytes(reinterpret_cast<const char*>(body.GetByteBuffer()), body.GetBytePosition());
  ASSERT_TRUE(server.SendSystemCommand("loopback", "mail", CGameSystemMail_Clt::CMD_MAIL_UPDATE, bytes));
  ASSERT_TRUE(Pump([&] { return mail->GetMailList(user)->Count() == 2; })) << All();
  EXPECT_EQ(mail->GetMailList(user)->FindMail(12)->accessory.money, 2500u);

  // The mailbox opens the window with its value.
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_UserViewMail", {LoopbackArg::Int('d', 3)}, "mail"));
  CUiMail* window = mail->GetMailWindow();
  ASSERT_TRUE(Pump([&] { return window->IsVisible(); })) << All();
  EXPECT_EQ(window->GetViewValue(), 3u);
  EXPECT_EQ(window->GetRecvForm()->GetRow(1).sender->getText(), "System");

  // Opening the unread mail asks the server.
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam2.btMailName");
  ASSERT_TRUE(Pump([&] { return Received("EV_C2S_UserReadMail") == 1; })) << All();
  EXPECT_TRUE(window->GetDetailForm()->IsVisible());

  // The server's contact list reaches the player's list.
  ev_base::EvMemPacket reply;
  reply.BeginWrite();
  uint8_t op = 4, format = 2;
  int32_t result = 0, count = 1;
  reply.SerializeValue(op);
  reply.SerializeValue(result);
  reply.SerializeValue(format);
  reply.SerializeValue(count);
  SContact amy;
  amy.roleId = 77;
  amy.name = "Amy";
  amy.kind = CONTACT_FRIEND;
  amy.online = 1;
  amy.Write(reply, CONTACT_FIELD_ALL);
  ASSERT_TRUE(server.SendEvent("loopback", "EV_S2C_ContactRep", {LoopbackArg::Packet(Saved(reply))}, "friend"));
  ASSERT_TRUE(Pump([&] { return contacts->UserList() && contacts->UserList()->Count() == 1; })) << All();
  EXPECT_EQ(contacts->UserList()->GetKindByName("Amy"), static_cast<uint32_t>(CONTACT_FRIEND));
}

// The loopback server's own mailbox and contacts ("mail=1"): the mailbox
// and the contact list arrive after entry, the mailbox NPC opens the window,
// and reading, taking the money, deleting and adding a contact come back
// answered by the server.
TEST_F(MailLoopbackTest, TheServersMailboxAnswersEveryMailAndContactRequest) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(server.GetScenario().Set("mail=1"));
  clienttest::PutSampleLoginScript("select_role.lua");
  clienttest::PutSampleActors({"login.koa", "hero.koa", "hero_run.koa"});
  clienttest::Put("client_game.ini",
                  "[game system]\nloginsession = \"CGsLoginSessionClt\"\nitem = \"CGsItemCltTest\"\n"
                  "sync = \"CGameSystemSyncClt\"\nmail = \"CGameSystemMail_Clt\"\nfriend = \"CContactInfoClt\"\n");
  CGetGateList::SetClock(&StillClock);
  ASSERT_TRUE(StartClient() && g_pUiMain && CreTables_Load()) << All();
  CGsItemClt* items = GetGsItemClt();
  CGameSystemMail_Clt* mail = FindGsMailClt();
  CContactInfoClt* contacts = FindContactInfoClt();
  ASSERT_TRUE(items && mail && contacts) << All();
  // The sword the gift carries.
  auto* classes = new CTestResTable<CItemClass>();
  items->SetItemTable(classes);
  CItemClass& sword = classes->Add(LOOPBACK_MAIL_ITEM);
  sword.m_ID = LOOPBACK_MAIL_ITEM;
  sword.m_Type = 1;
  sword.m_UseType = 1;
  sword.m_Party = ITEM_PARTY_ANY;
  mail->SetSystemId(SYSTEM_DATA_SLOTS - 4);
  contacts->SetSystemId(SYSTEM_DATA_SLOTS - 5);
  ASSERT_TRUE(server.GetClientData().Load("./")) << All();
  for (const char* name : {"item", "sync", "mail", "friend"})
    server.GetClientData().SetSystemId(name, static_cast<int>(CGameSystemMgr::GetCurrent()->FindByName(name)->GetSystemId()));
  CreateNetPacket();
  ASSERT_TRUE(EnterWorld()) << All();
  CGameUser* user = GetUser();
  ASSERT_TRUE(Pump([&] {
    CMailList* list = mail->GetMailList(user);
    return list && list->Count() == 2 && contacts->UserList() && contacts->UserList()->Count() == 1;
  })) << All();
  CMailList* list = mail->GetMailList(user);
  SMailInfo* gift = list->FindMail(LOOPBACK_MAIL_GIFT);
  ASSERT_NE(gift, nullptr);
  ASSERT_NE(gift->accessory.item, nullptr) << "the sword came with the mail";
  EXPECT_EQ(gift->accessory.item->m_ItemId, LOOPBACK_MAIL_ITEM);
  EXPECT_EQ(gift->accessory.money, static_cast<uint32_t>(LOOPBACK_MAIL_MONEY));
  EXPECT_EQ(contacts->UserList()->GetKindByName(kLoopbackFriendName), static_cast<uint32_t>(CONTACT_FRIEND));
  // The sample friend's name, the mails' senders and titles are in the
  // client's language: no Latin letters.
  const auto chinese = [](const std::string& text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
  };
  const SContact& friendly = contacts->UserList()->At(0);
  EXPECT_EQ(friendly.roleId, static_cast<uint64_t>(LOOPBACK_CONTACT_FRIEND_ROLE));
  EXPECT_TRUE(chinese(friendly.name)) << friendly.name;
  for (int64_t id : {int64_t(LOOPBACK_MAIL_READ), int64_t(LOOPBACK_MAIL_GIFT)}) {
    SMailInfo* m = list->FindMail(id);
    ASSERT_NE(m, nullptr) << id;
    EXPECT_TRUE(chinese(m->sendername)) << m->sendername;
    EXPECT_TRUE(chinese(m->title)) << m->title;
    EXPECT_TRUE(chinese(m->content)) << id << " has a body: " << m->content;
  }

  // The mailbox NPC opens the window with the server's value.
  mail->ProcessRemoteEvent1(0, &g_evC2SInteractive, EvArg('d', static_cast<uint32_t>(LOOPBACK_MAILBOX_NPC_ID)));
  CUiMail* window = mail->GetMailWindow();
  ASSERT_TRUE(Pump([&] { return window->IsVisible(); })) << All();
  EXPECT_EQ(window->GetViewValue(), static_cast<uint32_t>(LOOPBACK_MAIL_VIEW_VALUE));
  // Opening the letter shows its body under its sender and title.
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam.btMailName");
  ASSERT_TRUE(window->GetDetailForm()->IsVisible());
  EXPECT_EQ(static_cast<int64_t>(window->GetDetailForm()->GetMail().id), int64_t(LOOPBACK_MAIL_READ));
  EXPECT_FALSE(window->GetDetailForm()->GetContentBox()->getText().empty()) << "the letter shows no body";
  window->GetDetailForm()->Hide();

  // Reading the gift, then taking its money: the server marks both.
  const int64_t giftId = LOOPBACK_MAIL_GIFT;
  mail->ProcessRemoteEvent1(0, &g_evUserReadMail, EvArg('I', static_cast<const void*>(&giftId)));
  ASSERT_TRUE(Pump([&] { return list->FindMail(giftId) && list->FindMail(giftId)->isread; })) << All();
  mail->ProcessRemoteEvent2(0, &g_evUserGetAccessory, EvArg('I', static_cast<const void*>(&giftId)), EvArg('i', 1));
  ASSERT_TRUE(Pump([&] { return list->FindMail(giftId) && list->FindMail(giftId)->accessory.moneyTaken; })) << All();
  EXPECT_FALSE(list->FindMail(giftId)->accessory.itemTaken);

  // Deleting the read mail leaves the gift.
  const int64_t readId = LOOPBACK_MAIL_READ;
  mail->ProcessRemoteEvent1(0, &g_evUserDelMail, EvArg('I', static_cast<const void*>(&readId)));
  ASSERT_TRUE(Pump([&] { return list->Count() == 1; })) << All();
  EXPECT_NE(list->FindMail(giftId), nullptr);

  // A friend added by name comes back from the server.
  ASSERT_TRUE(contacts->SendRequest(0, CONTACT_FRIEND, "Zed"));
  ASSERT_TRUE(Pump([&] { return contacts->UserList()->Count() == 2; })) << All();
  EXPECT_EQ(contacts->UserList()->GetKindByName("Zed"), static_cast<uint32_t>(CONTACT_FRIEND));
}

}  // namespace

}  // namespace mail_loopback_test
