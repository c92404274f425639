// The personal warehouse: its money rules and their events, the password,
// the stored record and the network form, the slot events with the owner
// first, the dialogue line and the system's look-up.
#include "shared/gs_npc/npc_entries.h"
#include "shared/gs_bank/item_bank.h"

#include <cstring>

#include "base/data/ev_dict.h"
#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_bank/bank_events.h"
#include "shared/gs_bank/gs_bank.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/gs_localize.h"
#include "shared/shared_test_support.h"

// A concrete warehouse system for the manager to list.
class CGsBankTestSystem : public CGsBank {
  EV_OBJECT_DECLARE(CGsBankTestSystem)

 public:
  void Update(int32_t elapsed) override { (void)elapsed; }
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, -1; }
};
EV_OBJECT_IMPLEMENT(CGsBankTestSystem, CGsBank, 0, nullptr)

namespace {

// The warehouse events as "name a b c ..." lines, the owner as "owner" when
// it is the watched one.
class CBankEventLog : public ev_base::EvObject {
 public:
  explicit CBankEventLog(const void* owner) : m_pOwner(owner) {
    ev_base::EvEventBroadcast* b = ev_base::EvEventBroadcast::GetGlobal();
    b->Subscribe(&g_evBankMoneyChanged, this, EV_HANDLER(&CBankEventLog::OnMoney));
    b->Subscribe(&g_evBankItemAdded, this, EV_HANDLER(&CBankEventLog::OnAdded));
    b->Subscribe(&g_evBankItemRemoved, this, EV_HANDLER(&CBankEventLog::OnRemoved));
    b->Subscribe(&g_evBankItemUpdate, this, EV_HANDLER(&CBankEventLog::OnUpdate));
    b->Subscribe(&g_evBankItemExchangeGrid, this, EV_HANDLER(&CBankEventLog::OnExchange));
  }
  std::vector<std::string> events;

 private:
  std::string Who(uintptr_t owner) const {
    return reinterpret_cast<const void*>(owner) == m_pOwner ? "owner" : "other";
  }
  static std::string N(uintptr_t v) { return std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v))); }
  void OnMoney(uintptr_t owner, uintptr_t change) { events.push_back("money " + Who(owner) + " " + N(change)); }
  void OnAdded(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t serial) {
    events.push_back("added " + Who(owner) + " " + N(bag) + " " + N(row) + " " + N(column) + " " + N(serial));
  }
  void OnRemoved(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t dbId) {
    (void)dbId;
    events.push_back("removed " + Who(owner) + " " + N(bag) + " " + N(row) + " " + N(column));
  }
  void OnUpdate(uintptr_t owner, uintptr_t bag, uintptr_t row, uintptr_t column, uintptr_t change) {
    events.push_back("update " + Who(owner) + " " + N(bag) + " " + N(row) + " " + N(column) + " " + N(change));
  }
  void OnExchange(uintptr_t owner, uintptr_t b1, uintptr_t r1, uintptr_t c1, uintptr_t b2, uintptr_t r2,
                  uintptr_t c2) {
    events.push_back("exchange " + Who(owner) + " " + N(b1) + N(r1) + N(c1) + " " + N(b2) + N(r2) + N(c2));
  }
  const void* m_pOwner;
};

class ItemBankTest : public gstest::SharedTest {
 protected:
  void SetUp() override {
    gstest::SharedTest::SetUp();
    ASSERT_TRUE(items.Start());
    CItemClass& gem = items.AddStackable(STACK, 1, 10);
    gem.m_bCanBank = true;
    items.AddClass(SWORD).m_bCanBank = true;
    user = reinterpret_cast<CGameUser*>(0x5000);
    log.reset(new CBankEventLog(user));
    lines.clear();
  }
  void TearDown() override {
    log.reset();
    items.Stop();
    gstest::SharedTest::TearDown();
  }
  CItemInstance* Make(uint16_t id, int count = 1) {
    CItemInstance* item = items.system->CreateItem(id, 0, 0, 0);
    item->m_Count = static_cast<uint8_t>(count);
    return item;
  }

  enum { STACK = 20, SWORD = 21 };
  SItemTestSystem items;
  CGameUser* user = nullptr;  // never dereferenced: the events carry it
  std::unique_ptr<CBankEventLog> log;
};

