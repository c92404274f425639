#include "support/loopback/loopback_user.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "shared/gs_creature/cre_tables.h"
#include "shared/gs_creature/game_user.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/item_container.h"
#include "shared/gs_skill/skill_class.h"
#include "shared/gs_skill/skill_container.h"
#include "support/loopback/loopback_data.h"

uint32_t LoopbackUserObjectId(const LoopbackRole& role) {
  return LOOPBACK_USER_OBJECT_BASE + static_cast<uint32_t>(role.dbid & 0xFFFFF);
}

void LoopbackWriteUserRecord(ev_base::EvMemPacket& packet, const LoopbackRole& role, const std::string& account,
                             const std::string& serverName, int modelId, uint32_t serverSeconds) {
  // Never entered into a world: nothing of the process sees this player.
  std::unique_ptr<CGameUser> user(new CGameUser());
  user->SetObjectId(static_cast<int32_t>(LoopbackUserObjectId(role)));
  SCreData& data = user->GetData();
  data.m_name = role.name;
  data.m_faction = static_cast<uint8_t>(role.faction);
  data.m_party = static_cast<uint8_t>(role.party);
  data.m_level = static_cast<int16_t>(role.level);
  data.m_sex = static_cast<uint8_t>((role.appearance >> 6) & 1);
  data.m_head = static_cast<uint8_t>(role.appearance & 7);
  data.m_hair = static_cast<uint8_t>((role.appearance >> 3) & 7);
  // The attributes of the level (nothing without the experience table).
  data.SetLevel(role.level);
  data.m_maxHp = SCreValue{100, 0, 100};
  data.m_maxMp = SCreValue{100, 0, 100};
  data.m_hp = role.life;
  data.m_energy = static_cast<uint8_t>(role.energy);
  data.m_mp = 100;
  user->m_position = EvVector3(kLoopbackBornX, kLoopbackBornY, 0);
  user->m_dbid = role.dbid;
  user->m_guildId = static_cast<uint64_t>(role.guildId);
  // The writer names the model by its row; the row itself is the client's.
  SModel model;
  model.id = static_cast<int16_t>(modelId);
  user->m_pModel = modelId > 0 ? &model : nullptr;
  // The role's skills and buffs. The loopback keeps no definitions: a buff
  // is offered with a bare class of its id, enough for the container's rules
  // (the client checks every id against its own tables).
  CSkillContainer* skills = user->GetSkills();
  for (const std::pair<int, int>& s : role.skills) {
    CSkillInstance* skill = new CSkillInstance();
    skill->SetResId(s.first);
    skill->SetLevel(static_cast<uint8_t>(s.second));
    if (skills->AddSkill(skill) != skill) delete skill;
  }
  std::vector<std::unique_ptr<CBuffClass>> buffClasses;
  for (const std::pair<int, int>& b : role.buffs) {
    buffClasses.emplace_back(new CBuffClass());
    buffClasses.back()->ID = b.first;
    CBuffInstance* buff = new CBuffInstance();
    buff->m_id = static_cast<uint16_t>(b.first);
    buff->m_level = static_cast<uint8_t>(b.second);
    buff->m_pClass = buffClasses.back().get();
    if (!skills->AddBuff(buff, 1)) delete buff;
  }

  CGameWorld::WriteObjectHeader(user.get(), packet);

  int64_t dbid = role.dbid;
  uint8_t byte = 0, flags = LOOPBACK_USER_FLAGS;
  packet.WriteBytes(&dbid, 8);
  packet.WriteBytes(&byte, 1);
  packet.WriteBytes(&flags, 1);
  user->Serialize(packet, flags);

  ev_base::EvDict saved;
  saved.GetOrAdd("account")->AllocString(account.c_str());
  ev_base::EvDict::SerializePacket(packet, saved);

  int32_t privLevel = 0;
  uint32_t clock = 0;
  packet.WriteBytes(&privLevel, 4);
  packet.WriteBytes(&serverSeconds, 4);
  packet.WriteBytes(&clock, 4);
  packet.WriteBytes(&byte, 1);
  const std::string texts[8] = {account, serverName, role.name, "", "", "", "", ""};
  for (const std::string& text : texts) packet.WriteString(text.c_str());
  user->m_pModel = nullptr;
  // What a world's destruction would empty (the writer never entered one).
  if (CItemContainer* bag = user->GetBag()) bag->Destroy();
  if (user->m_pBank) {
    user->m_pBank->Reset();
    user->m_pBank->SetMoney(0);
  }
  skills->Destroy();
}
