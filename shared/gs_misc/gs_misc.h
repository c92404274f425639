// The miscellaneous system, named "misc": small shared rules that belong to
// no other system. Init loads the monster talk table "static_talk.csv" of
// the language text directory and reads "game_special.ini" of the language
// directory: the character-name rules of [namecheck] and the six game
// switches of [game]. The shared class is abstract: the registry knows it by
// name but refuses to make it; the client lists its own subclass.
//
// Failure rule: only a talk table that does not load makes Init fail (with
// its line on the root log); a missing ini, key or allowed-character file
// leaves the defaults in force without a message. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/misc/game_res_table.h"
#include "shared/misc/game_system.h"

namespace ev_base {
class EvIni;
}

// ---- name rules ----
class CNameCheck {
 public:
  CNameCheck();

  // The three kinds and the accepted symbols; a non-empty path names a file
  // whose characters become the only allowed ones (table mode).
  void Setup(const char* path, bool allowLetter, bool allowDigit, bool allowMulByte, const char* acceptStr);
  // True when the name passes; an empty name passes, a null one does not.
  bool Check(const char* name) const;
  // "msg_name_can_contain" and the allowed kinds, comma separated.
  std::string GetHint() const;
  bool IsTableMode() const { return m_bTableMode; }
  int CountAllowed() const;
  // Letters, digits and double-byte characters allowed, no symbols, rule mode.
  void Reset();

 private:
  bool m_bAllowLetter;
  bool m_bAllowDigit;
  bool m_bAllowMulByte;
  bool m_bTableMode;
  std::string m_strAccept;
  std::vector<bool> m_allowed;  // 65536 flags while in table mode
};
CNameCheck* GetNameCheck();

// ---- the six game switches of [game] ----
struct SGameSwitches {
  bool sendMoneyByUser = false;
  bool levelRankScoreDisplay = true;
  bool gmhelpFormIsShow = true;
  int32_t factionChatLimitTime = 30;
  bool showAccord = false;
  uint32_t canTradeAfterSoulBindRemoved = 0;  // seconds
};
SGameSwitches& GetGameSwitches();
// Reads the keys of [game] that are present; the others keep their values.
void ReadGameSwitches(ev_base::EvIni& ini);
bool IsShowAccord();
uint32_t GetCanTradeAfterSoulBindRemoved();
void SetCanTradeAfterSoulBindRemoved(uint32_t seconds);

// The two pages of the user agreement the login screen shows.
extern std::string g_strAccordText1;
extern std::string g_strAccordText2;

// ---- monster talk ----
struct SStaticTalk {
  uint16_t id = 0;
  std::string content;
};

class CGameResTableStaticTalk : public CGameResTable<SStaticTalk> {
 public:
  bool ReadRow(const EvTableRow& row, SStaticTalk* record, bool overlay) override;
};

class CGsMisc : public CGameSystemImp {
  EV_OBJECT_DECLARE(CGsMisc)

 public:
  CGsMisc();
  ~CGsMisc() override;

  using CGameSystemImp::Init;
  bool Init(ev_base::EvIni* ini) override;
  void Exit() override;

  const SStaticTalk* FindStaticTalk(uint32_t id) const;
  // A random row's id; 0 when the table is empty or two draws miss.
  uint16_t GetRandomStaticTalkId() const;
  CGameResTableStaticTalk* GetTalkTable() const { return m_pTalk; }

 protected:
  // The random draw, the C library's by default (tests replace it).
  virtual int Random() const;

 private:
  CGameResTableStaticTalk* m_pTalk;  // owned
  std::string m_strText;
};

// The system named "misc", looked up once and cached; asserts "pGsMisc"
// when the manager lists none.
CGsMisc* GetGsMisc();
CGsMisc* FindGsMisc();
void ResetGsMiscCache();
