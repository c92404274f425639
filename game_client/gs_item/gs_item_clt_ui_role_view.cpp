#include "gs_item/gs_item_clt_ui_role_view.h"

#include <cmath>
#include <cstring>

#include "actor/actor_sys.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "base/core/ev_assert.h"
#include "base/math/ev_camera.h"
#include "graph/evg_device.h"
#include "graph/evg_graph.h"
#include "present/actor_instance.h"
#include "present/path_weapon.h"
#include "present/present.h"
#include "present/present_creature.h"
#include "present/present_equip.h"
#include "present/present_soulflash.h"
#include "present/present_user.h"
#include "present/present_weapon.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_item/gs_item_equipment.h"
#include "shared/gs_item/gs_item_soulflash.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/soul_flash_class.h"
#include "present/present_tables.h"
#include "ui/ui_model_view_pass.h"

namespace {

typedef std::multimap<std::string, SEffectData>::iterator EffectIt;

const float kPi = 3.14159265358979f;
const float kTurnRate = 0.002f;  // radians per millisecond

void DestroyInstance(EV_ActorInstance*& instance) {
  if (instance)
    if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(instance);
  instance = nullptr;
}

std::string HairSkin(const CGameCreature* creature) {
  const SHairInfo* hair =
      GetPresentTables().GetHair(creature->GetData().m_party, creature->GetData().m_sex, creature->GetData().m_hair);
  return hair ? hair->strSkin : std::string();
}

}  // namespace

CRoleView::CRoleView(const char* owner, float eye, float scale, bool soulFlash)
    : m_vPos(0, 0, -20), m_owner(owner ? owner : ""), m_fEye(eye), m_fScale(scale), m_bSoulFlash(soulFlash) {
  m_pCamera = new ev_base::EvCamera();
}

CRoleView::~CRoleView() {
  DropFigure();
  RemoveAllEffects();
  delete m_pCamera;
  if (m_pPresentOwner) {
    // It only points at the figure's models, which went above.
    m_pPresentOwner->m_pGraph = nullptr;
    m_pPresentOwner->m_pRideGraph = nullptr;
    delete m_pPresentOwner;
  }
}

void CRoleView::DropWeapon(int hand) {
  if (!m_apWeapon[hand]) return;
  m_apWeapon[hand]->Shutdown(0);
  delete m_apWeapon[hand];
  m_apWeapon[hand] = nullptr;
}

void CRoleView::DropSoulFlash() {
  if (!m_pSoulFlash) return;
  m_pSoulFlash->Shutdown(0);
  delete m_pSoulFlash;
  m_pSoulFlash = nullptr;
}

void CRoleView::DropFigure() {
  DropWeapon(0);
  DropWeapon(1);
  DropSoulFlash();
  if (m_pPresentOwner && m_pPresentOwner->m_pGraph == m_pRole) m_pPresentOwner->m_pGraph = nullptr;
  DestroyInstance(m_pRole);
  DestroyInstance(m_pRide);
  DestroyInstance(m_pCreature);
}

EV_ActorInstance* CRoleView::MakeModel(const char* file) {
  EV_ActorInstance* instance = file && *file ? MakeActorInstance(file) : nullptr;
  if (!instance) return nullptr;
  if (!PrepareModel(instance)) {
    DestroyInstance(instance);
    return nullptr;
  }
  return instance;
}

bool CRoleView::PrepareModel(EV_ActorInstance* instance) {
  if (!instance || !instance->Create(EvGraph_GetDevice(), nullptr)) return false;
  instance->SetPosition(m_vPos.x, m_vPos.y, m_vPos.z);
  instance->SetScale(1.0f, 1.0f, 1.0f);
  return instance->GetActor() && instance->GetActor()->LoadRelatedActFiles(0);
}

bool CRoleView::CreateFigure(const SModel* row) {
  if (!row) return false;
  DestroyInstance(m_pRole);
  m_pRole = MakeModel(row->act.c_str());
  return m_pRole != nullptr;
}

