#include "game_client/present/present_damage_list_support.h"

#include <deque>

#include "shared/misc/standin/expr_standins.h"

namespace presenttest {

namespace {
std::deque<SDamageInfo>* ListOf(void* list) { return static_cast<std::deque<SDamageInfo>*>(list); }
}  // namespace

DamageList::DamageList() : m_pList(new std::deque<SDamageInfo>()) {}
DamageList::~DamageList() { delete ListOf(m_pList); }

void DamageList::Add(uint32_t targetId, uint32_t flags, int32_t value) {
  SDamageInfo info;
  info.objectId = targetId;
  info.flags = static_cast<uint16_t>(flags & 0xFFFFu);
  info.hpPercent = static_cast<uint8_t>((flags >> 16) & 0xFFu);
  info.reserved = static_cast<uint8_t>(flags >> 24);
  info.amount = value;
  ListOf(m_pList)->push_back(info);
}

}  // namespace presenttest
