// Escape in the world layer while the player is busy: the skill in use of
// the player's skill container goes to the skill client's stop request, the
// item in use of the player's bags to the item client's, both in one press
// that no window hide follows; with neither in use nothing is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"

namespace {

enum { SOME_SKILL = 77 };

int32_t Int32Of(const std::vector<uint8_t>& body) {
  int32_t value = 0;
  if (body.size() >= sizeof value) std::memcpy(&value, body.data(), sizeof value);
  return value;
}

class EscapeStopTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", "STRID,LAN\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    skills = FindGsSkillClt();
    ASSERT_NE(skills, nullptr);
    skills->m_pRemoteSender = &sender;
    auto* table = new CTestResTable<CSkillClass>();
    skills->SetSkillTable(table);
    CSkillClass& some = table->Add(SOME_SKILL);
    some.ID = SOME_SKILL;
    some.SkillMaxLevel = 1;
    ASSERT_NE(user->GetSkills()->FindOrAddSkill(SOME_SKILL, 1), nullptr);
    world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
  }

  CGsSkillClt* skills = nullptr;
  UiLayerWorld* world = nullptr;
};

TEST_F(EscapeStopTest, ASkillAndAnItemInUseAreBothStoppedAndNoWindowHides) {
  CItemInstance* potion = Give(itemclt::POTION, 0, 0, 0, 3);
  ASSERT_NE(potion, nullptr);
  ui::EvUiWidget* menu = world->GetSystemMenu().GetForm();
  world->RegisterWindow(menu);
  menu->Show();
  const struct {
    bool skill, item;
    std::vector<std::string> sent;
  } cases[] = {{false, false, {}},
               {true, false, {"cev_stop_use_a_skill"}},
               {false, true, {"cev_stop_use_a_item"}},
               {true, true, {"cev_stop_use_a_skill", "cev_stop_use_a_item"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.skill) + " " + std::to_string(c.item));
    if (c.skill)
      user->GetSkills()->BeginSkillUse(SOME_SKILL, nullptr, nullptr);
    else
      user->GetSkills()->EndSkillUse(0);
    if (c.item)
      user->GetBag()->UseItemBegin(0, 0, 0, nullptr);
    else
      user->GetBag()->UseItemEnd(0);
    ASSERT_EQ(user->GetSkills()->GetSkillInUse(), c.skill ? SOME_SKILL : 0);
    ASSERT_EQ(user->GetBag()->GetUsingItem(), c.item ? potion : nullptr);
    menu->Show();
    sender.sent.clear();
    world->OnKeyDown(27);
    EXPECT_EQ(SentNames(), c.sent);
    // A stop request claims the press: the window stays; without one it hides.
    EXPECT_EQ(menu->getVisible(), c.skill || c.item);
    for (const itemclt::SSent& s : sender.sent) {
      if (s.name == "cev_stop_use_a_skill") {
        EXPECT_EQ(Int32Of(s.body), SOME_SKILL);
      } else {
        EXPECT_EQ(static_cast<uint32_t>(Int32Of(s.body)), potion->m_Serial);
      }
    }
  }
}

}  // namespace
