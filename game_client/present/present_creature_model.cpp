// Building a present creature's model from its game creature: the model row,
// skins, weapons and linked effects; data changes, riding and travel flyers,
// buff visuals, the blob-shadow option and the pose events of the model.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "present/present_scene.h"
#include "actor/actor_sys.h"
#include "actor/ev_skin_instance.h"
#include "base/core/ev_base.h"
#include "base/core/ev_event.h"
#include "base/core/ev_random.h"
#include "graph/evg_graph.h"
#include "local_user.h"
#include "present/actor_instance.h"
#include "present/present_creature.h"
#include "present/present_internal.h"
#include "present/present_equip.h"
#include "shared/gs_creature/action.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/object_action.h"
#include "present/present_tables.h"
#include "shared/gs_item/create_string.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/gs_skill_release.h"
#include "shared/gs_skill/skill_records.h"
#include "present/present.h"
#include "present/path_weapon.h"
#include "present/present_action.h"
#include "present/present_soulflash.h"
#include "present/present_weapon.h"
#include "present/hud.h"
#include "shared/gs_task/traffic_manager.h"

EvEvent g_evPresentBuff("PresentBuff", "dpi", ED_LOCAL);

namespace {

const char* const kSkinWord[CPresentCreature::MAX_SKIN] = {"hair", "head", "body", "hand", "foot"};

// The shared count of glide events of every creature.
int32_t s_nGlideCounter = 0;

// The file of an actor instance's skin (its definition's key).
std::string SkinName(const EV_ObjectInst* skin) {
  return skin && skin->GetData() ? skin->GetData()->m_key : std::string();
}

// A new weapon of the row, initialised and hung on the creature; null (the
// reason logged) when it cannot be made.
CPresentWeapon* MakeWeapon(CPresentCreature* owner, CPresentWeapon* weapon, const char* slotText, const std::string& model,
                           const std::string& link, const std::string& drawInLink) {
  static const char* const kOp = "CPresentCreature::_OnModelChange";
  if (!PRESENT_CHECK(weapon, slotText, kOp)) return nullptr;
  if (!weapon->Init(owner->m_pPresent, owner->m_pScene, owner, model.c_str(), const_cast<char*>(link.c_str()))) {
    PresentLogError("nRetCode", __LINE__, kOp);
    weapon->Shutdown(0);
    delete weapon;
    return nullptr;
  }
  if (!drawInLink.empty()) {
    weapon->SetDrawInLink(drawInLink.c_str());
    weapon->DrawIn();
  }
  weapon->OnPlayPose("wait", true, 1.0f);
  return weapon;
}

}  // namespace

bool CPresentCreature::GetRealPoseName(std::string&) { return true; }

