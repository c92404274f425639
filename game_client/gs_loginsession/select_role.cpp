// The showcase roles of the select-character stage: building, dressing,
// effects and drawing of the six slots.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "base/core/ev_assert.h"
#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "base/math/evm_vertex.h"
#include "graph/evg_graph.h"
#include "gs_loginsession/game_stage_select_char.h"
#include "present/present_equip.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_item/item_instance.h"
#include "present/present_tables.h"

namespace {

const char* const kLinkPoints[CGameStageSelectChar::SHOWCASE_ROLES] = {"Box01", "Box02", "Box03",
                                                                       "Box04", "Box05", "Box06"};
const int32_t kOrder[CGameStageSelectChar::SHOWCASE_ROLES] = {0, 1, 2, 3, 4, 5};
const float kBodyScale = 0.88f;

ev_base::EvLog* PresentLog() {
  ev_base::EvLog* root = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr;
  return root ? root->GetChild("Present").Get() : nullptr;
}

void LogPresentError(const char* expression, int line, const char* function) {
  if (ev_base::EvLog* log = PresentLog()) log->Error("LOG_PROCESS_ERROR(%s) at line %d in %s", expression, line, function);
}

// The stage's rendering of one instance: opaque then transparent.
void DrawTwice(EV_ActorInstance* instance, ev_graph::EvgDevice* device) {
  if (!device) return;
  instance->Render(device, 2);
  instance->Render(device, 1);
}

}  // namespace

// ---- slots -----------------------------------------------------------------------------

void CGameStageSelectChar::ClearRoles() {
  for (SSelectRole& role : m_aRoles) {
    if (role.nIndex == -1 && !role.pRole) continue;
    for (auto& entry : role.mapEffects) {
      EV_ASSERT(entry.second.pGraph);
      DestroyActorInstance(entry.second.pGraph);
    }
    role.mapEffects.clear();
  }
  for (SSelectRole& role : m_aRoles) {
    // Spawned effects may hang under the body, so they go with it.
    for (EV_ActorInstance*& effect : role.listSpawnEffects) DestroyActorInstance(effect);
    role.listSpawnEffects.clear();
    if (role.pRole) role.pRole->SetPoseNotify(nullptr);
    for (EV_ActorInstance*& part : role.apPart) DestroyActorInstance(part);
    DestroyActorInstance(role.pWeaponRoot);
    DestroyActorInstance(role.pRole);
    role.nIndex = -1;
    role.RoleInfo = SRoleInfo();
  }
  m_pSelectedRole = nullptr;
  m_nSelectedIndex = -1;
  m_render.ClearRoles2();
  m_nShowcaseCounter = 0;
}

