// The NPC as a user's pet: owner link, experience and levels, enjoy and
// close rates, attributes from the pet kind, the small pet's points, the pet
// timers and the pet record form.
#include <algorithm>
#include <cmath>
#include <string>

#include "base/core/ev_clock.h"
#include "base/core/ev_mem_packet.h"
#include "gs_creature/cre_internal.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/cre_formulas.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_npc/game_npc.h"
#include "shared/gs_npc/gs_npc.h"
#include "shared/gs_npc/gs_npc_pet.h"
#include "shared/gs_npc/npc_events.h"
#include "shared/gs_npc/pet_info.h"
#include "shared/gs_skill/gs_skill.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "shared/misc/game_expression.h"
#include "shared/misc/gs_localize.h"

using cre_internal::Fire;
using cre_internal::I;
using cre_internal::P;
using cre_internal::RootLog;
using ev_base::EvMemPacket;

namespace {

enum { CHANNEL_SYSTEM = 7, TEXT_BUFFER = 2048, RATE_CAP = 100 };

void LogError(const char* text) {
  if (ev_base::EvLog* log = RootLog()) log->Error("%s", text);
}

// The message's one "%s" filled with the argument ("%%" gives "%"); other
// conversions stay as text, so a message table cannot make the formatter
// read arguments that are not there. Cut to the shared buffer's size.
std::string FormatWithText(const char* format, const std::string& argument) {
  std::string out;
  bool used = false;
  for (const char* c = format ? format : ""; *c; ++c) {
    if (c[0] == '%' && c[1] == '%') {
      out += '%';
      ++c;
    } else if (c[0] == '%' && c[1] == 's' && !used) {
      out += argument;
      used = true;
      ++c;
    } else {
      out += *c;
    }
  }
  if (out.size() > TEXT_BUFFER - 1) out.resize(TEXT_BUFFER - 1);
  return out;
}

// New value of a rate: no wrap, an old value at the cap ignores a rise, a
// fall at least as large as the value gives 0, capped at 100. False when the
// rate is left alone.
bool StepRate(int32_t old, int32_t delta, int32_t* result) {
  if (old >= RATE_CAP && delta > 0) return false;
  int64_t value = static_cast<int64_t>(old) + delta;
  if (delta < 0 && -static_cast<int64_t>(delta) >= old) value = 0;
  if (value > RATE_CAP) value = RATE_CAP;
  if (value < 0) value = 0;
  *result = static_cast<int32_t>(value);
  return true;
}

bool SameValue(const SCreValue& a, const SCreValue& b) {
  return a.base == b.base && a.bonus == b.bonus && a.percent == b.percent;
}

void SerializeTriple(EvMemPacket& p, SCreValue& v) {
  p.SerializeValue(v.base);
  p.SerializeValue(v.bonus);
  p.SerializeValue(v.percent);
}

const SPetTypeData* PetKindOf(const SNpc* row) { return row ? GetPetTypeData(row->TameType) : nullptr; }

}  // namespace

// ---- owner ----

void CGameNpc::SetOwner(CGameCreature* owner, bool notify) {
  const bool changed = owner != m_pOwner;
  if (changed) OnMasterUnset(m_pOwner, notify);
  m_pOwner = owner;
  m_nOwnerId = owner ? owner->GetObjectId() : 0;
  SetUserPetFlag(owner != nullptr);
  if (changed) OnMasterSet(owner, notify);
}

// ---- attributes ----

bool CGameNpc::InitFromPetInfo(const SPetInfo* info) {
  if (!info) return false;
  m_nPetSlot = info->key;
  m_nPetValueC = info->valueC;
  const SCreData& from = info->data;
  m_data.m_level = from.m_level;
  m_data.m_exp = from.m_exp;
  m_data.m_str = from.m_str;
  m_data.m_dex = from.m_dex;
  m_data.m_wit = from.m_wit;
  m_data.m_con = from.m_con;
  m_data.m_spr = from.m_spr;
  m_data.m_name = from.m_name;
  m_data.m_hp = from.m_hp;
  m_byEnjoyRate = static_cast<uint8_t>(info->enjoyRate & 0xff);
  m_nCloseRate = static_cast<int16_t>(info->closeRate);
  ResetPetBonuses();
  RecomputeAttr();
  const int32_t regen = static_cast<int32_t>(m_data.GetMaxHp() * 0.02);
  m_data.m_hpReg.base = regen != 0 ? regen : 1;
  LearnNpcSkills();
  if (const SPetTypeData* kind = PetKindOf(m_pNpc))
    for (const SPetSkillDef& s : kind->Skills) m_pSkills->FindOrAddSkill(s.id, 1);
  return true;
}

