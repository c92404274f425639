// The soul-flash birth and practice dialogs: the seed slot and its lock,
// the soul flash's own checks before a request, the shared progress bar,
// the 60-second wait after a successful practice and the script toggles.
#include <string>
#include <vector>

#include "base/core/ev_clock.h"
#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "script/game_script_reg_mgr_clt.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_soulflash_ui.h"
#include "ui/widgets/evui_progressbar.h"
#include "ui/evui_richtext.h"
#include "shared/misc/gs_localize.h"

namespace itemclt {
namespace {

enum { SEED = 860 };

uint32_t s_flashNow = 1000;
uint32_t FlashClock() { return s_flashNow; }

class SoulFlashDialogTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_SF_BIRTH_ERROR1,No seed\nMSG_SF_BIRTH_ERR3,Weapon too weak\n"
                    "MSG_SF_PRACTICE_ERR1,No soul flash\nmsg_sf_practice_1mincd,Wait a minute\n"
                    "msg_sf_birth_show,Being born\nmsg_sf_practice_show,Practising\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    saved = CUiSFDialog::s_pfnClock;
    CUiSFDialog::s_pfnClock = &FlashClock;
    birth = items->GetUiSFBirth();
    practice = items->GetUiSFPractice();
    inventory = items->GetUiItem();
    ASSERT_TRUE(birth && practice && inventory);
    CItemClass& seed = classes->Add(SEED);
    seed.m_ID = SEED;
    seed.m_Type = 67;
    seed.m_Party = ITEM_PARTY_ANY;
    seed.m_Name = "Seed";
    classes->Add(SWORD).m_MinLevel = 20;
    items->m_SoulFlash_Birth_Seconds = 10;
    items->m_SoulFlash_Practice_Seconds = 20;
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    CallLog().clear();
  }
  void TearDown() override {
    CUiSFDialog::s_pfnClock = saved;
    ItemClientTest::TearDown();
  }
  void DropSeed(int bag, int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(inventory->GetSlotButton(bag, row, column));
    birth->OnSeedDragIn(birth->Seed(), &drag);
  }
  bool Locked(int bag, int row, int column) const { return items->GetItemOperator()->IsGridLocked(bag, row, column); }
  double Bar() const {
    auto* bar = dynamic_cast<ui::EvUiProgressBar*>(birth->Progress());
    return bar ? bar->GetValue() : -1;
  }
  bool BarShown() const { return birth->Progress()->TestFlag(ui::UIFLAG_SHOW, false); }
  std::vector<std::string> Notices() const { return Calls("chat sysmsg"); }

  CUiSFBirth* birth = nullptr;
  CUiSFPractice* practice = nullptr;
  CUiItem* inventory = nullptr;
  uint32_t (*saved)() = nullptr;
};

}  // namespace

TEST_F(SoulFlashDialogTest, TheSeedSlotLocksItsSeedAndTheBirthAsksTheSoulFlashFirst) {
  ToggleSFBirthUi();
  ASSERT_TRUE(birth->IsShown());
  CItemInstance* seed1 = Give(SEED, 0, 0, 0);
  CItemInstance* seed2 = Give(SEED, 0, 0, 1);
  ASSERT_TRUE(Give(POTION, 0, 0, 2) && seed1 && seed2);
  DropSeed(0, 0, 2);
  EXPECT_EQ(birth->m_SeedSerial, 0u) << "only seeds";
  birth->StartBirth();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No seed"});
  DropSeed(0, 0, 0);
  DropSeed(0, 0, 1);
  EXPECT_EQ(birth->m_SeedSerial, seed2->m_Serial);
  EXPECT_FALSE(Locked(0, 0, 0));
  EXPECT_TRUE(Locked(0, 0, 1));
  // No weapon worn: the soul flash refuses with its own text.
  CallLog().clear();
  birth->StartBirth();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Weapon too weak"});
  EXPECT_TRUE(sender.sent.empty());
  CItemInstance* sword = NewItem(SWORD);
  ASSERT_NE(sword, nullptr);
  sword->m_Mark = 1;
  ASSERT_TRUE(user->GetEquipments()->EquipAt(sword, 0, false, 0));
  birth->StartBirth();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_soulflash_birth"});
  // The bar fills whether the form is open or not.
  items->Event_SfBirthBegin();
  EXPECT_FALSE(birth->IsShown());
  EXPECT_FALSE(Locked(0, 0, 1)) << "hiding unlocks the seed";
  EXPECT_EQ(birth->m_SeedSerial, seed2->m_Serial) << "the serial stays until the next Show";
  s_flashNow += 5000;
  birth->Update(16);
  EXPECT_TRUE(BarShown());
  EXPECT_DOUBLE_EQ(Bar(), 0.5);
  EXPECT_EQ(birth->Caption()->getText(), "Being born");
  items->Event_SfBirthEnd(true);
  EXPECT_FALSE(BarShown());
  EXPECT_EQ(birth->m_StartTime, 0u);
  ToggleSFBirthUi();
  EXPECT_EQ(birth->m_SeedSerial, 0u);
  ToggleSFBirthUi();
  EXPECT_FALSE(birth->IsShown());
}

