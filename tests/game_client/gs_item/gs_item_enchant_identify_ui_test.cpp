// The enchant and identify dialogs over the sample world layout: what their
// slots take, the enchant preview, the requests with their refusals, the
// identify bar and its stop requests, and the outcomes.
#include <string>
#include <vector>

#include "gs_item/item_operator_clt.h"
#include "item_client_fixture.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/misc/game_expression.h"
#include "support/call_log.h"
#include "ui/evui_widget.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_enchant_ui.h"
#include "gs_item/gs_item_identify_ui.h"
#include "ui/widgets/evui_progressbar.h"

namespace itemclt {
namespace {

enum { RING = 510, ODD = 511, CHARM = 856, RUNE = 855, TOOL = 830 };

uint32_t s_enchantNow = 1000;
uint32_t EnchantClock() { return s_enchantNow; }

class ItemDialogTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_ENCHANT_ERROR4,Not enchantable\nMSG_ENCHANT_ERROR5,No charm\nMSG_ENCHANT_ERROR6,No rune\n"
                    "MSG_ENCHANT_ERROR7,Enchanted already\nMSG_ENCHANT_ERROR8,No target\n"
                    "MSG_USE_ERROR_OTHER,Busy\nMSG_ITEM_GEMMY_SUCCESS,Enchanted\nMSG_ITEM_GEMMY_FAILED,Not enchanted\n"
                    "MSG_FUSE_ERROR2,No item\nMSG_FUSE_ERROR3,No tool\nMSG_FUSE_ERROR4,Nothing to identify\n"
                    "MSG_IDENTIFY_ERROR4,Identified already\nMSG_IDENTIFY_ERROR5,Wrong tool\n"
                    "MSG_IDENTIFY_SUCCESS,Identified\nMSG_IDENTIFY_FAIL,Not identified\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    inventory = items->GetUiItem();
    struct {
      uint16_t id;
      int type;
      const char* param;
    } rows[] = {{RING, 9, ""}, {ODD, 10, ""}, {CHARM, 56, ""}, {RUNE, 55, "70000"}, {TOOL, 30, "0"}};
    for (const auto& r : rows) AddTemplate(r.id, r.type).m_OtherParam = r.param;
    user->ChangeSpecialState(SS_USE_ITEM, true, false);
    CallLog().clear();
  }
  ui::SUiEvent Drag(int bag, int row, int column) {
    ui::SUiEvent drag(0);
    drag.Arg1 = reinterpret_cast<uintptr_t>(inventory->GetSlotButton(bag, row, column));
    return drag;
  }
  std::vector<std::string> Notices() const { return Calls("chat sysmsg"); }
  CUiItem* inventory = nullptr;
};

class EnchantTest : public ItemDialogTest {
 protected:
  void SetUp() override {
    ItemDialogTest::SetUp();
    dialog = items->GetUiItemEnchant();
    items->Event_ItemEnchantShow(0);
    ASSERT_TRUE(dialog->IsShown());
  }
  void DropOn(CUiItemEnchant::EWidget slot, int bag, int row, int column) {
    ui::SUiEvent drag = Drag(bag, row, column);
    ui::EvUiWidget* to = dialog->W(slot);
    if (slot == CUiItemEnchant::EW_TARGET) dialog->OnTargetDragIn(to, &drag);
    if (slot == CUiItemEnchant::EW_CENTER1) dialog->OnCenter1DragIn(to, &drag);
    if (slot == CUiItemEnchant::EW_RIGHT) dialog->OnRightDragIn(to, &drag);
    if (slot == CUiItemEnchant::EW_FRAME) dialog->OnFrameDragIn(to, &drag);
  }
  CUiItemEnchant* dialog = nullptr;
};

class IdentifyTest : public ItemDialogTest {
 protected:
  void SetUp() override {
    ItemDialogTest::SetUp();
    saved = CUiItemIdentify::s_pfnClock;
    CUiItemIdentify::s_pfnClock = &EnchantClock;
    attribs = new CTestResTable<SAttribAddtion>();
    items->UseAttribTable()->SetTable(attribs);
    SAttribAddtion& a = attribs->Add(7);
    a.ID = 7;
    a.FactorColor = 1;
    a.m_pExprs[0] = GetGameExpression()->Compile("1");
    a.m_pExprs[1] = GetGameExpression()->Compile("2");
    dialog = items->GetUiItemIdentify();
    items->Event_ItemIdentifyShow(0);
    ASSERT_TRUE(dialog->IsShown());
  }
  void TearDown() override {
    CUiItemIdentify::s_pfnClock = saved;
    ItemDialogTest::TearDown();
  }
  CUiItemIdentify* dialog = nullptr;
  CTestResTable<SAttribAddtion>* attribs = nullptr;
  uint32_t (*saved)() = nullptr;
};

}  // namespace