void CGameNpc::ResetPetBonuses() {
  SCreData& d = m_data;
  d.m_maxHp.bonus = 0;
  d.m_maxHp.percent = 100;
  d.m_dps = d.m_dpsMinAdd = d.m_dpsMaxAdd = 0;
  d.m_dpsReachMin = 0;
  for (SCreValue* v : {&d.m_hit, &d.m_dodge, &d.m_cHit, &d.m_tough, &d.m_parry}) {
    v->bonus = 0;
    v->percent = 100;
  }
  for (SCreValue& v : d.m_armor) {
    v.bonus = 0;
    v.percent = 100;
  }
}

void CGameNpc::RecomputeAttr() {
  if (!m_bIsUserPet) return;
  const SPetTypeData* kind = PetKindOf(m_pNpc);
  if (!kind) return;
  CGameExpression* host = GetGameExpression();
  SExprContent context(this);
  ExprValue* hp = kind->Hp ? host->Execute(kind->Hp, &context, 0, false) : nullptr;
  if (!hp) LogError("CGameNpc::RecomputeAttr hp calc error\n");
  m_data.m_maxHp.base = hp ? ExprValue_GetInt(*hp) : 0;
  ExprValue* dps = kind->Dam ? host->Execute(kind->Dam, &context, 0, false) : nullptr;
  int32_t d = 0;
  if (!dps) {
    LogError("CGameNpc::RecomputeAttr dps calc error\n");
  } else {
    const double number = dps->m_iTag == ev_base::ev_expr::ET_FLOAT ? dps->m_f : ExprValue_GetInt(*dps);
    d = cre_internal::Trunc32(cre_internal::Trunc32(number) * static_cast<double>(m_pNpc->AttSpeed));
  }
  m_data.m_dps = 0;
  m_data.m_dpsMinAdd = static_cast<int16_t>(RateDec(d, 0.05));
  m_data.m_dpsMaxAdd = static_cast<int16_t>(RateInc(d, 0.05));
  m_data.m_dpsReachMin = 0;
  ExprValue* arm = kind->Arm ? host->Execute(kind->Arm, &context, 0, false) : nullptr;
  if (!arm) LogError("CGameNpc::RecomputeAttr arm calc error\n");
  m_data.m_armor[0].base = arm ? ExprValue_GetInt(*arm) : 0;
}

void CGameNpc::LearnNpcSkills() {
  if (!m_pSkills) m_pSkills = new CSkillContainer(this);
  m_pSkills->RemoveSkillsByKind(true, true, true);
  if (!m_pNpc) return;
  if (m_pNpc->DefaultAttack) m_pSkills->FindOrAddSkill(m_pNpc->DefaultAttack, 1);
  for (const SNpcSkill& s : m_pNpc->PetSkills)
    if (s.id) m_pSkills->FindOrAddSkill(s.id, 1);
}

void CGameNpc::RecomputePetPoints() {
  const int32_t level = m_data.m_level;
  const int64_t total = level > 10 ? static_cast<int64_t>(level - 10) * 10 : 0;
  int64_t spent = m_nFreePoints;
  for (int32_t v : m_addedPoints) spent += v;
  if (total >= spent) {
    m_nFreePoints = static_cast<int32_t>(m_nFreePoints + (total - spent));
    return;
  }
  m_nFreePoints = static_cast<int32_t>(total);
  if (m_pOwner) {
    SCreValue* attrs[NPC_PET_POINTS] = {&m_pOwner->m_data.m_str, &m_pOwner->m_data.m_dex,
                                        &m_pOwner->m_data.m_wit, &m_pOwner->m_data.m_con};
    for (int i = 0; i < NPC_PET_POINTS; ++i) attrs[i]->bonus -= m_addedPoints[i];
  }
  for (int32_t& v : m_addedPoints) v = 0;
}

