// The treasure dialog over the sample world layout: opening shows the frame
// with the greeting and hides the close button, each bar update names a
// candidate in the item-name box, the server's result shows the reward (or
// the empty box) and the close button, and closing stops the skill in use.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game_client/gs_item/item_client_fixture.h"
#include "gs_skill/gs_skill_clt.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/item_test_system.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_npc/treasure_record.h"
#include "shared/gs_skill/skill_container.h"
#include "ui/evui_richtext.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_skill/skill_events.h"
#include "ui/evui_desktop.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/evui_widget.h"
#include "ui/ui_layer_world.h"
#include "gs_skill/gs_skill_talent_clt_ui_progress.h"
#include "ui/widgets/evui_editbox.h"

namespace gambling_dialog_test {

namespace {

const char kMessages[] =
    "STRID,LAN\nfont_title,Title\nmsg_gambling_open,Open\nmsg_gambling_hello,Opening\n"
    "msg_gambling_reward,You won\nmsg_gambling_empty,Nothing\nmsg_gambling_init,Ready\n"
    "msg_revive_request,Revive by %s?\nmsg_revive_request_shadow,Keep all by %s?\n"
    "MSG_LIFESKILL_CONFIRM_STUDY,Study %s?\n";

int s_pick = 0;
int Pick(int max, int) { return s_pick < max ? s_pick : 0; }

class GamblingDialogTest : public itemclt::ItemClientTest {
 protected:
  void SetUp() override {
    ItemClientTest::SetUp();
    clienttest::Put("local/chs/language/message.csv", kMessages);
    ASSERT_NE(StartItems(), nullptr) << All();
    MakeLocalUser();
    system = FindGsSkillClt();
    ASSERT_NE(system, nullptr);
    system->Connect();  // the cast bar binds the world layout here
    system->m_pRemoteSender = &sender;
    dialog = &system->GetCastBar()->GetGambling();
    ASSERT_NE(system->GetCastBar()->GetFrame(), nullptr) << "bar " << All();
    ASSERT_NE(dialog->GetFrame(), nullptr) << All();
    savedRand = CUiGamblingUi::s_pfnRandRange;
    CUiGamblingUi::s_pfnRandRange = &Pick;
    record.id = 5;
    record.flag = true;
    record.itemIds = {itemclt::SWORD, itemclt::POTION};
    record.numbers = {1, 4};
  }
  void TearDown() override {
    CUiGamblingUi::s_pfnRandRange = savedRand;
    ItemClientTest::TearDown();
  }
  // Each line of a box as its items' texts joined by "|".
  static std::vector<std::string> Lines(ui::EvUiWidget* w) {
    std::vector<std::string> lines;
    auto* box = dynamic_cast<ui::EvUiEditBox*>(w);
    if (!box) return {"?"};
    for (int32_t i = 0; i < box->GetLineCount(); ++i) {
      std::string text;
      for (const ui::SUiRichTextItem& it : box->GetLine(i)->items) text += (text.empty() ? "" : "|") + it.text;
      lines.push_back(text);
    }
    return lines;
  }