void CRoleView::DressDefault(CGameCreature* creature) {
  if (!m_pRole || !creature) {
    EvAssertFailed("role && user", "gs_item_clt_ui", __LINE__);
    return;
  }
  const int32_t party = creature->GetData().m_party, sex = creature->GetData().m_sex;
  if (party >= MAX_PARTY || sex >= MAX_SEX) return;
  const SActor* actor = GetActorRes(static_cast<int8_t>(party), static_cast<int8_t>(sex));
  if (!actor) return;
  const CPresentTables& tables = GetPresentTables();
  if (const SHairInfo* hair = tables.GetHair(party, sex, creature->GetData().m_hair))
    if (!hair->strSkin.empty()) m_pRole->AddSkin(hair->strSkin.c_str());
  if (const SHeadInfo* head = tables.GetHead(party, sex, creature->GetData().m_head))
    if (!head->strSkin.empty()) m_pRole->AddSkin(head->strSkin.c_str());
  if (const SModel* row = GetModelRes(actor->modelId))
    for (const std::string* skin : {&row->bodySkin, &row->handSkin, &row->footSkin})
      if (!skin->empty()) m_pRole->AddSkin(skin->c_str());
  RemoveEffectByTag("armet");
  RemoveEffectByTag("shoulder");
}

void CRoleView::SetCamera(const ui::SUiRect& rect) {
  const float width = static_cast<float>(rect.right - rect.left + 1);
  const float height = static_cast<float>(rect.bottom - rect.top + 1);
  m_pCamera->SetProjection(kPi / 180.0f * 45.0f, height > 0 ? width / height : 1.0f, 3.0f, 5000.0f);
  m_pCamera->LookAt(EvVector3(0, -m_fEye, 20), EvVector3(0, 0, 0), EvVector3(0, 0, 1));
}

bool CRoleView::Build(CGameCreature* creature, bool dress) {
  m_vPos = EvVector3(0, 0, -20);
  if (!creature) return false;
  const int32_t appearanceParty = creature->GetData().m_party, appearanceSex = creature->GetData().m_sex;
  // A creature without a player's appearance has no actor row to build from.
  if (appearanceParty < 0 || appearanceParty >= MAX_PARTY || appearanceSex < 0 || appearanceSex >= MAX_SEX) {
    PresentLogError("cParty < MAX_PARTY && cSex < MAX_SEX", __LINE__, Op("ResetRole").c_str());
    return false;
  }
  const SActor* actor = GetActorRes(static_cast<int8_t>(appearanceParty), static_cast<int8_t>(appearanceSex));
  const SModel* row = actor ? GetModelRes(actor->modelId) : nullptr;
  if (!row) return false;
  m_pRole = MakeActorInstance(row->act.c_str());
  if (!m_pRole) return false;
  if (m_fScale > 0) m_pRole->SetScale(m_fScale, m_fScale, m_fScale);
  m_pRole->SetPosition(m_vPos.x, m_vPos.y, m_vPos.z);
  if (!m_pRole->GetActor() || !m_pRole->GetActor()->LoadRelatedActFiles(0) ||
      !m_pRole->Create(EvGraph_GetDevice(), nullptr))
    return false;
  const CPresentTables& tables = GetPresentTables();
  const int32_t party = creature->GetData().m_party, sex = creature->GetData().m_sex;
  if (const SHairInfo* hair = tables.GetHair(party, sex, creature->GetData().m_hair))
    if (!hair->strSkin.empty()) m_pRole->AddSkin(hair->strSkin.c_str());
  if (const SHeadInfo* head = tables.GetHead(party, sex, creature->GetData().m_head))
    if (!head->strSkin.empty()) m_pRole->AddSkin(head->strSkin.c_str());
  if (dress) Dress(creature, row);
  m_pRole->PlayPose("wait", true, 1.0f, false, false, false);
  return true;
}

