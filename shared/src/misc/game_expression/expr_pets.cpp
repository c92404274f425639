// The small pet, achievements, appearance, poses, riding and AI states.
#include <cstdlib>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_achievement/gs_achievement.h"
#include "shared/gs_npc/ai_object.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "base/core/ev_mem_packet.h"
#include "shared/gs_creature/object_action.h"
#include "expr_internal.h"

using namespace gexpr;

namespace {

enum { SMALL_PET_SLOT = 4, PET_ITEM_TYPE = 50 };

bool IsUserC(CGameCreature* c) { return c && c->IsUser(); }
// The pet system, null while the game lists none: every small-pet function
// then answers "no pet".
CGameSystemPet* Pets() { return GetGameSystemPet(); }
// The small pet when its slot is held.
SPetInfo* SmallPet(CGameCreature* c) {
  CGameSystemPet* pets = Pets();
  return pets ? pets->HeldSlot(c, SMALL_PET_SLOT) : nullptr;
}
// The model of a creature's own row: the actor row of a user, the NPC row of
// an NPC or a user's pet; false without one.
bool DefaultModel(CGameCreature* c, int* model) {
  if (c->IsUser()) {
    const SCreData& d = c->GetData();
    // The actor grid only covers the six classes and two sexes.
    if (d.m_party >= MAX_PARTY || d.m_sex >= MAX_SEX) return false;
    const SActor* a = GetActorRes(static_cast<int8_t>(d.m_party), static_cast<int8_t>(d.m_sex));
    if (!a) return false;
    *model = a->modelId;
    return true;
  }
  if (c->IsNpc() || c->IsUserPet()) {
    const SNpc* n = GetNpcData(c->GetNpcResId());
    if (!n) return false;
    *model = n->DefaultModel;
    return true;
  }
  return false;
}
// The pet record in the item's first binary parameter; the first integer
// parameter, when there is one, gives its length.
bool ReadPet(const CItemInstance* item, SPetInfo* pet) {
  if (!item || item->m_BinParam.Count() == 0) return false;
  int size = item->m_BinParam.Size(0);
  if (!item->m_Param.empty() && item->m_Param[0] >= 0 && item->m_Param[0] < size) size = item->m_Param[0];
  ev_base::EvMemPacket packet(size > 0 ? size : 1, 0);
  if (!packet.LoadForRead(item->m_BinParam.Data(0), size, nullptr, 0)) return false;
  return pet->Serialize(packet, 0);
}
const CItemClass* SkillItemClass(CGameCreature* t, int32_t skillId) {
  const CSkillInstance* learned = t->GetSkills() ? t->GetSkills()->FindSkill(skillId) : nullptr;
  return learned && learned->GetItem() ? learned->GetItem()->GetItemClass() : nullptr;
}
CItemInstance* PetItem(CGameCreature* t, const SPetInfo* pet) {
  return t->GetBag() ? t->GetBag()->FindItemByDbId(static_cast<uint32_t>(pet->itemDbId),
                                                   static_cast<uint32_t>(pet->itemDbId >> 32))
                     : nullptr;
}

}  // namespace

// ---- small pet ----

GEXPR_FUNC(CanForgetSmallPetSkill) {
  SetInt(result, IsUserC(Self()) && Pets() && Pets()->CanForgetSmallPetSkill(Self(), SMALL_PET_SLOT) ? 1 : 0);
  return true;
}

GEXPR_FUNC(CanForgetSmallPetSkillByStudy) {
  SetInt(result,
         IsUserC(Self()) && Pets() && Pets()->CanForgetSmallPetSkillByStudy(Self(), SMALL_PET_SLOT) ? 1 : 0);
  return true;
}

GEXPR_FUNC(CanForgetPetSingleSkill) {
  SetInt(result, IsUserC(Self()) && count >= 1 && Pets() &&
                         Pets()->CanForgetPetSingleSkill(Self(), SMALL_PET_SLOT, ArgInt(args, 0))
                     ? 1 : 0);
  return true;
}

GEXPR_FUNC(ForgetSmallPetEffect) {
  if (count >= 1 && Self() && Pets()) Pets()->ForgetSmallPetEffect(Self(), SMALL_PET_SLOT, ArgInt(args, 0));
  return true;
}

