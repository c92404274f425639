#include "shared/gs_item/create_string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/core/ev_text_util.h"

#include "base/core/ev_base.h"
#include "base/core/ev_log.h"
#include "shared/gs_item/gs_item.h"
#include "shared/misc/gs_common.h"

namespace {

enum { MAX_CLAUSE = 2048, LONG_STRING = 254 };

void Append(std::string* out, const char* key, long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%s=%ld;", key, value);
  *out += text;
}

}  // namespace

bool SCreateItem::LoadFromString(const char* clause) {
  if (!clause || !*clause) return false;
  if (strlen(clause) >= MAX_CLAUSE) {
    if (ev_base::EvLog* log = RootLog())
      log->Error("[SCreateItem::LoadFromString] Clause is too long!(MaxSize=%d)\n", int(MAX_CLAUSE));
    return false;
  }
  std::vector<std::string> tokens;
  EvStrSplit(clause, ";", tokens, true);
  std::string key, text;
  for (const std::string& token : tokens) {
    if (token.empty()) continue;
    if (!AnalyseEqualClause(token.c_str(), key, text)) return false;
    const int32_t value = static_cast<int32_t>(atoi(text.c_str()));
    if (key == "$") money = value;
    else if (key == "u$") money2 = value;
    else if (key == "tp") tp = value;
    else if (key == "exp") exp = value;
    else if (key == "nimbus") nimbus = value;
    else if (key == "p") p = value;
    else if (key == "i") itemId = static_cast<uint16_t>(value);
    else if (key == "%") count = value;
    else if (key == "smL") smithLevel = value;
    else if (key == "b") bind = value;
    else if (key == "att") attribId = static_cast<uint16_t>(value);
    else if (key == "attR") attribRate = static_cast<int8_t>(value);
    else if (key == "c") colour = value;
    else if (key == "t") lifetime = value;
    else if (key == "gCnt") gems = value;
    else if (ev_base::EvLog* log = RootLog())
      log->Error("[SCreateItem::LoadFromString] Invalid token(ignored)!(token=%s)\n", key.c_str());
  }
  return IsValid();
}

bool CGsItem::AnalyseCreateString(const char* text, std::vector<SCreateItem>& out, int& flag) {
  if (!text) text = "";
  std::vector<std::string> parts;
  EvStrSplit(text, "|", parts, false);
  ev_base::EvLog* log = RootLog();
  const size_t length = strlen(text);
  if (length > LONG_STRING && log) log->Warn("AnalyseCreateString string length %d: %s\n", int(length), text);
  if (parts.size() < 2) {
    if (log)
      log->Error("[CGsItem::AnalyseCreateString] string split size is invalid (size = %d)\n", int(parts.size()));
    return false;
  }
  flag = 1;
  std::vector<std::string> header;
  EvStrSplit(parts[0].c_str(), ";", header, false);
  int version = 0, count = 0;
  std::string key, value;
  for (const std::string& token : header) {
    if (!AnalyseEqualClause(token.c_str(), key, value)) return false;
    if (key == "v")
      version = atoi(value.c_str());
    else if (key == "s")
      count = atoi(value.c_str());
    else if (key == "b")
      flag = atoi(value.c_str());
    else if (log)
      log->Error("[CGsItem::AnalyseCreateString] Invalid token(ignored)!(token=%s)\n", key.c_str());
  }
  if (version != 1) {
    if (log) log->Error("[CGsItem::AnalyseCreateString] Invalid version!(version=%d)\n", version);
    return false;
  }
  if (count <= 0 || parts.size() != static_cast<size_t>(count) + 1) {
    if (log) log->Error("[CGsItem::AnalyseCreateString] Count error!(count=%d)\n", count);
    return false;
  }
  for (size_t i = 1; i < parts.size(); ++i) {
    SCreateItem record;
    if (!record.LoadFromString(parts[i].c_str())) return false;
    out.push_back(record);
  }
  return true;
}

CItemInstance* CGsItem::CreateItemFromString(const char* clause) {
  SCreateItem record;
  if (!record.LoadFromString(clause)) return nullptr;
  return CreateItemFromStruct(&record);
}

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
  return CGsItem::MakeCreateString(records, out, flag);
}

bool CGsItem::MakeCreateString(const std::vector<SCreateItem>& records, std::string* out, int flag) {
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
  const CItemClass* c = GetItemClass();
  const bool countable = c && c->m_bCountable;
  SCreateItem record;
  record.itemId = m_ItemId;
  // A single item keeps no count (0) yet is one unit: with 0 the record
  // would not be valid and every single item would log as nothing.
  record.count = m_Count == 0 && !countable ? 1 : m_Count;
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
  if (!countable) m_Count = 1;
  if (!record.SaveToString(&s_text)) s_text.clear();
  return s_text.c_str();
}