TEST_F(SoulFlashDialogTest, APracticeWaitsAMinuteAfterSuccessAndItsBarMovesOnlyWhileClosed) {
  ToggleSFPracticeUi();
  ASSERT_TRUE(practice->IsShown());
  practice->StartPractice();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No soul flash"});
  EXPECT_TRUE(sender.sent.empty());
  // A failed end starts no wait; a successful one does, for 60 seconds.
  EvNowTime = 5000;
  practice->EndPractice(false);
  EXPECT_EQ(practice->m_LastSuccessTime, 0u);
  practice->EndPractice(true);
  EXPECT_EQ(practice->m_LastSuccessTime, 5000u);
  struct {
    uint32_t now;
    const char* notice;
  } waits[] = {{5000, "chat sysmsg 7 17 Wait a minute"},
               {5059, "chat sysmsg 7 17 Wait a minute"},
               {5060, "chat sysmsg 7 17 No soul flash"}};
  for (const auto& w : waits) {
    CallLog().clear();
    EvNowTime = w.now;
    practice->StartPractice();
    EXPECT_EQ(Notices(), std::vector<std::string>{w.notice}) << w.now;
  }
  // The practice bar: frozen while the form is open, moving while closed.
  items->Event_SfPracticeBegin();
  EXPECT_FALSE(practice->IsShown());
  s_flashNow += 10000;
  practice->Update(16);
  EXPECT_DOUBLE_EQ(Bar(), 0.5);
  EXPECT_EQ(practice->Caption()->getText(), "Practising");
  ToggleSFPracticeUi();
  s_flashNow += 5000;
  practice->Update(16);
  EXPECT_DOUBLE_EQ(Bar(), 0.5);
  // A creature entering the world ends both displays, told by the event;
  // any creature, not only the player.
  CGameUser* other = GetGameWorld()->CreateUser();
  ASSERT_NE(other, nullptr);
  GetEventBroadcast()->BroadcastEvent1(&g_evCreEnterWorld, EvArg('p', static_cast<const void*>(other)));
  EXPECT_EQ(practice->m_StartTime, 0u);
  EXPECT_FALSE(BarShown());
  items->Event_SfPracticeBegin();
  ASSERT_NE(practice->m_StartTime, 0u);
  items->OnCreEnterWorld(user);
  EXPECT_EQ(practice->m_StartTime, 0u);
  EXPECT_FALSE(BarShown());
}

}  // namespace itemclt

namespace itemclt {

// With no weapon worn the birth's weapon slot gets no hint at all, the
// practice's weapon and stone slots their empty texts; a worn weapon gives
// its item hint. The hints come as the desktop asks for them.
TEST_F(SoulFlashDialogTest, WithoutAWeaponTheSlotHintsFollowTheirEmptyRules) {
  GetLanDictionary()->Add("MSG_SF_PRAC_HINT1", "Wear a weapon");
  GetLanDictionary()->Add("MSG_SF_PRAC_HINT2", "No soul flash held");
  auto hint = [](ui::EvUiWidget* button) {
    button->SetHintRichText(ui::EvUiRichText());
    ui::SUiEvent event(ui::UIEVENT_HINT);
    button->m_OnHint.Fire(button, &event);
    std::string text;
    const ui::EvUiRichText& doc = button->GetHintRichText();
    for (int i = 0; i < doc.GetLineCount(); ++i)
      for (const ui::SUiRichTextItem& item : doc.GetLine(i)->items) text += item.text;
    return text;
  };
  EXPECT_EQ(hint(birth->Weapon()), "");
  EXPECT_EQ(hint(practice->Weapon()), "Wear a weapon");
  EXPECT_EQ(hint(practice->Stone()), "No soul flash held");
  CItemInstance* sword = NewItem(SWORD);
  ASSERT_NE(sword, nullptr);
  sword->m_Mark = 1;
  ASSERT_TRUE(user->GetEquipments()->EquipAt(sword, 0, false, 0));
  EXPECT_NE(hint(birth->Weapon()).find(sword->GetName()), std::string::npos);
  EXPECT_NE(hint(practice->Weapon()).find(sword->GetName()), std::string::npos);
}

// The two dialogs share one bar: the birth's end hides it even while the
// practice is the one using it.
TEST_F(SoulFlashDialogTest, TheBirthsEndHidesTheSharedBarWhateverUsesIt) {
  ASSERT_EQ(birth->Progress(), practice->Progress());
  items->Event_SfPracticeBegin();
  s_flashNow += 5000;
  practice->Update(16);
  ASSERT_TRUE(BarShown());
  items->Event_SfBirthEnd(true);
  EXPECT_FALSE(BarShown());
}

}  // namespace itemclt