GEXPR_FUNC(CanAddSmallPetEffect) {
  SetInt(result, IsUserC(Self()) && count >= 1 && Pets() &&
                         Pets()->CanAddSmallPetEffect(Self(), SMALL_PET_SLOT, ArgInt(args, 0),
                                                      ArgIntOr(count, args, 1, 1))
                     ? 1 : 0);
  return true;
}

GEXPR_FUNC(AddSmallPetEffect) {
  if (IsUserC(Self()) && count >= 1 && Pets())
    Pets()->AddSmallPetEffect(Self(), SMALL_PET_SLOT, ArgInt(args, 0), ArgIntOr(count, args, 1, 1));
  return true;
}

GEXPR_FUNC(ClearSmallPetEffects) {
  if (Self() && Pets()) Pets()->ClearSmallPetEffects(Self(), SMALL_PET_SLOT);
  return true;
}

GEXPR_FUNC(ClearSmallPetEffectsByStudy) {
  if (Self() && Pets()) Pets()->ClearSmallPetEffectsByStudy(Self(), SMALL_PET_SLOT);
  return true;
}

GEXPR_FUNC(ClearSmallPetPoints) {
  if (IsUserC(Self()) && SmallPet(Self())) Pets()->ClearSmallPetPoints(Self(), SMALL_PET_SLOT);
  return true;
}

GEXPR_FUNC(CanForgetSmallPetPoints) {
  const SPetInfo* p = IsUserC(Self()) ? SmallPet(Self()) : nullptr;
  SetInt(result, p && p->GetLevelPoints() != p->freePoints ? 1 : 0);
  return true;
}

GEXPR_FUNC(UpdateSmallPetRate) {
  if (IsUserC(Self()) && SmallPet(Self()))
    Pets()->UpdateSmallPetRate(Self(), SMALL_PET_SLOT, ArgIntOr(count, args, 1, 60), 0,
                                      ArgIntOr(count, args, 0, 1));
  return true;
}

GEXPR_FUNC(EnhanceSmallPetMaster) {
  CGameCreature* s = Self();
  if (!IsUserC(s)) return false;
  const SPetInfo* p = SmallPet(s);
  if (!p) return false;
  const int n = Pets()->PointScale ? Pets()->PointScale : 1;
  float factor = 1.0f / n;
  if (Undo(inst)) factor = -factor;
  SCreData& d = s->GetData();
  SCreValue* fields[5] = {&d.m_str, &d.m_dex, &d.m_wit, &d.m_con, &d.m_spr};
  const int32_t bases[5] = {p->data.m_str.base, p->data.m_dex.base, p->data.m_wit.base, p->data.m_con.base,
                            p->data.m_spr.base};
  for (int i = 0; i < 5; ++i)
    fields[i]->bonus = Wrap32(static_cast<int64_t>(fields[i]->bonus) + TruncD(factor * static_cast<double>(bases[i])));
  d.Recompute();
  d.UpdateMaxHp();
  d.UpdateMaxMp();
  return true;
}

GEXPR_FUNC(GetSmallPetLev) {
  CGameCreature* t = Target();
  if (!t) return false;
  if (t->IsUser()) {
    const SPetInfo* p = SmallPet(t);
    SetInt(result, p ? p->data.m_level : 0);
  }
  return true;
}

GEXPR_FUNC(AddSmallPetExpRate) {
  CGameCreature* t = Target();
  if (!t || count != 1) return false;
  if (t->IsUser()) {
    float rate = ArgFloat(args, 0);
    t->m_factor2 += Undo(inst) ? -rate : rate;
  }
  return true;
}

GEXPR_FUNC(CanReleaseSmallPet) {
  CGameCreature* s = Self();
  SPetInfo stored;
  const bool ok = IsUserC(s) && Ctx()->item && ReadPet(Ctx()->item, &stored) &&
                  s->GetData().m_level >= stored.data.m_level;
  SetInt(result, ok ? 1 : 0);
  return true;
}

