// A role's worn items from the data file's "equip" lines travel in the role
// list as the saved "equipment" value, which the creature's equipment reads.
#include <gtest/gtest.h>

#include "base/data/ev_dict.h"
#include "loopback_test_support.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_test_system.h"
#include "support/loopback/loopback_data.h"

namespace {

class EquipDataTest : public nettest::NetLogTest {};

TEST_F(EquipDataTest, EquipLinesGiveTheRoleItsSavedEquipment) {
  const std::string text = "account a typed " + lbtest::Md5Hex("x") +
                           "\nrole a dbid=7 name=r\nequip 7 slot=0 item=301 smith=4\nequip 7 slot=10 item=302\n";
  LoopbackData data;
  ASSERT_TRUE(data.LoadText(text, "data"));
  const LoopbackRole* role = data.FindRoleByName("r");
  ASSERT_NE(role, nullptr);
  ev_base::EvDict dict;
  role->ToDict(dict);
  const ev_base::EvDictValue* value = dict.Find("equipment");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->m_iType, 11);

  SItemTestSystem items;
  ASSERT_TRUE(items.Start(false));
  items.AddClass(301, 1);
  items.AddClass(302, 10);
  CCreatureEquipments worn(nullptr);
  ASSERT_TRUE(worn.Load(dict));
  ASSERT_NE(worn.GetEquip(0), nullptr);
  EXPECT_EQ(worn.GetEquip(0)->m_ItemId, 301);
  EXPECT_EQ(worn.GetEquip(0)->m_SmithLevel, 4);
  ASSERT_NE(worn.GetEquip(10), nullptr);
  EXPECT_EQ(worn.GetEquip(10)->m_ItemId, 302);
  for (int slot : {1, 2, 3, 9, 12}) EXPECT_EQ(worn.GetEquip(slot), nullptr) << slot;
  worn.UnequipAll(true, false, 0);
  items.Stop();

  // A role without equip lines has no value.
  LoopbackRole bare;
  bare.dbid = 8;
  bare.name = "b";
  ev_base::EvDict plain;
  bare.ToDict(plain);
  EXPECT_EQ(plain.Find("equipment"), nullptr);
}

TEST_F(EquipDataTest, BadEquipLinesFailTheLoad) {
  const std::string head = "account a typed " + lbtest::Md5Hex("x") + "\nrole a dbid=7 name=r\n";
  for (const char* line : {"equip 8 slot=0 item=5\n", "equip 7 slot=13 item=5\n", "equip 7 slot=0\n",
                           "equip 7 slot=0 item=0\n", "equip 7 slot=0 item=5 colour=2\n", "equip x slot=0 item=5\n"}) {
    LoopbackData data;
    EXPECT_FALSE(data.LoadText(head + line, "data")) << line;
  }
}

}  // namespace