  CGsSkillClt* system = nullptr;
  CUiGamblingUi* dialog = nullptr;
  STreasureRecord record;
  int (*savedRand)(int, int) = nullptr;
};

TEST_F(GamblingDialogTest, TheBarDrawsOverThePanelsTheDialogIsAWorldWindowAndAKeptBarShowsItsFailure) {
  CUiProgress* bar = system->GetCastBar();
  EXPECT_TRUE(ui::EvUiGetDesktop().FindTopRenderWidget(bar->GetFrame()->getId()));
  UiLayerWorld* world = GetUiLayerWorld();
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->GetEscapeWindows().count(dialog->GetFrame()), 1u) << "escape closes it like the others";
  bar->SetStage(CUiProgress::MODE_LOADING, "Cast");
  bar->ShowFailed();
  EXPECT_FALSE(bar->IsShown()) << "a plain bar hides on failure";
  bar->SetKeepShown(true);
  bar->SetStage(CUiProgress::MODE_LOADING, "Cast");
  bar->ShowFailed();
  EXPECT_TRUE(bar->IsShown()) << "a kept bar stays with its fail bar";
  EXPECT_TRUE(bar->IsFailed());
  EXPECT_EQ(bar->GetMode(), CUiProgress::MODE_NONE);
  bar->SetKeepShown(false);
  bar->Hide();
  EXPECT_FALSE(bar->IsShown());
}

// A server event as the connection hands it to the skill system.
void Receive(ev_base::EvEventRemoteSender& wire, CGsSkillClt* system, const EvEvent& ev,
             const std::function<void(ev_base::EvMemPacket&)>& args) {
  using ev_base::EvMemPacket;
  EvMemPacket out(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  out.BeginWrite();
  ASSERT_TRUE(out.WriteU16(ev.GetRemoteID()));
  args(out);
  EvMemPacket in(EvMemPacket::MAX_BYTES, EvMemPacket::MAX_BITS);
  ASSERT_TRUE(in.LoadRaw(out.GetByteBuffer(), out.GetBytePosition(), out.GetBitBuffer(), out.GetBitPosition()));
  in.BeginRead();
  ASSERT_TRUE(wire.ReceiveEvent(&in, system)) << ev.GetName();
}

// The visible question boxes' texts, in the order made.
std::vector<std::string> Questions() {
  std::vector<std::string> texts;
  for (size_t i = 0; i < g_pUiMain->GetMessageBoxCount(); ++i) {
    ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(i);
    if (box->IsFormVisible()) texts.push_back(box->GetMessage()->getText());
  }
  return texts;
}

void ConfirmLast() {
  ui::EvUiMessageBox* box = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  ui::EvUiWidget* ok = box->GetOkButton();
  ok->m_OnLClick.Fire(ok, nullptr);
}

TEST_F(GamblingDialogTest, TheServersReviveQuestionOffersTheShadowRevivalOnlyWithItsItem) {
  GetBattleSettings().pkRed = 100;
  GetBattleSettings().deadPunishBeginLev = 0;
  g_pUiMain->CloseMessageBoxes();
  const auto ask = [this] {
    Receive(sender, system, g_evSevUserReviveRequest, [](ev_base::EvMemPacket& out) { out.WriteString("Ann"); });
  };
  ask();
  EXPECT_EQ(Questions(), std::vector<std::string>{"Revive by Ann?"}) << "no shadow item";
  ConfirmLast();
  ASSERT_FALSE(sender.sent.empty());
  EXPECT_EQ(sender.sent.back().name, "cev_user_revive_response");
  EXPECT_EQ(sender.sent.back().body, (std::vector<uint8_t>{1, 0}));
  g_pUiMain->CloseMessageBoxes();
  AddTemplate(900, 90);
  ASSERT_NE(Give(900, 0, 0, 0), nullptr);
  ask();
  EXPECT_EQ(Questions(), (std::vector<std::string>{"Revive by Ann?", "Keep all by Ann?"}));
  ConfirmLast();
  EXPECT_EQ(sender.sent.back().body, (std::vector<uint8_t>{1, 1})) << "the shadow box answers with tag 1";
  g_pUiMain->CloseMessageBoxes();
  // A fair kill by a player without a PK colour keeps the full revival only.
  user->m_bDiePk = true;
  ask();
  EXPECT_EQ(Questions(), std::vector<std::string>{"Revive by Ann?"});
  user->m_bDiePk = false;
  g_pUiMain->CloseMessageBoxes();
  GetBattleSettings() = SBattleSettings();
}

TEST_F(GamblingDialogTest, ALifeSkillStudyIsConfirmedBeforeItIsAsked) {
  auto* table = new CTestResTable<CSkillClass>();
  system->SetSkillTable(table);
  CSkillClass& mining = table->Add(3001);
  mining.ID = 3001;
  mining.Name = "Mining";
  g_pUiMain->CloseMessageBoxes();
  Receive(sender, system, g_evSevSkillLifeSkillConfirm, [](ev_base::EvMemPacket& out) { out.WriteU16(3001); });
  EXPECT_EQ(Questions(), std::vector<std::string>{"Study Mining?"});
  ConfirmLast();
  ASSERT_FALSE(sender.sent.empty());
  EXPECT_EQ(sender.sent.back().name, "cev_skill_lifeskill_study");
  EXPECT_EQ(sender.sent.back().body, (std::vector<uint8_t>{0xB9, 0x0B}));
  g_pUiMain->CloseMessageBoxes();
}

TEST_F(GamblingDialogTest, OpeningCyclingTheRewardAndClosing) {
  EXPECT_FALSE(dialog->IsShown());
  dialog->Open(&record);
  EXPECT_TRUE(dialog->IsShown());
  EXPECT_TRUE(dialog->GetFrame()->getVisible());
  ASSERT_NE(dialog->GetCloseButton(), nullptr);
  EXPECT_FALSE(dialog->GetCloseButton()->getVisible()) << "no closing while the box opens";
  EXPECT_EQ(Lines(dialog->GetStatus()), std::vector<std::string>{"Opening"});
  auto* status = dynamic_cast<ui::EvUiEditBox*>(dialog->GetStatus());
  ASSERT_NE(status, nullptr);
  const ui::SUiRichTextItem& greeting = status->GetLine(0)->items[0];
  EXPECT_EQ(greeting.color, 0xFF1EFF00u);
  EXPECT_EQ(greeting.fontSize, 15);
  EXPECT_EQ(greeting.font, "Title");
  // The bar's updates name the candidates: a count shows after the name.
  s_pick = 1;
  system->GetCastBar()->SetProgress(0.1f);
  EXPECT_EQ(Lines(dialog->GetItemName()), std::vector<std::string>{"Potion x4"});
  s_pick = 0;
  system->GetCastBar()->SetProgress(0.2f);  // 4 / 3 = 1 update to wait
  EXPECT_EQ(Lines(dialog->GetItemName()), std::vector<std::string>{"Potion x4"});
  system->GetCastBar()->SetProgress(0.3f);
  EXPECT_EQ(Lines(dialog->GetItemName()), std::vector<std::string>{"Sword"});
  // The server names the reward: two lines, the candidate gone, closing allowed.
  system->Event_SkillGamblingEnd(itemclt::POTION, 3);
  EXPECT_EQ(Lines(dialog->GetStatus()), (std::vector<std::string>{"You won", "Potion x3"}));
  EXPECT_EQ(dialog->GetItemName()->getText(), "");
  EXPECT_TRUE(dialog->GetCloseButton()->getVisible());
  // An id without a class: the empty box.
  dialog->Open(&record);
  system->Event_SkillGamblingEnd(9999, 1);
  EXPECT_EQ(Lines(dialog->GetStatus()), std::vector<std::string>{"Nothing"});
  // Closing while a skill is in use stops it and resets the dialog.
  dialog->Open(&record);
  auto* table = new CTestResTable<CSkillClass>();
  system->SetSkillTable(table);
  CSkillClass& open = table->Add(CGsSkillClt::SKILL_OPEN_TREASURE);
  open.ID = CGsSkillClt::SKILL_OPEN_TREASURE;
  open.SkillMaxLevel = 1;
  ASSERT_NE(user->GetSkills()->FindOrAddSkill(CGsSkillClt::SKILL_OPEN_TREASURE, 1), nullptr);
  user->GetSkills()->BeginSkillUse(CGsSkillClt::SKILL_OPEN_TREASURE, nullptr, nullptr);
  sender.sent.clear();
  dialog->OnCloseClick(nullptr, nullptr);
  EXPECT_FALSE(dialog->GetFrame()->getVisible());
  EXPECT_EQ(SentNames(), std::vector<std::string>{"cev_stop_use_a_skill"});
  EXPECT_EQ(dialog->GetTreasure(), nullptr);
  EXPECT_EQ(Lines(dialog->GetStatus()), std::vector<std::string>{"Ready"});
}

TEST_F(GamblingDialogTest, TheFirstOpeningAimsTheViewsCameraAtTheBoxAndTheViewDrawsIt) {
  ui::EvUiWidget* view = dialog->GetModelView();
  ASSERT_NE(view, nullptr) << All();
  EXPECT_TRUE(view->m_OnDrawList.Contains(ui::UiHandler(&CUiGamblingUi::OnModelDraw, dialog)));
  dialog->Open(&record);
  const ui::SUiRect r = view->GetRect();
  const float aspect = float(r.right - r.left + 1) / float(r.bottom - r.top + 1);
  const ev_base::EvCamera& camera = dialog->GetCamera();
  EXPECT_NEAR(camera.m_fFov, 45.0f * 0.0174532924f, 1e-6f);
  EXPECT_FLOAT_EQ(camera.m_fAspect, aspect);
  EXPECT_FLOAT_EQ(camera.m_fNear, 3.0f);
  EXPECT_FLOAT_EQ(camera.m_fFar, 5000.0f);
  EXPECT_FLOAT_EQ(camera.m_vPosition.y, -80.0f);
  EXPECT_FLOAT_EQ(camera.m_vTarget.z, 15.6f);
  // Drawing without a box or a device changes nothing and does not fail.
  dialog->OnModelDraw(view, nullptr);
  dialog->Hide();
  EXPECT_EQ(dialog->GetBox(), nullptr);
  dialog->OnModelDraw(nullptr, nullptr);
}

}  // namespace

}  // namespace gambling_dialog_test
