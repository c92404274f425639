// The corner texts of the action bar's slots, of the pet's order buttons, of
// the character page's illusion slot, of a loot entry, of the compose
// window's materials and of the mail window's item slots, as the sample
// layout draws them on
// the gl device: a count stands in its slot's bottom-right corner and the
// bound key's name in the top-left one, each drawn as its strokes alone,
// with no box filled behind it (a box shows as a white strip beside the icon).
#include <algorithm>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "dx8_test_support.h"
#include "game_client/present/present_action_test_support.h"
#include "gs_item/gs_item_compose_ui.h"
#include "gs_mail/gs_mail_clt.h"
#include "gs_mail/ui_mail.h"
#include "gs_npc/ui_loot_body.h"
#include "shared/gs_npc/loot_body.h"
#include "game_client/client_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "graph/evg_graph.h"
#include "item_gl_client.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_character_attrib.h"
#include "ui/ui_key_setting.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_pet.h"
#include "ui/ui_shortcut.h"

namespace slot_corner_texts_gl_test {
namespace {

using worldgl::Near;

// The second corner text, which the widget keeps to itself.
struct UltraTextPeek : ui::EvUiWidget {
  static const std::string& Text2(const ui::EvUiWidget* w) { return (w->*(&UltraTextPeek::m_ultraText2)).text; }
};

// Where two pictures differ inside a rectangle: the bounds and the number
// of pixels that changed.
struct Change {
  int left, top, right, bottom, count;
};

// The bag items' client with a life skill learned and its recipes, which the
// server lists for the compose window.
class ComposeClient : public worldgl::GlBagItemsClient {
 public:
  enum { ORE = 900, WOOD = 901, LIFE_SKILL = 3 };
  bool Begin() {
    if (!GlBagItemsClient::Begin()) return false;
    m_recipes = new CTestResTable<SItemCompose>();
    items->UseComposeTable()->SetTable(m_recipes);
    return itemclt::AddMaterialsAndLifeSkill(classes, user, ORE, WOOD, LIFE_SKILL) != nullptr;
  }
  void Recipe(int id, std::vector<int32_t> materials, std::vector<int32_t> counts) {
    SItemCompose& r = m_recipes->Add(id);
    r.ID = id;
    r.Product = itemclt::SWORD;
    r.NeedSkill = LIFE_SKILL;
    r.NeedSkillLev = 1;
    r.Materials = materials;
    r.MaterialNums = counts;
  }
  // The server's recipe list for the life skill, which opens the window.
  void List(std::vector<uint16_t> ids) {
    ASSERT_TRUE(itemclt::DeliverComposeList(items, LIFE_SKILL, ids));
  }

 private:
  CTestResTable<SItemCompose>* m_recipes = nullptr;
};

template <class Client>
class CornerTextsGlTest : public worldgl::DesktopGlTest<Client> {
 protected:
  using worldgl::DesktopGlTest<Client>::m_client;
  std::vector<DWORD> Draw() { return worldgl::DesktopGlTest<Client>::Draw(&m_width); }
  Change Compare(const std::vector<DWORD>& a, const std::vector<DWORD>& b, const ui::SUiRect& r) {
    Change c{r.right, r.bottom, r.left, r.top, 0};
    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && size_t(r.right) < m_width && size_t(r.bottom) * m_width < a.size() &&
                a.size() == b.size())
        << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " in " << m_width << " " << a.size() << " " << b.size();
    if (r.left < 0 || r.top < 0 || size_t(r.right) >= m_width || (size_t(r.bottom) + 1) * m_width > a.size() ||
        a.size() != b.size())
      return c;
    for (int y = r.top; y <= r.bottom; ++y)
      for (int x = r.left; x <= r.right; ++x) {
        const size_t at = size_t(y) * m_width + size_t(x);
        if (Near(a[at], b[at], 8)) continue;
        ++c.count;
        c.left = std::min(c.left, x), c.right = std::max(c.right, x);
        c.top = std::min(c.top, y), c.bottom = std::max(c.bottom, y);
      }
    return c;
  }
  // Only strokes: between them the slot shows as it does without the text.
  void ExpectStrokesOnly(const Change& c, const char* what) {
    const int area = (c.right - c.left + 1) * (c.bottom - c.top + 1);
    EXPECT_LT(c.count * 10, area * 9) << what << ": " << c.count << " of the " << area
                                      << " pixels around the text changed";
  }
  void ExpectTopLeft(const Change& c, const ui::SUiRect& r, const char* what) {
    ASSERT_GT(c.count, 0) << what << " is drawn";
    const int middleX = (r.left + r.right) / 2, middleY = (r.top + r.bottom) / 2;
    EXPECT_LT(c.right, middleX) << what << "'s right edge " << c.right << " in the slot " << r.left << "-" << r.right;
    EXPECT_LT(c.bottom, middleY) << what << "'s foot " << c.bottom << " in the slot " << r.top << "-" << r.bottom;
    EXPECT_LE(c.left, r.left + 6) << what << " starts at the slot's left edge";
    ExpectStrokesOnly(c, what);
  }
  void ExpectBottomRight(const Change& c, const ui::SUiRect& r, const char* what) {
    ASSERT_GT(c.count, 0) << what << " is drawn";
    const int middleX = (r.left + r.right) / 2, middleY = (r.top + r.bottom) / 2;
    EXPECT_GT(c.left, middleX) << what << "'s left edge " << c.left << " in the slot " << r.left << "-" << r.right;
    EXPECT_GT(c.top, middleY) << what << "'s top " << c.top << " in the slot " << r.top << "-" << r.bottom;
    EXPECT_GE(c.right, r.right - 6) << what << " ends at the slot's right edge";
    ExpectStrokesOnly(c, what);
  }
  // The slot drawn with its count, then with the count cleared: what
  // differs is the count's drawing, in the slot's bottom-right corner.
  void ExpectCountBottomRight(ui::EvUiWidget* slot, const char* what) {
    const std::vector<DWORD> counted = Draw();
    slot->SetUltraText1Ex("", 0x00020002, 0, 0xFFFFFFFF, 0);
    const std::vector<DWORD> bare = Draw();
    const ui::SUiRect r = slot->GetRect();
    ExpectBottomRight(Compare(counted, bare, r), r, what);
  }

