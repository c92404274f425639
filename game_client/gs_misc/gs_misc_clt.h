// The client's miscellaneous system ("misc" in [game system]): the GM
// panel's "s2cev_show_gm_ui", the help's NPC index built once for each help
// system, the user-agreement texts for the login screen, the custom message
// (sent under 120 characters, kept on the user as the server stores it), the
// online-prize values kept on the user, monster talk said by the monster, and
// the default action bar laid out when a new character is born, and the
// reminder bar: invitations other systems queue instead of asking at once.
//
// The reminder bar is "layWorld.frmRemindBar" with its buttons "btnRemind1"
// to "btnRemind3": the first three queued reminders show on the buttons and
// the unused ones hide (the frame hides with the last); later reminders wait
// their turn. Opening the n-th takes it off the list, redraws the bar and
// calls it. A layout without the bar keeps the list all the same.
//
// The default bar comes from "misc/default_bar.csv" of the common directory:
// one row per class, numbered by "ID" from 1 (a row numbered 0 is never
// read, and class 0 is a class), its "Class" cell the class and its "Bar"
// cell a ";" list of "type id" entries with type "skill", "misc" or
// "item"; the n-th entry (from 0)
// goes to page n / 10 + 1, index n mod 10. A table that does not load stops
// the start-up with its line.
//
// Failure rule: a talk for a creature or row the client does not know, and a
// born notice for a class without a row, change nothing; a wrong bar entry
// is reported in the chat's system channel and skipped. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net_notify.h"
#include "ui/evui_event.h"
#include "shared/gs_misc/gs_misc.h"

class CUiHelp;

// A queued reminder: the call the bar makes when the player opens it, bound
// with the values its system needs then.
struct CallBackEntry {
  std::function<void()> call;
};

struct SDefaultBar {
  int32_t id = 0;
  int32_t party = -1;  // the class; -1 when the row names none
  std::string bar;
};

class CGameResTableDefaultBar : public CGameResTable<SDefaultBar> {
 public:
  bool ReadRow(const EvTableRow& row, SDefaultBar* record, bool overlay) override;
};

class CGameSystemMiscClt : public CGsMisc, public ui::IUiEventReceiver {
  EV_OBJECT_DECLARE(CGameSystemMiscClt)

 public:
  enum { CUSTOM_MSG_LIMIT = 120, REMIND_BUTTONS = 3 };

  CGameSystemMiscClt();
  ~CGameSystemMiscClt() override;

  using CGsMisc::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Update(int32_t elapsed) override { (void)elapsed; }
  void Exit() override;
  int32_t Query(int32_t a, int32_t b) override { return (void)a, (void)b, 0; }

  // Builds the help's NPC index once for each help system.
  void IndexHelp();
  // Sends "c2sev_modify_custommsg" when the text is under 120 characters,
  // else shows "user_custommsg_length".
  bool RequestModifyCustomMsg(const std::string& text);
  // Lays the class's default bar out on the action bar and saves it; the
  // number of entries placed.
  int FillDefaultBar(int32_t party);
  // Claims the online prize with the two values last received.
  bool RequestPrize();
  CGameResTableDefaultBar* GetDefaultBarTable() const { return m_pDefaultBar; }
  // The first row of the class; null without one.
  const SDefaultBar* FindDefaultBar(int32_t party) const;

  // ---- the reminder bar ----
  // Queues a reminder at the end of the list and redraws the bar.
  void AddReminder(std::function<void()> call);
  // Opens the n-th shown reminder (0 to 2): false when that button shows
  // none.
  bool OpenReminder(int n);
  const std::vector<CallBackEntry>& GetReminders() const { return m_reminders; }
  void ClearReminders();
  // Finds the bar in the world layout (Init does it) and redraws it.
  void BindRemindBar();
  void RemindBar_Refresh();
  ui::EvUiWidget* GetRemindBar() const { return m_pRemindBar; }
  ui::EvUiWidget* GetRemindButton(int n) const {
    return n >= 0 && n < REMIND_BUTTONS ? m_apRemindButton[n] : nullptr;
  }

  // ---- the server's notifications ----
  void OnShowGmUi();
  void Event_UserBorn(uint32_t value);
  void Event_PlayEffect(float x, float y, const char* name);
  void Event_CustomMsgUpdate(const char* text);
  void Event_PrizeAward(int32_t value1, int32_t value2, uint32_t time);
  void Event_MonsterStaticTalk(uint32_t objectId, uint16_t talkId);

  CNetSysEventClient m_Sender;

 private:
  void OnRemindButton(ui::EvUiWidget* sender, ui::SUiEvent* event);
  void ReleaseRemindBar();

  const CUiHelp* m_pIndexedHelp;
  CGameResTableDefaultBar* m_pDefaultBar;  // owned
  std::vector<CallBackEntry> m_reminders;
  ui::EvUiWidget* m_pRemindBar;  // referenced while bound
  ui::EvUiWidget* m_apRemindButton[REMIND_BUTTONS];
};

// The "misc" system as the client's; null when the client has none.
CGameSystemMiscClt* GetGameSystemMiscClt();

// The creature speech hook of a talk line: the client does nothing with it.
void OnCreatureSpeech(CGameCreature* creature, int32_t lineId);
