#include "shared/gs_misc/gs_misc.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_unicode.h"
#include "base/data/ev_ini.h"
#include "base/data/ev_table.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGsMisc, CGameSystemImp, 0, nullptr)

std::string g_strAccordText1;
std::string g_strAccordText2;

namespace {

SGameSwitches g_switches;
CGsMisc* s_pGsMisc = nullptr;

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

bool IsBig5Code(uint8_t lead, uint8_t trail) {
  if (lead < 0xA1 || lead > 0xF9) return false;
  if (!((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE))) return false;
  const uint32_t code = static_cast<uint32_t>(lead) * 256u + trail;
  static const uint32_t excluded[][2] = {
      {0x8140, 0xA0FE}, {0xA140, 0xA3BF}, {0xA3C0, 0xA3FE}, {0xC6A1, 0xC8FE}, {0xF9D6, 0xFEFE}};
  for (const auto& r : excluded)
    if (code >= r[0] && code <= r[1]) return false;
  return true;
}

// A double-byte code in the table: the lead byte plus 256 times the trail.
size_t PairCode(uint8_t lead, uint8_t trail) { return static_cast<size_t>(lead) + 256u * trail; }

}  // namespace

// ---- name rules ----

CNameCheck::CNameCheck() { Reset(); }

void CNameCheck::Reset() {
  m_bAllowLetter = m_bAllowDigit = m_bAllowMulByte = true;
  m_bTableMode = false;
  m_strAccept.clear();
  m_allowed.clear();
}

void CNameCheck::Setup(const char* path, bool allowLetter, bool allowDigit, bool allowMulByte,
                       const char* acceptStr) {
  m_bAllowLetter = allowLetter;
  m_bAllowDigit = allowDigit;
  m_bAllowMulByte = allowMulByte;
  m_strAccept = acceptStr ? acceptStr : "";
  m_bTableMode = false;
  m_allowed.clear();
  if (!path || !*path) return;
  FILE* file = std::fopen(path, "rb");
  if (!file) return;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  m_allowed.assign(65536, false);
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (EvIsDBCSLeadByte(c)) {
      if (i + 1 >= bytes.size()) break;  // a lead byte at the very end is dropped
      m_allowed[PairCode(c, static_cast<uint8_t>(bytes[i + 1]))] = true;
      ++i;
    } else {
      m_allowed[c] = true;
    }
  }
  m_bTableMode = true;
  m_allowed[' '] = m_allowed['\n'] = m_allowed['\r'] = false;
  if (ev_base::EvLog* log = RootLog()) log->Info("Load (%d) chars for NameCheck (%s)\n", CountAllowed(), path);
}

int CNameCheck::CountAllowed() const {
  int n = 0;
  for (bool on : m_allowed) n += on ? 1 : 0;
  return n;
}

bool CNameCheck::Check(const char* name) const {
  if (!name) return false;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name);
  if (m_bTableMode) {
    while (*p) {
      if (EvIsDBCSLeadByte(*p)) {
        if (!p[1] || !m_allowed[PairCode(p[0], p[1])]) return false;
        p += 2;
      } else {
        if (!m_allowed[*p]) return false;
        ++p;
      }
    }
    return true;
  }
  const char* page = EvGetCodePageName();
  const bool big5 = page && strcasecmp(page, "BIG5") == 0;
  while (*p) {
    const uint8_t c = *p;
    if (c == ' ') return false;
    if (IsLetter(c)) {
      if (!m_bAllowLetter) return false;
      ++p;
    } else if (IsDigit(c)) {
      if (!m_bAllowDigit) return false;
      ++p;
    } else if (!EvIsDBCSLeadByte(c)) {
      if (m_strAccept.find(static_cast<char>(c)) == std::string::npos) return false;
      ++p;
    } else {
      if (!m_bAllowMulByte || !p[1]) return false;
      if (big5 && !IsBig5Code(p[0], p[1])) return false;
      p += 2;
    }
  }
  return true;
}

std::string CNameCheck::GetHint() const {
  std::string text = LanFind("msg_name_can_contain");
  if (m_bAllowDigit) text += std::string(LanFind("msg_name_digit")) + ",";
  if (m_bAllowLetter) text += std::string(LanFind("msg_name_letter")) + ",";
  if (m_bAllowMulByte) text += std::string(LanFind("msg_name_mulbytes")) + ",";
  if (!text.empty() && text.back() == ',') text.pop_back();
  return text;
}