bool CRoleView::Dress(CGameCreature* creature, const SModel* row) {
  if (!creature) return false;
  if (!m_pRole) EvAssertFailed("m_pRole", "gs_item_clt_ui", __LINE__);
  if (!row) EvAssertFailed("pModel", "gs_item_clt_ui", __LINE__);
  if (!m_pRole || !row) return false;
  PointPresentOwner(creature, row);
  CCreatureEquipments* equipment = creature->GetEquipments();
  auto worn = [equipment](int slot) { return equipment ? equipment->GetEquip(slot) : nullptr; };
  const std::string* defaults[3] = {&row->bodySkin, &row->handSkin, &row->footSkin};
  for (int slot = 3; slot <= 5; ++slot) {
    CItemInstance* item = worn(slot);
    std::string skin = item ? ResolveRoleEffectName(creature, "other", item->GetModelName(true).c_str())
                            : *defaults[slot - 3];
    // An item without an entry for this wearer shows the model's own skin,
    // as the creature in the world does.
    if (item && !IsRoleEffectFileName(skin)) skin = *defaults[slot - 3];
    if (!skin.empty()) m_pRole->AddSkin(skin.c_str());
  }
  const int32_t party = creature->GetData().m_party, sex = creature->GetData().m_sex;
  const char* const tags[2] = {"armet", "shoulder"};
  for (int slot = 1; slot <= 2; ++slot) {
    RemoveEffectByTag(tags[slot - 1]);
    if (CItemInstance* item = worn(slot))
      AddEquipEffect(creature, party, sex, item->GetModelName(true).c_str(), tags[slot - 1], row);
  }
  DressWeapon(worn(0), row);
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  if (m_bSoulFlash) {
    CSoulFlash* flash = creature->m_pSoulFlash;
    CItemInstance* held = flash ? flash->GetEquipment() : nullptr;
    const CItemClass* heldClass = held ? held->GetItemClass() : nullptr;
    SSoulFlashData data;
    const CSoulFlashClass* flashClass =
        heldClass && LoadSoulFlashData(held, &data) ? data.GetClass(heldClass) : nullptr;
    const std::string model = flashClass ? (flash->m_bInCombat ? flashClass->m_ActiveModel : flashClass->m_Model)
                                         : std::string();
    if (!model.empty()) {
      DropSoulFlash();
      CPresentSoulFlash* made = new CPresentSoulFlash(static_cast<uint32_t>(flashClass->m_ID));
      if (made->Init(present, scene, m_pPresentOwner, model.c_str(), nullptr)) {
        made->Show();
        m_pSoulFlash = made;
      } else {
        made->Shutdown(0);
        delete made;
      }
    }
  }
  return true;
}

void CRoleView::PointPresentOwner(CGameCreature* creature, const SModel* row) {
  if (!m_pPresentOwner) m_pPresentOwner = new CPresentUser();
  m_pPresentOwner->m_pGraph = m_pRole;
  m_pPresentOwner->m_pModel = row;
  m_pPresentOwner->m_pGameCre = creature;
  m_pPresentOwner->m_pPresent = GetPresent();
  m_pPresentOwner->SetVisible(1.0f);
  // The weapons follow the figure's poses at their own pace.
  if (m_pRole) m_pRole->SetPoseSpeed(1.0f);
}

