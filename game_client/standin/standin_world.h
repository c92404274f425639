// Stand-ins of what the in-game stage reaches in the world UI, the chat and
// sync clients, the action bar, the miscellaneous system and the scene until
// those subsystems exist: each call is written to the stand-in call log, and
// the few switches and the current scene a test may set are kept here.
#pragma once

#include <cstdint>

namespace ev_base {
class EvMemPacket;
}

// The world layer's key handling and its observe window.
void UiWorldKeyDown(uint8_t key);
void UiWorldKeyUp(uint8_t key);
// Shows and focuses the observe window unless it is already visible.
void UiWorldShowObserve();
bool UiWorldIsObserveVisible();
void UiWorldHideObserve();
// Whether the world layer exists (the player is in the world).
bool UiWorldExists();
void UiWorldSetExists(bool exists);

// The world layer's bulletin manager: text, kind (kinds up to 5) and colour
// (0 for its own default).
class CBulletinManager {
 public:
  void AddBulletin(const char* text, int16_t kind, uint32_t colour);
};
CBulletinManager* GetBulletinManager();

// The action bar.
class CUiShortcut {
 public:
  bool Load(ev_base::EvMemPacket* packet);
  bool PutSkill(int32_t id, int32_t page, int32_t index);
  bool PutSkillAt(int32_t id, int32_t row, int32_t column);
  bool PutItem(int32_t id, int32_t page, int32_t index);
  bool PutItemAt(int32_t id, int32_t row, int32_t column);
  bool PutMisc(int32_t id, int32_t page, int32_t index);
};
CUiShortcut* GetUiShortcut();

// The chat client: a typed line to the server and a system message shown.
void ChatSend(const char* text, int32_t channel, const char* target);
void ChatShowSysMsg(const char* text, int32_t channel, int32_t flags);
enum { CHAT_CHANNEL_SYSTEM = 7, CHAT_FLAGS_SYSTEM = 18, CHAT_CHANNEL_SAY = 1 };

// The miscellaneous system's observe reader: flags, then the observed
// character's record; false when it cannot be read.
bool ObserveRead(uint32_t flags, ev_base::EvMemPacket* packet);

// The client's current scene (the scene client's): none outside a scene.
// Open makes an empty scene graph current (no blocks, so no ground); Close
// deletes it.
bool CurrentSceneExists();
void OpenCurrentScene();
void CloseCurrentScene();
// TslScene::WorldToTile and TslSceneGraph::GetGroundHeight of the current
// scene; false without one (the height also where there is no ground).
bool CurrentSceneWorldToTile(float x, float y, int32_t* tx, int32_t* ty);
bool CurrentSceneGroundHeight(float x, float y, float* height);

// The present system's statistics switch of "stat char".
bool GetPresentStat();
void SetPresentStat(bool on);