bool CGameNpc::CopyPetDataIfChanged() {
  const SCreData& d = m_data;
  const SCreData& s = m_sentData;
  if (d.m_dps == s.m_dps && d.m_dpsMinAdd == s.m_dpsMinAdd && d.m_dpsMaxAdd == s.m_dpsMaxAdd &&
      SameValue(d.m_armor[0], s.m_armor[0]) && SameValue(d.m_hit, s.m_hit))
    return false;
  m_sentData = m_data;
  return true;
}

// ---- experience ----

void CGameNpc::AddExp(int32_t amount, bool notify) {
  (void)notify;
  if (!m_bIsUserPet) {
    LogError("CGameNpc::AddExp m_bIsUserPet==false\n");
    return;
  }
  if (!m_pOwner) {
    LogError("CGameNpc::AddExp cannot find master\n");
    return;
  }
  if (amount <= 0) return;
  const int32_t ownerLevel = m_pOwner->m_data.m_level;
  if (ownerLevel < m_data.m_level) return;
  const SExpInfo* row = GetExpRes(m_data.m_level);
  if (!row) return;
  if (m_data.m_level == ownerLevel && m_data.m_exp == row->exp) return;
  int64_t exp = static_cast<int64_t>(m_data.m_exp) + amount;
  bool gained = false;
  while (row && exp >= row->exp) {
    if (m_data.m_level == ownerLevel) {
      exp = row->exp;
      break;
    }
    ++m_data.m_level;
    exp -= row->exp;
    m_data.m_exp = static_cast<int32_t>(exp);
    OnLevelUp();
    m_data.Refill();
    gained = true;
    row = GetExpRes(m_data.m_level);
  }
  m_data.m_exp = static_cast<int32_t>(std::min<int64_t>(exp, INT32_MAX));
  Fire(g_evExpChange, P(this), I(amount));
  if (gained)
    Fire(g_evUpdateUserPet, P(m_pOwner));
  else
    Fire(g_evUpdateUserPetExp, P(this), I(1));
}

void CGameNpc::AddSmallPetExp(int32_t amount) {
  if (!m_bIsUserPet) {
    LogError("CGameNpc::AddSmallPetExp m_bIsUserPet==false\n");
    return;
  }
  if (!m_pOwner) {
    LogError("CGameNpc::AddSmallPetExp cannot find master\n");
    return;
  }
  const double scaled = std::floor(static_cast<double>(m_pOwner->m_factor2) * amount + 0.5);
  const int32_t gain = cre_internal::Trunc32(scaled);
  if (gain <= 0) return;
  const int32_t ownerLevel = m_pOwner->m_data.m_level;
  if (ownerLevel < m_data.m_level) return;
  const SSmallPetExp* row = GetSmallPetExp(m_data.m_level);
  if (!row) return;
  const int32_t top = std::min(ownerLevel, m_nSmallPetMaxLevel);
  if (m_data.m_level >= top && m_data.m_exp == row->NEXT_LEV_TIME) return;
  int64_t exp = static_cast<int64_t>(m_data.m_exp) + gain;
  while (row && exp >= row->NEXT_LEV_TIME) {
    if (m_data.m_level >= top) {
      exp = row->NEXT_LEV_TIME;
      break;
    }
    ++m_data.m_level;
    exp -= row->NEXT_LEV_TIME;
    m_data.m_exp = static_cast<int32_t>(exp);
    OnSmallPetLevelUp();
    row = GetSmallPetExp(m_data.m_level);
  }
  m_data.m_exp = static_cast<int32_t>(std::min<int64_t>(exp, INT32_MAX));
  Fire(g_evExpChange, P(this), I(gain));
}

void CGameNpc::OnSmallPetLevelUp() {
  if (!m_bIsUserPet) return;
  RecomputePetPoints();
  Fire(g_evCreLevelUp, P(this));
}

// ---- rates ----

void CGameNpc::AddEnjoyRate(int32_t delta) {
  if (!m_bIsUserPet) {
    LogError("fatal error: npc add enjoyrate");
    return;
  }
  if (m_nPetSlot == PET_SLOT_SMALL) {
    LogError("fatal error: puppet add enjoyrate");
    return;
  }
  int32_t value = 0;
  if (!StepRate(m_byEnjoyRate, delta, &value)) return;
  m_byEnjoyRate = static_cast<uint8_t>(value);
  Fire(g_evUpdateUserPetEnjoyRate, P(this), I(1));
}

