#include "shared/gs_item/create_string.h"

#include <cstdio>

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_item/gs_item.h"

namespace {

void Append(std::string* out, const char* key, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s=%ld;", key, value);
  *out += text;
}

}  // namespace

bool SCreateItem::IsValid() const {
  if (money || money2 || tp || exp || nimbus || p) return true;
  CGsItem* system = GetGsItem();
  return system->FindItemClass(itemId) && count > 0 && smithLevel >= 0 &&
         smithLevel <= system->m_ItemMaxSmithingLevel && static_cast<uint32_t>(bind) <= 4u &&
         static_cast<uint32_t>(colour) <= 6u;
}

bool SCreateItem::SaveToString(std::string* out) const {
  out->clear();
  if (!IsValid()) {
    if (g_pEvBase)
      if (ev_base::EvLog* log = g_pEvBase->GetRootLog())
        log->Error("[SCreateItem::SaveToString] Struct is Not invalid!(id=%d,color=%d,cBind=%d)\n",
                   static_cast<int>(itemId), colour, bind);
    return false;
  }
  if (money) Append(out, "$", money);
  if (money2) Append(out, "u$", money2);
  if (tp) Append(out, "tp", tp);
  if (exp) Append(out, "exp", exp);
  if (nimbus) Append(out, "nimbus", nimbus);
  if (p) Append(out, "p", p);
  if (itemId) Append(out, "i", itemId);
  if (count > 1) Append(out, "%", count);
  if (colour) Append(out, "c", colour);
  if (smithLevel) Append(out, "smL", smithLevel);
  if (bind) Append(out, "b", bind);
  if (attribId) Append(out, "att", attribId);
  if (attribRate) Append(out, "attR", attribRate);
  if (lifetime) Append(out, "t", lifetime);
  if (gems) Append(out, "gCnt", gems);
  return true;
}

bool BuildCreateString(const std::vector<SCreateItem>& records, std::string* out, int flag) {
  out->clear();
  if (records.empty()) return false;
  char header[64];
  std::snprintf(header, sizeof header, "v=1;s=%d;b=%d;|", static_cast<int>(records.size()), flag);
  *out = header;
  std::string clause;
  for (const SCreateItem& record : records) {
    if (!record.SaveToString(&clause)) return false;
    *out += clause;
    *out += '|';
  }
  return true;
}

const char* CItemInstance::ToCreateString() {
  static std::string s_text;
  SCreateItem record;
  record.itemId = m_ItemId;
  record.count = m_Count;
  record.smithLevel = m_SmithLevel;
  record.bind = m_Bind;
  record.locked = m_Locked;
  record.colour = GetColor();
  record.attribId = m_AttribId;
  record.attribRate = m_AttribDelta;
  record.gems = m_HoleCount;
  // The time the item has left: the reader counts a lifetime from the
  // making, so an item that has expired carries none.
  const uint32_t now = GetGsItem()->GetCurrentTime();
  if (m_ExpireTime != 0 && m_ExpireTime > now) record.lifetime = static_cast<int32_t>(m_ExpireTime - now);
  const CItemClass* c = GetItemClass();
  if (!c || !c->m_bCountable) m_Count = 1;
  if (!record.SaveToString(&s_text)) s_text.clear();
  return s_text.c_str();
}
