#include "loopback_world_systems.h"

#include <lua.hpp>

#include <string>
#include <vector>

#include "base/data/ev_ini.h"
#include "loopback_log.h"
#include "base/core/ev_base.h"
#include "base/data/ev_file.h"
#include "script/ev_lua.h"
#include "script/ev_script.h"
#include "shared/gs_creature/cre_script.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_script_reg_mgr.h"
#include "shared/misc/gs_common.h"
#include "support/loopback/loopback_world.h"

EV_OBJECT_IMPLEMENT(CGsCreatureLoopback, CGsCreature, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsSkillLoopback, CGsSkill, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsNpcLoopback, CGsNpc, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameSystemPetLoopback, CGameSystemPet, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGsItemLoopback, CGsItem, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameSystemTaskLoopback, CGameSystemTask, 0, nullptr)
EV_OBJECT_IMPLEMENT(CGameSystemChatLoopback, CGameSystemChatShared, 0, nullptr)

const char kLoopbackWorldSystems[] =
    "[game system]\n"
    "creature = \"CGsCreatureLoopback\"\n"
    "item = \"CGsItemLoopback\"\n"
    "skill = \"CGsSkillLoopback\"\n"
    "npc = \"CGsNpcLoopback\"\n"
    "pet = \"CGameSystemPetLoopback\"\n"
    "task = \"CGameSystemTaskLoopback\"\n"
    "chat = \"CGameSystemChatLoopback\"\n"
    "scene = \"CGsSceneLoopback\"\n";

uint32_t LoopbackWorldSystemId(const std::string& name) {
  static const char* const kOrder[] = {"creature", "item", "skill", "npc", "pet", "task", "chat", "scene"};
  for (uint32_t i = 0; i < sizeof kOrder / sizeof kOrder[0]; ++i)
    if (name == kOrder[i]) return i + 1;
  return 0;
}

namespace {

const char kAiInitScript[] = "local/common/npc/ai_init.lua";

// Carries a server release through its stages: a stage that waits ends on
// its own clock and the release goes on at once; the world hears of each.
class CLoopbackReleaseCtrl : public IReleaseActionControl {
 public:
  CLoopbackReleaseCtrl(ILoopbackReleaseWatch* watch, int32_t skillId) : m_watch(watch), m_skillId(skillId) {}
  void OnPreactBegin() override { Tell("sev_release_preact_begin"); }
  void OnPreactEnd() override {
    Tell("sev_release_preact_end");
    if (m_pRelease) m_pRelease->FinishNow();
  }
  void OnLoadingBegin() override { Tell("sev_release_loading_begin"); }
  void OnLoadingEnd() override {
    Tell("sev_release_loading_end");
    if (m_pRelease) m_pRelease->FinishNow();
  }
  void OnLaunchBegin() override { Tell("sev_release_launch_begin"); }
  void OnLaunchEnd() override {
    if (m_watch && m_pRelease) m_watch->OnDamageList(m_pRelease);
    Tell("sev_release_launch_end");
  }
  ~CLoopbackReleaseCtrl() override {
    if (m_watch && m_pRelease) m_watch->OnEnd(m_pRelease, m_pRelease->GetCaster(), m_skillId, m_pRelease->endReason == RELEASE_END_DONE);
  }

 private:
  void Tell(const char* event) {
    if (m_watch && m_pRelease) m_watch->OnStage(m_pRelease, event);
  }
  ILoopbackReleaseWatch* m_watch;
  int32_t m_skillId;
};

}  // namespace

