#include "present/present_weapon.h"

#include <vector>

#include "actor/ev_actor.h"
#include "present/actor_instance.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "shared/gs_creature/game_creature.h"

EV_OBJECT_IMPLEMENT(CPresentWeapon, CSceneObject, 0, nullptr)
EV_OBJECT_IMPLEMENT(CNormalWeapon, CPresentWeapon, 0, nullptr)

namespace {

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find(';', start);
    const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) parts.push_back(part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

bool StowsWeapon(const char* name) {
  return PresentStartsWith(name, "sit") || PresentStartsWith(name, "die") || PresentStartsWith(name, "dead");
}

}  // namespace

// ---- base -------------------------------------------------------------------

CPresentWeapon::CPresentWeapon() : m_pPresentCre(nullptr), m_nDrawOut(0), m_nVisible(1) {}

int32_t CPresentWeapon::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                             const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CPresentWeapon::Init";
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
  return 1;
}

int32_t CPresentWeapon::Shutdown(int32_t flag) { return CSceneObject::Shutdown(flag); }

int32_t CPresentWeapon::Tick(uint32_t dwElapse) {
  static const char* const kOp = "CPresentWeapon::Tick";
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) || !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  if (!CSceneObject::Tick(dwElapse)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  return 1;
}

void CPresentWeapon::TakeOwnerAlpha(EV_ActorInstance* instance) const {
  if (instance && m_pPresentCre) instance->SetAlpha(m_pPresentCre->m_fAlpha);
}