bool CGameStageSelectChar::_AddRole(const SRoleInfo& info) {
  SSelectRole* slot = nullptr;
  for (SSelectRole& role : m_aRoles) {
    if (role.nIndex == -1) {
      slot = &role;
      break;
    }
  }
  if (!slot || slot->pRole) return false;
  if (m_nShowcaseCounter >= SHOWCASE_ROLES) return false;
  const int32_t index = kOrder[m_nShowcaseCounter++];
  slot->RoleInfo = info;
  // A failed build leaves the slot and the counter as they were, so the next
  // role takes this stand.
  auto fail = [&]() {
    --m_nShowcaseCounter;
    if (slot->pRole) slot->pRole->SetPoseNotify(nullptr);
    for (EV_ActorInstance*& part : slot->apPart) DestroyActorInstance(part);
    DestroyActorInstance(slot->pWeaponRoot);
    DestroyActorInstance(slot->pRole);
    slot->RoleInfo = SRoleInfo();
    slot->nIndex = -1;
    return false;
  };
  slot->nIndex = index;
  if (!m_render.m_pLoginActor) return fail();
  SActor* actor = GetActorRes(static_cast<int8_t>(info.nParty), static_cast<int8_t>(info.cSex));
  SModel* model = actor ? GetModelRes(actor->modelId) : nullptr;
  if (!model) return fail();
  slot->pRole = MakeActorInstance(model->act.c_str());
  if (!slot->pRole || !slot->pRole->GetActor() || !slot->pRole->GetActor()->LoadRelatedActFiles(0)) return fail();
  slot->pRole->SetRotation(0.0f, 0.0f, m_fTurnAngle);
  if (!slot->pRole->Create(EvGraph_GetDevice(), nullptr)) return fail();
  slot->pRole->SetPoseNotify(slot);
  const CPresentTables& tables = GetPresentTables();
  if (const SHairInfo* hair = tables.GetHair(info.nParty, info.cSex, info.cHair)) {
    if (!hair->strSkin.empty()) slot->pRole->AddSkin(hair->strSkin.c_str());
  }
  if (const SHeadInfo* head = tables.GetHead(info.nParty, info.cSex, info.cHead)) {
    if (!head->strSkin.empty()) slot->pRole->AddSkin(head->strSkin.c_str());
  }
  DressRole(slot, model);
  slot->pRole->SetScale(kBodyScale, kBodyScale, kBodyScale);
  slot->pRole->PlayPose("wait", true, 1.0f, false, true, false);
  if (!slot->pRole->LinkTo(m_render.m_pLoginActor, kLinkPoints[index])) return fail();
  if (m_render.FindRole2(info.strName)) return fail();  // two roles of one name: the first is shown
  m_render.RoleAdd2(info.strName.c_str(), slot);
  return true;
}

// ---- effects ---------------------------------------------------------------------------

int32_t CGameStageSelectChar::AddEffect(SSelectRole* role, const char* effectName, bool loop, const char* linkPoint,
                                        int32_t value, bool replace, const char* tag) {
  static const char* const kFn = "CGameStageSelectChar::AddEffect";
  if (!effectName) {
    LogPresentError("pcszEffName", __LINE__, kFn);
    return 0;
  }
  if (!role || !role->pRole) {
    LogPresentError("pRole&&pRole->pRole", __LINE__, kFn);
    return 0;
  }
  if (replace) RemoveEffect(role, effectName, 0);
  EV_ActorInstance* effect = MakeActorInstance(effectName);
  if (!effect) {
    if (ev_base::EvLog* log = PresentLog()) log->Info("Can not find the effect %s.", effectName);
    return 0;
  }
  if (!effect->Create(EvGraph_GetDevice(), nullptr)) {
    LogPresentError("nRetCode", __LINE__, kFn);
    DestroyActorInstance(effect);
    return 0;
  }
  if (linkPoint && *linkPoint) {
    if (!effect->LinkTo(role->pRole, linkPoint)) {
      LogPresentError("nRetCode", __LINE__, kFn);
      DestroyActorInstance(effect);
      return 0;
    }
  } else {
    const EvVector3 scale = role->pRole->GetWorldScale();
    effect->SetScale(scale.x, scale.y, scale.z);
    effect->GetPlacementMatrix() = role->pRole->GetPlacementMatrix();
  }
  effect->PlayPose("effect", loop, 1.0f, false, true, false);
  if (++role->nNextEffectId == 0 || role->nNextEffectId < 1) role->nNextEffectId = 1;
  SEffectData data;
  data.nId = role->nNextEffectId;
  data.pGraph = effect;
  data.nValue = value;
  data.cLoop = loop ? 1 : 0;
  data.strTag = tag ? tag : "";
  role->mapEffects.emplace(effectName, data);
  return data.nId;
}

SEffectData CGameStageSelectChar::GetEffect(SSelectRole* role, const char* effectName, int32_t id) {
  if (!effectName) {
    LogPresentError("pcszEffName", __LINE__, "CGameStageSelectChar::GetEffect");
    return SEffectData();
  }
  if (!role) return SEffectData();
  auto range = role->mapEffects.equal_range(effectName);
  for (auto it = range.first; it != range.second; ++it) {
    if (it->second.nId == id) return it->second;
  }
  return SEffectData();
}

