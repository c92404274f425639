#include "shared/gs_school/gs_school.h"

#include <algorithm>
#include <cstring>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSSchool, CGameSystemImp, 0, nullptr)

namespace {

const char kSchoolScript[] = "config/school.lua";

int32_t ReadInt(EvLuaBase* script, const char* name) {
  int value = 0;
  return EvScriptVar_ToInt(value, script->GetScriptVar(name));
}

float ReadFloat(EvLuaBase* script, const char* name) {
  float value = 0;
  return EvScriptVar_ToFloat(value, script->GetScriptVar(name));
}

// A name field of a record: written as a text, read and kept to 31
// characters.
bool SerializeName(ev_base::EvMemPacket* packet, char (&name)[SCHOOL_NAME_SIZE], const char* place) {
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    name[SCHOOL_NAME_SIZE - 1] = 0;
    if (!packet->WriteString(name)) {
      SchoolLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
    return true;
  }
  const char* pszName = nullptr;
  const bool nRetCode = packet->ReadString(&pszName);
  if (!nRetCode) {
    SchoolLogProcessError("nRetCode", __LINE__, place);
    return false;
  }
  if (!pszName) {
    SchoolLogProcessError("pszName", __LINE__, place);
    return false;
  }
  std::strncpy(name, pszName, SCHOOL_NAME_SIZE - 1);
  name[SCHOOL_NAME_SIZE - 1] = 0;
  return true;
}

template <class Line, int N>
bool SerializePerson(ev_base::EvMemPacket* packet, Line& line, int32_t (&values)[N], const char* place) {
  if (!packet) {
    SchoolLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(line.roleId);
  if (!SerializeName(packet, line.name, place)) return false;
  for (int32_t& v : values) packet->SerializeValue(v);
  if (packet->IsError()) {
    SchoolLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

}  // namespace

ev_base::EvLog* GetSchoolLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  if (!root) return nullptr;
  const bool made = !root->HasChild("gs_school");
  ev_base::EvLog* log = root->GetChild("gs_school").Get();
  if (made && log) {
    log->SetToParent(false);
    log->Info("\n\n>>>>>  GS School (Build %s %s)  <<<<<\n", __DATE__, __TIME__);
  }
  return log;
}

void SchoolLogProcessError(const char* expression, int line, const char* place) {
  if (ev_base::EvLog* log = GetSchoolLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", expression, line, place);
}

// ---- the system ----

CGSSchool::CGSSchool()
    : m_nOpenFlag(1),
      m_nMinStudentReqLev(5),
      m_nMaxStudentReqLev(20),
      m_nMinTeacherLev(30),
      m_nMaxUngraduateStudentCnt(5),
      m_fTeacherAwardExpRate(0.02f),
      m_fTeacherAwardNimbusRate(0.02f),
      m_fStudentAwardExpRate(0.05f),
      m_fStudentAwardNimbusRate(0.05f),
      m_nGraduateLev(30),
      m_nAlertReportTimeInterval(604800),
      m_fSchoolExpPunishRate(0.05f),
      m_nUserForbidTimeDuration(86400),
      m_nMaxSchoolTalkPageItemSize(255),
      m_nMaxSchoolTalkPageItemCount(32),
      m_nOutLineAwardItemId(12556),
      m_fOutLineAwardRate(1.0f),
      m_pScript(nullptr) {}

CGSSchool::~CGSSchool() { Exit(); }

bool CGSSchool::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!GetSchoolLog()) return false;
  return _LoadCfg();
}

bool CGSSchool::_LoadCfg() {
  std::string path = GetLanguageDir() + kSchoolScript;
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(path.c_str(), true)) path = GetCommonDir() + kSchoolScript;
  EvScriptMgr* mgr = ScriptMgr();
  if (!m_pScript && mgr) m_pScript = mgr->CreateScript();
  const bool bRet = m_pScript && m_pScript->DoFile(path.c_str());
  if (!(bRet && "Can not load the school.lua script")) {
    SchoolLogProcessError("bRet && \"Can not load the school.lua script\"", __LINE__, "CGSSchool::_LoadCfg");
    return false;
  }
  m_nOpenFlag = ReadInt(m_pScript, "OpenFlag");
  m_nMinStudentReqLev = ReadInt(m_pScript, "MinStduentReqLev");
  m_nMaxStudentReqLev = ReadInt(m_pScript, "MaxStduentReqLev");
  m_nMinTeacherLev = ReadInt(m_pScript, "MinTeacherLev");
  m_nMaxUngraduateStudentCnt = ReadInt(m_pScript, "MaxUngraduateStduentCnt");
  m_fTeacherAwardExpRate = ReadFloat(m_pScript, "TeacherAwardExpRate");
  m_fTeacherAwardNimbusRate = ReadFloat(m_pScript, "TeacherAwardNimbusRate");
  m_fStudentAwardExpRate = ReadFloat(m_pScript, "StudentAwardExpRate");
  m_fStudentAwardNimbusRate = ReadFloat(m_pScript, "StudentAwardNimbusRate");
  m_nGraduateLev = ReadInt(m_pScript, "GraduateLev");
  m_nAlertReportTimeInterval = ReadInt(m_pScript, "AlertReportTimeInterval");
  m_fSchoolExpPunishRate = ReadFloat(m_pScript, "SchoolExpPunishRate");
  m_nUserForbidTimeDuration = ReadInt(m_pScript, "UserForbidTimeDuration");
  m_nMaxSchoolTalkPageItemSize = ReadInt(m_pScript, "MaxSchoolTalkPageItemSize");
  m_nMaxSchoolTalkPageItemCount = ReadInt(m_pScript, "MaxSchoolTalkPageItemCount");
  m_nOutLineAwardItemId = ReadInt(m_pScript, "OutLineAwardItemId");
  m_fOutLineAwardRate = ReadFloat(m_pScript, "OutLineAwardRate");
  return true;
}

