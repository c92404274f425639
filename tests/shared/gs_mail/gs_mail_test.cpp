// The shared mail record: its checks, its network and stored forms, one
// user's list, and the log of mails that were not delivered.
#include "shared/gs_mail/gs_mail.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_mail/mail_events.h"
#include "shared/shared_test_support.h"

using ev_base::EvMemPacket;

namespace {

class MailTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    items.AddClass(SWORD).m_bCanTrade = true;
    items.AddClass(BOUND_ONLY).m_bCanTrade = false;
  }
  void TearDown() override {
    items.Stop();
    gstest::SharedTest::TearDown();
  }
  CItemInstance* Make(uint16_t id) { return items.system->CreateItem(id, 0, 0, 0); }
  static SMailInfo Mail(int64_t id, uint8_t read = 0) {
    SMailInfo m;
    m.id = id;
    m.senderid = 100 + id;
    m.sendername = "sender" + std::to_string(id);
    m.recvid = 7;
    m.recvname = "me";
    m.isread = read;
    m.title = "title " + std::to_string(id);
    m.content = "text of " + std::to_string(id);
    m.limittime = 1000u + static_cast<uint32_t>(id);
    m.starttime = 500;
    return m;
  }
  // The bytes written, loaded again for reading.
  static void Reload(const EvMemPacket& written, EvMemPacket& in) {
    in.LoadRaw(written.GetByteBuffer(), written.GetBytePosition(), nullptr, 0);
  }

  enum { SWORD = 30, BOUND_ONLY = 31 };
  SItemTestSystem items;
};

TEST_F(MailTest, TitleAndContentLengthsAreCheckedInBytes) {
  const std::string gbk16 = std::string(32, '\xB0');  // 16 two-byte characters
  const struct {
    const char* title;
    bool ok;
  } titles[] = {{nullptr, false}, {"", false}, {"a", true}, {gbk16.c_str(), true}};
  for (const auto& c : titles) EXPECT_EQ(CGameSystemMail::CheckTitle(c.title), c.ok) << (c.title ? c.title : "null");
  EXPECT_TRUE(CGameSystemMail::CheckTitle(std::string(32, 'x').c_str()));
  EXPECT_FALSE(CGameSystemMail::CheckTitle(std::string(33, 'x').c_str()));
  EXPECT_TRUE(CGameSystemMail::CheckContent(""));
  EXPECT_TRUE(CGameSystemMail::CheckContent(std::string(512, 'x').c_str()));
  EXPECT_FALSE(CGameSystemMail::CheckContent(std::string(513, 'x').c_str()));
  EXPECT_FALSE(CGameSystemMail::CheckContent(nullptr));
}

TEST_F(MailTest, OnlyATradableItemMayBeAttached) {
  CItemInstance* sword = Make(SWORD);
  CItemInstance* bound = Make(BOUND_ONLY);
  EXPECT_TRUE(CGameSystemMail::CheckAttachment(sword));
  EXPECT_FALSE(CGameSystemMail::CheckAttachment(bound));
  EXPECT_FALSE(CGameSystemMail::CheckAttachment(nullptr));
  CGsItem::DeleteItem(sword);
  CGsItem::DeleteItem(bound);
}

TEST_F(MailTest, AMailWithItemAndMoneyTravelsWhole) {
  SMailInfo out = Mail(42);
  out.haveaccessory = 1;
  out.accessory.item = Make(SWORD);
  out.accessory.money = 12345;
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(out.Serialize(p));
  EvMemPacket in;
  Reload(p, in);
  SMailInfo back;
  ASSERT_TRUE(back.Serialize(in));
  EXPECT_EQ(back.id, 42);
  EXPECT_EQ(back.senderid, 142);
  EXPECT_EQ(back.recvid, 7);
  EXPECT_EQ(back.sendername, "sender42");
  EXPECT_EQ(back.recvname, "me");
  EXPECT_EQ(back.title, "title 42");
  EXPECT_EQ(back.content, "text of 42");
  EXPECT_EQ(back.limittime, 1042u);
  EXPECT_EQ(back.starttime, 500u);
  ASSERT_NE(back.accessory.item, nullptr);
  EXPECT_NE(back.accessory.item, out.accessory.item) << "a new item is made";
  EXPECT_EQ(back.accessory.item->m_ItemId, SWORD);
  EXPECT_EQ(back.accessory.money, 12345u);
  EXPECT_EQ(in.GetBytePosition(), p.GetBytePosition());
  back.accessory.ReleaseAll();
  out.accessory.ReleaseAll();
}

