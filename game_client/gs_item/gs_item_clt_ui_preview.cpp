// The point shop's try-on preview: the player's own figure dressed in the
// goods shown one after another, a creature or mount model, or a soul
// flash, in the shop's model view. Tried-on helmets and shoulders hang on
// the preview's own figure, so a try-on never dresses the character page.
#include <cstdlib>
#include <cstring>

#include "actor/actor_sys.h"
#include "base/core/ev_assert.h"
#include "actor/ev_actor.h"
#include "actor/ev_actor_instance.h"
#include "actor/ev_skin_instance.h"
#include "graph/evg_graph.h"
#include "gs_item/gs_item_clt_ui.h"
#include "local_user.h"
#include "present/present.h"
#include "present/present_equip.h"
#include "present/present_soulflash.h"
#include "present/present_user.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_item/gs_item.h"
#include "shared/gs_item/item_class.h"
#include "shared/gs_item/item_instance.h"
#include "shared/gs_item/item_names.h"
#include "shared/gs_item/soul_flash_class.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/npc_tables.h"
#include "ui/evui_desktop.h"
#include "ui/evui_widget.h"

namespace {

enum {
  TYPE_WEAPON = 1,
  TYPE_HELMET = 2,
  TYPE_SHOULDER = 3,
  TYPE_SOUL_FLASH1 = 19,
  TYPE_CREATURE = 50,
  TYPE_RIDE = 52,
  TYPE_SOUL_FLASH2 = 67,
  SHOWS_ROLE = 1,
  SHOWS_CREATURE = 2,
};
const float kRideScale = 0.6f;

bool IsSoulFlashType(int32_t type) { return type == TYPE_SOUL_FLASH1 || type == TYPE_SOUL_FLASH2; }

// The first pose of the actor whose name begins with "ride_wait".
const char* RideWaitPose(EV_ActorInstance* instance) {
  EV_Actor* actor = instance ? instance->GetActor() : nullptr;
  if (!actor) return nullptr;
  for (size_t i = 0; i < actor->m_poses.Size(); ++i)
    if (actor->m_poses.KeyAt(i).compare(0, 9, "ride_wait") == 0) return actor->m_poses.KeyAt(i).c_str();
  return nullptr;
}

// The old creature or mount goes before its successor is made.
void DestroyPreviewModel(EV_ActorInstance** model) {
  EV_ActorInstance* old = *model;
  *model = nullptr;
  if (old)
    if (EvEngineActor* engine = EvEngineActor_Get()) engine->DestroyInstance(old);
}

}  // namespace

void CUiItem::ClearPreview() {
  // The tried-on helmet and shoulder hang on the preview's own figure: kept
  // past it, they would float beside the next creature or mount.
  m_preview.RemoveAllEffects();
  DropPreviewWeapons();
  m_preview.DropFigure();
  m_mapPreviewSkin.clear();
}

void CUiItem::OnPreviewHide(ui::EvUiWidget*, ui::SUiEvent*) { ClearPreview(); }

void CUiItem::DressPreviewDefault(EV_ActorInstance* role, CGameUser* user) {
  if (!role || !user || role != m_preview.m_pRole) {
    EvAssertFailed("role && user", "gs_item_clt_ui", __LINE__);
    return;
  }
  m_preview.DressDefault(user);
}

bool CUiItem::PreparePreviewModel(EV_ActorInstance* instance) { return m_preview.PrepareModel(instance); }

void CUiItem::DropPreviewWeapons() { m_preview.DropWeapons(); }

ui::EvUiWidget* CUiItem::PreviewItemRecord(const SCreateItem* record) {
  CGsItem* system = GetGsItem();
  CItemInstance* item = system && record ? system->CreateItemFromStruct(record) : nullptr;
  if (!item) return nullptr;
  ui::EvUiWidget* shown = PreviewItem(item);
  CGsItem::DeleteItem(item);
  return shown;
}