int32_t CPresentCreature::_OnModelChange() {
  static const char* const kOp = "CPresentCreature::_OnModelChange";
  const SModel* row = m_pGameCre ? m_pGameCre->GetModel() : nullptr;
  bool deadModel = false;
  if (!PRESENT_CHECK(m_pPresent, "m_pPresent", kOp) || !PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) ||
      !PRESENT_CHECK(row, "pModel", kOp))
    goto Fail;
  if (row == m_pModel && m_pGraph &&
      !(m_pGameCre->IsDead() && row->vanishType == 4 && m_nDeadState != 3))
    return 1;
  m_pModel = row;
  Release();
  {
    deadModel = m_pGameCre->IsDead() && row->vanishType == 4;
    const std::string& file = deadModel ? row->deadModel : row->act;
    m_pGraph = MakeActorInstance(file.c_str());
    if (!m_pGraph) {
      PresentLogInfo("Can not create the model %u 's %s", static_cast<uint32_t>(row->id), file.c_str());
      PresentLogError("false", __LINE__, kOp);
      goto Fail;
    }
  }
  if (!m_pGraph->GetActor() || !m_pGraph->GetActor()->LoadRelatedActFiles(0) ||
      !m_pGraph->Create(EvGraph_GetDevice(), nullptr)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    goto Fail;
  }
  m_pGraph->SetPoseNotify(this);
  SetVisible(1.0f);
  m_fScale = m_fScaleTarget = m_pGameCre->GetDisplayScale();
  if (deadModel) {
    m_nDeadState = 3;
    return 1;
  }
  if (!row->replaceSkin.empty() && !m_pGraph->GetSkins().empty()) {
    m_pGraph->RemoveSkin(SkinName(m_pGraph->GetSkins().front()).c_str());
    m_pGraph->AddSkin(row->replaceSkin.c_str());
  }
  if (!row->replaceMat.empty() && !m_pGraph->GetSkins().empty()) {
    EV_ObjectInst* first = m_pGraph->GetSkins().front();
    if (first->IsKindOf(&EV_SkinInstance::ms_classType))
      static_cast<EV_SkinInstance*>(first)->SetMaterialLib(row->replaceMat.c_str());
  }
  {
    const std::string* skins[MAX_SKIN] = {&row->hairSkin, &row->headSkin, &row->bodySkin, &row->handSkin,
                                          &row->footSkin};
    for (int i = 0; i < MAX_SKIN; ++i) {
      if (skins[i]->empty()) continue;
      if (m_pGraph->AddSkin(skins[i]->c_str()))
        m_astrPartSkin[i] = *skins[i];
      else
        PresentLogInfo("Load model %d %s skin error.", row->id, kSkinWord[i]);
    }
  }
  if (!row->weapon1.empty()) {
    CPresentWeapon* weapon = row->weapon1PathNum != 0
                                 ? static_cast<CPresentWeapon*>(
                                       new CPathWeapon(row->weapon1PathNum, row->weapon1PathLinks, row->weapon1Path))
                                 : new CNormalWeapon();
    m_apWeapon[weapon_equip_main_hand] = MakeWeapon(this, weapon, "m_apWeapon[weapon_equip_main_hand]", row->weapon1,
                                                    row->weapon1Link, row->weapon1DrawInLink);
    if (!m_apWeapon[weapon_equip_main_hand]) goto Fail;
  }
  if (!row->weapon2.empty()) {
    m_apWeapon[weapon_equip_second_hand] = MakeWeapon(this, new CNormalWeapon(), "m_apWeapon[weapon_equip_second_hand]",
                                                      row->weapon2, row->weapon2Link, row->weapon2DrawInLink);
    if (!m_apWeapon[weapon_equip_second_hand]) goto Fail;
  }
  if (!row->linkEffect.empty()) AddEffect(row->linkEffect.c_str(), 1, row->linkBone.c_str(), 0, true, nullptr, 1.0f);
  {
    const bool user = m_pGameCre->IsUser();
    const int32_t party = user ? m_pGameCre->GetData().m_party : 0;
    const int32_t sex = user ? m_pGameCre->GetData().m_sex : 0;
    if (!row->armet.empty()) AddEquipEffect(party, sex, row->armet.c_str(), "armet");
    if (!row->shoulder.empty()) AddEquipEffect(party, sex, row->shoulder.c_str(), "shoulder");
  }
  OnGraphOpt();
  return 1;

Fail:
  DestroyWeapons();
  RemoveAllEffects();
  for (std::string& skin : m_astrPartSkin) skin.clear();
  if (m_pGraph) m_pGraph->SetPoseNotify(nullptr);
  DestroyActorInstance(m_pGraph);
  m_bActive = 0;
  m_fAlpha = 0.0f;
  return 0;
}

