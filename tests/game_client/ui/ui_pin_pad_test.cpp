// The security PIN pad over the sample selection layout: the digits each
// request kind accepts, the kind-2 entry mask and crosshair cells, the digest
// that is all the pad sends, and the wheel that stands still under the pointer.
#include "ui/ui_main.h"
#include "ui/ui_pin_pad.h"

#include <cmath>
#include <string>
#include <vector>

#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "client_events.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "ui/evui_widget.h"

namespace ui_pin_pad_test {
namespace {

using clienttest::Put;
typedef UiPinPad P;

uint32_t g_ms = 0;
uint32_t TestClock() { return g_ms; }
std::vector<std::string> g_sent;
bool RecordSend(const char* digest) {
  g_sent.push_back(digest);
  return true;
}

class UiPinPadTest : public clienttest::ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    g_sent.clear();
    g_ms = 20000;
    P::SetPasswordSender(&RecordSend);
    P::SetClock(&TestClock);
  }
  void TearDown() override {
    delete pad;
    P::SetPasswordSender(nullptr);
    P::SetClock(nullptr);
    ClientTest::TearDown();
  }
  bool Start() {
    WriteClientFiles();
    Put("local/chs/language/message.csv", "STRID,LAN\npin_msg1,Your PIN\npin_msg2,Cells\n");
    // The test's own pad is the only one on the form: no selection screen
    // with a pad of its own.
    UiMain::SetLayerMaker(UiMain::LAYER_SELECT, nullptr);
    if (!StartClient()) return false;
    pad = new P();
    return pad->Init();
  }
  ui::EvUiWidget* W(int w) const { return pad->GetWidget(w); }
  bool Enabled(int w) const { return W(w)->getEnable(); }
  bool Shown(int w) const { return W(w)->TestFlag(ui::UIFLAG_SHOW, false); }
  void Press(int digit) { W(P::PW_DIGIT0 + digit)->m_OnLClick.Fire(W(P::PW_DIGIT0 + digit), nullptr); }
  void Ok() { W(P::PW_OK)->m_OnLClick.Fire(W(P::PW_OK), nullptr); }
  std::string Entry() const { return W(P::PW_ENTRY)->getText(); }

  P* pad = nullptr;
};

TEST_F(UiPinPadTest, InitHidesThePadAndItsBarsAndHoldsBothButtons) {
  ASSERT_TRUE(Start()) << All();
  EXPECT_FALSE(Shown(P::PW_FORM));
  EXPECT_FALSE(Shown(P::PW_X));
  EXPECT_FALSE(Shown(P::PW_Y));
  EXPECT_FALSE(Enabled(P::PW_OK));
  EXPECT_FALSE(Enabled(P::PW_CLEAR));
  EXPECT_EQ(pad->GetTimerId(), 0u);
}

TEST_F(UiPinPadTest, AKindOnePinTakesAnyNumberOfDigitsAndEnablesOkFromTheFirst) {
  ASSERT_TRUE(Start()) << All();
  pad->ShowPinPad(P::KIND_PIN, nullptr);
  EXPECT_TRUE(Shown(P::PW_FORM));
  EXPECT_EQ(W(P::PW_PROMPT)->getText(), "Your PIN");
  EXPECT_NE(pad->GetTimerId(), 0u);
  EXPECT_EQ(Entry(), "");
  EXPECT_FALSE(Enabled(P::PW_OK));
  for (int n = 1; n <= 20; ++n) {
    Press(n % 10);
    EXPECT_EQ(Entry(), std::string(n, '*'));
    EXPECT_TRUE(Enabled(P::PW_OK)) << n;
    EXPECT_TRUE(Enabled(P::PW_CLEAR)) << n;
  }
  EXPECT_EQ(pad->GetDigits().size(), 20u);
  W(P::PW_CLEAR)->m_OnLClick.Fire(W(P::PW_CLEAR), nullptr);
  EXPECT_TRUE(pad->GetDigits().empty());
  EXPECT_FALSE(Enabled(P::PW_OK));
  EXPECT_FALSE(Enabled(P::PW_CLEAR));
}

