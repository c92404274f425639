#include "gs_anti_robot/gs_anti_robot_clt.h"

#include <cstdio>

#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_anti_robot/anti_robot_events.h"
#include "ui/evui_desktop.h"
#include "ui/evui_interfaces.h"
#include "ui/evui_widget.h"
#include "ui/ui_main.h"

namespace {

const EvClassHandlerEntry kAntiRobotHandlers[] = {
    {&g_evSevArAsk, EV_HANDLER(&CGSAntiRobotClt::Event_Ask)},
    {&g_evSevAntiRobotSendCode, EV_HANDLER(&CGSAntiRobotClt::Event_SendCode)},
    {&g_evSevArLockUser, EV_HANDLER(&CGSAntiRobotClt::Event_LockUser)},
    {&g_evSevArUnlockUser, EV_HANDLER(&CGSAntiRobotClt::Event_UnlockUser)},
    {nullptr, EvEventHandler()},
};

void Line(const char* format, int a) {
  if (ev_base::EvLog* log = GetAntiRobotLog()) log->Error(format, a);
}

uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}

// Pictures in memory are 24-bit picture files whose pixels must lie inside
// the bytes the server sent: the header alone does not make a picture.
bool PictureFits(const std::string& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t width = Le32(b, 18), height = Le32(b, 22);
  const uint32_t bits = uint32_t(uint8_t(b[28])) | uint32_t(uint8_t(b[29])) << 8;
  if (bits != 24 || width == 0 || height == 0 || width > 1024 || height > 1024) return false;
  const uint64_t stride = (uint64_t(width) * 3 + 3) / 4 * 4;
  return 54 + stride * height <= b.size();
}

template <class T>
void Drop(T*& widget) {
  if (widget) widget->Release();
  widget = nullptr;
}

}  // namespace

EV_OBJECT_IMPLEMENT(CGSAntiRobotClt, CGSAntiRobot, 0, kAntiRobotHandlers)

// ---- the window ----

bool CUiAntiRobot::Init(CGSAntiRobotClt* owner) {
  Uninit();
  m_pOwner = owner;
  const std::string form = "layWorld.frmAntiRobot";
  bool ok = UiFindWidget(form.c_str(), &m_pForm) && UiFindWidget((form + ".lbQuestion").c_str(), &m_pQuestion) &&
            UiFindWidget((form + ".edtAnswer").c_str(), &m_pAnswer) &&
            UiFindWidget((form + ".lbTime").c_str(), &m_pTime) && UiFindWidget((form + ".btnOk").c_str(), &m_pOk) &&
            UiFindWidget((form + ".btnChange").c_str(), &m_pChange) &&
            UiFindWidget((form + ".lbChosen").c_str(), &m_pChosen) &&
            UiFindWidget("layWorld.frmAntiRobotLock", &m_pLockForm) &&
            UiFindWidget("layWorld.frmAntiRobotLock.lbLockTime", &m_pLockTime);
  for (int i = 0; ok && i < ANTI_ROBOT_PICTURES; ++i) {
    const std::string n = std::to_string(i + 1);
    ok = UiFindWidget((form + ".lbText" + n).c_str(), &m_apText[i]) &&
         UiFindWidget((form + ".lbPicture" + n).c_str(), &m_apPicture[i]);
  }
  if (!ok) return false;
  m_pOk->m_OnLClick.Add(ui::UiHandler(&CUiAntiRobot::OnOkClick, this));
  m_pChange->m_OnLClick.Add(ui::UiHandler(&CUiAntiRobot::OnChangeClick, this));
  for (ui::EvUiWidget* picture : m_apPicture) picture->m_OnLClick.Add(ui::UiHandler(&CUiAntiRobot::OnPictureClick, this));
  Choose(-1);
  m_pForm->Hide();
  m_pLockForm->Hide();
  return true;
}

