// The showcase of the character creation stage: the model table, building
// and releasing the 2 x 12 roles, their hair and face, their idle pose and
// the effects their poses spawn.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/data/ev_table.h"
#include "game_main.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_create_char.h"
#include "shared/misc/gs_common.h"
#include "shared/misc/gs_localize.h"
#include "present/present_tables.h"
#include "ui/ui_layer_create_character.h"
#include "ui/ui_main.h"

namespace {

// The ";"-separated parts of a cell, empty parts dropped.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, ';'))
    if (!part.empty()) parts.push_back(part);
  return parts;
}

// A made and device-created instance, or null (nothing left behind).
EV_ActorInstance* MakeOnDevice(const std::string& file) {
  EV_ActorInstance* instance = MakeActorInstance(file.c_str());
  if (instance && !instance->Create(EvGraph_GetDevice(), nullptr)) DestroyActorInstance(instance);
  return instance;
}

const SHairInfo* CreationHair(int party, int gender, int variant) {
  return GetPresentTables().GetHair(party, gender, variant);
}
const SHeadInfo* CreationFace(int party, int gender, int variant) {
  return GetPresentTables().GetHead(party, gender, variant);
}

}  // namespace

// ---- model table ---------------------------------------------------------------

bool CGameStageCreateChar::LoadModelTable() {
  ev_base::EvTable table(',');
  const std::string file = GetLocalizeCommonFile("creature/new_role_model.csv");
  int titleLine = 0, position = 0;
  if (!table.LoadFile(file.c_str()) || !table.FindCell("party", titleLine, position)) {
    if (ev_base::EvLog* log = RootLog()) log->Error("Cannot load the role model table [%s]\n", file.c_str());
    return false;
  }
  table.m_iTitleRow = titleLine;
  for (int line = titleLine + 1; line < table.GetLineCount(); ++line) {
    const int party = std::atoi(table.GetByTitle(line, "party"));
    const int sex = std::atoi(table.GetByTitle(line, "sex"));
    // A row outside the parties and genders is the data's fault: it is left
    // out rather than stopping the client.
    if (party < 0 || party >= MAX_PARTY || sex < 0 || sex >= MAX_SEX) {
      if (ev_base::EvLog* log = RootLog())
        log->Warn("Role model row %d left out: party %d sex %d\n", line + 1, party, sex);
      continue;
    }
    SNewRoleModel& model = m_aModels[party * MAX_SEX + sex];
    model.sex = static_cast<uint8_t>(sex);
    model.act = table.GetByTitle(line, "act");
    model.bodySkin = table.GetByTitle(line, "bodySkin");
    model.handSkin = table.GetByTitle(line, "handSkin");
    model.footSkin = table.GetByTitle(line, "footSkin");
    model.wpathNum = std::atoi(table.GetByTitle(line, "wpathNum"));
    model.initPath = table.GetByTitle(line, "initPath");
    model.initPathLink = table.GetByTitle(line, "initPathLink");
    model.weapon1 = table.GetByTitle(line, "weapon1");
    model.weapon1OutLink = table.GetByTitle(line, "weapon1OutLink");
    model.weapon1InLink = table.GetByTitle(line, "weapon1InLink");
    model.weapon2 = table.GetByTitle(line, "weapon2");
    model.weapon2OutLink = table.GetByTitle(line, "weapon2OutLink");
    model.weapon2InLink = table.GetByTitle(line, "weapon2InLink");
  }
  return true;
}

// ---- building and releasing ---------------------------------------------------------

bool CGameStageCreateChar::BuildRoles() {
  if (m_bBuilt) return true;
  m_bBuilt = true;
  for (int faction = 0; faction < MAX_FACTION; ++faction)
    for (int party = 0; party < MAX_PARTY; ++party)
      for (int gender = 0; gender < MAX_SEX; ++gender)
        if (m_abCreatable[party][gender]) BuildRole(faction, party, gender);
  // The screen shows each party's icon for its default gender.
  UiLayerCreateCharacter* screen =
      g_pUiMain ? dynamic_cast<UiLayerCreateCharacter*>(g_pUiMain->GetLayer(UiMain::LAYER_CREATE)) : nullptr;
  if (screen)
    for (int party = 0; party < MAX_PARTY; ++party)
      screen->SetJobIcons(static_cast<uint32_t>(party), m_acDefaultGender[party]);
  return true;
}