TEST_F(EnchantTest, TheTargetSlotTakesKindsOneToNineWithoutAnEnchant) {
  CItemInstance* ring = Give(RING, 0, 0, 0);
  CItemInstance* odd = Give(ODD, 0, 0, 1);
  CItemInstance* sword = Give(SWORD, 0, 0, 2);
  ASSERT_TRUE(ring && odd && sword);
  sword->SetEnchantAttrib(3);
  struct {
    int column;
    uint32_t taken;
    const char* notice;
  } cases[] = {{1, 0, "chat sysmsg 7 17 Not enchantable"},
               {2, 0, "chat sysmsg 7 17 Enchanted already"},
               {0, ring->m_Serial, nullptr}};
  for (const auto& c : cases) {
    CallLog().clear();
    DropOn(CUiItemEnchant::EW_TARGET, 0, 0, c.column);
    EXPECT_EQ(dialog->m_TargetSerial, c.taken) << c.column;
    EXPECT_EQ(Notices(), c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>()) << c.column;
  }
  // The charm and the rune go only to their own slots; the form routes them.
  CItemInstance* charm = Give(CHARM, 0, 1, 0);
  CItemInstance* rune = Give(RUNE, 0, 1, 1);
  DropOn(CUiItemEnchant::EW_CENTER1, 0, 1, 1);
  DropOn(CUiItemEnchant::EW_RIGHT, 0, 1, 0);
  EXPECT_EQ(dialog->m_Center1Serial, 0u);
  EXPECT_EQ(dialog->m_RightSerial, 0u);
  DropOn(CUiItemEnchant::EW_FRAME, 0, 1, 0);
  DropOn(CUiItemEnchant::EW_FRAME, 0, 1, 1);
  EXPECT_EQ(dialog->m_Center1Serial, charm->m_Serial);
  EXPECT_EQ(dialog->m_RightSerial, rune->m_Serial);
  EXPECT_FALSE(items->GetItemOperator()->IsGridLocked(0, 1, 0)) << "the dialog locks nothing";
  // Dragged out onto nothing, a slot empties.
  dialog->OnSlotDragNull(dialog->W(CUiItemEnchant::EW_RIGHT), nullptr);
  EXPECT_EQ(dialog->m_RightSerial, 0u);
}

TEST_F(EnchantTest, ThePreviewCarriesTheRunesAttributeKeptToSixteenBits) {
  CItemInstance* ring = Give(SWORD, 0, 0, 0);
  Give(CHARM, 0, 0, 1);
  CItemInstance* rune = Give(RUNE, 0, 0, 2);
  ASSERT_TRUE(ring && rune);
  DropOn(CUiItemEnchant::EW_TARGET, 0, 0, 0);
  DropOn(CUiItemEnchant::EW_CENTER1, 0, 0, 1);
  EXPECT_EQ(dialog->GetPreview(), nullptr);
  DropOn(CUiItemEnchant::EW_RIGHT, 0, 0, 2);
  ASSERT_NE(dialog->GetPreview(), nullptr);
  EXPECT_EQ(dialog->GetPreview()->m_EnchantAttrib, 4464) << "70000 kept to 16 bits";
  EXPECT_EQ(dialog->GetPreview()->m_Bind, 1);
  EXPECT_NE(dialog->GetPreview()->m_Serial, 0u);
  EXPECT_EQ(ring->m_EnchantAttrib, 0) << "the target itself is untouched";
  EXPECT_TRUE(dialog->W(CUiItemEnchant::EW_PREVIEW)->TestFlag(ui::UIFLAG_HINT, false));
  for (const char* param : {"", "abc"}) {
    classes->Add(RUNE).m_OtherParam = param;
    dialog->Refresh();
    ASSERT_NE(dialog->GetPreview(), nullptr);
    EXPECT_EQ(dialog->GetPreview()->m_EnchantAttrib, 0) << param;
  }
  // The shared check refusing: no preview, no hint, no notice until OK.
  user->ChangeSpecialState(SS_USE_ITEM, false, false);
  dialog->Refresh();
  EXPECT_EQ(dialog->GetPreview(), nullptr);
  EXPECT_FALSE(dialog->W(CUiItemEnchant::EW_PREVIEW)->TestFlag(ui::UIFLAG_HINT, false));
  EXPECT_TRUE(Notices().empty());
  dialog->OnEnchantClick(nullptr, nullptr);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Busy"});
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(EnchantTest, OkNamesTheEmptySlotOrSendsAndTheResultEmptiesTheSlots) {
  Give(SWORD, 0, 0, 0);
  Give(CHARM, 0, 0, 1);
  Give(RUNE, 0, 0, 2);
  struct {
    CUiItemEnchant::EWidget fill;
    int column;
    const char* notice;
  } steps[] = {{CUiItemEnchant::EW_TARGET, 0, "chat sysmsg 7 17 No target"},
               {CUiItemEnchant::EW_CENTER1, 1, "chat sysmsg 7 17 No charm"},
               {CUiItemEnchant::EW_RIGHT, 2, "chat sysmsg 7 17 No rune"}};
  for (const auto& s : steps) {
    CallLog().clear();
    dialog->OnEnchantClick(nullptr, nullptr);
    EXPECT_EQ(Notices(), std::vector<std::string>{s.notice});
    DropOn(s.fill, 0, 0, s.column);
  }
  EXPECT_TRUE(sender.sent.empty());
  dialog->OnEnchantClick(nullptr, nullptr);
  dialog->OnEnchantClick(nullptr, nullptr);
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"cev_item_enchant", "cev_item_enchant"}));
  EXPECT_EQ(sender.sent[0].body.size(), 12u);
  CallLog().clear();
  items->Event_ItemEnchantResult(false);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 18 Not enchanted"});
  EXPECT_EQ(dialog->m_TargetSerial + dialog->m_Center1Serial + dialog->m_RightSerial, 0u);
  EXPECT_EQ(dialog->GetPreview(), nullptr);
}

