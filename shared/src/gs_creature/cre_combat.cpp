// Damage, healing, shields, enemies, hate, AI weights and duels of a
// creature, and the team statistics it carries.
#include <algorithm>
#include <cmath>

#include "base/core/ev_mem_packet.h"
#include "cre_internal.h"
#include "shared/gs_battle/gs_battle.h"
#include "shared/gs_npc/ai_mgr.h"
#include "shared/gs_chat/gs_chat.h"
#include "shared/gs_creature/cre_events.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_guild/gs_guild.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_creature/object_ai.h"
#include "shared/gs_war/gs_war.h"

using namespace cre_internal;

namespace {

// In the scene when the creature has one, else anywhere in the world.
CGameCreature* FindNear(const CGameCreature* self, int32_t id) {
  if (self->GetScene()) return self->GetScene()->FindCreature(id);
  return FindWorldCreature(static_cast<uint32_t>(id));
}

bool IsWorldUser(const CGameCreature* c) {
  CGameWorld* world = GetGameWorld();
  return c && world && world->FindUser(static_cast<uint32_t>(c->GetObjectId())) == c;
}

// A player's pet, or a servant of a player, stands for that player.
CGameCreature* CreditedCreature(CGameCreature* other) {
  CGameWorld* world = GetGameWorld();
  if (!world) return other;
  if (other->IsUserPet() && other->GetOwnerId()) {
    CGameCreature* owner = world->FindCreature(static_cast<uint32_t>(other->GetOwnerId()));
    if (IsWorldUser(owner)) return owner;
  }
  if (other->m_masterId) {
    CGameCreature* master = world->FindCreature(static_cast<uint32_t>(other->m_masterId));
    if (IsWorldUser(master)) return master;
  }
  return other;
}

}  // namespace

// ---- damage and healing ----

int32_t CGameCreature::ReceiveDamage(int32_t damage, int32_t kind, CGameCreature* attacker,
                                     int32_t value, bool notify) {
  if (damage < 0) return 0;
  if (m_data.m_hp <= 0) m_data.m_hp = 1;
  if ((IsNpc() && !IsDamageable()) || m_airRouteId != 0) return 0;
  if (attacker) attacker->StatDamageDealt(this, damage, value);
  StatDamageTaken(damage);
  if (m_shield > damage) {
    m_shield -= damage;
    damage = 0;
  } else {
    const int32_t former = m_shield;
    m_shield = 0;
    Fire(g_evDmgPreReceiveUseUp, P(this));
    damage -= former;
  }
  // Duels with task NPCs never kill: the hit stops one short.
  if (attacker) {
    CGameCreature* partner = nullptr;
    if (IsUser() && GetDuelTar() == attacker->GetObjectId()) {
      partner = attacker;
    } else if (IsNpc()) {
      CGameCreature* owner = attacker->GetOwner() ? attacker->GetOwner() : attacker;
      if (GetDuelTar() != 0 && owner->GetObjectId() == GetDuelTar()) partner = this;
    }
    if (partner && damage >= m_data.m_hp) {
      if (partner == attacker || partner == this) damage = m_data.m_hp - 1;
      Fire(g_evTaskNpcEndDuel, P(partner), D(0), I(IsNpc() ? 0 : 1));
      if (partner->m_pAi) partner->m_pAi->GoState("Return");
    }
  }
  if (damage <= 0) return 0;
  m_data.AddHp(-damage);
  OnRecvDamage(attacker, damage);
  AddEnemy(attacker, damage);
  CGameCreature* controller = attacker ? attacker->GetController() : nullptr;
  if (m_pDuelOpponent && attacker && controller == m_pDuelOpponent) {
    if (m_data.m_hp <= static_cast<int32_t>(m_data.GetMaxHp() * 0.01)) {
      DuelEnd(1, m_pDuelOpponent, this);
      OnLeaveBattle();
      if (controller) controller->OnLeaveBattle();
      attacker->OnLeaveBattle();
      if (m_data.m_hp < 1) m_data.m_hp = std::min(1, m_data.GetMaxHp());
    }
  } else if (m_data.m_hp == 0) {
    CGameCreature* opponent = m_pDuelOpponent;
    Die(attacker, kind);
    if (opponent) DuelEnd(1, opponent, this);
  }
  if (IsUser() && IsInEctype() && IsRide()) UnRide();
  if (notify) NotifyShowAttribChanged(1);
  return damage;
}

