// Damage, healing, MP drain, hate, battle and PK functions; each damage or
// heal outcome is written into the host's damage list.
#include <algorithm>
#include <cmath>

#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "expr_internal.h"

using namespace gexpr;

namespace {

enum { TRIG_SELF_MISS = 1, TRIG_SELF_BE_MISSED = 2, TRIG_SELF_CRITICAL = 5, TRIG_SELF_BE_CRITICALED = 6,
       TRIG_SELF_PARRY = 7 };

// The creature behind the release of the context, and the release kind.
CGameCreature* SourceOf(const SExprContent* ctx, int* kind) {
  *kind = 0;
  const CReleaseAction* r = ctx->release;
  if (!r) return nullptr;
  if (r->kind == RELEASE_SKILL || r->kind == RELEASE_ITEM) {
    *kind = r->kind;
    return r->caster;
  }
  if (r->kind == RELEASE_BUFF) {
    *kind = r->kind;
    CGameCreature* c = r->buff ? FindWorldCreature(static_cast<int32_t>(r->buff->m_casterId)) : nullptr;
    if (!c && r->buff && r->buff->m_controllerId) c = FindWorldCreature(static_cast<int32_t>(r->buff->m_controllerId));
    return c;
  }
  return nullptr;
}

uint8_t HpPercent(CGameCreature* c) {
  const int32_t hp = c->GetData().m_hp;
  if (hp <= 0) return 0;
  const int32_t max = CreValue_Calc(c->GetData().m_maxHp);
  int64_t p = max > 0 ? static_cast<int64_t>(hp) * 100 / max : 100;
  return static_cast<uint8_t>(std::min<int64_t>(std::max<int64_t>(p, 1), 100));
}

uint16_t SourceBits(int kind) { return static_cast<uint16_t>((kind & 3) << 6); }
uint16_t TypeBits(int type) { return static_cast<uint16_t>((type & 7) << 13); }

}  // namespace

GEXPR_FUNC(Heal) {
  SExprContent* ctx = Ctx();
  CGameCreature* t = ctx->target;
  if (!t || !ctx->release || count < 1) return false;
  int kind;
  CGameCreature* source = SourceOf(ctx, &kind);
  int32_t amount = ArgInt(args, 0);
  if (t->IsDead() || amount <= 0) return true;
  const float healFactor = ArgFloatOr(count, args, 1, 1.0f);
  const float factor = ArgFloatOr(count, args, 2, 1.0f);
  if (factor != 0 && factor > 0 && source) {
    const SCreData& s = source->GetData();
    if (s.m_ultraHeal > 0) amount = Wrap32(static_cast<int64_t>(amount) + TruncD(factor * static_cast<double>(s.m_ultraHeal)));
    if (std::fabs(s.m_ultraHealRate) >= 1e-7f) amount = TruncD((s.m_ultraHealRate + 1.0) * amount);
  }
  bool critical = false;
  if (source) {
    critical = RollHealCritical(0.0, source);
    if (critical) amount = TruncD(amount * 1.5);
  }
  t->Heal(amount, source, healFactor, false);
  SDamageInfo& e = GetGameExpression()->AddDamage();
  e.objectId = t->GetObjectId();
  e.flags = static_cast<uint16_t>(1 | (critical ? 0x20 : 0) | SourceBits(kind));
  e.amount = Wrap32(-static_cast<int64_t>(amount));
  e.hpPercent = HpPercent(t);
  return true;
}

GEXPR_FUNC(RecvDmg) {
  SExprContent* ctx = Ctx();
  CGameCreature* t = ctx->target;
  if (!t || !ctx->release || count < 2) return false;
  int kind;
  CGameCreature* source = SourceOf(ctx, &kind);
  const int32_t dmgKind = kind == RELEASE_BUFF ? 2 : kind == RELEASE_ITEM ? 1 : 0;
  const uint32_t type = static_cast<uint32_t>(ArgInt(args, 0));
  if (type > 4) return false;
  int32_t amount = ArgInt(args, 1);
  if (t->IsDead() || amount <= 0) return true;
  const bool keepAliveOff = count >= 3 && ArgInt(args, 2) != 0;
  // A buff does not kill a user, except in a duel with its source.
  if (!keepAliveOff && t->IsUser() && ctx->release->kind == RELEASE_BUFF &&
      (!source || t->m_pDuelOpponent != source) && amount >= t->GetData().m_hp)
    amount = t->GetData().m_hp - 1;
  const int32_t dealt = t->ReceiveDamage(amount, dmgKind, source, static_cast<int32_t>(type), false);
  if (dealt <= 0) return true;
  SDamageInfo& e = GetGameExpression()->AddDamage();
  e.objectId = t->GetObjectId();
  e.flags = static_cast<uint16_t>(1 | SourceBits(kind) | TypeBits(static_cast<int>(type)));
  e.amount = dealt;
  e.hpPercent = HpPercent(t);
  return true;
}