int32_t CPresentWeapon::Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) {
  static const char* const kOp = "CPresentWeapon::Render";
  if (!m_pGraph || !m_pPresentCre) {
    PresentLogError(m_pGraph ? "m_pPresentCre" : "m_pGraph", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (!m_nVisible) return 1;
  TakeOwnerAlpha(m_pGraph);
  return CSceneObject::Render(sceneGraph, device, pass);
}

int32_t CPresentWeapon::Show() {
  m_nVisible = 1;
  return 1;
}

int32_t CPresentWeapon::Hide() {
  m_nVisible = 0;
  return 1;
}

int32_t CPresentWeapon::OnPlayPose(const char*, bool, float) { return 1; }
int32_t CPresentWeapon::OnPlayPoseInTime(const char*, uint32_t, bool) { return 1; }
int32_t CPresentWeapon::OnStopPose(const char*) { return 1; }

int32_t CPresentWeapon::OnOwnerPoseStart(const SPose* pose) {
  if (pose && PresentStartsWith(pose->m_name.c_str(), "practice")) Hide();
  return 1;
}

int32_t CPresentWeapon::OnOwnerPoseEnd(const SPose*) { return 1; }
int32_t CPresentWeapon::OnOwnerPoseEvent(const SPose*, const SPoseEvent*) { return 1; }

int32_t CPresentWeapon::OnOwnerPoseChange(const SPose* oldPose, const SPose*) {
  if (oldPose && PresentStartsWith(oldPose->m_name.c_str(), "practice")) Show();
  return 1;
}

CPresentWeapon* CPresentWeapon::SetDrawInLink(const char* link) {
  m_strDrawInLink = link ? link : "";
  return this;
}

// ---- normal weapon ------------------------------------------------------------

CNormalWeapon::CNormalWeapon() : m_pDrawOutGraph(nullptr), m_pDrawInGraph(nullptr), m_pAttachGraph(nullptr) {
  m_nType = TYPE_NORMAL_WEAPON;
}

void CNormalWeapon::DestroyModels() {
  if (m_pDrawOutGraph && m_pDrawOutGraph != m_pGraph) DestroyActorInstance(m_pDrawOutGraph);
  if (m_pDrawInGraph && m_pDrawInGraph != m_pGraph && m_pDrawInGraph != m_pDrawOutGraph)
    DestroyActorInstance(m_pDrawInGraph);
  DestroyActorInstance(m_pAttachGraph);
  m_pDrawOutGraph = m_pDrawInGraph = nullptr;
}

int32_t CNormalWeapon::Init(CPresent* pPresent, CPresentScene* pScene, CPresentCreature* pPresentCre,
                            const char* pcszActFileName, void* pvContext) {
  static const char* const kOp = "CNormalWeapon::Init";
  if (!PRESENT_CHECK(pPresent, "pPresent", kOp) || !PRESENT_CHECK(pScene, "pScene", kOp) ||
      !PRESENT_CHECK(pPresentCre, "pPresentCre", kOp) || !PRESENT_CHECK(pcszActFileName, "pcszActFileName", kOp) ||
      !PRESENT_CHECK(pvContext, "pvContext", kOp))
    return 0;
  const std::string files = pcszActFileName;
  const std::string links = static_cast<const char*>(pvContext);
  if (files.find(';') == std::string::npos) {
    if (!CPresentWeapon::Init(pPresent, pScene, pPresentCre, pcszActFileName, pvContext)) {
      PresentLogError("nPresentWeaponInitFlag", __LINE__, kOp);
      return 0;
    }
    if (!m_pGraph->GetActor() || !m_pGraph->GetActor()->LoadRelatedActFiles(0)) {
      PresentLogError("nRetCode", __LINE__, kOp);
      Shutdown(0);
      return 0;
    }
    m_pDrawOutGraph = m_pDrawInGraph = m_pGraph;
  } else {
    const std::vector<std::string> parts = Split(files);
    // Two models at least: what is drawn out and what is stowed.
    if (!PRESENT_CHECK(parts.size() >= 2, "vecActFile.size() >= 2", kOp)) return 0;
    if (!CPresentWeapon::Init(pPresent, pScene, pPresentCre, parts[0].c_str(), pvContext)) {
      PresentLogError("nPresentWeaponInitFlag", __LINE__, kOp);
      return 0;
    }
    m_strActFile = pcszActFileName;
    m_pDrawOutGraph = m_pGraph;
    for (size_t i = 1; i < parts.size() && i < 3; ++i) {
      bool made = false;
      EV_ActorInstance* instance = PresentMakeInstance(parts[i].c_str(), &made);
      if (!instance) {
        if (made)
          PresentLogError("nRetCode", __LINE__, kOp);
        else
          PresentLogInfo("Can not find the act file %s.", parts[i].c_str());
        DestroyModels();
        Shutdown(0);
        return 0;
      }
      instance->SetPoseNotify(this);
      (i == 1 ? m_pDrawInGraph : m_pAttachGraph) = instance;
      if (parts.size() != 3) break;
    }
  }
  m_pGraph->PlayPose("effect", true, 1.0f, false, false, false);
  m_strDrawOutLink = links;
  DrawOut();
  return 1;
}

int32_t CNormalWeapon::Shutdown(int32_t flag) {
  DestroyModels();
  return CPresentWeapon::Shutdown(flag);
}

int32_t CNormalWeapon::DrawOut() {
  static const char* const kOp = "CNormalWeapon::DrawOut";
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) || !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  if (m_nDrawOut) return 1;
  int32_t result = 1;
  EV_ActorInstance* owner = m_pPresentCre->GetActor();
  if (!m_strDrawOutLink.empty()) {
    if (m_pDrawInGraph == m_pDrawOutGraph) {
      m_pGraph->SetAlpha(1.0f);
      if (!owner || !m_pGraph->LinkTo(owner, m_strDrawOutLink.c_str())) {
        PresentLogInfo("The weapon %s can not link %s.Draw out error.", m_strActFile.c_str(), m_strDrawOutLink.c_str());
        result = 0;
      }
    } else {
      const std::vector<std::string> names = Split(m_strDrawOutLink);
      if (m_pDrawOutGraph) m_pDrawOutGraph->SetAlpha(1.0f);
      if (m_pDrawInGraph) m_pDrawInGraph->SetAlpha(1.0f);
      if (m_pAttachGraph && names.size() == 3 && owner) {
        m_pAttachGraph->LinkTo(owner, names[2].c_str());
        m_pAttachGraph->SetAlpha(1.0f);
      }
      if (!names.empty() && owner && m_pDrawOutGraph && m_pDrawOutGraph->LinkTo(owner, names[0].c_str())) {
        m_pGraph = m_pDrawOutGraph;
      } else {
        PresentLogInfo("The weapon %s can not link %s.Draw out error.", m_strActFile.c_str(), m_strDrawOutLink.c_str());
        result = 0;
      }
    }
  }
  m_nDrawOut = 1;
  return result;
}

int32_t CNormalWeapon::DrawIn() {
  static const char* const kOp = "CNormalWeapon::DrawIn";
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) || !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp)) return 0;
  if (!m_nDrawOut) return 1;
  int32_t result = 1;
  EV_ActorInstance* owner = m_pPresentCre->GetActor();
  if (!m_strDrawInLink.empty()) {
    std::string tried = m_strDrawInLink;
    bool linked = false;
    if (m_pDrawInGraph == m_pDrawOutGraph) {
      linked = owner && m_pGraph->LinkTo(owner, tried.c_str());
    } else {
      const std::vector<std::string> names = Split(m_strDrawInLink);
      tried = names.empty() ? std::string() : (names.size() == 1 ? names[0] : names[1]);
      if (owner && m_pDrawInGraph && !tried.empty() && m_pDrawInGraph->LinkTo(owner, tried.c_str())) {
        linked = true;
        m_pGraph = m_pDrawInGraph;
        if (m_pAttachGraph) m_pAttachGraph->SetAlpha(0.0f);
      }
    }
    if (!linked) {
      PresentLogInfo("The weapon %s can not link %s.Draw in error.", m_strActFile.c_str(), tried.c_str());
      result = 0;
    }
  }
  m_nDrawOut = 0;
  return result;
}