void CRoleView::DressWeapon(CItemInstance* weapon, const SModel* row) {
  CPresent* present = GetPresent();
  CPresentScene* scene = present ? present->GetScene() : nullptr;
  const CItemClass* weaponClass = weapon ? weapon->GetItemClass() : nullptr;
  if (weaponClass && weaponClass->m_iPathNum != 0) {
    const std::string model = weapon->GetModelName(true);
    if (!model.empty()) {
      DropWeapon(0);
      CPathWeapon* path = new CPathWeapon(weaponClass->m_iPathNum, weaponClass->m_vstrPathLinks,
                                          weaponClass->m_strInitPath);
      if (path->Init(present, scene, m_pPresentOwner, model.c_str(), nullptr)) {
        // Init hides it for a rider or a sitter; the page always shows it.
        path->Show();
        m_apWeapon[0] = path;
      } else {
        path->Shutdown(0);
        delete path;
      }
    }
  } else if (weaponClass) {
    const std::string models[2] = {weapon->GetModelName(true), weapon->GetModelName(false)};
    const std::string links[2] = {weaponClass->m_WeaponLink.empty() ? row->weapon1Link : weaponClass->m_WeaponLink.str(),
                                  weaponClass->m_WeaponLink2.empty() ? row->weapon2Link : weaponClass->m_WeaponLink2.str()};
    const std::string sheaths[2] = {
        weaponClass->m_Weapon1DrawInLink.empty() ? row->weapon1DrawInLink : weaponClass->m_Weapon1DrawInLink.str(),
        weaponClass->m_Weapon1DrawInLink2.empty() ? row->weapon2DrawInLink : weaponClass->m_Weapon1DrawInLink2.str()};
    for (int hand = 0; hand < 2; ++hand) {
      if (models[hand].empty()) continue;
      DropWeapon(hand);
      CNormalWeapon* normal = new CNormalWeapon();
      if (!normal->Init(present, scene, m_pPresentOwner, models[hand].c_str(), const_cast<char*>(links[hand].c_str()))) {
        normal->Shutdown(0);
        delete normal;
        continue;
      }
      normal->SetDrawInLink(sheaths[hand].c_str());
      normal->DrawIn();
      normal->OnPlayPose("wait", true, 1.0f);
      m_apWeapon[hand] = normal;
    }
  }
}

int32_t CRoleView::AddEffect(const char* name, int32_t loop, const char* link, int32_t param, bool replace,
                             const char* tag) {
  const std::string op = Op("AddEffect");
  if (!PRESENT_CHECK(name, "pcszEffName", op.c_str()) || !PRESENT_CHECK(m_pRole, "m_pRole", op.c_str())) return 0;
  if (replace) RemoveEffect(name, 0);
  EV_ActorInstance* instance = MakeActorInstance(name);
  if (!instance) {
    PresentLogInfo("Can not find the effect %s.", name);
    return 0;
  }
  if (!instance->Create(EvGraph_GetDevice(), nullptr)) {
    PresentLogError("nRetCode", __LINE__, op.c_str());
    DestroyInstance(instance);
    return 0;
  }
  if (link && *link) {
    if (!instance->LinkTo(m_pRole, link)) {
      DestroyInstance(instance);
      return 0;
    }
  } else {
    const EvVector3 scale = m_pRole->GetWorldScale();
    instance->SetScale(scale.x, scale.y, scale.z);
    instance->GetPlacementMatrix() = m_pRole->GetPlacementMatrix();
  }
  instance->PlayPose("effect", loop != 0, 1.0f, false, false, false);
  // Counted unsigned so that the largest id wraps past 0 to 1.
  uint32_t next = static_cast<uint32_t>(m_nEffectSeq) + 1u;
  if (next == 0) next = 1;
  m_nEffectSeq = static_cast<int32_t>(next);
  SEffectData data = Empty();
  data.nId = m_nEffectSeq;
  data.pGraph = instance;
  data.nValue = param;
  data.cLoop = static_cast<uint8_t>(loop & 0xFF);
  data.strTag = tag ? tag : "none";
  m_mapEffect.emplace(name, data);
  return data.nId;
}

int32_t CRoleView::AddEquipEffect(CGameCreature* wearer, int32_t party, int32_t sex, const char* descriptor,
                                  const char* tag, const SModel* row) {
  (void)row;
  const std::string op = Op("AddEquipEffect");
  if (!descriptor || !*descriptor) return 0;
  if (!PRESENT_CHECK(m_pRole, "m_pRole", op.c_str())) return 0;
  std::string effect, link;
  float scale = 1.0f;
  bool hideHair = false;
  const bool armet = tag && strcmp(tag, "armet") == 0;
  const int32_t found = armet ? AddArmetEquipEffect(party, sex, descriptor, effect, link, scale, hideHair)
                              : AddShoulderEquipEffect(party, sex, descriptor, effect, link, scale);
  if (!found) {
    PresentLogError("nRetCode", __LINE__, op.c_str());
    return 0;
  }
  const int32_t id = AddEffect(effect.c_str(), 1, link.c_str(), 0, true, tag);
  if (!id) return 0;
  SEffectData data = GetEffect(effect.c_str(), id);
  if (!data.pGraph) {
    PresentLogError("EffData.pGraph", __LINE__, op.c_str());
    return id;
  }
  data.pGraph->SetScale(scale, scale, scale);
  if (hideHair && wearer) {
    const std::string hair = HairSkin(wearer);
    if (!hair.empty()) m_pRole->RemoveSkin(hair.c_str());
  }
  return id;
}