int32_t CPresentCreature::OnDataChange() {
  static const char* const kOp = "CPresentCreature::OnDataChange";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) ||
      !PRESENT_CHECK(m_pGameCre->GetEquipments(), "m_pGameCre->m_pEquipments", kOp))
    return 0;
  if (!_OnModelChange()) {
    PresentLogError("nRetCode", __LINE__, kOp);
    return 0;
  }
  if (m_pModel->dynamic) {
    CCreatureEquipments* equipments = m_pGameCre->GetEquipments();
    const int32_t parts[4] = {0, 3, 4, 5};
    for (int32_t part : parts) {
      if (equipments->GetEquip(part)) {
        Equip(part);
      } else {
        const bool shown = part == 0 ? m_apWeapon[weapon_equip_main_hand] != nullptr
                                     : !m_astrPartSkin[part == 3 ? SKIN_BODY : (part == 4 ? SKIN_HAND : SKIN_FOOT)].empty();
        if (shown) Unequip(part);
      }
    }
    for (int32_t part : {1, 2})
      if (equipments->GetEquip(part)) Equip(part);
  }
  if (m_pGameCre->m_pSoulFlash && m_pGameCre->m_pSoulFlash->m_pEquipment)
    ShowSoulFlash();
  else if (m_pSoulFlash)
    RemoveSoulFlash();
  _BufferRefresh();
  if (m_pGameCre->IsDead())
    PlayPose("dead", 1, 1.0f, false);
  else
    m_nDeadState = 0;
  return 1;
}

// ---- riding -----------------------------------------------------------------

int32_t CPresentCreature::Ride() {
  static const char* const kOp = "CPresentCreature::Ride";
  SPresentRideItem ride;
  const SPresentRideItem* item = nullptr;
  if (!PRESENT_CHECK(m_pGraph, "m_pGraph", kOp) || !PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp) ||
      !PRESENT_CHECK(m_pGameCre->IsRide(), "m_pGameCre->IsRide()", kOp)) {
    DestroyActorInstance(m_pRideGraph);
    m_strRideModel.clear();
    return 0;
  }
  UnRide();
  if (FindRideItem(m_pGameCre, &ride)) item = &ride;
  if (!PRESENT_CHECK(item, "pClass", kOp)) return 0;
  if (item->model.empty()) {
    PresentLogInfo("Can not find the item %d at level %d.", item->itemId, item->level);
    return 0;
  }
  m_pRideGraph = MakeActorInstance(item->model.c_str());
  if (!m_pRideGraph) {
    PresentLogInfo("Can not find the act file %s.", item->model.c_str());
    return 0;
  }
  if (!m_pRideGraph->Create(EvGraph_GetDevice(), nullptr)) {
    PresentLogError("nRetCode", __LINE__, kOp);
    DestroyActorInstance(m_pRideGraph);
    return 0;
  }
  m_pGraph->SetScale(1.0f, 1.0f, 1.0f);
  if (!m_pGraph->LinkTo(m_pRideGraph, "BR")) {
    PresentLogError("nRetCode", __LINE__, kOp);
    m_pGraph->Unlink();
    DestroyActorInstance(m_pRideGraph);
    return 0;
  }
  m_strRideModel = item->model;
  HideWeapons();
  if (m_pSoulFlash) m_pSoulFlash->Hide();
  m_bFightStance = 0;
  m_bPeaceStance = 1;
  PlayPose("wait", 1, 1.0f, true);
  return 1;
}

int32_t CPresentCreature::UnRide() {
  static const char* const kOp = "CPresentCreature::UnRide";
  if (!PRESENT_CHECK(m_pGameCre, "m_pGameCre", kOp)) return 0;
  if (!m_pRideGraph) return 1;
  SPresentRideItem rideItem;
  const SPresentRideItem* item = FindRideItem(m_pGameCre, &rideItem) ? &rideItem : nullptr;
  if (!PRESENT_CHECK(item, "pClass", kOp) || !PRESENT_CHECK(!item->model.empty(), "!strModel.empty()", kOp)) return 0;
  if (m_pGraph) m_pGraph->Unlink();
  const std::string mount = m_strRideModel;
  DestroyActorInstance(m_pRideGraph);
  m_strRideModel.clear();
  if (m_pSoulFlash) m_pSoulFlash->Show();
  const SRideInfo* ride = GetPresentTables().GetRide(mount);
  ClearLoopPose(ride ? ride->strPoseWait.c_str() : "");
  m_bFightStance = m_bPeaceStance = 0;
  PlayPose("wait", 0, 1.0f, false);
  ShowWeapons();
  if (CMoveToAction* walk = dynamic_cast<CMoveToAction*>(m_pAction)) walk->_PlayWalkPose();
  if (m_pGameCre->IsDead() && m_pGraph) {
    std::string pose = "wait";
    GetRealPoseName(pose);
    m_pGraph->PlayPose(pose.c_str(), false, 1.0f, false, false, false);
  }
  if (CSkillContainer* skills = m_pGameCre->GetSkills()) skills->Tick(0);
  return 1;
}

