// The inventory window's item actions: the right click by use and item type,
// the cursor modes with their refusals, the questions and what their OK
// buttons send, deletion, drops on the equipment and the model, and the
// action bar's item shortcuts.
#include <evplat/win32/kernel.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client_events.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_world.h"
#include "game_client.h"
#include "game_cursor.h"
#include "gs_item/item_operator_clt.h"
#include "gs_murder/gs_murder_clt.h"
#include "item_client_fixture.h"
#include "game_client/present/present_creature_test_support.h"
#include "present/present.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_events.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/gs_skill/skill_records.h"
#include "support/call_log.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetcontainer.h"
#include "gs_item/gs_item_clt_ui.h"
#include "gs_item/gs_item_dialogs_ui.h"
#include "gs_item/gs_item_see_equip_ui.h"
#include "ui/ui_main.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_message_box.h"
#include "ui/ui_events.h"
#include "ui/ui_popmenu.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_shortcut.h"
#include "ui/widgets/evui_editbox.h"

namespace itemclt {
// The client's skill system whose operator records the uses handed to it.
class CGsSkillCltRecordingTest : public CGsSkillCltTest {
  EV_OBJECT_DECLARE(CGsSkillCltRecordingTest)

 public:
  ISkillOperator* GetSkillOperator() override { return &m_recorder; }

 private:
  CRecordingSkillOperator m_recorder;
};
EV_OBJECT_IMPLEMENT(CGsSkillCltRecordingTest, CGsSkillCltTest, 0, nullptr)

namespace {

// Claims every right click, as a trade window would.
class RClickTaker : public ev_base::EvObject {
  EV_OBJECT_DECLARE(RClickTaker)

 public:
  ~RClickTaker() override { FreeAllSubscriptions(this); }
  void OnRClicked(void*, void* handled) { *static_cast<uint8_t*>(handled) = 1; }
};
EV_OBJECT_IMPLEMENT(RClickTaker, ev_base::EvObject, 0, nullptr)

// Templates of the tools; each id is its item type plus 1000.
uint16_t Tool(int type) { return static_cast<uint16_t>(1000 + type); }

std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class UiItemActionsTest : public ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv",
                    "STRID,LAN\n"
                    "MSG_EQUIP_CONFIRM,Bind %s?\nMSG_EQUIP_CONFIRM_,Equip\n"
                    "MSG_DEL_CONFIRM,Delete %s?\nMSG_DEL_CONFIRM_,Delete\n"
                    "MSG_DECOMP_CONFIRM,Decompose %s?\nMSG_DECOMP_ERROR1,Not decomposable\n"
                    "MSG_DECOMP_ERROR4,Skill too low\nmsg_gtob_must_weaarm,Weapons and armour only\n"
                    "msg_gtob_must_green,Wrong colour\nmsg_gtob_ask,Turn %s blue?\n"
                    "msg_soul_binded_already,Bound already\nmsg_soul_notbinded,Not bound\n"
                    "msg_soulbind_ask,Bind it?\nmsg_soulbindclear_ask,Unbind it?\n"
                    "MSG_ITEM_TIMELIMIT,Expired\nitem_cannot_delete,Cannot delete\n"
                    "msg_trade_forbid_self,Wait %d minutes\nMSG_CLEARSMALLPETPOINTS_ASK,Clear points?\n"
                    "msg_input_callfriend,Whom?\nmsg_input_bulletin_to,To whom?\n"
                    "msg_input_bulletin_content,What?\nMSG_NEED_LEV,Level \n"
                    "msg_toconvetmoney_toosmall,Too small\nmsg_toconvetmoney_toolarge,Too large\n"
                    "msg_toconvetmoney_confirm,Convert?\n"
                    "item_click_soulflash,Right click to hold\nitem_click_equip,Right click to wear\n");
    // Casts through a skill reach the skill system's operator, which records them.
    skillClass = "CGsSkillCltRecordingTest";
    // The contract item opens the murder system's window.
    moreSystems = "murder = CGsMurderClt\n";
    clienttest::Put("local/common/config/murder.lua", "Murder_Enable = true\n");
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    inventory = items->GetUiItem();
    op = items->GetItemOperator();
    ASSERT_TRUE(inventory && op);
    CUiItem::s_pfnShiftDown = &ShiftFree;
    savedClock = CItemOperator_Clt::s_pfnClock;
    CItemOperator_Clt::s_pfnClock = &Clock;
    s_now += 10000;  // no equip guard left from an earlier test
    ASSERT_EQ(GetGameCursor()->Init(nullptr), 1);
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    for (int type : {53, 54, 57, 58, 59, 69, 70, 71, 77, 81, 84, 85, 92, 93, 95}) {
      CItemClass& c = classes->Add(Tool(type));
      c.m_ID = Tool(type);
      c.m_Type = type;
      c.m_UseType = 3;
      c.m_Party = ITEM_PARTY_ANY;
      c.m_Name = "Tool";
      c.m_bCanDelete = true;
    }
    for (uint16_t id : {SWORD, HELM, POTION}) classes->Add(id).m_bCanDelete = true;
    classes->Add(SWORD).m_WorstColor = 2;
    GetSkillUses().clear();
    CallLog().clear();
    g_nForbidTradeInterval = 10;
    user->m_enterWorldTime = 1;
    // The client's server clock, which the trade protection reads.
    client = new CGameClient();
    SetGameClient(client);
    client->SetServerTimeSync(100000, 0, timeGetTime());
  }
  void TearDown() override {
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    CItemOperator_Clt::s_pfnClock = savedClock;
    GetSkillUses().clear();
    ItemClientTest::TearDown();
  }
  static uint32_t Clock() { return s_now; }

  ui::EvUiWidget* Slot(int bag, int row, int column) { return inventory->GetSlotButton(bag, row, column); }
  std::vector<uint8_t> Body(size_t i) const { return i < sender.sent.size() ? sender.sent[i].body : std::vector<uint8_t>(); }
  // The newest message box, or null.
  ui::EvUiMessageBox* LastBox() const {
    const size_t n = g_pUiMain->GetMessageBoxCount();
    return n ? g_pUiMain->GetMessageBox(n - 1) : nullptr;
  }
  ui::EvUiInputBox* LastInput() const {
    const size_t n = g_pUiMain->GetInputBoxCount();
    return n ? g_pUiMain->GetInputBox(n - 1) : nullptr;
  }
  std::string LastQuestion() const {
    ui::EvUiMessageBox* box = LastBox();
    return box && box->IsFormVisible() ? box->GetMessage()->getText() : std::string();
  }
  void CloseBoxes() {
    g_pUiMain->CloseMessageBoxes();
    g_pUiMain->CloseInputBoxes();
  }
  void Learn(int32_t id, uint8_t level) {
    auto* skill = new CSkillInstance();
    skill->SetResId(id);
    skill->SetLevel(level);
    ASSERT_EQ(user->GetSkills()->AddSkill(skill), skill);
  }
  int32_t Cursor() const { return GetGameCursor()->GetCurrentKind(); }
  void Type(ui::EvUiInputBox* box, const char* text) {
    ASSERT_NE(box, nullptr);
    box->GetEdit()->SetText(text);
    box->DoOk();
  }

  static bool ShiftFree() { return false; }
  static uint32_t s_now;
  uint32_t (*savedClock)() = nullptr;
  CUiItem* inventory = nullptr;
  CItemOperator_Clt* op = nullptr;
};
uint32_t UiItemActionsTest::s_now = 1000;

}  // namespace