void CGameNpc::AddCloseRate(int32_t delta) {
  if (!m_bIsUserPet) {
    LogError("fatal error: npc add enjoyrate");
    return;
  }
  if (m_nPetSlot == PET_SLOT_SMALL) {
    LogError("fatal error: puppet add enjoyrate");
    return;
  }
  const int32_t old = m_nCloseRate;
  int32_t value = 0;
  if (!StepRate(old, delta, &value)) return;
  m_nCloseRate = static_cast<int16_t>(value);
  Fire(g_evUpdateUserPetClose, P(this));
  const SPetTypeData* kind = PetKindOf(m_pNpc);
  if (!m_pOwner || !kind || old == value) return;
  const bool up = delta > 0;
  const char* format = LanFind(up ? "msg_pet_active_skill" : "msg_pet_disactive_skill");
  const int32_t low = up ? old : value, high = up ? value : old;
  CGsSkill* skills = GetGsSkill();
  for (const SPetSkillDef& s : kind->Skills) {
    const CSkillClass* cls = skills ? skills->GetSkillClass(s.id) : nullptr;
    if (!cls || s.value <= low || s.value > high) continue;
    const std::string text = FormatWithText(format, cls->Name);
    SendChatMsg(m_pOwner, text.c_str(), CHANNEL_SYSTEM, nullptr, this, 18);
  }
}

// ---- timers ----

void CGameNpc::OnTimer(int32_t id) {
  CGameCreature::OnTimer(id);
  if (m_bDead) return;
  const uint32_t now = EvNowTime;
  switch (id) {
    case NPC_TIMER_PET_REGEN: PetRegenTimer(); break;
    case NPC_TIMER_PET_ENJOY:
      if (m_bIsUserPet) PetEnjoyTimer(now);
      break;
    case NPC_TIMER_SMALL_PET: SmallPetTimer(now); break;
    case NPC_TIMER_EVENTS: OnAiEvent(0x40000, 0, 0, 0); break;
    case NPC_TIMER_PET_CLOSE:
      if (m_bIsUserPet && m_pOwner && m_pOwner->GetPetId() == GetObjectId()) AddCloseRate(1);
      break;
    default: break;
  }
}

void CGameNpc::PetRegenTimer() {
  SCreData& d = m_data;
  if (d.m_hp == d.GetMaxHp() && d.m_energy == 100) return;
  const bool fighting = m_pAi && m_pAi->IsInState(m_pAi->m_stCombat);
  if (!fighting) {
    if (!m_pOwner || m_pOwner->m_bInBattle) return;
    d.m_hp = cre_internal::Saturate32(static_cast<int64_t>(d.m_hp) + CreValue_Calc(d.m_hpReg));
    d.UpdateMaxHp();
    d.m_energy = static_cast<uint8_t>(std::min(d.m_energy + 10, 255));
    d.ClampClassGauge();
  }
  NotifyShowAttribChanged(4);
  Fire(g_evSevPetHpMpChanged, P(this));
}

void CGameNpc::TellOwnerEnjoyZero() {
  const std::string text = FormatWithText(LanFind("msg_pet_enjoyrate_zero_info"), m_data.m_name);
  SendChatMsg(m_pOwner, text.c_str(), CHANNEL_SYSTEM, nullptr, nullptr, 18);
}

void CGameNpc::PetEnjoyTimer(uint32_t now) {
  if (static_cast<int64_t>(now) - m_nLastEnjoyTime > 600 && m_byEnjoyRate > 0) {
    --m_byEnjoyRate;
    m_nLastEnjoyTime = now;
    Fire(g_evUpdateUserPetEnjoyRate, P(this), I(1));
  }
  if (m_byEnjoyRate == 0 && m_nEnjoyZeroSince == 0) m_nEnjoyZeroSince = now;
  if (m_byEnjoyRate > 0) m_nEnjoyZeroSince = 0;
  if (m_nEnjoyZeroSince && static_cast<int64_t>(now) - m_nEnjoyZeroSince > 60 && m_pOwner) {
    Fire(g_evUpdateUserPetEnjoyRate, P(this), I(1));
    if (m_byEnjoyRate == 0) {
      CGameSystemPet* pets = GetGameSystemPet();
      if (pets) pets->OnCombatPetHungry(m_pOwner);
      TellOwnerEnjoyZero();
      if (pets) pets->OnUserPetDead(m_pOwner, 0);
    }
  }
  if (CopyPetDataIfChanged()) Fire(g_evUpdateUserPetDpsArm, P(this));
}