TEST_F(UiPinPadTest, AKindTwoChallengeMasksSixDigitsCellByCellAndIgnoresTheSeventh) {
  ASSERT_TRUE(Start()) << All();
  const uint8_t cells[3] = {0, 23, 99};
  pad->ShowPinPad(P::KIND_MATRIX, cells);
  EXPECT_EQ(W(P::PW_PROMPT)->getText(), "Cells (A0 C3 J9)");
  EXPECT_TRUE(Shown(P::PW_X));
  EXPECT_TRUE(Shown(P::PW_Y));
  const ui::SUiRect bg = W(P::PW_BG)->GetRect();
  // Cell targets worked by hand: column x 24 + 25, row x 20 + 21.
  const int tx[3] = {bg.left + 25, bg.left + 2 * 24 + 25, bg.left + 9 * 24 + 25};
  const int ty[3] = {bg.top + 21, bg.top + 3 * 20 + 21, bg.top + 9 * 20 + 21};
  struct Step {
    size_t n;
    const char* mask;
    bool ok, clear, digits;
    int cell;
  };
  const Step steps[] = {
      {1, "*_ __ __", false, true, true, 0},  {2, "** __ __", false, true, true, 1},
      {3, "** *_ __", false, true, true, 1},  {4, "** ** __", false, true, true, 2},
      {5, "** ** *_", false, true, true, 2},  {6, "** ** **", true, true, false, 2},
      {6, "** ** **", true, true, false, 2},  // the seventh press adds nothing
  };
  EXPECT_EQ(Entry(), "__ __ __");
  EXPECT_FALSE(Enabled(P::PW_OK));
  EXPECT_FALSE(Enabled(P::PW_CLEAR));
  EXPECT_EQ(pad->GetTargetX(), tx[0]);
  EXPECT_EQ(pad->GetTargetY(), ty[0]);
  for (const Step& s : steps) {
    pad->OnClick_PinDigit(7);
    EXPECT_EQ(pad->GetDigits().size(), s.n);
    EXPECT_EQ(Entry(), s.mask);
    EXPECT_EQ(Enabled(P::PW_OK), s.ok) << s.n;
    EXPECT_EQ(Enabled(P::PW_CLEAR), s.clear) << s.n;
    EXPECT_EQ(Enabled(P::PW_DIGIT0 + 3), s.digits) << s.n;
    EXPECT_EQ(pad->GetTargetX(), tx[s.cell]) << s.n;
    EXPECT_EQ(pad->GetTargetY(), ty[s.cell]) << s.n;
  }
}

TEST_F(UiPinPadTest, OkSendsOnlyTheDigestOfTheDigitsInEntryOrderAndClosesThePad) {
  ASSERT_TRUE(Start()) << All();
  // Well-known MD5 values of the digit texts.
  struct Case {
    int kind;
    std::vector<int> digits;
    const char* digest;
  };
  const uint8_t cells[3] = {1, 2, 3};
  const Case cases[] = {
      {P::KIND_PIN, {1, 2, 3, 4}, "81dc9bdb52d04dc20036dbd8313ed055"},
      {P::KIND_MATRIX, {1, 2, 3, 4, 5, 6}, "e10adc3949ba59abbe56e057f20f883e"},
      {P::KIND_PIN, {4, 3, 2, 1}, nullptr},  // the same digits in another order differ
  };
  std::string reversed;
  for (const Case& c : cases) {
    g_sent.clear();
    pad->ShowPinPad(c.kind, cells);
    for (int d : c.digits) Press(d);
    Ok();
    ASSERT_EQ(g_sent.size(), 1u);
    EXPECT_EQ(g_sent[0].size(), 32u);
    if (c.digest) EXPECT_EQ(g_sent[0], c.digest);
    else reversed = g_sent[0];
    EXPECT_TRUE(pad->GetDigits().empty());
    EXPECT_FALSE(Shown(P::PW_FORM));
    EXPECT_EQ(pad->GetTimerId(), 0u);
  }
  EXPECT_NE(reversed, "81dc9bdb52d04dc20036dbd8313ed055");
}

TEST_F(UiPinPadTest, AnotherKindSaysErrorAndAcceptsNoDigits) {
  ASSERT_TRUE(Start()) << All();
  pad->ShowPinPad(5, nullptr);
  EXPECT_EQ(W(P::PW_PROMPT)->getText(), "error");
  EXPECT_TRUE(Shown(P::PW_FORM));
  Press(3);
  EXPECT_TRUE(pad->GetDigits().empty());
}

TEST_F(UiPinPadTest, TheReceivePPHandlerOpensThePadAndANewRequestRestartsTheEntryOnTheSameTimer) {
  ASSERT_TRUE(Start()) << All();
  const uint8_t cells[3] = {10, 11, 12};
  pad->Event_ReceivePP(2, cells);
  EXPECT_TRUE(Shown(P::PW_FORM));
  EXPECT_EQ(W(P::PW_PROMPT)->getText(), "Cells (B0 B1 B2)");
  const uint32_t timer = pad->GetTimerId();
  Press(1);
  pad->Event_ReceivePP(1, nullptr);
  EXPECT_TRUE(pad->GetDigits().empty());
  EXPECT_EQ(pad->GetTimerId(), timer);
  pad->Close();
  EXPECT_EQ(pad->GetTimerId(), 0u);
  EXPECT_FALSE(Shown(P::PW_FORM));
}

