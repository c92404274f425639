// The item fuzz harnesses start from records and bag lists written by the
// writers of today; these tests check the committed seeds are still those
// bytes. With EV_WRITE_FUZZ_SEEDS=1 in the environment they write them.
#include "item_test_support.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace item_fuzz_seed_test {
namespace {

using namespace itemtest;
using ev_base::EvMemPacket;

void CheckSeed(const std::string& name, const std::string& bytes) {
  const std::string path = std::string(EV_TEST_FIXTURES) + "/../fuzz/corpus/" + name;
  if (const char* write = getenv("EV_WRITE_FUZZ_SEEDS"); write && write[0] == '1') {
    std::ofstream(path, std::ios::binary) << bytes;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << path;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), bytes) << path << " is stale: run this test with EV_WRITE_FUZZ_SEEDS=1";
}

// Templates 1 (a weapon) and 2 (stacks of 20) are those of the harnesses' world.
class ItemFuzzSeeds : public ItemTest {
 protected:
  void SetUp() override {
    ItemTest::SetUp();
    items.AddClass(1);
    items.AddStackable(2, 1, 20);
  }
  // An item with something in every part of the record, fixed numbers only.
  CItemInstance* Rich(uint16_t id) {
    CItemInstance* item = new CItemInstance();
    item->m_ItemId = id;
    item->m_Serial = 0x0100 + id;
    item->m_DbId = 0x1122334455667788ull + id;
    item->m_Param = {3, -4};
    item->m_BinParam.Append("seed", 4);
    item->m_Bind = 2;
    item->m_ExpireTime = 2000000000u;
    item->m_AttribId = 7;
    item->m_AttribNum = 1;
    item->m_AttribDelta = -2;
    item->m_HoleCount = 2;
    item->SetGemAttrib1(9);
    item->SetGemValue1(99);
    item->m_Count = id == 2 ? 5 : 0;
    item->m_SmithLevel = 3;
    item->m_Mark = 1;
    item->m_SmithingMax = 4;
    item->m_UnlockRequestTime = 1234;
    return item;
  }
};

TEST_F(ItemFuzzSeeds, RecordSeedsAreARichItemInEachForm) {
  CItemInstance* item = Rich(2);
  const char* names[] = {"item_records/network.bin", "item_records/database.bin", "item_records/brief.bin"};
  for (int form = 0; form < 3; ++form) {
    EvMemPacket p;
    p.BeginWrite();
    ASSERT_TRUE(form == 0 ? item->Serialize(p) : form == 1 ? item->SerializeDatabase(p) : item->SerializeBrief(p));
    CheckSeed(names[form], std::string(1, static_cast<char>(form)) + WrittenBytes(p));
  }
  CGsItem::DeleteItem(item);
}

TEST_F(ItemFuzzSeeds, BagListSeedsAreACarriedInventoryInBothForms) {
  CItemContainer bags;
  bags.InitBags();
  ASSERT_TRUE(bags.PutItemAt(Rich(1), 0, 0, 1, 0));
  ASSERT_TRUE(bags.PutItemAt(Rich(2), 0, 2, 3, 0));
  ASSERT_TRUE(bags.PutItemAt(Rich(2), 1, 4, 5, 0));
  const char* names[] = {"item_bag_list/network.bin", "item_bag_list/database.bin"};
  for (int database = 0; database < 2; ++database) {
    EvMemPacket p(4096, 256);
    p.BeginWrite();
    if (database) ASSERT_TRUE(bags.SerializeDatabase(p));
    else bags.Serialize(p, 0);
    ASSERT_FALSE(p.IsError());
    // The harness form: the chooser, the count of bit bytes, the bits, the bytes.
    const int bitBytes = (p.GetBitPosition() + 7) / 8;
    std::string seed(1, static_cast<char>(database));
    seed += static_cast<char>(bitBytes);
    seed.append(reinterpret_cast<const char*>(p.GetBitBuffer()), bitBytes);
    seed += WrittenBytes(p);
    CheckSeed(names[database], seed);
  }
  bags.Destroy();
}

}  // namespace

}  // namespace item_fuzz_seed_test
