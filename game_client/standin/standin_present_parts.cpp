#include "standin/standin_present_parts.h"

#include <algorithm>

#include "present/camera.h"
#include "present/user_operation.h"
#include "standin/standin_calls.h"

void ResetPresentPartsStandIns() {
  CCamera::s_bFailInit = false;
  CPresentCache::s_bFailInit = false;
  CUserOperation::s_bFailInit = false;
  CPresentEvent::s_bFailInit = false;
  // The camera and the user operation are single objects of the whole run:
  // a test must not leave them a client or a view of its own.
  CCamera* camera = GetCamera();
  camera->m_pCamera = nullptr;
  camera->m_pPresent = nullptr;
  camera->m_Config = SCameraConfig();
  camera->m_vTarget = EvVector3(0.0f, 0.0f, 0.0f);
  camera->m_fRotateZ = 45.0f;
  camera->m_fRotateX = 45.0f;
  camera->m_fDistance = 300.0f;
  camera->m_fWantDistance = 0.0f;
  camera->m_dwRestoreStart = 0;
  camera->m_fRestoreGap = 0.0f;
  camera->m_bAutoRotate = 0;
  camera->m_fAutoRotateTarget = 0.0f;
  camera->m_fAutoRotateSpeed = 12.0f;
  CCamera::s_keys = CCamera::SKeys();
  CUserOperation* operation = GetUserOperation();
  operation->m_pPresent = nullptr;
  operation->m_bKeepWalk = 0;
  operation->m_dwMoveAccum = 0;
  operation->ClearActionCache();
  CUserOperation::s_click = CUserOperation::SClickState();
}