int32_t CGameStageSelectChar::RemoveEffect(SSelectRole* role, const char* effectName, int32_t id) {
  if (!effectName) {
    LogPresentError("pcszEffName", __LINE__, "CGameStageSelectChar::RemoveEffect");
    return 0;
  }
  if (!role) return 0;
  auto range = role->mapEffects.equal_range(effectName);
  if (range.first == range.second) return 0;
  for (auto it = range.first; it != range.second;) {
    if (id == 0 || it->second.nId == id) {
      DestroyActorInstance(it->second.pGraph);
      it = role->mapEffects.erase(it);
    } else {
      ++it;
    }
  }
  return 1;
}

int32_t CGameStageSelectChar::AddEquipEffect(SSelectRole* role, const SRoleInfo* info, int32_t party, int32_t sex,
                                             const char* modelName, const char* part, const SModel*) {
  static const char* const kFn = "CGameStageSelectChar::AddEquipEffect";
  if (!info || !modelName || !*modelName) return 0;
  if (!role || !role->pRole) {
    LogPresentError("pRole->pRole", __LINE__, kFn);
    return 0;
  }
  const bool armet = part && std::string(part) == "armet";
  std::string effect, link;
  float scale = 1.0f;
  bool hideHair = false;
  const int32_t found = armet ? AddArmetEquipEffect(party, sex, modelName, effect, link, scale, hideHair)
                              : AddShoulderEquipEffect(party, sex, modelName, effect, link, scale);
  if (!found) {
    LogPresentError("nRetCode", __LINE__, kFn);
    return 0;
  }
  const int32_t id = AddEffect(role, effect.c_str(), true, link.c_str(), 0, false, armet ? "armet" : part);
  if (!id) return 0;
  SEffectData data = GetEffect(role, effect.c_str(), id);
  if (!data.pGraph) {
    LogPresentError("EffData.pGraph", __LINE__, kFn);
    return id;
  }
  data.pGraph->SetScale(scale, scale, scale);
  // A helmet that covers the head takes off the hair the body was dressed in.
  if (armet && hideHair) {
    const SHairInfo* hair = GetPresentTables().GetHair(party, sex, info->cHair);
    if (hair && !hair->strSkin.empty()) role->pRole->RemoveSkin(hair->strSkin.c_str());
  }
  return id;
}

// ---- equipment -------------------------------------------------------------------------

namespace {

// The first entry of a ";" list.
std::string FirstEntry(const std::string& list) { return list.substr(0, list.find(';')); }

// A part made from a file, created on the device, linked and playing its
// pose; null (and nothing left over) when it cannot be made or created, or
// when a link it needs is missing.
EV_ActorInstance* MakeLinkedPart(const std::string& file, EV_ActorInstance* parent, const std::string& link,
                                 const char* pose, bool linkNeeded) {
  EV_ActorInstance* part = MakeActorInstance(file.c_str());
  if (!part) return nullptr;
  if (!part->Create(EvGraph_GetDevice(), nullptr) || (!part->LinkTo(parent, link.c_str()) && linkNeeded)) {
    DestroyActorInstance(part);
    return nullptr;
  }
  part->PlayPose(pose, true, 1.0f, false, true, false);
  return part;
}

}  // namespace