ui::EvUiWidget* CUiItem::PreviewItem(CItemInstance* item) {
  CGameUser* user = GetUser();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  ui::EvUiWidget* view = GetPreviewView();
  if (!itemClass || !user) return nullptr;
  if (itemClass->m_Party != ITEM_PARTY_ANY && itemClass->m_Party != user->GetData().m_party) return nullptr;
  const int32_t type = itemClass->m_Type;
  const bool equipment = itemClass->m_UseType == 1;
  if (!equipment && type != TYPE_RIDE && type != TYPE_CREATURE && !IsSoulFlashType(type)) return nullptr;
  if (view) m_preview.SetCamera(view->GetRect());
  const SModel* userRow = user->GetModel();
  if (!m_preview.m_pRole) {
    if (!m_preview.CreateFigure(userRow)) return nullptr;
    if (equipment || IsSoulFlashType(type)) DressPreviewDefault(m_preview.m_pRole, user);
  }
  const SModel* tryOnRow = nullptr;
  if (type == TYPE_CREATURE) {
    const SNpc* npc = GetNpcData(atoi(itemClass->m_InitValue.c_str()));
    if (!npc) return nullptr;
    if (const SModel* row = GetModelRes(npc->DefaultModel)) {
      DestroyPreviewModel(&m_preview.m_pCreature);
      EV_ActorInstance* made = m_preview.MakeModel(row->act.c_str());
      if (made) {
        m_preview.m_pCreature = made;
        if (!row->replaceMat.empty() && !made->GetSkins().empty()) {
          EV_ObjectInst* first = made->GetSkins().front();
          if (first->IsKindOf(&EV_SkinInstance::ms_classType))
            static_cast<EV_SkinInstance*>(first)->SetMaterialLib(row->replaceMat.c_str());
        }
      }
    }
  } else if (type == TYPE_RIDE) {
    const std::string file = GetItemModelName(itemClass, 0, true);
    if (!file.empty()) {
      DestroyPreviewModel(&m_preview.m_pRide);
      EV_ActorInstance* made = m_preview.MakeModel(file.c_str());
      if (made) {
        made->SetScale(kRideScale, kRideScale, kRideScale);
        m_preview.m_pRide = made;
      }
    }
  } else if (IsSoulFlashType(type)) {
    CGsItem* system = GetGsItem();
    const CSoulFlashClass* flashClass = system ? system->FindSoulFlashClass(atoi(itemClass->m_InitValue.c_str())) : nullptr;
    if (m_preview.m_pSoulFlash) {
      m_preview.m_pSoulFlash->Shutdown(0);
      delete m_preview.m_pSoulFlash;
      m_preview.m_pSoulFlash = nullptr;
    }
    if (!flashClass) return nullptr;
    m_preview.PointPresentOwner(user, userRow);
    CPresent* present = GetPresent();
    auto* flash = new CPresentSoulFlash(static_cast<uint32_t>(flashClass->m_ID));
    if (!flash->Init(present, present ? present->GetScene() : nullptr, m_preview.PresentOwner(),
                     flashClass->m_Model.c_str(), nullptr)) {
      flash->Shutdown(0);
      delete flash;
      return nullptr;
    }
    // Init hides it for a rider or a sitter; the preview always shows it.
    flash->Show();
    m_preview.m_pSoulFlash = flash;
  } else {
    tryOnRow = userRow;
  }
  if (type == TYPE_CREATURE) {
    if (view) view->SetParam1(SHOWS_CREATURE);
  } else if (tryOnRow) {
    if (view) view->SetParam1(SHOWS_ROLE);
    TryOnItem(tryOnRow, item);
  }
  if (m_preview.m_pRide) {
    if (const char* pose = RideWaitPose(m_preview.m_pRide))
      m_preview.m_pRide->PlayPose(pose, true, 1.0f, false, false, false);
  } else if (m_preview.m_pRole) {
    m_preview.m_pRole->PlayPose("wait", true, 1.0f, false, false, false);
  }
  if (m_preview.m_pCreature) m_preview.m_pCreature->PlayPose("wait", true, 1.0f, false, false, false);
  return view;
}

void CUiItem::TryOnItem(const SModel* pModel, CItemInstance* item) {
  CGameUser* user = GetUser();
  CItemClass* itemClass = item ? item->GetItemClass() : nullptr;
  if (!m_preview.m_pRole || !pModel || !user || !itemClass) return;
  const int32_t type = itemClass->m_Type;
  const int32_t party = user->GetData().m_party, sex = user->GetData().m_sex;
  if (type == TYPE_HELMET || type == TYPE_SHOULDER) {
    const char* tag = type == TYPE_HELMET ? "armet" : "shoulder";
    m_preview.RemoveEffectByTag(tag);
    m_preview.AddEquipEffect(user, party, sex, item->GetModelName(true).c_str(), tag, pModel);
    return;
  }
  if (type == TYPE_WEAPON) {
    m_preview.PointPresentOwner(user, pModel);
    m_preview.DressWeapon(item, pModel);
    return;
  }
  auto held = m_mapPreviewSkin.find(type);
  if (held != m_mapPreviewSkin.end()) m_preview.m_pRole->RemoveSkin(held->second.c_str());
  const std::string skin = ResolveRoleEffectName(user, "other", item->GetModelName(true).c_str());
  if (IsRoleEffectFileName(skin) && m_preview.m_pRole->AddSkin(skin.c_str()))
    m_mapPreviewSkin[type] = skin;
  else if (held != m_mapPreviewSkin.end())
    m_mapPreviewSkin.erase(held);
}

void CUiItem::OnDrawPreview(ui::EvUiWidget* sender, ui::SUiEvent*) {
  ui::EvUiWidget* view = sender ? sender : GetPreviewView();
  if (!view || ui::EvUiGetDesktop().GetState() != ui::EvUiDesktop::dsRun) return;
  ui::SUiRect screen;
  ui::EvUiGetDesktop().GetScreenRect(screen);
  m_preview.Draw(EvGraph_GetDevice(), view->GetRect(), screen);
}
