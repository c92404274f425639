// The contacts client over the sample world layout: the server's replies
// and notices, the window's tabs and order, the pop-up menu entries per
// kind and the requests.
#include "contacts/contact_info_clt.h"

#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_renderdevice_evimpl.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_label.h"
#include "ui/widgets/evui_listbox.h"

namespace {

using ev_base::EvMemPacket;

class ContactCltTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    itemclt::ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\nmsg_friend_this_user_not_exist,no %s\nmsg_friend_friend_list_full,full\n"
                    "msg_friend_other_already_your_friend,has %s\nmsg_order_err_unknown,unknown\n"
                    "msg_friend_leaveworld,%s left\nmsg_friend_enterworld,%s came\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    contacts.SetSystemId(SYSTEM_DATA_SLOTS - 5);
    ASSERT_TRUE(contacts.Init(nullptr)) << All();
    contacts.m_pRemoteSender = &sender;
    ASSERT_NE(contacts.UserList(), nullptr);
  }
  void TearDown() override {
    contacts.OnCreLeaveWorld(user);
    contacts.Exit();
    itemclt::ItemClientTest::TearDown();
  }
  static SContact Entry(uint64_t role, const std::string& name, uint32_t kind, uint8_t online = 1,
                        uint32_t time = 0) {
    SContact c;
    c.mask = CONTACT_FIELD_ALL;
    c.roleId = role;
    c.name = name;
    c.kind = kind;
    c.online = online;
    c.time = time;
    c.number = 30;
    c.text = "line";
    return c;
  }
  // A reply of one record, handed to the system.
  void Reply(uint8_t op, int32_t result, const SContact& c) {
    EvMemPacket p;
    p.BeginWrite();
    p.SerializeValue(op);
    p.SerializeValue(result);
    c.Write(p, CONTACT_FIELD_ALL);
    EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    contacts.OnContactRep(&in);
  }
  void ReplyList(const std::vector<SContact>& entries, uint8_t format = 2) {
    EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
    p.BeginWrite();
    uint8_t op = 4;
    int32_t result = 0, count = static_cast<int32_t>(entries.size());
    p.SerializeValue(op);
    p.SerializeValue(result);
    p.SerializeValue(format);
    p.SerializeValue(count);
    for (const SContact& c : entries) c.Write(p, CONTACT_FIELD_ALL);
    EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    contacts.OnContactRep(&in);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    ui::EvUiListBox* list = contacts.GetList();
    for (int r = 0; list && r < list->getLineCount(); ++r) names.push_back(list->GetItemText(r, 0));
    return names;
  }
  CContactInfoClt contacts;
};

TEST_F(ContactCltTest, MenuItemsFollowTheTargetsKinds) {
  using V = std::vector<std::string>;
  const struct {
    uint32_t kind;
    bool self;
    V items;
  } cases[] = {
      {0, false, V{"CopyName", "AddFriend", "AddBlock", "AddEnemy"}},
      {CONTACT_BLOCK, false, V{"CopyName", "AddEnemy"}},
      {CONTACT_ENEMY, false, V{"CopyName", "AddBlock"}},
      {CONTACT_FRIEND, false, V{"CopyName"}},
      {CONTACT_BLOCK | CONTACT_ENEMY, false, V{"CopyName"}},
      {0, true, V{"CopyName"}},
  };
  for (const auto& c : cases) EXPECT_EQ(CContactInfoClt::MenuItemsFor(c.kind, c.self), c.items) << c.kind;
}

TEST_F(ContactCltTest, TheWindowListsOnlineFriendsFirstByNameAndEnemiesLatestFirst) {
  ReplyList({Entry(1, "zed", 1, 1), Entry(2, "amy", 1, 0), Entry(3, "bob", 1, 1), Entry(4, "e3", 4, 1, 3),
             Entry(5, "e9", 4, 1, 9), Entry(6, "e5", 4, 1, 5)});
  EXPECT_EQ(contacts.UserList()->Count(), 6);
  contacts.OnToggleConnection(2);
  EXPECT_FALSE(contacts.GetWindow()->getVisible()) << "only 1 and 4 open it";
  contacts.OnToggleConnection(4);
  ASSERT_TRUE(contacts.GetWindow()->getVisible());
  EXPECT_EQ(contacts.GetTabKind(), static_cast<uint32_t>(CONTACT_FRIEND));
  EXPECT_EQ(Names(), (std::vector<std::string>{"bob", "zed", "amy"}));
  ui::EvUiListBox* list = contacts.GetList();
  EXPECT_EQ(list->GetColumnCount(), 4);
  EXPECT_EQ(list->GetItemText(2, 2), "??") << "an offline friend's level is not shown";
  EXPECT_EQ(list->GetItemText(0, 2), "30");
  contacts.OnTab(contacts.GetTab(CONTACT_ENEMY), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"e9", "e5", "e3"}));
  EXPECT_EQ(list->GetColumnCount(), 3);
  contacts.OnToggleConnection(1);
  EXPECT_FALSE(contacts.GetWindow()->getVisible());
}

