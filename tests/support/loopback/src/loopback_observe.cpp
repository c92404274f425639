#include "support/loopback/loopback_observe.h"

#include "base/core/ev_mem_packet.h"
#include "shared/gs_misc/observe_data.h"
#include "support/loopback/loopback_messages.h"

const char kLoopbackObserveName[] = "受察灰狼";

void WriteLoopbackObserve(ev_base::EvMemPacket& out, uint32_t objectId) {
  out.BeginWrite();
  out.WriteU16(S2C_OBSERVE_DATA);
  uint32_t mask = LOOPBACK_OBSERVE_MASK;
  out.SerializeValue(mask);
  // The server's own writer: the record the client reads back.
  SObserveData d;
  d.objectId = objectId;
  d.name = kLoopbackObserveName;
  d.faction = 1;
  d.party = 2;
  d.resId = 5;
  d.maxHp = {400, 50, 100};
  d.maxMp = {120, 0, 100};
  d.dpsBase = 10;
  d.dpsMin = 5;
  d.dpsMax = 9;
  SCreValue* five[] = {&d.str, &d.dex, &d.wit, &d.con, &d.spr};
  for (int i = 0; i < 5; ++i) *five[i] = {20 + i, 0, 100};
  for (int k = 0; k < SObserveData::DMG_KINDS; ++k) {
    d.dmg[k] = {30, 0, 100};
    d.armor[k] = {40, 0, 100};
    d.chitRate[k] = 0.05f;
    d.chitDmgRate[k] = 1.5f;
  }
  d.moveSpeed = {150, 0, 100};
  d.hp = LOOPBACK_OBSERVE_HP;
  d.mp = 100;
  d.level = LOOPBACK_OBSERVE_LEVEL;
  d.exp = 1234;
  d.energy = 50;
  d.energyRecover = 1;
  d.money = 99;
  d.inBattle = 1;
  d.sceneId = 1;
  d.posX = 2550.0f;
  d.posY = 2450.0f;
  d.scale = 1.0f;
  d.modelId = 5;
  d.expRate = 1.5f;
  d.nimbusRate = 1.0f;
  d.moneyRate = 1.0f;
  for (uint32_t& state : d.stateCounts) state = 1;
  d.skillPreTimeRate = 1.0f;
  d.useMpRate = 1.0f;
  // The enemy is the target, a player, with 300 damage.
  d.enemyList.push_back({LOOPBACK_OBSERVE_TARGET, 1, 300});
  d.currentTarget = LOOPBACK_OBSERVE_TARGET;
  d.boss = LOOPBACK_OBSERVE_BOSS;
  d.hateList.push_back({LOOPBACK_OBSERVE_TARGET, 900});
  d.Serialize(out, mask);
}