int32_t CPresentCreature::AirRide() {
  if (!m_pGraph || !m_pGameCre) return 0;
  UnRide();
  Dismount();
  CTrafficManager* traffic = GetTrafficManager();
  const SAirRider* rider = traffic ? traffic->GetAirRider(m_pGameCre->m_airValue) : nullptr;
  if (!rider) return 1;
  m_pRideGraph = MakeActorInstance(rider->Model.c_str());
  if (!m_pRideGraph) {
    PresentLogInfo("Can not find the act file %s.", rider->Model.c_str());
  } else if (!m_pRideGraph->Create(EvGraph_GetDevice(), nullptr)) {
    DestroyActorInstance(m_pRideGraph);
  } else {
    m_pGraph->SetScale(1.0f, 1.0f, 1.0f);
    if (!m_pGraph->LinkTo(m_pRideGraph, "root")) {
      PresentLogError("nRetCode", __LINE__, "CPresentCreature::AirRide");
      DestroyActorInstance(m_pRideGraph);
    }
  }
  if (m_pRideGraph) m_strRideModel = rider->Model;
  HideWeapons();
  if (m_pSoulFlash) m_pSoulFlash->Hide();
  m_bFightStance = 0;
  m_bPeaceStance = 1;
  PlayPose("walk", 1, 1.0f, true);
  return 1;
}

// ---- buffs ------------------------------------------------------------------

int32_t CPresentCreature::OnBuffer(const CBuffClass* buffClass, int32_t isNew) {
  static const char* const kOp = "CPresentCreature::OnBuffer";
  if (!PRESENT_CHECK(buffClass, "pBuffClass", kOp)) return 0;
  if (buffClass->m_Type == CBuffClass::BUFF_TYPE_RIDER) {
    Ride();
    if (isNew) AddEffect("eff_ride", 0, "root", EFFECT_START, true, nullptr, 1.0f);
  } else if (buffClass->m_Type == CBuffClass::BUFF_TYPE_FLIGHT) {
    AirRide();
  }
  const std::string dot = m_pModel ? m_pModel->dotHitPoint : std::string();
  if (isNew && !buffClass->m_graph_StartEff.empty()) {
    const std::string& link = buffClass->m_graph_StartEffLink.empty() ? dot : buffClass->m_graph_StartEffLink;
    if (!link.empty()) AddEffect(buffClass->m_graph_StartEff.c_str(), 0, link.c_str(), EFFECT_START, true, nullptr, 1.0f);
  }
  if (!buffClass->m_graph_Eff.empty()) {
    const std::string& link = buffClass->m_graph_EffLink.empty() ? dot : buffClass->m_graph_EffLink;
    if (!link.empty()) AddEffect(buffClass->m_graph_Eff.c_str(), 1, link.c_str(), EFFECT_BUFF, true, nullptr, 1.0f);
  }
  if (isNew && g_pEvBase && GetEventBroadcast())
    GetEventBroadcast()->BroadcastEvent3(&g_evPresentBuff, EvArg('d', m_dwCreatureId),
                                         EvArg('p', const_cast<CBuffClass*>(buffClass)), EvArg('i', 1));
  return 1;
}

int32_t CPresentCreature::_BufferRefresh() {
  static const char* const kOp = "CPresentCreature::_BufferRefresh";
  if (!PRESENT_CHECK(m_pGameCre && m_pGameCre->GetSkills(), "m_pGameCre->m_pSkills", kOp)) return 0;
  RemoveEffectsByFlag(EFFECT_BUFF);
  for (const CBuffInstance* buff : m_pGameCre->GetSkills()->GetBuffs()) {
    const CBuffClass* buffClass = buff->GetClass();
    if (!PRESENT_CHECK(buffClass, "pBuffClass", kOp)) return 0;
    OnBuffer(buffClass, 0);
  }
  return 1;
}