// A right press on a row selects it first, so the menu opens for the contact
// under the pointer and not the one selected before.
TEST_F(ContactCltTest, ARightPressOnARowOpensTheMenuOfThatContact) {
  ReplyList({Entry(1, "zed", 1, 1), Entry(2, "amy", 1, 0), Entry(3, "bob", 1, 1)});
  contacts.OnToggleConnection(4);
  ASSERT_TRUE(contacts.GetWindow()->getVisible());
  ASSERT_EQ(Names(), (std::vector<std::string>{"bob", "zed", "amy"}));
  ui::EvUiListBox* list = contacts.GetList();
  list->SelectRow(0);
  const ui::SUiRect row = list->GetRowRect(2);
  ASSERT_GT(row.bottom, row.top);
  ui::SUiEvent press(ui::UIEVENT_MOUSEDOWN);
  press.Arg1 = ui::UIMB_RIGHT;
  press.Arg2 = static_cast<uintptr_t>(row.left + 2);
  press.Arg3 = static_cast<uintptr_t>(row.top + 2);
  list->OnCellRDown(list->GetItem(2, 0)->pWidget, &press);
  EXPECT_EQ(list->GetSelection(), (std::vector<int32_t>{2}));
  const SPopmenuObject& shown = GetUiLayerWorld()->GetPopmenu().GetObject();
  EXPECT_EQ(shown.strName, "amy");
  EXPECT_EQ(shown.nKind, SPopmenuObject::KIND_PLAYER);
  EXPECT_FALSE(shown.bOnline);
}

TEST_F(ContactCltTest, RepliesAddAndRemoveOrBecomeNotices) {
  Reply(0, 0, Entry(7, "bob", CONTACT_BLOCK));
  EXPECT_EQ(contacts.UserList()->GetKindByName("bob"), static_cast<uint32_t>(CONTACT_BLOCK));
  Reply(1, 0, Entry(7, "bob", CONTACT_BLOCK));
  EXPECT_EQ(contacts.UserList()->Count(), 0);
  const struct {
    int32_t code;
    const char* key;
    bool named;
  } refusals[] = {{0x43540001, "msg_friend_this_user_not_exist", true},
                  {0x43540002, "msg_friend_friend_list_full", false},
                  {0x43540004, "msg_friend_other_already_your_friend", true},
                  {0x55, "msg_order_err_unknown", false}};
  for (const auto& r : refusals) {
    Reply(0, r.code, Entry(8, "%s%n", CONTACT_FRIEND));
    std::string expected = LanFind(r.key);
    const size_t at = expected.find("%s");
    if (r.named && at != std::string::npos) expected.replace(at, 2, "%s%n");
    EXPECT_EQ(Calls("chat sysmsg 7 18 " + expected).size(), 1u) << r.key << All();
    EXPECT_EQ(contacts.UserList()->Count(), 0) << "a refusal changes nothing";
  }
}

TEST_F(ContactCltTest, AListOfAnotherFormatOrCutShortIsLoggedAndTheListKept) {
  ReplyList({Entry(1, "a", 1)});
  lines.clear();
  ReplyList({Entry(2, "b", 1)}, 1);
  ASSERT_EQ(contacts.UserList()->Count(), 1);
  EXPECT_EQ(contacts.UserList()->At(0).name, "a");
  EXPECT_TRUE(Logged("ERRO CContactInfoClt::OnContactRep: the contact list does not read\n")) << All();
  EvMemPacket cut;
  cut.BeginWrite();
  uint8_t op = 0;
  cut.SerializeValue(op);
  EvMemPacket in;
  in.LoadRaw(cut.GetByteBuffer(), cut.GetBytePosition(), nullptr, 0);
  contacts.OnContactRep(&in);
  EXPECT_EQ(contacts.UserList()->Count(), 1);
}

TEST_F(ContactCltTest, AFriendComingOnlineIsAnnouncedOnlyForNoticeKindOne) {
  ReplyList({Entry(1, "amy", CONTACT_FRIEND, 0)});
  const uint64_t role = 1;
  auto notify = [&](int32_t kind, uint8_t online) {
    SContact c;
    c.mask = CONTACT_FIELD_ONLINE;
    c.roleId = role;
    c.online = online;
    EvMemPacket p;
    p.BeginWrite();
    c.Write(p, c.mask);
    EvMemPacket in;
    in.LoadRaw(p.GetByteBuffer(), p.GetBytePosition(), nullptr, 0);
    contacts.OnNotifyMonitor(&role, kind, &in);
  };
  notify(0, 1);
  EXPECT_EQ(contacts.UserList()->At(0).online, 1);
  EXPECT_TRUE(Calls("chat sysmsg").empty()) << "kind 0 is silent";
  notify(1, 0);
  std::string expected = LanFind("msg_friend_leaveworld");
  if (expected.find("%s") != std::string::npos) expected.replace(expected.find("%s"), 2, "amy");
  EXPECT_EQ(Calls("chat sysmsg 7 18 " + expected).size(), 1u) << All();
  const uint64_t stranger = 99;
  notify(1, 1);
  EvMemPacket empty;
  contacts.OnNotifyMonitor(&stranger, 1, &empty);
}

