#include "shared/gs_creature/target_info.h"

#include "base/core/ev_assert.h"
#include "base/core/ev_mem_packet.h"
#include "base/data/ev_dict.h"
#include "base/data/ev_dict_number.h"
#include "base/data/ev_expression.h"
#include "shared/gs_creature/game_creature.h"
#include "shared/gs_creature/game_world.h"
#include "shared/gs_item/gs_item.h"
#include "shared/misc/game_expression.h"

using ev_base::EvDict;
using ev_base::EvDictValue;
using ev_base::EvMemPacket;

CGameCreature* STargetInfo::GetCreature() const {
  if (!IsCreatureKind(kind) || !object) return nullptr;
  return object->IsKindOf(&CGameCreature::ms_classType) ? static_cast<CGameCreature*>(object)
                                                        : nullptr;
}

bool STargetInfo::Serialize(EvMemPacket& packet) {
  if (packet.GetMode() == EvMemPacket::MODE_WRITE) {
    uint8_t low = static_cast<uint8_t>(kind);
    packet.SerializeValue(low);
    if (kind == TARGET_POINT) {
      packet.SerializeValue(x);
      packet.SerializeValue(y);
      packet.SerializeValue(z);
    } else if (kind == TARGET_VALUE) {
      packet.SerializeValue(value);
    } else if (IsCreatureKind(kind) || IsObjectKind(kind)) {
      int32_t id = object ? object->GetObjectId() : 0;
      packet.SerializeValue(id);
    }
    return !packet.IsError();
  }
  if (packet.GetMode() != EvMemPacket::MODE_READ) EvAssertFailed("0", __FILE__, __LINE__);
  kind = 0;
  object = nullptr;
  uint8_t low = 0;
  packet.SerializeValue(low);
  kind = low;
  if (kind == TARGET_POINT) {
    packet.SerializeValue(x);
    packet.SerializeValue(y);
    packet.SerializeValue(z);
  } else if (kind == TARGET_VALUE) {
    packet.SerializeValue(value);
  } else if (IsObjectKind(kind) || IsCreatureKind(kind)) {
    uint32_t id = 0;
    packet.SerializeValue(id);
    if (packet.IsError()) return false;
    CGameWorld* world = GetGameWorld();
    if (IsObjectKind(kind)) {
      object = world ? world->FindObject(id) : nullptr;
    } else {
      object = FindWorldCreature(id);
      if (!object) return false;
    }
  }
  return !packet.IsError();
}

bool STargetInfo::IsValid() const { return !(IsCreatureKind(kind) && !object); }

// ---- the item-experience session ----

namespace {

int64_t ReadInt64(const EvDict& dict, const char* key) {
  const EvDictValue* v = dict.Find(key);
  if (!v) return 0;
  switch (v->m_iType) {
    case ev_base::EVDICT_INT64: return v->m_data.i64;
    case ev_base::EVDICT_FLOAT: return ev_base::EvDictFloatToInt64(v->m_data.f);
    case ev_base::EVDICT_EMPTY:
    case ev_base::EVDICT_BOOL:
    case ev_base::EVDICT_INT: return static_cast<int64_t>(v->m_data.i);
    default: return 0;
  }
}

int32_t ReadInt(const EvDict& dict, const char* key) {
  const EvDictValue* v = dict.Find(key);
  if (!v) return 0;
  if (v->m_iType >= ev_base::EVDICT_EMPTY && v->m_iType <= ev_base::EVDICT_INT64) return v->m_data.i;
  if (v->m_iType == ev_base::EVDICT_FLOAT) return ev_base::EvDictFloatToInt(v->m_data.f);
  return 0;
}

void WriteInt(EvDict* dict, const char* key, int32_t value) {
  EvDictValue* v = dict->GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT;
  v->m_data.i64 = 0;
  v->m_data.i = value;
}

void WriteInt64(EvDict* dict, const char* key, int64_t value) {
  EvDictValue* v = dict->GetOrAdd(key);
  v->Clear();
  v->m_iType = ev_base::EVDICT_INT64;
  v->m_data.i64 = value;
}

}  // namespace

bool SItemExpSession::Load(const EvDict* dict) {
  if (!dict) return false;
  dbid = ReadInt64(*dict, "dbid");
  name = dict->GetString("name", "");
  fX = static_cast<float>(ReadInt(*dict, "fX"));
  fY = static_cast<float>(ReadInt(*dict, "fY"));
  startTime = ReadInt(*dict, "startTime");
  itemResId = ReadInt(*dict, "itemResId");
  itemMaxCount = static_cast<uint16_t>(ReadInt(*dict, "itemMaxCount"));
  secPerUse = static_cast<uint16_t>(ReadInt(*dict, "secPerUse"));
  expPerItem = ReadInt(*dict, "expPerItem");
  sfResId = static_cast<uint16_t>(ReadInt(*dict, "sfResId"));
  return true;
}

bool SItemExpSession::Save(EvDict* dict) const {
  if (!dict) return false;
  WriteInt64(dict, "dbid", dbid);
  dict->GetOrAdd("name")->AllocString(name.c_str());
  WriteInt(dict, "fX", static_cast<int32_t>(fX));
  WriteInt(dict, "fY", static_cast<int32_t>(fY));
  WriteInt(dict, "startTime", startTime);
  WriteInt64(dict, "itemResId", static_cast<uint32_t>(itemResId));
  WriteInt(dict, "itemMaxCount", itemMaxCount);
  WriteInt(dict, "secPerUse", secPerUse);
  WriteInt(dict, "expPerItem", expPerItem);
  WriteInt(dict, "sfResId", sfResId);
  return true;
}

bool SItemExpSession::Serialize(EvMemPacket& packet) {
  packet.SerializeValue(dbid);
  EvMemPacket::SerializeStdString(packet, name);
  packet.SerializeValue(fX);
  packet.SerializeValue(fY);
  packet.SerializeValue(startTime);
  packet.SerializeValue(itemResId);
  packet.SerializeValue(itemMaxCount);
  packet.SerializeValue(sfResId);
  packet.SerializeValue(secPerUse);
  packet.SerializeValue(expPerItem);
  return !packet.IsError();
}

// ---- item parameter expressions ----

int32_t EvalItemExpr(int32_t itemId, CGameCreature* creature) {
  if (!creature) return 0;
  const CItemClass* item = GetGsItem()->FindItemClass(static_cast<uint32_t>(itemId));
  if (!item || item->m_OtherParam.empty()) return 0;
  // The game's own expression host, so that an item's text reaches the game
  // functions; compiled anew each call, as the text is read rarely.
  CGameExpression* host = GetGameExpression();
  CGameExpression::EvExprInst* expr = host->Compile(item->m_OtherParam.c_str());
  if (!expr) return 0;
  SExprContent content(creature);
  const int32_t result = host->GetExprInteger(expr, &content, 0);
  host->FreeExpr(expr);
  return result > 0 ? result : 0;
}