void CGameNpc::SmallPetTimer(uint32_t now) {
  bool changed = false;
  CGameSystemPet* pets = GetGameSystemPet();
  if (static_cast<int64_t>(now) - m_nNextSmallPetExpTime > 60 && m_byEnjoyRate > 0 &&
      GetSmallPetExp(m_data.m_level) && m_data.m_level <= m_nSmallPetMaxLevel) {
    AddSmallPetExp(SMALL_PET_STEP_EXP);
    m_nNextSmallPetExpTime += 60;
    changed = true;
  }
  if (now >= m_nNextFeedTime && m_byEnjoyRate > 0) {
    --m_byEnjoyRate;
    m_nFeedLeft = 600;
    m_nNextFeedTime = now + 600;
    m_nLastEnjoyTime = now;
    changed = true;
    Fire(g_evUpdateUserPetEnjoyRate, P(this), I(0));
    if (pets) pets->OnPetFeedStep(this);
  }
  const int64_t e = static_cast<int64_t>(now) - m_nLastEnjoyTime;
  if (e > 10) {
    m_nFeedLeft = static_cast<int64_t>(m_nFeedLeft) > e ? static_cast<uint32_t>(m_nFeedLeft - e) : 0;
    m_nLastEnjoyTime = now;
    if (pets) pets->OnPetFeedStep(this);
  }
  if (changed) Fire(g_evUpdateUserPet, P(m_pOwner));
  if (m_byEnjoyRate == 0 && m_nEnjoyZeroSince == 0) m_nEnjoyZeroSince = now;
  if (m_byEnjoyRate > 0) m_nEnjoyZeroSince = 0;
  if (m_nEnjoyZeroSince && static_cast<int64_t>(now) - m_nEnjoyZeroSince > 60 && m_pOwner) {
    TellOwnerEnjoyZero();
    m_pOwner->OnSmallPetEnjoyZero(0);
  }
}

// ---- the pet record form ----

bool CGameNpc::SerializePet(EvMemPacket& p) {
  const bool reading = p.GetMode() == EvMemPacket::MODE_READ;
  uint8_t flag = m_bIsUserPet ? 1 : 0;
  p.SerializeValue(flag);
  if (reading && !p.IsError()) SetUserPetFlag(flag != 0);
  p.SerializeValue(m_nPetSlot);
  p.SerializeValue(m_nPetValueC);
  p.SerializeValue(m_nOwnerId);
  p.SerializeStdString(m_strOwnerName);
  if (p.IsError()) return false;  // a failed string does not move the position
  p.SerializeValue(m_byEnjoyRate);
  p.SerializeValue(m_nCloseRate);
  SCreData& d = m_data;
  p.SerializeValue(d.m_hp);
  p.SerializeValue(d.m_energy);
  p.SerializeValue(d.m_exp);
  SerializeTriple(p, d.m_maxHp);
  for (SCreValue* v : {&d.m_str, &d.m_dex, &d.m_wit, &d.m_con, &d.m_spr}) SerializeTriple(p, *v);
  p.SerializeValue(d.m_dps);
  p.SerializeValue(d.m_dpsMinAdd);
  p.SerializeValue(d.m_dpsMaxAdd);
  p.SerializeValue(d.m_dpsReachMin);
  SerializeTriple(p, d.m_armor[0]);
  p.SerializeValue(m_nSmallPetMaxLevel);
  p.SerializeValue(m_nFreePoints);
  for (int32_t& v : m_addedPoints) p.SerializeValue(v);
  for (int32_t& v : m_petValues) p.SerializeValue(v);
  p.SerializeValue(m_byPetFlag);
  if (p.IsError()) return false;
  if (!reading) {
    p.WriteByte(m_pSkills ? 1 : 0);
    if (m_pSkills) m_pSkills->Serialize(p);
    return !p.IsError();
  }
  uint8_t skills = 0;
  if (!p.ReadBytes(&skills, 1)) return false;
  if (skills == 1) {
    if (!m_pSkills) m_pSkills = new CSkillContainer(this);
    m_pSkills->Serialize(p);
  }
  return !p.IsError();
}
