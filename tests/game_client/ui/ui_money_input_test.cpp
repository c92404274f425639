// The money input window: its handlers fire once per opening, a hiding
// clears the fields and the handlers, and the amount is read from the fields.
#include <string>
#include <vector>

#include "game_client/client_test_support.h"
#include "gs_loginsession/game_stage_game.h"
#include "shared/gs_creature/game_world.h"
#include "ui/evui_desktop.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_main.h"
#include "ui/ui_money_input.h"
#include "ui/widgets/evui_editbox.h"

namespace {

class MoneyListener : public ui::IUiEventReceiver {
 public:
  void OnConfirm(ui::EvUiWidget* sender, ui::SUiEvent* event) {
    heard.push_back("confirm " + std::to_string(input->GetValue()) + (event && event->Type == 0 ? "" : " ?") +
                    (sender == input->GetForm() ? "" : " !"));
    visibleWhenConfirmed = input->IsVisible();
  }
  void OnShow(ui::EvUiWidget*, ui::SUiEvent*) { heard.push_back("show"); }
  CUiMoneyInput* input = nullptr;
  std::vector<std::string> heard;
  bool visibleWhenConfirmed = false;
};

class UiMoneyInputTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    WriteClientFiles();
    ASSERT_TRUE(StartClient()) << All();
    ASSERT_TRUE(StartSampleDesktop()) << All();
    ASSERT_NE(GetUiLayerWorld(), nullptr);
    // Windows count as visible inside the shown world layer only.
    GetUiLayerWorld()->Show();
    input = &GetUiLayerWorld()->GetMoneyInput();
    ASSERT_NE(input->GetForm(), nullptr);
    listener.input = input;
    // Escape is the local player's key.
    SetUser(GetGameWorld()->CreateUser());
  }
  void TearDown() override {
    SetUser(nullptr);
    ClientTest::TearDown();
  }
  void Bind() {
    input->m_confirmHandlers.Add(ui::UiHandler(&MoneyListener::OnConfirm, &listener));
    input->m_showHandlers.Add(ui::UiHandler(&MoneyListener::OnShow, &listener));
  }
  void Type(const char* gold, const char* silver, const char* copper) {
    const char* parts[3] = {gold, silver, copper};
    for (int i = 0; i < 3; ++i) input->GetMoney().GetField(i)->SetTextString(parts[i]);
  }
  CUiMoneyInput* input = nullptr;
  MoneyListener listener;
};

TEST_F(UiMoneyInputTest, StartsHiddenWithEditableZeroFields) {
  EXPECT_FALSE(input->IsVisible());
  EXPECT_EQ(input->GetValue(), 0u);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(input->GetMoney().GetField(i), nullptr);
    EXPECT_EQ(input->GetMoney().GetField(i)->getText(), "0");
    EXPECT_TRUE(input->GetMoney().GetField(i)->m_EnableInput);
  }
  // Escape hides it like the other world windows.
  EXPECT_EQ(GetUiLayerWorld()->GetEscapeWindows().count(input->GetForm()), 1u);
}

TEST_F(UiMoneyInputTest, ConfirmFiresEachHandlerOncePerOpeningThenClears) {
  Bind();
  input->GetForm()->Show();
  Type("12", "34", "56");
  clienttest::ClickUiWidget("layWorld.frmSavemoney.btRoll");
  EXPECT_EQ(listener.heard, (std::vector<std::string>{"show", "confirm 123456"}));
  EXPECT_TRUE(listener.visibleWhenConfirmed);
  EXPECT_FALSE(input->IsVisible());
  EXPECT_EQ(input->GetValue(), 0u);
  // The next opening without new handlers: confirm only closes.
  listener.heard.clear();
  input->GetForm()->Show();
  Type("1", "0", "0");
  clienttest::ClickUiWidget("layWorld.frmSavemoney.btRoll");
  EXPECT_TRUE(listener.heard.empty());
  EXPECT_FALSE(input->IsVisible());
}

TEST_F(UiMoneyInputTest, CancelAndOtherHidesFireNoConfirm) {
  for (int way = 0; way < 2; ++way) {
    SCOPED_TRACE(way);
    Bind();
    input->GetForm()->Show();
    Type("5", "5", "5");
    if (way == 0)
      clienttest::ClickUiWidget("layWorld.frmSavemoney.btCancel");
    else
      GetUiLayerWorld()->OnKeyDown(27);
    EXPECT_FALSE(input->IsVisible());
    EXPECT_EQ(input->GetValue(), 0u);
    EXPECT_TRUE(input->m_confirmHandlers.IsEmpty());
    EXPECT_TRUE(input->m_showHandlers.IsEmpty());
    EXPECT_EQ(listener.heard, std::vector<std::string>{"show"});
    listener.heard.clear();
  }
}

TEST_F(UiMoneyInputTest, TheFieldsComposeTheAmount) {
  struct Case {
    const char* gold;
    const char* silver;
    const char* copper;
    uint32_t value;
  } cases[] = {{"0", "0", "1", 1u}, {"1", "2", "3", 10203u}, {"", "", "", 0u}, {"429496", "72", "95", 4294967295u},
               {"429496", "72", "96", 4294967295u}, {"99999", "99", "99", 999999999u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gold) + "/" + c.silver + "/" + c.copper);
    Type(c.gold, c.silver, c.copper);
    EXPECT_EQ(input->GetValue(), c.value);
  }
  EXPECT_FALSE(input->GetMoney().SetParts(1, 100, 0));
  EXPECT_TRUE(input->GetMoney().SetValue(10203));
  EXPECT_EQ(input->GetMoney().GetField(1)->getText(), "2");
}

}  // namespace
