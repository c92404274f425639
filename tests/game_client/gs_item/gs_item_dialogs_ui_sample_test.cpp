// The sample client's item tables against the item dialogs: every dialog
// takes the sample items meant for it (a sword and its smithing stones and
// luck stones, the enchant stones, an identify tool for a green ring, a
// soul-flash seed, the sample recipes' seeds), read by the tables' own
// readers from the client folder the build ships.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/present/present_action_test_support.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "gs_item/gs_item_smithing_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "item_client_fixture.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_tables.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_widget.h"
#include "ui/widgets/evui_listbox.h"

namespace itemclt {
namespace {

// Sample ids (local/common/item/items.csv).
enum : uint16_t {
  SAMPLE_SWORD = 1001,
  SAMPLE_BLADE = 1002,
  SAMPLE_HELM = 1101,
  SAMPLE_RING = 1202,
  SAMPLE_SEED_HERB = 4001,
  SAMPLE_ENCHANT_RIGHT = 7001,
  SAMPLE_ENCHANT_CENTER = 7002,
  WEAPON_STONE = 7101,
  ARMOR_STONE = 7102,
  HIGH_WEAPON_STONE = 7104,
  LUCK_STONE = 7111,
  RANGED_LUCK_STONE = 7112,
  GREEN_IDENTIFY = 7121,
  FLASH_SEED = 7131
};
const int kLifeSkill = 701;  // the sample recipes' skill

std::string Sample(const std::string& name) {
  std::ifstream in(std::string(EV_CLIENT_DIR) + "/local/common/item/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SampleItemDialogTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    for (const char* name : {"item_smithing.csv", "data_itemsmith.csv", "item_compose.csv", "item_attribs.csv"}) {
      const std::string text = Sample(name);
      ASSERT_FALSE(text.empty()) << name;
      clienttest::Put(std::string("local/common/item/") + name, text);
    }
    // Each refusal reads as its own key, so a failing check names itself.
    std::string messages = "STRID,LAN\n";
    for (const char* key : {"MSG_USE_ERROR_OTHER", "MSG_RIDE_OPERROR", "MSG_GOLD_NOTENOUGH", "msg_newbie_smithing"})
      messages += std::string(key) + "," + key + "\n";
    for (const char* prefix : {"MSG_SMITHING_ERROR", "MSG_ENCHANT_ERROR", "MSG_IDENTIFY_ERROR"})
      for (int i = 1; i <= 9; ++i) messages += prefix + std::to_string(i) + "," + prefix + std::to_string(i) + "\n";
    clienttest::Put("local/chs/language/message.csv", messages);
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    auto* table = new CGameResTableItem();
    items->SetItemTable(table);
    const std::string path = std::string(EV_CLIENT_DIR) + "/local/common/item/items.csv";
    ASSERT_TRUE(table->Load(path.c_str(), false, nullptr, nullptr)) << All();
    // The sample item script's "ItemMaxSmithingLevel".
    items->m_ItemMaxSmithingLevel = 12;
    ASSERT_TRUE(items->UseSmithingTable()->LoadResource(items->m_ItemMaxSmithingLevel)) << All();
    ASSERT_TRUE(items->UseComposeTable()->LoadResource()) << All();
    ASSERT_TRUE(items->UseAttribTable()->LoadResource()) << All();
    user->SetMoney(1000000);
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    inventory = items->GetUiItem();
    ASSERT_NE(inventory, nullptr);
  }
  ui::SUiEvent Drag(int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(inventory->GetSlotButton(0, row, column));
    return drag;
  }
  CItemContainer* Bags() { return user->GetBag(); }
  CUiItem* inventory = nullptr;
};

TEST_F(SampleItemDialogTest, TheSmithingDialogTakesTheSampleSwordItsStoneAndALuckStone) {
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  dialog->Show();
  ASSERT_TRUE(dialog->IsShown());
  CItemInstance* sword = Give(SAMPLE_SWORD, 0, 0, 0);
  CItemInstance* stone = Give(WEAPON_STONE, 0, 0, 1, 5);
  CItemInstance* luck = Give(LUCK_STONE, 0, 0, 2, 3);
  ASSERT_TRUE(sword && stone && luck);
  for (int column : {0, 1}) {
    ui::SUiEvent drag = Drag(0, column);
    dialog->OnFrameDragIn(dialog->W(CUiItemSmithing::WID_FRAME), &drag);
  }
  ui::SUiEvent drag = Drag(0, 2);
  dialog->OnLuckDragIn(dialog->W(CUiItemSmithing::WID_LUCK1), &drag);
  EXPECT_EQ(dialog->m_TargetSerial, sword->m_Serial);
  EXPECT_EQ(dialog->m_StoneSerial, stone->m_Serial);
  EXPECT_EQ(dialog->m_LuckSerials[0], luck->m_Serial);
  EXPECT_TRUE(Bags()->CheckSmithing(sword->m_Serial, stone->m_Serial, luck->m_Serial, 0, 0, 0))
      << Bags()->GetLastError();
}

// The automatic run finds the stone the sample table names for the next
// level: the plain stones up to level 6, the high ones from level 7, the
// armour stone for the helm.
TEST_F(SampleItemDialogTest, TheAutomaticRunPicksTheSampleStoneOfTheNextLevel) {
  struct Case {
    uint16_t target;
    uint8_t level;
    uint16_t stone;
  } cases[] = {{SAMPLE_SWORD, 0, WEAPON_STONE},
               {SAMPLE_SWORD, 5, WEAPON_STONE},
               {SAMPLE_SWORD, 6, HIGH_WEAPON_STONE},
               {SAMPLE_HELM, 0, ARMOR_STONE}};
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  dialog->Show();
  ASSERT_NE(Give(ARMOR_STONE, 0, 1, 0, 5), nullptr);
  ASSERT_NE(Give(WEAPON_STONE, 0, 1, 1, 5), nullptr);
  ASSERT_NE(Give(HIGH_WEAPON_STONE, 0, 1, 2, 5), nullptr);
  for (const Case& c : cases) {
    CItemInstance* target = Give(c.target, 0, 0, 0);
    ASSERT_NE(target, nullptr);
    target->m_SmithLevel = c.level;
    dialog->m_TargetSerial = target->m_Serial;
    dialog->m_AutoTargetLevel = 12;
    dialog->m_AutoLuckCount = 0;
    dialog->m_StoneSerial = 0;
    EXPECT_TRUE(dialog->PrepareAutoStep()) << c.target << " +" << int(c.level) << " " << Bags()->GetLastError();
    CItemInstance* chosen = Bags()->GetItemBySerial(dialog->m_StoneSerial);
    ASSERT_NE(chosen, nullptr) << c.target << " +" << int(c.level);
    EXPECT_EQ(chosen->m_ItemId, c.stone) << c.target << " +" << int(c.level);
    ASSERT_TRUE(Bags()->RemoveItemAt(0, 0, 0, true, 0));
    dialog->m_TargetSerial = 0;
  }
}

// The ranged sample luck stone serves steps to levels 3 to 5 only; the
// plain one every step.
TEST_F(SampleItemDialogTest, TheSampleLuckStonesServeTheirLevels) {
  CUiItemSmithing* dialog = items->GetUiItemSmithing();
  CItemInstance* sword = Give(SAMPLE_SWORD, 0, 0, 0);
  CItemInstance* plain = Give(LUCK_STONE, 0, 0, 1);
  CItemInstance* ranged = Give(RANGED_LUCK_STONE, 0, 0, 2);
  ASSERT_TRUE(sword && plain && ranged);
  for (uint8_t level = 0; level < 8; ++level) {
    sword->m_SmithLevel = level;
    EXPECT_TRUE(dialog->CanUseLuckItem(sword, plain, true)) << int(level);
    EXPECT_EQ(dialog->CanUseLuckItem(sword, ranged, true), level >= 2 && level <= 4) << int(level);
  }
}

// The blade is worn equipment (use type 1), which an enchant asks for.
TEST_F(SampleItemDialogTest, TheEnchantDialogRoutesTheSampleStonesToTheirSlots) {
  CUiItemEnchant* dialog = items->GetUiItemEnchant();
  dialog->Show();
  CItemInstance* blade = Give(SAMPLE_BLADE, 0, 0, 0);
  CItemInstance* center = Give(SAMPLE_ENCHANT_CENTER, 0, 0, 1);
  CItemInstance* right = Give(SAMPLE_ENCHANT_RIGHT, 0, 0, 2);
  ASSERT_TRUE(blade && center && right);
  for (int column : {0, 1, 2}) {
    ui::SUiEvent drag = Drag(0, column);
    dialog->OnFrameDragIn(dialog->W(CUiItemEnchant::EW_FRAME), &drag);
  }
  EXPECT_EQ(dialog->m_TargetSerial, blade->m_Serial);
  EXPECT_EQ(dialog->m_Center1Serial, center->m_Serial);
  EXPECT_EQ(dialog->m_RightSerial, right->m_Serial);
  EXPECT_TRUE(Bags()->CheckEnchant(blade->m_Serial, center->m_Serial, right->m_Serial)) << Bags()->GetLastError();
}

TEST_F(SampleItemDialogTest, TheIdentifyDialogTakesAGreenRingAndTheGreenTool) {
  CUiItemIdentify* dialog = items->GetUiItemIdentify();
  dialog->Show();
  // Attribute 4 of the sample is a green ring's (colour 2).
  CItemInstance* ring = items->CreateItemWithAttrib(SAMPLE_RING, 0, 4, 0, 0);
  ASSERT_NE(ring, nullptr);
  ring->m_AttribNum = 0;  // not identified yet
  ASSERT_TRUE(user->GetBag()->PutItemAt(ring, 0, 0, 0, 0));
  CItemInstance* tool = Give(GREEN_IDENTIFY, 0, 0, 1, 2);
  ASSERT_NE(tool, nullptr);
  for (int column : {0, 1}) {
    ui::SUiEvent drag = Drag(0, column);
    dialog->OnFrameDragIn(dialog->W(CUiItemIdentify::IW_FRAME), &drag);
  }
  EXPECT_EQ(dialog->m_ItemSerial, ring->m_Serial);
  EXPECT_EQ(dialog->m_ToolSerial, tool->m_Serial);
  EXPECT_EQ(ring->GetColor(), 2);
  EXPECT_TRUE(Bags()->CheckIdentify(ring->m_Serial, tool->m_Serial)) << Bags()->GetLastError();
}

TEST_F(SampleItemDialogTest, TheBirthDialogTakesTheSampleSeedAndNotTheHerbSeed) {
  CUiSFBirth* dialog = items->GetUiSFBirth();
  dialog->Show();
  CItemInstance* herb = Give(SAMPLE_SEED_HERB, 0, 0, 0);
  CItemInstance* seed = Give(FLASH_SEED, 0, 0, 1);
  ASSERT_TRUE(herb && seed);
  ui::SUiEvent drag = Drag(0, 0);
  dialog->OnSeedDragIn(dialog->Seed(), &drag);
  EXPECT_EQ(dialog->m_SeedSerial, 0u) << "a herb seed is no soul-flash seed";
  drag = Drag(0, 1);
  dialog->OnSeedDragIn(dialog->Seed(), &drag);
  EXPECT_EQ(dialog->m_SeedSerial, seed->m_Serial);
}

// The sample recipes of the life skill: two seeds make a healing potion,
// three a mana potion; seven seeds give three and two.
TEST_F(SampleItemDialogTest, TheComposeDialogListsTheSampleRecipesWithTheirCounts) {
  presenttest::TestSkillTable()->Add(kLifeSkill).ID = kLifeSkill;
  auto* skill = new CSkillInstance();
  skill->SetResId(kLifeSkill);
  skill->SetLevel(2);
  ASSERT_EQ(user->GetSkills()->AddSkill(skill), skill);
  ASSERT_NE(Give(SAMPLE_SEED_HERB, 0, 0, 0, 7), nullptr);
  ev_base::EvMemPacket record;
  record.BeginWrite();
  const uint16_t n = 2, first = 1, second = 2, cds = 0;
  record.WriteBytes(&n, 2);
  record.WriteBytes(&first, 2);
  record.WriteBytes(&second, 2);
  record.WriteBytes(&cds, 2);
  ev_base::EvMemPacket in;
  ASSERT_TRUE(in.LoadRaw(record.GetByteBuffer(), record.GetBytePosition(), nullptr, 0));
  items->Event_ItemComposeList(kLifeSkill, &in);
  CUiItemCompose* dialog = items->GetUiItemCompose();
  ASSERT_TRUE(dialog->IsShown());
  ASSERT_EQ(dialog->m_Recipes.size(), 2u);
  auto* list = dynamic_cast<ui::EvUiListBox*>(dialog->W(CUiItemCompose::CW_LIST));
  ASSERT_NE(list, nullptr);
  for (int row = 0; row < 2; ++row) {
    list->SelectRow(row);
    dialog->Refresh();
    const SItemCompose* recipe = dialog->GetRecipeAt(row);
    ASSERT_NE(recipe, nullptr);
    ASSERT_NE(items->FindItemClass(static_cast<uint32_t>(recipe->Product)), nullptr) << recipe->ID;
    EXPECT_EQ(dialog->GetMaxComposeCount(), recipe->ID == 1 ? 3 : 2) << recipe->ID;
  }
}

}  // namespace
}  // namespace itemclt