TEST_F(UiItemActionsTest, TheRightClickActsByUseTypeAndItemType) {
  CItemClass& sword = classes->Add(SWORD);
  struct {
    uint16_t id;
    int32_t bind;
    const char* sent;        // the request, or null
    int32_t cursor;          // the cursor kind afterwards
    uint32_t CUiItem::*member;  // the member that keeps the serial, or null
    const char* question;    // the question asked, or null
    const char* call;        // a stand-in call, or null
    bool input;              // an input box was opened
  } cases[] = {
      {SWORD, 0, "cev_equip_a_item", game_cursor_normal, nullptr, nullptr, nullptr, false},
      {SWORD, 3, nullptr, game_cursor_normal, &CUiItem::m_EquipSerial, "Bind Sword?", nullptr, false},
      {POTION, 0, "cev_use_a_item", game_cursor_normal, nullptr, nullptr, nullptr, false},
      {Tool(84), 0, nullptr, game_cursor_enchant_clear, &CUiItem::m_EnchantClearToolSerial, nullptr, nullptr, false},
      {Tool(53), 0, nullptr, game_cursor_greentoblue, &CUiItem::m_GtobToolSerial, nullptr, nullptr, false},
      {Tool(54), 0, nullptr, game_cursor_gemmy, &CUiItem::m_GemSerial, nullptr, nullptr, false},
      {Tool(92), 0, nullptr, game_cusor_soulbind, &CUiItem::m_ToolSerial, nullptr, nullptr, false},
      {Tool(93), 0, nullptr, game_cusor_soulbindclear, &CUiItem::m_ToolSerial, nullptr, nullptr, false},
      {Tool(57), 0, nullptr, game_cursor_randomSFAttrib, &CUiItem::m_ToolSerial, nullptr, nullptr, false},
      {Tool(69), 0, nullptr, game_cursor_addhole, &CUiItem::m_HoleToolSerial, nullptr, nullptr, false},
      {Tool(95), 0, nullptr, game_cusor_cancel_datelimite, &CUiItem::m_ToolSerial, nullptr, nullptr, false},
      {Tool(81), 0, nullptr, game_cusor_open_lock, &CUiItem::m_ToolSerial, nullptr, nullptr, false},
      {Tool(85), 0, nullptr, game_cursor_normal, &CUiItem::m_SmallPetSerial, "Clear points?", nullptr, false},
      {Tool(59), 0, nullptr, game_cursor_normal, &CUiItem::m_CallFriendSerial, nullptr, nullptr, true},
      {Tool(58), 0, nullptr, game_cursor_normal, &CUiItem::m_BulletinSerial, nullptr, nullptr, true},
      {Tool(71), 0, nullptr, game_cursor_normal, nullptr, nullptr, nullptr, false},
      {Tool(77), 0, nullptr, game_cursor_normal, nullptr, nullptr, nullptr, false},
  };
  classes->Add(Tool(77)).m_MinLevel = 10;
  classes->Add(Tool(77)).m_MaxLevel = 30;
  for (const auto& c : cases) {
    CItemInstance* item = Give(c.id, 0, 2, 2);
    ASSERT_NE(item, nullptr) << c.id;
    item->m_Bind = c.bind;
    sender.sent.clear();
    CallLog().clear();
    CloseBoxes();
    const size_t inputs = g_pUiMain->GetInputBoxCount();
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    s_now += 1000;
    inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
    if (c.sent)
      EXPECT_EQ(SentNames(), std::vector<std::string>{c.sent}) << c.id;
    else
      EXPECT_TRUE(sender.sent.empty()) << c.id;
    EXPECT_EQ(Cursor(), c.cursor) << c.id;
    if (c.member) {
      EXPECT_EQ(inventory->*c.member, item->m_Serial) << c.id;
    }
    EXPECT_EQ(LastQuestion(), c.question ? c.question : "") << c.id;
    if (c.call) {
      EXPECT_EQ(CallLog(), std::vector<std::string>{std::string(c.call) + " " + std::to_string(item->m_Serial)})
          << c.id;
    }
    EXPECT_EQ(g_pUiMain->GetInputBoxCount() > inputs, c.input) << c.id;
    CUiMurder* contract = GetGsMurderClt() ? GetGsMurderClt()->GetMurderWindow() : nullptr;
    ASSERT_NE(contract, nullptr);
    EXPECT_EQ(contract->IsVisible(), c.id == Tool(71)) << c.id;
    if (c.id == Tool(71)) {
      EXPECT_EQ(contract->m_dwItemSerial, item->m_Serial);
    }
    contract->Hide();
    ASSERT_TRUE(user->GetBag()->RemoveItemAt(0, 2, 2, true, 0));
  }
  // The bind-on-equip question keeps "any part".
  EXPECT_EQ(inventory->m_EquipPart, -1);
  // A soul flash is worn equipment (use type 1): one that binds when put on
  // asks first, and the answer hands it to the soul flash's own request;
  // any other goes out at once.
  {
    CItemInstance* weapon = NewItem(SWORD);
    ASSERT_TRUE(user->GetEquipments()->EquipAt(weapon, 0, false, 0));
    CItemInstance* flash = Give(SOUL_FLASH, 0, 2, 2);
    ASSERT_NE(flash, nullptr);
    ASSERT_TRUE(SSoulFlashData::InitSoulFlashItem(flash));
    flash->m_Bind = 3;
    sender.sent.clear();
    CloseBoxes();
    s_now += 1000;
    inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(LastQuestion(), "Bind Flash?");
    EXPECT_EQ(inventory->m_EquipSerial, flash->m_Serial);
    EXPECT_EQ(inventory->m_EquipPart, -1);
    ASSERT_NE(LastBox(), nullptr);
    LastBox()->ConfirmOk();
    EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_equip_soulflash"}) << user->m_pSoulFlash->GetError();
    flash->m_Bind = 0;
    sender.sent.clear();
    CloseBoxes();
    s_now += 1000;
    inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
    EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_equip_soulflash"}) << user->m_pSoulFlash->GetError();
    EXPECT_EQ(LastQuestion(), "");
    // Refused by the equipment's own check: its refusal, nothing sent.
    classes->Add(SOUL_FLASH).m_MinLevel = 99;
    sender.sent.clear();
    CallLog().clear();
    s_now += 1000;
    inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(Calls("chat sysmsg").size(), 1u);
    classes->Add(SOUL_FLASH).m_MinLevel = 0;
    ASSERT_TRUE(user->GetBag()->RemoveItemAt(0, 2, 2, true, 0));
    user->GetEquipments()->UnequipAll(true, false, 0);
  }
  // The instance item outside its level range tells the level, no window.
  user->GetData().m_level = 31;
  ASSERT_NE(Give(Tool(77), 0, 2, 2), nullptr);
  CallLog().clear();
  inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
  EXPECT_TRUE(Calls("ectype").empty());
  // A refused equipment shows the equipment's refusal and sends nothing.
  sword.m_MinLevel = 99;
  ASSERT_NE(Give(SWORD, 0, 3, 3), nullptr);
  sender.sent.clear();
  CallLog().clear();
  inventory->OnSlotRClick(Slot(0, 3, 3), nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(Calls("chat sysmsg").size(), 1u);
  sword.m_MinLevel = 0;
  // A listener that claims the click takes it over.
  RClickTaker taker;
  GetEventBroadcast()->Subscribe(&g_evCevItemRClicked, &taker, EV_HANDLER(&RClickTaker::OnRClicked));
  sender.sent.clear();
  inventory->OnSlotRClick(Slot(0, 3, 3), nullptr);
  EXPECT_TRUE(sender.sent.empty());
  // A locked slot does nothing.
  FreeAllSubscriptions(&taker);
  op->LockGrid(0, 3, 3);
  inventory->OnSlotRClick(Slot(0, 3, 3), nullptr);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(UiItemActionsTest, AnItemWithASkillIsCastThroughItsSkillOnlyWhenLearnt) {
  CItemClass& potion = classes->Add(POTION);
  potion.m_Skills = {77};
  CItemInstance* item = Give(POTION, 0, 0, 4);
  ASSERT_NE(item, nullptr);
  inventory->OnSlotRClick(Slot(0, 0, 4), nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_TRUE(GetSkillUses().empty());
  Learn(77, 2);
  items->m_dwLastRequestTime = 1234;
  inventory->OnSlotRClick(Slot(0, 0, 4), nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_use_a_item"});
  ASSERT_EQ(GetSkillUses().size(), 1u);
  EXPECT_EQ(GetSkillUses()[0].skillId, 77);
  EXPECT_EQ(GetSkillUses()[0].level, 1);
  EXPECT_EQ(user->GetSkills()->FindSkill(77)->GetItem(), item);
  EXPECT_EQ(items->m_dwLastRequestTime, 0u);
}

TEST_F(UiItemActionsTest, CursorModesRefuseWithNoticesAndAskForAcceptedTargets) {
  Learn(18, 3);
  CItemClass& gtob = classes->Add(Tool(53));
  gtob.m_OtherParam2 = "2;3";
  CItemInstance* tool = Give(Tool(53), 0, 4, 5);
  ASSERT_NE(tool, nullptr);
  struct {
    int32_t mode;
    int type, colour, minLevel, locked;
    bool emptySlot;
    const char* notice;    // or null
    const char* question;  // or null
    int32_t cursorAfter;
  } cases[] = {
      {game_cursor_decompose, 1, 2, 30, 0, false, nullptr, "Decompose Target?", game_cursor_normal},
      {game_cursor_decompose, 1, 2, 31, 0, false, "Skill too low", nullptr, game_cursor_decompose},
      {game_cursor_decompose, 1, 0, 1, 0, false, "Not decomposable", nullptr, game_cursor_decompose},
      {game_cursor_decompose, 13, 2, 1, 0, false, "Not decomposable", nullptr, game_cursor_decompose},
      {game_cursor_decompose, 1, 2, 1, 0, true, nullptr, nullptr, game_cursor_decompose},
      {game_cursor_greentoblue, 4, 2, 1, 0, false, nullptr, "Turn Target blue?", game_cursor_normal},
      {game_cursor_greentoblue, 4, 3, 1, 0, false, nullptr, "Turn Target blue?", game_cursor_normal},
      {game_cursor_greentoblue, 4, 1, 1, 0, false, "Wrong colour", nullptr, game_cursor_greentoblue},
      {game_cursor_greentoblue, 14, 2, 1, 0, false, "Weapons and armour only", nullptr, game_cursor_greentoblue},
      {game_cusor_soulbind, 1, 2, 1, 1, false, "Bound already", nullptr, game_cursor_normal},
      {game_cusor_soulbind, 1, 2, 1, 0, false, nullptr, "Bind it?", game_cursor_normal},
      {game_cusor_soulbind, 1, 2, 1, 0, true, nullptr, nullptr, game_cursor_normal},
      {game_cusor_soulbindclear, 1, 2, 1, 0, false, "Not bound", nullptr, game_cursor_normal},
      {game_cusor_soulbindclear, 1, 2, 1, 1, false, nullptr, "Unbind it?", game_cursor_normal},
      {game_cusor_soulbindclear, 1, 2, 1, 1, true, nullptr, nullptr, game_cursor_normal},
  };
  const uint16_t kTarget = 900;
  for (const auto& c : cases) {
    CItemClass& t = classes->Add(kTarget);
    t.m_ID = kTarget;
    t.m_Type = c.type;
    t.m_UseType = 1;
    t.m_Party = ITEM_PARTY_ANY;
    t.m_Name = "Target";
    t.m_WorstColor = c.colour;
    t.m_MinLevel = c.minLevel;
    CItemInstance* target = c.emptySlot ? nullptr : Give(kTarget, 0, 1, 1);
    if (target) target->m_Locked = static_cast<uint8_t>(c.locked);
    inventory->m_GtobToolSerial = tool->m_Serial;
    inventory->m_ToolSerial = tool->m_Serial;
    CloseBoxes();
    CallLog().clear();
    GetGameCursor()->SetCursor(static_cast<uint32_t>(c.mode), nullptr, 0);
    inventory->OnSlotLClick(Slot(0, 1, 1), nullptr);
    const std::string where = std::to_string(c.mode) + "/" + std::to_string(c.type) + "/" +
                              std::to_string(c.colour) + "/" + std::to_string(c.minLevel);
    EXPECT_EQ(Calls("chat sysmsg"),
              c.notice ? std::vector<std::string>{std::string("chat sysmsg 7 17 ") + c.notice}
                       : std::vector<std::string>())
        << where;
    EXPECT_EQ(LastQuestion(), c.question ? c.question : "") << where;
    EXPECT_EQ(Cursor(), c.cursorAfter) << where;
    if (c.question && c.mode == game_cursor_decompose) {
      EXPECT_EQ(inventory->m_DecomposeSerial, target->m_Serial);
    }
    if (c.question && c.mode == game_cursor_greentoblue) {
      EXPECT_EQ(inventory->m_GtobTargetSerial, target->m_Serial);
    }
    if (c.question && (c.mode == game_cusor_soulbind || c.mode == game_cusor_soulbindclear)) {
      EXPECT_EQ(inventory->m_ToolTargetSerial, target->m_Serial);
      EXPECT_EQ(LastBox()->GetOkButton()->getParam1(), c.mode == game_cusor_soulbind ? 1u : 0u);
    }
    EXPECT_TRUE(sender.sent.empty()) << where;
    if (target) {
      ASSERT_TRUE(user->GetBag()->RemoveItemAt(0, 1, 1, true, 0));
    }
  }
  // Without the decompose skill the click does nothing and the mode stays.
  user->GetSkills()->RemoveSkill(18);
  classes->Add(kTarget).m_MinLevel = 1;
  ASSERT_NE(Give(kTarget, 0, 1, 1), nullptr);
  CloseBoxes();
  CallLog().clear();
  GetGameCursor()->SetCursor(game_cursor_decompose, nullptr, 0);
  inventory->OnSlotLClick(Slot(0, 1, 1), nullptr);
  EXPECT_EQ(Cursor(), game_cursor_decompose);
  EXPECT_EQ(LastQuestion(), "");
  EXPECT_TRUE(CallLog().empty());
}

TEST_F(UiItemActionsTest, OkHandlersSendTheExactBytesOnlyWhileTheItemsAreInTheBags) {
  CItemInstance* target = Give(SWORD, 0, 1, 2);
  CItemInstance* tool = Give(Tool(53), 1, 0, 4);
  ASSERT_TRUE(target && tool);
  const uint32_t t = target->m_Serial, k = tool->m_Serial;
  struct {
    const char* name;
    void (*arm)(CUiItem*, uint32_t target, uint32_t tool);
    void (*ok)(CUiItem*);
    std::vector<uint8_t> body;
    bool cleared;  // both members are 0 afterwards
  } cases[] = {
      {"cev_item_green_to_blue", [](CUiItem* w, uint32_t a, uint32_t b) { w->m_GtobTargetSerial = a, w->m_GtobToolSerial = b; },
       [](CUiItem* w) { w->OnGreenToBlueConfirm(nullptr, nullptr); }, {0, 1, 2, 1, 0, 4}, true},
      {"cev_item_gemmy", [](CUiItem* w, uint32_t a, uint32_t b) { w->m_GemTargetSerial = a, w->m_GemSerial = b; },
       [](CUiItem* w) { w->OnGemmyConfirm(nullptr, nullptr); }, {0, 1, 2, 1, 0, 4}, true},
      {"cev_item_addhole", [](CUiItem* w, uint32_t a, uint32_t b) { w->m_HoleTargetSerial = a, w->m_HoleToolSerial = b; },
       [](CUiItem* w) { w->SendAddHole(); }, {}, true},
      {"cev_item_enchant_clear",
       [](CUiItem* w, uint32_t a, uint32_t b) { w->m_EnchantClearTargetSerial = a, w->m_EnchantClearToolSerial = b; },
       [](CUiItem* w) { w->OnEnchantClearConfirm(nullptr, nullptr); }, {}, true},
      {"cev_item_randomsfattrib", [](CUiItem* w, uint32_t a, uint32_t b) { w->m_ToolTargetSerial = a, w->m_ToolSerial = b; },
       [](CUiItem* w) { w->OnRandomSfAttribConfirm(nullptr, nullptr); }, {}, true},
      {"CEV_ITEM_CANCEL_DATELIMIT", [](CUiItem* w, uint32_t a, uint32_t b) { w->m_ToolTargetSerial = a, w->m_ToolSerial = b; },
       [](CUiItem* w) { w->OnCancelDateLimitConfirm(nullptr, nullptr); }, {}, false},
  };
  for (auto& c : cases) {
    // The serial-only requests carry the target first, the date limit the tool first.
    if (c.body.empty())
      c.body = std::string(c.name) == "CEV_ITEM_CANCEL_DATELIMIT" ? Cat(Le32(k), Le32(t)) : Cat(Le32(t), Le32(k));
    sender.sent.clear();
    c.arm(inventory, t, k);
    c.ok(inventory);
    ASSERT_EQ(SentNames(), std::vector<std::string>{c.name});
    EXPECT_EQ(Body(0), c.body) << c.name;
    // A second OK sends again only for the handler that keeps its members.
    sender.sent.clear();
    c.ok(inventory);
    EXPECT_EQ(sender.sent.size(), c.cleared ? 0u : 1u) << c.name;
    // Either member 0: nothing.
    sender.sent.clear();
    c.arm(inventory, t, 0);
    c.ok(inventory);
    c.arm(inventory, 0, k);
    c.ok(inventory);
    EXPECT_TRUE(sender.sent.empty()) << c.name;
  }
  // The soul-bind OK sends at once with the OK button's Param1 as the flag
  // and keeps its members.
  inventory->m_ToolSerial = k;
  inventory->m_ToolTargetSerial = t;
  ui::EvUiWidget flagged;
  flagged.SetParam1(7);
  sender.sent.clear();
  inventory->OnSoulBindConfirm(&flagged, nullptr);
  flagged.SetParam1(0);
  inventory->OnSoulBindConfirm(&flagged, nullptr);
  ASSERT_EQ(sender.sent.size(), 2u);
  EXPECT_EQ(Body(0), Cat(Cat(Le32(k), Le32(t)), {1}));
  EXPECT_EQ(Body(1), Cat(Cat(Le32(k), Le32(t)), {0}));
  // Decompose and small-pet points read one member.
  sender.sent.clear();
  inventory->m_DecomposeSerial = t;
  inventory->OnDecomposeConfirm(nullptr, nullptr);
  inventory->m_SmallPetSerial = k;
  inventory->OnSmallPetPointsConfirm(nullptr, nullptr);
  ASSERT_EQ(SentNames(), (std::vector<std::string>{"cev_item_decompose", "cev_item_smallpet_points_clear"}));
  EXPECT_EQ(Body(0), Cat({0, 1, 2}, Le32(t)));
  EXPECT_EQ(Body(1), Le32(k));
  EXPECT_EQ(inventory->m_DecomposeSerial, 0u);
  // A tool that left the bags stops the two-item OKs.
  ASSERT_TRUE(user->GetBag()->RemoveItemAt(1, 0, 4, true, 0));
  sender.sent.clear();
  inventory->m_GtobTargetSerial = t;
  inventory->m_GtobToolSerial = k;
  inventory->OnGreenToBlueConfirm(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(inventory->m_GtobToolSerial, k);
}

TEST_F(UiItemActionsTest, AnAddHoleOrAWaitingItemCompletesWithoutAQuestion) {
  // The waiting item with a skill is cast on the clicked item.
  CItemClass& key = classes->Add(Tool(81));
  key.m_Skills = {55};
  Learn(55, 1);
  CItemInstance* tool = Give(Tool(81), 0, 0, 0);
  CItemInstance* target = Give(SWORD, 0, 0, 1);
  ASSERT_TRUE(tool && target);
  inventory->OnSlotRClick(Slot(0, 0, 0), nullptr);
  EXPECT_EQ(Cursor(), game_cusor_open_lock);
  inventory->OnSlotLClick(Slot(0, 0, 1), nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_use_a_item"});
  ASSERT_EQ(GetSkillUses().size(), 1u);
  EXPECT_EQ(GetSkillUses()[0].targetKind, 13);
  EXPECT_EQ(Cursor(), game_cursor_normal);
  EXPECT_EQ(inventory->m_ToolSerial, 0u);
  EXPECT_EQ(g_pUiMain->GetMessageBoxCount(), 0u);
  // With the normal cursor the click is the window's normal one again.
  sender.sent.clear();
  inventory->OnSlotLClick(Slot(0, 0, 1), nullptr);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(UiItemActionsTest, EquipQuestionsAndDropsOnTheEquipmentAndTheModel) {
  CItemInstance* sword = Give(SWORD, 0, 0, 0);
  ASSERT_NE(sword, nullptr);
  sword->m_Bind = 3;
  ui::SUiEvent drag(0);
  drag.Arg1 = reinterpret_cast<uintptr_t>(Slot(0, 0, 0));
  // Binding 3 asks first; OK asks the server for any part.
  inventory->OnEquipDragIn(inventory->GetEquipButton(3), &drag);
  EXPECT_EQ(LastQuestion(), "Bind Sword?");
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(inventory->m_EquipPart, -1);
  LastBox()->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_equip_a_item"});
  EXPECT_EQ(Body(0), Cat({0, 0, 0, 0}, Le32(sword->m_Serial)));
  // The model drop asks with the free part; a locked part stops both drops.
  s_now += 1000;
  sender.sent.clear();
  inventory->OnModelDragIn(nullptr, &drag);
  EXPECT_EQ(inventory->m_EquipPart, 0);
  op->LockEquip(0);
  CloseBoxes();
  inventory->OnModelDragIn(nullptr, &drag);
  inventory->OnEquipDragIn(inventory->GetEquipButton(0), &drag);
  EXPECT_EQ(LastQuestion(), "");
  op->UnlockEquip(0);
  // Another binding equips at once; the item gone makes OK do nothing.
  sword->m_Bind = 0;
  inventory->OnEquipDragIn(inventory->GetEquipButton(0), &drag);
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_equip_a_item"});
  sender.sent.clear();
  ASSERT_TRUE(user->GetBag()->RemoveItemAt(0, 0, 0, true, 0));
  s_now += 1000;
  inventory->OnEquipConfirm(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
}

TEST_F(UiItemActionsTest, DeletionIsRefusedByTradeProtectionModalBoxesAndHoveredCreatures) {
  CItemInstance* potion = Give(POTION, 0, 3, 1);
  ASSERT_NE(potion, nullptr);
  ui::SUiEvent drag(0);
  drag.Arg1 = reinterpret_cast<uintptr_t>(Slot(0, 3, 1));
  // Within the protection: the notice with the interval, and no question.
  user->m_enterWorldTime = 100000 - 9 * 60;
  inventory->OnSlotDragNull(Slot(0, 3, 1), nullptr);
  inventory->OnDeleteDragIn(nullptr, &drag);
  EXPECT_EQ(Calls("chat sysmsg"), (std::vector<std::string>{"chat sysmsg 7 17 Wait 10 minutes",
                                                            "chat sysmsg 7 17 Wait 10 minutes"}));
  EXPECT_EQ(LastQuestion(), "");
  user->m_enterWorldTime = 100000 - 10 * 60;
  // A template that forbids deletion.
  classes->Add(POTION).m_bCanDelete = false;
  CallLog().clear();
  inventory->OnSlotDragNull(Slot(0, 3, 1), nullptr);
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 Cannot delete"});
  classes->Add(POTION).m_bCanDelete = true;
  // An open modal box: dropping on nothing does nothing, the button still asks.
  ui::EvUiMessageBox* modal = g_pUiMain->CreateMessageBox();
  ASSERT_NE(modal, nullptr);
  modal->Show("busy", "", true, false);
  inventory->OnSlotDragNull(Slot(0, 3, 1), nullptr);
  EXPECT_EQ(LastBox(), modal);
  inventory->OnDeleteDragIn(nullptr, &drag);
  EXPECT_EQ(LastQuestion(), "Delete Potion?");
  EXPECT_EQ(LastBox()->GetMessage()->GetTextColor(), 0xffd02020u);
  EXPECT_EQ(inventory->m_DeleteSerial, potion->m_Serial);
  CloseBoxes();
  ASSERT_EQ(ui::EvUiGetDesktop().GetModalWidgets()->GetCount(), 0);
  // The pointer over a creature of the scene: nothing.
  inventory->m_DeleteSerial = 0;
  // Only the pointer's value is read.
  CPresent* present = GetPresent();
  CPresentCreature* const before = present->m_pMouseOnCre;
  present->m_pMouseOnCre = reinterpret_cast<CPresentCreature*>(present);
  inventory->OnSlotDragNull(Slot(0, 3, 1), nullptr);
  present->m_pMouseOnCre = nullptr;
  EXPECT_EQ(inventory->m_DeleteSerial, 0u);
  inventory->OnSlotDragNull(Slot(0, 3, 1), nullptr);
  present->m_pMouseOnCre = before;
  EXPECT_EQ(LastQuestion(), "Delete Potion?");
  // OK sends the position; a locked slot stops it.
  sender.sent.clear();
  op->LockGrid(0, 3, 1);
  inventory->OnDeleteConfirm(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  op->UnlockGrid(0, 3, 1);
  LastBox()->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_delete_a_item"});
  EXPECT_EQ(Body(0), (std::vector<uint8_t>{0, 3, 1}));
}

TEST_F(UiItemActionsTest, CallFriendAndBulletinTextsGoOutOnlyWhenTyped) {
  CItemInstance* caller = Give(Tool(59), 0, 0, 2);
  CItemInstance* bulletin = Give(Tool(58), 0, 0, 3);
  ASSERT_TRUE(caller && bulletin);
  inventory->OnSlotRClick(Slot(0, 0, 2), nullptr);
  auto* edit = dynamic_cast<ui::EvUiEditBox*>(LastInput()->GetEdit());
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->m_MaxChar, 30);
  Type(LastInput(), "");
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(inventory->m_CallFriendSerial, caller->m_Serial);
  inventory->OnSlotRClick(Slot(0, 0, 2), nullptr);
  Type(LastInput(), "Ann");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_callfriend_use"});
  EXPECT_EQ(inventory->m_CallFriendSerial, 0u);
  // The bulletin asks twice; a moved item is sent from its new place.
  sender.sent.clear();
  inventory->OnSlotRClick(Slot(0, 0, 3), nullptr);
  Type(LastInput(), "Bob");
  EXPECT_EQ(inventory->m_strBulletinTarget, "Bob");
  ui::EvUiInputBox* second = LastInput();
  EXPECT_EQ(dynamic_cast<ui::EvUiEditBox*>(second->GetEdit())->m_MaxChar, 200);
  ASSERT_TRUE(user->GetBag()->ExchangeGrid(0, 0, 3, 0, 4, 4));
  Type(second, "Hello");
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_bulletin_to"});
  const std::vector<uint8_t> body = Body(0);
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(body.begin(), body.begin() + 3), (std::vector<uint8_t>{0, 4, 4}));
  EXPECT_EQ(inventory->m_BulletinSerial, 0u);
  EXPECT_EQ(inventory->m_strBulletinTarget, "");
}

TEST_F(UiItemActionsTest, ShortcutTriggersUseEquipOrShowTheHint) {
  CItemInstance* potion = Give(POTION, 0, 1, 0);
  CItemInstance* gtob = Give(Tool(53), 0, 1, 1);
  CItemInstance* sword = Give(SWORD, 0, 1, 2);
  CItemInstance* pets = Give(Tool(85), 0, 1, 3);
  ASSERT_TRUE(potion && gtob && sword && pets);
  classes->Add(Tool(53)).m_UseType = 2;
  ui::EvUiWidget button;
  auto shortcut = [&](int32_t trigger, CItemInstance* item, uint16_t itemId = 0) {
    SUiShortcut record;
    record.data.kind = 2;
    record.data.value = item ? item->m_Serial : 0;
    record.data.value2 = item ? item->m_ItemId : itemId;
    record.pBtnShortcut = &button;
    GetEventBroadcast()->BroadcastEvent4(&g_evOnShortcut, EvArg('i', trigger), EvArg('i', 2),
                                         EvArg('p', static_cast<const void*>(&record)),
                                         EvArg('p', static_cast<const void*>(&button)));
  };
  struct {
    int32_t trigger;
    CItemInstance* item;
    const char* sent;
    int32_t cursor;
  } cases[] = {
      {1, potion, "cev_use_a_item", game_cursor_normal},
      {2, sword, "cev_equip_a_item", game_cursor_normal},
      {6, gtob, nullptr, game_cursor_greentoblue},
      {6, pets, nullptr, game_cursor_normal},  // small-pet points: nothing from the bar
      {3, potion, nullptr, game_cursor_normal},
      {4, potion, nullptr, game_cursor_normal},
  };
  for (const auto& c : cases) {
    sender.sent.clear();
    GetGameCursor()->SetCursor(game_cursor_normal, nullptr, 0);
    s_now += 1000;
    shortcut(c.trigger, c.item);
    if (c.sent)
      EXPECT_EQ(SentNames(), std::vector<std::string>{c.sent}) << c.trigger;
    else
      EXPECT_TRUE(sender.sent.empty()) << c.trigger;
    EXPECT_EQ(Cursor(), c.cursor) << c.trigger;
  }
  EXPECT_EQ(LastQuestion(), "");
  EXPECT_EQ(inventory->m_GtobToolSerial, gtob->m_Serial);
  // An expired item only tells so.
  sender.sent.clear();
  CallLog().clear();
  potion->m_ExpireTime = 5;
  static_cast<CGsItemCltTest*>(items)->m_now = 10;
  shortcut(1, potion);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 Expired"});
  // Trigger 5: the hint of the bag item, of the worn item by its id, or empty.
  shortcut(5, sword);
  EXPECT_FALSE(button.GetHintRichText().GetLineCount() == 0);
  shortcut(5, nullptr, 4321);
  EXPECT_TRUE(button.GetHintRichText().GetLineCount() == 0);
  CItemInstance* worn = NewItem(HELM);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(worn, 1, false, 0));
  shortcut(5, nullptr, HELM);
  EXPECT_FALSE(button.GetHintRichText().GetLineCount() == 0);
}

// The sample client's own soul flash (5001 of its item table, read by the
// item system's loader): its hint says how to hold it, and the right click
// and the action bar hold it through the soul flash's request.
TEST_F(UiItemActionsTest, TheSampleSoulFlashIsHeldFromTheBagsAndTheActionBar) {
  for (const char* file : {"local/common/item/items.csv", "local/chs/language/items_desc.csv"}) {
    std::ifstream in(std::string(EV_CLIENT_DIR) + "/" + file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    ASSERT_FALSE(bytes.str().empty()) << file;
    clienttest::Put(file, bytes.str());
  }
  ASSERT_TRUE(items->LoadItemTable()) << All();
  classes = nullptr;  // replaced by the sample table
  CItemInstance* sword = NewItem(1002);
  ASSERT_NE(sword, nullptr);
  ASSERT_TRUE(user->GetEquipments()->EquipAt(sword, 0, false, 0));
  CItemInstance* flash = Give(5001, 0, 2, 2);
  ASSERT_NE(flash, nullptr);
  ASSERT_TRUE(SSoulFlashData::InitSoulFlashItem(flash));
  ASSERT_EQ(flash->GetItemClass()->m_UseType, 1);

  // The hint's click line.
  ui::EvUiRichText hint;
  items->ShowItemHint(hint, user, flash, nullptr, nullptr, false, false);
  std::vector<std::string> texts;
  for (int i = 0; i < hint.GetLineCount(); ++i)
    for (const ui::SUiRichTextItem& it : hint.GetLine(i)->items) texts.push_back(it.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Right click to hold"), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Right click to wear"), texts.end());

  // The right click: binding 3 asks first with "any part".
  flash->m_Bind = 3;
  sender.sent.clear();
  CloseBoxes();
  s_now += 1000;
  inventory->OnSlotRClick(Slot(0, 2, 2), nullptr);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(inventory->m_EquipSerial, flash->m_Serial);
  EXPECT_EQ(inventory->m_EquipPart, -1);
  ASSERT_NE(LastBox(), nullptr);
  ASSERT_TRUE(LastBox()->IsFormVisible());
  LastBox()->ConfirmOk();
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_equip_soulflash"}) << user->m_pSoulFlash->GetError();

  // The action bar's item shortcut, by its engine event.
  flash->m_Bind = 0;
  ui::EvUiWidget button;
  SUiShortcut record;
  record.data.kind = 2;
  record.data.value = flash->m_Serial;
  record.data.value2 = flash->m_ItemId;
  record.pBtnShortcut = &button;
  for (int32_t trigger : {1, 2, 6}) {
    sender.sent.clear();
    CloseBoxes();
    s_now += 1000;
    GetEventBroadcast()->BroadcastEvent4(&g_evOnShortcut, EvArg('i', trigger), EvArg('i', 2),
                                         EvArg('p', static_cast<const void*>(&record)),
                                         EvArg('p', static_cast<const void*>(&button)));
    EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_equip_soulflash"}) << trigger;
    EXPECT_EQ(LastQuestion(), "") << trigger;
  }
  ASSERT_TRUE(user->GetBag()->RemoveItemAt(0, 2, 2, true, 0));
  user->GetEquipments()->UnequipAll(true, false, 0);
}

}  // namespace itemclt

namespace itemclt {

TEST_F(UiItemActionsTest, TheFigureIsRebuiltOnlyForThePlayersOwnEvents) {
  CGameUser* other = GetGameWorld()->CreateUser();
  ASSERT_NE(other, nullptr);
  const EvEvent* events[] = {&g_evSoulFlashEquiped,  &g_evSoulFlashUnequiped,     &g_evSoulFlashChanged,
                             &g_evCreEnterScene,     &g_evCreModelChanged,        &g_evCreatureDataChange,
                             &g_evEquipmentItemEquiped, &g_evEquipmentItemUnequiped};
  CRoleView& role = inventory->GetRoleView();
  for (const EvEvent* ev : events) {
    for (CGameCreature* creature : {static_cast<CGameCreature*>(other), static_cast<CGameCreature*>(user)}) {
      // A rebuild places the figure again, whether or not its actor loads.
      role.m_vPos = EvVector3(1, 2, 3);
      EvArg args[EvArg::MAX_ARG];
      const char* format = ev->GetFormat();
      int n = 0;
      args[n++] = EvArg('p', static_cast<const void*>(creature));
      for (const char* f = format + 1; *f && n < EvArg::MAX_ARG; ++f) args[n++] = *f == 'p' ? EvArg('p', static_cast<const void*>(nullptr)) : EvArg(*f, 0);
      GetEventBroadcast()->BroadcastEventArgs(ev, n, args);
      const bool rebuilt = role.m_vPos.z == -20.0f;
      EXPECT_EQ(rebuilt, creature == user) << ev->GetName();
    }
  }
  // The presentation's soul-flash refresh of the player reaches the page too.
  role.m_vPos = EvVector3(1, 2, 3);
  inventory->OnSoulFlashChanged(user, 0);
  EXPECT_FLOAT_EQ(role.m_vPos.z, -20.0f);
  GetGameWorld()->DestroyObject(other, true);
}

}  // namespace itemclt

namespace itemclt {

TEST_F(UiItemActionsTest, MoneyConversionChecksTheAmountAtOkAndAgainAtTheConfirmation) {
  const float savedRate = g_fConvertToBindMoneyRate;
  client->m_pRemoteSender = &sender;
  ui::EvUiWidget* frame = inventory->GetGoldChangeFrame();
  ASSERT_NE(frame, nullptr);
  // Within the protection the dialog stays shut; after it a click opens
  // and a second one closes it.
  user->m_enterWorldTime = 100000 - 9 * 60;
  inventory->OnMoneyChangeClick(nullptr, nullptr);
  EXPECT_FALSE(frame->getVisible());
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 Wait 10 minutes"});
  user->m_enterWorldTime = 1;
  inventory->OnMoneyChangeClick(nullptr, nullptr);
  EXPECT_TRUE(frame->getVisible());
  inventory->OnMoneyChangeClick(nullptr, nullptr);
  EXPECT_FALSE(frame->getVisible());
  inventory->OnMoneyChangeClick(nullptr, nullptr);
  // The bound amount shown follows the typed one at the rate, truncated.
  struct {
    float rate;
    uint32_t typed, shown;
  } rates[] = {{1.25f, 3, 3}, {1.25f, 100, 125}, {1.25f, 7, 8}, {1.0f, 77, 77}};
  for (const auto& r : rates) {
    g_fConvertToBindMoneyRate = r.rate;
    inventory->m_UnBind_Money.SetValue(r.typed);
    inventory->OnUnbindMoneyChanged(nullptr, nullptr);
    EXPECT_EQ(inventory->m_ToConvert_Money.GetValue(), r.shown) << r.rate << " x " << r.typed;
  }
  // 1000 in all, 200 bound: 800 may be converted.
  user->SetMoney(1000);
  user->GetData().m_bindMoney = 200;
  struct {
    uint32_t amount;
    const char* notice;
  } oks[] = {{0, "Too small"}, {801, "Too large"}, {800, nullptr}};
  for (const auto& c : oks) {
    CallLog().clear();
    CloseBoxes();
    inventory->m_UnBind_Money.SetValue(c.amount);
    inventory->OnGoldChangeOk(nullptr, nullptr);
    EXPECT_EQ(Calls("chat sysmsg"), c.notice ? std::vector<std::string>{std::string("chat sysmsg 7 17 ") + c.notice}
                                             : std::vector<std::string>())
        << c.amount;
    EXPECT_EQ(LastQuestion(), c.notice ? "" : "Convert?") << c.amount;
  }
  EXPECT_TRUE(sender.sent.empty());
  ui::EvUiMessageBox* box = LastBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetForm()->getParam1(), 800u);
  // Money spent meanwhile: refused again at the confirmation.
  user->SetMoney(900);
  ui::SUiEvent answer(0);
  answer.Arg1 = reinterpret_cast<uintptr_t>(box);
  CallLog().clear();
  inventory->OnConvertMoneyConfirm(nullptr, &answer);
  EXPECT_TRUE(sender.sent.empty());
  EXPECT_EQ(Calls("chat sysmsg"), std::vector<std::string>{"chat sysmsg 7 17 Too large"});
  user->SetMoney(1000);
  box->ConfirmOk();
  ASSERT_EQ(SentNames(), std::vector<std::string>{"userconvertmoney"});
  EXPECT_EQ(Body(0), Cat(Le32(800), Le32(1)));
  EXPECT_FALSE(frame->getVisible());
  g_fConvertToBindMoneyRate = savedRate;
  client->m_pRemoteSender = nullptr;
}

TEST_F(UiItemActionsTest, SeeEquipmentIsOfferedOnOtherPlayersOnlyAndSentWhenChosen) {
  const std::string file = "ID,STRID,title,target,cmd,priv,bgcolor,textcolor,order\n8,SeeEquipment,See gear,,,0,,,100\n";
  clienttest::Put("local/chs/_client/popmenu.csv", "// menu\n" + file);
  clienttest::Put(GetLocalizeCommonFile("_client/popmenu.csv"), "// menu\n" + file);
  CUIPopmenu& menu = GetUiLayerWorld()->GetPopmenu();
  menu.Exit();
  ASSERT_TRUE(menu.Init());
  user->SetObjectId(77);
  const bool savedFlag = CGsItemClt::s_bCanSeeOtherEquipment;
  struct {
    uint32_t id;
    int32_t kind;
    bool allowed;
    bool offered;
  } cases[] = {{88, SPopmenuObject::KIND_PLAYER, true, true},  {77, SPopmenuObject::KIND_PLAYER, true, false},
               {0, SPopmenuObject::KIND_PLAYER, true, false},  {88, SPopmenuObject::KIND_NPC, true, false},
               {88, SPopmenuObject::KIND_PLAYER, false, false}};
  for (const auto& c : cases) {
    CGsItemClt::s_bCanSeeOtherEquipment = c.allowed;
    SPopmenuObject target;
    target.dwObjId = c.id;
    target.strName = "Other";
    target.nKind = c.kind;
    target.bOnline = true;
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &target));
    const SPopmenuItem* entry = nullptr;
    for (const SPopmenuItem& item : menu.GetItems())
      if (item.strTitle == "See gear") entry = &item;
    EXPECT_EQ(entry != nullptr, c.offered) << c.id << "/" << c.kind << "/" << c.allowed;
    if (!entry) continue;
    // Pointing at the entry sends nothing; choosing it asks for the gear.
    sender.sent.clear();
    entry->pListener->Call(&target, CUIPopmenu::mode_enter, "SeeEquipment");
    EXPECT_TRUE(sender.sent.empty());
    entry->pListener->Call(&target, CUIPopmenu::mode_select, "SeeEquipment");
    ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_item_see_equipment"});
    EXPECT_EQ(Body(0), Le32(88));
  }
  CGsItemClt::s_bCanSeeOtherEquipment = savedFlag;
}

}  // namespace itemclt

namespace itemclt {

TEST_F(UiItemActionsTest, TheSoulFlashFaceTakesTheFlashOffOrTellsWhyItCannotFight) {
  inventory->OnSoulFlashFaceRClick(nullptr, nullptr);
  ASSERT_EQ(SentNames(), std::vector<std::string>{"cev_unequip_soulflash"});
  EXPECT_TRUE(Body(0).empty());
  // Without a held soul flash no combat begins; the refusal is the notice.
  sender.sent.clear();
  CallLog().clear();
  ASSERT_NE(user->m_pSoulFlash, nullptr);
  inventory->OnSoulFlashFaceLClick(nullptr, nullptr);
  EXPECT_TRUE(sender.sent.empty());
  const std::string error = user->m_pSoulFlash->GetError();
  EXPECT_EQ(Calls("chat sysmsg"),
            error.empty() ? std::vector<std::string>() : std::vector<std::string>{"chat sysmsg 7 17 " + error});
  // Without a soul flash the face loses its hint.
  ui::EvUiWidget* face = nullptr;
  UiFindWidget("layWorld.frSystemButton.lbActBar0.SoulFlashFace", &face);
  ASSERT_NE(face, nullptr);
  face->ModifyFlag(0x600, 0);
  inventory->RefreshSoulFlashFace();
  EXPECT_FALSE(face->TestFlag(0x200, false));
  EXPECT_FALSE(face->TestFlag(0x400, false));
  face->Release();
}

}  // namespace itemclt

namespace itemclt {

TEST_F(UiItemActionsTest, TheModelViewHidesWhileItReachesPastTheScreensLeftRightOrBottom) {
  ui::EvUiWidget* view = inventory->GetModelView();
  ASSERT_NE(view, nullptr);
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  const int32_t l = screen.left, t = screen.top, r = screen.right, b = screen.bottom;
  struct {
    ui::SUiRect rect;
    bool shown;
  } cases[] = {{ui::SUiRect(l + 10, t + 10, l + 60, t + 60), true},  {ui::SUiRect(l - 5, t + 10, l + 45, t + 60), false},
               {ui::SUiRect(r - 40, t + 10, r + 1, t + 60), false},  {ui::SUiRect(l + 10, b - 40, l + 60, b + 1), false},
               {ui::SUiRect(l + 10, t - 5, l + 60, t + 45), true},   {ui::SUiRect(r - 50, b - 50, r, b), true}};
  for (const auto& c : cases) {
    view->SetRect(c.rect, true, false, false);
    inventory->Update(16);
    EXPECT_EQ(view->TestFlag(ui::UIFLAG_SHOW, false), c.shown) << c.rect.left << "," << c.rect.top;
  }
}

TEST_F(UiItemActionsTest, AnInspectionRecordThatDoesNotReadOrNamesNobodyShowsNothing) {
  CUiSeeEquipment* window = items->GetUiSeeEquipment();
  ASSERT_NE(window, nullptr);
  auto* other = static_cast<CGameUser*>(GetGameWorld()->CreateObject(USER_CLASS_ID, 4343, 0, 0));
  ASSERT_NE(other, nullptr);
  std::vector<uint8_t> valid(14, 0);  // the count 13, then 13 empty parts
  valid[0] = 13;
  struct {
    uint32_t id;
    std::vector<uint8_t> bytes;
    bool shown;
  } cases[] = {{4343, {}, false}, {4343, {13}, false}, {4343, {13, 1}, false}, {9999, valid, false},
               {4343, valid, true}};
  for (const auto& c : cases) {
    window->Hide();
    // The record as it arrives: only the bytes written.
    ev_base::EvMemPacket written, record;
    written.BeginWrite();
    for (uint8_t byte : c.bytes) {
      uint8_t value = byte;
      written.SerializeValue(value);
    }
    ASSERT_TRUE(record.LoadRaw(written.GetByteBuffer(), written.GetBytePosition(), written.GetBitBuffer(),
                               written.GetBitPosition()));
    items->Event_ItemOtherEquipmentData(c.id, &record);
    EXPECT_EQ(window->IsShown(), c.shown) << c.id << "/" << c.bytes.size();
  }
  GetGameWorld()->DestroyObject(other, true);
}

}  // namespace itemclt

namespace itemclt {

// The pointer rests on a bag item and the bag is closed under it (the key
// closes it, the pointer stays): the item's hint goes with the bag, and the
// bag's hint timer, which refreshes the hint of the widget last under the
// pointer, does not bring it back over the world.
TEST_F(UiItemActionsTest, AnItemHintGoesWithTheClosedBagAndItsTimerDoesNotBringItBack) {
  inventory->Show();
  ASSERT_TRUE(inventory->IsShown());
  // The item on the page the bag shows.
  const int bag = Slot(0, 0, 0) && Slot(0, 0, 0)->getVisible() ? 0 : 1;
  ASSERT_NE(Give(SWORD, bag, 0, 0), nullptr);
  inventory->Refresh();
  ui::EvUiWidget* slot = Slot(bag, 0, 0);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(slot->getVisible());
  ui::EvUiDesktop& desktop = ui::EvUiGetDesktop();
  const ui::SUiRect& r = slot->GetRect();
  desktop.OnMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  ASSERT_EQ(desktop.GetHighlightWidget(), slot);
  ui::EvUiWidget* form = slot->GetHintForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(desktop.GetHintOwner(), slot);
  EXPECT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
  // Its timer while the bag is open keeps the hint up.
  inventory->OnTimer(CUiItem::TIMER_HINT);
  EXPECT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
  inventory->Hide();
  ASSERT_FALSE(inventory->IsShown());
  EXPECT_FALSE(form->TestFlag(ui::UIFLAG_SHOW, false)) << "the hint stays after the bag is closed";
  for (int i = 0; i < 3; ++i) {
    inventory->OnTimer(CUiItem::TIMER_HINT);
    desktop.Tick(16);
  }
  EXPECT_FALSE(form->TestFlag(ui::UIFLAG_SHOW, false)) << "the hint timer shows the closed bag's hint again";
  EXPECT_EQ(desktop.GetHintOwner(), nullptr);
  // Opened again under the resting pointer: the next move shows it again.
  inventory->Show();
  desktop.OnMouseMove((r.left + r.right) / 2 + 1, (r.top + r.bottom) / 2);
  EXPECT_EQ(desktop.GetHintOwner(), slot);
  EXPECT_TRUE(form->TestFlag(ui::UIFLAG_SHOW, false));
}

}  // namespace itemclt
