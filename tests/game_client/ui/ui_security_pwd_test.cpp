// The security-password question: the masked input box it asks through, the
// digest message it sends on OK with the request's mode (and the selection
// stage's value), and the refusal of an empty answer.
#include "ui/ui_security_pwd.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "game_client/client_test_support.h"
#include "game_client.h"
#include "game_main.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_editbox.h"

namespace {

using clienttest::Put;

class UiSecurityPwdTest : public clienttest::ClientTest {
 protected:
  void TearDown() override {
    ClientTest::TearDown();
    DeleteNetPacket();
  }
  bool Start() {
    WriteClientFiles();
    Put("local/chs/language/message.csv",
        "STRID,LAN\nmsg_security_input_ask,your password\nmsg_security_pwd_notnull,say something\n");
    if (!StartClient() || !g_pUiMain) return false;
    CreateNetPacket();
    return true;
  }
  // The bytes written into the client's one outgoing packet.
  std::vector<uint8_t> Sent() const {
    ev_base::EvMemPacket* p = GetNetPacket();
    return std::vector<uint8_t>(p->GetByteBuffer(), p->GetByteBuffer() + p->GetBytePosition());
  }
};

std::vector<uint8_t> Expected(uint32_t mode, bool withValue) {
  // u16 1124, the packet string of the MD5 of "123456" (a well-known value),
  // u32 mode, and for mode 1 the u64 value 0x1122334455667788.
  std::vector<uint8_t> b = {0x64, 0x04, 33, 0};
  const char digest[] = "e10adc3949ba59abbe56e057f20f883e";
  b.insert(b.end(), digest, digest + 33);
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(mode >> (8 * i)));
  if (withValue) {
    for (uint8_t v : {0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}) b.push_back(v);
  }
  return b;
}

TEST_F(UiSecurityPwdTest, OkSendsTheDigestWithTheModeAndOnlyModeOneItsValue) {
  ASSERT_TRUE(Start()) << All();
  struct Case {
    int32_t mode;
    bool withValue;
  };
  const Case cases[] = {{1, true}, {2, false}, {3, false}};
  for (const Case& c : cases) {
    CUiSecurityPwd* pwd = g_pUiMain->NewSecurityPwd();
    ASSERT_NE(pwd, nullptr);
    pwd->SetMode(c.mode, 0x1122334455667788ull);
    pwd->Ask();
    ui::EvUiInputBox* box = pwd->GetInputBox();
    ASSERT_TRUE(box->IsFormVisible());
    EXPECT_EQ(box->GetEdit()->getText(), "");
    // The answer is masked and at most 32 bytes long.
    ASSERT_EQ(box->GetEdit()->GetType(), ui::UITYPE_EDITBOX);
    const auto* line = static_cast<const ui::EvUiEditBox*>(box->GetEdit());
    EXPECT_TRUE(line->m_Password);
    EXPECT_EQ(line->m_MaxChar, 32);
    EXPECT_TRUE(box->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
    EXPECT_TRUE(box->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
    box->GetEdit()->SetText("123456");
    box->DoOk();  // the question deletes itself as its box hides
    EXPECT_EQ(Sent(), Expected(static_cast<uint32_t>(c.mode), c.withValue)) << c.mode;
    EXPECT_FALSE(box->IsFormVisible());
    g_pUiMain->Tick(16);
  }
}

TEST_F(UiSecurityPwdTest, AnEmptyAnswerIsRefusedWithABoxAndSendsNothing) {
  ASSERT_TRUE(Start()) << All();
  CUiSecurityPwd* pwd = g_pUiMain->NewSecurityPwd();
  ASSERT_NE(pwd, nullptr);
  pwd->SetMode(2, 0);
  pwd->Ask();
  GetNetPacket()->BeginWrite();
  GetNetPacket()->WriteByte(7);
  pwd->GetInputBox()->DoOk();
  EXPECT_EQ(Sent(), std::vector<uint8_t>{7});
  ASSERT_GT(g_pUiMain->GetMessageBoxCount(), 0u);
  ui::EvUiMessageBox* refusal = g_pUiMain->GetMessageBox(g_pUiMain->GetMessageBoxCount() - 1);
  EXPECT_TRUE(refusal->IsFormVisible());
  EXPECT_EQ(refusal->GetMessage()->getText(), "say something");
  EXPECT_TRUE(refusal->GetOkButton()->TestFlag(ui::UIFLAG_SHOW, false));
  EXPECT_FALSE(refusal->GetCancelButton()->TestFlag(ui::UIFLAG_SHOW, false));
}

TEST_F(UiSecurityPwdTest, ACancelledQuestionSendsNothing) {
  ASSERT_TRUE(Start()) << All();
  CUiSecurityPwd* pwd = g_pUiMain->NewSecurityPwd();
  ASSERT_NE(pwd, nullptr);
  pwd->SetMode(1, 5);
  pwd->Ask();
  ui::EvUiInputBox* box = pwd->GetInputBox();
  box->GetEdit()->SetText("123456");
  GetNetPacket()->BeginWrite();
  box->DoCancel();
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(box->IsFormVisible());
}

}  // namespace
