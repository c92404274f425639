// The client's miscellaneous system ("misc" in [game system]): the GM
// panel's "s2cev_show_gm_ui", the help's NPC index built once for each help
// system, the user-agreement texts for the login screen, the custom message
// (sent under 120 characters, kept on the user as the server stores it), the
// online-prize values kept on the user, monster talk said by the monster, and
// the default action bar laid out when a new character is born.
//
// The default bar comes from "misc/default_bar.csv" of the common directory:
// one row per class ("ID" is the class), its "Bar" cell a ";" list of "type
// id" entries with type "skill", "misc" or "item"; the n-th entry (from 0)
// goes to page n / 10 + 1, index n mod 10. A table that does not load stops
// the start-up with its line.
//
// Failure rule: a talk for a creature or row the client does not know, and a
// born notice for a class without a row, change nothing; a wrong bar entry
// is reported in the chat's system channel and skipped. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net_notify.h"
#include "shared/gs_misc/gs_misc.h"

class CUiHelp;

struct SDefaultBar {
  int32_t id = 0;  // the class
  std::string bar;
};

class CGameResTableDefaultBar : public CGameResTable<SDefaultBar> {
 public:
  bool ReadRow(const EvTableRow& row, SDefaultBar* record, bool overlay) override;
};

class CGameSystemMiscClt : public CGsMisc {
  EV_OBJECT_DECLARE(CGameSystemMiscClt)

 public:
  enum { CUSTOM_MSG_LIMIT = 120 };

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

  // ---- the server's notifications ----
  void OnShowGmUi();
  void Event_UserBorn(uint32_t value);
  void Event_PlayEffect(float x, float y, const char* name);
  void Event_CustomMsgUpdate(const char* text);
  void Event_PrizeAward(int32_t value1, int32_t value2, uint32_t time);
  void Event_MonsterStaticTalk(uint32_t objectId, uint16_t talkId);

  CNetSysEventClient m_Sender;

 private:
  const CUiHelp* m_pIndexedHelp;
  CGameResTableDefaultBar* m_pDefaultBar;  // owned
};

// The "misc" system as the client's; null when the client has none.
CGameSystemMiscClt* GetGameSystemMiscClt();

// The creature speech hook of a talk line: the client does nothing with it.
void OnCreatureSpeech(CGameCreature* creature, int32_t lineId);