TEST_F(IdentifyTest, TheItemSlotRefusesWhatHasNothingLeftToIdentify) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  CItemInstance* tool = Give(TOOL, 0, 0, 1);
  ASSERT_TRUE(sword && tool);
  struct {
    uint16_t attrib;
    uint8_t count;
    bool taken;
    const char* notice;
  } cases[] = {{0, 0, false, "chat sysmsg 7 17 Nothing to identify"},
               {7, 2, false, "chat sysmsg 7 17 Identified already"},
               {7, 1, true, nullptr}};
  for (const auto& c : cases) {
    CallLog().clear();
    sword->m_AttribId = c.attrib;
    sword->m_AttribNum = c.count;
    ui::SUiEvent drag = Drag(0, 0, 0);
    dialog->OnItemDragIn(dialog->W(CUiItemIdentify::IW_ITEM), &drag);
    EXPECT_EQ(dialog->m_ItemSerial, c.taken ? sword->m_Serial : 0u) << int(c.count);
    EXPECT_EQ(Notices(), c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>());
  }
  // The tool slot takes anything; the form sends kinds 30..36 to it.
  ui::SUiEvent drag = Drag(0, 0, 0);
  dialog->OnToolDragIn(dialog->W(CUiItemIdentify::IW_TOOL), &drag);
  EXPECT_EQ(dialog->m_ToolSerial, sword->m_Serial);
  drag = Drag(0, 0, 1);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  EXPECT_EQ(dialog->m_ToolSerial, tool->m_Serial);
  // Show on the open dialog keeps both slots.
  dialog->Show();
  EXPECT_EQ(dialog->m_ItemSerial, sword->m_Serial);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(IdentifyTest, TheRequestRunsItsBarAndCancellingAsksTwiceWhileItRuns) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  Give(TOOL, 0, 0, 1);
  sword->m_AttribId = 7;
  dialog->StartIdentify();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No item"});
  ui::SUiEvent drag = Drag(0, 0, 0);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  CallLog().clear();
  dialog->StartIdentify();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 No tool"});
  drag = Drag(0, 0, 1);
  dialog->OnFrameDragIn(dialog->GetFrame(), &drag);
  // An idle close asks the server once.
  dialog->OnFrameHide();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_item_stop_identify"});
  sender.sent.clear();
  // The shared check: a tool of the wrong colour.
  classes->Add(TOOL).m_Type = 31;
  CallLog().clear();
  dialog->StartIdentify();
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 17 Wrong tool"});
  classes->Add(TOOL).m_Type = 30;
  s_enchantNow = 10000;
  dialog->StartIdentify();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_identify"});
  EXPECT_EQ(sender.sent[0].body.size(), 8u);
  EXPECT_FALSE(dialog->W(CUiItemIdentify::IW_OK)->getEnable());
  auto* bar = dynamic_cast<ui::EvUiProgressBar*>(dialog->W(CUiItemIdentify::IW_PROGRESS));
  ASSERT_NE(bar, nullptr);
  s_enchantNow = 12500;
  dialog->Update(16);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 0.5);
  s_enchantNow = 16000;
  dialog->Update(16);
  EXPECT_DOUBLE_EQ(bar->GetValue(), 1.0) << "full after five seconds, until the result";
  EXPECT_NE(dialog->m_StartTime, 0u);
  sender.sent.clear();
  dialog->OnFrameHide();
  EXPECT_EQ(SentNames(), (std::vector<std::string>{"cev_item_stop_identify", "cev_item_stop_identify"}));
  CallLog().clear();
  items->Event_ItemIdentifyResult(true);
  EXPECT_EQ(Notices(), std::vector<std::string>{"chat sysmsg 7 18 Identified"});
  EXPECT_EQ(dialog->m_StartTime, 0u);
  EXPECT_TRUE(dialog->W(CUiItemIdentify::IW_OK)->getEnable());
  EXPECT_FALSE(bar->TestFlag(ui::UIFLAG_SHOW, false));
}

}  // namespace itemclt
