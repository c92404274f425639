#include "present/present_soulflash.h"

#include "present/present_creature.h"
#include "present/present_equip.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/object_action.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/soul_flash_class.h"

EV_OBJECT_IMPLEMENT(CPresentSoulFlash, CSceneObject, 0, nullptr)

namespace {

bool HidesFlash(const char* name) {
  return PresentStartsWith(name, "sit") || PresentStartsWith(name, "die") || PresentStartsWith(name, "dead");
}

}  // namespace

CPresentSoulFlash::CPresentSoulFlash() : CPresentSoulFlash(0) {}

CPresentSoulFlash::CPresentSoulFlash(uint32_t soulFlashId)
    : m_pPresentCre(nullptr), m_nVisible(1), m_nState(0), m_nSoulFlashId(soulFlashId), m_nUseActiveLink(0) {
  m_nType = TYPE_SOUL_FLASH;
}

const std::string& CPresentSoulFlash::LinkName(const CSoulFlashClass& flash, int32_t party, int32_t sex,
                                               bool activeLinks) {
  static const std::string kRoot = "root";
  // Entry party x 2 + sex; a sex other than 1 counts as 0, and a party the
  // template has no entry for hangs at the root.
  if (party < 0 || party >= CSoulFlashClass::LINKS) return kRoot;
  const CSoulFlashClass::SLink& pair = activeLinks ? flash.m_ActiveLinks[party] : flash.m_Links[party];
  const std::string& name = sex == 1 ? pair.second : pair.first;
  return name.empty() ? kRoot : name;
}

int32_t CPresentSoulFlash::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                                const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CPresentSoulFlash::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pcszActFileName, "pcszActFileName", kOp))
    return 0;
  m_strActFile = pcszActFileName;
  m_pPresentCre = pPresentCre;
  if (!CSceneObject::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
    PresentLogError("nSceneObjInitFlag", __LINE__, kOp);
    return 0;
  }
  m_pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  SetState(1);
  CGameCreature* gameCre = pPresentCre->m_pGameCre;
  if (!gameCre) {
    PresentLogError("pGameCre", __LINE__, kOp);
    Shutdown(0);
    return 0;
  }
  CObjectAction* slot = gameCre->GetObjectAction();
  if ((slot && slot->GetActionType() == ACT_Sit) || gameCre->IsRide()) Hide();
  return 1;
}

int32_t CPresentSoulFlash::SetState(int32_t state) {
  static const char* const kOp = "CPresentSoulFlash::SetState";
  if (!PRESENT_CHECK(m_nActiveFlag, "m_nActiveFlag", kOp) || !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp))
    return 0;
  if (m_pGraph) m_pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  m_nState = state;
  return 1;
}

int32_t CPresentSoulFlash::Shutdown(int32_t flag) { return CSceneObject::Shutdown(flag); }

int32_t CPresentSoulFlash::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CPresentSoulFlash::Tick";
  if (!m_nActiveFlag || !m_pPresentCre || !m_pGraph) {
    PresentLogError(!m_nActiveFlag ? "m_nActiveFlag" : (!m_pPresentCre ? "m_pPresentCre" : "m_pGraph"), __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (!m_pPresentCre->IsActive()) return 1;
  if (!CSceneObject::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_nState < STATE_MIN || m_nState > STATE_MAX) {
    PresentLogError("false", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (!_TickPosition()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  return 1;
}

int32_t CPresentSoulFlash::_TickPosition() {
  CGameCreature* gameCre = m_pPresentCre ? m_pPresentCre->m_pGameCre : nullptr;
  EV_ActorInstance* owner = m_pPresentCre ? m_pPresentCre->GetActor() : nullptr;
  if (!m_pGraph || !gameCre || !owner) return 0;
  CGsItem* items = PresentItemSystem();
  const CSoulFlashClass* flash = items ? items->FindSoulFlashClass(static_cast<int32_t>(m_nSoulFlashId)) : nullptr;
  if (!flash) return 0;
  // A soul flash in combat hangs at its active link points.
  const CSoulFlash* owned = gameCre->m_pSoulFlash;
  m_nUseActiveLink = owned && owned->m_bInCombat ? 1 : 0;
  const std::string& link = LinkName(*flash, gameCre->GetData().m_party, gameCre->GetData().m_sex, m_nUseActiveLink != 0);
  EvMatrix43 world = owner->GetWorldMatrix();
  if (link != "root") {
    const EvMatrix43* point = owner->FindLinkPoint(link.c_str());
    if (!point) return 0;
    EvMatrix43_Multiply(world, *point, owner->GetWorldMatrix());
  }
  const float scale = m_pPresentCre->m_fScale;
  EvMatrix43& placement = m_pGraph->GetPlacementMatrix();
  placement.SetIdentity();
  placement.row[0].x = placement.row[1].y = placement.row[2].z = scale;
  placement.row[3] = world.row[3];
  m_vPos = EvVector3(world.row[3].x, world.row[3].y, world.row[3].z);
  return 1;
}

int32_t CPresentSoulFlash::Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) {
  static const char* const kOp = "CPresentSoulFlash::Render";
  if (!m_nActiveFlag || !m_pGraph || !m_pPresentCre) {
    PresentLogError(!m_nActiveFlag ? "m_nActiveFlag" : (!m_pGraph ? "m_pGraph" : "m_pPresentCre"), __LINE__, kOp);
    return 0;
  }
  if (!m_nVisible) return 1;
  // Drawn twice, each time with the owner's transparency.
  m_pGraph->SetAlpha(m_pPresentCre->m_fAlpha);
  if (device) m_pGraph->Render(device, pass);
  m_pGraph->SetAlpha(m_pPresentCre->m_fAlpha);
  return CSceneObject::Render(sceneGraph, device, pass);
}

void CPresentSoulFlash::OnPoseChange(const SPose*, const SPose*) {
  PresentLogErrorText("Path weapon pose has been broken.\n");
}

int32_t CPresentSoulFlash::Show() {
  m_nVisible = 1;
  return 1;
}

int32_t CPresentSoulFlash::Hide() {
  m_nVisible = 0;
  return 1;
}

int32_t CPresentSoulFlash::OnStopPose(const char*) { return 1; }

int32_t CPresentSoulFlash::OnPlayPose(const char* pcszName, bool, float) {
  return PRESENT_CHECK(pcszName, "pcszName", "CPresentSoulFlash::OnPlayPose") ? 1 : 0;
}

int32_t CPresentSoulFlash::OnPlayPoseInTime(const char* pcszName, uint32_t, bool) {
  if (!PRESENT_CHECK(pcszName, "pcszName", "CPresentSoulFlash::OnPlayPoseInTime")) return 0;
  if (HidesFlash(pcszName)) Hide();
  return 1;
}

int32_t CPresentSoulFlash::OnOwnerPoseStart(const SPose* pose) {
  if (pose && PresentStartsWith(pose->m_name.c_str(), "practice")) Hide();
  return 1;
}

int32_t CPresentSoulFlash::OnOwnerPoseEnd(const SPose* pose) {
  if (pose && PresentStartsWith(pose->m_name.c_str(), "situp")) Show();
  return 1;
}

int32_t CPresentSoulFlash::OnOwnerPoseEvent(const SPose*, const SPoseEvent*) { return 1; }

int32_t CPresentSoulFlash::OnOwnerPoseChange(const SPose* oldPose, const SPose*) {
  if (oldPose && (PresentStartsWith(oldPose->m_name.c_str(), "practice") || HidesFlash(oldPose->m_name.c_str()))) Show();
  return 1;
}