bool CLoopbackSkillOperator::ReleaseSkill(CGameCreature* caster, int32_t skillId, int32_t level,
                                          const SReleaseTarget& target, int32_t check, int32_t unused) {
  (void)unused;
  CSkillContainer* skills = caster ? caster->GetSkills() : nullptr;
  CSkillInstance* skill = skills ? skills->FindSkill(skillId) : nullptr;
  CSkillClass* c = skill ? skill->GetClass() : nullptr;
  if (!c) return false;
  (void)level;
  if (check && !skills->CanUseSkill(skill, &target, 30, 0)) return false;
  CReleaseAction* release = skills->CreateRelease(new CLoopbackReleaseCtrl(watch, skillId));
  if (!release->Begin(RELEASE_SKILL, skillId, &c->Release, caster, target, true)) {
    skills->SetRunningRelease(nullptr);
    return false;
  }
  skills->BeginSkillUse(skillId, nullptr, const_cast<SReleaseTarget*>(&target));
  release->FinishNow();
  return true;
}

bool CGsNpcLoopback::Init(ev_base::EvIni* ini) {
  SetSystemId(LoopbackWorldSystemId(GetSystemName()));
  if (!CGsNpc::Init(ini)) return false;
  m_pAIMgr = new CAIMgr();
  // The client's data carries no AI start-up script: the AI script is made
  // here with the registrations that script's loader makes, and the
  // manager's Init keeps it.
  ev_base::EvFile* files = g_pEvBase ? g_pEvBase->GetFileSystem() : nullptr;
  if (!files || !files->Exists(kAiInitScript, true)) {
    EvScriptMgr* scripts = ScriptMgr();
    EvLuaBase* script = scripts ? scripts->CreateScript() : nullptr;
    if (!script) {
      LOOPBACK_ERROR("loopback: world: no script state for the AI\n");
      return false;
    }
    if (CGameScriptRegMgr* registrations = GetGameScriptRegMgr()) registrations->RegisterAll(script);
    RegisterAIScriptAPI(script);
    RegisterCreatureMethods(script);
    m_pAIMgr->m_pScript = script;
    LOOPBACK_INFO("loopback: world: the AI script runs without a start-up script\n");
  }
  ev_base::EvIni settings;
  settings.LoadString("[preload file]\n[ai]\nfreezetime = 10\ntickinterval = 200\nmoverate = 10\n");
  return m_pAIMgr->Init(&settings);
}

// ---- chat ----

void CGameSystemChatLoopback::ShowMessage(int32_t channel, const std::string& text, CGameCreature* target,
                                          CGameCreature* speaker, ItemListPacket* items, int32_t flags) {
  (void)items;
  if (!out || !target || !target->IsUser()) return;
  const uint32_t to = static_cast<uint32_t>(target->GetObjectId());
  LOOPBACK_INFO("loopback: world: player %u is told on channel %d: %s\n", to, channel, text.c_str());
  if (flags & CHAT_MSG_CENTER_BIT) {
    out->WorldEvent(to, "s2c_system_chat_center", {LoopbackArg::Int('c', channel), LoopbackArg::Text('S', text)},
                    "chat");
  } else if (speaker) {
    out->WorldEvent(to, "s2c_chat",
                    {LoopbackArg::Int('c', channel), LoopbackArg::Int('c', 0x20),
                     LoopbackArg::Int('d', static_cast<uint32_t>(speaker->GetObjectId())),
                     LoopbackArg::Text('s', speaker->GetData().m_name), LoopbackArg::Text('S', text)},
                    "chat");
  } else {
    out->WorldEvent(to, "s2c_system_chat", {LoopbackArg::Int('c', channel), LoopbackArg::Text('S', text)}, "chat");
  }
}

void CGameSystemChatLoopback::BroadcastMessage(int32_t channel, const std::string& text, CGameCreature* speaker,
                                               ItemListPacket* items, int32_t flags, const int32_t* ids,
                                               int32_t idCount) {
  (void)speaker, (void)items, (void)flags;
  if (!out) return;
  const std::vector<LoopbackArg> line = {LoopbackArg::Int('c', channel), LoopbackArg::Text('S', text)};
  if (!ids || idCount <= 0) return out->WorldEvent(0, "s2c_system_chat", line, "chat");
  for (int32_t i = 0; i < idCount; ++i)
    if (ids[i] > 0) out->WorldEvent(static_cast<uint32_t>(ids[i]), "s2c_system_chat", line, "chat");
}