CNameCheck* GetNameCheck() {
  static CNameCheck s_check;
  return &s_check;
}

// ---- switches ----

SGameSwitches& GetGameSwitches() { return g_switches; }

void ReadGameSwitches(ev_base::EvIni& ini) {
  SGameSwitches& s = g_switches;
  ini.GetBool("game", "SendMoneyByUser", s.sendMoneyByUser);
  ini.GetBool("game", "LevelRankScoreDisplay", s.levelRankScoreDisplay);
  ini.GetBool("game", "GmhelpFormIsShow", s.gmhelpFormIsShow);
  if (ini.FindItem("game", "FactionChatLimitTime")) {
    const char* text = ini.GetString("game", "FactionChatLimitTime");
    s.factionChatLimitTime = text ? std::atoi(text) : 0;
  }
  ini.GetBool("game", "ShowAccord", s.showAccord);
  int minutes = 0;
  if (ini.GetInt("game", "CanTradeAfterSoulBindRemoved", minutes))
    s.canTradeAfterSoulBindRemoved = static_cast<uint32_t>(minutes) * 60u;
}

bool IsShowAccord() { return g_switches.showAccord; }
uint32_t GetCanTradeAfterSoulBindRemoved() { return g_switches.canTradeAfterSoulBindRemoved; }
void SetCanTradeAfterSoulBindRemoved(uint32_t seconds) { g_switches.canTradeAfterSoulBindRemoved = seconds; }

// ---- monster talk ----

bool CGameResTableStaticTalk::ReadRow(const EvTableRow& row, SStaticTalk* record, bool overlay) {
  const long id = std::strtol(GetRowCell(row, "ID"), nullptr, 10);
  if (id < 0 || id >= 65535) return false;
  if (overlay) return true;
  record->id = static_cast<uint16_t>(id);
  const char* content = GetRowCell(row, "Content");
  record->content = content ? content : "";
  return true;
}

CGsMisc::CGsMisc() : m_pTalk(nullptr) {}

CGsMisc::~CGsMisc() {
  delete m_pTalk;
  if (s_pGsMisc == this) s_pGsMisc = nullptr;
}

bool CGsMisc::Init(ev_base::EvIni* ini) {
  (void)ini;
  delete m_pTalk;
  m_pTalk = new CGameResTableStaticTalk();
  if (!m_pTalk->Load((GetLocalDir() + "static_talk.csv").c_str(), false, nullptr, nullptr)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("%s", "初始化 [StaticTalk] 表格出错\n");
    return false;
  }
  ev_base::EvIni special;
  if (!special.LoadFile((GetLanguageDir() + "game_special.ini").c_str())) return true;
  bool letter = false, digit = false, wide = false;
  special.GetBool("namecheck", "AllowLetter", letter);
  special.GetBool("namecheck", "AllowDigit", digit);
  special.GetBool("namecheck", "AllowMulBytes", wide);
  const std::string accept = special.GetStdString("namecheck", "AcceptStr");
  const std::string path = special.GetStdString("namecheck", "AcceptChar");
  GetNameCheck()->Setup(path.c_str(), letter, digit, wide, accept.c_str());
  ReadGameSwitches(special);
  return true;
}

void CGsMisc::Exit() {
  delete m_pTalk;
  m_pTalk = nullptr;
}

const SStaticTalk* CGsMisc::FindStaticTalk(uint32_t id) const {
  return m_pTalk ? m_pTalk->Find(static_cast<uint16_t>(id)) : nullptr;
}

int CGsMisc::Random() const { return std::rand(); }

uint16_t CGsMisc::GetRandomStaticTalkId() const {
  const size_t count = m_pTalk ? m_pTalk->GetIdIndex().size() : 0;
  if (!count) return 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    const uint32_t id = static_cast<uint32_t>(Random()) % count + 1;
    if (const SStaticTalk* row = FindStaticTalk(id)) return row->id;
  }
  return 0;
}

CGsMisc* FindGsMisc() {
  return FindGameSystemAs<CGsMisc>("misc");
}

CGsMisc* GetGsMisc() {
  if (!s_pGsMisc) {
    s_pGsMisc = FindGsMisc();
    if (!s_pGsMisc) EvAssertFailed("pGsMisc", __FILE__, __LINE__);
  }
  return s_pGsMisc;
}

void ResetGsMiscCache() { s_pGsMisc = nullptr; }