TEST_F(MailTest, ATakenItemAndTakenMoneyAreSentAsAbsentWithTheirTakenBytes) {
  SMailInfo out = Mail(1);
  out.haveaccessory = 1;
  out.accessory.item = Make(SWORD);
  out.accessory.itemTaken = 1;
  out.accessory.money = 9;
  out.accessory.moneyTaken = 1;
  EvMemPacket p;
  p.BeginWrite();
  ASSERT_TRUE(out.accessory.Serialize(p));
  ASSERT_EQ(p.GetBytePosition(), 4);
  const uint8_t* b = p.GetByteBuffer();
  EXPECT_EQ(b[0], 0) << "item flag";
  EXPECT_EQ(b[1], 0) << "money flag";
  EXPECT_EQ(b[2], 1) << "item taken";
  EXPECT_EQ(b[3], 1) << "money taken";
  out.accessory.ReleaseAll();
}

TEST_F(MailTest, WritingSixtyMailsSendsTheFirstFifty) {
  CMailList list;
  for (int i = 1; i <= 60; ++i) ASSERT_TRUE(list.AddMail(Mail(i)));
  EvMemPacket p(EvMemPacket::MAX_BYTES, 0);
  p.BeginWrite();
  ASSERT_TRUE(list.WriteMailList(p));
  uint32_t count = 0;
  memcpy(&count, p.GetByteBuffer(), 4);
  EXPECT_EQ(count, 50u);
  EvMemPacket in(EvMemPacket::MAX_BYTES, 0);
  Reload(p, in);
  CMailList back;
  ASSERT_TRUE(back.ReadMailList(in));
  ASSERT_EQ(back.Count(), 50);
  EXPECT_EQ(back.At(0)->id, 1);
  EXPECT_EQ(back.At(49)->id, 50);
  EXPECT_EQ(back.At(50), nullptr);
}

TEST_F(MailTest, AddFindUpdateAndUnread) {
  CMailList list;
  EXPECT_FALSE(list.HasUnreadMail());
  ASSERT_TRUE(list.AddMail(Mail(5, 1)));
  EXPECT_FALSE(list.HasUnreadMail());
  ASSERT_TRUE(list.AddMail(Mail(6, 0)));
  EXPECT_TRUE(list.HasUnreadMail());
  SMailInfo again = Mail(5, 0);
  again.title = "changed";
  EXPECT_FALSE(list.AddMail(again)) << "same id";
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.FindMail(5)->title, "title 5");
  EXPECT_TRUE(list.UpdateMail(again));
  EXPECT_EQ(list.FindMail(5)->title, "changed");
  EXPECT_FALSE(list.UpdateMail(Mail(77)));
  EXPECT_EQ(list.FindMail(77), nullptr);
  EXPECT_TRUE(list.EraseMail(5));
  EXPECT_FALSE(list.EraseMail(5));
  EXPECT_EQ(list.IndexOf(6), 0);
}

// A hostile list: the count lies, the bytes end inside a mail, or the last
// mail's item does not read. The list keeps what it held.
TEST_F(MailTest, AListThatDoesNotReadLeavesTheListAsItWas) {
  EvMemPacket good;
  good.BeginWrite();
  uint32_t two = 2;
  good.SerializeValue(two);
  SMailInfo a = Mail(1), b = Mail(2);
  a.Serialize(good);
  b.Serialize(good);
  const std::string whole(reinterpret_cast<const char*>(good.GetByteBuffer()), good.GetBytePosition());
  std::string lying = whole;
  lying[0] = '\x40';  // 64 mails announced
  std::string huge = whole;
  huge[3] = '\x7F';
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"lying count", lying},
      {"huge count", huge},
      {"ends mid-entry", whole.substr(0, whole.size() - 3)},
      {"only the count", whole.substr(0, 4)},
      {"short count", whole.substr(0, 2)},
  };
  for (const auto& c : cases) {
    CMailList list;
    ASSERT_TRUE(list.AddMail(Mail(99)));
    EvMemPacket in;
    in.LoadRaw(c.bytes.data(), static_cast<int>(c.bytes.size()), nullptr, 0);
    EXPECT_FALSE(list.ReadMailList(in)) << c.what;
    ASSERT_EQ(list.Count(), 1) << c.what;
    EXPECT_EQ(list.At(0)->id, 99) << c.what;
  }
  CMailList list;
  EvMemPacket in;
  in.LoadRaw(whole.data(), static_cast<int>(whole.size()), nullptr, 0);
  EXPECT_TRUE(list.ReadMailList(in));
  EXPECT_EQ(list.Count(), 2);
}