TEST_F(ContactCltTest, CopyNamePutsThePlainNameOnTheClipboardOnlyWhenChosen) {
  ui::EvUiClipboardImpl_Windows clipboard;
  ASSERT_TRUE(clipboard.SetText("before"));
  SPopmenuObject target;
  target.nKind = SPopmenuObject::KIND_PLAYER;
  target.strName = "Bo\x01" "b\r\n";
  contacts.OnPopmenuCopyName(&target, CUIPopmenu::mode_enter, "");
  std::string text;
  ASSERT_TRUE(clipboard.GetText(text));
  EXPECT_EQ(text, "before") << "hovering copies nothing";
  contacts.OnPopmenuCopyName(&target, CUIPopmenu::mode_select, "");
  ASSERT_TRUE(clipboard.GetText(text));
  EXPECT_EQ(text, "Bob") << "control bytes never reach the clipboard";
}

TEST_F(ContactCltTest, TheRequestCarriesTheKindAndNameWithEveryField) {
  ASSERT_TRUE(contacts.SendRequest(0, CONTACT_ENEMY, "Bob"));
  ASSERT_EQ(SentNames(), (std::vector<std::string>{"EV_C2S_ContactReq"}));
  const std::vector<uint8_t>& body = sender.sent.back().body;
  const std::string bytes(body.begin(), body.end());
  const std::string head = std::string("\x00\xFF\xFF\xFF\xFF", 5) + std::string(8, '\0');
  EXPECT_NE(bytes.find(head), std::string::npos);
  EXPECT_NE(bytes.find(std::string("\x04\x00\x00\x00", 4) + std::string(1, '\0') + std::string("\x04\x00", 2) +
                       "Bob" + std::string(1, '\0')),
            std::string::npos);
}

// An online friend's line cell keeps the role id and hints the whole line;
// an offline friend's shows "??" and hints nothing.
TEST_F(ContactCltTest, AnOnlineFriendsLineCellHintsTheWholeLine) {
  SContact on = Entry(0x100000007ull, "bob", CONTACT_FRIEND, 1);
  on.text = "a line longer than its cell can show";
  ReplyList({on, Entry(8, "amy", CONTACT_FRIEND, 0)});
  contacts.OnToggleConnection(4);
  ui::EvUiListBox* list = contacts.GetList();
  ASSERT_EQ(Names(), (std::vector<std::string>{"bob", "amy"}));
  ui::SUiListCell* online = list->GetItem(0, 3);
  ui::SUiListCell* offline = list->GetItem(1, 3);
  ASSERT_TRUE(online && online->pWidget && offline && offline->pWidget);
  EXPECT_TRUE(online->pWidget->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_FALSE(offline->pWidget->TestFlag(ui::UIFLAG_HINT, false));
  ui::SUiEvent event(0);
  online->pWidget->m_OnHint.Fire(online->pWidget, &event);
  EXPECT_EQ(online->pWidget->GetHintText(), on.text);
}

// Without a school client the master button does nothing.
TEST_F(ContactCltTest, TheMasterButtonWithoutASchoolDoesNothing) {
  contacts.OnToggleConnection(4);
  contacts.OnMaster(nullptr, nullptr);
  EXPECT_TRUE(contacts.GetWindow()->getVisible());
}

// The contact list of a user found by its role id, through the "friend"
// system the manager lists.
class ContactListedSystemTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    moreSystems = "friend = CContactInfoClt\n";
    itemclt::ItemClientTest::SetUp();
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
  }
};

TEST_F(ContactListedSystemTest, AUsersListIsFoundByItsRoleIdAndAStrangerHasNone) {
  CContactInfo* info = FindGameSystemAs<CContactInfo>("friend");
  ASSERT_NE(info, nullptr);
  CGameUser* other = GetGameWorld()->CreateUser();
  other->m_dbid = 4077;
  other->OnEnterWorld();
  CContactList list;
  info->SetContactList(other, &list);
  EXPECT_EQ(GetContactListByDbId(4077), &list);
  EXPECT_EQ(GetContactListOf(other), &list);
  EXPECT_EQ(GetContactListByDbId(4078), nullptr) << "no user of that role id";
  info->SetContactList(other, nullptr);
  EXPECT_EQ(GetContactListByDbId(4077), nullptr) << "the user keeps no list";
  GetGameWorld()->DestroyObject(other, true);
  EXPECT_EQ(GetContactListByDbId(4077), nullptr) << "the user left";
}

}  // namespace
