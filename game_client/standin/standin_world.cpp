#include "standin/standin_world.h"

#include "base/core/ev_mem_packet.h"
#include "scene/tsl_scene_graph.h"
#include "standin/standin_calls.h"

namespace {

struct SWorldStandIn {
  bool observeVisible = false;
  bool exists = false;
  bool presentStat = false;
  TslSceneGraph* scene = nullptr;
};

SWorldStandIn& State() {
  static SWorldStandIn s_state;
  return s_state;
}

}  // namespace

void UiWorldKeyDown(uint8_t key) { StandInCall("UiWorld KeyDown %u", key); }
void UiWorldKeyUp(uint8_t key) { StandInCall("UiWorld KeyUp %u", key); }

void UiWorldShowObserve() {
  if (State().observeVisible) return;
  State().observeVisible = true;
  StandInCall("UiWorld ShowObserve");
}
bool UiWorldIsObserveVisible() { return State().observeVisible; }
void UiWorldHideObserve() { State().observeVisible = false; }
bool UiWorldExists() { return State().exists; }
void UiWorldSetExists(bool exists) { State().exists = exists; }

void CBulletinManager::AddBulletin(const char* text, int16_t kind, uint32_t colour) {
  StandInCall("CBulletinManager %s %d %u", text ? text : "", kind, colour);
}
CBulletinManager* GetBulletinManager() {
  static CBulletinManager s_manager;
  return &s_manager;
}

bool CUiShortcut::Load(ev_base::EvMemPacket*) {
  StandInCall("CUiShortcut Load");
  return true;
}
bool CUiShortcut::PutSkill(int32_t id, int32_t page, int32_t index) {
  StandInCall("CUiShortcut skill %d %d %d", id, page, index);
  return true;
}
bool CUiShortcut::PutSkillAt(int32_t id, int32_t row, int32_t column) {
  StandInCall("CUiShortcut skillex %d %d %d", id, row, column);
  return true;
}
bool CUiShortcut::PutItem(int32_t id, int32_t page, int32_t index) {
  StandInCall("CUiShortcut item %d %d %d", id, page, index);
  return true;
}
bool CUiShortcut::PutItemAt(int32_t id, int32_t row, int32_t column) {
  StandInCall("CUiShortcut itemex %d %d %d", id, row, column);
  return true;
}
bool CUiShortcut::PutMisc(int32_t id, int32_t page, int32_t index) {
  StandInCall("CUiShortcut misc %d %d %d", id, page, index);
  return true;
}
CUiShortcut* GetUiShortcut() {
  static CUiShortcut s_shortcut;
  return &s_shortcut;
}

void ChatSend(const char* text, int32_t channel, const char* target) {
  StandInCall("Chat Send %d [%s] %s", channel, target ? target : "", text ? text : "");
}
void ChatShowSysMsg(const char* text, int32_t channel, int32_t flags) {
  StandInCall("Chat SysMsg %d %d %s", channel, flags, text ? text : "");
}

// The record's own form belongs to the miscellaneous system; here a u32
// count of bytes that follow stands in for it.
bool ObserveRead(uint32_t flags, ev_base::EvMemPacket* packet) {
  uint32_t size = 0;
  packet->SerializeValue(size);
  if (packet->IsError() || size > static_cast<uint32_t>(packet->GetByteLimit() - packet->GetBytePosition()))
    return false;
  packet->SetPositions(packet->GetBytePosition() + static_cast<int>(size), packet->GetBitPosition());
  StandInCall("ObserveRead %u %u", flags, size);
  return true;
}

bool CurrentSceneExists() { return State().scene != nullptr; }
void OpenCurrentScene() {
  if (!State().scene) State().scene = new TslSceneGraph();
}
void CloseCurrentScene() {
  delete State().scene;
  State().scene = nullptr;
}
bool CurrentSceneWorldToTile(float x, float y, int32_t* tx, int32_t* ty) {
  if (!State().scene) return false;
  State().scene->WorldToTile(x, y, *tx, *ty);
  return true;
}
bool CurrentSceneGroundHeight(float x, float y, float* height) {
  return State().scene && State().scene->GetGroundHeight(x, y, *height, false);
}

bool GetPresentStat() { return State().presentStat; }
void SetPresentStat(bool on) { State().presentStat = on; }