GEXPR_FUNC(CanSmallPetImmolate) {
  CGameCreature* t = Target();
  if (!t) return false;
  bool ok = false;
  const SPetInfo* small = SmallPet(t);
  const CItemClass* skillItem = SkillItemClass(t, Ctx()->skillId);
  if (small && skillItem) {
    CItemInstance* petItem = PetItem(t, small);
    CItemInstance* other = t->GetBag()->GetItemBySerial(Ctx()->targetItemSerial);
    if (petItem && other && other->GetItemType() == PET_ITEM_TYPE) {
      SPetInfo stored;
      int32_t model = 0, level = 0;
      if (ReadPet(other, &stored)) {
        model = stored.npcId;
        level = stored.data.m_level;
      }
      ok = small->data.m_level < level && small->npcId != model;
    }
  }
  SetBool(result, ok);
  return true;
}

GEXPR_FUNC(SmallPetImmolate) {
  CGameCreature* t = Target();
  if (!t) return false;
  SExprContent* ctx = Ctx();
  SPetInfo* small = SmallPet(t);
  const CItemClass* skillItem = SkillItemClass(t, ctx->skillId);
  CItemInstance* petItem = small ? PetItem(t, small) : nullptr;
  if (!small || !petItem || !ctx->release || !skillItem || ctx->release->target.kind != 13) return true;
  const uint32_t serial = ctx->release->target.itemSerial;
  CItemInstance* victim = t->GetBag()->GetItemBySerial(serial);
  if (!victim || victim->GetItemType() != PET_ITEM_TYPE || victim == petItem) return true;
  SPetInfo stored;
  int32_t level = 0, exp = 0;
  if (ReadPet(victim, &stored)) {
    level = stored.data.m_level;
    exp = stored.data.m_exp;
  }
  t->GetBag()->RemoveItemBySerial(serial, true, 2);
  small->data.m_level = static_cast<int16_t>(level);
  small->data.m_exp = exp;
  Pets()->RefreshPetItem(t, petItem->m_Serial, 1);
  Pets()->RefreshPetState(t, petItem->m_Serial);
  return true;
}

GEXPR_FUNC(CanSmallPetTransform) {
  CGameCreature* t = Target();
  if (!t) return false;
  bool ok = false;
  const SPetInfo* small = SmallPet(t);
  const CItemClass* skillItem = SkillItemClass(t, Ctx()->skillId);
  CItemInstance* petItem = small ? PetItem(t, small) : nullptr;
  if (small && skillItem && petItem) {
    const CItemClass* target = GetGsItem()->FindItemClass(static_cast<uint32_t>(std::atoi(skillItem->m_InitValue.c_str())));
    ok = target && target->m_ID != petItem->m_ItemId;
  }
  SetBool(result, ok);
  return true;
}

GEXPR_FUNC(SmallPetTransform) {
  CGameCreature* t = Target();
  if (!t) return false;
  SPetInfo* small = SmallPet(t);
  const CItemClass* skillItem = SkillItemClass(t, Ctx()->skillId);
  CItemInstance* petItem = small ? PetItem(t, small) : nullptr;
  if (!small || !skillItem || !petItem) return true;
  const CItemClass* newClass = GetGsItem()->FindItemClass(static_cast<uint32_t>(std::atoi(skillItem->m_InitValue.c_str())));
  if (!newClass || newClass->m_Type != PET_ITEM_TYPE) return true;
  small->npcId = std::atoi(newClass->m_InitValue.c_str());
  // Only between classes of the same type and party.
  petItem->ChangeItemId(static_cast<uint16_t>(newClass->m_ID));
  Pets()->RefreshPetItem(t, petItem->m_Serial, 1);
  Pets()->RefreshPetState(t, petItem->m_Serial);
  return true;
}

GEXPR_FUNC(CanFeed) {
  if (!Target() || !IsUserC(Self()) || count < 1) return false;
  SetInt(result, Pets() && Pets()->CheckFeed(Self(), Target(), ArgInt(args, 0)) == 0 ? 1 : 0);
  return true;
}

GEXPR_FUNC(CanTame) {
  CGameCreature* s = Self();
  CGameCreature* t = Target();
  bool ok = false;
  if (IsUserC(s) && s->GetPetId() == 0 && s->GetPet2Id() == 0 && t && t->IsNpc() && !t->IsDead())
    ok = Pets() && Pets()->CanTame(t, s);
  SetBool(result, ok);
  return true;
}

// ---- achievements ----