  UINT m_width = 0;
};

class SlotCornerTextsGlTest : public CornerTextsGlTest<worldgl::GlBagItemsClient> {
 protected:
  void TearDown() override {
    g_uiKeySetting.OnSetUser(nullptr);
    if (CUiShortcut* bar = GetUiShortcut()) bar->ClearAll();
    if (m_client.User()) m_client.User()->m_illItem = 0;
    CornerTextsGlTest::TearDown();
  }
};

using ComposeCornerTextsGlTest = CornerTextsGlTest<ComposeClient>;

TEST_F(SlotCornerTextsGlTest, AnActionBarItemsCountAndKeyStandInTheirCornersWithNothingBesideThem) {
  ASSERT_NE(m_client.GiveItem(itemclt::POTION, 0, 0, 1, 5), nullptr);
  clienttest::Put("misc/default_key_setting.dat", "$a 1 MainShortcut(1)\r\n$b 2 MainShortcut(2)\r\n");
  g_uiKeySetting.OnSetUser(m_client.User());
  CUiShortcut* bar = GetUiShortcut();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->SetItemShortcut(itemclt::POTION, 1, 1), 1);
  SUiShortcut* slot = bar->GetMainSlot(0, 1);
  ui::EvUiWidget* button = slot->pBtnShortcut;
  ASSERT_NE(button, nullptr);
  bar->Tick(16, 1000);
  ASSERT_EQ(button->GetUltraText1(), "5");
  ASSERT_TRUE(button->getVisible());
  const std::string key = UltraTextPeek::Text2(button);
  ASSERT_FALSE(key.empty()) << "no key is named for the slot" << m_client.Log();
  const ui::SUiRect r = button->GetRect();
  const std::vector<DWORD> both = Draw();
  // The same slot without its count, then without its key too: what
  // differs is each text's drawing.
  m_client.User()->GetBag()->GetItem(0, 0, 1)->m_Count = 1;
  button->SetUltraText1Ex("", 0x00020002, 0, 0xFFFFFFFF, 0);
  const std::vector<DWORD> keyOnly = Draw();
  button->SetUltraText2Ex("", 0, 0, 0xFFFFFFFF, 0);
  const std::vector<DWORD> bare = Draw();
  SCOPED_TRACE("the slot " + std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) +
               "," + std::to_string(r.bottom));
  ExpectBottomRight(Compare(both, keyOnly, r), r, "the count");
  ExpectTopLeft(Compare(keyOnly, bare, r), r, "the key");
}

TEST_F(SlotCornerTextsGlTest, ThePetBarsKeyNamesStandInTheirTopLeftCornersWithNothingBesideThem) {
  clienttest::Put("misc/default_key_setting.dat", "$a 1 PetShortcut(1)\r\n$b 2 PetShortcut(2)\r\n");
  g_uiKeySetting.OnSetUser(m_client.User());
  CUiPet& pets = GetUiLayerWorld()->GetPetPanel();
  pets.Show();
  for (ui::EvUiWidget* button : {static_cast<ui::EvUiWidget*>(pets.GetAttackButton()),
                                 static_cast<ui::EvUiWidget*>(pets.GetReturnButton())}) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->getVisible());
    const std::string key = UltraTextPeek::Text2(button);
    ASSERT_FALSE(key.empty()) << "no key is named for the button";
    SCOPED_TRACE(key);
    const std::vector<DWORD> named = Draw();
    button->SetUltraText2Ex("", 0, 0, 0xFFFFFFFF, 0);
    const std::vector<DWORD> bare = Draw();
    ExpectTopLeft(Compare(named, bare, button->GetRect()), button->GetRect(), "the key");
  }
}

