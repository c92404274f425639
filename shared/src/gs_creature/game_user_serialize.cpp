// The player's full form (to the client that owns him) and visible form (to
// everybody else), after the creature's own, in either direction.
#include "base/core/ev_mem_packet.h"
#include "cre_internal.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/misc/gs_common.h"

using ev_base::EvMemPacket;
using namespace cre_internal;

namespace {

template <class T, class V>
void Field(EvMemPacket& p, V& value) {
  T wire = static_cast<T>(value);
  p.SerializeValue(wire);
  if (Reading(p) && !p.IsError()) value = static_cast<V>(wire);
}

// The binder, then the bound creatures as a count byte and their ids. The
// count is one byte, so at most 255 ids are written.
void SerializeBinding(CGameUser* user, EvMemPacket& p) {
  int32_t binder = user->m_binderId;
  p.SerializeValue(binder);
  if (Reading(p)) {
    uint8_t count = 0;
    p.SerializeValue(count);
    if (p.IsError()) return;
    if (binder != user->m_binderId) user->SetBinder(binder);
    user->m_bound.clear();
    for (int i = 0; i < count; ++i) {
      int32_t id = 0;
      p.SerializeValue(id);
      if (p.IsError()) return;
      user->m_bound.insert(id);
    }
    return;
  }
  uint8_t count = static_cast<uint8_t>(user->m_bound.size() > 255 ? 255 : user->m_bound.size());
  p.SerializeValue(count);
  int written = 0;
  for (int32_t id : user->m_bound) {
    if (written++ == count) break;
    p.SerializeValue(id);
  }
}

}  // namespace

void CGameUser::Serialize(EvMemPacket& p, uint32_t flags) {
  CGameCreature::Serialize(p, flags);
  p.SerializeValue(m_deathTime);
  p.SerializeValue(m_reviveTime);
  p.SerializeValue(m_stallState);
  p.SerializeValue(m_stallId);
  EvMemPacket::SerializeStdString(p, m_stallSlogan);
  EvMemPacket::SerializeStdString(p, m_msg);
  SerializeBinding(this, p);
  m_pBank->Serialize(p);
  EvMemPacket::SerializeStdString(p, m_guildMemberTitle);
  p.SerializeValue(m_guildMemberRank);
  p.SerializeValue(m_guildContrib);
  p.SerializeValue(m_dungeonTeam);
  Field<uint8_t>(p, m_bMurderer);
  p.SerializeValue(m_instanceKind);
  p.SerializeValue(m_instanceId);
  p.SerializeValue(m_sideFlag);
  p.SerializeValue(m_sideId);
  Field<uint8_t>(p, m_bGuildLeader);
  uint16_t states = static_cast<uint16_t>(GetSpecialStateBits());
  p.SerializeValue(states);
  if (Reading(p) && !p.IsError()) SetSpecialStateBits(states);
  p.SerializeValue(m_healthy);
  p.SerializeValue(m_break);
  p.SerializeValue(m_enterWorldTime);
  p.SerializeValue(m_petId);
  p.SerializeValue(m_pet2Id);
  p.SerializeValue(m_interactTarget);
  CGameCreature* pet = Reading(p) ? nullptr : GetPet();
  uint8_t follows = pet ? 1 : 0;
  p.SerializeValue(follows);
  if (Reading(p)) {
    if (follows == 1 && !p.IsError()) {
      CGameCreature* found = FindWorldCreature(static_cast<uint32_t>(m_petId));
      if (found && found->IsNpc()) {
        found->Serialize(p, flags);
      } else {
        if (ev_base::EvLog* log = RootLog()) log->Error("fatal error: cannot find combat pet\n");
        // The pet's form cannot be skipped without its reader: the rest of
        // the message is dropped rather than read out of place.
        p.SetPositions(p.GetByteLimit(), p.GetBitLimit());
        uint8_t past = 0;
        p.SerializeValue(past);
        return;
      }
    }
  } else if (pet) {
    pet->Serialize(p, flags);
  }
  p.SerializeValue(m_honor);
  SerializeSkills(p);
}

void CGameUser::SerializeSync(EvMemPacket& p, uint32_t flags) {
  CGameCreature::SerializeSync(p, flags);
  p.SerializeValue(m_stallState);
  p.SerializeValue(m_stallId);
  EvMemPacket::SerializeStdString(p, m_stallSlogan);
  p.SerializeValue(m_dbid);
  SerializeBinding(this, p);
  EvMemPacket::SerializeStdString(p, m_guildMemberTitle);
  p.SerializeValue(m_guildMemberRank);
  p.SerializeValue(m_petId);
  p.SerializeValue(m_pet2Id);
  p.SerializeValue(m_interactTarget);
  p.SerializeValue(m_sideFlag);
  p.SerializeValue(m_sideId);
  uint32_t leader = m_bGuildLeader ? 1 : 0;
  uint32_t title = m_titleIndex & 15u;
  uint32_t murderer = m_bMurderer ? 1 : 0;
  p.SerializeBits(&leader, 1);
  p.SerializeBits(&title, 4);
  p.SerializeBits(&murderer, 1);
  if (Reading(p) && !p.IsError()) {
    m_bGuildLeader = leader != 0;
    m_titleIndex = static_cast<uint8_t>(title & 15u);
    m_bMurderer = murderer != 0;
  }
}