void CGameStageSelectChar::DressRole(SSelectRole* slot, const SModel* model) {
  const SRoleInfo& info = slot->RoleInfo;
  const void* data = nullptr;
  int size = 0;
  const bool saved = info.Equipment.GetBuffer(&data, &size) && size > 0;
  // The items of a saved record are made by the item system; a client that
  // runs without one shows the role as one that wears nothing.
  if (!saved || !PresentItemSystem()) {
    if (saved) {
      if (ev_base::EvLog* log = PresentLog())
        log->Info("The role %s stands without its equipment: no item system reads it.", info.strName.c_str());
    }
    for (const std::string* skin : {&model->bodySkin, &model->handSkin, &model->footSkin}) {
      if (!skin->empty()) slot->pRole->AddSkin(skin->c_str());
    }
    return;
  }

  // A stand-in player of the role's looks wears the saved items while the
  // body is dressed; its items go with it.
  CGameUser wearer;
  SCreData& looks = wearer.GetData();
  looks.m_party = static_cast<uint8_t>(info.nParty);
  looks.m_sex = info.cSex;
  looks.m_head = info.cHead;
  looks.m_hair = info.cHair;
  looks.m_level = static_cast<int16_t>(info.nLevel);
  CCreatureEquipments* worn = wearer.GetEquipments();
  // The wearer's items and bags go before it does, as a creature's do when
  // it is destroyed.
  auto letGo = [&]() {
    worn->UnequipAll(true, false, 0);
    if (CItemContainer* bag = wearer.GetBag()) bag->Destroy();
  };
  ev_base::EvDict record;
  record.GetOrAdd("equipment")->SetBufferBytes(data, size);
  if (!worn->Load(record)) {
    letGo();
    return;
  }

  // Body, hands and feet: the item's skin for this wearer, else the model's.
  const std::string* modelSkins[3] = {&model->bodySkin, &model->handSkin, &model->footSkin};
  for (int part = 3; part <= 5; ++part) {
    const CItemInstance* item = worn->GetEquip(part);
    if (item) {
      const std::string skin = ResolveRoleEffectName(&wearer, "other", item->GetModelName(true).c_str());
      // A descriptor without an entry for this wearer names no file.
      if (IsRoleEffectFileName(skin)) slot->pRole->AddSkin(skin.c_str());
    } else if (!modelSkins[part - 3]->empty()) {
      slot->pRole->AddSkin(modelSkins[part - 3]->c_str());
    }
  }
  // Helmet and shoulders are effects hung on the body.
  const struct {
    int part;
    const char* name;
  } effects[] = {{1, "armet"}, {2, "shoulder"}};
  for (const auto& e : effects) {
    if (const CItemInstance* item = worn->GetEquip(e.part)) {
      const std::string name = item->GetModelName(true);
      AddEquipEffect(slot, &info, info.nParty, info.cSex, name.c_str(), e.name, model);
    }
  }
  AddWeapon(slot, worn->GetEquip(0), model);
  letGo();
}

void CGameStageSelectChar::AddWeapon(SSelectRole* slot, const CItemInstance* item, const SModel* model) {
  const CItemClass* itemClass = item ? PresentItemClass(item) : nullptr;
  if (!itemClass) return;
  if (itemClass->m_iPathNum != 0) {
    // A path weapon: a root on the body and one model on each path link.
    slot->pWeaponRoot = MakeLinkedPart(itemClass->m_strInitPath, slot->pRole, "root", "wait", true);
    if (!slot->pWeaponRoot) return;
    const std::string file = item->GetModelName(true);
    // The parts array bounds how many paths a record may ask for.
    const int paths = std::min<int>({itemClass->m_iPathNum, SSelectRole::PARTS,
                                     static_cast<int>(itemClass->m_vstrPathLinks.size())});
    for (int i = 0; i < paths; ++i) {
      slot->apPart[i] = MakeLinkedPart(file, slot->pWeaponRoot, itemClass->m_vstrPathLinks[i], "effect", false);
      if (!slot->apPart[i]) return;
    }
    return;
  }
  // An ordinary weapon, one model per hand: a list of more than one model
  // is held in the hand, a single one hangs at the sheath.
  const struct {
    bool firstSet;
    std::string handLink;
    const std::string& modelHandLink;
    std::string sheathLink;
    const std::string& modelSheathLink;
  } hands[] = {
      {true, itemClass->m_WeaponLink, model->weapon1Link, itemClass->m_Weapon1DrawInLink, model->weapon1DrawInLink},
      {false, itemClass->m_WeaponLink2, model->weapon2Link, itemClass->m_Weapon1DrawInLink2,
       model->weapon2DrawInLink},
  };
  for (int h = 0; h < 2; ++h) {
    const std::string models = item->GetModelName(hands[h].firstSet);
    if (models.empty()) continue;
    const std::string hand = FirstEntry(hands[h].handLink.empty() ? hands[h].modelHandLink : hands[h].handLink);
    const std::string sheath =
        FirstEntry(hands[h].sheathLink.empty() ? hands[h].modelSheathLink : hands[h].sheathLink);
    const bool held = models.find(';') != std::string::npos;
    slot->apPart[h] = MakeLinkedPart(FirstEntry(models), slot->pRole, held ? hand : sheath, "effect", false);
    if (!slot->apPart[h]) return;
  }
}

