// The GM command window: its buttons and their commands from "gm/gm.lua",
// the "SeeData" entry of the pop-up menu and the observe requests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_mem_packet.h"
#include "game_client/gs_chat/chat_client_fixture.h"
#include "game_main.h"
#include "gs_misc/gs_misc_clt.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/ui_events.h"
#include "ui/ui_gm_cmd.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_popmenu.h"
#include "ui/widgets/evui_button.h"

namespace {

class UiGmCmdTest : public chatclt::ChatClientTest {
 protected:
  void SetUp() override {
    ChatClientTest::SetUp();
    ASSERT_NE(StartChat(), nullptr) << All();
    UiLayerWorld* world = GetUiLayerWorld();
    ASSERT_NE(world, nullptr);
    panel = world->GetGmPanel();
    ASSERT_NE(panel, nullptr);
    CreateNetPacket();
  }
  void TearDown() override {
    DeleteNetPacket();
    ChatClientTest::TearDown();
  }
  void LoadTable(const char* text) {
    clienttest::Put(GetLocalizeCommonFile("gm/gm.lua"), text);
    panel->LoadGmCmds();
  }
  std::vector<uint8_t> Sent() const {
    ev_base::EvMemPacket* p = GetNetPacket();
    return std::vector<uint8_t>(p->GetByteBuffer(), p->GetByteBuffer() + p->GetBytePosition());
  }
  CUiGmCmd* panel = nullptr;
};

TEST_F(UiGmCmdTest, StartsHiddenWithTheSampleButtonsBoundAndTheObserverSwitches) {
  EXPECT_FALSE(panel->IsShown());
  for (int i = 0; i < 8; ++i) EXPECT_NE(panel->GetButton(i), nullptr) << i;
  EXPECT_EQ(panel->GetButton(8), nullptr);
  EXPECT_EQ(panel->GetButton(256), nullptr);
  const bool start[CUiGmCmd::OB_COUNT] = {true, false, false, false, true, true};
  for (int i = 0; i < CUiGmCmd::OB_COUNT; ++i) {
    ASSERT_NE(panel->GetSwitch(CUiGmCmd::Switch(i)), nullptr);
    EXPECT_EQ(panel->GetSwitch(CUiGmCmd::Switch(i))->GetChecked(), start[i]) << i;
  }
  // The server's word, which the misc client handles, shows it.
  EvEvent* showGmUi = EvEvent::Find("s2cev_show_gm_ui");
  ASSERT_NE(showGmUi, nullptr);
  EXPECT_NE(CGameSystemMiscClt::ms_classType.FindHandler(showGmUi), nullptr);
  CGameSystemMiscClt misc;
  misc.OnShowGmUi();
  EXPECT_TRUE(panel->IsShown());
}

// The buttons are looked up in order up to the first missing name: with gm5
// gone, gm6 and gm7 stay unbound.
TEST_F(UiGmCmdTest, TheFirstMissingButtonEndsTheBinding) {
  ui::EvUiWidget* form = panel->GetForm();
  ASSERT_NE(form, nullptr);
  ui::EvUiWidget* gm5 = panel->GetButton(5);
  ASSERT_NE(gm5, nullptr);
  // Held, and put back at the end: the world's own panel still points at it.
  gm5->AddRef();
  ASSERT_TRUE(form->RemoveChild(gm5->getId(), false));
  CUiGmCmd fresh;
  ASSERT_TRUE(fresh.Init(GetUiLayerWorld()));
  const ui::SUiEventHandler click = ui::UiHandler(&CUiGmCmd::OnGmButtonClick, &fresh);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fresh.GetButton(i) != nullptr, i < 5);
    ui::EvUiWidget* button = clienttest::FindUiWidget("layWorld.frmGm.gm" + std::to_string(i));
    if (i == 5) {
      EXPECT_EQ(button, nullptr);
      continue;
    }
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->m_OnLClick.Contains(click), i < 5);
  }
  form->AddChild(gm5);
  gm5->Release();
  EXPECT_EQ(clienttest::FindUiWidget("layWorld.frmGm.gm5"), gm5);
}

TEST_F(UiGmCmdTest, TableKeysBecomeButtonIndexes) {
  LoadTable("GmUiBtns = { [3.7] = { cmd = 'three' }, [-2.5] = { cmd = 'minus two' }, name = { cmd = 'zero' },\n"
            "             [6] = { other = 1 }, [7] = 'no table' }\n");
  const auto& commands = panel->GetCommands();
  ASSERT_EQ(commands.size(), 5u);
  EXPECT_EQ(commands.at(3), "three");
  EXPECT_EQ(commands.at(-2), "minus two");
  EXPECT_EQ(commands.at(0), "zero");
  EXPECT_EQ(commands.at(6), "");
  EXPECT_EQ(commands.at(7), "");
}