void CGameStageCreateChar::BuildRole(int faction, int party, int gender) {
  const int slot = gender == 0 ? party : party + MAX_PARTY;
  SCreateRole& role = m_Roles[faction][slot];
  role.faction = static_cast<uint8_t>(faction);
  role.party = static_cast<uint8_t>(party);
  role.sex = static_cast<uint8_t>(gender);
  role.hair = 0;
  role.face = 0;
  EV_ASSERT(m_Roles[faction][slot].pRole == 0);
  const SNewRoleModel& model = m_aModels[party * MAX_SEX + gender];
  ev_base::EvLog* log = RootLog();
  if (log) log->Info("创建角色 %s : \n", model.act.c_str());
  role.pRole = MakeActorInstance(model.act.c_str());
  if (!role.pRole || !role.pRole->GetActor() || !role.pRole->GetActor()->LoadRelatedActFiles(0) ||
      !role.pRole->Create(GetGraphDevice(), nullptr)) {
    // An unbuilt body is neither named nor registered; nothing of it stays.
    DestroyActorInstance(role.pRole);
    return;
  }
  role.pRole->SetPoseNotify(&role);
  for (const std::string* skin : {&model.bodySkin, &model.handSkin, &model.footSkin})
    if (!skin->empty()) role.pRole->AddSkin(skin->c_str());
  if (const SHairInfo* hair = CreationHair(party, gender, 0))
    if (!hair->strSkinCreate.empty()) role.pRole->AddSkin(hair->strSkinCreate.c_str());
  if (const SHeadInfo* face = CreationFace(party, gender, 0))
    if (!face->strSkinCreate.empty()) role.pRole->AddSkin(face->strSkinCreate.c_str());

  if (model.wpathNum <= 0) {
    const std::string* weapons[2][2] = {{&model.weapon1, &model.weapon1OutLink}, {&model.weapon2, &model.weapon2OutLink}};
    for (int w = 0; w < 2; ++w) {
      if (weapons[w][0]->empty()) continue;
      const std::vector<std::string> files = SplitList(*weapons[w][0]);
      const std::vector<std::string> links = SplitList(*weapons[w][1]);
      // A weapon without a file or a link point to hang on is skipped.
      if (files.empty() || links.empty()) {
        if (log) log->Warn("Weapon %d of role model %d/%d has no file or link point\n", w + 1, party, gender);
        continue;
      }
      role.parts[w] = MakeOnDevice(files[0]);
      if (!role.parts[w]) continue;
      role.parts[w]->LinkTo(role.pRole, links[0].c_str());
      role.parts[w]->PlayPose("effect", true, 1.0f, false, true, false);
      if (log) log->Info("  该角色装备武器 %s ，链接在 %s \n", files[0].c_str(), links[0].c_str());
    }
  } else {
    role.path = MakeActorInstance(model.initPath.c_str());
    if (log) log->Info("    为该角色创建路径 %s \n", model.initPath.c_str());
    const std::vector<std::string> files = SplitList(model.weapon1);
    const std::vector<std::string> links = SplitList(model.initPathLink);
    size_t count = static_cast<size_t>(model.wpathNum);
    // The record holds four weapons, each needing a file and a link point.
    const size_t usable = std::min({static_cast<size_t>(SCreateRole::PARTS), files.size(), links.size()});
    if (count > usable) {
      if (log) log->Warn("Role model %d/%d: %zu path weapons clipped to %zu\n", party, gender, count, usable);
      count = usable;
    }
    if (role.path && role.path->Create(EvGraph_GetDevice(), nullptr) && role.path->LinkTo(role.pRole, "root")) {
      for (size_t k = 0; k < count; ++k) {
        role.parts[k] = MakeOnDevice(files[k]);
        if (!role.parts[k]) continue;
        role.parts[k]->LinkTo(role.path, links[k].c_str());
        if (log) log->Info("    该角色装备武器 %s ，链接在 %s \n", files[k].c_str(), links[k].c_str());
      }
      role.path->PlayPose("wait", true, 1.0f, false, true, false);
    }
  }
  role.name = CreateRoleName(faction, party, gender);
  m_render.RoleAdd(role.name.c_str(), &role);
}

void CGameStageCreateChar::ReleaseRoles() {
  for (auto& faction : m_Roles) {
    for (SCreateRole& role : faction) {
      if (role.pRole) role.pRole->SetPoseNotify(nullptr);
      DestroyActorInstance(role.pRole);
      DestroyActorInstance(role.path);
      for (EV_ActorInstance*& part : role.parts) DestroyActorInstance(part);
    }
  }
  m_bBuilt = false;
  m_render.ClearRoles();
}

void CGameStageCreateChar::PlayWaitSelect() {
  for (auto& faction : m_Roles)
    for (SCreateRole& role : faction)
      if (role.pRole) role.pRole->PlayPose("wait_select", true, 1.0f, false, false, false);
}

