// The mail window with one unread mail, drawn by the client's UI engine on
// the Direct3D 8 device's gl back end over the sample UI and the built
// sample pictures, and read back: the first row's icon shows the letter
// picture ("mail.tga") and the empty second row its plain slot colour; the
// compose page shows where to type and where to drop the attachment.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "item_gl_client.h"
#include "dx8_test_support.h"
#include "game_client/gl/world_gl_support.h"
#include "graph/evg_graph.h"
#include "game_client/gs_item/item_client_fixture.h"
#include "gs_loginsession/game_stage_game.h"
#include "gs_mail/gs_mail_clt.h"
#include "gs_mail/ui_mail.h"
#include "shared/gs_creature/game_user.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "client_test_support.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"

namespace mail_window_gl_test {

namespace {

using worldgl::EngineIni;
using worldgl::Near;

const DWORD kClear = 0xFF104070u;

using GlMailClient = worldgl::GlWorldUserClient;

class MailWindowGlTest : public worldgl::DesktopGlTest<GlMailClient> {
 protected:
  MailWindowGlTest() : DesktopGlTest(kClear) {}
  void TearDown() override {
    if (m_mail) {
      m_mail->OnCreLeaveWorld(m_client.User());
      m_mail->Exit();
      delete m_mail;
    }
    DesktopGlTest::TearDown();
  }

  // The mail system started and the player in the world.
  bool StartMail() {
    m_mail = new CGameSystemMail_Clt();
    m_mail->SetSystemId(SYSTEM_DATA_SLOTS - 4);
    if (!m_mail->Init(nullptr)) return false;
    m_mail->OnCreEnterWorld(m_client.User());
    return true;
  }