TEST_F(MailTest, TheStoredRecordKeepsEveryFieldAndItsAttachment) {
  SMailInfo out = Mail(3);
  out.isread = 1;
  out.haveaccessory = 1;
  out.accessory.item = Make(SWORD);
  out.accessory.money = 77;
  out.para1 = 5;
  out.para2 = 6;
  ev_base::EvDict dict;
  ASSERT_TRUE(out.Save(&dict));
  EXPECT_EQ(dict.Find("mailid"), nullptr) << "the database assigns it";
  EXPECT_EQ(dict.GetInt("deleted", 9), 0);
  EXPECT_EQ(dict.GetInt("forcedeletetime", 9), 0);
  dict.GetOrAdd("mailid")->m_iType = ev_base::EVDICT_INT;
  dict.GetOrAdd("mailid")->m_data.i = -3;  // 32-bit, sign-extended
  SMailInfo back;
  ASSERT_TRUE(back.Load(&dict));
  EXPECT_EQ(back.id, -3);
  EXPECT_EQ(back.senderid, 103);
  EXPECT_EQ(back.sendername, "sender3");
  EXPECT_EQ(back.isread, 1);
  EXPECT_EQ(back.title, "title 3");
  EXPECT_EQ(back.para2, 6u);
  ASSERT_NE(back.accessory.item, nullptr);
  EXPECT_EQ(back.accessory.money, 77u);
  back.accessory.ReleaseAll();
  out.accessory.ReleaseAll();
}

TEST_F(MailTest, AStoredFloatWithNoIntegerReadsZero) {
  const struct {
    float stored;
    int64_t id;
    uint32_t para;
  } cases[] = {{103.5f, 103, 103u}, {1e30f, 0, 0u}, {-3.19e38f, 0, 0u}, {std::numeric_limits<float>::quiet_NaN(), 0, 0u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored));
    ev_base::EvDict dict;
    ASSERT_TRUE(Mail(3).Save(&dict));
    for (const char* key : {"senderid", "para1"}) {
      ev_base::EvDictValue* v = dict.GetOrAdd(key);
      v->Clear();
      v->m_iType = ev_base::EVDICT_FLOAT;
      v->m_data.f = c.stored;
    }
    SMailInfo back;
    ASSERT_TRUE(back.Load(&dict));
    EXPECT_EQ(back.senderid, c.id);
    EXPECT_EQ(back.para1, c.para);
    EXPECT_EQ(back.title, "title 3");
  }
}

TEST_F(MailTest, AStoredMailWithAnAttachmentFlagButNoBufferFailsToLoad) {
  SMailInfo m;
  EXPECT_FALSE(m.Load(nullptr));
  ev_base::EvDict dict;
  SMailInfo plain = Mail(4);
  ASSERT_TRUE(plain.Save(&dict));
  EXPECT_TRUE(m.Load(&dict));
  dict.GetOrAdd("haveaccessory")->m_data.b = 1;
  dict.Remove("accessory");
  EXPECT_FALSE(m.Load(&dict));
  dict.GetOrAdd("accessory")->SetBufferBytes("", 0);
  EXPECT_FALSE(m.Load(&dict));
  dict.GetOrAdd("accessory")->SetBufferBytes("\x05\x00junk", 6);
  EXPECT_FALSE(m.Load(&dict));
}

TEST_F(MailTest, ALostMailIsLoggedAndItsUntakenItemFreed) {
  SMailInfo m = Mail(8);
  m.lost = 1;
  m.haveaccessory = 1;
  m.accessory.item = Make(SWORD);
  m.accessory.item->m_Bind = 1;
  m.accessory.money = 250;
  m.accessory.moneyTaken = 1;
  m.LogLost();
  EXPECT_EQ(m.accessory.item, nullptr);
  std::string all = All();
  EXPECT_NE(all.find("Sender  : sender8\nRecever : me\nTitle   : title 8\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Content : text of 8\n"), std::string::npos) << all;
  // The item as a create string, so the log tells how to make it again.
  EXPECT_NE(all.find("Item(0) : i=30;b=1;\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Money(1): 250\n"), std::string::npos) << all;
  lines.clear();
  SMailInfo kept = Mail(9);
  kept.LogLost();
  EXPECT_TRUE(lines.empty()) << "not lost: no log";
}

TEST_F(MailTest, TheSharedClassIsAbstractAndTheEventsAreDeclaredOnce) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGameSystemMail"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGameSystemMail.")) << All();
  EXPECT_EQ(GetMailNetEventCount(), 11);
  EXPECT_STREQ(g_evUserSendMail.GetName(), "EV_C2S_UserSendMail");
  EXPECT_STREQ(g_evUserGetAccessoryRep.GetFormat(), "Iii");
}

}  // namespace
