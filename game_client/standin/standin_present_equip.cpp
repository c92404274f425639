#include "standin/standin_present_equip.h"

SPresentItemStandIns& PresentItemStandIns() {
  static SPresentItemStandIns s_items;
  return s_items;
}