GEXPR_FUNC(CanAddAchievement) {
  if (!IsUserC(Self())) return false;
  // Without the achievement system nothing can be added.
  CGsAchieve* achieve = GetGsAchieve();
  SetInt(result, count == 2 && achieve && achieve->CanAddAchievement(Self(), ArgInt(args, 0), ArgFloat(args, 1)) ? 1 : 0);
  return true;
}

GEXPR_FUNC(AddAchievement) {
  if (!IsUserC(Self()) || count != 2) return false;
  CGsAchieve* achieve = GetGsAchieve();
  if (achieve) achieve->AddAchievement(Self(), ArgInt(args, 0), ArgFloat(args, 1));
  return true;
}

// ---- appearance, poses, titles, riding ----

GEXPR_FUNC(SetModel) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  int model = ArgInt(args, 0);
  if (Undo(inst) && !DefaultModel(t, &model)) return true;
  t->SetModel(model);
  return true;
}

GEXPR_FUNC(ResetModel) {
  CGameCreature* t = Target();
  if (!t) return false;
  if (!t->IsUser()) return true;
  int model = 0;
  if (!DefaultModel(t, &model)) return false;
  t->SetModel(model);
  return true;
}

GEXPR_FUNC(SetFreeze) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->SetFrozen((ArgInt(args, 0) != 0) != Undo(inst), true);
  return true;
}

GEXPR_FUNC(SetScale) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->SetScale(Undo(inst) ? 1.0f : ArgFloat(args, 0), true);
  return true;
}

GEXPR_FUNC(AddScale) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  const float delta = ArgFloat(args, 0);
  t->SetScale(t->m_scale + (Undo(inst) ? -delta : delta), true);
  return true;
}

GEXPR_FUNC(SetForceColor) {
  CGameCreature* t = Target();
  if (!t || count < 4) return false;
  const float colour[3] = {ArgFloat(args, 1), ArgFloat(args, 2), ArgFloat(args, 3)};
  t->SetForceColor((ArgInt(args, 0) != 0) != Undo(inst), colour, true);
  return true;
}

GEXPR_FUNC(PlayPose) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  if (CObjectAction* action = t->GetObjectAction())
    action->SetPlayPose(static_cast<uint16_t>(ArgInt(args, 0)), ArgIntOr(count, args, 1, 0) != 0 ? 1 : 0,
                        t->NextSequence());
  return true;
}

GEXPR_FUNC(LockPose) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->LockPose(static_cast<uint16_t>(ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(UnlockPose) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->LockPose(0);
  return true;
}

GEXPR_FUNC(SetTitle) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  t->SetTitle(static_cast<uint16_t>(ArgInt(args, 0)));
  return true;
}

GEXPR_FUNC(Ride) {
  CGameCreature* t = Target();
  CItemInstance* item = Ctx()->item;
  if (!t || !item) return false;
  if (Undo(inst)) t->UnRide();
  else t->Ride(item->m_Serial);
  return true;
}

// ---- AI states ----

GEXPR_FUNC(GotoState) {
  CGameCreature* t = Target();
  if (!t) return false;
  if (t->IsDead()) return true;
  if (count != 1) {
    if (g_pEvBase && g_pEvBase->GetRootLog()) g_pEvBase->GetRootLog()->Error("CExpr_GotoState params cnt error\n");
    return true;
  }
  CAIObject* ai = t->m_pAi;
  if (!ai || (!t->IsUser() && !t->IsNpc())) return true;
  if (Undo(inst)) {
    ai->ActiveAI();
    ai->ChangeState(t->IsUser() ? static_cast<CState*>(&ai->m_stIdle) : &ai->m_stCombat);
  } else {
    if (t->IsUser()) ai->SetAIControl(0);
    ai->GoState(args[0]->GetText());
  }
  return true;
}

GEXPR_FUNC(GotoDefaultState) {
  CGameCreature* t = Target();
  if (!t) return false;
  if (CAIObject* ai = t->m_pAi) {
    ai->ActiveAI();
    if (t->IsUser()) ai->ChangeState(&ai->m_stIdle);
    else if (t->IsNpc()) ai->ChangeState(&ai->m_stCombat);
  }
  return true;
}

GEXPR_FUNC(SetPatrolActive) {
  CGameCreature* t = Target();
  if (!t || !t->IsNpc()) return false;
  if (CAIObject* ai = t->m_pAi) ai->m_patrolActive = Undo(inst);
  return true;
}