TEST_F(ItemBankTest, ANewWarehouseHasOneEmptyBagOfFourBySixAndNoMoney) {
  CItemBank bank(user);
  EXPECT_EQ(bank.GetStorageKind(), CItemBags::STORAGE_BANK);
  ASSERT_EQ(bank.GetBagCount(), 1);
  EXPECT_EQ(bank.GetBag(0)->GetRows(), 4);
  EXPECT_EQ(bank.GetBag(0)->GetColumns(), 6);
  EXPECT_EQ(bank.GetBag(0)->GetKind(), CItemBag::KIND_NORMAL);
  EXPECT_EQ(bank.GetMoney(), 0u);
  EXPECT_EQ(bank.GetOwner(), user);
  bank.AddBag(new CItemBag(2, 6));
  EXPECT_TRUE(bank.Reset());
  EXPECT_EQ(bank.GetBagCount(), 1);
  EXPECT_EQ(EvClassType::CreateInstanceByName("CItemBank"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CItemBank.")) << All();
}

TEST_F(ItemBankTest, MoneyIsCappedAndEachChangeIsAnnounced) {
  CItemBank bank(user);
  bank.SetMoney(1000000000);
  EXPECT_TRUE(log->events.empty()) << "setting raises nothing";
  bank.AddMoney(1500000000);
  EXPECT_EQ(bank.GetMoney(), 2000000000u);
  bank.AddMoney(2000000001);
  bank.AddMoney(0);
  EXPECT_EQ(bank.GetMoney(), 2000000000u);
  EXPECT_EQ(log->events, (std::vector<std::string>{"money owner 1500000000"})) << "the amount asked for";
  log->events.clear();
  bank.SetMoney(200);
  EXPECT_EQ(bank.TakeMoney(500), 200u);
  EXPECT_EQ(bank.GetMoney(), 0u);
  EXPECT_EQ(bank.TakeMoney(0), 0u);
  EXPECT_EQ(log->events, (std::vector<std::string>{"money owner -200"}));
  bank.SetMoney(2000000000);
  EXPECT_EQ(bank.GetMoney(), 2000000000u);
  bank.SetMoney(2000000001);
  EXPECT_EQ(bank.GetMoney(), 2000000000u);
}

TEST_F(ItemBankTest, ThePasswordMatchesItsDigestAndNoDigestOnlyTheEmptyText) {
  CItemBank bank(user);
  EXPECT_TRUE(bank.CheckPassword(""));
  EXPECT_TRUE(bank.CheckPassword(nullptr));
  EXPECT_FALSE(bank.CheckPassword("x"));
  EvMD5 md5;
  md5.DigestString("secret");
  bank.SetPasswordDigest(std::string(reinterpret_cast<const char*>(md5.GetDigest()), 16));
  EXPECT_TRUE(bank.CheckPassword("secret"));
  EXPECT_FALSE(bank.CheckPassword("Secret"));
  EXPECT_FALSE(bank.CheckPassword(""));
}

TEST_F(ItemBankTest, SlotChangesBecomeEventsWithTheOwnerFirst) {
  CItemBank bank(user);
  CItemInstance* sword = Make(SWORD);
  const uint32_t serial = sword->m_Serial;
  ASSERT_TRUE(bank.PutItemAt(sword, 0, 1, 2, 0));
  CItemInstance* gems = Make(STACK, 3);
  ASSERT_TRUE(bank.PutItemAt(gems, 0, 0, 0, 0));
  ASSERT_TRUE(bank.DecreaseCount(0, 0, 0, 0));
  ASSERT_TRUE(bank.ExchangeGrid(0, 1, 2, 0, 3, 5));
  ASSERT_TRUE(bank.RemoveItemAt(0, 3, 5, true, 0));
  ASSERT_GE(log->events.size(), 5u);
  EXPECT_EQ(log->events[0], "added owner 0 1 2 " + std::to_string(serial));
  EXPECT_EQ(log->events[2], "update owner 0 0 0 -1");
  EXPECT_EQ(log->events[3], "exchange owner 012 035");
  EXPECT_EQ(log->events.back(), "removed owner 0 3 5");
}

TEST_F(ItemBankTest, TheRecordKeepsTheBagsAndAMissingRecordResets) {
  CItemBank bank(user);
  ASSERT_TRUE(bank.PutItemAt(Make(STACK, 4), 0, 2, 3, 0));
  bank.SetMoney(77);
  ev_base::EvDict record;
  ASSERT_TRUE(bank.Save(record));
  const void* data = nullptr;
  int size = 0;
  ASSERT_TRUE(record.Get("bank").GetBuffer(&data, &size));
  ASSERT_GT(size, 0);
  CItemBank back(user);
  back.AddBag(new CItemBag(1, 1));
  ASSERT_TRUE(back.Load(record));
  ASSERT_EQ(back.GetBagCount(), 1);
  ASSERT_NE(back.GetItem(0, 2, 3), nullptr);
  EXPECT_EQ(back.GetItem(0, 2, 3)->m_Count, 4);
  EXPECT_EQ(back.GetMoney(), 0u) << "the money travels in the user's record";

  ev_base::EvDict empty;
  ASSERT_TRUE(back.Load(empty));
  ASSERT_EQ(back.GetBagCount(), 1);
  EXPECT_EQ(back.GetItem(0, 2, 3), nullptr);
  EXPECT_EQ(back.GetBag(0)->GetRows(), 4);

  // A buffer cut short does not read.
  std::string cut(static_cast<const char*>(data), static_cast<size_t>(size / 2));
  ev_base::EvDict broken;
  broken.GetOrAdd("bank")->SetBufferBytes(cut.data(), static_cast<int>(cut.size()));
  lines.clear();
  EXPECT_FALSE(back.Load(broken));
  EXPECT_TRUE(Logged("ERRO [CItemBank::Load] Serialize Error!\n")) << All();
}

TEST_F(ItemBankTest, TheNetworkFormCarriesTheBagsAndTheMoney) {
  CItemBank bank(user);
  ASSERT_TRUE(bank.PutItemAt(Make(SWORD), 0, 3, 5, 0));
  bank.SetMoney(123456);
  ev_base::EvMemPacket out(4096, 256);
  out.BeginWrite();
  ASSERT_TRUE(bank.Serialize(out));
  std::string saved(static_cast<size_t>(out.GetSaveSize()), '\0');
  int size = static_cast<int>(saved.size());
  ASSERT_TRUE(out.SaveToBuffer(&saved[0], &size));
  ev_base::EvMemPacket in(saved.data(), size);
  CItemBank back(user);
  ASSERT_TRUE(back.Serialize(in));
  EXPECT_EQ(back.GetMoney(), 123456u);
  ASSERT_NE(back.GetItem(0, 3, 5), nullptr);
  EXPECT_EQ(back.GetItem(0, 3, 5)->m_ItemId, SWORD);
  // Cut before the money: the form fails.
  ev_base::EvMemPacket cut(saved.data(), size - 2);
  CItemBank lost(user);
  EXPECT_FALSE(lost.Serialize(cut));
}

TEST_F(ItemBankTest, TheBankLineIsBuiltOnceAndAShortBufferGetsNothing) {
  if (evtest::RanInAFreshProcess()) return;
  CNpcBankEntry entry;
  EXPECT_EQ(entry.m_strName, "bank");
  char buffer[512];
  ASSERT_TRUE(entry.BuildLine(nullptr, nullptr, buffer, sizeof buffer));
  const std::string expected = std::string(
      "<Line><Items><Item type=\"IMAGE\"><Image File=\"ui_li\"/></Item><Item type=\"TEXT\" text=\"") +
      LanFind("MSG_BANK") + "\" font=\"" + LanFind("f_Link") + "\" fontsize=\"" + LanFind("fsize_Link") +
      "\" color=\"#ffff7733\" hlink=\"ImgString:bank:NA?NA=0\" /> </Items></Line>";
  EXPECT_EQ(buffer, expected);
  char small[8] = "kept";
  EXPECT_FALSE(entry.BuildLine(nullptr, nullptr, small, sizeof small));
  EXPECT_STREQ(small, "") << "a line that does not fit leaves an empty text";
}

TEST_F(ItemBankTest, AMoneyNoticeNamesTheOwnerOnly) {
  CItemBank bank(user);
  bank.SetMoney(300);
  bank.NotifyMoneyChanged();
  EXPECT_EQ(log->events, (std::vector<std::string>{"money owner 0"})) << "no change is told";
  EXPECT_EQ(bank.GetMoney(), 300u);
}

TEST_F(ItemBankTest, TheSharedSystemIsAbstractAndFoundByName) {
  EXPECT_EQ(EvClassType::CreateInstanceByName("CGsBank"), nullptr);
  EXPECT_TRUE(Logged("ERRO Cannot instanciate abstract class CGsBank.")) << All();
  EXPECT_EQ(FindGsBank(), nullptr);
}

// The asserting accessor: the manager's "bank" system, and an assertion
// naming it when the manager lists none.
TEST_F(ItemBankTest, GetGsBankGivesTheListedSystemAndAssertsWithoutOne) {
  std::string text;
  try {
    GetGsBank();
  } catch (const char* raised) {
    text = raised;
  }
  EXPECT_NE(text.find("pGsBank"), std::string::npos) << text;
  CGameSystemMgr* before = CGameSystemMgr::GetCurrent();
  CGameSystemMgr manager;
  CGameSystemMgr::SetCurrent(&manager);
  ev_base::EvIni ini;
  ASSERT_TRUE(ini.LoadString("[game system]\nbank = CGsBankTestSystem\n"));
  ASSERT_TRUE(manager.Init(&ini)) << All();
  CGsBank* bank = FindGsBank();
  ASSERT_NE(bank, nullptr);
  EXPECT_STREQ(bank->GetClassType()->GetName(), "CGsBankTestSystem");
  EXPECT_EQ(GetGsBank(), bank);
  manager.Exit();
  CGameSystemMgr::SetCurrent(before);
}

}  // namespace