void CGameCreature::DuelEnd(int32_t how, CGameCreature* opponent, CGameCreature* loser) {
  // The battle system ends the duel and tells its listeners; without one
  // both sides still forget their opponent.
  if (CGsBattle* battle = FindGsBattle()) {
    battle->OnDuelEnd(static_cast<uint8_t>(how), opponent, loser);
    return;
  }
  if (loser) loser->m_pDuelOpponent = nullptr;
  if (opponent) opponent->m_pDuelOpponent = nullptr;
}

void CGameCreature::Heal(int32_t amount, CGameCreature* healer, float rate, bool notify) {
  if (amount < 0 || m_data.m_hp >= m_data.GetMaxHp()) return;
  const int32_t applied = m_data.AddHp(amount);
  if (healer) healer->StatHealDealt(this, applied, amount);
  OnRecvHp(healer, amount, rate);
  StatHealTaken(applied, amount);
  if (notify) NotifyShowAttribChanged(2);
}

void CGameCreature::AbsorbMp(CGameCreature* target, int32_t amount, float rate) {
  if (amount <= 0 || !target || target->m_data.m_mp <= 0) return;
  amount = std::min(amount, target->m_data.m_mp);
  target->m_data.m_mp = std::min(std::max(target->m_data.m_mp - amount, 0), target->m_data.GetMaxMp());
  // A skill row's rate may ask more than an int holds: the mp fills to its most.
  const int32_t gain = std::max(Trunc32(amount * rate), 0);
  m_data.m_mp = static_cast<int32_t>(std::min<int64_t>(int64_t{m_data.m_mp} + gain, m_data.GetMaxMp()));
  target->NotifyShowAttribChanged(0);
  NotifyShowAttribChanged(0);
}

int32_t CGameCreature::CalcDamageReceived(int32_t amount, int type, CGameCreature* attacker,
                                          int attackerLevel) {
  if (type < 0 || type >= MAX_DMG_TYPE) type = 0;
  // Any amount a script gives: the sum and the products stay in the int range.
  const int64_t sum = static_cast<int64_t>(amount) + m_data.m_deltaDmg[type];
  int32_t dmg = Trunc32(static_cast<double>(sum) * (1.0 + m_data.m_deltaDmgRate[type]));
  if (attacker) {
    const int level = attackerLevel ? attackerLevel : attacker->m_data.m_level;
    dmg = Trunc32((1 - m_data.GetArmorRate(level, type)) * dmg);
    if (attacker->IsUser() && IsNpc() && m_data.m_level > level) {
      const double reduction = std::min(1.0, (m_data.m_level - level) * 0.05);
      dmg = Trunc32((1 - reduction) * dmg);
    }
  }
  if (dmg >= 1) return dmg;
  return amount >= 1 ? 1 : 0;
}

void CGameCreature::OnEnterBattle() {
  if (m_bInBattle) return;
  m_bInBattle = 1;
  Fire(g_evCreEnterBattle, P(this));
}

void CGameCreature::OnLeaveBattle() {
  if (!m_bInBattle) return;
  m_bInBattle = 0;
  Fire(g_evCreLeaveBattle, P(this));
}

void CGameCreature::OnBeAttacked(CGameCreature* attacker) {
  AddEnemy(attacker, 0);
  if (attacker) attacker->AddEnemy(this, 0);
  Fire(g_evCreBeAttack, P(this), P(attacker));
}

// ---- enemies ----

void CGameCreature::AddEnemy(CGameCreature* other, int32_t amount) {
  if (!other) return;
  if (other->GetController() == GetController()) {
    if (ev_base::EvLog* log = RootLog()) log->Error("AddEnemy: self\n");
    return;
  }
  other = CreditedCreature(other);
  if (!FindWorldCreature(static_cast<uint32_t>(other->GetObjectId())) || other->IsDead()) return;
  for (SEnemyEntry& e : m_enemies) {
    if (e.id == other->GetObjectId()) {
      // Hostile scripts can deal any damage: the total stays at the top.
      e.amount = Saturate32(static_cast<int64_t>(e.amount) + amount);
      return;
    }
  }
  SEnemyEntry entry;
  entry.id = other->GetObjectId();
  entry.isPlayer = other->IsUser() ? 1 : 0;
  entry.amount = amount;
  m_enemies.push_back(entry);
}