SEffectData CRoleView::Empty() {
  SEffectData empty;
  empty.strTag = "none";
  return empty;
}

SEffectData CRoleView::GetEffect(const char* name, int32_t id) {
  const std::string op = Op("GetEffect");
  if (!PRESENT_CHECK(name, "pcszEffName", op.c_str())) return Empty();
  auto range = m_mapEffect.equal_range(name);
  for (EffectIt it = range.first; it != range.second; ++it) {
    if (!it->second.pGraph) EvAssertFailed("EffectData.pGraph", "gs_item_clt_ui", __LINE__);
    if (it->second.nId == id) return it->second;
  }
  return Empty();
}

int32_t CRoleView::RemoveEffect(const char* name, int32_t id) {
  const std::string op = Op("RemoveEffect");
  if (!PRESENT_CHECK(name, "pcszEffName", op.c_str())) return 0;
  auto range = m_mapEffect.equal_range(name);
  if (range.first == range.second) return 0;
  for (EffectIt it = range.first; it != range.second;) {
    if (id == 0 || it->second.nId == id) {
      DestroyInstance(it->second.pGraph);
      it = m_mapEffect.erase(it);
    } else {
      ++it;
    }
  }
  return 1;
}

int32_t CRoleView::RemoveEffectByTag(const char* tag) {
  for (EffectIt it = m_mapEffect.begin(); it != m_mapEffect.end(); ++it) {
    if (tag && it->second.strTag == tag) {
      DestroyInstance(it->second.pGraph);
      m_mapEffect.erase(it);
      break;
    }
  }
  return 1;
}

void CRoleView::RemoveAllEffects() {
  for (auto& entry : m_mapEffect) DestroyInstance(entry.second.pGraph);
  m_mapEffect.clear();
}

void CRoleView::RenderEffects(ev_graph::EvgDevice* device, int32_t pass) {
  for (auto& entry : m_mapEffect) {
    EV_ActorInstance* graph = entry.second.pGraph;
    if (!graph) {
      EvAssertFailed("pEffectGraph", "gs_item_clt_ui", __LINE__);
      continue;
    }
    graph->UpdateMatrices();
    graph->Render(device, pass);
  }
}

void CRoleView::Draw(ev_graph::EvgDevice* device, const ui::SUiRect& rect, const ui::SUiRect& screen) {
  CModelViewPass pass(device, rect, screen, m_pCamera);
  if (!pass.Active()) return;
  for (EV_ActorInstance* model : {m_pRole, m_pCreature, m_pRide}) {
    if (!model) continue;
    model->SetRotation(0, 0, m_fYaw);
    model->UpdateMatrices();
    model->Render(device, 2);
    model->Render(device, 1);
  }
  if (m_pRole) RenderEffects(device, 3);
  for (CPresentWeapon* weapon : m_apWeapon) {
    if (!weapon) continue;
    weapon->Render(nullptr, device, 2);
    weapon->Render(nullptr, device, 1);
  }
  if (m_pSoulFlash) {
    m_pSoulFlash->Render(nullptr, device, 2);
    m_pSoulFlash->Render(nullptr, device, 1);
  }
}

void CRoleView::Turn(uint32_t elapsedMs, bool left, bool right) {
  if (!m_pRole) return;
  if (left) m_fYaw -= static_cast<float>(elapsedMs) * kTurnRate;
  if (right) m_fYaw += static_cast<float>(elapsedMs) * kTurnRate;
}
