#include "standin/standin_present_equip.h"

#include "present/present_creature.h"
#include "shared/gs_creature/game_creature.h"
#include "standin/standin_calls.h"

SPresentItemStandIns& PresentItemStandIns() {
  static SPresentItemStandIns s_items;
  return s_items;
}

const SPresentItemStandIns::SRideItem* FindRideItem(const CGameCreature* creature) {
  if (!creature) return nullptr;
  auto it = PresentItemStandIns().rideItems.find(creature->m_rideItemSerial);
  return it == PresentItemStandIns().rideItems.end() ? nullptr : &it->second;
}

const SAirRider* FindAirRider(uint16_t id) {
  auto it = PresentItemStandIns().airRiders.find(id);
  return it == PresentItemStandIns().airRiders.end() ? nullptr : &it->second;
}

int32_t CPresentCreature::Equip(int32_t part) {
  StandInCall("CPresentCreature::Equip %d", part);
  return 1;
}

int32_t CPresentCreature::EquipChange(int32_t part) {
  StandInCall("CPresentCreature::EquipChange %d", part);
  return 1;
}

int32_t CPresentCreature::AddEquipEffect(int32_t party, int32_t sex, const char* descriptor, const char* partName) {
  StandInCall("CPresentCreature::AddEquipEffect %d %d %s %s", party, sex, descriptor ? descriptor : "",
              partName ? partName : "");
  return 1;
}

int32_t CPresentCreature::SetPartSkinFromItem(int32_t part) {
  StandInCall("CPresentCreature::SetPartSkinFromItem %d", part);
  return 1;
}