const SEnemyEntry* CGameCreature::FindEnemy(int32_t id) const {
  for (const SEnemyEntry& e : m_enemies)
    if (e.id == id) return &e;
  return nullptr;
}

void CGameCreature::RemoveEnemy(CGameCreature* other) {
  if (!other) return;
  const int32_t id = other->GetObjectId();
  m_enemies.erase(std::remove_if(m_enemies.begin(), m_enemies.end(),
                                 [id](const SEnemyEntry& e) { return e.id == id; }),
                  m_enemies.end());
  if (IsNpc()) RemoveHate(other);
}

void CGameCreature::RemoveFromAllEnemies() {
  const std::vector<SEnemyEntry> enemies = m_enemies;
  for (const SEnemyEntry& e : enemies)
    if (CGameCreature* enemy = FindNear(this, e.id)) enemy->RemoveEnemy(this);
}

CGameCreature* CGameCreature::GetMaxDamageEnemy() {
  CGameCreature* best = nullptr;
  int32_t bestAmount = 0;
  for (const SEnemyEntry& e : m_enemies) {
    CGameCreature* c = FindNear(this, e.id);
    if (!c || c->IsDead()) continue;
    if (!best || e.amount > bestAmount) {
      best = c;
      bestAmount = e.amount;
    }
  }
  return best;
}

// ---- hate ----

void CGameCreature::AddHate(CGameCreature* attacker, int32_t amount, int32_t kind) {
  if (!attacker || attacker->GetController() == GetController()) return;
  auto find = [this](int32_t id) {
    return std::find_if(m_hateList.begin(), m_hateList.end(),
                        [id](const SHateEntry& e) { return e.id == id; });
  };
  auto addZero = [&](CGameCreature* c) {
    if (c && find(c->GetObjectId()) == m_hateList.end()) m_hateList.push_back({c->GetObjectId(), 0});
  };
  auto it = find(attacker->GetObjectId());
  CGameWorld* world = GetGameWorld();
  CGameCreature* master = FindWorldCreature(static_cast<uint32_t>(attacker->m_masterId));
  if (it == m_hateList.end()) {
    if (amount < 0) return;
    if (!attacker->IsStateOn(SS_BE_ATTACKED)) {
      if (master && master->IsUser()) {
        addZero(master);
        CGameCreature* first = GetFirstHated();
        m_targetId = first ? first->GetObjectId() : 0;
      }
      return;
    }
  }
  if (amount != 0) amount = Trunc32((attacker->m_data.m_ultraHateRate + 1) * amount);
  const int32_t added = kind >= 0 && kind <= 2 ? amount : 0;
  if (it != m_hateList.end()) {
    if (amount == 0) return;
    it->hate = std::max(Saturate32(static_cast<int64_t>(it->hate) + added), 0);
  } else {
    m_hateList.push_back({attacker->GetObjectId(), added});
  }
  if (attacker->IsUserPet() && attacker->GetOwnerId() && world) {
    CGameCreature* owner = world->FindCreature(static_cast<uint32_t>(attacker->GetOwnerId()));
    if (owner && owner->IsUser()) addZero(owner);
  }
  if (master && master->IsUser()) addZero(master);
  if (amount != 0)
    std::stable_sort(m_hateList.begin(), m_hateList.end(),
                     [](const SHateEntry& a, const SHateEntry& b) { return a.hate > b.hate; });
  CGameCreature* first = GetFirstHated();
  m_targetId = first ? first->GetObjectId() : 0;
}

void CGameCreature::RemoveHate(CGameCreature* other) {
  if (!other) return;
  const int32_t id = other->GetObjectId();
  m_hateList.erase(std::remove_if(m_hateList.begin(), m_hateList.end(),
                                  [id](const SHateEntry& e) { return e.id == id; }),
                   m_hateList.end());
  if (m_targetId == id) {
    CGameCreature* first = GetFirstHated();
    m_targetId = first ? first->GetObjectId() : 0;
  }
}

CGameCreature* CGameCreature::GetFirstHated() {
  while (!m_hateList.empty()) {
    CGameCreature* c = FindNear(this, m_hateList.front().id);
    if (c && !c->IsDead()) return c;
    m_hateList.erase(m_hateList.begin());
  }
  return nullptr;
}

void CGameCreature::ClearHate() {
  m_hateList.clear();
  m_targetId = 0;
}