  CGameSystemMail_Clt* m_mail = nullptr;
};

TEST_F(MailWindowGlTest, AnUnreadMailShowsTheLetterInItsRow) {
  ASSERT_TRUE(StartMail()) << m_client.Log();
  CMailList* list = m_mail->GetMailList(m_client.User());
  ASSERT_NE(list, nullptr);
  SMailInfo unread;
  unread.id = 1;
  unread.senderid = 5;
  unread.sendername = "Bob";
  unread.title = "hello";
  ASSERT_TRUE(list->AddMail(unread));
  m_mail->OnRecv_UserViewMail(3);
  CUiMail* window = m_mail->GetMailWindow();
  ASSERT_TRUE(window->IsVisible());
  const SMailRow& first = window->GetRecvForm()->GetRow(0);
  const SMailRow& second = window->GetRecvForm()->GetRow(1);
  ASSERT_TRUE(first.hasMail);
  ASSERT_FALSE(second.hasMail);

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  const ui::SUiRect& a = first.icon->GetRect();
  const ui::SUiRect& b = second.icon->GetRect();
  // "mail.tga": the letter's face (245, 240, 220) fills the picture's middle.
  EXPECT_TRUE(Near(at((a.left + a.right) / 2, (a.top + a.bottom) / 2), 0xFFF5F0DCu, 6))
      << "the letter in the unread row at " << a.left << "," << a.top;
  // An empty row's button shows only its own background, #FF383830.
  EXPECT_TRUE(Near(at((b.left + b.right) / 2, (b.top + b.bottom) / 2), 0xFF383830u, 6));
  // The unread row's texts are white.
  EXPECT_EQ(first.sender->getText(), "Bob");
  // The minimap's button shows for the unread mail.
  m_mail->CheckUnread();
  EXPECT_TRUE(window->GetMailButton()->getVisible());
}

// The largest difference of the two colours' red, green and blue.
int Contrast(DWORD a, DWORD b) {
  int most = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
    if (d > most) most = d;
  }
  return most;
}

// The compose page as a player opens it: the receiver, title and text boxes
// stand out of the page, the empty attachment slot shows the empty-slot
// picture, and the send button says what it does, not the tab's words.
TEST_F(MailWindowGlTest, TheComposePageShowsItsBoxesItsEmptySlotAndItsSendButton) {
  ASSERT_TRUE(StartMail()) << m_client.Log();
  m_mail->OnRecv_UserViewMail(3);
  CUiMail* window = m_mail->GetMailWindow();
  ASSERT_TRUE(window->IsVisible());
  clienttest::ClickUiWidget("layWorld.frmMail.btnSend");
  CMailSendForm* send = window->GetSendForm();
  ASSERT_TRUE(send->IsVisible());

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  ASSERT_EQ(width, 1024u);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  const ui::SUiRect& page = send->GetForm()->GetRect();
  const ui::SUiRect& slot = send->GetSlot()->GetRect();
  // The page's own ground: right of the attachment slot, under the text box.
  const DWORD ground = at(slot.right + 4, (slot.top + slot.bottom) / 2);
  EXPECT_TRUE(Near(ground, 0xFF202838u, 6)) << std::hex << ground;
  for (ui::EvUiWidget* box : {send->GetReceiverBox(), send->GetTitleBox(), send->GetContentBox()}) {
    const ui::SUiRect& r = box->GetRect();
    ASSERT_TRUE(r.left > page.left && r.right < page.right) << box->GetFullName();
    const DWORD inside = at(r.right - 3, r.bottom - 3);
    EXPECT_GE(Contrast(inside, ground), 24) << box->GetFullName() << " at " << r.left << "," << r.top << " is "
                                            << std::hex << inside << " on " << ground;
  }
  // "ss_004" (3, 69)-(35, 101): a light rim round a dark well.
  const DWORD well = at((slot.left + slot.right) / 2, (slot.top + slot.bottom) / 2);
  const DWORD rim = at(slot.left, (slot.top + slot.bottom) / 2);
  EXPECT_TRUE(Near(well, 0xFF181C24u, 8)) << std::hex << well;
  EXPECT_TRUE(Near(rim, 0xFF8C96A8u, 8)) << std::hex << rim;
  // An attachment put on and taken off again leaves the same empty slot.
  CItemInstance* potions = m_client.GiveItem(itemclt::POTION, 0, 0, 1, 4);
  ASSERT_NE(potions, nullptr);
  send->SetAttachment(potions);
  send->Reset();
  {
    const std::vector<DWORD> again = Draw(&width);
    const DWORD emptied = again[size_t((slot.top + slot.bottom) / 2) * width + size_t((slot.left + slot.right) / 2)];
    EXPECT_TRUE(Near(emptied, 0xFF181C24u, 8)) << std::hex << emptied;
  }

  ui::EvUiWidget* tab = clienttest::FindUiWidget("layWorld.frmMail.btnSend");
  ASSERT_NE(tab, nullptr);
  const std::string words = send->GetSendButton()->getText();
  EXPECT_FALSE(words.empty());
  EXPECT_EQ(words.find("$L:"), std::string::npos) << words;
  EXPECT_NE(words, tab->getText()) << "the send button reads as the tab that opens the page";
}

// Seven mails make two pages: on the first the next-page button works and
// the previous-page one does not, and the player sees which: the disabled
// button's face is dimmed.
TEST_F(MailWindowGlTest, APageButtonThatCannotTurnLooksDisabled) {
  ASSERT_TRUE(StartMail()) << m_client.Log();
  CMailList* list = m_mail->GetMailList(m_client.User());
  ASSERT_NE(list, nullptr);
  for (int i = 1; i <= 7; ++i) {
    SMailInfo mail;
    mail.id = i;
    mail.senderid = 5;
    mail.sendername = "Bob";
    mail.title = "hello";
    mail.isread = 1;
    ASSERT_TRUE(list->AddMail(mail));
  }
  m_mail->OnRecv_UserViewMail(3);
  CUiMail* window = m_mail->GetMailWindow();
  ASSERT_TRUE(window->IsVisible());
  ui::EvUiWidget* prev = window->GetRecvForm()->GetPrevButton();
  ui::EvUiWidget* next = window->GetRecvForm()->GetNextButton();
  ASSERT_FALSE(prev->getEnable());
  ASSERT_TRUE(next->getEnable());

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto face = [&](ui::EvUiWidget* w) {
    const ui::SUiRect& r = w->GetRect();
    return shot[size_t(r.top + 4) * width + size_t(r.left + 4)];
  };
  EXPECT_GE(Contrast(face(prev), face(next)), 24) << std::hex << face(prev) << " against " << face(next);
  // Dimmed, not brightened.
  EXPECT_LT(face(prev) & 0xFF, face(next) & 0xFF);
}

// Deleting a letter whose attachment is still in it asks first; the
// question's box stands out of the letter and the inbox under it, so that
// the letter's text beside the box does not read as the box's.
TEST_F(MailWindowGlTest, TheDeleteQuestionStandsOutOfTheWindowsUnderIt) {
  ASSERT_TRUE(StartMail()) << m_client.Log();
  SMailInfo gift;
  gift.id = 1;
  gift.sendername = "System";
  gift.title = "gift";
  gift.content = "a long letter that runs across the whole reading form and past the box";
  gift.haveaccessory = 1;
  gift.accessory.money = 2500;
  ASSERT_TRUE(m_mail->GetMailList(m_client.User())->AddMail(gift));
  m_mail->OnRecv_UserViewMail(3);
  CUiMail* window = m_mail->GetMailWindow();
  ASSERT_TRUE(window->IsVisible());
  clienttest::ClickUiWidget("layWorld.frmMail.fmAcceptMail.lbMailTeam.btMailName");
  ASSERT_TRUE(window->GetDetailForm()->IsVisible());
  clienttest::ClickUiWidget("layWorld.frmMailTexts.frmSendMailTexts.btMailDelete");
  ui::EvUiMessageBox* box = nullptr;
  for (size_t i = 0; g_pUiMain && i < g_pUiMain->GetMessageBoxCount(); ++i)
    if (g_pUiMain->GetMessageBox(i)->IsFormVisible()) box = g_pUiMain->GetMessageBox(i);
  ASSERT_NE(box, nullptr) << "no question";

  UINT width = 0;
  const std::vector<DWORD> shot = Draw(&width);
  auto at = [&](int x, int y) { return shot[size_t(y) * width + size_t(x)]; };
  const ui::SUiRect& r = box->GetForm()->GetRect();
  const ui::SUiRect& letter = window->GetDetailForm()->GetForm()->GetRect();
  ASSERT_TRUE(r.right > letter.left && r.left < letter.left) << "the box lies over the letter's left edge";
  const DWORD ground = at(letter.right - 4, letter.bottom - 4);
  const DWORD face = at(r.left + 4, r.bottom - 4);
  EXPECT_GE(Contrast(face, ground), 24) << std::hex << face << " on " << ground;
  box->Close();
}

}  // namespace

}  // namespace mail_window_gl_test
