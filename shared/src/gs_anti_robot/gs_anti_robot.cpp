#include "shared/gs_anti_robot/gs_anti_robot.h"

#include "base/core/ev_log.h"
#include "base/core/ev_mem_packet.h"
#include "shared/misc/config_script.h"

EV_OBJECT_IMPLEMENT_ABSTRACT(CGSAntiRobot, CGameSystemImp, 0, nullptr)

namespace {
const char kCategory[] = "gs_anti_robot";
const char kTitle[] = "GS Anti Robot";
// A lock ask interval the script leaves at 0 takes this one.
const int32_t kDefaultLockAskInterval = 300;
}  // namespace

ev_base::EvLog* GetAntiRobotLog() { return GetSystemLog(kCategory, kTitle); }

void AntiRobotLogProcessError(const char* expression, int line, const char* place) {
  SystemLogProcessError(kCategory, kTitle, expression, line, place);
}

CGSAntiRobot::CGSAntiRobot()
    : m_nOpenFlag(1),
      m_nAutoAskFlag(0),
      m_nMaxAskCount(3),
      m_nAskInterval(60),
      m_nAnswerTimeLimit(60),
      m_nLockDuration(60),
      m_nLockAskInterval(kDefaultLockAskInterval),
      m_pScript(nullptr) {}

CGSAntiRobot::~CGSAntiRobot() { Exit(); }

bool CGSAntiRobot::Init(ev_base::EvIni* ini) {
  (void)ini;
  if (!GetAntiRobotLog()) return false;
  return _LoadCfg();
}

bool CGSAntiRobot::_LoadCfg() {
  const bool bRet = RunConfigScript(m_pScript, ConfigScriptPath("config/anti_robot.lua"));
  if (!bRet) {
    AntiRobotLogProcessError("bRet && \"Can not load the anti_robot.lua script\"", __LINE__,
                             "CGSAntiRobot::_LoadCfg");
    return false;
  }
  m_nOpenFlag = ConfigScriptInt(m_pScript, "OpenFlag");
  m_nAutoAskFlag = ConfigScriptInt(m_pScript, "AutoAskFlag");
  m_nMaxAskCount = ConfigScriptInt(m_pScript, "MaxAskCount");
  m_nAskInterval = ConfigScriptInt(m_pScript, "AskInterval");
  m_nAnswerTimeLimit = ConfigScriptInt(m_pScript, "AnswerTimeLimit");
  m_nLockDuration = ConfigScriptInt(m_pScript, "LockDuration");
  m_nLockAskInterval = ConfigScriptInt(m_pScript, "LockAskInterval");
  if (m_nLockAskInterval == 0) m_nLockAskInterval = kDefaultLockAskInterval;
  return true;
}

void CGSAntiRobot::Exit() { DestroyConfigScript(m_pScript); }

bool SAntiRobotQuestion::Serialize(ev_base::EvMemPacket* packet) {
  const char* const place = "SAntiRobotQuestion::Serialize";
  if (!packet) {
    AntiRobotLogProcessError("pPacket", __LINE__, place);
    return false;
  }
  packet->SerializeValue(id);
  for (std::string& text : texts) {
    if (packet->GetMode() != ev_base::EvMemPacket::MODE_READ) {
      if (!packet->WriteString(text.c_str())) {
        AntiRobotLogProcessError("nRetCode", __LINE__, place);
        return false;
      }
      continue;
    }
    const char* pszString = nullptr;
    const bool nRetCode = packet->ReadString(&pszString);
    if (!nRetCode) {
      AntiRobotLogProcessError("nRetCode", __LINE__, place);
      return false;
    }
    if (!pszString) {
      AntiRobotLogProcessError("pszString", __LINE__, place);
      return false;
    }
    text = pszString;
  }
  if (packet->IsError()) {
    AntiRobotLogProcessError("!nRetCode", __LINE__, place);
    return false;
  }
  return true;
}