void CGameStageCreateChar::OnProcTimer(int32_t, int32_t userValue, int32_t) {
  if (userValue != TIMER_USER_VALUE) return;
  for (auto& faction : m_Roles)
    for (SCreateRole& role : faction)
      if (role.pRole && !role.pRole->GetCurrentPose()) role.pRole->PlayPose("wait_select", true, 1.0f, false, true, false);
}

void CGameStageCreateChar::OnProcTimerStart(int32_t, int32_t) {}
void CGameStageCreateChar::OnProcTimerEnd(int32_t, int32_t) {}

// ---- hair and face ---------------------------------------------------------------------

int8_t CGameStageCreateChar::SetHair(int8_t variant) {
  SCreateRole* role = m_pSelectRole;
  if (!role || !role->pRole) return -1;
  if (role->hair >= 0 && role->hair < MAX_HAIR)
    if (const SHairInfo* old = CreationHair(role->party, role->sex, role->hair))
      if (!old->strSkinCreate.empty()) role->pRole->RemoveSkin(old->strSkinCreate.c_str());
  role->hair = variant;
  if (variant < 0 || variant >= MAX_HAIR) return -1;
  if (const SHairInfo* hair = CreationHair(role->party, role->sex, variant))
    if (!hair->strSkinCreate.empty()) role->pRole->AddSkin(hair->strSkinCreate.c_str());
  role->pRole->PlayPose("wait_select", true, 1.0f, false, true, false);
  return variant;
}

int8_t CGameStageCreateChar::SetFace(int8_t variant) {
  SCreateRole* role = m_pSelectRole;
  if (!role || !role->pRole) return -1;
  if (role->face >= 0 && role->face < MAX_HEAD)
    if (const SHeadInfo* old = CreationFace(role->party, role->sex, role->face))
      if (!old->strSkinCreate.empty()) role->pRole->RemoveSkin(old->strSkinCreate.c_str());
  role->face = variant;
  if (variant < 0 || variant >= MAX_HEAD) return -1;
  if (const SHeadInfo* face = CreationFace(role->party, role->sex, variant))
    if (!face->strSkinCreate.empty()) role->pRole->AddSkin(face->strSkinCreate.c_str());
  role->pRole->PlayPose("wait_select", true, 1.0f, false, true, false);
  return variant;
}

int8_t CGameStageCreateChar::NextHair() {
  EV_ASSERT(m_pSelectRole);
  return SetHair(m_pSelectRole->hair == MAX_HAIR - 1 ? 0 : m_pSelectRole->hair + 1);
}
int8_t CGameStageCreateChar::PrevHair() {
  EV_ASSERT(m_pSelectRole);
  return SetHair(m_pSelectRole->hair == 0 ? MAX_HAIR - 1 : m_pSelectRole->hair - 1);
}
int8_t CGameStageCreateChar::NextFace() {
  EV_ASSERT(m_pSelectRole);
  return SetFace(m_pSelectRole->face == MAX_HEAD - 1 ? 0 : m_pSelectRole->face + 1);
}
int8_t CGameStageCreateChar::PrevFace() {
  EV_ASSERT(m_pSelectRole);
  return SetFace(m_pSelectRole->face == 0 ? MAX_HEAD - 1 : m_pSelectRole->face - 1);
}

// ---- pose events -----------------------------------------------------------------------

void SCreateRole::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (event) HandlePoseEvent(event->m_name.c_str(), event->m_param.c_str());
}

void SCreateRole::HandlePoseEvent(const char* eventName, const char* param) {
  if (!eventName || std::string(eventName) != "spawn") return;
  const std::string text = param ? param : "";
  // Split at single blanks, keeping empty parts; an empty text has none.
  std::vector<std::string> parts;
  if (!text.empty()) {
    size_t start = 0;
    for (size_t at; (at = text.find(' ', start)) != std::string::npos; start = at + 1)
      parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
  }
  if (parts.empty()) {
    if (ev_base::EvLog* log = RootLog()) log->Info("PoseEvent: spawn effect param error(%s)\n", text.c_str());
    return;
  }
  const int follow = parts.size() >= 2 ? std::atoi(parts[1].c_str()) : 0;
  if (parts.size() >= 3) {
    const int filter = std::atoi(parts[2].c_str());
    if (filter != 2 && filter != sex) return;
  }
  EV_ActorInstance* effect = MakeActorInstance(parts[0].c_str());
  if (!effect) return;
  effect->Create(EvGraph_GetDevice(), nullptr);
  effect->PlayPose("effect", false, 1.0f, false, true, false);
  effects.push_back(effect);
  if (!pRole) return;
  if (follow) {
    effect->LinkTo(pRole, nullptr);
  } else {
    const EvVector3 scale = pRole->GetWorldScale();
    effect->SetScale(scale.x, scale.y, scale.z);
    effect->GetPlacementMatrix() = pRole->GetPlacementMatrix();
  }
}