TEST_F(UiGmCmdTest, KeysPastTheIntRangeAreLeftOutWithALine) {
  struct Case {
    const char* key;
    bool kept;
    int32_t index;
  } const cases[] = {
      {"1e20", false, 0},         {"-1e20", false, 0},         {"1/0", false, 0},
      {"-1/0", false, 0},         {"2^31", false, 0},          {"-2^31 - 1", false, 0},
      {"2^31 - 1", true, INT32_MAX}, {"-2^31", true, INT32_MIN}, {"-2^31 - 0.5", true, INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    lines.clear();
    LoadTable((std::string("GmUiBtns = { [") + c.key + "] = { cmd = 'wide' }, [4] = { cmd = 'four' } }\n").c_str());
    const auto& commands = panel->GetCommands();
    EXPECT_EQ(commands.size(), c.kept ? 2u : 1u);
    EXPECT_EQ(commands.count(4), 1u) << "the other keys stay";
    if (c.kept) {
      ASSERT_EQ(commands.count(c.index), 1u);
      EXPECT_EQ(commands.at(c.index), "wide");
    }
    EXPECT_EQ(All().find("is no button index") != std::string::npos, !c.kept) << All();
  }
}

TEST_F(UiGmCmdTest, BadTablesLeaveNoCommands) {
  struct Case {
    const char* text;  // null: no file
    bool line;
  } cases[] = {{nullptr, false}, {"this is not lua(", true}, {"x = 1\n", false}, {"GmUiBtns = 5\n", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "no file");
    LoadTable("GmUiBtns = { [1] = { cmd = 'x' } }\n");
    ASSERT_EQ(panel->GetCommands().size(), 1u);
    lines.clear();
    if (c.text) {
      LoadTable(c.text);
    } else {
      std::remove(GetLocalizeCommonFile("gm/gm.lua").c_str());
      panel->LoadGmCmds();
    }
    EXPECT_TRUE(panel->GetCommands().empty());
    EXPECT_EQ(All().find("[CUiGmCmd::LoadGmCmds] Load Script") != std::string::npos, c.line) << All();
  }
}

TEST_F(UiGmCmdTest, AButtonSendsItsCommandAsAChatLine) {
  LoadTable("GmUiBtns = { [2] = { cmd = '//where' }, [3] = { other = 1 } }\n");
  struct Case {
    int button;
    bool sends;
    const char* text;
  } cases[] = {{2, true, "//where"}, {3, true, ""}, {7, false, ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    sender.sent.clear();
    clienttest::ClickUiWidget("layWorld.frmGm.gm" + std::to_string(c.button));
    ASSERT_EQ(sender.sent.size(), c.sends ? 1u : 0u);
    if (!c.sends) continue;
    EXPECT_EQ(sender.sent[0].name, "c2s_chat");
    EXPECT_EQ(sender.sent[0].netFlag, 1);
    EXPECT_EQ(sender.sent[0].target, "");
    EXPECT_EQ(sender.sent[0].text, c.text);
  }
}

TEST_F(UiGmCmdTest, SeeDataAsksToObserveAndAHiddenObserverStops) {
  SPopmenuObject object;
  object.dwObjId = 0x01020304u;
  // Before the local player exists nothing is sent.
  panel->OnPopmeu_SeeData(&object, CUIPopmenu::mode_select, "");
  EXPECT_TRUE(Sent().empty());
  SetUser(MakeUser("Gm"));
  panel->OnPopmeu_SeeData(&object, CUIPopmenu::mode_enter, "");
  EXPECT_TRUE(Sent().empty());
  panel->OnPopmeu_SeeData(&object, CUIPopmenu::mode_select, "");
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x62, 0x04, 0x04, 0x03, 0x02, 0x01}));
  // Every hiding sends the stop, observed or not.
  panel->GetObserverForm()->Show();
  panel->GetObserverForm()->Hide();
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x63, 0x04}));
}

TEST_F(UiGmCmdTest, ObserveDataShowsTheObserverOnceAndItsHidingStops) {
  ui::EvUiWidget* observer = panel->GetObserverForm();
  ASSERT_NE(observer, nullptr);
  EXPECT_FALSE(UiWorldIsObserveVisible());
  UiWorldShowObserve();
  EXPECT_TRUE(UiWorldIsObserveVisible());
  EXPECT_TRUE(observer->getVisible());
  // Shown already: the next arrival changes nothing and sends nothing.
  GetNetPacket()->BeginWrite();
  UiWorldShowObserve();
  EXPECT_TRUE(UiWorldIsObserveVisible());
  EXPECT_TRUE(Sent().empty());
  UiWorldHideObserve();
  EXPECT_FALSE(UiWorldIsObserveVisible());
  EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x63, 0x04}));
}

TEST_F(UiGmCmdTest, EveryMenuGetsTheSeeDataEntryForGameMasters) {
  CGameUser* gm = MakeUser("Gm");
  SetUser(gm);
  CUIPopmenu& menu = GetUiLayerWorld()->GetPopmenu();
  SPopmenuObject object;
  object.dwObjId = 0x0A0B0C0Du;
  object.nKind = SPopmenuObject::KIND_NPC;
  object.bOnline = true;
  // The sample table's "SeeData" row asks for privilege 1.
  for (int32_t privilege : {0, 1}) {
    SCOPED_TRACE(privilege);
    gm->m_privLevel = privilege;
    GetEventBroadcast()->BroadcastEvent1(&g_evPopPopmenu, EvArg('p', &object));
    const SPopmenuItem* seeData = nullptr;
    const std::string title = menu.GetNamedRows().at("SeeData").strTitle;
    for (const SPopmenuItem& item : menu.GetItems())
      if (item.strTitle == title) seeData = &item;
    EXPECT_EQ(seeData != nullptr, privilege == 1);
    if (!seeData) continue;
    // Choosing it asks to observe the menu's creature.
    seeData->pListener->Call(const_cast<SPopmenuObject*>(&menu.GetObject()), CUIPopmenu::mode_select, "");
    EXPECT_EQ(Sent(), (std::vector<uint8_t>{0x62, 0x04, 0x0D, 0x0C, 0x0B, 0x0A}));
  }
}

}  // namespace
