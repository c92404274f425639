#include "ui/ui_security_pwd.h"

#include <string>

#include "base/core/ev_md5.h"
#include "base/core/ev_mem_packet.h"
#include "game_client.h"
#include "game_main.h"
#include "shared/misc/gs_localize.h"
#include "ui/evui_widget.h"
#include "ui/evui_widgetfactory.h"
#include "ui/ui_main.h"
#include "ui/ui_message_box.h"
#include "ui/widgets/evui_editbox.h"

CUiSecurityPwd::CUiSecurityPwd() : m_pInputBox(nullptr), m_iMode(MODE_NONE), m_qwValue(0) {}

CUiSecurityPwd::~CUiSecurityPwd() {
  // The box belongs to the root's list; only our handlers leave it.
  if (m_pInputBox) {
    m_pInputBox->m_okHandlers.Remove(ui::UiHandler(&CUiSecurityPwd::OnOk, this));
    m_pInputBox->m_hideHandlers.Remove(ui::UiHandler(&CUiSecurityPwd::OnHidden, this));
  }
}

bool CUiSecurityPwd::Init() {
  if (!g_pUiMain) return false;
  m_pInputBox = g_pUiMain->CreateInputBox();
  if (!m_pInputBox) return false;
  ui::EvUiWidget* edit = m_pInputBox->GetEdit();
  if (edit && edit->GetType() == ui::UITYPE_EDITBOX) {
    ui::EvUiEditBox* line = static_cast<ui::EvUiEditBox*>(edit);
    // Whatever the template says, the answer is masked and at most 32 bytes.
    line->m_Password = true;
    line->m_MaxChar = MAX_CHARS;
  }
  m_pInputBox->m_okHandlers.Add(ui::UiHandler(&CUiSecurityPwd::OnOk, this));
  m_pInputBox->m_hideHandlers.Add(ui::UiHandler(&CUiSecurityPwd::OnHidden, this));
  return true;
}

void CUiSecurityPwd::SetMode(int32_t mode, uint64_t value) {
  m_iMode = mode;
  m_qwValue = mode == MODE_SELECT_CHAR ? value : 0;
}

void CUiSecurityPwd::Ask() {
  if (m_pInputBox) m_pInputBox->Show(LanFind("msg_security_input_ask"), "", "", true, true);
}

void CUiSecurityPwd::OnOk(ui::EvUiWidget*, ui::SUiEvent*) {
  std::string answer = m_pInputBox && m_pInputBox->GetEdit() ? m_pInputBox->GetEdit()->getText() : std::string();
  if (answer.empty()) {
    if (g_pUiMain) {
      if (ui::EvUiMessageBox* box = g_pUiMain->CreateMessageBox())
        box->Show(LanFind("msg_security_pwd_notnull"), "", true, false);
    }
    return;
  }
  EvMD5 md5;
  md5.DigestBuffer(answer.data(), answer.size());
  answer.assign(answer.size(), '\0');
  CGameClient* client = GetGameClient();
  ev_base::EvMemPacket* packet = GetNetPacket();
  if (!client || !packet) return;
  packet->BeginWrite();
  uint16_t id = MSG_SECURITY_PWD;
  packet->SerializeValue(id);
  packet->WriteString(md5.GetHexString().c_str());
  uint32_t mode = static_cast<uint32_t>(m_iMode);
  packet->SerializeValue(mode);
  if (m_iMode == MODE_SELECT_CHAR) packet->SerializeValue(m_qwValue);
  client->SendPacket(packet);
}

void CUiSecurityPwd::OnHidden(ui::EvUiWidget*, ui::SUiEvent*) {
  // Asked once: with its box answered, nothing refers to this any more.
  m_pInputBox = nullptr;
  delete this;
}
