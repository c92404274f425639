#include "standin/standin_present.h"

#include "standin/present_tables.h"
#include "standin/standin_calls.h"
#include "standin/standin_present_action.h"
#include "scene/tsl_scene_graph.h"

bool CPresent::s_bFailInit = false;

void CPresentScene::AddMouseEffect(const char* effect, int32_t range, int32_t value) {
  StandInCall("CPresentScene::AddMouseEffect %s %d %d", effect, range, value);
}
void CPresentScene::RemoveMouseEffect() { StandInCall("CPresentScene::RemoveMouseEffect"); }

bool CPresentScene::GetGroundHeightAndNormal(float x, float y, float& height, EvVector3& normal, bool withObjects) {
  return m_pSceneGraph && m_pSceneGraph->GetGroundHeightAndNormal(x, y, height, normal, withObjects);
}
int32_t CPresentScene::PickRay(const EvVector3& origin, const EvVector3& direction, float* distance, int32_t* tx,
                               int32_t* ty, uint32_t flags, TslObject** object) {
  return m_pSceneGraph ? m_pSceneGraph->PickRay(origin, direction, distance, tx, ty, flags, object) : 0;
}
EvVector3 CPresentScene::GetTileColor(float x, float y) {
  return m_pSceneGraph ? m_pSceneGraph->GetTileColor(x, y) : EvVector3(0, 0, 0);
}
bool CPresentScene::CollectGroundMesh(const EvVector3& corner0, const EvVector3& corner1, EvVector3* vertices,
                                      int32_t& vertexCapacity, uint16_t* indices, int32_t& indexCapacity,
                                      float zOffset) {
  return m_pSceneGraph &&
         m_pSceneGraph->CollectGroundMesh(corner0, corner1, vertices, vertexCapacity, indices, indexCapacity, zOffset);
}
void CPresentScene::RemoveFromDrawList(TslObject* object) {
  if (m_pSceneGraph) m_pSceneGraph->RemoveFromDrawList(object);
}
int32_t CPresentScene::AddEffect(const char* name, int32_t loop, const EvVector3& position, const EvVector3&, bool replace) {
  StandInCall("CPresentScene::AddEffect %s %d %g %g %g %d", name ? name : "", loop, position.x, position.y, position.z,
              replace ? 1 : 0);
  return 1;
}
int32_t CPresentScene::AddSceneObject(CTrackMissile* object) {
  StandInCall("CPresentScene::AddSceneObject");
  if (!object) return 0;
  // The stand-in scene keeps no objects: the missile is finished at once.
  object->Shutdown(0);
  delete object;
  return 1;
}

bool CPresent::Init(ev_base::EvIni*, ev_base::EvIni*) {
  StandInCall("CPresent::Init");
  if (s_bFailInit) return false;
  // The hair, head and ride tables come first; without them the present
  // system does not start.
  if (!GetPresentTables()._LoadResource()) {
    GetPresentTables()._ClearRideTable();
    return false;
  }
  return true;
}
void CPresent::Tick(uint32_t elapsedMs) { StandInCall("CPresent::Tick %u", elapsedMs); }
void CPresent::Render(ev_graph::EvgDevice*) { StandInCall("CPresent::Render"); }
void CPresent::Exit() { StandInCall("CPresent::Exit"); }
void CPresent::_OnMouse(int32_t event, int32_t x, int32_t y) { StandInCall("CPresent::_OnMouse %d %d %d", event, x, y); }
void CPresent::OnMouseMove(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CPresent::OnMouseMove %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnRDrag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
  StandInCall("CPresent::OnRDrag %d %d %d %d", x, y, dx, dy);
}
void CPresent::OnMouseWheel(int32_t delta, int32_t x, int32_t y) {
  StandInCall("CPresent::OnMouseWheel %d %d %d", delta, x, y);
}
void CPresent::OnKeyDown(uint8_t key) { StandInCall("CPresent::OnKeyDown %u", key); }
void CPresent::OnKeyUp(uint8_t key) { StandInCall("CPresent::OnKeyUp %u", key); }
CPresentCreature* CPresent::FindPresentCreature(int32_t) { return nullptr; }
int32_t CPresent::PickGround(EvVector3*, uint32_t flags) {
  StandInCall("CPresent::PickGround %u", flags);
  return m_pScene ? 0 : 1;
}

CPresent* GetPresent() {
  static CPresent s_present;
  return &s_present;
}

void CInputMonitor::Report(const char* kind) { StandInCall("CInputMonitor::Report %s", kind); }

CInputMonitor* GetInputMonitor() {
  static CInputMonitor s_monitor;
  return &s_monitor;
}
