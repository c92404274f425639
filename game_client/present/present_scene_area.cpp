// The present scene's area bookkeeping: the named area under the controlled
// creature with its events, notices and music, and the PK-area kind.
#include <cstring>
#include <string>

#include "base/core/ev_base.h"
#include "base/core/ev_clock.h"
#include "base/core/ev_log.h"
#include "base/core/ev_random.h"
#include "base/data/ev_file.h"
#include "present/present_scene.h"
#include "present/present_scene_creature.h"
#include "audio/ev_music.h"
#include "scene/tslb_scene.h"
#include "shared/gs_scene/scene_area.h"
#include "shared/gs_war/gs_war.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/misc/gs_localize.h"
#include "ui/ui_layer_world.h"
#include "ui/ui_world_area_notice.h"

namespace {

// Shared by every scene: the music of the last area entered, and when it
// plays again after a piece has ended (0: not waiting).
char g_szAreaMusic[CPresentScene::MUSIC_PATH_SIZE] = {0};
uint32_t g_dwMusicRestart = 0;

const char* const kMusicFolder = "music\\";

ev_base::EvLog* DefaultLog() { return g_pEvBase ? g_pEvBase->GetRootLog() : nullptr; }

bool MusicFileExists(const std::string& path) {
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  return files && files->Exists(path.c_str(), true);
}

bool EndsWith(const std::string& text, const char* tail) {
  const size_t n = std::strlen(tail);
  return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

void ShowAreaNotice(const char* text) {
  if (GetUiLayerWorld()) UiWorldAreaNotice(text);
}

void SceneTileToWorld(const void* scene, int32_t tx, int32_t ty, float& x, float& y) {
  static_cast<const TslScene*>(scene)->TileToWorld(tx, ty, x, y);
}

// The area managers' view of a scene document: its block extent and file.
bool ReadAreaDoc(const TslScene* doc, SAreaScene* scene, std::string* fileName) {
  if (!doc) return false;
  scene->width = doc->GetWidth();
  scene->height = doc->GetHeight();
  scene->originX = doc->GetOriginX();
  scene->originY = doc->GetOriginY();
  scene->scene = doc;
  scene->tileToWorld = &SceneTileToWorld;
  *fileName = doc->GetFileName();
  return true;
}

// The battle settings' PK switch, as the PK areas ask it.
bool BattlePkEnabled() { return GetBattleSettings().pkEnable; }

}  // namespace

void InstallPresentAreaReader() {
  SetAreaDocReader(&ReadAreaDoc);
  CPkAreaMgr::SetPkEnableQuery(&BattlePkEnabled);
}

const char* CPresentScene::GetRememberedMusic() { return g_szAreaMusic; }
uint32_t CPresentScene::GetMusicRestartTime() { return g_dwMusicRestart; }
void CPresentScene::ResetMusicState() {
  g_szAreaMusic[0] = 0;
  g_dwMusicRestart = 0;
}

void CPresentScene::OnMusicFinished() {
  g_dwMusicRestart = EvNowTime + static_cast<uint32_t>(EvRandRange(MUSIC_RESTART_MAX, MUSIC_RESTART_MIN));
}

void CPresentScene::PlayAreaMusic(const std::string& music) {
  const std::string base = kMusicFolder + music;
  std::string chosen;
  if (MusicFileExists(base)) {
    chosen = music;
  } else if (EndsWith(music, "ogg") || EndsWith(music, "wav")) {
    if (ev_base::EvLog* log = DefaultLog()) log->Error("音乐文件 %s 不存在\n", base.c_str());
    return;
  } else if (MusicFileExists(base + ".ogg")) {
    chosen = music + ".ogg";
  } else if (MusicFileExists(base + ".wav")) {
    chosen = music + ".wav";
  } else {
    if (ev_base::EvLog* log = DefaultLog()) log->Error("音乐文件 %s 不存在\n", (base + ".wav").c_str());
    return;
  }
  ev_audio::EvMusic* player = ev_audio::EvMusic::GetInstance();
  if (!player) return;
  player->Play(chosen.c_str(), false);
  // A path that does not fit is not remembered: a cut one would name
  // another file when the music starts again.
  if (chosen.size() < sizeof g_szAreaMusic)
    std::memcpy(g_szAreaMusic, chosen.c_str(), chosen.size() + 1);
  else
    g_szAreaMusic[0] = 0;
}

void CPresentScene::UpdateArea(float x, float y) {
  if (g_dwMusicRestart && EvNowTime > g_dwMusicRestart) {
    ev_audio::EvMusic* player = ev_audio::EvMusic::GetInstance();
    if (player && g_szAreaMusic[0]) player->Play(g_szAreaMusic, false);
    g_dwMusicRestart = 0;
  }
  CSceneAreaMgr* areas = m_pSceneAreaMgr;
  if (!areas) return;
  const SSceneArea* area = areas->FindArea(x, y);
  if (area == m_pCurArea) return;

  CGameSystemWar* war = GetGsWar();
  bool wasWarZone = false;
  if (const SSceneArea* old = m_pCurArea) {
    wasWarZone = war && war->IsWarZone(static_cast<uint16_t>(old->id));
    if (ev_base::EvEventBroadcast* events = EvGetBase() ? EvGetBase()->GetEventBroadcast() : nullptr)
      events->BroadcastEvent1(&g_evUserLeaveArea, EvArg('p', static_cast<const void*>(old)));
    if (ev_base::EvLog* log = DefaultLog()) log->Info("Leave '%s'\n", old->name.c_str());
  }
  m_pCurArea = area;
  if (!area) return;

  const SSceneArea* last = m_pLastEnterArea;
  m_pLastEnterArea = area;
  if (last && last->name == area->name) {
    if (ev_base::EvLog* log = DefaultLog()) log->Info("ReEnter into '%s'\n", area->name.c_str());
    return;
  }
  if (ev_base::EvEventBroadcast* events = EvGetBase() ? EvGetBase()->GetEventBroadcast() : nullptr)
    events->BroadcastEvent1(&g_evUserEnterArea, EvArg('p', static_cast<const void*>(area)));
  if (ev_base::EvLog* log = DefaultLog()) log->Info("Enter into '%s'\n", area->name.c_str());
  ShowAreaNotice(area->name.c_str());
  if (!area->music.empty()) PlayAreaMusic(area->music);

  const bool isWarZone = war && war->IsWarZone(static_cast<uint16_t>(area->id));
  if (wasWarZone && !isWarZone)
    ShowAreaNotice(LanFind("msg_war_zone_leave"));
  else if (!wasWarZone && isWarZone)
    ShowAreaNotice(LanFind("msg_war_zone_enter"));
}

void CPresentScene::UpdatePkArea(CGameCreature* creature, float x, float y) {
  if (!creature || !PresentSceneCreIsUser(creature) || !m_pPkAreaMgr) return;
  m_pPkAreaMgr->UpdatePkAttr(creature, x, y);
}