GEXPR_FUNC(ApplyDmg) {
  CGameCreature* s = Self();
  CGameCreature* t = Target();
  if (!s || !t || count < 2) return false;
  SetInt(result, t->CalcDamageReceived(ArgInt(args, 1), ArgInt(args, 0), s, s->GetData().m_level));
  return true;
}

GEXPR_FUNC(ReleaseHitAndDmg) {
  SExprContent* ctx = Ctx();
  CGameCreature* a = ctx->self;
  CGameCreature* d = ctx->target;
  if (!ctx->release || !a || !d || count < 2) return false;
  const int type = ArgInt(args, 0);
  int32_t amount = ArgInt(args, 1);
  CGameExpression* host = GetGameExpression();
  const size_t slot = host->GetDamages().size();
  SDamageInfo& e = host->AddDamage();
  e.objectId = d->GetObjectId();
  e.flags = static_cast<uint16_t>(1 | SourceBits(RELEASE_SKILL) | TypeBits(type));
  e.amount = 0;
  e.hpPercent = 0;
  const int weaponLevel = a->GetWeaponLevel();
  const int dodge = RollDodge(weaponLevel, d);
  e.flags = static_cast<uint16_t>(e.flags | (dodge & 3) << 1);
  amount = ScaleByDodge(amount, dodge);
  if (dodge) {
    d->GetSkills()->MarkTrigger(TRIG_SELF_MISS, a->GetObjectId());
    a->GetSkills()->MarkTrigger(TRIG_SELF_BE_MISSED, d->GetObjectId());
  }
  const int parry = RollParry(weaponLevel, d);
  e.flags = static_cast<uint16_t>(e.flags | (parry & 3) << 3);
  amount = ScaleByParry(amount, parry);
  if (parry) d->GetSkills()->MarkTrigger(TRIG_SELF_PARRY, a->GetObjectId());
  const bool critical = RollCritical(0.0, type, a, d);
  if (critical) {
    e.flags = static_cast<uint16_t>(e.flags | 0x20);
    amount = GetCriticalDamage(amount, 0.0, type, a, d);
    a->GetSkills()->MarkTrigger(TRIG_SELF_CRITICAL, d->GetObjectId());
    d->GetSkills()->MarkTrigger(TRIG_SELF_BE_CRITICALED, a->GetObjectId());
  }
  if (amount <= 0) return true;
  const int32_t taken = d->CalcDamageReceived(amount, type, a, a->GetData().m_level);
  // The damage may run other evaluations (a rider dismounted, a death)
  // that empty the list: the entry is looked up again afterwards, and
  // made anew when it went.
  const SDamageInfo made = e;
  const uint32_t clears = host->GetDamageClears();
  const int32_t dealt = taken > 0 ? d->ReceiveDamage(taken, 0, a, type, false) : 0;
  SDamageInfo* entry = host->FindDamage(slot, clears);
  if (!entry) {
    entry = &host->AddDamage();
    *entry = made;
  }
  entry->amount = dealt;
  entry->hpPercent = HpPercent(d);
  return true;
}

GEXPR_FUNC(AbsorbMp) {
  SExprContent* ctx = Ctx();
  CGameCreature* from = ctx->release ? ctx->release->target.GetCreature() : nullptr;
  if (!from || !ctx->target || count < 1) return false;
  if (Undo(inst)) return true;
  ctx->target->AbsorbMp(from, ArgInt(args, 0), ArgFloatOr(count, args, 1, 1.0f));
  return true;
}

GEXPR_FUNC(AddHate) {
  SExprContent* ctx = Ctx();
  CGameCreature* t = ctx->target;
  if (!t || count < 2) return false;
  CGameCreature* hated = FindWorldCreature(ArgInt(args, 0));
  if (!t->IsNpc() || !ctx->release || !hated) return true;
  const int64_t amount = ArgInt(args, 1);
  t->AddHate(hated, Wrap32(Undo(inst) ? -amount : amount), 2);
  return true;
}

GEXPR_FUNC(EnterBattle) {
  CGameCreature* t = Target();
  if (!t) return false;
  t->m_valueAfterBattle = static_cast<int32_t>(t->m_elapsed);
  t->OnEnterBattle();
  return true;
}

GEXPR_FUNC(AddPk) {
  CGameCreature* t = Target();
  if (!t || count < 1) return false;
  if (IsNumber(*args[0])) {
    const int32_t amount = ArgInt(args, 0);
    int16_t& pk = t->GetData().m_pk;
    if (amount < 0) pk = static_cast<int16_t>(std::max<int64_t>(static_cast<int64_t>(pk) + amount, 0));
    else pk = static_cast<int16_t>(static_cast<uint16_t>(pk + static_cast<uint32_t>(amount)));
  }
  t->NotifyRareShowAttribChanged(32);
  return true;
}
