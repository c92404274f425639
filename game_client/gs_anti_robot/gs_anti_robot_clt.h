// The client's anti-bot quiz ("antirobot" in [game system]): the shared quiz
// settings, the quiz window the server's question opens (the question, four
// texts, four pictures sent with it, an answer box and a countdown to the
// deadline in minutes and seconds) and the lock notice that counts down to
// the end of a lock in hours, minutes and seconds.
//
// Failure rule: a question that does not read opens nothing; the pictures
// are image files from the server: a picture whose length runs past the
// packet stops the reading of the rest, and one that does not decode shows
// nothing; each writes one "gs_anti_robot" line. The answer is sent only
// when the box holds text; a click on a picture writes that picture's text
// into the box and frames the picture. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_anti_robot/gs_anti_robot.h"
#include "ui/evui_event.h"

namespace ui {
class EvUiWidget;
}

enum { ANTI_ROBOT_PICTURES = 4 };

// The quiz window ("layWorld.frmAntiRobot") and the lock notice
// ("layWorld.frmAntiRobotLock").
class CGSAntiRobotClt;
class CUiAntiRobot : public ui::IUiEventReceiver {
 public:
  CUiAntiRobot() = default;
  ~CUiAntiRobot() override { Uninit(); }
  bool Init(CGSAntiRobotClt* owner);
  void Uninit();
  bool IsBound() const { return m_pForm != nullptr; }

  void OnOkClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnChangeClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void OnPictureClick(ui::EvUiWidget* sender, ui::SUiEvent* event);
  // Picture `index` (0-3) chosen: its text into the answer box, the frame
  // around it; -1 takes the frame away.
  void Choose(int index);
  int GetChosen() const { return m_nChosen; }

  CGSAntiRobotClt* m_pOwner = nullptr;

  ui::EvUiWidget* m_pForm = nullptr;
  ui::EvUiWidget* m_pQuestion = nullptr;
  ui::EvUiWidget* m_apText[ANTI_ROBOT_PICTURES] = {};
  ui::EvUiWidget* m_apPicture[ANTI_ROBOT_PICTURES] = {};
  ui::EvUiWidget* m_pAnswer = nullptr;
  ui::EvUiWidget* m_pTime = nullptr;
  ui::EvUiWidget* m_pOk = nullptr;
  ui::EvUiWidget* m_pChange = nullptr;
  ui::EvUiWidget* m_pLockForm = nullptr;
  ui::EvUiWidget* m_pLockTime = nullptr;
  // The frame drawn behind the chosen picture.
  ui::EvUiWidget* m_pChosen = nullptr;
  int m_nChosen = -1;
};

class CGSAntiRobotClt : public CGSAntiRobot {
  EV_OBJECT_DECLARE(CGSAntiRobotClt)

 public:
  CGSAntiRobotClt();
  ~CGSAntiRobotClt() override;

  using CGSAntiRobot::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override;
  void Exit() override;

  // Sends the answer box's text with the question's id, then hides the
  // window; false (nothing sent) when the box is empty.
  bool SubmitAnswer();
  bool SubmitAnswer(const std::string& answer);
  // Asks the server for other pictures.
  bool RequestNewPictures();

  // "mm:ss" and "hh:mm:ss" of the seconds left (0 when past).
  static std::string FormatMinutes(int64_t seconds);
  static std::string FormatHours(int64_t seconds);

  const SAntiRobotQuestion& GetQuestion() const { return m_question; }
  uint32_t GetDeadline() const { return m_dwDeadline; }
  uint32_t GetLockUntil() const { return m_dwLockUntil; }
  bool IsQuizOpen() const { return m_bQuizOpen; }
  // The picture bytes as they came; an empty one did not arrive or decode.
  const std::vector<std::string>& GetPictures() const { return m_pictures; }
  CUiAntiRobot& GetUI() { return m_ui; }
  // Redraws the countdowns against the game clock.
  void RefreshTimes();

  // ---- the server's notifications ----
  void Event_Ask(ev_base::EvMemPacket* record, int32_t deadline);
  void Event_SendCode(const char* text);
  void Event_LockUser(int32_t until);
  void Event_UnlockUser();

  CNetSysEventClient m_Sender;

 private:
  void ReadPictures(ev_base::EvMemPacket* record);
  void ShowPicture(int index);
  void CloseQuiz();

  SAntiRobotQuestion m_question;
  std::vector<std::string> m_pictures;
  uint32_t m_dwDeadline;
  uint32_t m_dwLockUntil;
  bool m_bQuizOpen;
  CUiAntiRobot m_ui;
};

CGSAntiRobotClt* FindGsAntiRobotClt();