int32_t CNormalWeapon::Render(void* sceneGraph, ev_graph::EvgDevice* device, int32_t pass) {
  static const char* const kOp = "CNormalWeapon::Render";
  if (!m_pGraph || !m_pPresentCre) {
    PresentLogError(m_pGraph ? "m_pPresentCre" : "m_pGraph", __LINE__, kOp);
    m_nActiveFlag = 0;
    return 0;
  }
  if (m_nVisible && m_pAttachGraph && m_pAttachGraph->GetAlphaFactor() != 0.0f && device) {
    m_pAttachGraph->Render(device, pass);
  }
  return CPresentWeapon::Render(sceneGraph, device, pass);
}

const SPose* CNormalWeapon::PoseFor(const char* name) {
  CGameCreature* gameCre = m_pPresentCre->m_pGameCre;
  if (m_pPresentCre->m_pRideGraph && gameCre && gameCre->IsRide()) name = "wait";
  const SPose* pose = m_pGraph->FindPose(name);
  return pose ? pose : m_pGraph->FindPose("wait");
}

int32_t CNormalWeapon::OnPlayPose(const char* pcszName, bool loop, float speed) {
  static const char* const kOp = "CNormalWeapon::OnPlayPose";
  if (!PRESENT_CHECK(pcszName, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) ||
      !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp))
    return 0;
  if (StowsWeapon(pcszName)) DrawIn();
  const SPose* pose = PoseFor(pcszName);
  if (!pose) return 1;
  const SPose* current = m_pGraph->GetCurrentPose();
  if (!current || current->m_name != pose->m_name)
    m_pGraph->PlayPose(pose->m_name.c_str(), loop, speed, false, false, false);
  return 1;
}

int32_t CNormalWeapon::OnPlayPoseInTime(const char* pcszName, uint32_t ms, bool loop) {
  static const char* const kOp = "CNormalWeapon::OnPlayPoseInTime";
  if (!PRESENT_CHECK(pcszName, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) ||
      !PRESENT_CHECK(m_pPresentCre, "m_pPresentCre", kOp))
    return 0;
  if (StowsWeapon(pcszName)) DrawIn();
  const SPose* pose = PoseFor(pcszName);
  if (!pose) return 1;
  const uint32_t natural = present_detail::PoseLengthMs(*pose);
  if (ms > natural) ms = natural;
  const SPose* current = m_pGraph->GetCurrentPose();
  if (!current || current->m_name != pose->m_name)
    m_pGraph->PlayPoseInTime(pose->m_name.c_str(), static_cast<int>(ms), loop, false);
  return 1;
}

int32_t CNormalWeapon::OnStopPose(const char* pcszName) {
  static const char* const kOp = "CNormalWeapon::OnStopPose";
  if (!PRESENT_CHECK(pcszName, "pcszName", kOp) || !PRESENT_CHECK(m_pGraph, "m_pGraph", kOp)) return 0;
  const SPose* current = m_pGraph->GetCurrentPose();
  if (current && PresentStartsWith(current->m_name.c_str(), pcszName)) m_pGraph->StopPose(false);
  return 1;
}