void CUiAntiRobot::Uninit() {
  // The widgets outlive this window object: they forget its handlers.
  if (ui::EvUiGetDesktop().GetState() == ui::EvUiDesktop::dsRun) {
    if (m_pOk) m_pOk->m_OnLClick.Remove(ui::UiHandler(&CUiAntiRobot::OnOkClick, this));
    if (m_pChange) m_pChange->m_OnLClick.Remove(ui::UiHandler(&CUiAntiRobot::OnChangeClick, this));
    for (ui::EvUiWidget* picture : m_apPicture)
      if (picture) picture->m_OnLClick.Remove(ui::UiHandler(&CUiAntiRobot::OnPictureClick, this));
    Drop(m_pForm);
    Drop(m_pQuestion);
    Drop(m_pAnswer);
    Drop(m_pTime);
    Drop(m_pOk);
    Drop(m_pChange);
    Drop(m_pLockForm);
    Drop(m_pLockTime);
    Drop(m_pChosen);
    for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i) {
      Drop(m_apText[i]);
      Drop(m_apPicture[i]);
    }
  }
  m_pForm = m_pQuestion = m_pAnswer = m_pTime = m_pOk = m_pChange = m_pLockForm = m_pLockTime = m_pChosen = nullptr;
  m_nChosen = -1;
  for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i) m_apText[i] = m_apPicture[i] = nullptr;
  m_pOwner = nullptr;
}

void CUiAntiRobot::OnOkClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pOwner) m_pOwner->SubmitAnswer();
}

void CUiAntiRobot::OnChangeClick(ui::EvUiWidget*, ui::SUiEvent*) {
  if (m_pOwner) m_pOwner->RequestNewPictures();
}

void CUiAntiRobot::OnPictureClick(ui::EvUiWidget* sender, ui::SUiEvent*) {
  for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i)
    if (sender && sender == m_apPicture[i]) Choose(i);
}

void CUiAntiRobot::Choose(int index) {
  m_nChosen = index >= 0 && index < ANTI_ROBOT_PICTURES ? index : -1;
  if (!m_pChosen) return;
  if (m_nChosen < 0) {
    m_pChosen->Hide();
    return;
  }
  // The answer is what the box holds: the chosen picture's text goes there,
  // where the player may still change it before it is sent.
  if (m_pAnswer && m_apText[m_nChosen]) m_pAnswer->SetTextString(m_apText[m_nChosen]->getText());
  const ui::SUiRect& picture = m_apPicture[m_nChosen]->GetRect();
  const ui::SUiRect& frame = m_pChosen->GetRect();
  m_pChosen->MoveTo(ui::SUiPoint(picture.left - (frame.Width() - picture.Width()) / 2,
                                 picture.top - (frame.Height() - picture.Height()) / 2),
                    true, false);
  m_pChosen->Show();
}

// ---- the system ----

CGSAntiRobotClt::CGSAntiRobotClt()
    : m_Sender(this), m_pictures(ANTI_ROBOT_PICTURES), m_dwDeadline(0), m_dwLockUntil(0), m_bQuizOpen(false) {
  m_pRemoteSender = &m_Sender;
}

CGSAntiRobotClt::~CGSAntiRobotClt() { m_pRemoteSender = nullptr; }

bool CGSAntiRobotClt::Init(ev_base::EvIni* ini) {
  if (!CGSAntiRobot::Init(ini)) return false;
  // The window binds only where a UI root exists.
  return !g_pUiMain || m_ui.Init(this);
}

void CGSAntiRobotClt::Exit() {
  m_ui.Uninit();
  CGSAntiRobot::Exit();
}

void CGSAntiRobotClt::Update(int32_t elapsed) {
  (void)elapsed;
  RefreshTimes();
}

std::string CGSAntiRobotClt::FormatMinutes(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  return text;
}