TEST_F(SlotCornerTextsGlTest, TheIllusionSlotsCountStandsInItsBottomRightCornerWithNothingBesideIt) {
  ASSERT_NE(m_client.GiveItem(itemclt::POTION, 0, 0, 0, 4), nullptr);
  CUiCharacterAttrib& panel = GetUiLayerWorld()->GetAttributePanel();
  m_client.User()->m_illItem = itemclt::POTION;
  panel.Show();
  panel.SwitchPage(CUiCharacterAttrib::PAGE_ILLUSION);
  ui::EvUiWidget* slot = panel.GetWidget(CUiCharacterAttrib::W_ILLUSION_ITEM);
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(slot->GetUltraText1(), "4");
  ASSERT_TRUE(slot->getVisible());
  ExpectCountBottomRight(slot, "the count");
}

TEST_F(SlotCornerTextsGlTest, ALootEntrysStackCountStandsInItsBottomRightCornerWithNothingBesideIt) {
  SLootBody body;
  SDropItem* potions = new SDropItem();
  potions->m_kind = DROP_KIND_ITEM;
  potions->m_pItem = m_client.MakeItem(itemclt::POTION, 5);
  ASSERT_NE(potions->m_pItem, nullptr);
  ASSERT_TRUE(body.AddItem(potions));
  CUiLootBody loot;
  ASSERT_TRUE(loot.Init());
  loot.SetEntries(&body);
  loot.Show();
  ui::EvUiWidget* button = loot.GetItemButton(0);
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->getVisible());
  ASSERT_EQ(button->GetUltraText1(), "5");
  ExpectCountBottomRight(button, "the count");
  loot.Hide();
}

TEST_F(ComposeCornerTextsGlTest, AMaterialsHeldAndNeededCountStandsInItsBottomRightCornerWithNothingBesideIt) {
  m_client.Recipe(30, {ComposeClient::ORE, ComposeClient::WOOD}, {3, 2});
  ASSERT_NE(m_client.GiveItem(ComposeClient::ORE, 0, 0, 0, 1), nullptr);
  ASSERT_NE(m_client.GiveItem(ComposeClient::WOOD, 0, 0, 1, 5), nullptr);
  m_client.List({30});
  CUiItemCompose* dialog = m_client.Items()->GetUiItemCompose();
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->IsShown()) << m_client.Log();
  // One held short of its need (its slot shaded), one held in plenty.
  const struct {
    CUiItemCompose::EWidget slot;
    const char* count;
  } cases[] = {{CUiItemCompose::CW_MAT1, "1/3"}, {CUiItemCompose::CW_MAT2, "5/2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    ui::EvUiWidget* button = dialog->W(c.slot);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->getVisible());
    ASSERT_EQ(button->GetUltraText1(), c.count);
    ExpectCountBottomRight(button, "the count");
  }
}

// A stack of potions mailed in and one put on the compose page's slot: the
// count stands in each slot's bottom-right corner as the bag shows it.
TEST_F(SlotCornerTextsGlTest, AMailedStacksCountStandsInItsSlotsBottomRightCornerOnBothMailPages) {
  CGameSystemMail_Clt mail;
  mail.SetSystemId(SYSTEM_DATA_SLOTS - 4);
  ASSERT_TRUE(mail.Init(nullptr)) << m_client.Log();
  mail.OnCreEnterWorld(m_client.User());
  struct Leave {
    CGameSystemMail_Clt& mail;
    CGameUser* user;
    ~Leave() {
      mail.OnCreLeaveWorld(user);
      mail.Exit();
    }
  } leave{mail, m_client.User()};
  SMailInfo sent;
  sent.id = 1;
  sent.senderid = 5;
  sent.sendername = "Bob";
  sent.title = "potions";
  sent.haveaccessory = 1;
  sent.accessory.item = m_client.MakeItem(itemclt::POTION, 5);
  ASSERT_NE(sent.accessory.item, nullptr);
  ASSERT_TRUE(mail.GetMailList(m_client.User())->AddMail(sent));
  mail.OnRecv_UserViewMail(3);
  CUiMail* window = mail.GetMailWindow();
  ASSERT_TRUE(window->IsVisible());
  ui::EvUiWidget* icon = window->GetRecvForm()->GetRow(0).icon;
  ASSERT_EQ(icon->GetUltraText1(), "5");
  ExpectCountBottomRight(icon, "the mailed count");

  CItemInstance* potions = m_client.GiveItem(itemclt::POTION, 0, 0, 1, 4);
  ASSERT_NE(potions, nullptr);
  clienttest::ClickUiWidget("layWorld.frmMail.btnSend");
  CMailSendForm* send = window->GetSendForm();
  ASSERT_TRUE(send->IsVisible());
  send->SetAttachment(potions);
  ui::EvUiWidget* slot = send->GetSlot();
  ASSERT_EQ(slot->GetUltraText1(), "4");
  ExpectCountBottomRight(slot, "the attached count");
  send->Reset();
}

}  // namespace
}  // namespace slot_corner_texts_gl_test