TEST_F(UiPinPadTest, TheCrosshairHalvesItsDistanceEachTickAndSnapsUnderTwoPixels) {
  ASSERT_TRUE(Start()) << All();
  const uint8_t cells[3] = {0, 0, 0};
  pad->ShowPinPad(P::KIND_MATRIX, cells);
  const ui::SUiRect bg = W(P::PW_BG)->GetRect();
  const int x0 = bg.left + 25, y0 = bg.top + 21;
  ASSERT_EQ(pad->GetCrossX(), x0);
  pad->SetPinTarget(55);  // 5 columns (120 px) and 5 rows (100 px) away
  // Worked by hand: the halved sum truncates, so the distance d left becomes
  // d / 2 rounded up, and 1 snaps to 0: x 120 -> 60 -> 30 -> 15 -> 8 -> 4 -> 2
  // -> 0 and y 100 -> 50 -> 25 -> 13 -> 7 -> 4 -> 2 -> 0 pixels short.
  const int leftX[] = {60, 30, 15, 8, 4, 2, 0};
  const int leftY[] = {50, 25, 13, 7, 4, 2, 0};
  for (int i = 0; i < 7; ++i) {
    pad->AnimatePinPad();
    EXPECT_EQ(x0 + 120 - pad->GetCrossX(), leftX[i]) << i;
    EXPECT_EQ(y0 + 100 - pad->GetCrossY(), leftY[i]) << i;
    EXPECT_EQ(W(P::PW_X)->GetRect().left, pad->GetCrossX());
    EXPECT_EQ(W(P::PW_X)->GetRect().right, pad->GetCrossX() + 22);
    EXPECT_EQ(W(P::PW_Y)->GetRect().top, pad->GetCrossY());
    EXPECT_EQ(W(P::PW_Y)->GetRect().bottom, pad->GetCrossY() + 18);
  }
}

TEST_F(UiPinPadTest, TheWheelTurnsOnceInTenSecondsAndStandsStillUnderThePointer) {
  ASSERT_TRUE(Start()) << All();
  pad->ShowPinPad(P::KIND_PIN, nullptr);
  // At 20000 ms the base angle is 0: button 0 stands straight below the centre.
  const ui::SUiRect f = W(P::PW_CHECKPOINT)->GetRect();
  const int cx = (f.left + f.right + 1) / 2, cy = (f.top + f.bottom + 1) / 2;
  const int rx = (f.right - f.left + 1) / 2 - 20, ry = (f.bottom - f.top + 1) / 2 - 20;
  auto at = [&](int i, float degrees) {
    const ui::SUiRect r = W(P::PW_DIGIT0 + i)->GetRect();
    const int w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    const float a = degrees * 0.017453292f;
    return std::make_pair(cx + static_cast<int>(std::sin(a) * rx) - w / 2, cy + static_cast<int>(std::cos(a) * ry) - h / 2);
  };
  auto where = [&](int i) { return std::make_pair(W(P::PW_DIGIT0 + i)->GetRect().left, W(P::PW_DIGIT0 + i)->GetRect().top); };
  EXPECT_EQ(where(0), at(0, 0.0f));
  EXPECT_EQ(where(3), at(3, 108.0f));
  // 2500 ms later: a quarter turn.
  g_ms += 2500;
  pad->AnimatePinPad();
  EXPECT_EQ(where(0), at(0, 90.0f));
  // The pointer on a digit: labels blank, no turning while time passes.
  W(P::PW_DIGIT0 + 4)->m_OnMouseEnterList.Fire(W(P::PW_DIGIT0 + 4), nullptr);
  EXPECT_FALSE(pad->IsTurning());
  for (int i = 0; i < 10; ++i) EXPECT_EQ(W(P::PW_DIGIT0 + i)->getText(), "") << i;
  g_ms += 4000;
  pad->AnimatePinPad();
  EXPECT_EQ(where(0), at(0, 90.0f));
  // Off again: labels back, and the wheel goes on from the same angle.
  W(P::PW_DIGIT0 + 4)->m_OnMouseLeaveList.Fire(W(P::PW_DIGIT0 + 4), nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(W(P::PW_DIGIT0 + i)->getText(), std::string(1, static_cast<char>('0' + i)));
  g_ms += 2500;
  pad->AnimatePinPad();
  EXPECT_EQ(where(0), at(0, 180.0f));
}

TEST_F(UiPinPadTest, CellCodesAreWrittenAsColumnLetterAndRowDigit) {
  struct Case {
    uint8_t cells[3];
    const char* text;
  };
  const Case cases[] = {{{0, 23, 99}, "A0 C3 J9"}, {{5, 50, 1}, "A5 F0 A1"}};
  for (const Case& c : cases) EXPECT_EQ(P::CellCodeText(c.cells), c.text);
}

}  // namespace

}  // namespace ui_pin_pad_test