std::string CGSAntiRobotClt::FormatHours(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[32];
  std::snprintf(text, sizeof(text), "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  return text;
}

void CGSAntiRobotClt::RefreshTimes() {
  const int64_t now = EvNowTime;
  if (m_bQuizOpen && m_ui.m_pTime) m_ui.m_pTime->SetTextString(FormatMinutes(int64_t(m_dwDeadline) - now));
  if (m_dwLockUntil && m_ui.m_pLockTime) m_ui.m_pLockTime->SetTextString(FormatHours(int64_t(m_dwLockUntil) - now));
}

bool CGSAntiRobotClt::SubmitAnswer() {
  return SubmitAnswer(m_ui.m_pAnswer ? m_ui.m_pAnswer->getText() : std::string());
}

bool CGSAntiRobotClt::SubmitAnswer(const std::string& answer) {
  if (answer.empty()) return false;
  const bool sent = ProcessRemoteEvent2(0, &g_evCevArAnswer, EvArg('d', m_question.id),
                                        EvArg('s', static_cast<const void*>(answer.c_str())));
  CloseQuiz();
  return sent;
}

bool CGSAntiRobotClt::RequestNewPictures() { return ProcessRemoteEvent0(0, &g_evCevAttiRobotGetCode); }

void CGSAntiRobotClt::CloseQuiz() {
  m_bQuizOpen = false;
  if (m_ui.m_pForm) m_ui.m_pForm->Hide();
}

void CGSAntiRobotClt::ReadPictures(ev_base::EvMemPacket* record) {
  for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i) {
    m_pictures[i].clear();
    const void* bytes = nullptr;
    int size = 0;
    // The length is checked against what the packet holds: a longer one is
    // a read error, and the pictures after it are not read either.
    if (record->IsError() || !record->ReadBlock(&bytes, &size)) {
      Line("CGSAntiRobotClt: quiz picture %d runs past its packet\n", i + 1);
      for (int j = i; j < ANTI_ROBOT_PICTURES; ++j) {
        m_pictures[j].clear();
        ShowPicture(j);
      }
      return;
    }
    if (bytes && size > 0) m_pictures[i].assign(static_cast<const char*>(bytes), static_cast<size_t>(size));
    ShowPicture(i);
  }
}

void CGSAntiRobotClt::ShowPicture(int index) {
  ui::EvUiWidget* widget = m_ui.m_apPicture[index];
  // Without a window the bytes are only kept.
  if (!widget) return;
  const std::string& bytes = m_pictures[index];
  ui::IUiImageFactory* factory = ui::EvUiGetDesktop().GetImageFactory();
  ui::IUiImage* image = factory && PictureFits(bytes)
                            ? factory->CreateImageFromMemory(bytes.data(), static_cast<int32_t>(bytes.size()))
                            : nullptr;
  if (!image) {
    // Nothing is shown for a picture that does not decode.
    Line("CGSAntiRobotClt: quiz picture %d does not decode\n", index + 1);
    m_pictures[index].clear();
  }
  widget->SetBackgroundImageObject(image);
  if (image) image->Release();
}

void CGSAntiRobotClt::Event_Ask(ev_base::EvMemPacket* record, int32_t deadline) {
  if (!record) return;
  record->BeginRead();
  if (!m_question.Serialize(record)) {
    Line("CGSAntiRobotClt: the question %d does not read\n", static_cast<int>(m_question.id));
    return;
  }
  ReadPictures(record);
  m_dwDeadline = static_cast<uint32_t>(deadline);
  m_bQuizOpen = true;
  if (m_ui.IsBound()) {
    m_ui.m_pQuestion->SetTextString(m_question.texts[0]);
    for (int i = 0; i < ANTI_ROBOT_PICTURES; ++i) m_ui.m_apText[i]->SetTextString(m_question.texts[i + 1]);
    m_ui.m_pAnswer->SetText("");
    m_ui.Choose(-1);
    m_ui.m_pForm->Show();
    m_ui.m_pAnswer->SetFocus();
  }
  RefreshTimes();
}

void CGSAntiRobotClt::Event_SendCode(const char* text) { (void)text; }

void CGSAntiRobotClt::Event_LockUser(int32_t until) {
  m_dwLockUntil = static_cast<uint32_t>(until);
  if (m_ui.m_pLockForm) m_ui.m_pLockForm->Show();
  RefreshTimes();
}

void CGSAntiRobotClt::Event_UnlockUser() {
  m_dwLockUntil = 0;
  if (m_ui.m_pLockForm) m_ui.m_pLockForm->Hide();
}

CGSAntiRobotClt* FindGsAntiRobotClt() {
  return FindGameSystemAs<CGSAntiRobotClt>("antirobot");
}