void CGSSchool::Exit() {
  if (m_pScript) {
    if (EvScriptMgr* mgr = ScriptMgr()) mgr->DestroyScript(m_pScript);
    m_pScript = nullptr;
  }
}

CGSSchool* GetGsSchool() {
  // Looked up on each call: a kept pointer would outlive a manager that goes.
  return FindGameSystemAs<CGSSchool>("school");
}

// ---- the records ----

bool SSchoolLine::Serialize(ev_base::EvMemPacket* packet) {
  return SerializePerson(packet, *this, values, "SSchoolLine::Serialize");
}

bool SReqTeacherPageLine::Serialize(ev_base::EvMemPacket* packet) {
  return SerializePerson(packet, *this, values, "SReqTeacherPageLine::Serialize");
}

bool SSchoolPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SSchoolPage::Serialize";
  if (!packet) {
    SchoolLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(teacherId);
  if (!SerializeName(packet, teacherName, place)) return false;
  for (int32_t& v : values) packet->SerializeValue(v);
  values[4] = std::max(0, std::min(values[4], static_cast<int32_t>(SCHOOL_PAGE_LINES)));
  for (int32_t i = 0; i < values[4]; ++i) {
    if (!lines[i].Serialize(packet)) {
      SchoolLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
  }
  if (packet->IsError()) {
    SchoolLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

bool SReqTeacherPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SReqTeacherPage::Serialize";
  if (!packet) {
    SchoolLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(count);
  count = std::max(0, std::min(count, static_cast<int32_t>(SCHOOL_PAGE_LINES)));
  for (int32_t i = 0; i < count; ++i) {
    if (!lines[i].Serialize(packet)) {
      SchoolLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
  }
  if (packet->IsError()) {
    SchoolLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}

bool SSchoolTalkPageItem::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SSchoolTalkPageItem::Serialize";
  if (!packet) {
    SchoolLogProcessError("pPacket", 236, place);
    return false;
  }
  ev_base::EvMemPacket::SerializeStdString(*packet, first);
  ev_base::EvMemPacket::SerializeStdString(*packet, second);
  if (packet->IsError()) {
    SchoolLogProcessError("!nRetCode", 242, place);
    return false;
  }
  return true;
}

void SSchoolTalkPage::Clear() {
  count = 0;
  items.clear();
}

bool SSchoolTalkPage::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SSchoolTalkPage::Serialize";
  if (!packet) {
    SchoolLogProcessError("pPacket", 258, place);
    Clear();
    return false;
  }
  packet->SerializeValue(count);
  if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
    int32_t written = 0;
    for (auto it = items.begin(); it != items.end() && written < count; ++it, ++written) {
      if (!it->Serialize(packet)) {
        SchoolLogProcessError("nRetCode", 271, place);
        Clear();
        return false;
      }
    }
  } else {
    items.clear();
    // A count larger than what follows stops at the packet's end.
    for (int32_t i = 0; i < count && !packet->IsError(); ++i) {
      items.emplace_back();
      if (!items.back().Serialize(packet)) {
        SchoolLogProcessError("nRetCode", 281, place);
        Clear();
        return false;
      }
    }
  }
  if (packet->IsError()) {
    SchoolLogProcessError("!nRetCode", 288, place);
    Clear();
    return false;
  }
  return true;
}
