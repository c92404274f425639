#include "standin/standin_present_equip.h"

SPresentItemStandIns& PresentItemStandIns() {
  static SPresentItemStandIns s_items;
  return s_items;
}

const SAirRider* FindAirRider(uint16_t id) {
  auto it = PresentItemStandIns().airRiders.find(id);
  return it == PresentItemStandIns().airRiders.end() ? nullptr : &it->second;
}
