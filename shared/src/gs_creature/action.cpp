#include "shared/gs_creature/action.h"

#include "base/core/ev_mem_packet.h"
#include "cre_internal.h"

using ev_base::EvMemPacket;

void CreLogProcessError(const char* expression, int line, const char* function) {
  if (ev_base::EvLog* log = cre_internal::RootLog())
    log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s.\n", expression, line, function);
}

int ActionPriority(int kind) {
  if (kind == ACT_None) return 0;
  if (kind == ACT_SetPos) return 9;
  if (kind == ACT_BeatenDown) return 7;
  return 5;
}

void CAction::Init(uint8_t kind, uint8_t serial) {
  m_pOwner = nullptr;
  m_nKind = kind;
  m_nSerial = serial;
  m_bAlive = m_bStarted = m_bDeleted = m_bFlushed = false;
  m_nPrevKind = m_nNextKind = 0;
  m_nElapsed = 0;
  m_nDuration = ACTION_DEFAULT_DURATION;
  Reset();
}

// The common head of every form: a null packet, a failed base part and a
// packet that ran short each end the form with their own line.
#define ACTION_FORM_BEGIN(name)                           \
  static const char* const kName = name;                  \
  if (!packet) {                                          \
    CreLogProcessError("pPacket", __LINE__, kName);       \
    return false;                                         \
  }                                                       \
  if (!CAction::Serialize(packet)) {                      \
    CreLogProcessError("nRetCode", __LINE__, kName);      \
    return false;                                         \
  }
#define ACTION_FORM_END()                                         \
  if (packet->IsError()) {                                        \
    CreLogProcessError("!(pPacket->IsError())", __LINE__, kName); \
    return false;                                                 \
  }                                                               \
  return true;

bool CAction::Serialize(EvMemPacket* packet) {
  if (!packet) {
    CreLogProcessError("pPacket", __LINE__, "CAction::Serialize");
    return false;
  }
  packet->SerializeValue(m_nSerial);
  if (packet->IsError()) {
    CreLogProcessError("!(pPacket->IsError())", __LINE__, "CAction::Serialize");
    return false;
  }
  return true;
}

bool CActionSoulFlashPractice::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionSoulFlashPractice::Serialize")
  packet->SerializeValue(m_soulFlashId);
  ACTION_FORM_END()
}

bool CActionSoulFlashBirth::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionSoulFlashBirth::Serialize")
  packet->SerializeValue(m_soulFlashId);
  ACTION_FORM_END()
}

bool CActionPlayPose::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionPlayPose::Serialize")
  packet->SerializeValue(m_poseId);
  packet->SerializeValue(m_hold);
  ACTION_FORM_END()
}

void CActionPrePose::Reset() {
  m_sourceKind = 0;
  m_sourceId = 0;
  m_targetId = 0;
  m_targetX = m_targetY = 0;
}

bool CActionPrePose::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionPrePose::Serialize")
  packet->SerializeValue(m_sourceKind);
  packet->SerializeValue(m_sourceId);
  uint8_t flag = m_targetId != 0 ? 1 : 0;
  packet->SerializeValue(flag);
  if (flag == 1) {
    packet->SerializeValue(m_targetId);
  } else {
    packet->SerializeValue(m_targetX);
    packet->SerializeValue(m_targetY);
  }
  ACTION_FORM_END()
}

bool SActionResult::Serialize(EvMemPacket* packet) {
  if (!packet) {
    CreLogProcessError("pPacket", __LINE__, "SActionResult::Serialize");
    return false;
  }
  packet->SerializeValue(targetId);
  packet->SerializeValue(result);
  if (packet->IsError()) {
    CreLogProcessError("!(pPacket->IsError())", __LINE__, "SActionResult::Serialize");
    return false;
  }
  return true;
}

void CActionRelease::Reset() {
  m_sourceKind = 0;
  m_sourceId = 0;
  m_targetX = m_targetY = 0;
  m_pReleaseParam = nullptr;
}

bool CActionRelease::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionRelease::Serialize")
  packet->SerializeValue(m_sourceKind);
  packet->SerializeValue(m_sourceId);
  packet->SerializeValue(m_targetX);
  packet->SerializeValue(m_targetY);
  if (packet->GetMode() == EvMemPacket::MODE_READ) {
    uint8_t count = 0;
    packet->SerializeValue(count);
    m_results.clear();
    for (int i = 0; i < count && !packet->IsError(); ++i) {
      SActionResult result;
      if (!result.Serialize(packet)) {
        CreLogProcessError("nRetCode", __LINE__, kName);
        return false;
      }
      result.serial = m_nSerial;
      m_results.push_back(result);
    }
  } else {
    // One byte counts the results: a release carries at most 255.
    uint8_t count = static_cast<uint8_t>(m_results.size() > 255 ? 255 : m_results.size());
    packet->SerializeValue(count);
    for (int i = 0; i < count; ++i) {
      if (!m_results[i].Serialize(packet)) {
        CreLogProcessError("nRetCode", __LINE__, kName);
        return false;
      }
    }
  }
  ACTION_FORM_END()
}

void CActionMoveTo::Reset() {
  m_pathNode = 0;
  m_targetX = m_targetY = 0;
  m_pPath = WalkPathPtr();
  m_segStartX = m_segStartY = m_wayX = m_wayY = m_segLength = m_travelled = 0;
}

bool CActionMoveTo::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionMoveTo::Serialize")
  packet->SerializeValue(m_targetX);
  packet->SerializeValue(m_targetY);
  ACTION_FORM_END()
}

bool CActionSetPos::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionSetPos::Serialize")
  packet->SerializeValue(m_x);
  packet->SerializeValue(m_y);
  ACTION_FORM_END()
}

void CActionBeatenDown::Reset() {
  m_sourceId = 0;
  m_destX = m_destY = 0;
  m_speed = 80;
  m_decel = 0;
}

bool CActionBeatenDown::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionBeatenDown::Serialize")
  packet->SerializeValue(m_sourceId);
  packet->SerializeValue(m_destX);
  packet->SerializeValue(m_destY);
  ACTION_FORM_END()
}

void CActionAir::Reset() {
  m_straight = 0;
  m_routeId = 0;
  m_value = 0;
  m_pointIndex = 65535;
  m_pointDistance = 100000;
  m_speedDelta = 0;
  m_bank = 0;
  m_sincePoint = 0;
}

bool CActionAir::Serialize(EvMemPacket* packet) {
  ACTION_FORM_BEGIN("CActionAir::Serialize")
  packet->SerializeValue(m_routeId);
  packet->SerializeValue(m_value);
  packet->SerializeValue(m_pointIndex);
  packet->SerializeValue(m_direction.x);
  packet->SerializeValue(m_direction.y);
  packet->SerializeValue(m_direction.z);
  ACTION_FORM_END()
}