// ---- pose events ---------------------------------------------------------------------------

void SSelectRole::OnPoseEvent(const SPose*, const SPoseEvent* event) {
  if (event) HandlePoseEvent(event->m_name.c_str(), event->m_param.c_str());
}

void SSelectRole::HandlePoseEvent(const char* name, const char* param) {
  if (!name || std::string(name) != "spawn") return;
  std::istringstream words(param ? param : "");
  std::vector<std::string> parts;
  for (std::string word; words >> word;) parts.push_back(word);
  if (parts.empty()) {
    if (ev_base::EvLog* log = g_pEvBase ? g_pEvBase->GetRootLog() : nullptr)
      log->Info("PoseEvent: spawn effect param error(%s)\n", param ? param : "");
    return;
  }
  const int link = parts.size() > 1 ? std::atoi(parts[1].c_str()) : 0;
  if (parts.size() > 2) {
    const int sex = std::atoi(parts[2].c_str());
    if (sex != 2 && sex != RoleInfo.cSex) return;
  }
  EV_ActorInstance* effect = MakeActorInstance(parts[0].c_str());
  if (!effect) return;
  effect->Create(EvGraph_GetDevice(), nullptr);
  effect->PlayPose("effect", false, 1.0f, false, true, false);
  listSpawnEffects.push_back(effect);
  if (!pRole) return;
  if (link) {
    effect->LinkTo(pRole, nullptr);
  } else {
    const EvVector3 scale = pRole->GetWorldScale();
    effect->SetScale(scale.x, scale.y, scale.z);
    effect->GetPlacementMatrix() = pRole->GetPlacementMatrix();
  }
}

// ---- drawing and picking -------------------------------------------------------------------

void CGameStageSelectChar::DrawRole(SSelectRole& role, ev_graph::EvgDevice* device) {
  if (role.nIndex == -1) return;
  if (role.pRole) {
    role.pRole->SetRotation(0.0f, 0.0f, m_fTurnAngle);
    DrawTwice(role.pRole, device);
    for (auto& entry : role.mapEffects) {
      EV_ASSERT(entry.second.pGraph);
      if (device) entry.second.pGraph->Render(device, 3);
    }
  }
  if (role.pWeaponRoot) DrawTwice(role.pWeaponRoot, device);
  for (EV_ActorInstance* part : role.apPart) {
    if (part) DrawTwice(part, device);
  }
  for (auto it = role.listSpawnEffects.begin(); it != role.listSpawnEffects.end();) {
    EV_ActorInstance* effect = *it;
    if (effect->IsShuttingDown() && effect->IsShutdownFinished()) {
      DestroyActorInstance(effect);
      it = role.listSpawnEffects.erase(it);
      continue;
    }
    if (!effect->IsShuttingDown() && !effect->GetCurrentPose()) effect->Shutdown();
    DrawTwice(effect, device);
    ++it;
  }
}