// ---- blob shadow --------------------------------------------------------------

int32_t CPresentCreature::OnGraphOpt() {
  static const char* const kOp = "CPresentCreature::OnGraphOpt";
  CGameUser* user = GetUser();
  if (!PRESENT_CHECK(m_pPresent, "m_pPresent", kOp) || !PRESENT_CHECK(user, "pUser", kOp)) return 0;
  RemoveEffect("eff_shadow", 0);
  const bool own = m_pGameCre == static_cast<CGameCreature*>(user);
  const int32_t level = m_pPresent->m_nShadowLevel;
  const bool wanted = level == 0 ? own : ((level == 1 || level == 2) ? !own : false);
  if (!wanted) return 1;
  if ((m_pRideGraph && m_pGameCre && m_pGameCre->m_airRouteId != 0) || present_detail::UserSceneDrawsNoShadows(user))
    return 0;
  AddEffect("eff_shadow", 1, "root", 0, true, nullptr, 1.0f);
  return 1;
}

// ---- pose events --------------------------------------------------------------

void CPresentCreature::OnPoseEvent(const SPose* pose, const SPoseEvent* event) {
  EV_ASSERT(pose && event);
  if (!pose || !event) return;
  if (event->m_name == "spawn") {
    // Tokens split at every space: adjacent spaces give empty tokens.
    std::vector<std::string> tokens;
    std::string token;
    for (char c : event->m_param) {
      if (c == ' ') {
        tokens.push_back(token);
        token.clear();
      } else {
        token += c;
      }
    }
    tokens.push_back(token);
    const std::string& effect = tokens[0];
    const bool root = tokens.size() > 1 && std::atoi(tokens[1].c_str()) != 0;
    const int32_t sex = tokens.size() > 2 ? std::atoi(tokens[2].c_str()) : 2;
    const bool sexOk = sex == 2 || (m_pGameCre && m_pGameCre->GetData().m_sex == sex);
    if (!effect.empty() && sexOk && m_mapEffect.find(effect) == m_mapEffect.end())
      AddEffect(effect.c_str(), 0, root ? "root" : nullptr, EFFECT_START, true, nullptr, 1.0f);
  } else if (event->m_name == "air_glide" || event->m_name == "air_gilderet") {
    const bool glide = event->m_name == "air_glide";
    ++s_nGlideCounter;
    if (s_nGlideCounter > (glide ? 5 : 2) && m_pGameCre && m_pRideGraph && m_pGameCre->m_airRouteId != 0) {
      CObjectAction* slot = m_pGameCre->GetObjectAction();
      CAction* action = slot ? slot->GetAction() : nullptr;
      if (action && action->GetKind() == ACT_Air) {
        const CActionAir* air = static_cast<const CActionAir*>(action);
        CTrafficManager* traffic = GetTrafficManager();
        const SAirPath* path = traffic ? traffic->GetAirPath(air->m_routeId) : nullptr;
        if (!path) return;
        const size_t node = air->m_pointIndex;
        const float rise =
            node >= 1 && node < path->m_points.size() ? path->m_points[node].z - path->m_points[node - 1].z : 0.0f;
        if (glide) {
          if (rise > 40.0f && EvRandRange(3, 0) == 1) {
            s_nGlideCounter = 0;
            PlayPose("gilde", 1, 1.0f, true);
          }
        } else if (rise < 0.0f || s_nGlideCounter > 4) {
          s_nGlideCounter = 0;
          PlayPose("walk", 1, 1.0f, true);
        }
      }
    }
  }
  for (CPresentWeapon* weapon : m_apWeapon)
    if (weapon) weapon->OnOwnerPoseEvent(pose, event);
  if (m_pSoulFlash) m_pSoulFlash->OnOwnerPoseEvent(pose, event);
  if (m_pAction) m_pAction->OnPoseEvent(pose, event);
}