int32_t CGameCreature::GetHate(int32_t id) const {
  for (const SHateEntry& e : m_hateList)
    if (e.id == id) return e.hate;
  return 0;
}

void CGameCreature::AddDmgPreReceive(int32_t amount) {
  if (amount > 0) m_shield += amount;
  else m_shield = std::max(m_shield + amount, 0);
}

void CGameCreature::ShutdownAi() {
  CAIObject* ai = m_pAi;
  m_pAi = nullptr;
  CAIMgr::DestroyAI(ai);
  m_hateList.clear();
}

void CGameCreature::SetAiWeight(CGameCreature* creature, float weight) {
  if (!creature) return;
  const int32_t id = creature->GetObjectId();
  auto it = std::find_if(m_weightList.begin(), m_weightList.end(),
                         [id](const SWeightEntry& e) { return e.id == id; });
  if (it == m_weightList.end()) m_weightList.push_back({id, weight});
  else it->weight = weight;
  if (weight != 0)
    std::stable_sort(m_weightList.begin(), m_weightList.end(),
                     [](const SWeightEntry& a, const SWeightEntry& b) { return a.weight > b.weight; });
}

CGameCreature* CGameCreature::GetFirstWeighted() {
  while (!m_weightList.empty()) {
    CGameCreature* c = FindNear(this, m_weightList.front().id);
    if (c && !c->IsDead()) return c;
    m_weightList.erase(m_weightList.begin());
  }
  return nullptr;
}

// ---- team statistics ----

void CGameCreature::ResetTeamStats() {
  for (int t = 0; t < STAT_TABLES; ++t) {
    m_teamStats[t].clear();
    m_teamStatChanged[t] = 1;
  }
}

bool CGameCreature::SerializeTeamStats(ev_base::EvMemPacket& packet) {
  const bool reading = packet.GetMode() == ev_base::EvMemPacket::MODE_READ;
  for (int t = 0; t < STAT_TABLES; ++t) {
    uint8_t changed = m_teamStatChanged[t];
    packet.SerializeValue(changed);
    if (packet.IsError()) return false;
    if (changed != 1) continue;
    std::vector<STeamStatEntry>& table = m_teamStats[t];
    uint32_t count = static_cast<uint32_t>(table.size());
    packet.SerializeValue(count);
    if (packet.IsError()) return false;
    if (reading) {
      table.clear();
      for (uint32_t i = 0; i < count && !packet.IsError(); ++i) {
        STeamStatEntry e;
        packet.SerializeValue(e.dbid);
        ev_base::EvMemPacket::SerializeStdString(packet, e.name);
        packet.SerializeValue(e.total);
        packet.SerializeValue(e.second);
        if (!packet.IsError()) table.push_back(e);
      }
      m_teamStatChanged[t] = 1;
    } else {
      for (STeamStatEntry& e : table) {
        packet.SerializeValue(e.dbid);
        ev_base::EvMemPacket::SerializeStdString(packet, e.name);
        packet.SerializeValue(e.total);
        packet.SerializeValue(e.second);
      }
    }
  }
  if (!reading)
    for (uint8_t& flag : m_teamStatChanged) flag = 0;
  return !packet.IsError();
}

// ---- the systems a creature talks to ----

bool CGameCreature::IsInWar() const {
  CGameSystemWar* war = GetGsWar();
  return war && war->IsInWar(this);
}

CGuild* CGameCreature::GetGuild() const {
  CGsGuild* guilds = m_guildId ? FindGsGuild() : nullptr;
  return guilds ? guilds->FindGuild(m_guildId) : nullptr;
}

CGuildMember* CGameCreature::GetGuildMember() const {
  CGuild* guild = GetGuild();
  if (!guild || !IsUser()) return nullptr;
  return guild->FindMember(static_cast<uint64_t>(static_cast<const CGameUser*>(this)->m_dbid));
}

void CGameCreature::SendChatMsg(CGameCreature* user, const char* text, int32_t channel, ItemListPacket* items,
                                CGameCreature* speaker, int32_t flags) {
  CGameSystemChatShared* chat = FindGameSystemChat();
  if (!chat) return;
  chat->ShowMessage(channel, text ? text : "", user, speaker, items, flags);
}

void CGameCreature::SendSysMsg(const char* text) {
  SendChatMsg(this, text, CHANNEL_SYSTEM, nullptr, nullptr, CHAT_MSG_CENTER);
}
